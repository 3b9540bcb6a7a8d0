// SPDX-License-Identifier: MIT
#include "import/JetFile.h"

#include <QCoreApplication>
#include <QFile>

namespace corvane {

bool isJetFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(19);
    return header.mid(4, 15) == "Standard Jet DB" || header.mid(4, 15) == "Standard ACE DB";
}

std::unique_ptr<RegisterSource> openJetFile(const QString& path, QString* whyNot) {
    if (whyNot)
        *whyNot = QCoreApplication::translate("corvane::JetFile", "Cannot read the Jet file %1: not built yet.")
                      .arg(path);
    return nullptr;
}

} // namespace corvane
