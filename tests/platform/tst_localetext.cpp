// SPDX-License-Identifier: MIT
// Numbers and dates as typed and shown, under the locale the test is pinned to (en_GB or en_US).
#include "platform/LocaleText.h"

#include <QLocale>
#include <QTest>

using namespace corvane;

namespace {
bool british() {
    return QLocale::system().name() == QLatin1String("en_GB");
}
} // namespace

class TestLocaleText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString name = QLocale::system().name();
        QVERIFY2(name == QLatin1String("en_GB") || name == QLatin1String("en_US"), qPrintable(name));
    }

    void parseNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "7" << true << 7.0;
        QTest::newRow("blanks around") << "  12 " << true << 12.0;
        QTest::newRow("sign") << "-3" << true << -3.0;
        QTest::newRow("plus sign") << "+4" << true << 4.0;
        QTest::newRow("decimal separator") << "7.5" << true << 7.5;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("trailing letters") << "7a" << false << 0.0;
        QTest::newRow("infinite") << "1e999" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
    }
    void parseNumber() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto parsed = localetext::parseNumber(text);
        QCOMPARE(parsed.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*parsed, value);
    }

    void formatNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 8.0 << "8";
        QTest::newRow("fraction") << 7.5 << "7.5";
        QTest::newRow("large, no groups, no exponent") << 123456789012.0 << "123456789012";
        QTest::newRow("negative zero") << -0.0 << "0";
    }
    void formatNumber() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(localetext::formatNumber(value), text);
    }

    void dates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // invalid: not a date
        const bool gb = british();
        QTest::newRow("short form") << (gb ? "13/12/2026" : "12/13/26") << QDate(2026, 12, 13);
        QTest::newRow("two-digit year 29 is 2029") << (gb ? "01/02/29" : "2/1/29") << QDate(2029, 2, 1);
        QTest::newRow("two-digit year 30 is 1930") << (gb ? "01/02/30" : "2/1/30") << QDate(1930, 2, 1);
        QTest::newRow("29 February 2000, two-digit year") << (gb ? "29/02/00" : "2/29/00") << QDate(2000, 2, 29);
        QTest::newRow("four-digit year") << (gb ? "01/02/1999" : "2/1/1999") << QDate(1999, 2, 1);
        QTest::newRow("ISO") << "2026-12-13" << QDate(2026, 12, 13);
        // Days and months as people type them, in the locale's order.
        const QDate firstFeb(2025, 2, 1);
        QTest::newRow("one-digit day and month, four-digit year") << (gb ? "1/2/2025" : "2/1/2025") << firstFeb;
        QTest::newRow("one-digit day and month, two-digit year") << (gb ? "1/2/25" : "2/1/25") << firstFeb;
        QTest::newRow("two-digit day and month, four-digit year") << (gb ? "01/02/2025" : "02/01/2025") << firstFeb;
        QTest::newRow("two-digit day and month, two-digit year") << (gb ? "01/02/25" : "02/01/25") << firstFeb;
        QTest::newRow("one digit and two digits mixed") << (gb ? "1/02/2025" : "02/1/2025") << firstFeb;
        QTest::newRow("same text, the locale's order") << "1/2/25" << (gb ? firstFeb : QDate(2025, 1, 2));
        QTest::newRow("blanks around") << (gb ? " 1/2/2025 " : " 2/1/2025 ") << firstFeb;
        QTest::newRow("ISO, 1 February") << "2025-02-01" << firstFeb;
        QTest::newRow("no such day") << (gb ? "31/02/2026" : "2/31/26") << QDate();
        QTest::newRow("no such day, four-digit year") << (gb ? "31/02/2025" : "2/31/2025") << QDate();
        QTest::newRow("day 32") << (gb ? "32/1/2025" : "1/32/2025") << QDate();
        QTest::newRow("month 13") << (gb ? "1/13/2025" : "13/1/2025") << QDate();
        QTest::newRow("no year") << "1/2" << QDate();
        QTest::newRow("three-digit year") << "1/2/225" << QDate();
        QTest::newRow("five-digit year") << "1/2/20250" << QDate();
        QTest::newRow("three-digit day") << (gb ? "001/2/2025" : "2/001/2025") << QDate();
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

    void formatDate_isShortForm() {
        QCOMPARE(localetext::formatDate(QDate(2026, 12, 3)),
                 british() ? QStringLiteral("03/12/2026") : QStringLiteral("12/3/26"));
    }

    void formatDateTime_shortFormsWithSecondsInLocalTime() {
        const QDateTime moment(QDate(2026, 12, 3), QTime(14, 5, 9), Qt::LocalTime);
        QCOMPARE(localetext::formatDateTime(moment),
                 british() ? QStringLiteral("03/12/2026 14:05:09") : QStringLiteral("12/3/26 2:05:09 PM"));
        // A moment kept in UTC is shown in local time.
        QCOMPARE(localetext::formatDateTime(moment.toUTC()), localetext::formatDateTime(moment));
    }
};

QTEST_GUILESS_MAIN(TestLocaleText)
#include "tst_localetext.moc"
