// SPDX-License-Identifier: MIT
#include "store/StoredDate.h"

namespace corvane::storeddate {

namespace {

// Characters as the digits and dashes they are: a QChar's code, or a byte as it is.
constexpr int codeOf(QChar c) {
    return c.unicode();
}
// The cast through unsigned char keeps bytes above 127 from turning negative, so they fail the
// digit test like any other non-digit byte.
constexpr int codeOf(char c) {
    return static_cast<unsigned char>(c);
}

// Checks the length and the dashes at positions 4 and 7 first, then reads each run of digits into
// a number. "2026-02-31" gives {2026, 2, 31}. Only the codes '0' to '9' pass, so other Unicode
// digits and signs are refused.
template <typename Text> std::optional<Parts> partsIn(const Text& text) {
    if (text.size() != 10 || codeOf(text[4]) != '-' || codeOf(text[7]) != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    constexpr int starts[3] = {0, 5, 8};
    constexpr int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const int c = codeOf(text[i]);
            if (c < '0' || c > '9')
                return std::nullopt;
            parts[part] = parts[part] * 10 + (c - '0');
        }
    }
    return Parts{parts[0], parts[1], parts[2]};
}

// QDate's constructor gives an invalid date for a day that is not on the calendar, so "2026-02-31"
// reads as invalid here.
QDate dateOf(const std::optional<Parts>& parts) {
    return parts ? QDate(parts->year, parts->month, parts->day) : QDate();
}

} // namespace

std::optional<Parts> partsOf(QStringView text) {
    return partsIn(text);
}

std::optional<Parts> partsOf(QByteArrayView text) {
    return partsIn(text);
}

QDate read(QStringView text) {
    return dateOf(partsOf(text));
}

QDate read(QByteArrayView text) {
    return dateOf(partsOf(text));
}

// Qt::ISODate writes "yyyy-MM-dd" for a valid date, which is the form partsIn reads back.
QString text(const QDate& date) {
    return date.toString(Qt::ISODate);
}

} // namespace corvane::storeddate
