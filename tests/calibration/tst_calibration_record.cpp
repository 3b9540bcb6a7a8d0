// SPDX-License-Identifier: MIT
// The calibration record window driven as a user drives it, on a real register: points typed and pasted with their
// results shown live, masters added by a scanner's Enter, the save with its refusals, a correction, the ways in from
// the due list and the Gauges window, and the certificate printed to PDF.
#include "calibration/Calibration.h"
#include "calibration/CalibrationRecord.h"
#include "calibration/CertificatePages.h"
#include "calibration/MastersModel.h"
#include "calibration/PointsModel.h"
#include "common/PdfText.h"
#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "gauges/Gauges.h"
#include "platform/HelpTopics.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "store/Register.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RegisterFile;
using corvane::test::RegisterStation;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;
using corvane::test::Workstation;
using RecordWindow = corvane::windows::CalibrationRecord;

namespace {

// The day the test runs, read again at each call; every expected date is built from it, so it
// matches the date the window fills in by itself.
QDate today() {
    return QDate::currentDate();
}

// A date in the form the window and the certificate show it, through the same locale formatting,
// so the expected texts follow the locale's date format.
QString shownDate(const QDate& day) {
    return localetext::formatDate(day);
}

// The whole text of a PDF, its pages' lines with blanks run together.
QString pdfText(const QString& file) {
    // Pages are read from 1 through the count; each line is simplified, so the blanks between
    // table columns become single spaces and a whole table row can be matched as one string, such
    // as "Flatness 0 -0.001 0.001 mm 0.0004 Pass".
    QStringList lines;
    const int pages = test::pdfPages(file);
    for (int page = 1; page <= pages; ++page) {
        for (const QString& line : test::pdfPageLines(file, page))
            lines << line.simplified();
    }
    // Lines are joined with newlines, so an expected text is found only when it lies within a
    // single line.
    return lines.join(u'\n');
}

// A record window on a workstation of its own, printing into a PDF.
struct Desk {
    // Members are built in the order they are declared: the workstation first, then the shell on
    // its home folder, then the dialogs and the temporary folder, so the folder exists before the
    // printer is given a path in it.
    Desk(const QString& lock, const QString& db, RecordWindow::Start start) : ws(lock, db), shell(ws.home.path()) {
        // The window owns the printer once it is moved in; the raw pointer kept in pdf lets the
        // test still ask the printer for its file name and its count of jobs.
        auto printer = std::make_unique<PdfPagePrinter>(out.filePath(QStringLiteral("certificate.pdf")));
        pdf = printer.get();
        // The start value decides what the window opens on: forGauge with a set key and a slot
        // index for a new record, or correcting with a stored record's key.
        window = std::make_unique<RecordWindow>(shell, dialogs, std::move(printer), start);
    }
    // The window is closed while the dialogs, shell and workstation it was handed still exist;
    // after this body the members go in reverse order of declaration, the window first.
    ~Desk() { window->close(); }

    // Key clicks and focus changes later in a test reach only an active window, so the window is
    // shown, made active and waited on. QVERIFY in this void helper returns from the helper, not
    // from the test.
    void open() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The field's whole text is selected and deleted before the new text is typed, so the new text
    // replaces it; typing an empty text leaves the field empty.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Types over a cell of the points table as a user does: the first key opens the editor, Return ends it.
    void typeCell(int row, int column, const QString& text) {
        QTableView* table = window->tblPoints;
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, column));
        // A blank value cannot open the editor with a key of its own, so F2 opens it, the text is
        // cleared and Return commits the empty value.
        if (text.isEmpty()) {
            QTest::keyClick(table, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->clear();
            QTest::keyClick(editor, Qt::Key_Return);
            return;
        }
        // The first character both opens the editor and goes into it, and the rest goes to the
        // editor that then has focus. For "50.002" the "5" opens the editor and "0.002" follows
        // it.
        QTest::keyClicks(table, text.left(1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The focused widget must be a line edit inside the points table, or the typing would go
        // somewhere else without notice.
        QVERIFY2(editor && table->isAncestorOf(editor), "no cell editor opened");
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // Pending events are processed so that the model holds the committed value before the
        // caller reads cells or results.
        QCoreApplication::processEvents();
    }
    // A new point typed whole, cell by cell; empty texts are left out.
    void addPoint(const QStringList& cells) {
        QTest::mouseClick(window->cmdAddPoint, Qt::LeftButton);
        // The new point's first cell opens for typing at once.
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QTest::keyClick(editor, Qt::Key_Escape);
        // The new point's row is taken from the table's current index, because a point is inserted
        // after the one selected, not always at the end.
        const int row = window->tblPoints->currentIndex().row();
        // Entry c goes into column c, so the list runs in the table's column order: measured,
        // nominal, lower, upper, unit, as found, as left. An empty entry leaves its column blank.
        for (int c = 0; c < cells.size(); ++c) {
            if (!cells.at(c).isEmpty())
                typeCell(row, c, cells.at(c));
        }
    }
    // The display text of a points cell, for example "49.997" for a lower limit worked out from a
    // tolerance.
    QString cell(int row, int column) const { return window->tblPoints->model()->index(row, column).data().toString(); }
    // The result label's text colour, read from the WindowText role of its palette, which is where
    // the outcome's colour is checked.
    QColor resultColour() const { return window->lblResult->palette().color(QPalette::WindowText); }

    Workstation ws;
    FakeShell shell;
    ScriptedDialogs dialogs;
    // The printer's PDF goes in this folder, which is removed with the Desk.
    QTemporaryDir out;
    PdfPagePrinter* pdf = nullptr;
    std::unique_ptr<RecordWindow> window;
};

// A colour counts as green when its green part is more than 60 above both red and blue, on the 0
// to 255 scale; a grey such as (80, 80, 80) counts as neither green nor red, which is what the
// undecided case expects.
bool green(const QColor& c) {
    return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
}
bool red(const QColor& c) {
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

} // namespace

// Each test starts from a fresh register, set up in init, that holds gauge set MIC-SET with MIC-1
// in slot 1. Its windows are driven through a Desk, a RegisterStation or the due list, and the
// results are checked in the register through RegisterFile.
class TestCalibrationRecordWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QTest runs each function ending in _data first and then runs its test once for each row
    // added there.
    void results_shownLiveFromTypedReadings_data();
    void results_shownLiveFromTypedReadings();
    void results_chosenOnlyWithoutPoints();
    void limits_typedAsTolerance_data();
    void limits_typedAsTolerance();
    void points_addRemoveAndMove();
    void paste_spreadsheetRowsBecomePoints();
    void paste_readingsIntoTheColumnSelected_andABadCellRefusesAll();
    void masters_outsideStandardAddedByEnter_noOtherButtonPressed();
    void fields_dateAfterTodayAndBadNumbersToldNothingSaved_data();
    void fields_dateAfterTodayAndBadNumbersToldNothingSaved();
    void attach_fileCheckedByItsBytes_nameShown();
    void close_unsavedRecordAsksFirst();

    void dueList_recordAsksTheShellForTheSelectedGauge();
    void gauges_keyStoresPendingAndAsksTheShellForTheFocusedSlot();
    void gauges_slotWithoutReference_toldAndNothingOpened();

    void certificate_pdfHoldsReadingsResultsAndMasters();

    void save_storesTheRecordAndSetsTheDateOnlyWhenPassing_data();
    void save_storesTheRecordAndSetsTheDateOnlyWhenPassing();
    void save_overdueMasterRefused_nothingStored();
    void save_setHeldByAnotherWorkstation_refused();
    void supersede_andStartFromPrevious();
    void gauges_heldByThisWorkstation_showsTheDateTheRecordSetWhenActiveAgain();

private:
    // A master in the register, MASTER-SET slot 1: calibrated on the day, a 12-month plan.
    void addMaster(const QString& reference, const QDate& calibrated) {
        // The master is a gauge set of its own, named SET- plus its reference, with the reference
        // in slot 1 on a 12-month plan. The tests date it two months back to get an in-date master
        // and fourteen months back to get an overdue one.
        RegisterFile reg(m_db);
        reg.addRow(QVariantMap{{"GaugeID", QString(QStringLiteral("SET-") + reference)},
                               {"GaugeNo1", reference},
                               {"CalDate1", calibrated.toString(Qt::ISODate)},
                               {"IntervalMonths1", 12}});
    }
    // A new RegisterFile on the same database counts the stored records, so only what the window
    // has written counts.
    int recordCount() {
        RegisterFile reg(m_db);
        return reg.scalar(QStringLiteral("SELECT COUNT(*) FROM CalRecords")).toInt();
    }
    // A record typed whole into the window: fields, two points with these readings as found, master GB-7.
    void typeRecord(Desk& d, const QString& found2);

    // The window and the shell name a gauge set by this RowKey, as in the request "record
    // <key>/1".
    qint64 keyOf(const QString& identity) {
        RegisterFile reg(m_db);
        return reg.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = ?"), {identity}).toLongLong();
    }

    // The shared home that holds the register; a new one is made for each test and released in
    // cleanup.
    std::unique_ptr<TestHome> m_shared;
    QString m_db;
};

// QTest runs this before each test function and before each data row, so every row starts from a
// register that holds only MIC-SET.
void TestCalibrationRecordWindow::init() {
    m_shared = std::make_unique<TestHome>();
    m_db = corvane::test::newRegister(*m_shared);
    RegisterFile reg(m_db);
    reg.addGaugeSet(QStringLiteral("MIC-SET"), QStringLiteral("MIC-1"), 4);
}

// All windows are closed before the shared home, with the register it holds, is released.
void TestCalibrationRecordWindow::cleanup() {
    QApplication::closeAllWindows();
    m_shared.reset();
}

void TestCalibrationRecordWindow::results_shownLiveFromTypedReadings_data() {
    QTest::addColumn<QStringList>("found"); // the readings as found of two points, limits 9.98 .. 10.02
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("pointResults");
    // 9.98 and 10.02 sit exactly on the limits and still pass.
    QTest::newRow("both within, ends included")
        << QStringList{"9.98", "10.02"} << QStringList{"", ""} << "As found: Pass     Adjusted: No     As left: Pass"
        << "green" << QStringList{"Pass", "Pass"};
    QTest::newRow("one outside as found, not adjusted")
        << QStringList{"10", "10.03"} << QStringList{"", ""} << "As found: Fail     Adjusted: No     As left: Fail"
        << "red" << QStringList{"Pass", "Fail"};
    // Adjusted turns Yes once any point has an as-left reading. The overall as-left result uses a
    // point's as-left reading where one is given and its as-found reading otherwise, so point 1,
    // found at 10, still counts as Pass.
    QTest::newRow("adjusted back within") << QStringList{"10", "10.03"} << QStringList{"", "10.01"}
                                          << "As found: Fail     Adjusted: Yes     As left: Pass"
                                          << "green" << QStringList{"Pass", "Fail, as left Pass"};
    // Point 1 is adjusted from 9.9 to 9.97, still below 9.98, so the overall as-left result is
    // Fail even though point 2 passes.
    QTest::newRow("adjusted and still outside")
        << QStringList{"9.9", "10"} << QStringList{"9.97", ""} << "As found: Fail     Adjusted: Yes     As left: Fail"
        << "red" << QStringList{"Fail, as left Fail", "Pass"};
    // With a reading missing there is no overall result and no colour, and the point's own result
    // cell stays empty. Points are counted from 1 in the message.
    QTest::newRow("a reading missing") << QStringList{"10", ""} << QStringList{"", ""}
                                       << "Results: point 2 has no reading as found yet."
                                       << "" << QStringList{"Pass", ""};
}

void TestCalibrationRecordWindow::results_shownLiveFromTypedReadings() {
    QFETCH(QStringList, found);
    QFETCH(QStringList, left);
    QFETCH(QString, shown);
    QFETCH(QString, colour);
    QFETCH(QStringList, pointResults);
    // Slot index 0 in the call is the one the label calls "slot 1": the call counts slots from 0
    // and the text counts them from 1.
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    QCOMPARE(d.window->lblGauge->text(), QStringLiteral("Gauge MIC-1, slot 1 of gauge set MIC-SET"));
    // A new record starts dated today.
    QCOMPARE(d.window->txtCalibrated->text(), shownDate(today()));
    for (int i = 0; i < 2; ++i)
        d.addPoint({QStringLiteral("Length %1").arg(i + 1), "10", "9.98", "10.02", "mm", found.at(i), left.at(i)});
    QCOMPARE(d.window->lblResult->text(), shown);
    // An empty colour in the data means the label may be neither green nor red.
    if (colour == QLatin1String("green"))
        QVERIFY(green(d.resultColour()));
    else if (colour == QLatin1String("red"))
        QVERIFY(red(d.resultColour()));
    else
        QVERIFY(!green(d.resultColour()) && !red(d.resultColour()));
    QCOMPARE((QStringList{d.cell(0, PointsModel::Result), d.cell(1, PointsModel::Result)}), pointResults);
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::results_chosenOnlyWithoutPoints() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    QVERIFY(d.window->comResult->isEnabled());
    // With no points, the result box is open and the label asks for a choice or for points.
    QCOMPARE(d.window->lblResult->text(), QStringLiteral("Results: choose Pass or Fail, or add the test points."));
    d.window->comResult->setCurrentIndex(d.window->comResult->findText(QStringLiteral("Fail")));
    QCOMPARE(d.window->lblResult->text(), QStringLiteral("As found: Fail     Adjusted: No     As left: Fail"));
    QVERIFY(red(d.resultColour()));
    // A point's readings decide from then on: the choice is put out of reach and counts for nothing.
    d.addPoint({"Bore", "5", "4.99", "5.01", "mm", "5"});
    QVERIFY(!d.window->comResult->isEnabled());
    QCOMPARE(d.window->lblResult->text(), QStringLiteral("As found: Pass     Adjusted: No     As left: Pass"));
    // Remove takes the current point, here the only one, and the Fail chosen earlier is again the
    // result.
    QTest::mouseClick(d.window->cmdRemovePoint, Qt::LeftButton);
    QVERIFY(d.window->comResult->isEnabled());
    QCOMPARE(d.window->lblResult->text(), QStringLiteral("As found: Fail     Adjusted: No     As left: Fail"));
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::limits_typedAsTolerance_data() {
    QTest::addColumn<QString>("nominal");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("lower"); // as shown afterwards
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("told");
    // ±0.02 about nominal 10 fills both limits, whichever limit column it was typed in: 10 - 0.02
    // = 9.98 and 10 + 0.02 = 10.02.
    QTest::newRow("± in the lower limit") << "10" << int(PointsModel::Lower) << "±0.02"
                                          << "9.98"
                                          << "10.02"
                                          << "";
    QTest::newRow("+- in the upper limit") << "10" << int(PointsModel::Upper) << "+-0.5"
                                           << "9.5"
                                           << "10.5"
                                           << "";
    // -2 ± 1 gives -3 and -1; a blank after the sign is allowed.
    QTest::newRow("+/- with blanks") << "-2" << int(PointsModel::Lower) << "+/- 1"
                                     << "-3"
                                     << "-1"
                                     << "";
    // A plain number sets only the limit it was typed in, and the other limit stays empty.
    QTest::newRow("a plain limit") << "10" << int(PointsModel::Upper) << "10.1"
                                   << ""
                                   << "10.1"
                                   << "";
    // On each refusal both limits stay empty and the message quotes what was typed.
    QTest::newRow("no nominal") << "" << int(PointsModel::Lower) << "±0.02"
                                << ""
                                << ""
                                << "A limit typed as ± a tolerance needs the nominal: type the nominal first.";
    QTest::newRow("a negative tolerance")
        << "10" << int(PointsModel::Lower) << "±-1"
        << ""
        << ""
        << "±-1 is not a tolerance: type the limits as a number, or as ± a number that is not negative (\"±0.02\").";
    QTest::newRow("not a number") << "10" << int(PointsModel::Upper) << "ten"
                                  << ""
                                  << ""
                                  << "ten is not a number.";
}

void TestCalibrationRecordWindow::limits_typedAsTolerance() {
    QFETCH(QString, nominal);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QString, told);
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    d.addPoint({"Length", nominal});
    // The refusal brings one message, so one OK is queued before the typing that will bring it.
    if (!told.isEmpty())
        d.dialogs.answerOk();
    // Typed into the cell's editor whole: a "±" comes from the keyboard's input method, not a key.
    QTableView* table = d.window->tblPoints;
    table->setFocus();
    // The point typed by addPoint is row 0, and the cell to type in is the limit column of the
    // data row.
    table->setCurrentIndex(table->model()->index(0, column));
    QTest::keyClick(table, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(editor && table->isAncestorOf(editor),
             qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("none")));
    // The whole text is set at once instead of typed key by key; see the note above about the "±"
    // sign.
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate takes what was typed once the key press is over.
    QCoreApplication::processEvents();
    QCOMPARE(d.cell(0, PointsModel::Lower), lower);
    QCOMPARE(d.cell(0, PointsModel::Upper), upper);
    if (!told.isEmpty())
        QCOMPARE(d.dialogs.lastMessage().text, told);
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::points_addRemoveAndMove() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    // Three points named only by their measured text, in this order.
    for (const char* name : {"A", "B", "C"})
        d.addPoint({QString::fromLatin1(name)});
    // The order is read from the window's own list of points, by each point's measured text, and
    // not from the table view.
    const auto order = [&d] {
        QStringList names;
        for (const TestPoint& point : d.window->points().points())
            names << point.measured;
        return names;
    };
    QCOMPARE(order(), (QStringList{"A", "B", "C"}));
    QTableView* table = d.window->tblPoints;
    // C in the third row, moved up twice, comes to the top.
    table->setCurrentIndex(table->model()->index(2, 0));
    QTest::mouseClick(d.window->cmdPointUp, Qt::LeftButton);
    QTest::mouseClick(d.window->cmdPointUp, Qt::LeftButton);
    QCOMPARE(order(), (QStringList{"C", "A", "B"}));
    // The point moved stays selected; at the top it goes no further.
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::mouseClick(d.window->cmdPointUp, Qt::LeftButton);
    QCOMPARE(order(), (QStringList{"C", "A", "B"}));
    // Down from the top moves C one place, below A.
    QTest::mouseClick(d.window->cmdPointDown, Qt::LeftButton);
    QCOMPARE(order(), (QStringList{"A", "C", "B"}));
    // A new point goes after the one selected.
    d.addPoint({"D"});
    QCOMPARE(order(), (QStringList{"A", "C", "D", "B"}));
    // Remove takes the current row, here A.
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::mouseClick(d.window->cmdRemovePoint, Qt::LeftButton);
    QCOMPARE(order(), (QStringList{"C", "D", "B"}));
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::paste_spreadsheetRowsBecomePoints() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    // As a spreadsheet copies: tab-separated cells, CR LF line ends, a line end after the last row, a limit as ±.
    QApplication::clipboard()->setText(QStringLiteral("Step 25\t25\t24.998\t25.002\tmm\t25.001\r\n"
                                                      "Step 50\t50\t±0.003\t\tmm\t50.004\t50.001\r\n"));
    d.window->tblPoints->setFocus();
    QTest::keyClick(d.window->tblPoints, Qt::Key_V, Qt::ControlModifier);
    // On an empty table each pasted line becomes a point, its cells taken in column order from the
    // measured name on.
    const QList<TestPoint>& points = d.window->points().points();
    QCOMPARE(points.size(), 2);
    QCOMPARE(points.at(0).measured, QStringLiteral("Step 25"));
    QCOMPARE(points.at(0).upper, std::optional<double>(25.002));
    QCOMPARE(points.at(0).asFound, std::optional<double>(25.001));
    // The first line stops after the as-found reading, so as left stays unset.
    QVERIFY(!points.at(0).asLeft);
    QCOMPARE(points.at(1).lower, std::optional<double>(49.997));
    QCOMPARE(points.at(1).upper, std::optional<double>(50.003));
    QCOMPARE(points.at(1).asLeft, std::optional<double>(50.001));
    // Step 25 found at 25.001 is within its limits. Step 50 found at 50.004 is over 50.003 and
    // fails, then as left at 50.001 passes, so the record is adjusted and passes as left.
    QCOMPARE(d.window->lblResult->text(), QStringLiteral("As found: Fail     Adjusted: Yes     As left: Pass"));
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::paste_readingsIntoTheColumnSelected_andABadCellRefusesAll() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    d.addPoint({"A", "1", "0.9", "1.1"});
    d.addPoint({"B", "2", "1.9", "2.1"});
    QTableView* table = d.window->tblPoints;
    // A column of readings pasted from its first cell on: over the points there, and a third point for the rest.
    table->setCurrentIndex(table->model()->index(0, PointsModel::AsFound));
    QApplication::clipboard()->setText(QStringLiteral("1.05\n2.2\n3\n"));
    QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.window->points().points().size(), 3);
    QCOMPARE(d.cell(0, PointsModel::AsFound), QStringLiteral("1.05"));
    QCOMPARE(d.cell(1, PointsModel::AsFound), QStringLiteral("2.2"));
    // 2.2 is over point B's upper limit of 2.1, so its result turns to Fail as soon as it is
    // pasted.
    QCOMPARE(d.cell(1, PointsModel::Result), QStringLiteral("Fail"));
    QCOMPARE(d.cell(2, PointsModel::AsFound), QStringLiteral("3"));

    // A cell that is not what its column takes: told, and nothing of the paste is taken.
    const QList<TestPoint> before = d.window->points().points();
    table->setCurrentIndex(table->model()->index(0, PointsModel::Nominal));
    QApplication::clipboard()->setText(QStringLiteral("7\t6.9\n8\tabout 8\n"));
    d.dialogs.answerOk();
    QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.dialogs.lastMessage().text,
             QStringLiteral("Line 2 of what was pasted, column \"Lower Limit\": about 8 is not a number. Nothing was "
                            "pasted."));
    QCOMPARE(d.window->points().points().size(), before.size());
    QCOMPARE(d.cell(0, PointsModel::Nominal), QStringLiteral("1"));
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::masters_outsideStandardAddedByEnter_noOtherButtonPressed() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    // Outside is checked before the reference is typed, so the master added next is marked as an
    // outside standard.
    QTest::mouseClick(d.window->chkOutside, Qt::LeftButton);
    d.type(d.window->txtMaster, QStringLiteral("Gauge block set GB-9"));
    QTest::keyClick(d.window->txtMaster, Qt::Key_Return);
    QCOMPARE(d.window->masters().masters().size(), 1);
    QCOMPARE(d.window->masters().masters().at(0).reference, QStringLiteral("Gauge block set GB-9"));
    QVERIFY(d.window->masters().masters().at(0).outside);
    // The field is emptied, ready for the next scan.
    QVERIFY(d.window->txtMaster->text().isEmpty());
    // Its certificate number and due date are typed in the table; a due date that is no date is told.
    QAbstractItemModel* model = d.window->tblMasters->model();
    // setData is called as the table's editor would call it; its return value says whether the
    // value was taken.
    QVERIFY(model->setData(model->index(0, MastersModel::CertificateNo), QStringLiteral("UKAS-0042")));
    // The due date is given in the shown format and kept as a QDate six months on.
    QVERIFY(model->setData(model->index(0, MastersModel::Due), shownDate(today().addMonths(6))));
    QCOMPARE(d.window->masters().masters().at(0).due, std::optional<QDate>(today().addMonths(6)));
    // A text that is no date makes setData return false, and the date set before stays.
    QVERIFY(!model->setData(model->index(0, MastersModel::Due), QStringLiteral("soon")));
    // The same standard scanned again is not listed twice; nothing was saved by the Enter.
    d.type(d.window->txtMaster, QStringLiteral("gauge block set gb-9"));
    QTest::keyClick(d.window->txtMaster, Qt::Key_Return);
    QCOMPARE(d.window->masters().masters().size(), 1);
    // Return only added the master: nothing is stored and Save stays enabled.
    QVERIFY(!d.window->stored());
    QVERIFY(d.window->cmdSave->isEnabled());
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::fields_dateAfterTodayAndBadNumbersToldNothingSaved_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");
    // Tomorrow's date, written as the window shows dates, is refused for lying after today.
    QTest::newRow("tomorrow") << "txtCalibrated" << shownDate(today().addDays(1))
                              << shownDate(today().addDays(1)) +
                                     " is after today: a calibration is recorded once it has been made.";
    QTest::newRow("no date") << "txtCalibrated"
                             << "last week"
                             << "last week is not a date. Type a date such as " + shownDate(today()) + ".";
    // 101 is outside the range from 0 to 100.
    QTest::newRow("humidity over 100")
        << "txtHumidity"
        << "101"
        << "101 is not a relative humidity in %: type a number from 0 to 100, or leave the "
           "field empty.";
    QTest::newRow("temperature no number") << "txtTemperature"
                                           << "warm"
                                           << "warm is not a temperature in °C: type a number from -273.15 to 1000, "
                                              "or leave the field empty.";
}

void TestCalibrationRecordWindow::fields_dateAfterTodayAndBadNumbersToldNothingSaved() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, told);
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    // A result is chosen so that only the typed field stands in the way of the save.
    d.window->comResult->setCurrentIndex(1);
    auto* line = d.window->findChild<QLineEdit*>(field);
    QVERIFY(line);
    d.type(line, typed);
    // A date is checked as the field is left too; the save checks every field again.
    const int times = field == QLatin1String("txtCalibrated") ? 2 : 1;
    d.dialogs.answerOk(times);
    QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
    QCOMPARE(d.dialogs.lastMessage().text, told);
    // The save is refused, so no record is kept.
    QVERIFY(!d.window->stored());
    // Focus goes back to the refused field, so the user can correct it at once.
    QCOMPARE(QApplication::focusWidget(), line);
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::attach_fileCheckedByItsBytes_nameShown() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    QCOMPARE(d.window->lblCertificate->text(), QStringLiteral("No certificate file"));
    // Named as a PDF, but not one: refused by its first bytes.
    d.ws.home.write(QStringLiteral("notes.pdf"), "Calibrated fine.\n");
    // The scripted file dialog returns this path; the refusal that follows needs one OK.
    d.dialogs.answerFile(d.ws.home.filePath(QStringLiteral("notes.pdf")));
    d.dialogs.answerOk();
    QTest::mouseClick(d.window->cmdAttach, Qt::LeftButton);
    QCOMPARE(d.dialogs.lastMessage().text, QStringLiteral("The file notes.pdf is not a PDF or an image (PNG, JPEG or "
                                                          "TIFF): it cannot be the certificate."));
    QCOMPARE(d.window->lblCertificate->text(), QStringLiteral("No certificate file"));
    // A scan whose name says nothing of its kind.
    d.ws.home.write(QStringLiteral("scan-0117"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    d.dialogs.answerFile(d.ws.home.filePath(QStringLiteral("scan-0117")));
    QTest::mouseClick(d.window->cmdAttach, Qt::LeftButton);
    // The file is taken for its bytes and shown by its file name alone.
    QCOMPARE(d.window->lblCertificate->text(), QStringLiteral("scan-0117"));
    // Cancel keeps the file chosen.
    d.dialogs.answerFile(QString());
    QTest::mouseClick(d.window->cmdAttach, Qt::LeftButton);
    QCOMPARE(d.window->lblCertificate->text(), QStringLiteral("scan-0117"));
    // A click on the help label asks the shell for the calibration records topic.
    QTest::mouseClick(d.window->lblHelp, Qt::LeftButton);
    QCOMPARE(d.shell.helpTopics, QStringList{helptopic::kCalibrationRecords});
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::close_unsavedRecordAsksFirst() {
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    // Nothing typed: closed without a question.
    QTest::mouseClick(d.window->cmdClose, Qt::LeftButton);
    QVERIFY(!d.window->isVisible());
    d.open();
    // Anything typed makes the record unsaved.
    d.type(d.window->txtTechnician, QStringLiteral("R. Okafor"));
    // Escape in a field asks before the record typed is given up; No keeps the window.
    d.dialogs.answer(Answer::No);
    QTest::keyClick(d.window->txtTechnician, Qt::Key_Escape);
    // The question's default button is No, so pressing Enter at it keeps the record.
    QCOMPARE(d.dialogs.lastMessage().defaultButton, std::optional<Answer>(Answer::No));
    QVERIFY(d.window->isVisible());
    // Yes gives up the typed record, and the window closes.
    d.dialogs.answer(Answer::Yes);
    QTest::mouseClick(d.window->cmdClose, Qt::LeftButton);
    QVERIFY(!d.window->isVisible());
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::dueList_recordAsksTheShellForTheSelectedGauge() {
    RegisterFile reg(m_db);
    // The register counts slots from 1 in its column names: GaugeNo2 with 6 months is slot index
    // 1, and slot index 0 has a 12-month plan but no gauge reference.
    reg.addRow(
        QVariantMap{{"GaugeID", "PLAN-SET"}, {"IntervalMonths1", 12}, {"GaugeNo2", "PLUG-7"}, {"IntervalMonths2", 6}});
    const qint64 planSet = keyOf(QStringLiteral("PLAN-SET"));
    Workstation ws(QStringLiteral("A"), m_db);
    FakeShell shell(ws.home.path());
    ScriptedDialogs dialogs;
    Calibration due(shell, dialogs, std::make_unique<PdfPagePrinter>(ws.home.filePath(QStringLiteral("d.pdf"))));
    due.show();
    QApplication::setActiveWindow(&due);
    QTest::mouseClick(due.chkDueBefore, Qt::LeftButton);

    // Nothing selected: told, nothing opened.
    dialogs.answerOk();
    QTest::mouseClick(due.cmdRecord, Qt::LeftButton);
    QCOMPARE(dialogs.lastMessage().text,
             QStringLiteral("Select the gauge in the list first, then record its calibration."));
    // The row is found by set key and slot index rather than by text, since the slot without a
    // reference has no gauge number. QFAIL here returns only from the lambda; the test goes on but
    // has already failed.
    const auto select = [&](const QString& gaugeNo, int slot) {
        for (int row = 0; row < due.model().rowCount(); ++row) {
            if (due.model().gauge(row).set == planSet && due.model().gauge(row).slot == slot) {
                due.tblDue->setCurrentIndex(due.model().index(row, 0));
                return;
            }
        }
        QFAIL(qPrintable(gaugeNo));
    };
    select(QStringLiteral("PLUG-7"), 1);
    QTest::mouseClick(due.cmdRecord, Qt::LeftButton);
    // The request goes to the shell as "record <set key>/<slot index>".
    QCOMPARE(shell.calibrationWindows, QStringList{QStringLiteral("record %1/1").arg(planSet)});
    // A planned slot without a gauge reference is listed, but has no gauge to record.
    select(QString(), 0);
    dialogs.answerOk();
    QTest::mouseClick(due.cmdRecord, Qt::LeftButton);
    QCOMPARE(dialogs.lastMessage().text,
             QStringLiteral("Slot 1 of gauge set PLAN-SET holds no gauge reference: give the gauge its reference in "
                            "the Gauges window first."));
    // Still a single request: the refused slot asked for nothing.
    QCOMPARE(shell.calibrationWindows.size(), 1);
    due.close();
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestCalibrationRecordWindow::gauges_keyStoresPendingAndAsksTheShellForTheFocusedSlot() {
    RegisterFile reg(m_db);
    // GaugeNo1 and GaugeNo3 put T-1 and T-3 in slots 0 and 2, and slot 1 has no reference.
    reg.addRow(QVariantMap{{"GaugeID", "TWO"}, {"GaugeNo1", "T-1"}, {"GaugeNo3", "T-3"}});
    RegisterStation<Gauges> a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("TWO"));
    // A location typed and not yet stored goes to the register before the record window is asked for.
    a.type(a.window->txtLocation[2], QStringLiteral("Cabinet 4"));
    QTest::keyClick(a.window->txtLocation[2], Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(a.shell.calibrationWindows, QStringList{QStringLiteral("record %1/2").arg(keyOf(QStringLiteral("TWO")))});
    QCOMPARE(reg.value(QStringLiteral("TWO"), QStringLiteral("Loc3")).toString(), QStringLiteral("Cabinet 4"));

    // The slot field's context menu has the same entry, for its own slot.
    std::unique_ptr<QMenu> menu(a.window->slotMenu(a.window->txtGaugeNo[0], 0));
    QAction* record = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("Record calibration..."))
            record = action;
    }
    QVERIFY(record);
    record->trigger();
    QCOMPARE(a.shell.calibrationWindows.size(), 2);
    QCOMPARE(a.shell.calibrationWindows.at(1), QStringLiteral("record %1/0").arg(keyOf(QStringLiteral("TWO"))));

    // Outside the slots' rows the key says where to stand.
    a.dialogs.answerOk();
    // The list button lies outside every slot row, so Ctrl+R there has no slot to record.
    a.window->cmdUpdateList->setFocus();
    QTest::keyClick(a.window->cmdUpdateList, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(a.dialogs.lastMessage().text.startsWith(QStringLiteral("Put the cursor in the row of the gauge")));
    QCOMPARE(a.shell.calibrationWindows.size(), 2);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordWindow::gauges_slotWithoutReference_toldAndNothingOpened() {
    RegisterStation<Gauges> a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("MIC-SET"));
    // txtLocation[1] is slot index 1, which the message calls slot 2, and MIC-SET holds no gauge
    // reference there.
    a.window->txtLocation[1]->setFocus();
    a.dialogs.answerOk();
    QTest::keyClick(a.window->txtLocation[1], Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(a.dialogs.lastMessage().text,
             QStringLiteral("Slot 2 of gauge set MIC-SET holds no gauge reference: a calibration is recorded for an "
                            "individual gauge. Give it its reference first."));
    QVERIFY(a.shell.calibrationWindows.isEmpty());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordWindow::certificate_pdfHoldsReadingsResultsAndMasters() {
    // The certificate is printed straight from content put together here, without any window or
    // register.
    CertificateContent content;
    content.shop = QStringLiteral("Harbour Precision Ltd");
    content.location = QStringLiteral("Bay 1");
    // The next due date is given apart from the record, and the certificate prints it as given.
    content.nextDue = QDate(2026, 3, 14);
    CalibrationRecord& r = content.record;
    r.key = 17;
    r.identity = QStringLiteral("MIC-SET");
    r.gaugeRef = QStringLiteral("MIC-1");
    r.calibrated = QDate(2025, 3, 14);
    r.technician = QStringLiteral("R. Okafor");
    r.certificateNo = QStringLiteral("CAL-2025-0117");
    r.procedure = QStringLiteral("WI-12 external micrometers");
    r.temperature = 20.5;
    r.humidity = 45;
    r.login = QStringLiteral("rokafor");
    r.station = QStringLiteral("A");
    // Each point gives in turn its measured name, nominal, lower, upper, unit, as-found and
    // as-left values, the same order its line has on the certificate.
    r.points = {{QStringLiteral("Flatness"), 0, -0.001, 0.001, QStringLiteral("mm"), 0.0004, {}},
                {QStringLiteral("Length 25"), 25, 24.998, 25.002, QStringLiteral("mm"), 25.003, 25.001}};
    // Each master gives its reference, whether it is an outside standard, its certificate number
    // and its due date, then further fields.
    r.masters = {{QStringLiteral("GB-7"), false, QStringLiteral("CAL-2024-0901"), QDate(2025, 9, 1), 3, 0, 5},
                 {QStringLiteral("Optical flat OF-2"), true, QStringLiteral("UKAS-77"), QDate(2026, 1, 31), 0, -1, {}}};
    // Worked out from the points: Flatness at 0.0004 is within ±0.001, and Length 25 fails at
    // 25.003 but passes as left at 25.001, so as found Fail, adjusted Yes, as left Pass.
    r.results = *resultsOf(r.points, std::nullopt);
    QTemporaryDir out;
    PdfPagePrinter printer(out.filePath(QStringLiteral("c.pdf")));
    QVERIFY(printCertificate(printer, content).ok());
    const QString text = pdfText(printer.fileName());
    // Each expected line must appear whole in one simplified PDF line; on a failure the whole text
    // is printed.
    for (const QString& expected :
         {QStringLiteral("Harbour Precision Ltd"), QStringLiteral("Calibration Certificate"),
          QStringLiteral("Certificate No: CAL-2025-0117"), QStringLiteral("Gauge: MIC-1"),
          QStringLiteral("Gauge set: MIC-SET, slot 1"), QStringLiteral("Location: Bay 1"),
          QStringLiteral("Calibrated: 14/03/2025"), QStringLiteral("Next due: 14/03/2026"),
          QStringLiteral("Calibrated at: In house"), QStringLiteral("Procedure: WI-12 external micrometers"),
          QStringLiteral("Environment: 20.5 °C, 45 % relative humidity"),
          QStringLiteral("GB-7 This register CAL-2024-0901 01/09/2025"),
          QStringLiteral("Optical flat OF-2 Outside standard UKAS-77 31/01/2026"),
          QStringLiteral("Flatness 0 -0.001 0.001 mm 0.0004 Pass"),
          QStringLiteral("Length 25 25 24.998 25.002 mm 25.003 25.001 Fail, as left Pass"),
          QStringLiteral("As found: Fail Adjusted: Yes As left: Pass"), QStringLiteral("Technician: R. Okafor"),
          QStringLiteral("Approved by")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n--- in ---\n") + text));
}

void TestCalibrationRecordWindow::typeRecord(Desk& d, const QString& found2) {
    d.type(d.window->txtTechnician, QStringLiteral("R. Okafor"));
    // An empty laboratory is typed over whatever the field held.
    d.type(d.window->txtLaboratory, QString());
    d.type(d.window->txtCertificateNo, QStringLiteral("CAL-0117"));
    d.type(d.window->txtProcedure, QStringLiteral("WI-12"));
    d.type(d.window->txtTemperature, QStringLiteral("20.5"));
    d.type(d.window->txtHumidity, QStringLiteral("45"));
    // The limits come from the tolerances: 25 ± 0.002 and 50 ± 0.003, so point 2 passes only for a
    // reading from 49.997 to 50.003.
    d.addPoint({"Length 25", "25", "±0.002", "", "mm", "25.001"});
    d.addPoint({"Length 50", "50", "±0.003", "", "mm", found2});
    // A scanner types the reference and presses Enter.
    d.type(d.window->txtMaster, QStringLiteral("GB-7"));
    QTest::keyClick(d.window->txtMaster, Qt::Key_Return);
    QCOMPARE(d.window->masters().masters().size(), 1);
}

void TestCalibrationRecordWindow::save_storesTheRecordAndSetsTheDateOnlyWhenPassing_data() {
    QTest::addColumn<QString>("found2");
    QTest::addColumn<bool>("passes");
    // 50.003 sits exactly on point 2's upper limit and passes; 50.004 lies past it and fails.
    QTest::newRow("passing") << "50.003" << true;
    QTest::newRow("failing") << "50.004" << false;
}

void TestCalibrationRecordWindow::save_storesTheRecordAndSetsTheDateOnlyWhenPassing() {
    QFETCH(QString, found2);
    QFETCH(bool, passes);
    // Calibrated two months back on a 12-month plan, so the master is in date.
    addMaster(QStringLiteral("GB-7"), today().addMonths(-2));
    RegisterFile reg(m_db);
    // Slot 1 of MIC-SET was last calibrated eleven months back on a 12-month plan. The date is
    // kept so the test can show that a failing record leaves it as it was.
    reg.exec(QStringLiteral("UPDATE Gauges SET IntervalMonths1 = ?, CalDate1 = ? WHERE GaugeID = ?"),
             {12, today().addMonths(-11).toString(Qt::ISODate), QStringLiteral("MIC-SET")});
    const QVariant dateBefore = reg.value(QStringLiteral("MIC-SET"), QStringLiteral("CalDate1"));
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    typeRecord(d, found2);
    // Printing waits until the record is stored.
    QVERIFY(!d.window->cmdPrintCertificate->isEnabled());
    QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
    QVERIFY(d.window->stored());
    QCOMPARE(recordCount(), 1);
    const corvane::CalibrationRecord& stored = *d.window->stored();
    QCOMPARE(stored.results.asLeft, passes ? CalResult::Pass : CalResult::Fail);
    QCOMPARE(stored.masters.size(), 1);
    // The record and both of its points are read back from the register's own tables.
    QCOMPARE(reg.scalar(QStringLiteral("SELECT Technician FROM CalRecords")).toString(), QStringLiteral("R. Okafor"));
    QCOMPARE(reg.scalar(QStringLiteral("SELECT COUNT(*) FROM CalPoints")).toInt(), 2);
    if (passes)
        QCOMPARE(reg.value(QStringLiteral("MIC-SET"), QStringLiteral("CalDate1")).toString(),
                 today().toString(Qt::ISODate));
    else
        QCOMPARE(reg.value(QStringLiteral("MIC-SET"), QStringLiteral("CalDate1")), dateBefore);

    // Shown as stored, with nothing more to save.
    QVERIFY(!d.window->cmdSave->isEnabled());
    QVERIFY(d.window->txtTechnician->isReadOnly());
    QVERIFY(!d.window->cmdAddPoint->isEnabled());
    QVERIFY(!(d.window->tblPoints->model()->flags(d.window->tblPoints->model()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(d.window->cmdPrintCertificate->isEnabled());

    // The certificate: the shop's name asked for once, then kept in the register.
    d.dialogs.answerInput(QStringLiteral("Harbour Precision Ltd"));
    QTest::mouseClick(d.window->cmdPrintCertificate, Qt::LeftButton);
    QTest::mouseClick(d.window->cmdPrintCertificate, Qt::LeftButton);
    // One scripted name answered two prints, and both reached the printer as jobs.
    QCOMPARE(d.pdf->jobsBegun(), 2);
    const QString text = pdfText(d.pdf->fileName());
    for (const QString& expected :
         QStringList{QStringLiteral("Harbour Precision Ltd"), QStringLiteral("Certificate No: CAL-0117"),
                     QStringLiteral("Gauge: MIC-1"), QString(QStringLiteral("Calibrated: ") + shownDate(today())),
                     QString(QStringLiteral("Length 50 50 49.997 50.003 mm ") + found2 + (passes ? " Pass" : " Fail")),
                     QStringLiteral("GB-7 This register"), QStringLiteral("Technician: R. Okafor")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n--- in ---\n") + text));
    // The next due day from the plan, counted from the date the passing record set.
    if (passes)
        QVERIFY(text.contains(QStringLiteral("Next due: ") + shownDate(today().addMonths(12))));
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::save_overdueMasterRefused_nothingStored() {
    // Fourteen months since calibration on a 12-month plan: the master is overdue.
    addMaster(QStringLiteral("GB-7"), today().addMonths(-14));
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    typeRecord(d, QStringLiteral("50"));
    d.dialogs.answerOk();
    QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
    // The refusal names the overdue master.
    QVERIFY2(d.dialogs.lastMessage().text.contains(QStringLiteral("GB-7")), qPrintable(d.dialogs.lastMessage().text));
    QCOMPARE(recordCount(), 0);
    QVERIFY(!d.window->stored());
    QVERIFY(d.window->cmdSave->isEnabled());
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::save_setHeldByAnotherWorkstation_refused() {
    addMaster(QStringLiteral("GB-7"), today().addMonths(-2));
    RegisterFile reg(m_db);
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    typeRecord(d, QStringLiteral("50"));
    // Workstation B takes the lock only after the record is typed, so only the save meets it.
    reg.setLock(QStringLiteral("MIC-SET"), QStringLiteral("B"));
    d.dialogs.answerOk();
    QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
    QVERIFY2(d.dialogs.lastMessage().text.startsWith(QStringLiteral("Record In Use by B Please try Later")),
             qPrintable(d.dialogs.lastMessage().text));
    QCOMPARE(recordCount(), 0);
    // Once the other workstation has let go, the same record is saved.
    reg.setLock(QStringLiteral("MIC-SET"), QVariant());
    // No answer is queued for this save: it goes through without a message.
    QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
    QCOMPARE(recordCount(), 1);
    CORVANE_VERIFY_DIALOGS(d.dialogs);
}

void TestCalibrationRecordWindow::supersede_andStartFromPrevious() {
    addMaster(QStringLiteral("GB-7"), today().addMonths(-2));
    const qint64 set = keyOf(QStringLiteral("MIC-SET"));
    qint64 first = 0;
    {
        Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(set, 0));
        d.open();
        typeRecord(d, QStringLiteral("50.001"));
        QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
        QVERIFY(d.window->stored());
        first = d.window->stored()->key;
    }
    // A correction starts from everything stored, readings included.
    Desk fix(QStringLiteral("A"), m_db, RecordWindow::correcting(first));
    fix.open();
    QCOMPARE(fix.window->txtTechnician->text(), QStringLiteral("R. Okafor"));
    QCOMPARE(fix.window->txtCertificateNo->text(), QStringLiteral("CAL-0117"));
    QCOMPARE(fix.cell(1, PointsModel::AsFound), QStringLiteral("50.001"));
    QCOMPARE(fix.window->masters().masters().size(), 1);
    // Only one reading is changed before the correction is saved.
    fix.typeCell(1, PointsModel::AsFound, QStringLiteral("50.002"));
    QTest::mouseClick(fix.window->cmdSave, Qt::LeftButton);
    QVERIFY(fix.window->stored());
    // The correction stores the first record's key as the record it supersedes, and both records
    // stay in the register.
    QCOMPARE(fix.window->stored()->supersedes, std::optional<qint64>(first));
    QCOMPARE(recordCount(), 2);

    // The next calibration starts from the counting record: its points and limits, readings empty, its masters.
    Desk next(QStringLiteral("A"), m_db, RecordWindow::forGauge(set, 0));
    next.open();
    QTest::mouseClick(next.window->cmdFromPrevious, Qt::LeftButton);
    QCOMPARE(next.window->points().points().size(), 2);
    // 49.997 is the limit worked out from ±0.003 for the first record.
    QCOMPARE(next.cell(1, PointsModel::Lower), QStringLiteral("49.997"));
    QVERIFY(next.cell(1, PointsModel::AsFound).isEmpty());
    QCOMPARE(next.window->masters().masters().size(), 1);
    // No reading has been typed yet, so the message names the first point.
    QCOMPARE(next.window->lblResult->text(), QStringLiteral("Results: point 1 has no reading as found yet."));
    CORVANE_VERIFY_DIALOGS(fix.dialogs);
    CORVANE_VERIFY_DIALOGS(next.dialogs);
}

void TestCalibrationRecordWindow::gauges_heldByThisWorkstation_showsTheDateTheRecordSetWhenActiveAgain() {
    addMaster(QStringLiteral("GB-7"), today().addMonths(-2));
    RegisterFile reg(m_db);
    RegisterStation<Gauges> a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("MIC-SET"));
    // Choosing the set in the Gauges window takes its lock for workstation A.
    QCOMPARE(reg.lockOf(QStringLiteral("MIC-SET")), QStringLiteral("A"));
    // The record window of the same workstation saves under the stamp the Gauges window holds.
    Desk d(QStringLiteral("A"), m_db, RecordWindow::forGauge(keyOf(QStringLiteral("MIC-SET")), 0));
    d.open();
    typeRecord(d, QStringLiteral("50"));
    QTest::mouseClick(d.window->cmdSave, Qt::LeftButton);
    QVERIFY(d.window->stored());
    // The save leaves the lock with A.
    QCOMPARE(reg.lockOf(QStringLiteral("MIC-SET")), QStringLiteral("A"));
    QApplication::setActiveWindow(a.window.get());
    // The Gauges window is activated again, and QTRY_COMPARE keeps processing events until slot
    // 1's date shows today or the wait runs out.
    QTRY_COMPARE(a.window->txtCalibrationDate[0]->text(), shownDate(today()));
    CORVANE_VERIFY_DIALOGS(d.dialogs);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// QTEST_MAIN makes the QApplication these widgets need and runs each private slot as a test.
QTEST_MAIN(TestCalibrationRecordWindow)
#include "tst_calibration_record.moc"
