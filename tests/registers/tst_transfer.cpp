// SPDX-License-Identifier: MIT
// "Transfer Data" of the Gauges and the Jigs window, clicked as a user clicks it, on a real register file; the files
// written are compared byte for byte with the expected files in data/.
#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "gauges/Gauges.h"
#include "jigs/Jigs.h"
#include "registers/RegisterTransfer.h"
#include "store/Register.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::fileBytes;
using corvane::test::RegisterFile;
using corvane::test::RegisterStation;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;
using corvane::test::Workstation;

namespace {

// Chooses both which window a Station builds and which table and seed rows a data-driven case
// uses, so one test body covers the Gauges and the Jigs window alike.
enum class Register { Gauges, Jigs };

// One workstation with one register window open on the shared register.
struct Station : RegisterStation<RegisterWindow> {
    // The workstation is named "A", and that is the name lockOf reports for rows this window
    // holds. The lambda captures `which` by value, so the factory still knows which window to make
    // when the base class calls it.
    Station(Register which, const QString& db)
        : RegisterStation(QStringLiteral("A"), db,
                          [which](Shell& shell, Dialogs& dialogs) -> std::unique_ptr<RegisterWindow> {
                              if (which == Register::Gauges)
                                  return std::make_unique<Gauges>(shell, dialogs);
                              return std::make_unique<Jigs>(shell, dialogs);
                          }) {}
    // "Transfer Data" with the file dialog answered by this path, and the message that follows (if any) by then.
    void transferTo(const QString& path, std::optional<Answer> then = std::nullopt,
                    ScriptedDialogs::Replace replace = ScriptedDialogs::Replace::NotAsked) {
        // The answers are scripted before the click because the window asks for them while the
        // click runs. The file answer goes first because the save dialog comes before any message.
        dialogs.answerSaveFile(path, replace);
        // With no `then`, only the file answer is queued, so a case that expects no message
        // scripts none.
        if (then)
            dialogs.answer(*then);
        // cmdOutputToFile is the "Transfer Data" button. The whole transfer, its dialogs included,
        // has run by the time click() returns.
        window->cmdOutputToFile->click();
    }
};

// QFINDTESTDATA looks up the data/ file next to the test source or binary. An empty result covers
// both a missing and an empty file; the warning puts the file's name in the log next to the
// comparison that then fails.
QByteArray expected(const char* name) {
    const QString path = QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name));
    const QByteArray bytes = fileBytes(path);
    if (bytes.isEmpty())
        qWarning("missing test data %s", name);
    return bytes;
}

// The gauge sets of data/Gauges.csv: G-1 with slots 0 and 3 located (slot 1 has a reference but no location),
// G-2 with none, G-3 with slot 5 located and every other field of it null.
void addGaugeSets(RegisterFile& db) {
    // Column suffixes count slots from 1: Loc1 is slot 0 and Loc4 is slot 3. GaugeNo4 holds a
    // quote and Loc4 holds a comma, so quoting is exercised. Use is given as a number, not as
    // text.
    db.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-1")},
               {QStringLiteral("GaugeNo1"), QStringLiteral("R-100")},
               {QStringLiteral("Loc1"), QStringLiteral("Bay 1")},
               {QStringLiteral("CalDate1"), QStringLiteral("2025-03-04")},
               {QStringLiteral("Use1"), 12.0},
               {QStringLiteral("ClockNo1"), QStringLiteral("*4711")},
               {QStringLiteral("GaugeNo2"), QStringLiteral("R-101")},
               {QStringLiteral("GaugeNo4"), QStringLiteral("R \"x\" 4")},
               {QStringLiteral("Loc4"), QStringLiteral("Bay 4, shelf 2")},
               {QStringLiteral("Use4"), 2.5}});
    // G-2 has a gauge number in slot 0 but no Loc1, which is what "with none" located means here.
    db.addRow(
        {{QStringLiteral("GaugeID"), QStringLiteral("G-2")}, {QStringLiteral("GaugeNo1"), QStringLiteral("R-200")}});
    // Loc6 is slot 5. It is G-3's only field besides the identity, so every other column of that
    // slot is null.
    db.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-3")}, {QStringLiteral("Loc6"), QStringLiteral("Bay 6")}});
}

// The jigs of data/Jigs.csv: a quote and commas, all null, and line breaks (CR LF; LF and CR alone, written as CR LF)
// in the parts field.
void addJigs(RegisterFile& db) {
    // The Description quote and the Comments comma both need CSV quoting. "P1 P2" is a plain space
    // and needs none.
    db.addRow({{QStringLiteral("JigID"), QStringLiteral("J-1")},
               {QStringLiteral("Location"), QStringLiteral("Rack 2")},
               {QStringLiteral("Description"), QStringLiteral("Gauge \"Go\" plate")},
               {QStringLiteral("PartNumber"), QStringLiteral("P1 P2")},
               {QStringLiteral("Comments"), QStringLiteral("left, top")}});
    // Only the identity is set, so every other field of J-2 is null.
    db.addRow({{QStringLiteral("JigID"), QStringLiteral("J-2")}});
    db.addRow({{QStringLiteral("JigID"), QStringLiteral("J-3")},
               {QStringLiteral("PartNumber"), QStringLiteral("P1\r\nP2")},
               {QStringLiteral("Comments"), QStringLiteral("ok")}});
    // A lone LF and a lone CR in one field. data/Jigs.csv expects each to come out as CR LF.
    db.addRow({{QStringLiteral("JigID"), QStringLiteral("J-4")},
               {QStringLiteral("PartNumber"), QStringLiteral("P3\nP4\rP5")}});
}

} // namespace

// A Qt Test class in which each private slot is one test. A slot ending in _data feeds rows to the
// test of the same name, and init and cleanup run around every row, so each row starts from a
// fresh, empty register.
class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void transfer_writesTheRegisterAndHoldsTheShownRowAgain_data();
    void transfer_writesTheRegisterAndHoldsTheShownRowAgain();
    void transfer_emptyRegisterIsToldAndNothingAsked_data();
    void transfer_emptyRegisterIsToldAndNothingAsked();
    void transfer_otherNameAsksFirst_data();
    void transfer_otherNameAsksFirst();
    void transfer_cancelWritesNothingAndKeepsTheShownRow();
    void transfer_existingFileReplacedOnlyWhenTheUserSaysSo();
    void transfer_storesTheShownSetsPendingChangeFirst();
    void transfer_rowDeletedMeanwhileIsAddedBack();
    void transfer_shownRowHeldElsewhereStaysShown_data();
    void transfer_shownRowHeldElsewhereStaysShown();
    void transfer_unwritableTargetIsToldAndTheOldFileStays_data();
    void transfer_unwritableTargetIsToldAndTheOldFileStays();
    void textNotHeld_namesTheRowsThatHoldIt_data();
    void textNotHeld_namesTheRowsThatHoldIt();

private:
    // Where the register lives, as returned by newRegister. Both RegisterFile handles and every
    // Station open it.
    QString m_db;
    // The test home whose folder receives the transferred files. It is dropped last in cleanup.
    std::unique_ptr<TestHome> m_shared;
    std::unique_ptr<RegisterFile> m_gauges;
    std::unique_ptr<RegisterFile> m_jigs;
    // Every output path is built here, so the empty-folder checks on m_shared->path() see every
    // file a transfer could write.
    QString out(const QString& name) const { return m_shared->filePath(name); }
};

void TestTransfer::init() {
    // The home must exist first because newRegister is given it.
    m_shared = std::make_unique<TestHome>();
    // A register file, or a register on the test server when the run has one.
    m_db = corvane::test::newRegister(*m_shared);
    // Both handles open the same register on different tables, so a test seeds and inspects only
    // the table of the window it drives.
    m_gauges = std::make_unique<RegisterFile>(m_db, gaugesTable());
    m_jigs = std::make_unique<RegisterFile>(m_db, jigsTable());
}

void TestTransfer::cleanup() {
    // Any window still open is closed before the register handles and the home are dropped. The
    // home goes last because the register may be inside it.
    QApplication::closeAllWindows();
    m_gauges.reset();
    m_jigs.reset();
    m_shared.reset();
}

// filterLabel carries a trailing space, "Gauges.csv ", while filterPattern has none. Both are
// compared exactly.
void TestTransfer::transfer_writesTheRegisterAndHoldsTheShownRowAgain_data() {
    QTest::addColumn<Register>("which");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("filterLabel");
    QTest::addColumn<QString>("title");
    QTest::newRow("gauges") << Register::Gauges << "G-2"
                            << "Gauges.csv"
                            << "Gauges.csv "
                            << "Transfer Gauge Records";
    QTest::newRow("jigs") << Register::Jigs << "J-2"
                          << "Jigs.csv"
                          << "Jigs.csv "
                          << "Transfer Jig Records";
}

void TestTransfer::transfer_writesTheRegisterAndHoldsTheShownRowAgain() {
    QFETCH(Register, which);
    QFETCH(QString, shown);
    QFETCH(QString, fileName);
    QFETCH(QString, filterLabel);
    QFETCH(QString, title);
    // Both arms of each conditional are of the same type (a reference, or void), so the ternary
    // picks the table and then the seeding function.
    RegisterFile& db = which == Register::Gauges ? *m_gauges : *m_jigs;
    which == Register::Gauges ? addGaugeSets(db) : addJigs(db);
    Station a(which, m_db);
    a.open();
    a.choose(shown);
    // This precondition shows that choosing a row makes this workstation hold it. Without it, the
    // check after the transfer would prove nothing.
    QCOMPARE(db.lockOf(shown), QStringLiteral("A"));

    // No `then` and Replace::NotAsked, because the file does not exist yet and a successful
    // transfer asks nothing after the save dialog.
    a.transferTo(out(fileName));
    QCOMPARE(fileBytes(out(fileName)), expected(qPrintable(fileName)));
    // A save dialog: the preset name in the workstation's home folder, the one filter entry. Nothing else was asked.
    QCOMPARE(a.dialogs.shown().size(), 1);
    QCOMPARE(a.dialogs.shown().first().kind, ScriptedDialogs::Kind::SaveFile);
    const FileRequest request = a.dialogs.shown().first().file;
    QCOMPARE(request.title, title);
    QCOMPARE(request.fileName, fileName);
    // The dialog proposes the workstation's home, and the scripted answer writes into the shared
    // folder instead. So the preset folder and the written file are checked apart.
    QCOMPARE(request.initialFolder, a.ws.home.path());
    QCOMPARE(request.filterLabel, filterLabel);
    QCOMPARE(request.filterPattern, fileName);
    // The window shows and holds the row it showed before, and only that one.
    QCOMPARE(a.window->identityField->text(), shown);
    QCOMPARE(db.lockOf(shown), QStringLiteral("A"));
    // In SQL, NULL <> '' is not true, so only rows with a non-empty Lock are counted. With G-1,
    // G-2 and G-3 and only G-2 held, the count is 1; a transfer that left any other row held would
    // give 2 or more.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Lock <> ''").arg(db.table().table)).toInt(), 1);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_emptyRegisterIsToldAndNothingAsked_data() {
    QTest::addColumn<Register>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // The two titles differ beyond the register name ("Gauge Record" vs "Jig Records"), and the
    // messages are compared exactly.
    QTest::newRow("gauges") << Register::Gauges << "No Gauge Records to transfer"
                            << "Gauge Record data transfer";
    QTest::newRow("jigs") << Register::Jigs << "No Jig Records to transfer"
                          << "Jig Records data transfer";
}

// Nothing is seeded, so the register is empty. The single queued Ok answers the notice, and a
// shown count of 1 proves no save dialog came before or after it.
void TestTransfer::transfer_emptyRegisterIsToldAndNothingAsked() {
    QFETCH(Register, which);
    QFETCH(QString, text);
    QFETCH(QString, title);
    Station a(which, m_db);
    a.open();
    a.dialogs.answerOk();
    a.window->cmdOutputToFile->click();
    QCOMPARE(a.dialogs.shown().size(), 1);
    const Message& told = a.dialogs.lastMessage();
    QCOMPARE(told.text, text);
    QCOMPARE(told.title, title);
    QCOMPARE(told.icon, Icon::Exclamation);
    QCOMPARE(told.buttons, Buttons::Ok);
    // Only *.csv files in the shared folder are looked for, which is where out() would have placed
    // any file.
    QVERIFY(QDir(m_shared->path()).entryList({QStringLiteral("*.csv")}).isEmpty());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_otherNameAsksFirst_data() {
    QTest::addColumn<Register>("which");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("title");
    // The question names the expected file name. Its text is the same for every name that differs.
    const QString gauges = QStringLiteral("File Name not Gauges.csv Do you want to continue ?");
    const QString jigs = QStringLiteral("File Name not Jigs.csv Do you want to continue ?");
    QTest::newRow("lower-case gauges, No")
        << Register::Gauges << "gauges.csv" << Answer::No << gauges << "Stock data transfer";
    // "Gauges.CSV" is still asked about, so the name check is case-sensitive in the extension too,
    // not only in the base name.
    QTest::newRow("upper-case extension, Yes")
        << Register::Gauges << "Gauges.CSV" << Answer::Yes << gauges << "Stock data transfer";
    QTest::newRow("other name, No") << Register::Jigs << "jigs.csv" << Answer::No << jigs << "Jigs data transfer";
    // "J.csv" is shorter than "Jigs.csv" and is still just a different name, asked about like the
    // others.
    QTest::newRow("shorter than the name, Yes")
        << Register::Jigs << "J.csv" << Answer::Yes << jigs << "Jigs data transfer";
}

// The save dialog returns a non-standard name, then the window asks Yes/No with No as default.
// Only Yes writes, and it writes the same bytes as the standard name would.
void TestTransfer::transfer_otherNameAsksFirst() {
    QFETCH(Register, which);
    QFETCH(QString, name);
    QFETCH(Answer, answer);
    QFETCH(QString, question);
    QFETCH(QString, title);
    RegisterFile& db = which == Register::Gauges ? *m_gauges : *m_jigs;
    which == Register::Gauges ? addGaugeSets(db) : addJigs(db);
    Station a(which, m_db);
    a.open();
    a.transferTo(out(name), answer);
    const Message& asked = a.dialogs.lastMessage();
    QCOMPARE(asked.text, question);
    QCOMPARE(asked.title, title);
    QCOMPARE(asked.buttons, Buttons::YesNo);
    QCOMPARE(asked.icon, Icon::Stop);
    QCOMPARE(asked.defaultButton, std::optional<Answer>(Answer::No));
    // The file exists exactly when the answer was Yes: No writes nothing at all, not even an empty
    // file.
    QCOMPARE(QFile::exists(out(name)), answer == Answer::Yes);
    if (answer == Answer::Yes)
        QCOMPARE(fileBytes(out(name)), expected(which == Register::Gauges ? "Gauges.csv" : "Jigs.csv"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_cancelWritesNothingAndKeepsTheShownRow() {
    addGaugeSets(*m_gauges);
    Station a(Register::Gauges, m_db);
    a.open();
    // G-3 is chosen, so there is a held, shown row whose survival a cancel must not disturb.
    a.choose(QStringLiteral("G-3"));
    // The empty path is the cancel answer to the save dialog. No message follows, so no `then` is
    // given.
    a.transferTo(QString());
    QVERIFY(QDir(m_shared->path()).entryList({QStringLiteral("*.csv")}).isEmpty());
    QCOMPARE(a.window->identityField->text(), QStringLiteral("G-3"));
    QCOMPARE(m_gauges->lockOf(QStringLiteral("G-3")), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// A file already at the target, first refused and then accepted for replacing, in the same window.
void TestTransfer::transfer_existingFileReplacedOnlyWhenTheUserSaysSo() {
    addJigs(*m_jigs);
    const QByteArray old("old file\r\n");
    m_shared->write(QStringLiteral("Jigs.csv"), old);
    Station a(Register::Jigs, m_db);
    a.open();
    a.choose(QStringLiteral("J-2"));
    a.transferTo(out(QStringLiteral("Jigs.csv")), std::nullopt, ScriptedDialogs::Replace::No);
    // The save dialog's own replace question was asked, and answering No left the old bytes and
    // the shown row untouched.
    QVERIFY(a.dialogs.shown().first().replaceAsked);
    QCOMPARE(fileBytes(out(QStringLiteral("Jigs.csv"))), old);
    QCOMPARE(a.window->identityField->text(), QStringLiteral("J-2"));
    a.transferTo(out(QStringLiteral("Jigs.csv")), std::nullopt, ScriptedDialogs::Replace::Yes);
    QCOMPARE(fileBytes(out(QStringLiteral("Jigs.csv"))), expected("Jigs.csv"));
    // One save dialog per click and no message in either run.
    QCOMPARE(a.dialogs.shown().size(), 2);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_storesTheShownSetsPendingChangeFirst() {
    m_gauges->addGaugeSet(QStringLiteral("G-1"), QStringLiteral("R-1"));
    Station a(Register::Gauges, m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    // The window is a Gauges because the Station was built with Register::Gauges, so the downcast
    // reaches its txtLocation fields.
    auto& gauges = static_cast<Gauges&>(*a.window);
    // Typed and not yet left: the transfer stores it before it reads the register.
    gauges.txtLocation[0]->setFocus();
    gauges.txtLocation[0]->selectAll();
    QTest::keyClicks(gauges.txtLocation[0], QStringLiteral("Bay 9"));
    a.transferTo(out(QStringLiteral("Gauges.csv")));
    // Only slot 0 of G-1 is located, so one data line follows the header. Clock Number and the
    // date are empty, Use is written as 0, and every line ends in a comma and CR LF. The header
    // spelling is compared byte for byte.
    QCOMPARE(fileBytes(out(QStringLiteral("Gauges.csv"))),
             QByteArray("Gauge ID,Clock Number,Location,Calabration Date,Gauge Number,Use,\r\n"
                        "G-1,,Bay 9,,R-1,0,\r\n"));
    // The typed location reached the register, not just the file, and the field still shows it.
    QCOMPARE(m_gauges->value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 9"));
    QCOMPARE(gauges.txtLocation[0]->text(), QStringLiteral("Bay 9"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_rowDeletedMeanwhileIsAddedBack() {
    addJigs(*m_jigs);
    Station a(Register::Jigs, m_db);
    a.open();
    a.choose(QStringLiteral("J-3"));
    // The row is deleted behind the window's back, straight in the table.
    m_jigs->exec(QStringLiteral("DELETE FROM Jigs WHERE JigID = 'J-3'"));
    a.transferTo(out(QStringLiteral("Jigs.csv")));
    // The file is written from the register as it stands, so the deleted row is not in it.
    QVERIFY(!fileBytes(out(QStringLiteral("Jigs.csv"))).contains("J-3"));
    // Added back as a new, empty row that this workstation holds.
    QCOMPARE(m_jigs->identities(), (QStringList{"J-1", "J-2", "J-4", "J-3"}));
    QCOMPARE(m_jigs->lockOf(QStringLiteral("J-3")), QStringLiteral("A"));
    QVERIFY(m_jigs->isNull(QStringLiteral("J-3"), QStringLiteral("PartNumber")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_shownRowHeldElsewhereStaysShown_data() {
    QTest::addColumn<Register>("which");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // The field is the object name of a line edit that findChild looks up; "txtLocation(0)" is
    // slot 0 of the Gauges window.
    QTest::newRow("gauge set shown by Update List") << Register::Gauges << "G-1"
                                                    << "txtLocation(0)"
                                                    << "Bay 1";
    QTest::newRow("jig shown through the usage list") << Register::Jigs << "J-1"
                                                      << "txtLocation"
                                                      << "Rack 2";
}

void TestTransfer::transfer_shownRowHeldElsewhereStaysShown() {
    QFETCH(Register, which);
    QFETCH(QString, shown);
    QFETCH(QString, field);
    QFETCH(QString, value);
    RegisterFile& db = which == Register::Gauges ? *m_gauges : *m_jigs;
    which == Register::Gauges ? addGaugeSets(db) : addJigs(db);
    // B holds the row before the window opens, so A can show it but never hold it.
    db.setLock(shown, QStringLiteral("B"));
    Station a(which, m_db);
    a.open();
    // This workstation holds the last row and shows the first, which B holds, without taking it.
    a.choose(which == Register::Gauges ? QStringLiteral("G-3") : QStringLiteral("J-4"));
    if (which == Register::Gauges) {
        // Update List is found by object name, so no Gauges downcast is needed for it.
        a.window->findChild<QPushButton*>(QStringLiteral("cmdUpdateList"))->click();
    } else {
        auto& jigs = static_cast<Jigs&>(*a.window);
        const QModelIndex line = jigs.lstParts->model()->index(0, 0);
        // The first line's text is checked before clicking, so the click is known to land on J-1.
        QCOMPARE(line.data().toString(), QStringLiteral("        P1 | J-1"));
        // The click goes to the centre of the line's rectangle in the viewport, as a user would
        // click it.
        QTest::mouseClick(jigs.lstParts->viewport(), Qt::LeftButton, {}, jigs.lstParts->visualRect(line).center());
    }
    QCOMPARE(a.window->identityField->text(), shown);

    // Answer::Ok is queued for the refusal that follows the file dialog.
    a.transferTo(out(which == Register::Gauges ? QStringLiteral("Gauges.csv") : QStringLiteral("Jigs.csv")),
                 Answer::Ok);
    // The text is compared exactly, trailing space and all.
    QCOMPARE(a.dialogs.lastMessage().text, QStringLiteral("Record In Use by B Please try Later "));
    // Refused, the window still shows that row, as a refused choice leaves the row shown before it.
    QCOMPARE(a.window->identityField->text(), shown);
    // The shown fields still hold that row's values, here the location from the seed data.
    QCOMPARE(a.window->findChild<QLineEdit*>(field)->text(), value);
    QCOMPARE(db.lockOf(shown), QStringLiteral("B"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestTransfer::transfer_unwritableTargetIsToldAndTheOldFileStays_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    // Three targets that cannot be written: a file in a read-only folder, a read-only file, and a
    // folder with the file's name.
    QTest::newRow("read-only folder") << "folder"
                                      << "its folder is read-only.";
    QTest::newRow("read-only file") << "file"
                                    << "the file is read-only.";
    QTest::newRow("a folder of that name") << "dir"
                                           << "it is a folder.";
}

void TestTransfer::transfer_unwritableTargetIsToldAndTheOldFileStays() {
    QFETCH(QString, kind);
    QFETCH(QString, why);
    addJigs(*m_jigs);
    const QString folder = out(QStringLiteral("out"));
    // A subfolder of its own, so permissions can be taken away without touching the shared folder.
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/Jigs.csv");
    const QByteArray old("old file\r\n");
    if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkdir(target));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        // Read and execute remain on the locked path: a folder without execute could not even be
        // entered to read the file back.
        const QString locked = kind == QLatin1String("folder") ? folder : target;
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    Station a(Register::Jigs, m_db);
    a.open();
    a.choose(QStringLiteral("J-2"));
    // An existing file makes the save dialog ask about replacing, and Yes lets the transfer try. A
    // folder of that name is not asked about here.
    a.transferTo(target, Answer::Ok,
                 kind == QLatin1String("dir") ? ScriptedDialogs::Replace::NotAsked : ScriptedDialogs::Replace::Yes);
    // Write access is restored before any check because a failing QCOMPARE returns from the
    // function, which would otherwise leave the folder locked for cleanup.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const Message& told = a.dialogs.lastMessage();
    QCOMPARE(told.text, QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(target), why));
    QCOMPARE(told.title, QStringLiteral("Jig Records data transfer"));
    if (kind != QLatin1String("dir"))
        QCOMPARE(fileBytes(target), old);
    // Jigs.csv (the old file or the folder) is the only entry left, so no other file remains
    // beside it after the failed write.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Jigs.csv"});
    // The window still ends on the row it showed, held.
    QCOMPARE(a.window->identityField->text(), QStringLiteral("J-2"));
    QCOMPARE(m_jigs->lockOf(QStringLiteral("J-2")), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// The register file cannot hold a lone surrogate (SQLite reads it back as U+FFFD), so on a system whose code page
// is UTF-8 no window can show one: the rows are given here as the walk would give them.
void TestTransfer::textNotHeld_namesTheRowsThatHoldIt_data() {
    QTest::addColumn<Register>("which");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<textfile::CodePage>("codePage");
    QTest::addColumn<QStringList>("named");
    // Builds one gauge row: the identity, then five fields per slot with the location second and
    // the gauge number fourth, as in the Gauges header. So a row has 1 + 5 × kGaugeSlots fields.
    const auto gaugeRow = [](const QString& id, int slot, const QString& location, const QString& gaugeNo) {
        QStringList row{id};
        for (int i = 0; i < kGaugeSlots; ++i)
            row << QString() << (i == slot ? location : QString()) << QString() << (i == slot ? gaugeNo : QString())
                << QString();
        return row;
    };
    // 0xD800 is a high surrogate with nothing after it, so the string is not valid UTF-16.
    const QString lone = QStringLiteral("x") + QChar(0xD800);
    QTest::newRow("lone surrogate in a jig comment")
        << Register::Jigs
        << QList<QStringList>{{"J-1", "Rack", "", "P1", "ok"}, {"J-2", "", "", "", lone}, {"J-3", "", "", "", ""}}
        << textfile::CodePage::System << QStringList{"J-2"};
    // When the identity itself cannot be held, the name given back is that same unencodable text.
    QTest::newRow("lone surrogate in an identity") << Register::Jigs << QList<QStringList>{{lone, "", "", "", ""}}
                                                   << textfile::CodePage::System << QStringList{lone};
    QTest::newRow("everything held") << Register::Jigs << QList<QStringList>{{"J-1", "Ω", "", "", ""}}
                                     << textfile::CodePage::System << QStringList{};
    // Ω is not in Windows-1252. G-1 has it in a located slot's location and is named. G-2 has it
    // only in the gauge number of an unlocated slot and is not. G-3 is plain text.
    QTest::newRow("Windows-1252: only located slots count")
        << Register::Gauges
        << QList<QStringList>{gaugeRow("G-1", 2, "Bay Ω", ""), gaugeRow("G-2", 4, "", "R-Ω"),
                              gaugeRow("G-3", 0, "Bay 1", "R-1")}
        << textfile::CodePage::Windows1252 << QStringList{"G-1"};
}

// The window is skipped: a CsvText is built from the transfer table's CSV layout and the chosen
// code page, fed the rows directly, and asked which identities it could not hold.
void TestTransfer::textNotHeld_namesTheRowsThatHoldIt() {
    QFETCH(Register, which);
    QFETCH(QList<QStringList>, rows);
    QFETCH(textfile::CodePage, codePage);
    QFETCH(QStringList, named);
    const TransferTable table = which == Register::Gauges ? RegisterTransfer::gauges() : RegisterTransfer::jigs();
    CsvText file(table.csv, codePage);
    for (const QStringList& row : rows)
        file.addRow(row);
    QCOMPARE(file.identitiesNotHeld(), named);
}

// QTEST_MAIN supplies main with a QApplication, which the widget tests need. The moc include is
// required because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
