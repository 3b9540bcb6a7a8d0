// SPDX-License-Identifier: MIT
// The cooperative record lock: workstations in one test, and workstations in separate processes on one file. Every
// test runs on both register tables.

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "common/WindowViews.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

using namespace corvane;
using namespace corvane::test;

namespace {

const TableInfo& tableNamed(const QString& name) {
    return name == jigsTable().table ? jigsTable() : gaugesTable();
}

// The table of the running test's global data row.
const TableInfo& tableUnderTest() {
    QFETCH_GLOBAL(QString, table);
    return tableNamed(table);
}

// One workstation with a register window's three views on one register.
struct Station {
    Station(const QString& reference, const QString& path)
        : workstation(reference, path), views(tableUnderTest(), workstation.files().ResolveDatabasePath(),
                                              workstation.files().lockReference(), dialogs) {
        views.activate();
    }
    ~Station() { views.locks->releaseOnClose(); }
    RecordLocks& locks() { return *views.locks; }
    QString shown() const { return views.txtId->text(); }

    Workstation workstation;
    ScriptedDialogs dialogs;
    WindowViews views;
};

QString inUse(const QString& reference) {
    return QStringLiteral("Record In Use by %1 Please try Later ").arg(reference);
}

} // namespace

class LocksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void openFreeRow_showsAndStampsIt();
    void openHeldRow_refusedPreviousRowShownAndStampedAgain();
    void openNewIdentity_addedStampedAndShown();
    void openEmptyIdentity_changesNothing();
    void reopenHeldIdentity_keepsItWithoutMessage();
    void ownStampNotTracked_refusedLikeAnyOther();
    void identity_matchedIgnoringCase();
    void release_blanksOnlyOwnStamp();
    void activation_putsLockViewBackOnStampedRow();
    void refusal_neverOverwritesAnotherStamp();
    void changedReference_releasesStampOfOldReference();
    void displaySave_afterLosingRow_refused();
    void openFirstFreeRow_data();
    void openFirstFreeRow();
    void sameNewIdentityAtOnce_oneRowAndSecondRefused_data();
    void sameNewIdentityAtOnce_oneRowAndSecondRefused();
    void separateProcesses_neverHoldRowTogether();
};

void LocksTest::initTestCase_data() {
    QTest::addColumn<QString>("table");
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()})
        QTest::newRow(qPrintable(table->table)) << table->table;
}

void LocksTest::openFreeRow_showsAndStampsIt() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-3"), QStringLiteral("G-2")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    QCOMPARE(one.shown(), QStringLiteral("G-2"));
    // The display view now walks in identity order: G-3 comes after G-2, although it is stored before it.
    one.views.display->MoveNext();
    QCOMPARE(one.shown(), QStringLiteral("G-3"));
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QStringLiteral("1"));
    QCOMPARE(one.views.txtLock->text(), QStringLiteral("1"));
    QCOMPARE(one.views.txtLockedRecordID->text(), QStringLiteral("G-2"));
    QVERIFY(one.locks().stampedRow());
    // Opening another row moves the stamp with it.
    one.locks().OpenWithLock(QStringLiteral("G-3"));
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QString());
    QCOMPARE(file.lockOf(QStringLiteral("G-3")), QStringLiteral("1"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

void LocksTest::openHeldRow_refusedPreviousRowShownAndStampedAgain() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")}, {QString(), QStringLiteral("7")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("G-1"));

    one.dialogs.answerOk();
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    const Message& told = one.dialogs.lastMessage();
    QCOMPARE(told.text, inUse(QStringLiteral("7")));
    QCOMPARE(told.title, QStringLiteral("Record Lock"));
    QCOMPARE(told.icon, Icon::Exclamation);
    QCOMPARE(told.buttons, Buttons::Ok);
    QCOMPARE(one.shown(), QStringLiteral("G-1"));
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("1"));
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QStringLiteral("7"));
}

void LocksTest::openNewIdentity_addedStampedAndShown() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("G-0"));
    // New identity: the display view stands on the row added and held, back in stored order (G-0 after G-1).
    QCOMPARE(one.shown(), QStringLiteral("G-0"));
    QCOMPARE(file.lockOf(QStringLiteral("G-0")), QStringLiteral("1"));
    one.views.display->MoveFirst();
    QCOMPARE(one.shown(), QStringLiteral("G-1"));
    one.views.display->MoveNext();
    QCOMPARE(one.shown(), QStringLiteral("G-0"));
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QString());
    QCOMPARE(file.count(), 2);

    // On an empty register as well.
    TestHome other;
    const QString empty = newRegister(other);
    Station two(QStringLiteral("2"), empty);
    two.locks().OpenWithLock(QStringLiteral("G-1"));
    QCOMPARE(two.shown(), QStringLiteral("G-1"));
    QCOMPARE(RegisterFile(empty, tableUnderTest()).lockOf(QStringLiteral("G-1")), QStringLiteral("2"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    CORVANE_VERIFY_DIALOGS(two.dialogs);
}

void LocksTest::openEmptyIdentity_changesNothing() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    one.views.txtId->setText(QStringLiteral("G-2b")); // a pending edit stays pending
    one.locks().OpenWithLock(QString());
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QStringLiteral("1"));
    QVERIFY(one.views.views->displayFields->isChanged(one.views.txtId));
    QCOMPARE(file.count(), 2);
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

void LocksTest::reopenHeldIdentity_keepsItWithoutMessage() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    one.locks().OpenWithLock(QStringLiteral("g-2"));
    QCOMPARE(one.shown(), QStringLiteral("G-2"));
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QStringLiteral("1"));
    // Also after the window was left and activated again.
    one.views.activate();
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    QCOMPARE(one.shown(), QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

void LocksTest::ownStampNotTracked_refusedLikeAnyOther() {
    TestHome home;
    const QString path = newRegister(home);
    // Left behind by an earlier run of this workstation that ended without closing its window.
    RegisterFile(path, tableUnderTest())
        .addRows({QStringLiteral("G-1"), QStringLiteral("G-2")}, {QString(), QStringLiteral("1")});
    Station one(QStringLiteral("1"), path);
    one.dialogs.answerOk();
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    QCOMPARE(one.dialogs.lastMessage().text, inUse(QStringLiteral("1")));
    QVERIFY(!one.locks().stampedRow() || *one.locks().stampedRow() != 2);
}

void LocksTest::identity_matchedIgnoringCase() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-12")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("g-12"));
    QCOMPARE(one.shown(), QStringLiteral("G-12"));
    QCOMPARE(file.lockOf(QStringLiteral("G-12")), QStringLiteral("1"));
    QCOMPARE(file.count(), 1);
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

void LocksTest::release_blanksOnlyOwnStamp() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Station one(QStringLiteral("1"), path);
    Station two(QStringLiteral("2"), path);
    one.locks().OpenWithLock(QStringLiteral("G-1"));
    file.clearLocks(); // Clear Locks somewhere
    two.locks().OpenWithLock(QStringLiteral("G-1"));
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("2"));

    one.locks().OpenWithLock(QStringLiteral("G-2")); // step 2 releases what one stamped before
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("2"));
    one.locks().releaseOnClose();
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QString());
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("2"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    CORVANE_VERIFY_DIALOGS(two.dialogs);
}

void LocksTest::activation_putsLockViewBackOnStampedRow() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3")});
    Station one(QStringLiteral("1"), path);
    Station two(QStringLiteral("2"), path);
    two.locks().OpenWithLock(QStringLiteral("G-1")); // the first row: where an activation leaves the lock view
    one.locks().OpenWithLock(QStringLiteral("G-3"));

    one.views.activate();                         // another window of the program was used in between
    QCOMPARE(one.shown(), QStringLiteral("G-1")); // the display view on the first row
    QCOMPARE(one.views.txtLockedRecordID->text(), QStringLiteral("G-3")); // the lock view on the stamped row
    one.locks().releaseOnClose();
    QCOMPARE(file.lockOf(QStringLiteral("G-3")), QString());
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("2"));

    // A stamp that Clear Locks took away meanwhile is forgotten, and the lock view stays on the first row.
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    file.setLock(QStringLiteral("G-2"), QStringLiteral("")); // blanked as Clear Locks blanks it
    one.views.activate();
    QVERIFY(!one.locks().stampedRow());
    QCOMPARE(one.views.txtLockedRecordID->text(), QStringLiteral("G-1"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    CORVANE_VERIFY_DIALOGS(two.dialogs);
}

void LocksTest::refusal_neverOverwritesAnotherStamp() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")}, {QStringLiteral("2"), QStringLiteral("3")});
    Station one(QStringLiteral("1"), path);
    // After activation the display shows G-1, which workstation 2 holds; opening G-2 (held by 3) is refused, and
    // the stamp that goes back onto the row shown must not take G-1 from 2.
    QCOMPARE(one.shown(), QStringLiteral("G-1"));
    one.dialogs.answerOk();
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    QCOMPARE(one.dialogs.lastMessage().text, inUse(QStringLiteral("3")));
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("2"));
    QCOMPARE(file.lockOf(QStringLiteral("G-2")), QStringLiteral("3"));
    QVERIFY(!one.locks().stampedRow());
}

void LocksTest::changedReference_releasesStampOfOldReference() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1")});
    Station one(QStringLiteral("1"), path);
    one.locks().OpenWithLock(QStringLiteral("G-1"));
    one.views.reference = QStringLiteral("9"); // the lock reference was changed in the settings window
    one.views.activate();
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QString());
    one.locks().OpenWithLock(QStringLiteral("G-1"));
    QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("9"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

void LocksTest::displaySave_afterLosingRow_refused() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Station one(QStringLiteral("1"), path);
    Station two(QStringLiteral("2"), path);
    one.locks().OpenWithLock(QStringLiteral("G-2"));
    file.clearLocks(); // Clear Locks
    two.locks().OpenWithLock(QStringLiteral("G-2"));

    one.views.txtId->setText(QStringLiteral("G-2 renamed"));
    one.dialogs.answerOk();
    one.locks().OpenWithLock(QStringLiteral("G-1"));
    CORVANE_VERIFY_DIALOGS(one.dialogs);
    QCOMPARE(one.dialogs.lastMessage().text, inUse(QStringLiteral("2")));
    QCOMPARE(file.identities(), QStringList({QStringLiteral("G-1"), QStringLiteral("G-2")}));
    QCOMPARE(one.shown(), QStringLiteral("G-1"));
    CORVANE_VERIFY_DIALOGS(two.dialogs);
}

void LocksTest::openFirstFreeRow_data() {
    QTest::addColumn<QStringList>("ids");   // in stored order
    QTest::addColumn<QStringList>("locks"); // of the rows, before this workstation ("1") opens `held`
    QTest::addColumn<QString>("held");      // the row this workstation has open, if any
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("opened");

    const int opened = static_cast<int>(FreeRow::Opened);
    QTest::newRow("table empty") << QStringList{} << QStringList{} << "" << static_cast<int>(FreeRow::TableEmpty) << "";
    QTest::newRow("all in use, own row counts as held")
        << QStringList{"G-1", "G-2"} << QStringList{"", "2"} << "G-1" << static_cast<int>(FreeRow::AllInUse) << "";
    // After OpenWithLock the lock view walks in identity order: C is the first free row, not D.
    QTest::newRow("first free in identity order")
        << QStringList{"D", "A", "B", "C"} << QStringList{"", "", "2", ""} << "A" << opened << "C";
    QTest::newRow("first free in stored order after activation")
        << QStringList{"D", "A", "B", "C"} << QStringList{"", "", "2", ""} << "" << opened << "D";
}

void LocksTest::openFirstFreeRow() {
    QFETCH(QStringList, ids);
    QFETCH(QStringList, locks);
    QFETCH(QString, held);
    QFETCH(int, result);
    QFETCH(QString, opened);
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows(ids, locks);
    Station one(QStringLiteral("1"), path);
    if (!held.isEmpty())
        one.locks().OpenWithLock(held);

    QCOMPARE(static_cast<int>(one.locks().OpenFirstFreeRow()), result);
    if (!opened.isEmpty()) {
        QCOMPARE(one.shown(), opened);
        QCOMPARE(file.lockOf(opened), QStringLiteral("1"));
        if (!held.isEmpty())
            QCOMPARE(file.lockOf(held), QString());
    }
    if (static_cast<FreeRow>(result) == FreeRow::AllInUse)
        QCOMPARE(file.lockOf(held), QStringLiteral("1")); // the window closes without any release
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

void LocksTest::sameNewIdentityAtOnce_oneRowAndSecondRefused_data() {
    QTest::addColumn<bool>("heldBefore");
    QTest::newRow("a row held before") << true;
    QTest::newRow("nothing held before") << false;
}

void LocksTest::sameNewIdentityAtOnce_oneRowAndSecondRefused() {
    QFETCH(bool, heldBefore);
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("G-1")});
    Station one(QStringLiteral("1"), path);
    Station two(QStringLiteral("2"), path);
    if (heldBefore)
        two.locks().OpenWithLock(QStringLiteral("G-1"));
    // Workstation 2 has found that "G-7" does not exist and is filling in its new row when workstation 1 adds
    // and stamps the same identity.
    bool raced = false;
    RecordView* filling = two.views.display;
    QObject::connect(filling, &RecordView::rowShown, filling, [&] {
        if (raced || !filling->adding())
            return;
        raced = true;
        if (heldBefore) {
            one.locks().OpenWithLock(QStringLiteral("G-7"));
            return;
        }
        // The other way round in time: the row is added free, workstation 2 finds it there and reads it, and
        // workstation 1 stamps it between that read and workstation 2's stamp.
        one.locks().OpenWithLock(QStringLiteral("G-7"));
        file.exec(QStringLiteral("UPDATE %1 SET Lock = '' WHERE Lock = '1'").arg(tableUnderTest().table));
        QObject::connect(two.views.lock, &RecordView::rowShown, two.views.lock, [&, stamped = false]() mutable {
            if (stamped || two.views.lock->value(tableUnderTest().idField).toString() != QLatin1String("G-7"))
                return;
            stamped = true;
            file.exec(QStringLiteral("UPDATE %1 SET Lock = '1' WHERE %2 = 'G-7'")
                          .arg(tableUnderTest().table, tableUnderTest().idField));
        });
    });
    two.dialogs.answerOk();
    two.locks().OpenWithLock(QStringLiteral("g-7"));
    QVERIFY(raced);
    CORVANE_VERIFY_DIALOGS(two.dialogs);
    QCOMPARE(two.dialogs.lastMessage().text, inUse(QStringLiteral("1")));
    QCOMPARE(two.dialogs.lastMessage().title, QStringLiteral("Record Lock"));
    QCOMPARE(file.identities(), QStringList({QStringLiteral("G-1"), QStringLiteral("G-7")}));
    QCOMPARE(file.lockOf(QStringLiteral("G-7")), QStringLiteral("1"));
    QCOMPARE(one.shown(), QStringLiteral("G-7"));
    if (heldBefore) {
        // Refused as any held row: workstation 2 shows and holds the row it held before.
        QCOMPARE(two.shown(), QStringLiteral("G-1"));
        QCOMPARE(file.lockOf(QStringLiteral("G-1")), QStringLiteral("2"));
    } else {
        // Nothing to go back to: the row stays shown, as stored now, with the stamp that makes it read-only here.
        QCOMPARE(two.shown(), QStringLiteral("G-7"));
        QCOMPARE(two.views.display->value(kLockField).toString(), QStringLiteral("1"));
        QCOMPARE(file.lockOf(QStringLiteral("G-1")), QString());
    }
    CORVANE_VERIFY_DIALOGS(one.dialogs);
}

// ---- separate processes ----

namespace {

// Answers every prompt and counts the "Record Lock" refusals; anything else is a fault of the run.
class CountingDialogs final : public Dialogs {
public:
    Answer message(const Message& message) override {
        if (message.text.startsWith(QLatin1String("Record In Use by ")))
            ++refused;
        else
            others << message.text;
        return Answer::Ok;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(const FileRequest&) override { return {}; }
    QString saveFile(const FileRequest&) override { return {}; }
    PauseAnswer pause(const QString&, QWidget*, const QRect&) override { return PauseAnswer::Continue; }
    int refused = 0;
    QStringList others;
};

const char* const kWorkerSwitch = "--lock-worker";

// One workstation opening rows at random. While it holds a row it keeps an entry for that row in a ledger whose
// key is the row: a second holder of the same row would fail to add its entry. It also checks that the row still
// carries its own stamp when it lets go.
int lockWorker(const QStringList& args) {
    const QString path = args.at(0);
    const QString ledgerPath = args.at(1);
    const QString reference = args.at(2);
    const int rounds = args.at(3).toInt();
    QRandomGenerator random(args.at(4).toUInt());
    const TableInfo& table = tableNamed(args.at(5));

    CountingDialogs dialogs;
    WindowViews views(table, path, reference, dialogs);
    views.activate();
    QSqlDatabase ledger = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ledger"));
    ledger.setDatabaseName(ledgerPath);
    ledger.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
    if (!ledger.open())
        return 3;
    RegisterFile raw(path, table);

    const QStringList ids{QStringLiteral("P-1"), QStringLiteral("P-2"), QStringLiteral("P-3"), QStringLiteral("P-4"),
                          QStringLiteral("n-1"), QStringLiteral("N-1"), QStringLiteral("N-2")};
    int opened = 0;
    int violations = 0;
    std::optional<qint64> entered;
    const auto leave = [&] {
        if (!entered)
            return;
        const QString lock =
            raw.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(kLockField, table.table, kRowKey),
                       {*entered})
                .toString();
        if (lock != reference)
            ++violations;
        QSqlQuery query(ledger);
        query.prepare(QStringLiteral("DELETE FROM Holds WHERE row = ? AND holder = ?"));
        query.addBindValue(*entered);
        query.addBindValue(reference);
        if (!query.exec() || query.numRowsAffected() != 1)
            ++violations;
        entered.reset();
    };
    for (int round = 0; round < rounds; ++round) {
        leave();
        if (round % 25 == 24)
            views.activate();
        views.locks->OpenWithLock(ids.at(random.bounded(ids.size())));
        if (const auto row = views.locks->stampedRow()) {
            ++opened;
            QSqlQuery query(ledger);
            query.prepare(QStringLiteral("INSERT INTO Holds (row, holder) VALUES (?, ?)"));
            query.addBindValue(*row);
            query.addBindValue(reference);
            if (!query.exec()) {
                if (query.lastError().nativeErrorCode().toInt() % 256 == 19)
                    ++violations; // someone else holds this row right now
                else
                    return 4;
            } else {
                entered = row;
            }
        }
    }
    leave();
    views.locks->releaseOnClose();
    std::printf("opened=%d refused=%d violations=%d others=%lld\n", opened, dialogs.refused, violations,
                static_cast<long long>(dialogs.others.size()));
    for (const QString& other : dialogs.others)
        std::printf("told: %s\n", qPrintable(other));
    return violations == 0 && dialogs.others.isEmpty() ? 0 : 1;
}

} // namespace

void LocksTest::separateProcesses_neverHoldRowTogether() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, tableUnderTest());
    file.addRows({QStringLiteral("P-1"), QStringLiteral("P-2"), QStringLiteral("P-3"), QStringLiteral("P-4")});
    const QString ledgerPath = home.filePath(QStringLiteral("ledger.sqlite"));
    RawDb(ledgerPath).exec(QStringLiteral("CREATE TABLE Holds (row INTEGER PRIMARY KEY, holder TEXT)"));

    const QStringList references{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < references.size(); ++i) {
        auto worker = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        worker->setProcessEnvironment(environment);
        worker->setProcessChannelMode(QProcess::MergedChannels);
        worker->start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(kWorkerSwitch), path, ledgerPath, references.at(i), QStringLiteral("120"),
                       QString::number(1000 + i), file.table().table});
        workers.push_back(std::move(worker));
    }
    int opened = 0;
    int refused = 0;
    for (auto& worker : workers) {
        QVERIFY(worker->waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(worker->readAll());
        QVERIFY2(worker->exitStatus() == QProcess::NormalExit && worker->exitCode() == 0, qPrintable(output));
        const QRegularExpressionMatch counts =
            QRegularExpression(QStringLiteral("opened=(\\d+) refused=(\\d+)")).match(output);
        QVERIFY2(counts.hasMatch(), qPrintable(output));
        opened += counts.captured(1).toInt();
        refused += counts.captured(2).toInt();
    }
    QVERIFY(opened > 0);
    QVERIFY(refused > 0); // the workstations did contend for rows
    const TableInfo& table = file.table();
    QCOMPARE(file.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 <> ''").arg(table.table, kLockField)).toInt(),
             0);
    // "n-1" and "N-1" are one identity, whichever workstation added it first.
    QCOMPARE(
        file.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE lower(%2) = 'n-1'").arg(table.table, table.idField))
            .toInt(),
        1);
    QCOMPARE(RawDb(ledgerPath).scalar(QStringLiteral("SELECT count(*) FROM Holds")).toInt(), 0);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 8 && args.at(1) == QLatin1String(kWorkerSwitch))
        return lockWorker(args.mid(2));
    LocksTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locks.moc"
