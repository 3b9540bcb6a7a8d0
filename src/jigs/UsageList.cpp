// SPDX-License-Identifier: MIT
#include "jigs/UsageList.h"

#include <algorithm>
#include <vector>

namespace corvane::usagelist {

namespace {
constexpr qsizetype kPartColumn = 10;
} // namespace

void appendLines(QStringList& lines, const QString& parts, const QString& jig) {
    if (parts.isEmpty())
        return;
    const QString tail = QStringLiteral(" | ") + jig;
    // Every piece between single blanks, empty ones too.
    qsizetype from = 0;
    while (true) {
        qsizetype blank = parts.indexOf(u' ', from);
        const qsizetype end = blank < 0 ? parts.size() : blank;
        QString line(kPartColumn + tail.size(), u' ');
        // Right-aligned in the column; a longer part keeps its last characters.
        const QStringView shown = QStringView(parts).mid(from, end - from).right(kPartColumn);
        std::copy(shown.begin(), shown.end(), line.begin() + (kPartColumn - shown.size()));
        std::copy(tail.begin(), tail.end(), line.begin() + kPartColumn);
        lines.append(std::move(line));
        if (blank < 0)
            break;
        from = blank + 1;
    }
}

namespace {

// A line's first 12 code units, packed high unit first: the keys order as the texts do, and a shorter line pads
// with zeros, which sorts it first.
Lines::Key keyOf(const QString& line, qsizetype at) {
    Lines::Key key;
    key.at = at;
    const QChar* text = line.constData();
    for (qsizetype unit = 0; unit < 12 && unit < line.size(); ++unit)
        key.units[static_cast<size_t>(unit / 4)] |= quint64(text[unit].unicode()) << (16 * (3 - unit % 4));
    return key;
}

// Hundreds of thousands of lines: each is compared by its key, held beside its position (no visit to the text's
// memory); only lines whose keys tie are compared as texts.
QStringList sortedByKeys(QStringList& lines, std::vector<Lines::Key>& keys) {
    std::sort(keys.begin(), keys.end(), [&lines](const Lines::Key& a, const Lines::Key& b) {
        for (size_t word = 0; word < 3; ++word) {
            if (a.units[word] != b.units[word])
                return a.units[word] < b.units[word];
        }
        return lines.at(a.at) < lines.at(b.at);
    });
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const Lines::Key& key : keys)
        sorted.append(std::move(lines[key.at]));
    lines.clear();
    keys.clear();
    return sorted;
}

} // namespace

void sort(QStringList& lines) {
    std::vector<Lines::Key> keys;
    keys.reserve(static_cast<size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        keys.push_back(keyOf(lines.at(i), i));
    lines = sortedByKeys(lines, keys);
}

void Lines::reserve(qsizetype lines) {
    m_lines.reserve(lines);
    m_keys.reserve(static_cast<size_t>(lines));
}

void Lines::add(const QString& parts, const QString& jig) {
    const qsizetype first = m_lines.size();
    appendLines(m_lines, parts, jig);
    // Keyed while the new lines are still at hand.
    for (qsizetype i = first; i < m_lines.size(); ++i)
        m_keys.push_back(keyOf(m_lines.at(i), i));
}

QStringList Lines::sorted() {
    return sortedByKeys(m_lines, m_keys);
}

QString jigOf(const QString& line) {
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0)
        return {};
    // The blank after the bar belongs to the line's layout, not to the identity.
    return line.mid(bar + 2);
}

} // namespace corvane::usagelist
