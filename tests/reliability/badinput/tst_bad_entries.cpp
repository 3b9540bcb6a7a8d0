// SPDX-License-Identifier: MIT
// What a careless or hostile user types into the register windows: identities and fields with quotes, SQL text,
// control characters and a thousand characters, use counts and dates in other forms, and export paths that cannot
// be written. Each is stored and shown back exactly, or refused or read as its default, and no other row changes.
// (Identities over 20 characters in Jigs, "abc", empty and 20-digit use counts, 31 February and two-digit years,
// and read-only export targets: tests/jigs, tests/gauges, tests/platform and tests/transfer.)

#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "gauges/Gauges.h"
#include "jigs/Jigs.h"
#include "store/Register.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Moves the focus away from the field being edited, as a user tabbing out of it.
template <class Window> void leave(RegisterStation<Window>& station, QLineEdit* field) {
    Q_UNUSED(station);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
}

// The identities and locks of every row, in stored order.
QStringList rowsOf(RegisterFile& db) {
    return db.column(QStringLiteral("SELECT %1 || '|' || coalesce(Lock, '') FROM %2 ORDER BY RowKey")
                         .arg(db.table().idField, db.table().table));
}

const QString kSql = QStringLiteral("x'; DROP TABLE Gauges; --");

} // namespace

class TestBadEntries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void identities_storedAndShownExactly_data();
    void identities_storedAndShownExactly();
    void jigFields_storedExactly_data();
    void jigFields_storedExactly();
    void useCounts_data();
    void useCounts();
    void dates_data();
    void dates();
    void export_unwritablePathIsToldAndNothingWritten_data();
    void export_unwritablePathIsToldAndNothingWritten();

private:
    std::unique_ptr<TestHome> m_shared;
    QString m_db;
};

void TestBadEntries::init() {
    m_shared = std::make_unique<TestHome>();
    m_db = m_shared->filePath(QStringLiteral("Corvane.mdb"));
    QVERIFY(createRegister(m_db).ok());
}

void TestBadEntries::cleanup() {
    QApplication::closeAllWindows();
    m_shared.reset();
}

void TestBadEntries::identities_storedAndShownExactly_data() {
    QTest::addColumn<bool>("gauges");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("refused"); // empty: stored; otherwise refused with a message holding this text
    const QString thousand = QString(999, u'L') + QStringLiteral("!");
    for (const bool gauges : {true, false}) {
        const char* in = gauges ? "gauges" : "jigs";
        // A jig identity has at most 20 characters.
        const QString tooLong = gauges ? QString() : QStringLiteral("at most");
        QTest::addRow("%s: SQL text", in) << gauges << kSql << tooLong;
        QTest::addRow("%s: quotes and semicolons", in) << gauges << QStringLiteral("O'Neil \"7\";") << QString();
        QTest::addRow("%s: non-ASCII", in) << gauges
                                           << QString::fromUtf8("Pr\xc3\xbc"
                                                                "f \xc3\x98 \xe6\x97\xa5")
                                           << QString();
        QTest::addRow("%s: blanks before and after", in) << gauges << QStringLiteral("  G 7  ") << QString();
        QTest::addRow("%s: control characters", in)
            << gauges << QStringLiteral("G\t7\x01") << QStringLiteral("G<U+0009>7<U+0001>");
        QTest::addRow("%s: 1,000 characters", in) << gauges << thousand << tooLong;
    }
}

void TestBadEntries::identities_storedAndShownExactly() {
    QFETCH(bool, gauges);
    QFETCH(QString, identity);
    QFETCH(QString, refused);
    const bool stored = refused.isEmpty();
    RegisterFile db(m_db, gauges ? gaugesTable() : jigsTable());
    db.addRows({QStringLiteral("R-1"), QStringLiteral("R-2")}, {QString(), QStringLiteral("B")});
    std::unique_ptr<RegisterStation<RegisterWindow>> a = std::make_unique<RegisterStation<RegisterWindow>>(
        QStringLiteral("A"), m_db, [gauges](Shell& shell, Dialogs& dialogs) -> std::unique_ptr<RegisterWindow> {
            if (gauges)
                return std::make_unique<Gauges>(shell, dialogs);
            return std::make_unique<Jigs>(shell, dialogs);
        });
    a->open();
    a->dialogs.answerInput(identity);
    if (!stored)
        a->dialogs.answerOk();
    a->window->cmdAddFind->click();
    CORVANE_VERIFY_DIALOGS(a->dialogs);
    if (!stored) {
        QVERIFY(a->dialogs.lastMessage().text.contains(refused));
        QCOMPARE(rowsOf(db), (QStringList{"R-1|", "R-2|B"}));
        return;
    }
    // A new row holding the identity as typed (but for blanks around it), stamped; the other rows stay as they were.
    const QString kept = identity.trimmed();
    QCOMPARE(rowsOf(db), (QStringList{"R-1|", "R-2|B", kept + QStringLiteral("|A")}));
    // Found again by the same text, and listed as it is.
    a->window->cmdClose->click();
    a->open();
    a->choose(kept);
    QCOMPARE(a->window->identityField->text(), kept);
    QCOMPARE(db.lockOf(kept), QStringLiteral("A"));
}

void TestBadEntries::jigFields_storedExactly_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // a field with a limit takes no more characters than it holds
    const QString thousand = QString(999, u'c') + QStringLiteral(";");
    QTest::newRow("comment: SQL text") << "txtComments" << kSql << kSql;
    QTest::newRow("comment: 1,000 characters") << "txtComments" << thousand << thousand;
    QTest::newRow("comment: blanks before and after") << "txtComments"
                                                      << "  c  "
                                                      << "  c  ";
    QTest::newRow("location: quotes, at most 20 characters") << "txtLocation"
                                                             << "Rack \"2\"; O'Neil's bench"
                                                             << "Rack \"2\"; O'Neil's b";
    QTest::newRow("description: non-ASCII") << "txtDescription" << QString::fromUtf8("\xc3\x84nderung \xe6\x97\xa5")
                                            << QString::fromUtf8("\xc3\x84nderung \xe6\x97\xa5");
}

void TestBadEntries::jigFields_storedExactly() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RegisterFile db(m_db, jigsTable());
    db.addRows({QStringLiteral("J-1"), QStringLiteral("J-2")});
    RegisterStation<Jigs> a(QStringLiteral("A"), m_db);
    a.open();
    auto* edit = a.window->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    a.type(edit, typed);
    QCOMPARE(edit->text(), stored);
    a.window->cmdClose->click();
    const QString column = field == QLatin1String("txtComments")   ? QStringLiteral("Comments")
                           : field == QLatin1String("txtLocation") ? QStringLiteral("Location")
                                                                   : QStringLiteral("Description");
    QCOMPARE(db.value(QStringLiteral("J-1"), column).toString(), stored);
    QVERIFY(db.isNull(QStringLiteral("J-2"), column));
    QCOMPARE(rowsOf(db), (QStringList{"J-1|", "J-2|"}));
}

void TestBadEntries::useCounts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");     // after leaving the field
    QTest::addColumn<QString>("increment"); // after Increment use
    QTest::addColumn<int>("told");          // messages: a count that is none, a use beyond the largest count
    // clang-format off
    QTest::newRow("minus zero")      << "-0"    << "5"  << "6"    << 1;
    QTest::newRow("blanks around")   << " 12 "  << "12" << "13"   << 0;
    QTest::newRow("infinite")        << "1e400" << "5"  << "6"    << 1;
    QTest::newRow("exponent")        << "1e3"   << "5"  << "6"    << 1;
    QTest::newRow("group separator") << "1,000" << "5"  << "6"    << 1;
    QTest::newRow("hexadecimal")     << "0x10"  << "5"  << "6"    << 1;
    QTest::newRow("largest count")   << "9007199254740992" << "9007199254740992" << "9007199254740992" << 1;
    // clang-format on
}

void TestBadEntries::useCounts() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, increment);
    QFETCH(int, told);
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("N1"), 5.0, QStringLiteral("4711"));
    db.addGaugeSet(QStringLiteral("G-2"), QStringLiteral("N2"), 9.0);
    RegisterStation<Gauges> a(QStringLiteral("A"), m_db);
    a.open();
    if (told > 0)
        a.dialogs.answerOk(told);
    a.type(a.window->txtUse[0], typed);
    leave(a, a.window->txtUse[0]);
    QCOMPARE(a.window->txtUse[0]->text(), shown);
    a.window->cmdIncrement[0]->click();
    QCOMPARE(a.window->txtUse[0]->text(), increment);
    a.window->cmdClose->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), increment.toDouble());
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Use1")).toDouble(), 9.0);
}

void TestBadEntries::dates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored"); // invalid: told, and the field and the row keep the date they held
    QTest::newRow("29 February of a common year") << "29/02/2023" << QDate();
    QTest::newRow("a year before 1") << "1/2/-2025" << QDate();
    QTest::newRow("year 0") << "1/2/0000" << QDate();
    QTest::newRow("dots, another locale's form") << "01.02.2025" << QDate();
    QTest::newRow("dashes, day first") << "01-02-2025" << QDate();
    QTest::newRow("American long form") << "February 1, 2025" << QDate();
    QTest::newRow("this locale's long form") << "Saturday, 1 February 2025" << QDate(2025, 2, 1);
    QTest::newRow("SQL text") << kSql << QDate();
}

void TestBadEntries::dates() {
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("N1"), 5.0);
    db.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2020-01-01'"));
    RegisterStation<Gauges> a(QStringLiteral("A"), m_db);
    a.open();
    if (!stored.isValid())
        a.dialogs.answerOk();
    a.type(a.window->txtCalibrationDate[0], typed);
    leave(a, a.window->txtCalibrationDate[0]);
    if (!stored.isValid())
        QCOMPARE(a.window->txtCalibrationDate[0]->text(), QStringLiteral("01/01/2020"));
    a.window->cmdClose->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(),
             stored.isValid() ? stored.toString(Qt::ISODate) : QStringLiteral("2020-01-01"));
    QCOMPARE(rowsOf(db), QStringList{"G-1|"});
}

void TestBadEntries::export_unwritablePathIsToldAndNothingWritten_data() {
    QTest::addColumn<QString>("name"); // under the shared folder
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder that does not exist") << "no such folder/Jigs.csv"
                                                  << "";
    QTest::newRow("a NUL in the name") << QStringLiteral("a") + QChar(0) + QStringLiteral("Jigs.csv") << "";
    QTest::newRow("a name longer than the file system takes") << QString(300, u'n') + QStringLiteral("Jigs.csv") << "";
}

void TestBadEntries::export_unwritablePathIsToldAndNothingWritten() {
    QFETCH(QString, name);
    RegisterFile db(m_db, jigsTable());
    db.addRows({QStringLiteral("J-1")});
    const QStringList before = QDir(m_shared->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    RegisterStation<Jigs> a(QStringLiteral("A"), m_db);
    a.open();
    const QString target = m_shared->path() + QLatin1Char('/') + name;
    a.dialogs.answerSaveFile(target).answerOk();
    a.window->cmdOutputToFile->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    const Message& told = a.dialogs.lastMessage();
    QVERIFY2(told.text.startsWith(QStringLiteral("Could not write")), qPrintable(told.text));
    QCOMPARE(told.title, QStringLiteral("Jig Records data transfer"));
    QCOMPARE(QDir(m_shared->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    QCOMPARE(a.window->identityField->text(), QStringLiteral("J-1"));
    QCOMPARE(db.lockOf(QStringLiteral("J-1")), QStringLiteral("A"));
}

QTEST_MAIN(TestBadEntries)
#include "tst_bad_entries.moc"
