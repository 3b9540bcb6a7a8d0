// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace corvane::storeddate {

// A date as both engines' date columns hold it: ISO "yyyy-MM-dd" in ASCII digits, nothing before or after. Every
// reader and writer of stored dates goes through here, so that what one part of the program writes another reads.
// Read by hand, not by QDate::fromString: whole-table walks and the due list meet hundreds of thousands of dates, and
// Qt's reader also takes forms the columns never hold ("2026/01/05", a time after the day).

// The year, month and day a text in the stored form names, whether or not they make a day of the calendar
// ("2026-02-31" gives them all the same); nothing when the text is not in the form.
struct Parts {
    int year = 0;
    int month = 0;
    int day = 0;
};
std::optional<Parts> partsOf(QStringView text);
// The same, of a text's UTF-8 bytes as an engine's cells give them.
std::optional<Parts> partsOf(QByteArrayView text);

// The day a stored text holds; an invalid date when it holds none (not the form, or no day of the calendar).
QDate read(QStringView text);
QDate read(QByteArrayView text);

// The stored form of a valid date.
QString text(const QDate& date);

} // namespace corvane::storeddate
