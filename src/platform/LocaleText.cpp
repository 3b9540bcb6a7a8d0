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
    // Whole-table walks format every count: the locale is set up once, and whole numbers take the short way.
    static const QLocale locale = [] {
        QLocale system = QLocale::system();
        system.setNumberOptions(QLocale::OmitGroupSeparator);
        return system;
    }();
    if (std::trunc(value) == value && std::fabs(value) < 1e15)
        return locale.toString(static_cast<qlonglong>(value));
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

namespace {

// Runs of letters or digits, and the runs between them: "2/29/00" and "M/d/yy" both give five pieces.
QStringList pieces(const QString& text) {
    static const QRegularExpression runs(QStringLiteral("[\\p{L}\\p{N}]+|[^\\p{L}\\p{N}]+"));
    QStringList list;
    for (auto it = runs.globalMatch(text); it.hasNext();)
        list << it.next().captured();
    return list;
}

int centuryWindow(int yy) {
    return yy < 30 ? 2000 + yy : 1900 + yy;
}

// Qt reads a two-digit year as 19yy, which also refuses 29 February 2000 as "2/29/00". The shop's two-digit years
// fall in 1930-2029: the year is written out in full before the text is read.
std::optional<QDate> tryTwoDigitYear(const QString& text, const QString& format) {
    QStringList formatPieces = pieces(format);
    QStringList textPieces = pieces(text);
    if (formatPieces.size() != textPieces.size())
        return std::nullopt;
    for (qsizetype i = 0; i < formatPieces.size(); ++i) {
        if (formatPieces.at(i) != QLatin1String("yy"))
            continue;
        bool ok = false;
        const int yy = textPieces.at(i).toInt(&ok);
        if (!ok || textPieces.at(i).size() != 2)
            return std::nullopt;
        textPieces[i] = QString::number(centuryWindow(yy));
        formatPieces[i] = QStringLiteral("yyyy");
    }
    const QDate date = QLocale::system().toDate(textPieces.join(QString()), formatPieces.join(QString()));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> tryFormat(const QString& text, const QString& format) {
    if (format.contains(QStringLiteral("yy")) && !format.contains(QStringLiteral("yyyy")))
        return tryTwoDigitYear(text, format);
    const QDate date = QLocale::system().toDate(text, format);
    if (date.isValid())
        return date;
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

QString formatDate(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace corvane::localetext
