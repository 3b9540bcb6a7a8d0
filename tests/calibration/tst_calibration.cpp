// SPDX-License-Identifier: MIT
// The Calibration window driven as a user drives it, on a real register: the due list and its filters, intervals
// edited in place under the set's lock (with a second workstation, and with this workstation's own Gauges window),
// printing to PDF and exporting.
#include "calibration/Calibration.h"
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

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::pdfPages;
using corvane::test::RegisterFile;
using corvane::test::RegisterStation;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;
using corvane::test::Workstation;

namespace {

QString heldText(const QString& ref) {
    return QStringLiteral("Record In Use by ") + ref + QStringLiteral(" Please try Later ");
}

QString monthsRefused() {
    return QStringLiteral("The interval in months must be a whole number from 1 to 1200, or empty for none. Nothing "
                          "was stored.");
}

QString usesRefused() {
    return QStringLiteral("The interval in uses must be a whole number from 1 to 1000000000, or empty for none. "
                          "Nothing was stored.");
}

QDate today() {
    return QDate::currentDate();
}

// A calibration date and a months interval that make a gauge fall due on the day (12 months unless the day is one a
// year cannot reach, 29 February).
std::pair<QDate, int> dueOn(const QDate& day) {
    for (int months : {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        if (day.addMonths(-months).addMonths(months) == day)
            return {day.addMonths(-months), months};
    }
    qFatal("no calibration date falls due on %s", qPrintable(day.toString(Qt::ISODate)));
}

// One slot of a gauge set as stored; what is left null is not written.
struct SlotPlan {
    SlotPlan() = default;
    SlotPlan(QString gaugeNo, QString location, QDate calibrated = {}, QVariant use = {}, QVariant useAtCal = {},
             QVariant months = {}, QVariant uses = {})
        : gaugeNo(std::move(gaugeNo)), location(std::move(location)), calibrated(calibrated), use(std::move(use)),
          useAtCal(std::move(useAtCal)), months(std::move(months)), uses(std::move(uses)) {}
    QString gaugeNo;
    QString location;
    QDate calibrated;
    QVariant use;
    QVariant useAtCal;
    QVariant months;
    QVariant uses;
};

// A gauge set with these slots from slot 1 on (an empty SlotPlan leaves a slot empty).
void addSet(RegisterFile& reg, const QString& id, const QList<SlotPlan>& planned) {
    QVariantMap values{{QStringLiteral("GaugeID"), id}};
    for (int i = 0; i < planned.size(); ++i) {
        const SlotPlan& s = planned.at(i);
        const auto put = [&](const char* stem, const QVariant& value) {
            if (!value.isNull() && value.isValid() &&
                !(value.typeId() == QMetaType::QString && value.toString().isEmpty()))
                values[gaugeSlotColumn(stem, i)] = value;
        };
        put("GaugeNo", s.gaugeNo);
        put("Loc", s.location);
        put("CalDate", s.calibrated.isValid() ? QVariant(s.calibrated.toString(Qt::ISODate)) : QVariant());
        put("Use", s.use);
        put(kUseAtCal, s.useAtCal);
        put(kIntervalMonths, s.months);
        put(kIntervalUses, s.uses);
    }
    reg.addRow(values);
}

// The text lines of one page of a PDF with their blanks run together (pdftotext sets runs of blanks out by its own
// reading of the glyph positions).
QStringList pdfPage(const QString& file, int page) {
    QStringList lines = test::pdfPageLines(file, page);
    for (QString& line : lines)
        line = line.simplified();
    return lines;
}

// A Calibration window on a workstation: its own home and reference, or the shell and dialogs of another window of
// the same workstation. Printing goes into a PDF.
struct Desk {
    Desk(Shell& shell, ScriptedDialogs& dialogs) : dialogs(dialogs) {
        auto printer = std::make_unique<PdfPagePrinter>(out.filePath(QStringLiteral("due.pdf")));
        pdf = printer.get();
        window = std::make_unique<Calibration>(shell, dialogs, std::move(printer));
    }
    ~Desk() { window->close(); }

    // Shown and made the active window: its activation reads the list.
    void open() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    DueListModel& model() const { return window->model(); }
    // The column's text of every row shown.
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts << model().index(row, c).data().toString();
        return texts;
    }
    QStringList gaugeNos() const { return column(DueListModel::GaugeNo); }
    int rowOf(const QString& gaugeNo) const { return static_cast<int>(gaugeNos().indexOf(gaugeNo)); }
    QString cell(const QString& gaugeNo, int c) const { return model().index(rowOf(gaugeNo), c).data().toString(); }
    // A row, its columns' texts with blanks run together as the PDF gives them back.
    QString line(int row) const {
        QStringList texts;
        for (int c = 0; c < DueListModel::ColumnCount; ++c) {
            if (const QString text = model().index(row, c).data().toString(); !text.isEmpty())
                texts << text;
        }
        return texts.join(u' ').simplified();
    }
    void find(const QString& text) {
        window->txtFind->setFocus();
        window->txtFind->selectAll();
        QTest::keyClick(window->txtFind, Qt::Key_Delete);
        QTest::keyClicks(window->txtFind, text);
        QTest::keyClick(window->txtFind, Qt::Key_Return);
    }
    void showAll() {
        if (window->chkDueBefore->isChecked())
            QTest::mouseClick(window->chkDueBefore, Qt::LeftButton);
        QVERIFY(!window->chkDueBefore->isChecked());
    }
    // Selects the cell and opens its editor as a user does: by typing the first character over it, or with F2 to
    // change it (typed empty).
    QLineEdit* beginEdit(const QString& gaugeNo, int c, const QString& typed) {
        const int row = rowOf(gaugeNo);
        if (row < 0)
            return nullptr;
        QTableView* table = window->tblDue;
        table->setFocus();
        table->setCurrentIndex(model().index(row, c));
        if (typed.isEmpty())
            QTest::keyClick(table, Qt::Key_F2);
        else
            QTest::keyClicks(table, typed.left(1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && table->isAncestorOf(editor) ? editor : nullptr;
    }
    // Types the rest into the open editor (or empties it) and presses Return.
    void finishEdit(QLineEdit* editor, const QString& typed) {
        if (typed.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(editor, typed.mid(1));
        }
        QCOMPARE(editor->text(), typed);
        // The delegate commits what was typed, and closes the editor, once the key press is over.
        const QPointer<QLineEdit> open = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(open.isNull());
        // A stored interval takes its gauge to its new place once the editor has gone.
        QCoreApplication::processEvents();
    }
    // Selects the cell, types over it (or empties it), and presses Return, as a user edits a cell in place.
    void edit(const QString& gaugeNo, int c, const QString& typed) {
        QLineEdit* editor = beginEdit(gaugeNo, c, typed);
        QVERIFY2(editor, qPrintable(QStringLiteral("no editor opened in the cell of ") + gaugeNo));
        finishEdit(editor, typed);
    }

    ScriptedDialogs& dialogs;
    QTemporaryDir out;
    PdfPagePrinter* pdf = nullptr;
    std::unique_ptr<Calibration> window;
};

// A workstation with only a Calibration window.
struct Station {
    Station(const QString& lock, const QString& db) : ws(lock, db), shell(ws.home.path()), desk(shell, dialogs) {}
    Workstation ws;
    FakeShell shell;
    ScriptedDialogs dialogs;
    Desk desk;
};

bool reddish(const QVariant& background) {
    if (!background.canConvert<QBrush>())
        return false;
    const QColor color = background.value<QBrush>().color();
    return color.isValid() && color.red() > color.green() + 30 && color.red() > color.blue() + 30;
}

} // namespace

class TestCalibrationWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window_hasItsControlsAndHelp();
    void layout_filterRowStaysWhereItIsAsTheCountChanges();
    void list_everyGaugeInDueOrderWithStatusAndOverdueMark();
    void dueBefore_dayChosenLimitsTheList_data();
    void dueBefore_dayChosenLimitsTheList();
    void find_filtersByIdentityGaugeNoOrLocation_data();
    void find_filtersByIdentityGaugeNoOrLocation();
    void refresh_readsChangesAndKeepsTheSelectedGauge();
    void interval_typedInPlaceIsStoredAndGaugeMoves_data();
    void interval_typedInPlaceIsStoredAndGaugeMoves();
    void interval_invalidIsRefusedAndNothingStored_data();
    void interval_invalidIsRefusedAndNothingStored();
    void interval_sameValueTypedOtherwise_storesNothing_data();
    void interval_sameValueTypedOtherwise_storesNothing();
    void interval_setHeldByOtherWorkstation_refusedUntilLetGo();
    void interval_setHeldByOwnGaugesWindow_storedAndItsPendingChangeToo();
    void interval_setDeletedMeanwhile_toldAndListReadAgain();
    void interval_listReadAgainUnderTheEditor_storedOnItsGaugeInItsPlace_data();
    void interval_listReadAgainUnderTheEditor_storedOnItsGaugeInItsPlace();
    void interval_tabToTheNextCell_bothStoredBeforeTheGaugeMoves();
    void interval_changedElsewhereWhileEdited_toldAndNothingStored_data();
    void interval_changedElsewhereWhileEdited_toldAndNothingStored();
    void unusableLockReference_toldAtActivationAndNothingListedUntilSet();
    void records_askedOfTheShellForTheGaugeSelected();
    void print_pagesHoldHeadingAndEveryLineShown();
    void print_emptyListPrintsOnePage();
    void export_writesHeaderAndLinesShownReplacingTheFile();
    void export_cancelWritesNothing();

private:
    void addPlannedSets(RegisterFile& reg);

    std::unique_ptr<TestHome> m_shared;
    QString m_db;
    // The fixture of addPlannedSets: its gauges in due order, and their due days.
    QDate m_dueA1;
    QDate m_dueB3;
};

void TestCalibrationWindow::init() {
    m_shared = std::make_unique<TestHome>();
    m_db = corvane::test::newRegister(*m_shared);
}

void TestCalibrationWindow::cleanup() {
    QApplication::closeAllWindows();
    m_shared.reset();
}

// Four sets whose gauges, in due order, are
//   B1 overdue, never calibrated;   A1 overdue a month ago;          C2 overdue by uses (110 of 100);
//   D1 due today (not overdue);     B3 due in 10 days;               C1 due in 11 months;
//   C4 planned by uses (50 of 100); A2 no plan.
void TestCalibrationWindow::addPlannedSets(RegisterFile& reg) {
    const QDate calA1 = today().addMonths(-13);
    m_dueA1 = calA1.addMonths(12);
    const auto [calB3, monthsB3] = dueOn(today().addDays(10));
    m_dueB3 = today().addDays(10);
    const auto [calD1, monthsD1] = dueOn(today());
    const QDate lastMonth = today().addMonths(-1);
    addSet(reg, QStringLiteral("G-A"),
           {{"A1", "Bay 1", calA1, 3, 0, 12, {}}, {"A2", "Bay 2", today().addMonths(-2), 5, {}, {}, {}}});
    addSet(reg, QStringLiteral("G-B"),
           {{"B1", "Bay 1", {}, {}, {}, 6, {}}, {}, {"B3", "Store 7", calB3, {}, {}, monthsB3, {}}});
    addSet(reg, QStringLiteral("G-C"),
           {{"C1", "Cab 2", lastMonth, {}, {}, 12, {}},
            {"C2", "Cab 2", lastMonth, 150, 40, {}, 100},
            {},
            {"C4", "Cab 4", lastMonth, 50, {}, {}, 100}});
    addSet(reg, QStringLiteral("G-D"), {{"D1", "Bay 9", calD1, {}, {}, monthsD1, {}}});
}

void TestCalibrationWindow::window_hasItsControlsAndHelp() {
    Station a(QStringLiteral("A"), m_db);
    Calibration& w = *a.desk.window;
    QCOMPARE(w.objectName(), QStringLiteral("Calibration"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Calibration"));
    for (const char* name : {"txtFind", "chkDueBefore", "datDueBefore", "lblCount", "tblDue", "cmdRecords",
                             "cmdRefresh", "cmdPrint", "cmdExport", "cmdClose"})
        QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
    QVERIFY(w.chkDueBefore->isChecked());
    QCOMPARE(w.datDueBefore->date(), today().addDays(30));
    QStringList headings;
    for (int c = 0; c < DueListModel::ColumnCount; ++c)
        headings << w.tblDue->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, (QStringList{"Gauge Identity", "Gauge No", "Location", "Calibration Date", "Interval Months",
                                    "Interval Uses", "Due Date", "Uses Since", "Status"}));
    a.desk.open();
    QTest::mouseClick(w.lblHelp, Qt::LeftButton);
    QCOMPARE(a.shell.helpTopics, QStringList{helptopic::kCalibration});
    QTest::mouseClick(w.cmdClose, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::list_everyGaugeInDueOrderWithStatusAndOverdueMark() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();

    // "Due before" in 30 days: the overdue gauges and those due before the day.
    QCOMPARE(d.gaugeNos(), (QStringList{"B1", "A1", "C2", "D1", "B3"}));
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("5 of 8 gauges"));

    d.showAll();
    QVERIFY(!d.window->datDueBefore->isEnabled());
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("8 gauges"));
    QCOMPARE(d.gaugeNos(), (QStringList{"B1", "A1", "C2", "D1", "B3", "C1", "C4", "A2"}));
    QCOMPARE(d.column(DueListModel::Identity), (QStringList{"G-B", "G-A", "G-C", "G-D", "G-B", "G-C", "G-C", "G-A"}));
    QCOMPARE(d.column(DueListModel::Location),
             (QStringList{"Bay 1", "Bay 1", "Cab 2", "Bay 9", "Store 7", "Cab 2", "Cab 4", "Bay 2"}));
    QCOMPARE(d.column(DueListModel::Status),
             (QStringList{"Overdue", "Overdue", "Overdue", "Due soon", "Due soon", "Planned", "Planned", "No plan"}));
    QCOMPARE(d.cell(QStringLiteral("A1"), DueListModel::Calibrated), localetext::formatDate(today().addMonths(-13)));
    QCOMPARE(d.cell(QStringLiteral("A1"), DueListModel::DueDate), localetext::formatDate(m_dueA1));
    QCOMPARE(d.cell(QStringLiteral("B1"), DueListModel::DueDate), QString());
    QCOMPARE(d.cell(QStringLiteral("B3"), DueListModel::DueDate), localetext::formatDate(m_dueB3));
    QCOMPARE(d.cell(QStringLiteral("C2"), DueListModel::Uses), QStringLiteral("100"));
    // Uses since the calibration: counted from the use at calibration, or from 0 when that is not known.
    QCOMPARE(d.column(DueListModel::UsesSince), (QStringList{"0", "3", "110", "0", "0", "0", "50", "5"}));

    // The overdue rows, and only they, are marked red in every column.
    for (int row = 0; row < d.model().rowCount(); ++row) {
        const bool overdue = d.model().index(row, DueListModel::Status).data().toString() == QLatin1String("Overdue");
        for (int c = 0; c < DueListModel::ColumnCount; ++c) {
            QVERIFY2(reddish(d.model().index(row, c).data(Qt::BackgroundRole)) == overdue,
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(c)));
        }
    }
    // Only the interval cells can be edited.
    for (int c = 0; c < DueListModel::ColumnCount; ++c) {
        const bool editable = d.model().flags(d.model().index(0, c)) & Qt::ItemIsEditable;
        QCOMPARE(editable, c == DueListModel::Months || c == DueListModel::Uses);
    }
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::dueBefore_dayChosenLimitsTheList_data() {
    QTest::addColumn<int>("days"); // the day chosen, from today
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("statuses");
    // A gauge due on the day chosen is not due before it; overdue gauges are listed whatever the day.
    QTest::newRow("the day after B3 is due") << 11 << QStringList{"B1", "A1", "C2", "D1", "B3"}
                                             << QStringList{"Overdue", "Overdue", "Overdue", "Due soon", "Due soon"};
    QTest::newRow("the day B3 is due") << 10 << QStringList{"B1", "A1", "C2", "D1"}
                                       << QStringList{"Overdue", "Overdue", "Overdue", "Due soon"};
    QTest::newRow("tomorrow") << 1 << QStringList{"B1", "A1", "C2", "D1"}
                              << QStringList{"Overdue", "Overdue", "Overdue", "Due soon"};
    QTest::newRow("today") << 0 << QStringList{"B1", "A1", "C2"} << QStringList{"Overdue", "Overdue", "Overdue"};
    QTest::newRow("a week ago") << -7 << QStringList{"B1", "A1", "C2"} << QStringList{"Overdue", "Overdue", "Overdue"};
}

void TestCalibrationWindow::dueBefore_dayChosenLimitsTheList() {
    QFETCH(int, days);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, statuses);
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    // Chosen in the calendar, as the field's popup does.
    d.window->datDueBefore->setDate(today().addDays(days));
    QCOMPARE(d.gaugeNos(), listed);
    QCOMPARE(d.column(DueListModel::Status), statuses);
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("%1 of 8 gauges").arg(listed.size()));
    // Unchecked, every gauge; checked again, the same day's list.
    d.showAll();
    QCOMPARE(d.model().rowCount(), 8);
    QTest::mouseClick(d.window->chkDueBefore, Qt::LeftButton);
    QVERIFY(d.window->datDueBefore->isEnabled());
    QCOMPARE(d.gaugeNos(), listed);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::layout_filterRowStaysWhereItIsAsTheCountChanges() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    const auto places = [&d] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return QList<QRect>{d.window->txtFind->geometry(), d.window->chkDueBefore->geometry(),
                            d.window->datDueBefore->geometry()};
    };
    const QList<QRect> before = places();
    const QString count = d.window->lblCount->text();
    d.showAll();
    QVERIFY(d.window->lblCount->text() != count);
    QCOMPARE(places(), before);
    d.find(QStringLiteral("nothing holds this"));
    QCOMPARE(places(), before);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::find_filtersByIdentityGaugeNoOrLocation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    // clang-format off
    QTest::newRow("identity, other letter case")  << "g-alpha" << QStringList{"AL-1", "AL-2"};
    QTest::newRow("part of a gauge number")       << "l-2"     << QStringList{"AL-2"};
    QTest::newRow("location, other letter case")  << "STORE"   << QStringList{"BE-1"};
    QTest::newRow("a percent sign is itself")     << "50%"     << QStringList{"50%-R"};
    QTest::newRow("an underscore is itself")      << "P_1"     << QStringList{"P_1"};
    QTest::newRow("a backslash is itself")        << "Q\\"     << QStringList{"Q\\2"};
    QTest::newRow("nothing holds it")             << "zz"      << QStringList{};
    QTest::newRow("empty: every gauge")           << ""
                                                  << QStringList{"AL-1", "AL-2", "BE-1", "50%-R", "5000-R", "P_1",
                                                                 "P21", "Q\\2", "Q2"};
    // clang-format on
}

void TestCalibrationWindow::find_filtersByIdentityGaugeNoOrLocation() {
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    RegisterFile reg(m_db);
    // No plans: every gauge in stored order, set by set.
    addSet(reg, QStringLiteral("G-Alpha"), {{"AL-1", "Bay 1"}, {"AL-2", "Bay 2"}});
    addSet(reg, QStringLiteral("G-Beta"), {{"BE-1", "Store 3"}});
    addSet(reg, QStringLiteral("G-Gamma"), {{"50%-R", "Bay 4"}, {"5000-R", "Bay 4"}});
    addSet(reg, QStringLiteral("G-Delta"), {{"P_1", "Bay 5"}, {"P21", "Bay 5"}, {"Q\\2", "Bay 5"}, {"Q2", "Bay 5"}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    QCOMPARE(d.model().rowCount(), 9);
    d.find(text);
    QCOMPARE(d.gaugeNos(), listed);
    QCOMPARE(d.window->lblCount->text(),
             listed.size() == 1 ? QStringLiteral("1 gauge") : QStringLiteral("%1 gauges").arg(listed.size()));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::refresh_readsChangesAndKeepsTheSelectedGauge() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    d.window->tblDue->setCurrentIndex(d.model().index(d.rowOf(QStringLiteral("C1")), DueListModel::Status));
    // Another workstation calibrates C1 long ago, and adds a set.
    reg.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = ? WHERE GaugeID = 'G-C'"),
             {today().addYears(-3).toString(Qt::ISODate)});
    addSet(reg, QStringLiteral("G-E"), {{"E1", "Bay 1"}});
    QTest::mouseClick(d.window->cmdRefresh, Qt::LeftButton);
    QCOMPARE(d.gaugeNos(), (QStringList{"B1", "C1", "A1", "C2", "D1", "B3", "C4", "A2", "E1"}));
    QCOMPARE(d.window->tblDue->currentIndex().row(), 1);
    QCOMPARE(d.cell(QStringLiteral("C1"), DueListModel::Status), QStringLiteral("Overdue"));
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("9 gauges"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_typedInPlaceIsStoredAndGaugeMoves_data() {
    QTest::addColumn<QString>("gaugeNo");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");    // the column of the slot
    QTest::addColumn<QVariant>("value");    // what it holds after
    QTest::addColumn<QStringList>("order"); // the list after
    QTest::addColumn<QString>("status");
    const int months = DueListModel::Months;
    const int uses = DueListModel::Uses;
    // N1: calibrated 3 months ago, no plan, 15 uses since; N2: 12 months, due in 10 months.
    QTest::newRow("months on a gauge without plan, run out")
        << "N1" << months << "2"
        << "IntervalMonths1" << QVariant(2.0) << QStringList{"N1", "N2"} << "Overdue";
    QTest::newRow("months not run out") << "N1" << months << "120"
                                        << "IntervalMonths1" << QVariant(120.0) << QStringList{"N2", "N1"} << "Planned";
    QTest::newRow("uses reached") << "N1" << uses << "15"
                                  << "IntervalUses1" << QVariant(15.0) << QStringList{"N1", "N2"} << "Overdue";
    QTest::newRow("uses not reached, after every dated plan")
        << "N1" << uses << "1000"
        << "IntervalUses1" << QVariant(1000.0) << QStringList{"N2", "N1"} << "Planned";
    QTest::newRow("emptied months is no plan")
        << "N2" << months << ""
        << "IntervalMonths2" << QVariant() << QStringList{"N1", "N2"} << "No plan";
    QTest::newRow("months shortened to overdue")
        << "N2" << months << "1"
        << "IntervalMonths2" << QVariant(1.0) << QStringList{"N2", "N1"} << "Overdue";
}

void TestCalibrationWindow::interval_typedInPlaceIsStoredAndGaugeMoves() {
    QFETCH(QString, gaugeNo);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QVariant, value);
    QFETCH(QStringList, order);
    QFETCH(QString, status);
    RegisterFile reg(m_db);
    addSet(
        reg, QStringLiteral("G-1"),
        {{"N1", "Bay 1", today().addMonths(-3), 15, 0, {}, {}}, {"N2", "Bay 2", today().addMonths(-2), 4, 0, 12, {}}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    QCOMPARE(d.gaugeNos(), (QStringList{"N2", "N1"}));
    d.edit(gaugeNo, column, typed);
    if (value.isNull())
        QVERIFY(reg.isNull(QStringLiteral("G-1"), stored));
    else
        QCOMPARE(reg.value(QStringLiteral("G-1"), stored).toDouble(), value.toDouble());
    QCOMPARE(d.gaugeNos(), order);
    QCOMPARE(d.window->tblDue->currentIndex().row(), d.rowOf(gaugeNo));
    QCOMPARE(d.cell(gaugeNo, column), typed);
    QCOMPARE(d.cell(gaugeNo, DueListModel::Status), status);
    // What the list shows is what the register now says.
    const QStringList shown = d.column(DueListModel::Status);
    QTest::mouseClick(d.window->cmdRefresh, Qt::LeftButton);
    QCOMPARE(d.gaugeNos(), order);
    QCOMPARE(d.column(DueListModel::Status), shown);
    // Nothing else of the set was written, and no stamp was taken or left.
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QString());
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), 15.0);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_invalidIsRefusedAndNothingStored_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");
    const int months = DueListModel::Months;
    const int uses = DueListModel::Uses;
    QTest::newRow("months: letters") << months << "abc" << monthsRefused();
    QTest::newRow("months: zero") << months << "0" << monthsRefused();
    QTest::newRow("months: a fraction") << months << "1.5" << monthsRefused();
    QTest::newRow("months: negative") << months << "-6" << monthsRefused();
    QTest::newRow("months: beyond the largest") << months << "1201" << monthsRefused();
    QTest::newRow("uses: letters") << uses << "ten" << usesRefused();
    QTest::newRow("uses: zero") << uses << "0" << usesRefused();
    QTest::newRow("uses: a fraction") << uses << "2.5" << usesRefused();
}

void TestCalibrationWindow::interval_invalidIsRefusedAndNothingStored() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, told);
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), {{"N1", "Bay 1", today().addMonths(-1), 4, 0, 12, 50}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    const QString before = d.cell(QStringLiteral("N1"), column);
    a.dialogs.answerOk();
    d.edit(QStringLiteral("N1"), column, typed);
    QCOMPARE(a.dialogs.messageTexts(), QStringList{told});
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Calibration Interval"));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 12.0);
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalUses1")).toDouble(), 50.0);
    QCOMPARE(d.cell(QStringLiteral("N1"), column), before);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_sameValueTypedOtherwise_storesNothing_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::newRow("months with a decimal") << int(DueListModel::Months) << "12.0";
    QTest::newRow("months with a sign") << int(DueListModel::Months) << "+12";
    QTest::newRow("months with a leading zero") << int(DueListModel::Months) << "012";
    QTest::newRow("uses with a decimal") << int(DueListModel::Uses) << "100.0";
}

void TestCalibrationWindow::interval_sameValueTypedOtherwise_storesNothing() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), {{"N1", "Bay 1", today().addMonths(-1), 4, 0, 12, 100}});
    // Held elsewhere: a store would be refused, and told.
    reg.setLock(QStringLiteral("G-1"), QStringLiteral("B"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    d.edit(QStringLiteral("N1"), column, typed);
    QCOMPARE(d.cell(QStringLiteral("N1"), column),
             column == DueListModel::Months ? QStringLiteral("12") : QStringLiteral("100"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_setHeldByOtherWorkstation_refusedUntilLetGo() {
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), {{"N1", "Bay 1", today().addMonths(-1), 4, 0, 12, {}}});
    addSet(reg, QStringLiteral("G-2"), {{"M1", "Bay 2"}});
    RegisterStation<Gauges> b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-1"));
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QStringLiteral("B"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();

    a.dialogs.answerOk();
    d.edit(QStringLiteral("N1"), DueListModel::Months, QStringLiteral("3"));
    const Message told = a.dialogs.lastMessage();
    QCOMPARE(told.text, heldText(QStringLiteral("B")));
    QCOMPARE(told.title, QStringLiteral("Record Lock"));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 12.0);
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QStringLiteral("B"));
    QCOMPARE(d.cell(QStringLiteral("N1"), DueListModel::Months), QStringLiteral("12"));
    // A set nobody holds is stored meanwhile.
    d.edit(QStringLiteral("M1"), DueListModel::Uses, QStringLiteral("40"));
    QCOMPARE(reg.value(QStringLiteral("G-2"), QStringLiteral("IntervalUses1")).toDouble(), 40.0);

    // B lets the set go: the same change is stored now, and B's window has written nothing over it.
    b.window->cmdClose->click();
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QString());
    QApplication::setActiveWindow(d.window.get());
    QVERIFY(QTest::qWaitForWindowActive(d.window.get()));
    d.edit(QStringLiteral("N1"), DueListModel::Months, QStringLiteral("3"));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 3.0);
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QString());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    CORVANE_VERIFY_DIALOGS(b.dialogs);
}

void TestCalibrationWindow::interval_setHeldByOwnGaugesWindow_storedAndItsPendingChangeToo() {
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), {{"N1", "Bay 1", today().addMonths(-1), 4, 0, {}, {}}});
    addSet(reg, QStringLiteral("G-2"), {{"M1", "Bay 2"}});
    // Workstation A's Gauges window holds G-1 with a use count typed and not yet stored.
    RegisterStation<Gauges> a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    a.type(a.window->txtUse[0], QStringLiteral("9"));
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QStringLiteral("A"));

    // A's Calibration window stores an interval of the set its own Gauges window holds.
    Desk d(a.shell, a.dialogs);
    d.open();
    d.showAll();
    d.edit(QStringLiteral("N1"), DueListModel::Months, QStringLiteral("6"));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 6.0);
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QStringLiteral("A"));
    QCOMPARE(d.cell(QStringLiteral("N1"), DueListModel::Status), QStringLiteral("Planned"));

    // Back in the Gauges window, its change is stored with the next set chosen; the interval stays.
    QApplication::setActiveWindow(a.window.get());
    QVERIFY(QTest::qWaitForWindowActive(a.window.get()));
    a.choose(QStringLiteral("G-2"));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), 9.0);
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 6.0);
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QString());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_setDeletedMeanwhile_toldAndListReadAgain() {
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), {{"N1", "Bay 1", today().addMonths(-1), 4, 0, 12, {}}, {"N2", "Bay 1"}});
    addSet(reg, QStringLiteral("G-2"), {{"M1", "Bay 2"}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    QCOMPARE(d.gaugeNos(), (QStringList{"N1", "N2", "M1"}));
    reg.exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = 'G-1'"));

    a.dialogs.answerOk();
    d.edit(QStringLiteral("N1"), DueListModel::Months, QStringLiteral("3"));
    // Told as it is, whoever deleted the set: no blame on another workstation.
    const Message told = a.dialogs.lastMessage();
    QCOMPARE(told.title, QStringLiteral("Record Deleted"));
    QCOMPARE(told.text, QStringLiteral("The gauge set G-1 no longer exists in the register. Nothing was stored."));
    QTRY_COMPARE(d.gaugeNos(), QStringList{"M1"});
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("1 gauge"));
    QCOMPARE(reg.count(), 1);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_listReadAgainUnderTheEditor_storedOnItsGaugeInItsPlace_data() {
    QTest::addColumn<QString>("readBy");
    QTest::newRow("activation") << "activation";
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("find text") << "find";
}

void TestCalibrationWindow::interval_listReadAgainUnderTheEditor_storedOnItsGaugeInItsPlace() {
    QFETCH(QString, readBy);
    RegisterFile reg(m_db);
    // 40 sets of one gauge each, R00 to R39 due on the 40 days from tomorrow: the list in that order.
    reg.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 40; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const auto [calibrated, months] = dueOn(today().addDays(1 + i));
        addSet(reg, QStringLiteral("S-") + n, {{"R" + n, "Bay 1", calibrated, 0, 0, months, {}}});
    }
    reg.exec(QStringLiteral("COMMIT"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.window->resize(900, 420);
    d.open();
    d.showAll();
    QTableView* table = d.window->tblDue;
    QCOMPARE(d.rowOf(QStringLiteral("R20")), 20);
    // R20 stands in the fourth line of the table.
    table->doItemsLayout();
    table->scrollTo(d.model().index(17, 0), QAbstractItemView::PositionAtTop);
    const int top = table->rowViewportPosition(20);
    QCOMPARE(top, 3 * table->rowHeight(20));
    QVERIFY2(table->viewport()->height() > 8 * table->rowHeight(20), "the table shows too few lines");

    // The user begins to type a uses interval for R20; meanwhile another workstation makes R21 to R25 overdue, and
    // the list is read again before the user has finished: five gauges go ahead of R20, and R15 comes under the
    // editor's line.
    QLineEdit* editor = d.beginEdit(QStringLiteral("R20"), DueListModel::Uses, QStringLiteral("36"));
    QVERIFY(editor);
    reg.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = ? WHERE GaugeID BETWEEN 'S-21' AND 'S-25'"),
             {today().addYears(-3).toString(Qt::ISODate)});
    if (readBy == QLatin1String("activation"))
        d.window->activate();
    else if (readBy == QLatin1String("refresh"))
        d.window->cmdRefresh_Click();
    else
        d.window->txtFind_Change();
    QCOMPARE(QApplication::focusWidget(), editor);
    d.finishEdit(editor, QStringLiteral("36"));

    // Stored on R20 and on no other gauge.
    QCOMPARE(reg.value(QStringLiteral("S-20"), QStringLiteral("IntervalUses1")).toDouble(), 36.0);
    QCOMPARE(reg.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE IntervalUses1 IS NOT NULL")).toInt(), 1);
    // The list is read again now: R21 to R25 lead it, R20 follows them, selected, on the line where it stood.
    QCOMPARE(d.gaugeNos().mid(0, 6), (QStringList{"R21", "R22", "R23", "R24", "R25", "R00"}));
    const int row = d.rowOf(QStringLiteral("R20"));
    QCOMPARE(row, 25);
    QCOMPARE(d.cell(QStringLiteral("R20"), DueListModel::Uses), QStringLiteral("36"));
    QCOMPARE(table->currentIndex().row(), row);
    QCOMPARE(table->rowViewportPosition(row), top);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_tabToTheNextCell_bothStoredBeforeTheGaugeMoves() {
    RegisterFile reg(m_db);
    addSet(
        reg, QStringLiteral("G-1"),
        {{"N1", "Bay 1", today().addMonths(-3), 15, 0, {}, {}}, {"N2", "Bay 2", today().addMonths(-2), 4, 0, 12, {}}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    QCOMPARE(d.gaugeNos(), (QStringList{"N2", "N1"}));
    // Months for N1 (overdue at once: it will lead the list), then Tab to its uses while it still stands there.
    QLineEdit* months = d.beginEdit(QStringLiteral("N1"), DueListModel::Months, QStringLiteral("2"));
    QVERIFY(months);
    QTest::keyClick(months, Qt::Key_Tab);
    QCoreApplication::processEvents();
    auto* uses = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(uses && uses != months && d.window->tblDue->isAncestorOf(uses));
    QCOMPARE(d.gaugeNos(), (QStringList{"N2", "N1"}));
    QTest::keyClicks(uses, QStringLiteral("9"));
    d.finishEdit(uses, QStringLiteral("9"));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 2.0);
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalUses1")).toDouble(), 9.0);
    QVERIFY(reg.isNull(QStringLiteral("G-1"), QStringLiteral("IntervalUses2")));
    QCOMPARE(d.gaugeNos(), (QStringList{"N1", "N2"}));
    QCOMPARE(d.window->tblDue->currentIndex().row(), 0);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::interval_changedElsewhereWhileEdited_toldAndNothingStored_data() {
    QTest::addColumn<bool>("readAgain"); // the list read again while the editor is open
    QTest::newRow("list not read again") << false;
    QTest::newRow("list read again under the editor") << true;
}

void TestCalibrationWindow::interval_changedElsewhereWhileEdited_toldAndNothingStored() {
    QFETCH(bool, readAgain);
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), {{"N1", "Bay 1", today().addMonths(-1), 4, 0, 12, {}}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.showAll();
    QLineEdit* editor = d.beginEdit(QStringLiteral("N1"), DueListModel::Months, QStringLiteral("24"));
    QVERIFY(editor);
    // Another workstation sets the interval the user is changing.
    reg.exec(QStringLiteral("UPDATE Gauges SET IntervalMonths1 = 6 WHERE GaugeID = 'G-1'"));
    if (readAgain)
        d.window->cmdRefresh_Click();
    a.dialogs.answerOk();
    d.finishEdit(editor, QStringLiteral("24"));
    const Message told = a.dialogs.lastMessage();
    QCOMPARE(told.title, QStringLiteral("Record Changed"));
    QCOMPARE(told.text, QStringLiteral("The interval in months of gauge N1 of set G-1 was changed since the list "
                                       "showed it. Nothing was stored; the list now shows what is stored."));
    QCOMPARE(reg.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 6.0);
    QTRY_COMPARE(d.cell(QStringLiteral("N1"), DueListModel::Months), QStringLiteral("6"));
    QCOMPARE(d.window->tblDue->currentIndex().row(), d.rowOf(QStringLiteral("N1")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::unusableLockReference_toldAtActivationAndNothingListedUntilSet() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("ABCD"), m_db);
    Desk& d = a.desk;
    a.dialogs.answerOk();
    d.open();
    QCOMPARE(a.dialogs.shown().size(), 1);
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Lock Reference"));
    QCOMPARE(d.model().rowCount(), 0);
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("0 gauges"));
    // Nothing to read, nothing told again until the next activation.
    QTest::mouseClick(d.window->cmdRefresh, Qt::LeftButton);
    d.find(QStringLiteral("G"));
    QCOMPARE(d.model().rowCount(), 0);
    QCOMPARE(a.dialogs.shown().size(), 1);

    a.ws.home.write(homefile::kLockReference, "A\r\n");
    d.window->activate();
    d.find(QString());
    QCOMPARE(d.gaugeNos(), (QStringList{"B1", "A1", "C2", "D1", "B3"}));
    QCOMPARE(a.dialogs.shown().size(), 1);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::records_askedOfTheShellForTheGaugeSelected() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("A"), m_db);
    a.desk.open();
    a.desk.showAll();
    Calibration& w = *a.desk.window;
    a.dialogs.answerOk();
    QTest::mouseClick(w.cmdRecords, Qt::LeftButton);
    QCOMPARE(a.dialogs.lastMessage().text, QStringLiteral("Select a gauge in the list first."));
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Calibration Records"));
    QVERIFY(a.shell.calibrationWindows.isEmpty());

    w.tblDue->setCurrentIndex(a.desk.model().index(a.desk.rowOf(QStringLiteral("C2")), 0));
    QTest::mouseClick(w.cmdRecords, Qt::LeftButton);
    const qint64 setC = reg.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = 'G-C'")).toLongLong();
    QCOMPARE(a.shell.calibrationWindows, QStringList{QStringLiteral("records %1/1").arg(setC)});
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::print_pagesHoldHeadingAndEveryLineShown() {
    RegisterFile reg(m_db);
    // 100 sets of three gauges, one of each set overdue, so a page cannot hold them.
    const QDate longAgo = today().addYears(-2);
    reg.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 100; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        addSet(reg, QStringLiteral("G-") + n,
               {{"O" + n, "Bay 1", longAgo, 2, 0, 12, {}},
                {"P" + n, "Bay 2", today(), {}, {}, 12, {}},
                {"Q" + n, "Bay 3"}});
    }
    reg.exec(QStringLiteral("COMMIT"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    const QString scope = QStringLiteral("Overdue or due before ") + localetext::formatDate(today().addDays(30));

    // Prints, and gives the pages' lines after their two heading lines; each page must begin with its heading,
    // naming the page, today and what the list holds, then the column heading.
    const auto printed = [&d](const QString& listed, int& pages) {
        QTest::mouseClick(d.window->cmdPrint, Qt::LeftButton);
        const QString file = d.pdf->fileName();
        pages = pdfPages(file);
        QStringList lines;
        for (int page = 1; page <= pages; ++page) {
            const QStringList text = pdfPage(file, page);
            const QString heading = QStringLiteral("Calibration Due List Page %1 %2 %3")
                                        .arg(QString::number(page), localetext::formatDate(today()), listed);
            [&] {
                QVERIFY2(text.size() >= 2, qPrintable(QStringLiteral("page %1: %2").arg(page).arg(text.join(u'|'))));
                QCOMPARE(text.at(0), heading.simplified());
                QVERIFY2(text.at(1).startsWith(QStringLiteral("Gauge Identity Gauge No Location ")),
                         qPrintable(text.at(1)));
            }();
            if (QTest::currentTestFailed())
                return QStringList();
            lines << text.mid(2);
        }
        return lines;
    };
    const auto shownLines = [&d] {
        QStringList lines;
        for (int row = 0; row < d.model().rowCount(); ++row)
            lines << d.line(row);
        return lines;
    };

    // Due before in 30 days: the 100 overdue gauges.
    int duePages = 0;
    const QStringList dueLines = printed(scope, duePages);
    QVERIFY2(duePages > 1, qPrintable(QString::number(duePages)));
    QCOMPARE(dueLines, shownLines());
    QCOMPARE(d.pdf->jobsBegun(), 1);

    // Every gauge: three times the lines, more pages.
    d.showAll();
    int allPages = 0;
    const QStringList allLines = printed(QStringLiteral("Every gauge"), allPages);
    QVERIFY2(allPages > duePages, qPrintable(QStringLiteral("%1 pages, %2 before").arg(allPages).arg(duePages)));
    QCOMPARE(allLines.size(), 300);
    QCOMPARE(allLines, shownLines());

    // The find text is named in the heading.
    d.find(QStringLiteral("g-007"));
    int foundPages = 0;
    const QStringList foundLines = printed(QStringLiteral("Every gauge, holding \"g-007\""), foundPages);
    QCOMPARE(foundPages, 1);
    QCOMPARE(foundLines, shownLines());
    QCOMPARE(foundLines.size(), 3);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::print_emptyListPrintsOnePage() {
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    QTest::mouseClick(d.window->cmdPrint, Qt::LeftButton);
    QCOMPARE(pdfPages(d.pdf->fileName()), 1);
    const QStringList lines = pdfPage(d.pdf->fileName(), 1);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Calibration Due List Page 1 ")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Gauge Identity Gauge No Location")), qPrintable(lines.at(1)));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::export_writesHeaderAndLinesShownReplacingTheFile() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    addSet(reg, QStringLiteral("G-E"), {{"E1", "Bay 1, left", {}, {}, {}, 3, {}}});
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    const QString path = a.ws.home.filePath(QStringLiteral("due.csv"));
    // An older, longer file: nothing of it is left.
    a.ws.home.write(QStringLiteral("due.csv"), QByteArray(20000, 'x'));

    a.dialogs.answerSaveFile(path, ScriptedDialogs::Replace::Yes);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    const FileRequest asked = a.dialogs.shown().first().file;
    QCOMPARE(asked.title, QStringLiteral("Export Calibration Due List"));
    QCOMPARE(asked.fileName, QStringLiteral("CalibrationDue.csv"));
    QCOMPARE(asked.initialFolder, a.ws.home.path());
    QCOMPARE(asked.filterPattern, QStringLiteral("*.csv"));

    // The rows shown, as the table shows them, each field followed by a comma.
    QStringList expected{QStringLiteral("Gauge ID,Gauge Number,Location,Calibration Date,Interval Months,Interval "
                                        "Uses,Due Date,Uses Since Calibration,Status,")};
    for (int row = 0; row < d.model().rowCount(); ++row) {
        QString line;
        for (int c = 0; c < DueListModel::ColumnCount; ++c) {
            const QString text = d.model().index(row, c).data().toString();
            line += (text.contains(u',') ? u'"' + text + u'"' : text) + u',';
        }
        expected << line;
    }
    QCOMPARE(d.model().rowCount(), 6);
    QVERIFY(expected.at(2).startsWith(QStringLiteral("G-E,E1,\"Bay 1, left\",,3,,,0,Overdue,")));
    QCOMPARE(QString::fromUtf8(a.ws.home.read(QStringLiteral("due.csv"))),
             expected.join(QStringLiteral("\r\n")) + "\r\n");

    // With a find text, only what is shown.
    d.find(QStringLiteral("cab"));
    a.dialogs.answerSaveFile(path, ScriptedDialogs::Replace::Yes);
    d.window->cmdExport->click();
    const QStringList lines =
        QString::fromUtf8(a.ws.home.read(QStringLiteral("due.csv"))).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3); // the header, C2, and the empty rest after the last line end
    QVERIFY(lines.at(1).startsWith(QStringLiteral("G-C,C2,Cab 2,")));
    QVERIFY(lines.at(2).isEmpty());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationWindow::export_cancelWritesNothing() {
    RegisterFile reg(m_db);
    addPlannedSets(reg);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    a.ws.home.write(QStringLiteral("CalibrationDue.csv"), "kept\r\n");
    const QStringList before = QDir(a.ws.home.path()).entryList(QDir::Files | QDir::Hidden);
    // Cancel, or No to replacing the file there.
    a.dialogs.answerSaveFile(QString());
    a.dialogs.answerSaveFile(a.ws.home.filePath(QStringLiteral("CalibrationDue.csv")), ScriptedDialogs::Replace::No);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    QCOMPARE(a.ws.home.read(QStringLiteral("CalibrationDue.csv")), QByteArray("kept\r\n"));
    QCOMPARE(QDir(a.ws.home.path()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(a.dialogs.shown().size(), 2);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

QTEST_MAIN(TestCalibrationWindow)
#include "tst_calibration.moc"
