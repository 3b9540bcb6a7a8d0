// SPDX-License-Identifier: MIT
// The record view as a cursor over stored values, without any window: what it reads, what is pending, what it
// signals, what it stores.

#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "store/RecordView.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// A new register, its Gauges table as another program writes it (file), and a view on that table with its problems
// collected.
struct Cursor {
    // Members are built in declaration order (home, path, file, view), so newRegister gets a home
    // that already exists and file and view get the path; reordering the fields would break that.
    Cursor() : path(newRegister(home)), file(path), view(gaugesTable()) {
        // Collects every problem the view reports, so a test can demand that none was reported.
        view.setProblemHandler([this](const StoreProblem& problem) { told << problem; });
        view.setThisLock(QStringLiteral("1"));
        view.setDatabaseName(path);
    }
    // Index of a named column in the Gauges table description, the form setPending and isPending
    // take.
    int column(const char* name) const { return gaugesTable().columnIndex(QLatin1String(name)); }

    TestHome home;
    QString path;
    RegisterFile file;
    RecordView view;
    QList<StoreProblem> told;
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
};

void RecordViewTest::values_storedKindsComeBackAsValues_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << "Loc1" << QVariant(QStringLiteral("Bay 1")) << QVariant(QStringLiteral("Bay 1"));
    // A date stored as text in the stored form comes back as a QDate.
    QTest::newRow("date") << "CalDate1" << QVariant(QStringLiteral("2026-12-13")) << QVariant(QDate(2026, 12, 13));
    QTest::newRow("number") << "Use1" << QVariant(7.5) << QVariant(7.5);
    // A whole number stored as an integer comes back as a double, 12 becoming 12.0.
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
    // QVariant equality can convert between kinds, so the type id is compared as well to pin the
    // kind exactly.
    QCOMPARE(c.view.value(column).typeId(), value.typeId());
    // A walk gives the same values, row by row.
    QList<QVariantList> rows;
    // Walks the named columns of every row, passing each row's values in the order of the names.
    QVERIFY(c.view.walk({QStringLiteral("GaugeID"), column}, [&rows](const QVariantList& row) { rows << row; }));
    QCOMPARE(rows, QList<QVariantList>({{QStringLiteral("G-1"), value}}));
    // After the walk the view stands past the last row.
    QVERIFY(c.view.eof());
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::pending_storedByTheNextMoveAndSignalled() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    QSignalSpy shown(&c.view, &RecordView::rowShown);
    QVERIFY(c.view.Refresh());
    // Refresh shows the first row once.
    QCOMPARE(shown.count(), 1);

    const int loc = c.column("Loc1");
    const int date = c.column("CalDate1");
    c.view.setPending(loc, QStringLiteral("Bay 2"));
    c.view.setPending(date, QDate(2026, 1, 5));
    c.view.setPending(c.column("Use1"), 3.0);
    c.view.dropPending(c.column("Use1")); // taken back: the column keeps what is stored
    QVERIFY(c.view.isPending(loc) && !c.view.isPending(c.column("Use1")));
    QCOMPARE(c.view.valueWithPending(loc), QVariant(QStringLiteral("Bay 2")));
    // value() reads only what is stored; the pending change is visible only through
    // valueWithPending.
    QCOMPARE(c.view.value(loc), QVariant()); // not stored yet

    // Moving stores the pending changes of the row being left, then shows the next row, a second
    // rowShown.
    QVERIFY(c.view.MoveNext());
    QCOMPARE(shown.count(), 2);
    QVERIFY(!c.view.hasPendingChanges());
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 2"));
    // The date is stored as yyyy-MM-dd text.
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-01-05"));
    // The dropped change never reached the file: Use1 stays null.
    QVERIFY(c.file.isNull(QStringLiteral("G-1"), QStringLiteral("Use1")));
    QVERIFY(c.told.isEmpty());
}

void RecordViewTest::fillNulls_leavesPendingChangesPending() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    QSignalSpy stored(&c.view, &RecordView::storedShown);
    c.view.setPending(c.column("Use2"), 9.0);
    // Sets to zero every listed column that is null, but skips one holding a pending change.
    QVERIFY(c.view.fillNulls({QStringLiteral("Use1"), QStringLiteral("Use2")}, 0.0));
    // Use1 holds the zero now and says so; Use2 keeps the change the user made.
    QCOMPARE(stored.count(), 1);
    // The signal's first argument is the index of the column now stored.
    QCOMPARE(stored.at(0).at(0).toInt(), c.column("Use1"));
    QCOMPARE(c.view.value(QStringLiteral("Use1")), QVariant(0.0));
    QVERIFY(c.view.isPending(c.column("Use2")));
    // settle stores the remaining pending change without moving.
    QVERIFY(c.view.settle());
    QCOMPARE(c.file.value(QStringLiteral("G-1"), QStringLiteral("Use2")).toDouble(), 9.0);
}

void RecordViewTest::addNew_pendingIdentityInsertedAndShown() {
    Cursor c;
    c.file.addRows({QStringLiteral("G-1")});
    QVERIFY(c.view.Refresh());
    QSignalSpy shown(&c.view, &RecordView::rowShown);
    // AddNew shows the blank new row: one rowShown.
    QVERIFY(c.view.AddNew());
    QVERIFY(c.view.adding());
    QCOMPARE(shown.count(), 1);
    c.view.setField(QStringLiteral("GaugeID"), QStringLiteral("G-2"));
    // Update inserts the new row and shows it as stored, a second rowShown.
    QVERIFY(c.view.Update());
    QVERIFY(!c.view.adding());
    QCOMPARE(c.view.value(QStringLiteral("GaugeID")), QVariant(QStringLiteral("G-2")));
    QCOMPARE(shown.count(), 2);
    // The file holds both identities in insertion order.
    QCOMPARE(c.file.identities(), QStringList({QStringLiteral("G-1"), QStringLiteral("G-2")}));
    QVERIFY(c.told.isEmpty());
}

QTEST_GUILESS_MAIN(RecordViewTest)
#include "tst_recordview.moc"
