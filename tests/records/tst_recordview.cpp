// SPDX-License-Identifier: MIT
// The record view as a cursor over stored values, without any window: what it reads, what is pending, what it
// signals, what it stores.

#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "records/RecordView.h"
#include "store/Engine.h"

#include <QDate>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

using namespace corvane;
using namespace corvane::test;

namespace {

// A new register, its Gauges table as another program writes it (file), and a view on that table with its problems
// collected.
struct Cursor {
    Cursor() : path(newRegister(home)), file(path), view(gaugesTable()) {
        view.setProblemHandler([this](const Problem& problem) { told << problem; });
        view.setThisLock(QStringLiteral("1"));
        view.setDatabaseName(path);
    }
    int column(const char* name) const { return gaugesTable().columnIndex(QLatin1String(name)); }
    // The identity of the row the view stands on; empty at the end.
    QString id() const { return view.value(QStringLiteral("GaugeID")).toString(); }
    // Every identity, in the view's order, by its moves.
    QStringList walkIds() {
        QStringList ids;
        for (view.MoveFirst(); !view.eof(); view.MoveNext())
            ids << id();
        return ids;
    }

    TestHome home;
    QString path;
    RegisterFile file;
    RecordView view;
    QList<Problem> told;
};

} // namespace

class RecordViewTest : public QObject {
    Q_OBJECT
private slots:
    void addNewThenRefresh_storesRowAndStandsOnFirstRow();
    void emptyTable_movesStayAtEnd();
    void seek_failedThenSuccessful_ignoresCase();
    void order_storedUntilSeek_indexAfterSeek_storedAfterRefresh();
    void walk_readsWholeTableInViewOrderAndEndsAtEnd();
    void values_storedKindsComeBackAsValues_data();
    void values_storedKindsComeBackAsValues();
    void pending_storedByTheNextMoveAndSignalled();
    void fillNulls_leavesPendingChangesPending();
    void addNew_pendingIdentityInsertedAndShown();
    void renamedElsewhere_changeRefusedAndStoredShown_data();
    void renamedElsewhere_changeRefusedAndStoredShown();
    void calibrationAfterChangesElsewhere_refused_data();
    void calibrationAfterChangesElsewhere_refused();
    void engineRefusal_toldAsWhatHappened_data();
    void engineRefusal_toldAsWhatHappened();
    void historyRefused_changeNotStoredAndSaidWhy_data();
    void historyRefused_changeNotStoredAndSaidWhy();
    void registerReplacedElsewhere_saveToldSo();
    void directStore_betweenEditAndUpdate_nullAllowed();
    void guardedSave_rowHeldByOther_writesNothingAndTells();
    void saveIntoDeletedRow_toldNotLost();
    void delete_removesRowUnlessHeldByOther();
    void addNew_identityExistsInOtherCase_insertsNothingWithoutError();
    void twoWorkstations_seeRowsAsLastStored();
};

void RecordViewTest::addNewThenRefresh_storesRowAndStandsOnFirstRow() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-2"), QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    QVERIFY(c.view.AddNew());
    c.view.setField(QStringLiteral("GaugeID"), QStringLiteral("G-9"));
    c.view.setField(QStringLiteral("Use1"), 3.0);
    QVERIFY(c.view.Refresh());

    QCOMPARE(c.id(), QStringLiteral("G-2")); // the first row in stored order, not the new one
    QCOMPARE(c.file.value(QStringLiteral("G-9"), QStringLiteral("Use1")).toDouble(), 3.0);
    QCOMPARE(c.file.identities(), QStringList({QStringLiteral("G-2"), QStringLiteral("G-1"), QStringLiteral("G-9")}));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::emptyTable_movesStayAtEnd() {
    Cursor c;
    QVERIFY(c.view.Refresh());
    QVERIFY(c.view.eof());
    c.view.MoveFirst();
    QVERIFY(c.view.eof());
    c.view.MoveNext();
    QVERIFY(c.view.eof());
    QCOMPARE(c.view.value(QStringLiteral("GaugeID")), QVariant());
    QVERIFY(!c.view.currentKey());

    // A change made while there is no row has nowhere to go: nothing is stored and nothing is told.
    c.view.setField(QStringLiteral("Use1"), 0.0);
    QVERIFY(c.view.Refresh());
    QCOMPARE(c.file.count(), 0);

    // After the last row is deleted, MoveFirst has no row to stand on.
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    QVERIFY(c.view.Delete());
    c.view.MoveFirst();
    QVERIFY(c.view.eof());
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::seek_failedThenSuccessful_ignoresCase() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-12"), QStringLiteral("G-13")});
    QVERIFY(c.view.Refresh());
    c.view.setIndex(QStringLiteral("GaugeID"));

    QVERIFY(!c.view.Seek(QStringLiteral("G-99")));
    QVERIFY(c.view.NoMatch());
    QVERIFY(c.view.eof());
    QCOMPARE(c.id(), QString());

    QVERIFY(c.view.Seek(QStringLiteral("g-13")));
    QVERIFY(!c.view.NoMatch());
    QVERIFY(!c.view.eof());
    QCOMPARE(c.id(), QStringLiteral("G-13"));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::order_storedUntilSeek_indexAfterSeek_storedAfterRefresh() {
    Cursor c;
    const QStringList stored{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("d")};
    const QStringList indexed{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("d")};
    c.file.addRows(stored);
    QVERIFY(c.view.Refresh());
    QCOMPARE(c.walkIds(), stored);

    c.view.setIndex(QStringLiteral("GaugeID"));
    QVERIFY(c.view.Seek(QStringLiteral("B")));
    c.view.MoveNext();
    QCOMPARE(c.id(), QStringLiteral("C")); // next in identity order, ignoring case
    QCOMPARE(c.walkIds(), indexed);
    // A seek that fails does not give the stored order back.
    c.view.Seek(QStringLiteral("none"));
    QCOMPARE(c.walkIds(), indexed);
    // A row stood on by its key keeps the order too.
    c.view.MoveFirst();
    c.view.MoveNext();
    const qint64 keyOfB = *c.view.currentKey();
    c.view.MoveFirst();
    QVERIFY(c.view.seekKey(keyOfB));
    c.view.MoveNext();
    QCOMPARE(c.id(), QStringLiteral("C"));

    QVERIFY(c.view.Refresh());
    QCOMPARE(c.view.index(), QString());
    QCOMPARE(c.walkIds(), stored);
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::walk_readsWholeTableInViewOrderAndEndsAtEnd() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-2"), QStringLiteral("G-1"), QStringLiteral("G-3")});
    c.file.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2026-12-13', Use1 = 7 WHERE GaugeID = 'G-1'"));
    QVERIFY(c.view.Refresh());
    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("QA Lab")); // pending on G-2: stored before the walk reads
    QSignalSpy shown(&c.view, &RecordView::rowShown);

    QList<QVariantList> rows;
    const auto collect = [&rows](const QVariantList& row) { rows << row; };
    QVERIFY(c.view.walk(
        {QStringLiteral("GaugeID"), QStringLiteral("Loc1"), QStringLiteral("CalDate1"), QStringLiteral("Use1")},
        collect));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), QVariantList({QStringLiteral("G-2"), QStringLiteral("QA Lab"), QVariant(), QVariant()}));
    QCOMPARE(rows.at(1), QVariantList({QStringLiteral("G-1"), QVariant(), QDate(2026, 12, 13), 7.0}));
    // At the end, and whatever shows the row is told so.
    QVERIFY(c.view.eof());
    QVERIFY(!shown.isEmpty());

    // In identity order once an index is chosen.
    c.view.setIndex(QStringLiteral("GaugeID"));
    rows.clear();
    QVERIFY(c.view.walk({QStringLiteral("GaugeID")}, collect));
    QCOMPARE(rows, QList<QVariantList>({{QStringLiteral("G-1")}, {QStringLiteral("G-2")}, {QStringLiteral("G-3")}}));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::values_storedKindsComeBackAsValues_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << "Loc1" << QVariant(QStringLiteral("Bay 1")) << QVariant(QStringLiteral("Bay 1"));
    QTest::newRow("date") << "CalDate1" << QVariant(QStringLiteral("2026-12-13")) << QVariant(QDate(2026, 12, 13));
    QTest::newRow("number") << "Use1" << QVariant(7.5) << QVariant(7.5);
    QTest::newRow("whole number") << "Use1" << QVariant(12) << QVariant(12.0);
    QTest::newRow("null") << "CalDate1" << QVariant() << QVariant();
}

void RecordViewTest::values_storedKindsComeBackAsValues() {
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, value);
    Cursor c;
    c.file.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-1")}, {column, stored}});
    QVERIFY(c.view.Refresh());
    QCOMPARE(c.view.value(column), value);
    QCOMPARE(c.view.value(column).typeId(), value.typeId());
    // A walk gives the same values, row by row.
    QList<QVariantList> rows;
    QVERIFY(c.view.walk({QStringLiteral("GaugeID"), column}, [&rows](const QVariantList& row) { rows << row; }));
    QCOMPARE(rows, QList<QVariantList>({{QStringLiteral("G-1"), value}}));
    QVERIFY(c.view.eof());
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::pending_storedByTheNextMoveAndSignalled() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    QSignalSpy shown(&c.view, &RecordView::rowShown);
    QVERIFY(c.view.Refresh());
    QCOMPARE(shown.count(), 1);

    const int loc = c.column("Loc1");
    const int date = c.column("CalDate1");
    c.view.setPending(loc, QStringLiteral("Bay 2"));
    c.view.setPending(date, QDate(2026, 1, 5));
    c.view.setPending(c.column("Use1"), 3.0);
    c.view.dropPending(c.column("Use1")); // taken back: the column keeps what is stored
    QVERIFY(c.view.isPending(loc) && !c.view.isPending(c.column("Use1")));
    QCOMPARE(c.view.valueWithPending(loc), QVariant(QStringLiteral("Bay 2")));
    // A pending value comes back as value() would give it once stored: a date as a date.
    QCOMPARE(c.view.valueWithPending(date), QVariant(QDate(2026, 1, 5)));
    QCOMPARE(c.view.value(loc), QVariant()); // not stored yet

    QVERIFY(c.view.MoveNext());
    QCOMPARE(shown.count(), 2);
    QVERIFY(!c.view.hasPendingChanges());
    // The change went with the row left, not the row now shown.
    QCOMPARE(c.id(), QStringLiteral("G-2"));
    QCOMPARE(c.view.value(loc), QVariant());
    QVERIFY(c.file.isNull(QStringLiteral("G-2"), QStringLiteral("Loc1")));
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 2"));
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-01-05"));
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("Use1")));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::fillNulls_leavesPendingChangesPending() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    QSignalSpy stored(&c.view, &RecordView::storedShown);
    c.view.setPending(c.column("Use2"), 9.0);
    QVERIFY(c.view.fillNulls({QStringLiteral("Use1"), QStringLiteral("Use2")}, 0.0));
    // Use1 holds the zero now and says so; Use2 keeps the change the user made.
    QCOMPARE(stored.count(), 1);
    QCOMPARE(stored.at(0).at(0).toInt(), c.column("Use1"));
    QCOMPARE(c.view.value(QStringLiteral("Use1")), QVariant(0.0));
    QVERIFY(c.view.isPending(c.column("Use2")));
    QVERIFY(c.view.save());
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("Use2")).toDouble(), 9.0);
}

void RecordViewTest::addNew_pendingIdentityInsertedAndShown() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    QSignalSpy shown(&c.view, &RecordView::rowShown);
    QVERIFY(c.view.AddNew());
    QVERIFY(c.view.adding());
    QCOMPARE(shown.count(), 1);
    c.view.setField(QStringLiteral("GaugeID"), QStringLiteral("G-2"));
    QVERIFY(c.view.Update());
    QVERIFY(!c.view.adding());
    QCOMPARE(c.view.value(QStringLiteral("GaugeID")), QVariant(QStringLiteral("G-2")));
    QCOMPARE(shown.count(), 2);
    QCOMPARE(c.file.identities(), QStringList({QStringLiteral("G-1"), QStringLiteral("G-2")}));
    QVERIFY(c.told.isEmpty());
}

// Shown as G-1 without being held, the set is renamed RENAMED elsewhere and a new G-1 is added: what the user does
// to "G-1" must reach neither set, and the view then shows the row as stored.
void RecordViewTest::renamedElsewhere_changeRefusedAndStoredShown_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("renamed"); // the column another workstation changes meanwhile
    QTest::newRow("save after a rename") << "save"
                                         << "GaugeID";
    QTest::newRow("delete after a rename") << "delete"
                                           << "GaugeID";
    QTest::newRow("use counted after its gauge was renamed") << "use"
                                                             << "GaugeNo1";
}

void RecordViewTest::renamedElsewhere_changeRefusedAndStoredShown() {
    QFETCH(QString, action);
    QFETCH(QString, renamed);
    Cursor c;
    c.file.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M-1"), 4.0);
    QVERIFY(c.view.Refresh());
    const QString historyBefore = historyEntries(c.path).join(QLatin1Char('\n'));

    c.file.exec(QStringLiteral("UPDATE Gauges SET %1 = 'RENAMED'").arg(renamed));
    if (renamed == QLatin1String("GaugeID"))
        c.file.addGaugeSet(QStringLiteral("G-1"));
    if (action == QLatin1String("delete")) {
        QVERIFY(!c.view.Delete());
    } else {
        if (action == QLatin1String("use"))
            c.view.countUse(0, QStringLiteral("42"));
        c.view.setField(QStringLiteral("Use1"), 5.0);
        QVERIFY(!c.view.save());
    }
    QCOMPARE(c.told.size(), 1);
    QCOMPARE(c.told.first().kind, Problem::Kind::Changed);
    QVERIFY2(c.told.first().text.contains(QLatin1String("G-1")), qPrintable(c.told.first().text));
    // Nothing stored anywhere, and the view shows the renamed row as it is.
    QCOMPARE(historyEntries(c.path).join(QLatin1Char('\n')), historyBefore);
    const QString stillThere = renamed == QLatin1String("GaugeID") ? QStringLiteral("RENAMED") : QStringLiteral("G-1");
    QCOMPARE(c.file.value(stillThere, QStringLiteral("Use1")).toDouble(), 4.0);
    QCOMPARE(c.view.value(renamed), QVariant(QStringLiteral("RENAMED")));
    QVERIFY(!c.view.hasPendingChanges());

    // Seen as it is now, the same change goes through, and the history names the identity the row holds.
    c.told.clear();
    c.view.setField(QStringLiteral("Use1"), 6.0);
    QVERIFY(c.view.save());
    QCOMPARE(c.file.value(stillThere, QStringLiteral("Use1")).toDouble(), 6.0);
    QCOMPARE(historyEntries(c.path, QStringLiteral("Field = 'Use1'")),
             QStringList{QStringLiteral("Change|Gauges|%1|Use1|4|6|~|~|~").arg(stillThere)});
    QVERIFY(c.told.isEmpty());
}

// A calibration stamped on the gauge shown in a slot, at the count shown: another gauge put in the slot, or uses
// counted, at another workstation meanwhile make it another calibration.
void RecordViewTest::calibrationAfterChangesElsewhere_refused_data() {
    QTest::addColumn<QString>("elsewhere");
    QTest::newRow("another gauge in the slot") << "UPDATE Gauges SET GaugeNo1 = 'M-2'";
    QTest::newRow("uses counted") << "UPDATE Gauges SET Use1 = 9";
}

void RecordViewTest::calibrationAfterChangesElsewhere_refused() {
    QFETCH(QString, elsewhere);
    Cursor c;
    c.file.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M-1"), 4.0);
    QVERIFY(c.view.Refresh());
    c.file.exec(elsewhere);
    c.view.setField(QStringLiteral("CalDate1"), QDate(2026, 12, 14));
    c.view.setField(QStringLiteral("UseAtCal1"), 4.0);
    QVERIFY(!c.view.save());
    QCOMPARE(c.told.size(), 1);
    QCOMPARE(c.told.first().kind, Problem::Kind::Changed);
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("CalDate1")));
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")));
}

// Each refusal is told as what it was; "the same identity" only where another row has it.
void RecordViewTest::engineRefusal_toldAsWhatHappened_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("told");
    QTest::newRow("identity taken") << "INSERT INTO Gauges (GaugeID) VALUES ('g-1')"
                                    << "another record has the same identity";
    QTest::newRow("not a date") << "UPDATE Gauges SET CalDate1 = '13/12/2026'"
                                << "the value for CalDate1 is not one the register can keep";
    QTest::newRow("no such table") << "SELECT * FROM Nowhere"
                                   << "reported an error";
}

void RecordViewTest::engineRefusal_toldAsWhatHappened() {
    QFETCH(QString, statement);
    QFETCH(QString, told);
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QSqlQuery query(c.file.db());
    QVERIFY(!query.exec(statement));
    const Problem problem = engineFor(c.path).problem(query.lastError(), c.path);
    QVERIFY2(problem.text.contains(told), qPrintable(problem.text));
    if (!told.contains(QLatin1String("identity")))
        QVERIFY2(!problem.text.contains(QLatin1String("identity")), qPrintable(problem.text));
    // A server's error code is no words for a user.
    if (onServer())
        QVERIFY2(!problem.text.contains(query.lastError().nativeErrorCode()), qPrintable(problem.text));
}

// A change whose history entry the register refuses is not stored, and the user is told that, not something else.
void RecordViewTest::historyRefused_changeNotStoredAndSaidWhy_data() {
    QTest::addColumn<QStringList>("refusal"); // SQL that makes the register refuse history entries
    if (onServer()) {
        QTest::newRow("trigger") << QStringList{
            QStringLiteral("CREATE FUNCTION refuse_history() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION 'history is closed'; END$$"),
            QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON History FOR EACH ROW "
                           "EXECUTE FUNCTION refuse_history()")};
        QTest::newRow("no permission") << QStringList{QStringLiteral("REVOKE INSERT ON History FROM CURRENT_USER")};
    } else {
        QTest::newRow("trigger") << QStringList{QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON History "
                                                               "BEGIN SELECT RAISE(ABORT, 'history is closed'); END")};
    }
}

void RecordViewTest::historyRefused_changeNotStoredAndSaidWhy() {
    QFETCH(QStringList, refusal);
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    for (const QString& statement : refusal)
        c.file.exec(statement);
    QVERIFY(c.view.Refresh());
    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 2"));
    QVERIFY(!c.view.save());
    QCOMPARE(c.told.size(), 1);
    const QString& text = c.told.first().text;
    QVERIFY2(text.contains(QLatin1String("The change to G-1 was not stored")) &&
                 text.contains(QLatin1String("its history entry could not be kept")) &&
                 !text.contains(QLatin1String("identity")),
             qPrintable(text));
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("Loc1")));
}

// A repair at another workstation puts a rebuilt file in the register's place while this view has the old one open:
// a save is then told that, not that the register is read-only.
void RecordViewTest::registerReplacedElsewhere_saveToldSo() {
    CORVANE_FILE_ONLY();
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    const QString rebuilt = c.path + QStringLiteral(".rebuilt");
    QVERIFY(QFile::copy(c.path, rebuilt));
    QVERIFY(std::rename(qPrintable(rebuilt), qPrintable(c.path)) == 0);

    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 2"));
    QVERIFY(!c.view.save());
    QCOMPARE(c.told.size(), 1);
    const QString& text = c.told.first().text;
    QVERIFY2(text.contains(QLatin1String("replaced")) && text.contains(QLatin1String("open it again")) &&
                 !text.contains(QLatin1String("read-only")),
             qPrintable(text));
    // Opened again, the view works on the register now in place.
    c.told.clear();
    QVERIFY(c.view.Refresh());
    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 2"));
    QVERIFY(c.view.save());
    QCOMPARE(RegisterFile(c.path).value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(),
             QStringLiteral("Bay 2"));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::directStore_betweenEditAndUpdate_nullAllowed() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());

    QVERIFY(c.view.Edit());
    c.view.setField(QStringLiteral("CalDate1"), QDate(2026, 12, 13));
    QVERIFY(c.view.Update());
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-12-13"));
    QCOMPARE(c.view.value(QStringLiteral("CalDate1")), QVariant(QDate(2026, 12, 13)));

    QVERIFY(c.view.Edit());
    c.view.setField(QStringLiteral("CalDate1"), QVariant());
    QVERIFY(c.view.Update());
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("CalDate1"))); // null, not an empty text
    QCOMPARE(c.view.value(QStringLiteral("CalDate1")), QVariant());

    // Display text never reaches a date column, whatever writes it.
    QVERIFY(!QSqlQuery(c.file.db()).exec(QStringLiteral("UPDATE Gauges SET CalDate2 = '13/12/2026'")));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::guardedSave_rowHeldByOther_writesNothingAndTells() {
    Cursor c;
    c.view.setThisLock(QStringLiteral("A"));
    c.file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3")},
                   {QStringLiteral("B"), QStringLiteral("A"), QString()});
    QVERIFY(c.view.Refresh());

    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Mine now"));
    QVERIFY(!c.view.MoveNext()); // G-1 carries B's stamp
    QCOMPARE(c.told.size(), 1);
    QCOMPARE(c.told.first().kind, Problem::Kind::HeldByOther);
    QCOMPARE(c.told.first().text, QStringLiteral("Record In Use by B Please try Later "));
    QCOMPARE(c.told.first().title, QStringLiteral("Record Lock"));
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("Loc1")));

    // Its own stamp and no stamp at all let the save through.
    c.told.clear();
    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bench 2"));
    QVERIFY(c.view.MoveNext());
    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bench 3"));
    QVERIFY(c.view.MoveNext());
    QCOMPARE(c.file.column(QStringLiteral("SELECT coalesce(Loc1, '-') FROM Gauges ORDER BY RowKey")),
             QStringList({QStringLiteral("-"), QStringLiteral("Bench 2"), QStringLiteral("Bench 3")}));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::saveIntoDeletedRow_toldNotLost() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    QVERIFY(c.view.Refresh());
    c.file.exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = 'G-1'")); // another workstation

    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Cell 4"));
    QVERIFY(!c.view.MoveNext());
    QCOMPARE(c.told.size(), 1);
    QVERIFY(c.told.first().text.contains(QStringLiteral("G-1")));
    QVERIFY(c.told.first().text.contains(QStringLiteral("no longer exists")));
    QCOMPARE(c.id(), QStringLiteral("G-2")); // the walk goes on from where the row was
}

void RecordViewTest::delete_removesRowUnlessHeldByOther() {
    Cursor c;
    c.view.setThisLock(QStringLiteral("A"));
    c.file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3")},
                   {QString(), QStringLiteral("B"), QString()});
    QVERIFY(c.view.Refresh());

    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("dropped with the row"));
    QVERIFY(c.view.Delete());
    QVERIFY(c.view.eof());
    QCOMPARE(c.file.identities(), QStringList({QStringLiteral("G-2"), QStringLiteral("G-3")}));
    c.view.MoveNext(); // on from the deleted row
    QCOMPARE(c.id(), QStringLiteral("G-2"));
    QVERIFY(c.told.isEmpty());

    QVERIFY(!c.view.Delete());
    QCOMPARE(c.told.size(), 1);
    QCOMPARE(c.told.first().text, QStringLiteral("Record In Use by B Please try Later "));
    QCOMPARE(c.file.identities(), QStringList({QStringLiteral("G-2"), QStringLiteral("G-3")}));
    QCOMPARE(c.id(), QStringLiteral("G-2"));
}

void RecordViewTest::addNew_identityExistsInOtherCase_insertsNothingWithoutError() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-12")});
    QVERIFY(c.view.Refresh());
    c.view.AddNew();
    c.view.setField(QStringLiteral("GaugeID"), QStringLiteral("g-12"));
    c.view.setField(QStringLiteral("Loc1"), QStringLiteral("Lost race"));
    QVERIFY(c.view.Update());
    QCOMPARE(c.id(), QStringLiteral("G-12")); // on the row that exists
    QCOMPARE(c.file.count(), 1);
    QVERIFY(c.file.isNull(QStringLiteral("G-12"), QStringLiteral("Loc1")));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::twoWorkstations_seeRowsAsLastStored() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    RecordView other(gaugesTable());
    QList<Problem> toldOther;
    other.setProblemHandler([&toldOther](const Problem& problem) { toldOther << problem; });
    other.setThisLock(QStringLiteral("2"));
    other.setDatabaseName(c.path);
    QVERIFY(c.view.Refresh());
    QVERIFY(other.Refresh());

    c.view.setField(QStringLiteral("Use1"), 4.0);
    QVERIFY(c.view.save());
    other.setIndex(QStringLiteral("GaugeID"));
    QVERIFY(other.Seek(QStringLiteral("G-1")));
    QCOMPARE(other.value(QStringLiteral("Use1")), QVariant(4.0));
    // Neither view holds the register between calls: the other can write straight away.
    other.setField(QStringLiteral("Use1"), 5.0);
    QVERIFY(other.save());
    QVERIFY(c.view.MoveFirst());
    QCOMPARE(c.view.value(QStringLiteral("Use1")), QVariant(5.0));
    QVERIFY(c.told.isEmpty());
    QVERIFY(toldOther.isEmpty());
}

QTEST_GUILESS_MAIN(RecordViewTest)
#include "tst_recordview.moc"
