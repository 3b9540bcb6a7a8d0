// SPDX-License-Identifier: MIT
#include "common/TestHome.h"

#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace corvane::test {

TestHome::TestHome() : m_path(QDir::toNativeSeparators(m_dir.path())) {
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home folder");
}

QString TestHome::filePath(const QString& name) const {
    return HomeFiles(m_path).pathOf(name);
}

void TestHome::write(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

QByteArray TestHome::read(const QString& name) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestHome::exists(const QString& name) const {
    return QFile::exists(filePath(name));
}

Workstation::Workstation(const QString& lockReference, const QString& databasePath) {
    home.write(homefile::kLockReference, textfile::encode(lockReference) + "\r\n");
    home.write(homefile::kDatabaseLocation, textfile::encode(databasePath) + "\r\n");
}

} // namespace corvane::test
