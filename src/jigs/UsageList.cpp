// SPDX-License-Identifier: MIT
#include "jigs/UsageList.h"

#include <algorithm>

namespace corvane::usagelist {

namespace {
constexpr qsizetype kPartColumn = 10;
} // namespace

void appendLines(QStringList& lines, const QString& parts, const QString& jig) {
    if (parts.isEmpty())
        return;
    const QString tail = QStringLiteral(" | ") + jig;
    for (const QStringView part : QStringView(parts).split(u' ')) {
        QString line(kPartColumn + tail.size(), u' ');
        // Right-aligned in the column; a longer part keeps its last characters.
        const QStringView shown = part.right(kPartColumn);
        std::copy(shown.begin(), shown.end(), line.begin() + (kPartColumn - shown.size()));
        std::copy(tail.begin(), tail.end(), line.begin() + kPartColumn);
        lines.append(std::move(line));
    }
}

void sort(QStringList& lines) {
    std::sort(lines.begin(), lines.end());
}

QString jigOf(const QString& line) {
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0)
        return {};
    // The blank after the bar belongs to the line's layout, not to the identity.
    return line.mid(bar + 2);
}

} // namespace corvane::usagelist
