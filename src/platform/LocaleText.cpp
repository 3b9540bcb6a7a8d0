// SPDX-License-Identifier: MIT
#include "platform/LocaleText.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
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

std::optional<std::int64_t> parseCount(const QString& text, std::int64_t largest) {
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : digits) {
        // Decimal digits of any script, as the keyboard types them; nothing else, so "2,5" and "1e3" are no counts.
        if (c.category() != QChar::Number_DecimalDigit)
            return std::nullopt;
        const int digit = c.digitValue();
        if (value > (largest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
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

// A date form to try: the format and its pieces, and where a two-digit year sits in them (-1: none).
struct DateForm {
    QString format;
    QStringList formatPieces;
    qsizetype twoDigitYear = -1;
};

DateForm dateForm(const QStringList& formatPieces) {
    return DateForm{formatPieces.join(QString()), formatPieces, formatPieces.indexOf(QStringLiteral("yy"))};
}

// The forms a typed date is read in, built once: the short form with one- or two-digit days and months ("d" and
// "M" read either) and a four- or two-digit year, then the long form and ISO.
const QList<DateForm>& dateForms() {
    static const QList<DateForm> forms = [] {
        const QLocale locale = QLocale::system();
        QStringList loose = pieces(locale.dateFormat(QLocale::ShortFormat));
        for (QString& piece : loose) {
            if (piece == QLatin1String("dd"))
                piece = QStringLiteral("d");
            else if (piece == QLatin1String("MM"))
                piece = QStringLiteral("M");
        }
        QStringList fourDigits = loose;
        QStringList twoDigits = loose;
        for (qsizetype i = 0; i < loose.size(); ++i) {
            if (loose.at(i) == QLatin1String("yy") || loose.at(i) == QLatin1String("yyyy")) {
                fourDigits[i] = QStringLiteral("yyyy");
                twoDigits[i] = QStringLiteral("yy");
            }
        }
        QList<DateForm> list{dateForm(fourDigits)};
        if (twoDigits != fourDigits)
            list << dateForm(twoDigits);
        list << dateForm(pieces(locale.dateFormat(QLocale::LongFormat)))
             << dateForm(pieces(QStringLiteral("yyyy-MM-dd")));
        return list;
    }();
    return forms;
}

// Qt reads a two-digit year as 19yy, which also refuses 29 February 2000 as "2/29/00". The shop's two-digit years
// fall in 1930-2029: the year is written out in full before the text is read.
std::optional<QDate> tryTwoDigitYear(const QLocale& locale, const QString& text, const DateForm& form) {
    QStringList textPieces = pieces(text);
    if (textPieces.size() != form.formatPieces.size())
        return std::nullopt;
    QStringList formatPieces = form.formatPieces;
    const qsizetype i = form.twoDigitYear;
    bool ok = false;
    const int yy = textPieces.at(i).toInt(&ok);
    if (!ok || textPieces.at(i).size() != 2)
        return std::nullopt;
    textPieces[i] = QString::number(centuryWindow(yy));
    formatPieces[i] = QStringLiteral("yyyy");
    const QDate date = locale.toDate(textPieces.join(QString()), formatPieces.join(QString()));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> tryForm(const QLocale& locale, const QString& text, const DateForm& form) {
    if (form.twoDigitYear >= 0)
        return tryTwoDigitYear(locale, text, form);
    const QDate date = locale.toDate(text, form.format);
    if (date.isValid())
        return date;
    return std::nullopt;
}

} // namespace

std::optional<QDate> parseDate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QLocale locale = QLocale::system();
    for (const DateForm& form : dateForms()) {
        // A year before 1 (a "-" typed before it) has no ISO form, and the register stores dates as ISO text.
        if (auto date = tryForm(locale, trimmed, form); date && date->year() >= 1)
            return date;
    }
    return std::nullopt;
}

QString shortDateFormat() {
    // Two-digit years read back in 1930-2029: 2030 shown as "30" would come back as 1930.
    static const QString form = [] {
        QStringList formatPieces = pieces(QLocale::system().dateFormat(QLocale::ShortFormat));
        for (QString& piece : formatPieces) {
            if (piece == QLatin1String("yy"))
                piece = QStringLiteral("yyyy");
        }
        return formatPieces.join(QString());
    }();
    return form;
}

QString formatDate(const QDate& date) {
    return QLocale::system().toString(date, shortDateFormat());
}

QString formatDateTime(const QDateTime& moment) {
    // The short time form shows no seconds in most locales; they go after the minutes, so that entries a few
    // seconds apart are told apart.
    static const QString timeForm = [] {
        QString form = QLocale::system().timeFormat(QLocale::ShortFormat);
        if (!form.contains(u's')) {
            if (const qsizetype minutes = form.indexOf(QStringLiteral("mm")); minutes >= 0)
                form.insert(minutes + 2, QStringLiteral(":ss"));
        }
        return form;
    }();
    const QDateTime local = moment.toLocalTime();
    return formatDate(local.date()) + u' ' + QLocale::system().toString(local.time(), timeForm);
}

QString oneLine(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : line) {
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\u0085')
            c = u' ';
    }
    return line;
}

bool hasControlCharacters(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString showingControlCodes(const QString& text) {
    QString shown;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

} // namespace corvane::localetext

namespace corvane {

const QString& ShownText::operator()(const QVariant& value) {
    // Texts first, without a copy: most of what a list or a file shows, hundreds of thousands at a time.
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    if (value.isNull())
        return m_empty;
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate date = *static_cast<const QDate*>(value.constData());
        const qint64 day = date.toJulianDay();
        if (const auto known = m_dates.constFind(day); known != m_dates.cend())
            return *known;
        if (m_dates.size() > 20000)
            m_dates.clear();
        return *m_dates.insert(day, localetext::formatDate(date));
    }
    case QMetaType::Double:
        m_number = localetext::formatNumber(value.toDouble());
        return m_number;
    default:
        m_number = value.toString();
        return m_number;
    }
}

} // namespace corvane
