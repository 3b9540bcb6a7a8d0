// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace corvane::usagelist {

// The usage list tells which jig serves a part: one line per part number and jig.

// The lines of one jig: its part numbers split at every single blank (empty pieces kept, so two blanks in a row or
// a blank at either end give a line with an all-blank part column), each right-aligned in a 10-character column
// (a longer part number keeps its last 10 characters), then " | " and the jig identity. No parts, no lines.
void appendLines(QStringList& lines, const QString& parts, const QString& jig);

// Sorts the lines by their whole text, in the order of the characters' codes: shorter part numbers (more leading
// blanks) come first, and the list reads the same on every workstation whatever its language.
void sort(QStringList& lines);

// The lines of many jigs, built one jig at a time (as appendLines does) and then sorted (as sort does), faster than
// the two steps on a list of hundreds of thousands of lines.
class Lines {
public:
    void reserve(qsizetype lines);
    void add(const QString& parts, const QString& jig);
    // The lines added so far, sorted; the builder is then empty.
    QStringList sorted();

    struct Key {
        std::array<quint64, 3> units{};
        qsizetype at = 0;
    };

private:
    QStringList m_lines;
    std::vector<Key> m_keys;
};

// The jig identity a line names: what follows the first "|" and the blank after it; empty when there is none.
QString jigOf(const QString& line);

} // namespace corvane::usagelist
