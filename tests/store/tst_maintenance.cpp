// SPDX-License-Identifier: MIT
// The maintenance windows, driven like a user: Clear Locks and Repair on real register files.

#include "StoreTestSupport.h"
#include "store/CorvaneControlClearLocks.h"
#include "store/CorvaneDatabaseRepair.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Lists only the plain files in the register's own folder whose names are the register's file name
// followed by ".backup-" and anything after it; an empty list means the repair left no copy beside
// the register.
QStringList backupsBeside(const QString& path) {
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".backup-*")}, QDir::Files);
}

// Garbage over one page in the middle of the file: the header and the schema page stay readable.
void damagePage(const QString& path) {
    // A failed QVERIFY records the failure and returns from this helper only, so the calling test
    // keeps running on whatever file it has.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Counts whole 4096-byte blocks; any remainder past the last whole block is left out of the
    // count.
    const qint64 pages = file.size() / 4096;
    // More than four blocks keeps the overwritten block clear of the start of the file: with 10
    // blocks the write lands on block 5, at byte 20480.
    QVERIFY(pages > 4);
    file.seek((pages / 2) * 4096);
    // One whole block of a single repeated byte replaces what was there; the file keeps its size.
    file.write(QByteArray(4096, '\xA5'));
}

// Inserts rows named GS-00000, GS-00001 and so on, zero-padded to five digits, inside one
// transaction so they commit together; Use1 cycles through 0..39, which lets a later filter on
// Use1 delete a known share, and the long reference text makes each row take room so the file
// spans many pages.
void fillGauges(const QString& path, int rows) {
    RawDb raw(path);
    raw.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < rows; ++i) {
        raw.exec(QStringLiteral("INSERT INTO Gauges (GaugeID, GaugeNo1, Loc1, CalDate1, Use1, ClockNo1) "
                                "VALUES (?, ?, 'Stores B3', '2026-03-04', ?, '*1234')"),
                 {QStringLiteral("GS-%1").arg(i, 5, 10, QLatin1Char('0')),
                  QStringLiteral("PG-12.%1-A long enough reference text").arg(i), i % 40});
    }
    raw.exec(QStringLiteral("COMMIT"));
}

} // namespace

class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void clearLocks_blanksEveryStampOfBothTablesAndCloses();
    void clearLocks_emptyTables_justCloses();
    void clearLocks_missingRegister_askedAndNothingCreatedOnNo();
    void clearLocks_captionAndHelp();
    void repair_goodFile_backupThenOnlyClosingMessage();
    void repair_damagedFile_eachProblemReported();
    // The _data slot feeds its rows to the test slot of the same name, which runs once per row.
    void repair_notARegister_toldAndFileUntouched_data();
    void repair_notARegister_toldAndFileUntouched();
    void repair_captionWarningAndHelp();
};

void MaintenanceTest::clearLocks_blanksEveryStampOfBothTablesAndCloses() {
    TestHome home;
    const QString path = newRegister(home);
    // Stamps of several kinds, one of them empty and one not this workstation's, so the clear has
    // to cover every stamp and not only matching ones.
    addGauges(path, {QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3"), QStringLiteral("G-4")},
              {QStringLiteral("1"), QString(), QStringLiteral("ABC"), QStringLiteral("1")});
    addJigs(path, {QStringLiteral("J-1"), QStringLiteral("J-2")}, {QString(), QStringLiteral("2")});
    // A NULL stamp alongside the empty one: the window must cope with both, and the counts below
    // treat both as cleared.
    RawDb(path).exec(QStringLiteral("UPDATE Gauges SET Lock = NULL WHERE GaugeID = 'G-2'"));
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks window(shell, dialogs);
    bringForward(&window);
    QVERIFY(window.datGauges->isOpen() && window.datJigs->isOpen()); // activated

    // Found by object name, so the check covers the name the form gives the button as well as the
    // click itself.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    RawDb raw(path);
    // "Lock <> ''" counts rows with a non-empty stamp; a NULL compares as unknown and is not
    // counted, so both blank and null pass.
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock <> ''")).toInt(), 0);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Jigs WHERE Lock <> ''")).toInt(), 0);
    // Clearing changes stamps only: all four rows are still there.
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 4);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.datGauges->text(QStringLiteral("GaugeID")), QStringLiteral("G-1")); // back on the first row
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void MaintenanceTest::clearLocks_emptyTables_justCloses() {
    TestHome home;
    const QString path = newRegister(home);
    // Snapshot taken before the window opens, to show later that nothing wrote to the file.
    const QByteArray before = fileBytes(path);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks window(shell, dialogs);
    bringForward(&window);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    // Byte-for-byte equality shows that a click with nothing to clear leaves the file unwritten,
    // not merely holding the same rows.
    QCOMPARE(fileBytes(path), before);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void MaintenanceTest::clearLocks_missingRegister_askedAndNothingCreatedOnNo() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    // One No is scripted for the question that opening a missing register raises.
    dialogs.answer(Answer::No);
    CorvaneControlClearLocks window(shell, dialogs);
    bringForward(&window);
    CORVANE_VERIFY_DIALOGS(dialogs);
    // The question names the full path of the register expected in the home folder.
    QVERIFY(dialogs.lastMessage().text.contains(home.filePath(QStringLiteral("Corvane.mdb"))));
    QVERIFY(!window.datGauges->isOpen());
    // With no data open, the click still closes the window.
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    // Answering No must leave no new register behind.
    QVERIFY(!home.exists(QStringLiteral("Corvane.mdb")));
}

void MaintenanceTest::clearLocks_captionAndHelp() {
    TestHome home;
    newRegister(home);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks window(shell, dialogs);
    QCOMPARE(window.objectName(), QStringLiteral("CorvaneControlClearLocks"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvane Control Clear All Locks"));
    QCOMPARE(window.Command1->text(), QStringLiteral("Clear Locks"));
    // Neither the minimize nor the maximize hint may be set.
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    bringForward(&window);
    // Clicking the help label asks the shell for one topic, which FakeShell records in helpTopics.
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("lblHelp")), Qt::LeftButton);
    QCOMPARE(shell.helpTopics, QStringList{QStringLiteral("** Clear Locks **")});
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void MaintenanceTest::repair_goodFile_backupThenOnlyClosingMessage() {
    TestHome home;
    const QString path = newRegister(home);
    fillGauges(path, 50);
    RawDb(path).exec(QStringLiteral("DELETE FROM Gauges WHERE Use1 < 20")); // free pages for the compaction
    // Snapshot of the file before repair, compared with the backup below.
    const QByteArray before = fileBytes(path);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    // One OK answer for the single closing message.
    dialogs.answerOk();
    CorvaneDatabaseRepair window(shell, dialogs);
    bringForward(&window);
    // Once activated, the window's path box holds the resolved register path.
    QCOMPARE(window.txtDatabase->text(), path);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdActionRepair")), Qt::LeftButton);
    CORVANE_VERIFY_DIALOGS(dialogs);
    // Exactly one message: a sound file yields no problem reports.
    QCOMPARE(dialogs.messageTexts(), QStringList{path + QStringLiteral(" End of repair procedure!")});
    QCOMPARE(dialogs.lastMessage().buttons, Buttons::Ok);

    const QStringList backups = backupsBeside(path);
    QCOMPARE(backups.size(), 1);
    // The backup name is the file name, ".backup-", eight digits, a dash and six digits; on a
    // mismatch the name found is printed.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Corvane\\.mdb\\.backup-\\d{8}-\\d{6}$")).match(backups.first()).hasMatch(),
        qPrintable(backups.first()));
    // The backup is an exact copy of the file as it was before the repair.
    QCOMPARE(fileBytes(QFileInfo(path).absolutePath() + QLatin1Char('/') + backups.first()), before);
    // Compaction may shrink the file but must not grow it; the same size also passes.
    QVERIFY(fileBytes(path).size() <= before.size());
    // 50 rows with Use1 = i % 40: the values below 20 come from i 0..19 and 40..49, so 30 rows go
    // and 20 remain, and the repair must keep every one of them.
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 20);
    QCOMPARE(checkLocation(path).kind, Location::Register);
}

void MaintenanceTest::repair_damagedFile_eachProblemReported() {
    TestHome home;
    const QString path = newRegister(home);
    // 400 long rows give the file well over the four blocks that damagePage needs.
    fillGauges(path, 400);
    damagePage(path);
    const QByteArray damaged = fileBytes(path);
    QCOMPARE(checkLocation(path).kind, Location::Register); // it still looks like a register from outside

    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    dialogs.answerOk(20); // the closing message and at most a handful of problems
    CorvaneDatabaseRepair window(shell, dialogs);
    window.activate();
    QTest::mouseClick(window.cmdActionRepair, Qt::LeftButton);
    const QStringList told = dialogs.messageTexts();
    // At least the closing message and one problem report.
    QVERIFY(told.size() >= 2);
    // Reset only after the texts are copied; the checks below use the copy.
    dialogs.reset();
    // The closing message is recorded first; every later message is a problem report.
    QCOMPARE(told.first(), path + QStringLiteral(" End of repair procedure!"));
    // Parts separated by carriage returns: the heading, a numeric error number, then non-empty
    // text; DotMatchesEverythingOption lets that last part run over further line breaks.
    const QRegularExpression problem(QStringLiteral("^Repair unsuccessful!\rError number: \\d+\r.+$"),
                                     QRegularExpression::DotMatchesEverythingOption);
    for (const QString& text : told.mid(1))
        QVERIFY2(problem.match(text).hasMatch(), qPrintable(text));
    // The damaged file as it was is kept beside it.
    const QStringList backups = backupsBeside(path);
    QCOMPARE(backups.size(), 1);
    // The backup holds the damaged bytes, so the copy is taken before the repair touches the file.
    QCOMPARE(fileBytes(QFileInfo(path).absolutePath() + QLatin1Char('/') + backups.first()), damaged);
}

void MaintenanceTest::repair_notARegister_toldAndFileUntouched_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    // Deterministic bytes, (i * 31 + 7) % 253, so every run writes the same 6000 bytes: i = 0
    // gives 7 and i = 1 gives 38.
    QByteArray random(6000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 31 + 7) % 253);
    QTest::newRow("random bytes") << random << "not a Corvane Control register";
    // An empty array means no file is written at all.
    QTest::newRow("missing") << QByteArray() << "does not exist";
}

void MaintenanceTest::repair_notARegister_toldAndFileUntouched() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    TestHome home;
    // The path is resolved before anything is written, so both rows check the same path.
    const QString path = home.files().ResolveDatabasePath();
    if (!bytes.isEmpty())
        home.write(QStringLiteral("Corvane.mdb"), bytes);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    dialogs.answerOk();
    CorvaneDatabaseRepair window(shell, dialogs);
    window.activate();
    QTest::mouseClick(window.cmdActionRepair, Qt::LeftButton);
    CORVANE_VERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.messageTexts().size(), 1);
    QVERIFY(dialogs.lastMessage().text.contains(path));
    QVERIFY2(dialogs.lastMessage().text.contains(says), qPrintable(dialogs.lastMessage().text));
    // Both cases end in a single message with the Stop icon.
    QCOMPARE(dialogs.lastMessage().icon, Icon::Stop);
    QCOMPARE(fileBytes(path), bytes);
    // For the missing row the repair must not create the file.
    QCOMPARE(QFile::exists(path), !bytes.isEmpty());
    // Neither case may leave a backup.
    QVERIFY(backupsBeside(path).isEmpty());
}

void MaintenanceTest::repair_captionWarningAndHelp() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneDatabaseRepair window(shell, dialogs);
    QCOMPARE(window.objectName(), QStringLiteral("CorvaneDatabaseRepair"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Repair DataBases"));
    QCOMPARE(window.cmdActionRepair->text(), QStringLiteral("Action Repair"));
    QCOMPARE(window.lblWarning->text(),
             QStringLiteral("IT IS IMPORTANT TO CREATE A    BACKUP COPY OF THE LIVE VERSION OF "
                            "CORVANE.MDB BEFORE RUNNING THIS PROCEDURE "));
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The path box is hidden, although it still holds the path.
    QVERIFY(window.txtDatabase->isHidden());
    bringForward(&window);
    QTest::mouseClick(window.lblHelp, Qt::LeftButton);
    QCOMPARE(shell.helpTopics, QStringList{QStringLiteral("** Repair Databases **")});
    CORVANE_VERIFY_DIALOGS(dialogs);
}

QTEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
