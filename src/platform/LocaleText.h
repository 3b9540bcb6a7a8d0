// SPDX-License-Identifier: MIT
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace corvane::localetext {

// Numbers and dates as the user sees and types them, by the system locale's rules.

// A number may carry a sign, the locale's decimal separator (or ".") and surrounding blanks; the empty text is not
// a number, and neither is anything that is not finite.
std::optional<double> parseNumber(const QString& text);
// Plain decimal form: no group separators, no exponent, as few digits as show the value exactly ("8", "7.5").
QString formatNumber(double value);
// A count: a whole number from 0 to largest in decimal digits, with blanks around it and an optional "+" allowed;
// no "-", decimal or group separator, exponent or anything else. The empty text is no count.
std::optional<std::int64_t> parseCount(const QString& text, std::int64_t largest);

// A date typed in the order of the locale's short form, with one- or two-digit days and months and a two- or
// four-digit year ("1/2/25", "01/02/2025" under "dd/MM/yyyy"); the locale's long form; or ISO "yyyy-MM-dd".
// Two-digit years fall in 1930-2029; a year before 1 is no date. The forms are taken from the system locale once, when
// first needed.
std::optional<QDate> parseDate(const QString& text);
// The system's short date form, always with a four-digit year: "dd.MM.yy" becomes "dd.MM.yyyy", so that a date
// shown, listed or exported reads back as the same day, whatever its century.
QString shortDateFormat();
QString formatDate(const QDate& date);
// A moment in local time: the short date form and the short time form with seconds ("01/03/2025 14:05:09" under
// en_GB, "3/1/25 2:05:09 PM" under en_US).
QString formatDateTime(const QDateTime& moment);

// Text the user puts into a one-line field: each line break (CR LF, CR or LF, and the Unicode line and paragraph
// separators) becomes one blank, as a one-line field shows it.
QString oneLine(const QString& text);
bool hasControlCharacters(const QString& text);
// The text with each control character shown by its code ("G<U+0009>1"), for a message that names it.
QString showingControlCodes(const QString& text);

} // namespace corvane::localetext

namespace corvane {

// A stored value as a window shows it: null as empty, a date in the system's short date form, a number in plain
// decimal form, a text as it is. One object for a whole list or file: a register holds few distinct dates and
// shows each of them many times.
class ShownText {
public:
    // The text lives in value, or in this object until the next call: use it, or copy it, before asking again.
    const QString& operator()(const QVariant& value);

private:
    QHash<qint64, QString> m_dates; // Julian day -> as shown
    QString m_number;               // the last number shown
    const QString m_empty;
};

} // namespace corvane
