// SPDX-License-Identifier: MIT
#include "platform/HomeFiles.h"

#include "platform/TextFile.h"

#include <QDir>

namespace corvane {

HomeFiles::HomeFiles(QString homeFolder) : m_home(std::move(homeFolder)) {}

QString HomeFiles::captureWorkingDirectory() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

QString HomeFiles::pathOf(const QString& name) const {
    const QChar sep = QDir::separator();
    if (m_home.endsWith(sep) || m_home.endsWith(u'/'))
        return m_home + name;
    return m_home + sep + name;
}

QString HomeFiles::ReadFirstLine(const QString& name) const {
    return textfile::readFirstLine(pathOf(name));
}

Outcome HomeFiles::WriteSingleLine(const QString& name, const QString& value) const {
    return textfile::writeLines(pathOf(name), {value});
}

QString HomeFiles::databaseLocationLine() const {
    const QString line = ReadFirstLine(homefile::kDatabaseLocation);
    return line.isEmpty() ? homefile::kDefaultDatabase : line;
}

QString HomeFiles::lockReference() const {
    const QString line = ReadFirstLine(homefile::kLockReference);
    return line.isEmpty() ? homefile::kDefaultLockReference : line;
}

bool HomeFiles::isAbsoluteLocation(const QString& location) {
    if (location.size() >= 2 && location.at(1) == u':')
        return true;
    if (location.startsWith(QStringLiteral("\\\\")) || location.startsWith(QStringLiteral("//")))
        return true;
#ifndef Q_OS_WIN
    if (location.startsWith(u'/'))
        return true;
#endif
    return false;
}

QString HomeFiles::ResolveDatabasePath() const {
    const QString line = databaseLocationLine();
    return isAbsoluteLocation(line) ? line : pathOf(line);
}

} // namespace corvane
