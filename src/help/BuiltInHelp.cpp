// SPDX-License-Identifier: MIT
#include "help/BuiltInHelp.h"

#include <QFile>

namespace corvane {

QStringList builtInHelp() {
    QFile file(QStringLiteral(":/help/CorvaneHelp.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Carriage returns go and one final line end is cut, so a file ending in a newline gives no
    // empty last line.
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace corvane
