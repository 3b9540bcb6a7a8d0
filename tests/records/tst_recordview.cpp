// SPDX-License-Identifier: MIT
// The record view as a cursor over stored values, without any window: what it reads, what is pending, what it
// signals, what it stores.

#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "store/Engine.h"
#include "records/RecordView.h"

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
};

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
    QCOMPARE(c.view.value(loc), QVariant()); // not stored yet

    QVERIFY(c.view.MoveNext());
    QCOMPARE(shown.count(), 2);
    QVERIFY(!c.view.hasPendingChanges());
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

QTEST_GUILESS_MAIN(RecordViewTest)
#include "tst_recordview.moc"
