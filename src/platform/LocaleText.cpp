// SPDX-License-Identifier: MIT
#include "platform/LocaleText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace corvane::localetext {

std::optional<double> parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale = QLocale::system();
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatNumber(double value) {
    if (value == 0.0)
        return QStringLiteral("0"); // never "-0"
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

namespace {

// Qt reads a two-digit year as 19yy; the shop's dates fall in 1930-2029.
QDate applyCentury(const QDate& date, const QString& format) {
    if (!date.isValid() || format.contains(QStringLiteral("yyyy")) || !format.contains(QStringLiteral("yy")))
        return date;
    const int yy = date.year() % 100;
    const int year = yy < 30 ? 2000 + yy : 1900 + yy;
    return QDate(year, date.month(), date.day());
}

std::optional<QDate> tryFormat(const QString& text, const QString& format) {
    const QDate date = QLocale::system().toDate(text, format);
    if (date.isValid())
        return applyCentury(date, format);
    return std::nullopt;
}

} // namespace

std::optional<QDate> parseDate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale = QLocale::system();
    QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QStringList formats{shortFormat};
    // The short form with a four-digit year, and with a two-digit one, so that either way of typing the year reads.
    if (shortFormat.contains(QStringLiteral("yyyy")))
        formats << QString(shortFormat).replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    else if (shortFormat.contains(QStringLiteral("yy")))
        formats << QString(shortFormat).replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    formats << locale.dateFormat(QLocale::LongFormat) << QStringLiteral("yyyy-MM-dd");
    for (const QString& format : formats) {
        if (auto date = tryFormat(trimmed, format))
            return date;
    }
    return std::nullopt;
}

QString formatDate(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

} // namespace corvane::localetext
