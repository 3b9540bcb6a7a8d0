// SPDX-License-Identifier: MIT
// Numbers and dates as typed and shown, under the locale the test is pinned to (en_GB, en_US or de_DE).
#include "platform/LocaleText.h"

#include <QLocale>
#include <QTest>

using namespace corvane;

namespace {
// Both helpers look only at the system locale name, which initTestCase limits to three values.
bool british() {
    return QLocale::system().name() == QLatin1String("en_GB");
}
bool german() {
    return QLocale::system().name() == QLatin1String("de_DE");
}
// A date as typed under the pinned locale: de_DE is en_GB's order with "." between the numbers.
QString typed(const char* gb, const char* us) {
    if (german())
        return QString::fromLatin1(gb).replace(u'/', u'.');
    return QString::fromLatin1(british() ? gb : us);
}
} // namespace

class TestLocaleText : public QObject {
    Q_OBJECT
private slots:
    // The rows are only right under these three locales, so any other one fails here, and the
    // failure message names the locale found.
    void initTestCase() {
        const QString name = QLocale::system().name();
        QVERIFY2(name == QLatin1String("en_GB") || name == QLatin1String("en_US") || name == QLatin1String("de_DE"),
                 qPrintable(name));
    }

    void parseNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "7" << true << 7.0;
        QTest::newRow("blanks around") << "  12 " << true << 12.0;
        QTest::newRow("sign") << "-3" << true << -3.0;
        QTest::newRow("plus sign") << "+4" << true << 4.0;
        // Rows are built when the test runs, so under de_DE the separator in the text is a comma.
        QTest::newRow("decimal separator") << (german() ? "7,5" : "7.5") << true << 7.5;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("trailing letters") << "7a" << false << 0.0;
        // 1e999 is beyond the range of a double and is expected to be refused rather than read as
        // infinity.
        QTest::newRow("infinite") << "1e999" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
    }
    void parseNumber() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto parsed = localetext::parseNumber(text);
        QCOMPARE(parsed.has_value(), isNumber);
        // The value column matters only for accepted rows; refused rows carry 0.0 unused.
        if (isNumber)
            QCOMPARE(*parsed, value);
    }

    void formatNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 8.0 << "8";
        QTest::newRow("fraction") << 7.5 << (german() ? "7,5" : "7.5");
        // Twelve digits are still shown in full, with no group separators and no exponent.
        QTest::newRow("large, no groups, no exponent") << 123456789012.0 << "123456789012";
        // A negative zero is shown without its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
    }
    void formatNumber() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(localetext::formatNumber(value), text);
    }

    void parseCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count"); // -1: no count
        // Every count is read against an upper bound of 1000, which is inclusive: 1000 is accepted
        // and 1001 refused.
        QTest::newRow("whole") << "7" << qint64(7);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("blanks and plus sign around") << " +12 " << qint64(12);
        QTest::newRow("the largest") << "1000" << qint64(1000);
        QTest::newRow("one more than the largest") << "1001" << qint64(-1);
        QTest::newRow("beyond any integer") << "99999999999999999999" << qint64(-1);
        QTest::newRow("negative") << "-3" << qint64(-1);
        // Any minus sign is refused, even on zero.
        QTest::newRow("negative zero") << "-0" << qint64(-1);
        QTest::newRow("decimal point") << "2.5" << qint64(-1);
        QTest::newRow("decimal comma") << "2,5" << qint64(-1);
        // A comma is refused under every locale, whether it reads as a decimal or a group
        // separator.
        QTest::newRow("group separator") << "1,000" << qint64(-1);
        QTest::newRow("exponent") << "1e3" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("sign alone") << "+" << qint64(-1);
        // Only plain digits count: a superscript two is refused, not read as a digit.
        QTest::newRow("superscript digit") << "2\u00b2" << qint64(-1);
    }
    void parseCount() {
        QFETCH(QString, text);
        QFETCH(qint64, count);
        const auto parsed = localetext::parseCount(text, 1000);
        // A -1 in the count column stands for an expected refusal; any count of zero or more must
        // come back exactly.
        QCOMPARE(parsed.has_value(), count >= 0);
        if (count >= 0)
            QCOMPARE(*parsed, count);
    }

    void oneLineAndControlCharacters() {
        // CR LF, lone LF, lone CR and U+2028 each become one space, with CR LF counted as a single
        // break. A tab is kept by oneLine, as the next check shows.
        QCOMPARE(localetext::oneLine(QStringLiteral("Bay 1\r\nShelf 2\nBox\r3\u2028x")),
                 QStringLiteral("Bay 1 Shelf 2 Box 3 x"));
        QCOMPARE(localetext::oneLine(QStringLiteral("no break\there")), QStringLiteral("no break\there"));
        QVERIFY(localetext::hasControlCharacters(QStringLiteral("G\t1")));
        // A NUL character alone counts as a control character.
        QVERIFY(localetext::hasControlCharacters(QString(QChar(0))));
        QVERIFY(!localetext::hasControlCharacters(QStringLiteral("G-1 \u00e9")));
        // Each control character is shown as <U+XXXX> with four upper-case hex digits.
        QCOMPARE(localetext::showingControlCodes(QStringLiteral("G\t1\x1b")), QStringLiteral("G<U+0009>1<U+001B>"));
    }

    void dates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // invalid: not a date
        // True when the locale's short date does not start with the month, which holds for en_GB
        // and de_DE. It picks the expected date for text that reads differently by locale.
        const bool gb = !QLocale::system().dateFormat(QLocale::ShortFormat).startsWith(u'M');
        QTest::newRow("short form") << typed("13/12/2026", "12/13/26") << QDate(2026, 12, 13);
        // Two-digit years pivot between 29 and 30: 29 reads as 2029 and 30 as 1930.
        QTest::newRow("two-digit year 29 is 2029") << typed("01/02/29", "2/1/29") << QDate(2029, 2, 1);
        QTest::newRow("two-digit year 30 is 1930") << typed("01/02/30", "2/1/30") << QDate(1930, 2, 1);
        // 00 reads as 2000, so 29 February is valid in that year.
        QTest::newRow("29 February 2000, two-digit year") << typed("29/02/00", "2/29/00") << QDate(2000, 2, 29);
        QTest::newRow("four-digit year") << typed("01/02/1999", "2/1/1999") << QDate(1999, 2, 1);
        QTest::newRow("ISO") << "2026-12-13" << QDate(2026, 12, 13);
        // Days and months as people type them, in the locale's order.
        const QDate firstFeb(2025, 2, 1);
        QTest::newRow("one-digit day and month, four-digit year") << typed("1/2/2025", "2/1/2025") << firstFeb;
        QTest::newRow("one-digit day and month, two-digit year") << typed("1/2/25", "2/1/25") << firstFeb;
        QTest::newRow("two-digit day and month, four-digit year") << typed("01/02/2025", "02/01/2025") << firstFeb;
        QTest::newRow("two-digit day and month, two-digit year") << typed("01/02/25", "02/01/25") << firstFeb;
        QTest::newRow("one digit and two digits mixed") << typed("1/02/2025", "02/1/2025") << firstFeb;
        // The same "1/2/25" (under de_DE "1.2.25") is 1 February where the day comes first, and 2
        // January under en_US.
        QTest::newRow("same text, the locale's order")
            << typed("1/2/25", "1/2/25") << (gb ? firstFeb : QDate(2025, 1, 2));
        QTest::newRow("blanks around") << typed(" 1/2/2025 ", " 2/1/2025 ") << firstFeb;
        QTest::newRow("ISO, 1 February") << "2025-02-01" << firstFeb;
        // A day the month does not have is refused rather than rolled into the next month.
        QTest::newRow("no such day") << typed("31/02/2026", "2/31/26") << QDate();
        QTest::newRow("31 November") << typed("31/11/2026", "11/31/2026") << QDate();
        QTest::newRow("no such day, four-digit year") << typed("31/02/2025", "2/31/2025") << QDate();
        QTest::newRow("day 32") << typed("32/1/2025", "1/32/2025") << QDate();
        QTest::newRow("month 13") << typed("1/13/2025", "13/1/2025") << QDate();
        QTest::newRow("no year") << typed("1/2", "1/2") << QDate();
        // A year must have two or four digits, and a day at most two.
        QTest::newRow("three-digit year") << typed("1/2/225", "1/2/225") << QDate();
        QTest::newRow("five-digit year") << typed("1/2/20250", "1/2/20250") << QDate();
        QTest::newRow("three-digit day") << typed("001/2/2025", "2/001/2025") << QDate();
        QTest::newRow("letters") << "soon" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void dates() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        const auto parsed = localetext::parseDate(typed);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (date.isValid()) {
            QCOMPARE(*parsed, date);
            // What is shown reads back as the same date.
            QCOMPARE(localetext::parseDate(localetext::formatDate(date)), std::optional<QDate>(date));
        }
    }

    void formatDate_isShortFormWithFourDigitYear_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        // en_US and de_DE write two-digit years in their short forms: 2030 would read back as 1930.
        QTest::newRow("2026") << QDate(2026, 12, 3) << typed("03/12/2026", "12/3/2026");
        // Under en_US and de_DE, a two-digit 30 would read back as 1930, so formatDate keeps all
        // four digits.
        QTest::newRow("2030") << QDate(2030, 1, 1) << typed("01/01/2030", "1/1/2030");
        QTest::newRow("1925") << QDate(1925, 6, 7) << typed("07/06/1925", "6/7/1925");
    }
    void formatDate_isShortFormWithFourDigitYear() {
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        QCOMPARE(localetext::formatDate(date), shown);
        QCOMPARE(localetext::parseDate(shown), std::optional<QDate>(date));
        // The system locale with shortDateFormat is expected to give exactly what formatDate
        // gives.
        QCOMPARE(QLocale::system().toString(date, localetext::shortDateFormat()), shown);
    }

    void formatDateTime_shortFormsWithSecondsInLocalTime() {
        const QDateTime moment(QDate(2026, 12, 3), QTime(14, 5, 9), Qt::LocalTime);
        // Seconds are shown under all three locales, and en_US uses a 12-hour clock with PM.
        QCOMPARE(localetext::formatDateTime(moment), german()    ? QStringLiteral("03.12.2026 14:05:09")
                                                     : british() ? QStringLiteral("03/12/2026 14:05:09")
                                                                 : QStringLiteral("12/3/2026 2:05:09 PM"));
        // A moment kept in UTC is shown in local time.
        QCOMPARE(localetext::formatDateTime(moment.toUTC()), localetext::formatDateTime(moment));
    }
};

QTEST_GUILESS_MAIN(TestLocaleText)
#include "tst_localetext.moc"
