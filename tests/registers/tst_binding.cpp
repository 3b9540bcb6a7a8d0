// SPDX-License-Identifier: MIT
// Record views with window fields bound to them, over a real register file: moves, seeks, orders, what the fields
// show and what they store, guarded saves.

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "registers/FieldBinding.h"
#include "registers/RegisterPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// One view on the Gauges table with a few bound fields, telling its problems through scripted dialogs.
struct GaugesView {
    // Builds four line fields as children of the window, binds each to one Gauges column, sends
    // the view's problems to the scripted dialogs, sets the lock stamp the view treats as its own,
    // and only then names the register. The reference defaults to "1"; the guarded tests pass "A"
    // so that rows stamped "A" save and rows stamped "B" are refused.
    GaugesView(const QString& path, ScriptedDialogs& dialogs, const QString& reference = QStringLiteral("1"))
        : view(gaugesTable()) {
        // Parented to window, so the window deletes them; the raw pointers stay valid as long as
        // the struct lives.
        txtGaugeID = new QLineEdit(&window);
        txtLocation = new QLineEdit(&window);
        txtCalibrationDate = new QLineEdit(&window);
        txtUse = new QLineEdit(&window);
        // From here on, the binding fills these fields on every move and turns what is typed into
        // pending changes for the matching column.
        fields.bind(txtGaugeID, QStringLiteral("GaugeID"));
        fields.bind(txtLocation, QStringLiteral("Loc1"));
        fields.bind(txtCalibrationDate, QStringLiteral("CalDate1"));
        fields.bind(txtUse, QStringLiteral("Use1"));
        // Problems become dialogs, so a test that scripts no answer expects none to appear.
        view.setProblemHandler(problemTeller(dialogs));
        view.setThisLock(reference);
        view.setDatabaseName(path);
    }
    // Reads each identity from the bound field rather than from view.value, so the walk also
    // checks that the field follows every move; MoveNext past the last row reaches eof and ends
    // the loop.
    QStringList walkIds() {
        QStringList ids;
        for (view.MoveFirst(); !view.eof(); view.MoveNext())
            ids << txtGaugeID->text();
        return ids;
    }
    // Declared first, so it is destroyed last, after the binding and the view.
    QWidget window;
    QLineEdit* txtGaugeID;
    QLineEdit* txtLocation;
    QLineEdit* txtCalibrationDate;
    QLineEdit* txtUse;
    RecordView view;
    // Members are built in declaration order, so the binding is given a view that already exists,
    // and it is destroyed before that view.
    FieldBinding fields{view};
};

} // namespace

// Each slot makes its own home and register, so nothing carries over from one test to the next.
class RecordViewTest : public QObject {
    Q_OBJECT
private slots:
    void refreshAfterAddNew_storesRowAndStandsOnFirstRow();
    void emptyTable_refreshAndMoveFirstStayAtEnd();
    void moveNext_storesChangeOfRowLeft();
    void seek_failedThenSuccessful_ignoresCase();
    void order_storedUntilSeek_indexAfterSeek_storedAfterRefresh();
    void walk_readsWholeTableInViewOrderAndEndsAtEnd();
    void boundFields_showNullDatesAndNumbers();
    void save_convertsFieldTextToStoredValue_data();
    void save_convertsFieldTextToStoredValue();
    void marks_fillDoesNotMark_setTextMarks_clearedMarkNotWritten();
    void directStore_betweenEditAndUpdate_nullAllowed();
    void multiLineField_boundLikeLineField();
    void pastedLineBreaks_blanksInOneLineFields_keptInMultiLineField();
    void guardedSave_rowHeldByOther_writesNothingAndTells();
    void saveIntoDeletedRow_toldNotLost();
    void delete_removesRowUnlessHeldByOther();
    void addNew_identityExistsInOtherCase_insertsNothingWithoutError();
    void closingView_storesPendingChanges();
    void twoWorkstations_seeRowsAsLastStored();
};

// Refresh while adding stores the new row, appended after the rows already stored, and then stands
// on the first stored row rather than on the one just added.
void RecordViewTest::refreshAfterAddNew_storesRowAndStandsOnFirstRow() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-2"), QStringLiteral("G-1")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());

    QVERIFY(g.view.AddNew());
    // Nothing from G-2 carries into the new row's fields.
    QCOMPARE(g.txtGaugeID->text(), QString()); // a new row shows empty
    g.txtGaugeID->setText(QStringLiteral("G-9"));
    // Typed as text, stored as the number 3.0 in Use1.
    g.txtUse->setText(QStringLiteral("3"));
    QVERIFY(g.view.Refresh());

    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-2")); // the first row in stored order, not the new one
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Use1 FROM Gauges WHERE GaugeID = 'G-9'")).toDouble(), 3.0);
    QCOMPARE(raw.column(QStringLiteral("SELECT GaugeID FROM Gauges ORDER BY RowKey")),
             QStringList({QStringLiteral("G-2"), QStringLiteral("G-1"), QStringLiteral("G-9")}));

    // Update, unlike Refresh, stays on the row it stored.
    g.view.AddNew();
    // No Refresh this time: Update both stores the row and keeps it shown.
    g.txtGaugeID->setText(QStringLiteral("G-10"));
    QVERIFY(g.view.Update());
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-10"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// On an empty table the view sits at eof from the start, and no move leaves it.
void RecordViewTest::emptyTable_refreshAndMoveFirstStayAtEnd() {
    TestHome home;
    const QString path = newRegister(home);
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    QVERIFY(g.view.eof());
    g.view.MoveFirst();
    QVERIFY(g.view.eof());
    g.view.MoveNext();
    QVERIFY(g.view.eof());
    QCOMPARE(g.txtGaugeID->text(), QString());
    QVERIFY(!g.view.currentKey());

    // A field set while there is no row has nowhere to go: nothing is stored and nothing is told.
    g.txtUse->setText(QStringLiteral("0"));
    // The typed Use1 has no row to belong to; Refresh still succeeds and writes nothing.
    QVERIFY(g.view.Refresh());
    // A separate connection confirms that nothing was inserted for the orphaned change.
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 0);

    // After the last row is deleted, MoveFirst has no row to stand on.
    RegisterFile(path).addRows({QStringLiteral("G-1")});
    QVERIFY(g.view.Refresh());
    // Deleting the only row succeeds and leaves nothing for MoveFirst to find.
    QVERIFY(g.view.Delete());
    g.view.MoveFirst();
    QVERIFY(g.view.eof());
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// Typing marks Loc1 as changed on G-1. MoveNext stores that change before leaving the row, then
// fills the fields from G-2, whose null Loc1 shows as empty and unmarked.
void RecordViewTest::moveNext_storesChangeOfRowLeft() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    g.txtLocation->setText(QStringLiteral("Stores B3"));
    QVERIFY(g.view.MoveNext());
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-2"));
    QCOMPARE(g.txtLocation->text(), QString());
    // The mark goes with the row that was stored, so G-2 starts with no pending change.
    QVERIFY(!g.fields.isChanged(g.txtLocation));
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Loc1 FROM Gauges WHERE GaugeID = 'G-1'")).toString(),
             QStringLiteral("Stores B3"));
    // Only the row that was left was written; G-2 keeps its null.
    QVERIFY(raw.scalar(QStringLiteral("SELECT Loc1 FROM Gauges WHERE GaugeID = 'G-2'")).isNull());
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// With the GaugeID index chosen, a missed seek sets NoMatch, moves to eof and empties the fields.
// A hit matches without regard to case and shows the identity as stored, so "g-13" shows "G-13".
void RecordViewTest::seek_failedThenSuccessful_ignoresCase() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-12"), QStringLiteral("G-13")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    g.view.setIndex(QStringLiteral("GaugeID"));

    QVERIFY(!g.view.Seek(QStringLiteral("G-99")));
    QVERIFY(g.view.NoMatch());
    QVERIFY(g.view.eof());
    QCOMPARE(g.txtGaugeID->text(), QString());

    QVERIFY(g.view.Seek(QStringLiteral("g-13")));
    QVERIFY(!g.view.NoMatch());
    QVERIFY(!g.view.eof());
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-13"));
    QCOMPARE(g.view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-13"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// Stored order is the RowKey order of insertion, C, a, B, d. A successful seek switches to index
// order, which ignores case, giving a, B, C, d. From B, MoveNext therefore reaches C, whereas in
// stored order it would reach d.
void RecordViewTest::order_storedUntilSeek_indexAfterSeek_storedAfterRefresh() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("d")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    const QStringList stored{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("d")};
    const QStringList indexed{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("d")};
    QCOMPARE(g.walkIds(), stored);

    g.view.setIndex(QStringLiteral("GaugeID"));
    QVERIFY(g.view.Seek(QStringLiteral("B")));
    g.view.MoveNext();
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("C")); // next in identity order, ignoring case
    QCOMPARE(g.walkIds(), indexed);
    // A seek that fails does not give the stored order back.
    g.view.Seek(QStringLiteral("none"));
    // The missed seek on "none" leaves the index in force.
    QCOMPARE(g.walkIds(), indexed);
    // A row stood on by its key keeps the order too.
    g.view.MoveFirst();
    g.view.MoveNext();
    // In index order the second row is B; its key is kept so the view can return to it with
    // seekKey.
    const qint64 keyOfB = *g.view.currentKey();
    g.view.MoveFirst();
    QVERIFY(g.view.seekKey(keyOfB));
    g.view.MoveNext();
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("C"));

    // Refresh drops the chosen index: index() becomes empty and walks follow stored order again.
    QVERIFY(g.view.Refresh());
    QCOMPARE(g.view.index(), QString());
    QCOMPARE(g.walkIds(), stored);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// The pending "QA Lab" on G-2 is stored before walk reads anything. Walk hands the listed columns
// of each row, in view order, to the callback, then leaves the view at eof.
void RecordViewTest::walk_readsWholeTableInViewOrderAndEndsAtEnd() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-2"), QStringLiteral("G-1"), QStringLiteral("G-3")});
    RawDb(path).exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2026-12-13', Use1 = 7 WHERE GaugeID = 'G-1'"));
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    g.txtLocation->setText(QStringLiteral("QA Lab")); // pending on G-2: stored before the walk reads

    // The rows as a window shows them.
    QList<QStringList> rows;
    // shown turns each value into the text a field would show, so rows compare as strings.
    ShownText shown;
    // Values arrive in the order of the column list, so texts line up with columns.
    const auto collect = [&rows, &shown](const QVariantList& row) {
        QStringList texts;
        for (const QVariant& value : row)
            texts << shown(value);
        rows << texts;
    };
    const QStringList columns{QStringLiteral("GaugeID"), QStringLiteral("Loc1"), QStringLiteral("CalDate1"),
                              QStringLiteral("Use1")};
    QVERIFY(g.view.walk(columns, collect));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), QStringList({QStringLiteral("G-2"), QStringLiteral("QA Lab"), QString(), QString()}));
    // The stored '2026-12-13' and 7 come back as 13/12/2026 and "7", the same text the fields
    // show; nulls become empty text.
    QCOMPARE(rows.at(1),
             QStringList({QStringLiteral("G-1"), QString(), QStringLiteral("13/12/2026"), QStringLiteral("7")}));
    QVERIFY(g.view.eof());
    // The walk ends at eof, where bound fields show nothing.
    QCOMPARE(g.txtGaugeID->text(), QString());

    // In identity order once an index is chosen.
    g.view.setIndex(QStringLiteral("GaugeID"));
    rows.clear();
    // With the index set, the same walk gives G-1, G-2, G-3 instead of the stored G-2, G-1, G-3.
    QVERIFY(g.view.walk({QStringLiteral("GaugeID")}, collect));
    QCOMPARE(rows, QList<QStringList>({{QStringLiteral("G-1")}, {QStringLiteral("G-2")}, {QStringLiteral("G-3")}}));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void RecordViewTest::boundFields_showNullDatesAndNumbers() {
    TestHome home;
    const QString path = newRegister(home);
    // Both rows are inserted in one statement; G-1 goes first, so it is the row Refresh stands on.
    RawDb(path).exec(QStringLiteral("INSERT INTO Gauges (GaugeID, CalDate1, Use1, Loc1) VALUES ('G-1', '2026-01-05', "
                                    "7, NULL), ('G-2', NULL, 7.5, 'Cell 4')"));
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    QCOMPARE(g.txtCalibrationDate->text(), QStringLiteral("05/01/2026")); // the short date form of en_GB
    QCOMPARE(g.txtUse->text(), QStringLiteral("7"));
    QCOMPARE(g.txtLocation->text(), QString());
    // The field shows text, but value() still gives a QDate, and null stays null rather than empty
    // text.
    QCOMPARE(g.view.value(QStringLiteral("CalDate1")).toDate(), QDate(2026, 1, 5));
    QVERIFY(g.view.value(QStringLiteral("Loc1")).isNull());
    g.view.MoveNext();
    QCOMPARE(g.txtCalibrationDate->text(), QString());
    // A fractional number keeps its decimals, while a whole one such as 7 shows none.
    QCOMPARE(g.txtUse->text(), QStringLiteral("7.5"));
    QCOMPARE(g.txtLocation->text(), QStringLiteral("Cell 4"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// Each row types text into one bound field over a row holding 2020-02-02, 1 and 'Old', then reads
// back what Update stored.
void RecordViewTest::save_convertsFieldTextToStoredValue_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // an invalid QVariant stands for NULL

    // clang-format off
    QTest::newRow("date, short form") << "CalDate1" << "13/12/2026" << QVariant(QStringLiteral("2026-12-13"));
    // A two-digit year is read as 2029 here: 13/12/29 is stored as 2029-12-13.
    QTest::newRow("date, two-digit year") << "CalDate1" << "13/12/29" << QVariant(QStringLiteral("2029-12-13"));
    QTest::newRow("date, cleared") << "CalDate1" << "" << QVariant();
    // Text that does not parse as a date leaves the stored 2020-02-02 unchanged rather than
    // clearing it.
    QTest::newRow("date, not a date: what is stored stays") << "CalDate1" << "soon" << QVariant(QStringLiteral("2020-02-02"));
    // Likewise "abc" in a number field leaves the stored 1.
    QTest::newRow("number, not a number: what is stored stays") << "Use1" << "abc" << QVariant(1.0);
    QTest::newRow("number, decimal") << "Use1" << "7.5" << QVariant(7.5);
    QTest::newRow("number, whole") << "Use1" << "12" << QVariant(12.0);
    QTest::newRow("number, cleared") << "Use1" << "" << QVariant();
    // Clearing a text column stores empty text, not the NULL that a cleared date or number gets.
    QTest::newRow("text, cleared") << "Loc1" << "" << QVariant(QStringLiteral(""));
    // clang-format on
}

void RecordViewTest::save_convertsFieldTextToStoredValue() {
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    TestHome home;
    const QString path = newRegister(home);
    RawDb(path).exec(QStringLiteral("INSERT INTO Gauges (GaugeID, CalDate1, Use1, Loc1) VALUES ('G-1', '2020-02-02', "
                                    "1, 'Old')"));
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    // Picks the bound field for the row's column; any column other than CalDate1 or Use1 goes to
    // Location.
    QLineEdit* field = column == QLatin1String("CalDate1") ? g.txtCalibrationDate
                       : column == QLatin1String("Use1")   ? g.txtUse
                                                           : g.txtLocation;
    QVERIFY(g.view.Edit());
    field->setText(typed);
    QVERIFY(g.view.Update());

    // No WHERE clause is needed, since the register holds the one row inserted above.
    const QVariant actual = RawDb(path).scalar(QStringLiteral("SELECT %1 FROM Gauges").arg(column));
    if (!stored.isValid()) {
        QVERIFY2(actual.isNull(), qPrintable(actual.toString()));
    } else {
        QVERIFY(!actual.isNull());
        QCOMPARE(actual.toString(), stored.toString());
        // Compares kinds as well as text: a number must come back as a double and a date as text,
        // so the string "12" would not pass for 12.0.
        QCOMPARE(actual.typeId() == QMetaType::Double, stored.typeId() == QMetaType::Double);
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// Filling fields on Refresh and on moves sets no change mark; setText does. A mark cleared by hand
// keeps its field's text out of the register even though the field still shows it.
void RecordViewTest::marks_fillDoesNotMark_setTextMarks_clearedMarkNotWritten() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    QVERIFY(!g.fields.isChanged(g.txtGaugeID));
    QVERIFY(!g.view.hasPendingChanges());

    g.txtUse->setText(QStringLiteral("0"));
    g.txtLocation->setText(QStringLiteral("Bench"));
    // The "0" counts as a change, even though Use1 was null and 0 might look like nothing.
    QVERIFY(g.fields.isChanged(g.txtUse));
    g.fields.setChanged(g.txtLocation, false); // the window takes this one back
    g.view.MoveNext();
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Use1 FROM Gauges WHERE GaugeID = 'G-1'")).toDouble(), 0.0);
    // Loc1 stays null: "Bench" lost its mark and so was never written.
    QVERIFY(raw.scalar(QStringLiteral("SELECT Loc1 FROM Gauges WHERE GaugeID = 'G-1'")).isNull());
    // The stored change's mark is cleared by the move.
    QVERIFY(!g.fields.isChanged(g.txtUse));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// setField writes straight to the row between Edit and Update, bypassing the fields. A QDate is
// stored as ISO text and shown back in the short form; an invalid QVariant stores NULL and empties
// the field.
void RecordViewTest::directStore_betweenEditAndUpdate_nullAllowed() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    RawDb raw(path);

    QVERIFY(g.view.Edit());
    g.view.setField(QStringLiteral("CalDate1"), QDate(2026, 12, 13));
    QVERIFY(g.view.Update());
    // The date is stored in ISO form, not as the text the field shows.
    QCOMPARE(raw.scalar(QStringLiteral("SELECT CalDate1 FROM Gauges")).toString(), QStringLiteral("2026-12-13"));
    QCOMPARE(g.txtCalibrationDate->text(), QStringLiteral("13/12/2026"));

    QVERIFY(g.view.Edit());
    g.view.setField(QStringLiteral("CalDate1"), QVariant());
    QVERIFY(g.view.Update());
    // A NULL here rather than an empty string, since an empty string would not be a date.
    QVERIFY(raw.scalar(QStringLiteral("SELECT CalDate1 FROM Gauges")).isNull()); // null, not an empty text
    QCOMPARE(g.txtCalibrationDate->text(), QString());

    // Display text never reaches a date column, whatever writes it.
    QVERIFY(!QSqlQuery(raw.db()).exec(QStringLiteral("UPDATE Gauges SET CalDate2 = '13/12/2026'")));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// A multi-line field binds the way a line field does: Refresh leaves it unmarked, setPlainText
// marks it, and the move stores its text with the line break kept.
void RecordViewTest::multiLineField_boundLikeLineField() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path, jigsTable()).addRows({QStringLiteral("J-1"), QStringLiteral("J-2")});
    ScriptedDialogs dialogs;
    QWidget window;
    // Owned by window; this view sets no lock stamp of its own.
    auto* txtParts = new QPlainTextEdit(&window);
    RecordView view(jigsTable());
    FieldBinding fields(view);
    fields.bind(txtParts, QStringLiteral("PartNumber"));
    view.setProblemHandler(problemTeller(dialogs));
    view.setDatabaseName(path);
    QVERIFY(view.Refresh());
    QVERIFY(!fields.isChanged(txtParts));
    txtParts->setPlainText(QStringLiteral("P-100 P-200\nP-300"));
    QVERIFY(fields.isChanged(txtParts));
    view.MoveNext();
    // J-2 has no parts, so the field empties after the move.
    QCOMPARE(txtParts->toPlainText(), QString());
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT PartNumber FROM Jigs WHERE JigID = 'J-1'")).toString(),
             QStringLiteral("P-100 P-200\nP-300"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// Pasting line breaks into a one-line field turns each break, CRLF, CR or LF, into one space,
// keeping a trailing one. The multi-line field keeps its breaks, and its CRLF is stored as a
// single LF.
void RecordViewTest::pastedLineBreaks_blanksInOneLineFields_keptInMultiLineField() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path, jigsTable()).addRows({QStringLiteral("J-1")});
    ScriptedDialogs dialogs;
    QWidget window;
    auto* txtLocation = new QLineEdit(&window);
    auto* txtComments = new QLineEdit(&window);
    auto* txtParts = new QPlainTextEdit(&window);
    RecordView view(jigsTable());
    FieldBinding fields(view);
    fields.bind(txtLocation, QStringLiteral("Location"));
    fields.bind(txtComments, QStringLiteral("Comments"));
    fields.bind(txtParts, QStringLiteral("PartNumber"));
    view.setProblemHandler(problemTeller(dialogs));
    view.setDatabaseName(path);
    QVERIFY(view.Refresh());
    // Shown so that setFocus takes effect and the Ctrl+V key click reaches the field that holds
    // focus.
    window.show();
    // Sets the clipboard, focuses the field, then pastes with the keyboard shortcut the way a user
    // would.
    const auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    // Copied from a spreadsheet's cells, or from another program's lines.
    paste(txtLocation, QStringLiteral("Bay 1\r\nShelf 2\n"));
    // "\r\n" becomes one space, not two; the final "\n" becomes the trailing space.
    QCOMPARE(txtLocation->text(), QStringLiteral("Bay 1 Shelf 2 "));
    // The cursor ends after the pasted text, so further typing follows it.
    QCOMPARE(txtLocation->cursorPosition(), txtLocation->text().size());
    paste(txtComments, QStringLiteral("first\rsecond"));
    // The "!" lands at the end, after "first second".
    QTest::keyClicks(txtComments, QStringLiteral("!"));
    QCOMPARE(txtComments->text(), QStringLiteral("first second!"));
    paste(txtParts, QStringLiteral("P-1\r\nP-2"));
    // save stores all three marked fields on J-1 without moving off the row.
    QVERIFY(view.save());
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Location FROM Jigs")).toString(), QStringLiteral("Bay 1 Shelf 2 "));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Comments FROM Jigs")).toString(), QStringLiteral("first second!"));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT PartNumber FROM Jigs")).toString(), QStringLiteral("P-1\nP-2"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// The rows carry the stamps B, A and none, and the view's own stamp is "A". Only the row stamped
// by B refuses the save.
void RecordViewTest::guardedSave_rowHeldByOther_writesNothingAndTells() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3")},
                               {QStringLiteral("B"), QStringLiteral("A"), QString()});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs, QStringLiteral("A"));
    QVERIFY(g.view.Refresh());

    // Scripts one OK for the lock message expected next.
    dialogs.answerOk();
    g.txtLocation->setText(QStringLiteral("Mine now"));
    QVERIFY(!g.view.MoveNext()); // G-1 carries B's stamp
    CORVANE_VERIFY_DIALOGS(dialogs);
    const Message& told = dialogs.lastMessage();
    QCOMPARE(told.text, QStringLiteral("Record In Use by B Please try Later "));
    QCOMPARE(told.title, QStringLiteral("Record Lock"));
    // The message carries the exact text, including its trailing space, the title and a warning
    // icon.
    QCOMPARE(told.icon, Icon::Exclamation);
    RawDb raw(path);
    // The refused change never reached G-1.
    QVERIFY(raw.scalar(QStringLiteral("SELECT Loc1 FROM Gauges WHERE GaugeID = 'G-1'")).isNull());

    // Its own stamp and no stamp at all let the save through.
    dialogs.reset();
    // The refused move still left G-1, so this text lands on G-2, whose stamp is the view's own
    // "A".
    g.txtLocation->setText(QStringLiteral("Bench 2"));
    QVERIFY(g.view.MoveNext());
    g.txtLocation->setText(QStringLiteral("Bench 3"));
    // G-3 has no stamp, so its change is stored too, and the move goes on to eof.
    QVERIFY(g.view.MoveNext());
    QCOMPARE(raw.column(QStringLiteral("SELECT coalesce(Loc1, '-') FROM Gauges ORDER BY RowKey")),
             QStringList({QStringLiteral("-"), QStringLiteral("Bench 2"), QStringLiteral("Bench 3")}));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// G-1 is deleted through another connection while the view still shows it. Saving into it is
// refused and reported, naming the row, and the view goes on to G-2.
void RecordViewTest::saveIntoDeletedRow_toldNotLost() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    RawDb(path).exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = 'G-1'")); // another workstation

    dialogs.answerOk();
    g.txtLocation->setText(QStringLiteral("Cell 4"));
    // MoveNext returns false for the failed store, yet the move itself still happens.
    QVERIFY(!g.view.MoveNext());
    CORVANE_VERIFY_DIALOGS(dialogs);
    QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("G-1")));
    QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("no longer exists")));
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-2")); // the walk goes on from where the row was
}

// An unstamped row deletes, along with any pending change on it. Deleting a row stamped by another
// workstation is refused with the lock message, and the row and the view stay as they were.
void RecordViewTest::delete_removesRowUnlessHeldByOther() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3")},
                               {QString(), QStringLiteral("B"), QString()});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs, QStringLiteral("A"));
    QVERIFY(g.view.Refresh());
    RawDb raw(path);

    g.txtLocation->setText(QStringLiteral("dropped with the row"));
    QVERIFY(g.view.Delete());
    // After Delete the view stands nowhere, but it remembers where the row was.
    QVERIFY(g.view.eof());
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE GaugeID = 'G-1'")).toInt(), 0);
    // The move continues from the deleted row's place, reaching G-2 rather than wrapping to the
    // start.
    g.view.MoveNext(); // on from the deleted row
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-2"));

    dialogs.answerOk();
    // G-2 carries B's stamp, so this Delete is refused.
    QVERIFY(!g.view.Delete());
    CORVANE_VERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("Record In Use by B Please try Later "));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE GaugeID = 'G-2'")).toInt(), 1);
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-2"));
}

// Adding "g-12" when "G-12" exists inserts nothing, reports nothing, and lands on the existing
// row. Its typed Location is not copied onto that row.
void RecordViewTest::addNew_identityExistsInOtherCase_insertsNothingWithoutError() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-12")});
    ScriptedDialogs dialogs;
    GaugesView g(path, dialogs);
    QVERIFY(g.view.Refresh());
    g.view.AddNew();
    g.txtGaugeID->setText(QStringLiteral("g-12"));
    g.txtLocation->setText(QStringLiteral("Lost race"));
    QVERIFY(g.view.Update());
    // The shown identity is the stored "G-12", not the "g-12" that was typed.
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-12")); // on the row that exists
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 1);
    // "Lost race" was written neither as a new row nor onto G-12.
    QVERIFY(raw.scalar(QStringLiteral("SELECT Loc1 FROM Gauges")).isNull());
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// The window and its field are destroyed before the view and its binding, the same order as when a
// window is torn down. The typed text is still stored by the time the block ends.
void RecordViewTest::closingView_storesPendingChanges() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1")});
    ScriptedDialogs dialogs;
    {
        // The window's fields go first, as when a window is torn down; the text is stored all the same.
        auto window = std::make_unique<QWidget>();
        auto* txtLocation = new QLineEdit(window.get());
        RecordView view(gaugesTable());
        FieldBinding fields(view);
        fields.bind(txtLocation, QStringLiteral("Loc1"));
        view.setDatabaseName(path);
        QVERIFY(view.Refresh());
        txtLocation->setText(QStringLiteral("Inspection"));
        // Deletes the window and its child field while the view and binding still exist, with the
        // change still pending.
        window.reset();
    }
    // The change was stored once the binding and view were destroyed at the end of the block.
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT Loc1 FROM Gauges")).toString(), QStringLiteral("Inspection"));
}

// Two workstations, with stamps "1" and "2", each open a view on the register. Each save is read
// by the other straight away, so neither view serves a kept copy or keeps the other out.
void RecordViewTest::twoWorkstations_seeRowsAsLastStored() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1")});
    Workstation first(QStringLiteral("1"), path);
    Workstation second(QStringLiteral("2"), path);
    ScriptedDialogs dialogs1;
    ScriptedDialogs dialogs2;
    // Each view opens the path its own workstation resolves; the reads below show that both paths
    // reach the same rows.
    GaugesView one(first.files().ResolveDatabasePath(), dialogs1, QStringLiteral("1"));
    GaugesView two(second.files().ResolveDatabasePath(), dialogs2, QStringLiteral("2"));
    QVERIFY(one.view.Refresh());
    QVERIFY(two.view.Refresh());

    one.txtUse->setText(QStringLiteral("4"));
    QVERIFY(one.view.save());
    two.view.setIndex(QStringLiteral("GaugeID"));
    // The seek reads the row afresh and shows the 4 stored by the first view.
    QVERIFY(two.view.Seek(QStringLiteral("G-1")));
    QCOMPARE(two.txtUse->text(), QStringLiteral("4"));
    // Neither view holds the file between calls: the other can write straight away.
    two.txtUse->setText(QStringLiteral("5"));
    QVERIFY(two.view.save());
    // MoveFirst reads the row again, picking up the 5 that the second view stored.
    QVERIFY(one.view.MoveFirst());
    QCOMPARE(one.txtUse->text(), QStringLiteral("5"));
    CORVANE_VERIFY_DIALOGS(dialogs1);
    CORVANE_VERIFY_DIALOGS(dialogs2);
}

// A full QApplication rather than the GUI-less main, since these tests create widgets and use the
// clipboard.
QTEST_MAIN(RecordViewTest)
#include "tst_binding.moc"
