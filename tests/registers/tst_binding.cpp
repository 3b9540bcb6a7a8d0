// SPDX-License-Identifier: MIT
// Window fields bound to a record view, over a real register file: what the fields show of the row, what their text
// stores, which changes they mark, and fields that go before their view. The view's own moves, orders and guarded
// saves are tested without any window (tests/records/tst_recordview).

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

// A new register and one view on its Gauges table with a few bound fields, telling its problems through scripted
// dialogs.
struct GaugesView {
    GaugesView() : path(newRegister(home)), view(gaugesTable()) {
        txtGaugeID = new QLineEdit(&window);
        txtLocation = new QLineEdit(&window);
        txtCalibrationDate = new QLineEdit(&window);
        txtUse = new QLineEdit(&window);
        fields.bind(txtGaugeID, QStringLiteral("GaugeID"));
        fields.bind(txtLocation, QStringLiteral("Loc1"));
        fields.bind(txtCalibrationDate, QStringLiteral("CalDate1"));
        fields.bind(txtUse, QStringLiteral("Use1"));
        view.setProblemHandler(problemTeller(dialogs));
        view.setThisLock(QStringLiteral("1"));
        view.setDatabaseName(path);
    }
    TestHome home;
    QString path;
    ScriptedDialogs dialogs;
    QWidget window;
    QLineEdit* txtGaugeID;
    QLineEdit* txtLocation;
    QLineEdit* txtCalibrationDate;
    QLineEdit* txtUse;
    RecordView view;
    FieldBinding fields{view};
};

} // namespace

class FieldBindingTest : public QObject {
    Q_OBJECT
private slots:
    void boundFields_showNullDatesAndNumbers();
    void save_convertsFieldTextToStoredValue_data();
    void save_convertsFieldTextToStoredValue();
    void marks_fillDoesNotMark_setTextMarks_clearedMarkNotWritten();
    void multiLineField_boundLikeLineField();
    void pastedLineBreaks_blanksInOneLineFields_keptInMultiLineField();
    void closingView_storesPendingChanges();
};

void FieldBindingTest::boundFields_showNullDatesAndNumbers() {
    GaugesView g;
    RawDb(g.path).exec(QStringLiteral("INSERT INTO Gauges (GaugeID, CalDate1, Use1, Loc1) VALUES ('G-1', '2026-01-05', "
                                      "7, NULL), ('G-2', NULL, 7.5, 'Cell 4')"));
    QVERIFY(g.view.Refresh());
    QCOMPARE(g.txtCalibrationDate->text(), QStringLiteral("05/01/2026")); // the short date form of en_GB
    QCOMPARE(g.txtUse->text(), QStringLiteral("7"));
    QCOMPARE(g.txtLocation->text(), QString());
    QCOMPARE(g.view.value(QStringLiteral("CalDate1")).toDate(), QDate(2026, 1, 5));
    QVERIFY(g.view.value(QStringLiteral("Loc1")).isNull());
    g.view.MoveNext();
    QCOMPARE(g.txtCalibrationDate->text(), QString());
    QCOMPARE(g.txtUse->text(), QStringLiteral("7.5"));
    QCOMPARE(g.txtLocation->text(), QStringLiteral("Cell 4"));

    // A value stored straight into the view shows as the fields show what is stored, a null as nothing.
    QVERIFY(g.view.Edit());
    g.view.setField(QStringLiteral("CalDate1"), QDate(2026, 12, 13));
    QVERIFY(g.view.Update());
    QCOMPARE(g.txtCalibrationDate->text(), QStringLiteral("13/12/2026"));
    QVERIFY(g.view.Edit());
    g.view.setField(QStringLiteral("CalDate1"), QVariant());
    QVERIFY(g.view.Update());
    QCOMPARE(g.txtCalibrationDate->text(), QString());
    // A walk leaves the view at the end, and the fields empty.
    QVERIFY(g.view.walk({QStringLiteral("GaugeID")}, [](const QVariantList&) {}));
    QCOMPARE(g.txtGaugeID->text(), QString());

    // A new row shows empty, whatever row was shown before; what is typed into it is stored with it.
    QVERIFY(g.view.MoveFirst());
    QVERIFY(g.view.AddNew());
    QCOMPARE(g.txtGaugeID->text(), QString());
    QCOMPARE(g.txtUse->text(), QString());
    g.txtGaugeID->setText(QStringLiteral("G-3"));
    QVERIFY(g.view.Update());
    QCOMPARE(g.txtGaugeID->text(), QStringLiteral("G-3"));
    CORVANE_VERIFY_DIALOGS(g.dialogs);
}

void FieldBindingTest::save_convertsFieldTextToStoredValue_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // an invalid QVariant stands for NULL

    // clang-format off
    QTest::newRow("date, short form") << "CalDate1" << "13/12/2026" << QVariant(QStringLiteral("2026-12-13"));
    QTest::newRow("date, two-digit year") << "CalDate1" << "13/12/29" << QVariant(QStringLiteral("2029-12-13"));
    QTest::newRow("date, cleared") << "CalDate1" << "" << QVariant();
    QTest::newRow("date, not a date: what is stored stays") << "CalDate1" << "soon" << QVariant(QStringLiteral("2020-02-02"));
    QTest::newRow("number, not a number: what is stored stays") << "Use1" << "abc" << QVariant(1.0);
    QTest::newRow("number, decimal") << "Use1" << "7.5" << QVariant(7.5);
    QTest::newRow("number, whole") << "Use1" << "12" << QVariant(12.0);
    QTest::newRow("number, cleared") << "Use1" << "" << QVariant();
    QTest::newRow("text, cleared") << "Loc1" << "" << QVariant(QStringLiteral(""));
    // clang-format on
}

void FieldBindingTest::save_convertsFieldTextToStoredValue() {
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    GaugesView g;
    RawDb(g.path).exec(QStringLiteral("INSERT INTO Gauges (GaugeID, CalDate1, Use1, Loc1) VALUES ('G-1', '2020-02-02', "
                                      "1, 'Old')"));
    QVERIFY(g.view.Refresh());
    QLineEdit* field = column == QLatin1String("CalDate1") ? g.txtCalibrationDate
                       : column == QLatin1String("Use1")   ? g.txtUse
                                                           : g.txtLocation;
    QVERIFY(g.view.Edit());
    field->setText(typed);
    QVERIFY(g.view.Update());

    const QVariant actual = RawDb(g.path).scalar(QStringLiteral("SELECT %1 FROM Gauges").arg(column));
    if (!stored.isValid()) {
        QVERIFY2(actual.isNull(), qPrintable(actual.toString()));
    } else {
        QVERIFY(!actual.isNull());
        QCOMPARE(actual.toString(), stored.toString());
        QCOMPARE(actual.typeId() == QMetaType::Double, stored.typeId() == QMetaType::Double);
    }
    CORVANE_VERIFY_DIALOGS(g.dialogs);
}

void FieldBindingTest::marks_fillDoesNotMark_setTextMarks_clearedMarkNotWritten() {
    GaugesView g;
    RegisterFile(g.path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    QVERIFY(g.view.Refresh());
    QVERIFY(!g.fields.isChanged(g.txtGaugeID));
    QVERIFY(!g.view.hasPendingChanges());

    g.txtUse->setText(QStringLiteral("0"));
    g.txtLocation->setText(QStringLiteral("Bench"));
    QVERIFY(g.fields.isChanged(g.txtUse));
    g.fields.setChanged(g.txtLocation, false); // the window takes this one back
    g.view.MoveNext();
    RawDb raw(g.path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Use1 FROM Gauges WHERE GaugeID = 'G-1'")).toDouble(), 0.0);
    QVERIFY(raw.scalar(QStringLiteral("SELECT Loc1 FROM Gauges WHERE GaugeID = 'G-1'")).isNull());
    QVERIFY(!g.fields.isChanged(g.txtUse));
    CORVANE_VERIFY_DIALOGS(g.dialogs);
}

void FieldBindingTest::multiLineField_boundLikeLineField() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path, jigsTable()).addRows({QStringLiteral("J-1"), QStringLiteral("J-2")});
    ScriptedDialogs dialogs;
    QWidget window;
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
    QCOMPARE(txtParts->toPlainText(), QString());
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT PartNumber FROM Jigs WHERE JigID = 'J-1'")).toString(),
             QStringLiteral("P-100 P-200\nP-300"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void FieldBindingTest::pastedLineBreaks_blanksInOneLineFields_keptInMultiLineField() {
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
    window.show();
    const auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    // Copied from a spreadsheet's cells, or from another program's lines.
    paste(txtLocation, QStringLiteral("Bay 1\r\nShelf 2\n"));
    QCOMPARE(txtLocation->text(), QStringLiteral("Bay 1 Shelf 2 "));
    QCOMPARE(txtLocation->cursorPosition(), txtLocation->text().size());
    paste(txtComments, QStringLiteral("first\rsecond"));
    QTest::keyClicks(txtComments, QStringLiteral("!"));
    QCOMPARE(txtComments->text(), QStringLiteral("first second!"));
    paste(txtParts, QStringLiteral("P-1\r\nP-2"));
    QVERIFY(view.save());
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Location FROM Jigs")).toString(), QStringLiteral("Bay 1 Shelf 2 "));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT Comments FROM Jigs")).toString(), QStringLiteral("first second!"));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT PartNumber FROM Jigs")).toString(), QStringLiteral("P-1\nP-2"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void FieldBindingTest::closingView_storesPendingChanges() {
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
        window.reset();
    }
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT Loc1 FROM Gauges")).toString(), QStringLiteral("Inspection"));
}

QTEST_MAIN(FieldBindingTest)
#include "tst_binding.moc"
