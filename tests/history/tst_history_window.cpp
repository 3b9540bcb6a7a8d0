// SPDX-License-Identifier: MIT
// The History window driven as a user drives it, on a real register: entries made by a Gauges window's saves and
// uses, and in bulk as stored rows; each filter and the two audit questions (which gauges a clock number used in a
// time span, who used a gauge since its last calibration); the identity list; paging; printing to PDF and exporting;
// and that the window writes nothing.
#include "common/PdfText.h"
#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "gauges/Gauges.h"
#include "history/ChangeHistory.h"
#include "platform/HelpTopics.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "registers/FieldBinding.h"
#include "store/History.h"
#include "store/Register.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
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

// A moment as the history keeps it.
QString kept(const QDateTime& moment) {
    return history::keptTime(moment);
}

// A gauge set whose slot 1 holds the reference and use count, at "Bay 1", with every use count set (so that opening
// it in a Gauges window fills no zeros, which the history would keep).
void addSet(RegisterFile& reg, const QString& id, const QString& gaugeNo, double use1 = 0) {
    QVariantMap values{{QStringLiteral("GaugeID"), id},
                       {gaugeSlotColumn("GaugeNo", 0), gaugeNo},
                       {gaugeSlotColumn("Loc", 0), QStringLiteral("Bay 1")}};
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        values.insert(gaugeSlotColumn("Use", slot), slot == 0 ? use1 : 0.0);
    reg.addRow(values);
}

QDateTime utc(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute), Qt::UTC);
}

// History rows as stored, put in directly: for time spans and numbers of entries a window cannot make quickly.
struct Entries {
    explicit Entries(const QString& path) : file(path, historyTable()) {}
    // One entry; what is not given stays null.
    void add(const QString& identity, const QDateTime& at, const QString& action, const QString& field,
             const QVariant& oldValue = {}, const QVariant& newValue = {}, const QString& clockNo = {}, int slot = 0,
             const QString& gaugeRef = {}, const QString& table = QStringLiteral("Gauges"),
             const QString& station = QStringLiteral("B")) {
        const auto text = [](const QVariant& v) {
            return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString());
        };
        file.addRow({{QStringLiteral("Identity"), identity},
                     {QStringLiteral("At"), kept(at)},
                     {QStringLiteral("Station"), station},
                     {QStringLiteral("Login"), QStringLiteral("tester")},
                     {QStringLiteral("TableName"), table},
                     {QStringLiteral("Action"), action},
                     {QStringLiteral("Field"), text(field)},
                     {QStringLiteral("OldValue"), text(oldValue)},
                     {QStringLiteral("NewValue"), text(newValue)},
                     {QStringLiteral("ClockNo"), text(clockNo)},
                     {QStringLiteral("Slot"), slot > 0 ? QVariant(slot) : QVariant(QMetaType(QMetaType::Int))},
                     {QStringLiteral("GaugeRef"), text(gaugeRef)}});
    }
    void use(const QString& identity, const QDateTime& at, const QString& clockNo, int slot, const QString& gaugeRef,
             double from = 0) {
        add(identity, at, QStringLiteral("Use"), gaugeSlotColumn("Use", slot - 1), from, from + 1, clockNo, slot,
            gaugeRef);
    }
    RegisterFile file;
};

// A History window on a workstation; printing goes into a PDF. The identities the register windows show are what
// shownIdentities holds.
struct Desk {
    Desk(Shell& shell, ScriptedDialogs& dialogs) : dialogs(dialogs) {
        auto printer = std::make_unique<PdfPagePrinter>(out.filePath(QStringLiteral("history.pdf")));
        pdf = printer.get();
        window = std::make_unique<ChangeHistory>(shell, dialogs, std::move(printer), [this] { return shown; });
    }
    ~Desk() { window->close(); }

    // Shown and made the active window: its activation reads the entries.
    void open() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    HistoryModel& model() const { return window->model(); }
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts << model().index(row, c).data().toString();
        return texts;
    }
    // A row's texts, column by column.
    QStringList row(int r) const {
        QStringList texts;
        for (int c = 0; c < HistoryModel::ColumnCount; ++c)
            texts << model().index(r, c).data().toString();
        return texts;
    }
    // Replaces what a text field holds by typing, then Return.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); }
    // Chooses the entry of a (not editable) list by typing its start, as the keyboard does.
    void choose(QComboBox* box, const QString& text) {
        box->setFocus();
        QTest::keyClicks(box, text);
        QCOMPARE(box->currentText(), text);
    }

    ScriptedDialogs& dialogs;
    QTemporaryDir out;
    PdfPagePrinter* pdf = nullptr;
    std::unique_ptr<ChangeHistory> window;
    QStringList shown;
};

// A workstation with only a History window.
struct Station {
    Station(const QString& lock, const QString& db) : ws(lock, db), shell(ws.home.path()), desk(shell, dialogs) {}
    Workstation ws;
    FakeShell shell;
    ScriptedDialogs dialogs;
    Desk desk;
};

// The text lines of one page of a PDF with their blanks run together.
QStringList pdfPage(const QString& file, int page) {
    QStringList lines = test::pdfPageLines(file, page);
    for (QString& line : lines)
        line = line.simplified();
    return lines;
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window_hasItsControlsAndHelp();
    void layout_everyColumnShowsItsTextsAt1280PixelsWide();
    void entries_ofRealSavesAndUses_newestFirstInWords();
    void filter_eachControl_data();
    void filter_eachControl();
    void clockNumberOverSpan_whichGaugesItUsed();
    void sinceLastCalibration_stampedInHistoryOrOnlyInCalibrationDate();
    void identityList_shownIdentitiesFirstThenRecent();
    void paging_scrollingReadsThePagesAfterTheFirst();
    void activation_readsAgainKeepingTheSelectedEntry();
    void export_writesEveryEntryWhole();
    void print_pagesHoldHeadingAndEveryEntry();
    void window_writesNothing();
    void failures_toldNotCrashed();

private:
    // The bulk fixture of the filter tests: entries of sets G-1, G-2 and jig J-1 over March 2025.
    void addMarch(Entries& e);

    std::unique_ptr<TestHome> m_shared;
    QString m_db;
};

void TestHistoryWindow::init() {
    m_shared = std::make_unique<TestHome>();
    m_db = corvane::test::newRegister(*m_shared);
}

void TestHistoryWindow::cleanup() {
    QApplication::closeAllWindows();
    m_shared.reset();
}

// Newest first (New value, for the cases below):
//   u3  Use of R-2 (G-2 slot 2) by clock 77, 20 March 14:00
//   j1  Jigs J-1 Location changed, 15 March 10:00
//   u2  Use of R-1 (G-1 slot 1) by clock 42, 10 March 09:00
//   c1  G-1 CalDate1 changed, 5 March 12:00 (shown as a date)
//   u1  Use of R-1 by clock 77, 2 March 08:00
//   a1  G-2 added (GaugeID), 1 March 07:00, at workstation C
void TestHistoryWindow::addMarch(Entries& e) {
    const QDate march(2025, 3, 1);
    e.add(QStringLiteral("G-2"), utc(march, 7), QStringLiteral("Add"), QStringLiteral("GaugeID"), {},
          QStringLiteral("a1"), {}, 0, {}, QStringLiteral("Gauges"), QStringLiteral("C"));
    e.use(QStringLiteral("G-1"), utc(march.addDays(1), 8), QStringLiteral("77"), 1, QStringLiteral("R-1"));
    e.add(QStringLiteral("G-1"), utc(march.addDays(4), 12), QStringLiteral("Change"), QStringLiteral("CalDate1"),
          QStringLiteral("2024-03-05"), QStringLiteral("2025-03-05"));
    e.use(QStringLiteral("G-1"), utc(march.addDays(9), 9), QStringLiteral("42"), 1, QStringLiteral("R-1"), 1);
    e.add(QStringLiteral("J-1"), utc(march.addDays(14), 10), QStringLiteral("Change"), QStringLiteral("Location"),
          QStringLiteral("Shelf 2"), QStringLiteral("j1"), {}, 0, {}, QStringLiteral("Jigs"));
    e.use(QStringLiteral("G-2"), utc(march.addDays(19), 14), QStringLiteral("77"), 2, QStringLiteral("R-2"), 5);
}

void TestHistoryWindow::window_hasItsControlsAndHelp() {
    Station a(QStringLiteral("A"), m_db);
    ChangeHistory& w = *a.desk.window;
    QCOMPARE(w.objectName(), QStringLiteral("ChangeHistory"));
    QCOMPARE(w.windowTitle(), QStringLiteral("History"));
    for (const char* name : {"cboIdentity", "cboTable", "cboField", "txtClockNo", "txtGaugeRef", "chkUsesOnly",
                             "chkSinceCalibration", "chkFrom", "datFrom", "chkTo", "datTo", "tblHistory", "lblCount",
                             "cmdRefresh", "cmdPrint", "cmdExport", "cmdClose", "lblHelp"})
        QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
    QVERIFY(w.cboIdentity->isEditable());
    QStringList tables;
    for (int i = 0; i < w.cboTable->count(); ++i)
        tables << w.cboTable->itemText(i);
    QCOMPARE(tables, (QStringList{"(all)", "Gauges", "Jigs"}));
    QStringList fields;
    for (int i = 0; i < w.cboField->count(); ++i)
        fields << w.cboField->itemText(i);
    QCOMPARE(fields.first(), QStringLiteral("(any)"));
    for (const char* name : {"GaugeID", "GaugeNo1", "CalDate6", "ClockNo3", "IntervalMonths2", "UseAtCal1", "JigID",
                             "Location", "PartNumber", "Comments"})
        QVERIFY2(fields.contains(QLatin1String(name)), name);
    QVERIFY(!fields.contains(QStringLiteral("Lock")));
    QCOMPARE(fields.size(), QSet<QString>(fields.cbegin(), fields.cend()).size());
    QStringList headings;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        headings << w.tblHistory->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, (QStringList{"Time", "Workstation", "Login", "Table", "Identity", "Action", "Field", "Old value",
                                    "New value", "Clock No", "Slot", "Gauge Ref"}));
    QCOMPARE(w.chkUsesOnly->text(), QStringLiteral("Uses only"));
    QCOMPARE(w.chkSinceCalibration->text(), QStringLiteral("Since last calibration"));
    // "Since last calibration" asks for a gauge reference; the days for their check.
    QVERIFY(!w.chkSinceCalibration->isEnabled());
    QVERIFY(!w.datFrom->isEnabled() && !w.datTo->isEnabled());
    a.desk.open();
    QCOMPARE(w.lblCount->text(), QStringLiteral("0 entries"));
    // Every heading shows whole, the window is no wider than the screen, and its caption shows whole.
    const QFontMetrics metrics = w.tblHistory->horizontalHeader()->fontMetrics();
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        QVERIFY2(metrics.horizontalAdvance(headings.at(c)) < w.tblHistory->columnWidth(c), qPrintable(headings.at(c)));
    QVERIFY(w.frameGeometry().width() <= w.screen()->availableGeometry().width());
    QVERIFY(captionWidth(w.windowTitle()) <= w.width());
    QTest::mouseClick(w.lblHelp, Qt::LeftButton);
    QCOMPARE(a.shell.helpTopics, QStringList{helptopic::kHistory});
    QTest::mouseClick(w.cmdClose, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::layout_everyColumnShowsItsTextsAt1280PixelsWide() {
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    // Entries as a shop's are: the widest texts of each column that are common.
    HistoryEntry entry;
    entry.at = QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58));
    entry.station = QStringLiteral("WWW");
    entry.login = QStringLiteral("mwilliams");
    entry.table = QStringLiteral("Gauges");
    entry.identity = QStringLiteral("HGT-000154-MM");
    entry.action = QStringLiteral("Change");
    entry.field = QStringLiteral("IntervalMonths6");
    entry.oldValue = QStringLiteral("Line 2 Rack B");
    entry.newValue = QDate(2026, 12, 28);
    entry.clockNo = QStringLiteral("*98765");
    entry.slot = 6;
    entry.gaugeRef = QStringLiteral("HEI-45.558-A");
    ShownText shown;
    QTableView* table = d.window->tblHistory;
    const QFontMetrics metrics = table->fontMetrics();
    QStringList cut;
    int needed = 0;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c) {
        const QString text = HistoryModel::text(entry, c, shown);
        if (metrics.horizontalAdvance(text) + 8 > table->columnWidth(c))
            cut << QStringLiteral("%1 (%2 in %3)")
                       .arg(text)
                       .arg(metrics.horizontalAdvance(text))
                       .arg(table->columnWidth(c));
        needed += table->columnWidth(c);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    // A screen 1280 pixels wide holds the window (the list windows take up to 19/20 of it) with every column shown.
    d.window->resize(1280 * 19 / 20, d.window->height());
    d.window->layout()->activate();
    QCoreApplication::processEvents();
    QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
             qPrintable(QStringLiteral("columns %1 wide in a table %2 wide")
                            .arg(needed)
                            .arg(table->viewport()->width())));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::entries_ofRealSavesAndUses_newestFirstInWords() {
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), QStringLiteral("R-1"), 4);
    addSet(reg, QStringLiteral("G-2"), QStringLiteral("R-2"));
    // Workstation B moves G-1 to another bay and counts a use by clock 77 in one save, then calibrates it.
    RegisterStation<Gauges> b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-1"));
    b.type(b.window->txtLocation[0], QStringLiteral("Bay 9"));
    b.type(b.window->txtClockNo[0], QStringLiteral("77"));
    QTest::mouseClick(b.window->cmdIncrement[0], Qt::LeftButton);
    b.choose(QStringLiteral("G-2"));
    QTest::qWait(5); // a later moment for the next save
    b.choose(QStringLiteral("G-1"));
    QTest::mouseClick(b.window->txtCalibrationDate[0], Qt::LeftButton);
    b.choose(QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(b.dialogs);

    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    const QString today = localetext::formatDate(QDate::currentDate());
    // On a server, the login the server knows the connection by.
    const QString login = corvane::test::onServer()
                              ? corvane::test::RawDb(m_db).scalar(QStringLiteral("SELECT session_user")).toString()
                              : history::loginName();
    // The calibration (its date, then the count it was stamped at), then the save before it: the use, counted after
    // the location was typed, then the location's change. Newest first, as they were done.
    QCOMPARE(d.model().rowCount(), 4);
    QCOMPARE(d.column(HistoryModel::Field), (QStringList{"UseAtCal1", "CalDate1", "Use1", "Loc1"}));
    QCOMPARE(d.row(3).mid(1),
             (QStringList{"B", login, "Gauges", "G-1", "Changed", "Loc1", "Bay 1", "Bay 9", "", "", ""}));
    QCOMPARE(d.row(2).mid(1), (QStringList{"B", login, "Gauges", "G-1", "Used", "Use1", "4", "5", "77", "1", "R-1"}));
    QCOMPARE(d.row(1).at(HistoryModel::NewValue), today);
    QCOMPARE(d.row(0).at(HistoryModel::NewValue), QStringLiteral("5"));
    // The time in the user's form, with seconds, in local time.
    static const QRegularExpression form(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    for (const QString& time : d.column(HistoryModel::Time))
        QVERIFY2(form.match(time).hasMatch(), qPrintable(time));
    QVERIFY(d.row(0).at(0).startsWith(today));
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("4 entries"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::filter_eachControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("listed"); // New value of each entry, newest first
    const QStringList all{"6", "j1", "2", "05/03/2025", "1", "a1"};
    // clang-format off
    QTest::newRow("nothing: every entry")          << ""         << ""         << all;
    QTest::newRow("identity, other letter case")   << "identity" << "g-1"      << QStringList{"2", "05/03/2025", "1"};
    QTest::newRow("identity, blanks around")       << "identity" << " G-2 "    << QStringList{"6", "a1"};
    QTest::newRow("identity nobody has")           << "identity" << "G-"       << QStringList{};
    QTest::newRow("table Jigs")                    << "table"    << "Jigs"     << QStringList{"j1"};
    QTest::newRow("table Gauges")                  << "table"    << "Gauges"   << QStringList{"6", "2", "05/03/2025", "1", "a1"};
    QTest::newRow("field")                         << "field"    << "CalDate1" << QStringList{"05/03/2025"};
    QTest::newRow("clock number")                  << "clock"    << "77"       << QStringList{"6", "1"};
    QTest::newRow("gauge reference")               << "ref"      << "R-1"      << QStringList{"2", "1"};
    QTest::newRow("uses only")                     << "uses"     << ""         << QStringList{"6", "2", "1"};
    QTest::newRow("from a day")                    << "from"     << "10"       << QStringList{"6", "j1", "2"};
    QTest::newRow("to a day, the day included")    << "to"       << "10"       << QStringList{"2", "05/03/2025", "1", "a1"};
    // clang-format on
}

void TestHistoryWindow::filter_eachControl() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QStringList, listed);
    Entries e(m_db);
    addMarch(e);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    QCOMPARE(d.model().rowCount(), 6);
    ChangeHistory& w = *d.window;
    if (control == QLatin1String("identity")) {
        d.type(w.cboIdentity->lineEdit(), value);
    } else if (control == QLatin1String("table")) {
        d.choose(w.cboTable, value);
    } else if (control == QLatin1String("field")) {
        d.choose(w.cboField, value);
    } else if (control == QLatin1String("clock")) {
        d.type(w.txtClockNo, value);
    } else if (control == QLatin1String("ref")) {
        d.type(w.txtGaugeRef, value);
    } else if (control == QLatin1String("uses")) {
        d.click(w.chkUsesOnly);
    } else if (control == QLatin1String("from") || control == QLatin1String("to")) {
        const bool from = control == QLatin1String("from");
        // The day chosen first, as the calendar does; then the check.
        (from ? w.datFrom : w.datTo)->setDate(QDate(2025, 3, value.toInt()));
        QCOMPARE(d.model().rowCount(), 6);
        d.click(from ? w.chkFrom : w.chkTo);
        QVERIFY((from ? w.datFrom : w.datTo)->isEnabled());
    }
    QCOMPARE(d.column(HistoryModel::NewValue), listed);
    QCOMPARE(w.lblCount->text(),
             listed.size() == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(listed.size()));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::clockNumberOverSpan_whichGaugesItUsed() {
    Entries e(m_db);
    addMarch(e);
    // Clock 77 also used R-3 in April, and R-4 on the last second of 31 March local time.
    e.use(QStringLiteral("G-3"), utc(QDate(2025, 4, 2), 9), QStringLiteral("77"), 1, QStringLiteral("R-3"));
    e.use(QStringLiteral("G-4"), QDate(2025, 4, 1).startOfDay().addSecs(-1), QStringLiteral("77"), 3,
          QStringLiteral("R-4"));
    e.use(QStringLiteral("G-4"), QDate(2025, 4, 1).startOfDay(), QStringLiteral("77"), 3, QStringLiteral("R-4"), 1);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    ChangeHistory& w = *d.window;
    // Typing rests a moment before the entries are read; Return reads at once.
    w.txtClockNo->setFocus();
    QTest::keyClicks(w.txtClockNo, QStringLiteral("77"));
    QCOMPARE(d.model().rowCount(), 9);
    QTRY_COMPARE(d.model().rowCount(), 5);
    w.datFrom->setDate(QDate(2025, 3, 2));
    w.datTo->setDate(QDate(2025, 3, 31));
    d.click(w.chkFrom);
    d.click(w.chkTo);
    QCOMPARE(d.column(HistoryModel::GaugeRef), (QStringList{"R-4", "R-2", "R-1"}));
    QCOMPARE(d.column(HistoryModel::Identity), (QStringList{"G-4", "G-2", "G-1"}));
    QCOMPARE(d.column(HistoryModel::Action), (QStringList{"Used", "Used", "Used"}));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::sinceLastCalibration_stampedInHistoryOrOnlyInCalibrationDate() {
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), QStringLiteral("R-1"), 10);
    reg.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2024-01-10' WHERE GaugeID = 'G-1'"));
    // R-2 calibrated on 10 January 2025 as far as the register says: no change in the history set it.
    reg.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-2")},
                {gaugeSlotColumn("GaugeNo", 2), QStringLiteral("R-2")},
                {gaugeSlotColumn("CalDate", 2), QStringLiteral("2025-01-10")}});
    addSet(reg, QStringLiteral("G-3"), QStringLiteral("R-3"));
    Entries e(m_db);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    e.use(QStringLiteral("G-1"), now.addDays(-200), QStringLiteral("old"), 1, QStringLiteral("R-1"));
    e.use(QStringLiteral("G-1"), now.addSecs(-60), QStringLiteral("before"), 1, QStringLiteral("R-1"));
    const QDateTime calibrated = QDate(2025, 1, 10).startOfDay();
    e.use(QStringLiteral("G-2"), calibrated.addSecs(-1), QStringLiteral("eve"), 3, QStringLiteral("R-2"));
    e.use(QStringLiteral("G-2"), calibrated, QStringLiteral("first"), 3, QStringLiteral("R-2"));
    e.use(QStringLiteral("G-3"), now.addDays(-900), QStringLiteral("ever"), 1, QStringLiteral("R-3"));

    // In one save, workstation B counts a use by clock 4, calibrates R-1, then counts a use by clock 5.
    RegisterStation<Gauges> b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-1"));
    b.type(b.window->txtClockNo[0], QStringLiteral("4"));
    QTest::mouseClick(b.window->cmdIncrement[0], Qt::LeftButton);
    QTest::mouseClick(b.window->txtCalibrationDate[0], Qt::LeftButton);
    QTest::mouseClick(b.window->txtClockNo[0], Qt::LeftButton);
    b.type(b.window->txtClockNo[0], QStringLiteral("5"));
    QTest::mouseClick(b.window->cmdIncrement[0], Qt::LeftButton);
    b.choose(QStringLiteral("G-3"));
    CORVANE_VERIFY_DIALOGS(b.dialogs);
    const QString stamped = reg.scalar(QStringLiteral("SELECT At FROM History WHERE Field = 'CalDate1'")).toString();
    QVERIFY(!stamped.isEmpty());

    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    ChangeHistory& w = *d.window;
    d.type(w.txtGaugeRef, QStringLiteral("R-1"));
    QCOMPARE(d.column(HistoryModel::ClockNo), (QStringList{"5", "4", "before", "old"}));
    QVERIFY(w.chkSinceCalibration->isEnabled());
    d.click(w.chkSinceCalibration);
    // The calibration counts from where it was done: the use counted just before it, in the same save, is not
    // after it.
    QCOMPARE(d.column(HistoryModel::ClockNo), QStringList{"5"});
    const QString at = localetext::formatDateTime(QDateTime::fromString(stamped, Qt::ISODateWithMs));
    QCOMPARE(w.lblCount->text(), QStringLiteral("1 entry; uses of R-1 since its calibration of %1").arg(at));

    // Calibrated only as far as the stored date says: from the start of that day.
    d.type(w.txtGaugeRef, QStringLiteral("R-2"));
    QCOMPARE(d.column(HistoryModel::ClockNo), QStringList{"first"});
    QCOMPARE(
        w.lblCount->text(),
        QStringLiteral("1 entry; uses of R-2 since its calibration of %1").arg(localetext::formatDateTime(calibrated)));
    // Never calibrated: every use.
    d.type(w.txtGaugeRef, QStringLiteral("R-3"));
    QCOMPARE(d.column(HistoryModel::ClockNo), QStringList{"ever"});
    QCOMPARE(w.lblCount->text(), QStringLiteral("1 entry; every use of R-3: it has no calibration date"));
    // Unchecked, the reference's whole history again.
    d.type(w.txtGaugeRef, QStringLiteral("R-2"));
    d.click(w.chkSinceCalibration);
    QCOMPARE(d.column(HistoryModel::ClockNo), (QStringList{"first", "eve"}));
    QCOMPARE(w.lblCount->text(), QStringLiteral("2 entries"));
    // Without a reference the check has nothing to go by.
    d.type(w.txtGaugeRef, QString());
    QVERIFY(!w.chkSinceCalibration->isEnabled());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::identityList_shownIdentitiesFirstThenRecent() {
    RegisterFile reg(m_db);
    addSet(reg, QStringLiteral("G-1"), QStringLiteral("R-1"));
    addSet(reg, QStringLiteral("G-3"), QStringLiteral("R-3"));
    Entries e(m_db);
    addMarch(e);
    // This workstation's Gauges window shows G-3.
    RegisterStation<Gauges> own(QStringLiteral("A"), m_db);
    own.open();
    own.choose(QStringLiteral("G-3"));
    Desk d(own.shell, own.dialogs);
    d.shown = QStringList{own.window->txtGaugeID->text(), QStringLiteral("j-1")};
    d.open();
    QStringList offered;
    for (int i = 0; i < d.window->cboIdentity->count(); ++i)
        offered << d.window->cboIdentity->itemText(i);
    // Then the identities changed last, each once (J-1 is offered as shown).
    QCOMPARE(offered, (QStringList{"G-3", "j-1", "G-2", "G-1"}));
    QCOMPARE(d.window->cboIdentity->currentText(), QString());
    QCOMPARE(d.model().rowCount(), 6);
    // Chosen from the list: the entries of that jig at once.
    d.window->cboIdentity->setFocus();
    QTest::keyClick(d.window->cboIdentity, Qt::Key_Down);
    QTest::keyClick(d.window->cboIdentity, Qt::Key_Down);
    QCOMPARE(d.window->cboIdentity->currentText(), QStringLiteral("j-1"));
    QCOMPARE(d.column(HistoryModel::Identity), QStringList{"J-1"});

    // Back from the Gauges window, now showing G-1: offered first, and what was typed stays.
    QApplication::setActiveWindow(own.window.get());
    own.choose(QStringLiteral("G-1"));
    d.shown = QStringList{own.window->txtGaugeID->text()};
    QApplication::setActiveWindow(d.window.get());
    QVERIFY(QTest::qWaitForWindowActive(d.window.get()));
    QCOMPARE(d.window->cboIdentity->itemText(0), QStringLiteral("G-1"));
    QCOMPARE(d.window->cboIdentity->currentText(), QStringLiteral("j-1"));
    QCOMPARE(d.column(HistoryModel::Identity), QStringList{"J-1"});
    CORVANE_VERIFY_DIALOGS(own.dialogs);
}

void TestHistoryWindow::paging_scrollingReadsThePagesAfterTheFirst() {
    Entries e(m_db);
    e.file.exec(QStringLiteral("BEGIN"));
    const QDateTime start = utc(QDate(2025, 1, 1), 8);
    for (int i = 0; i < 450; ++i)
        e.use(QStringLiteral("G-%1").arg(i % 7), start.addSecs(60 * (i / 3)), QStringLiteral("C%1").arg(i), 1,
              QStringLiteral("R-1"), i);
    e.file.exec(QStringLiteral("COMMIT"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    QCOMPARE(d.model().rowCount(), 200);
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("200 entries shown, more follow"));
    // The scroll bar dragged to its end, twice.
    QScrollBar* bar = d.window->tblHistory->verticalScrollBar();
    for (const int expected : {400, 450}) {
        QTRY_VERIFY(bar->maximum() > bar->value()); // the rows read last laid out
        bar->setValue(bar->maximum());
        QTRY_COMPARE(d.model().rowCount(), expected);
    }
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("450 entries"));
    // Every entry once, newest first (three to a minute, the last stored first within it).
    QStringList expected;
    for (int i = 449; i >= 0; --i)
        expected << QStringLiteral("C%1").arg(i);
    QCOMPARE(d.column(HistoryModel::ClockNo), expected);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::activation_readsAgainKeepingTheSelectedEntry() {
    Entries e(m_db);
    const QDateTime start = utc(QDate(2025, 1, 1), 8);
    e.file.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 300; ++i)
        e.use(QStringLiteral("G-1"), start.addSecs(60 * i), QStringLiteral("C%1").arg(i), 1, QStringLiteral("R-1"));
    e.file.exec(QStringLiteral("COMMIT"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    QTableView* table = d.window->tblHistory;
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(d.model().rowCount(), 300);
    table->setCurrentIndex(d.model().index(250, 0));
    QCOMPARE(table->currentIndex().data().toString(), d.row(250).at(0));
    // Another workstation stores more meanwhile; coming back reads them and keeps the entry selected.
    e.use(QStringLiteral("G-1"), start.addDays(30), QStringLiteral("new"), 1, QStringLiteral("R-1"));
    d.window->activate();
    QCOMPARE(d.row(0).at(HistoryModel::ClockNo), QStringLiteral("new"));
    QVERIFY(table->currentIndex().isValid());
    QCOMPARE(table->currentIndex().row(), 251);
    QCOMPARE(d.row(251).at(HistoryModel::ClockNo), QStringLiteral("C49"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::export_writesEveryEntryWhole() {
    Entries e(m_db);
    e.file.exec(QStringLiteral("BEGIN"));
    const QDateTime start = utc(QDate(2025, 1, 1), 8);
    for (int i = 0; i < 250; ++i)
        e.use(QStringLiteral("G-1"), start.addSecs(60 * i), QStringLiteral("C%1").arg(i), 1, QStringLiteral("R-1"), i);
    e.file.exec(QStringLiteral("COMMIT"));
    e.add(QStringLiteral("J-1"), start.addDays(1), QStringLiteral("Change"), QStringLiteral("PartNumber"),
          QStringLiteral("P-1, P-2"), QStringLiteral("P-1\r\nP-3 \"x\""), {}, 0, {}, QStringLiteral("Jigs"));
    e.add(QStringLiteral("G-2"), start.addDays(2), QStringLiteral("Change"), QStringLiteral("CalDate2"), {},
          QStringLiteral("2025-01-03"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    QCOMPARE(d.model().rowCount(), 200);
    // A line break shows as one mark in the table; the file keeps the value whole.
    QCOMPARE(d.row(1).at(HistoryModel::NewValue), QStringLiteral("P-1¶P-3 \"x\""));
    const QString path = a.ws.home.filePath(QStringLiteral("out.csv"));
    a.ws.home.write(QStringLiteral("out.csv"), QByteArray(100000, 'x'));

    // A save dialog, titled as such; the file there is replaced only as the user agrees to in it.
    a.dialogs.answerSaveFile(path, ScriptedDialogs::Replace::Yes);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    QCOMPARE(a.dialogs.shown().first().kind, ScriptedDialogs::Kind::SaveFile);
    QVERIFY(a.dialogs.shown().first().replaceAsked);
    const FileRequest asked = a.dialogs.shown().first().file;
    QCOMPARE(asked.title, QStringLiteral("Export History"));
    QCOMPARE(asked.fileName, QStringLiteral("History.csv"));
    QCOMPARE(asked.initialFolder, a.ws.home.path());
    QCOMPARE(asked.filterPattern, QStringLiteral("*.csv"));
    const QString written = QString::fromUtf8(a.ws.home.read(QStringLiteral("out.csv")));
    QVERIFY(written.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = written.chopped(2).split(QStringLiteral("\r\n"));
    // The header, every entry (not only the page read), the quoted value's line break kept as CR LF.
    QCOMPARE(lines.size(), 1 + 252 + 1);
    QCOMPARE(lines.at(0), QStringLiteral("Time (UTC),Workstation,Login,Table,Identity,Action,Field,Old value,New "
                                         "value,Clock No,Slot,Gauge Ref,"));
    QCOMPARE(lines.at(1),
             QStringLiteral("2025-01-03T08:00:00.000Z,B,tester,Gauges,G-2,Changed,CalDate2,,03/01/2025,,,,"));
    QCOMPARE(lines.at(2), QStringLiteral("2025-01-02T08:00:00.000Z,B,tester,Jigs,J-1,Changed,PartNumber,\"P-1, P-2\","
                                         "\"P-1"));
    QCOMPARE(lines.at(3), QStringLiteral("P-3 \"\"x\"\"\",,,,"));
    QCOMPARE(lines.at(4), QStringLiteral("2025-01-01T12:09:00.000Z,B,tester,Gauges,G-1,Used,Use1,249,250,C249,1,R-1,"));
    QCOMPARE(lines.last(), QStringLiteral("2025-01-01T08:00:00.000Z,B,tester,Gauges,G-1,Used,Use1,0,1,C0,1,R-1,"));

    // With a filter, only what it picks.
    d.type(d.window->txtClockNo, QStringLiteral("C7"));
    a.dialogs.answerSaveFile(path, ScriptedDialogs::Replace::Yes);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    QCOMPARE(QString::fromUtf8(a.ws.home.read(QStringLiteral("out.csv"))).count(QStringLiteral("\r\n")), 2);
    // Cancel, or No to replacing the file, writes nothing.
    a.dialogs.answerSaveFile(QString());
    a.dialogs.answerSaveFile(path, ScriptedDialogs::Replace::No);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    QCOMPARE(QString::fromUtf8(a.ws.home.read(QStringLiteral("out.csv"))).count(QStringLiteral("\r\n")), 2);
    QVERIFY(!a.ws.home.exists(QStringLiteral("History.csv")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::print_pagesHoldHeadingAndEveryEntry() {
    Entries e(m_db);
    e.file.exec(QStringLiteral("BEGIN"));
    const QDateTime start = utc(QDate(2025, 1, 1), 8);
    for (int i = 0; i < 250; ++i)
        e.use(QStringLiteral("G-%1").arg(i % 2), start.addSecs(60 * i), QStringLiteral("C%1").arg(i), 1,
              QStringLiteral("R-%1").arg(i % 2), i);
    e.file.exec(QStringLiteral("COMMIT"));
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    const QString today = localetext::formatDate(QDate::currentDate());

    // Prints, and gives the pages' lines after their two heading lines, each page beginning with its heading.
    const auto printed = [&](const QString& scope, int& pages) {
        QTest::mouseClick(d.window->cmdPrint, Qt::LeftButton);
        const QString file = d.pdf->fileName();
        pages = pdfPages(file);
        QStringList lines;
        for (int page = 1; page <= pages; ++page) {
            const QStringList text = pdfPage(file, page);
            [&] {
                QVERIFY2(text.size() >= 2, qPrintable(text.join(u'|')));
                QCOMPARE(text.at(0), QStringLiteral("History Page %1 %2 %3").arg(page).arg(today, scope));
                QVERIFY2(text.at(1).startsWith(QStringLiteral("Time Workstation Login Table Identity Action Field")),
                         qPrintable(text.at(1)));
            }();
            if (QTest::currentTestFailed())
                return QStringList();
            lines << text.mid(2);
        }
        return lines;
    };
    int pages = 0;
    const QStringList lines = printed(QStringLiteral("Every entry"), pages);
    QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
    // Every entry, not only the page the table has read, as the table shows it.
    QCOMPARE(lines.size(), 250);
    QCOMPARE(d.model().rowCount(), 200);
    for (int row : {0, 199}) {
        QStringList texts = d.row(row);
        texts.removeAll(QString());
        QCOMPARE(lines.at(row), texts.join(u' '));
    }
    QVERIFY2(lines.last().endsWith(QStringLiteral("Used Use1 0 1 C0 1 R-0")), qPrintable(lines.last()));

    // The filter is named in the heading.
    d.type(d.window->txtGaugeRef, QStringLiteral("R-1"));
    d.click(d.window->chkUsesOnly);
    const QStringList filtered = printed(QStringLiteral("gauge reference R-1, uses only"), pages);
    QCOMPARE(filtered.size(), 125);
    QCOMPARE(d.pdf->jobsBegun(), 2);

    // Nothing picked: one page with its headings.
    d.type(d.window->txtGaugeRef, QStringLiteral("none"));
    QCOMPARE(printed(QStringLiteral("gauge reference none, uses only"), pages), QStringList());
    QCOMPARE(pages, 1);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::window_writesNothing() {
    RegisterFile reg(m_db);
    reg.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("R-1"), 3.0);
    Entries e(m_db);
    addMarch(e);
    const auto state = [&] {
        return QStringList{reg.scalar(QStringLiteral("SELECT count(*) FROM History")).toString(),
                           reg.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock <> ''")).toString(),
                           corvane::test::onServer() ? QString()
                                                     : reg.scalar(QStringLiteral("PRAGMA data_version")).toString()};
    };
    const QStringList before = state();
    const QByteArray bytes = corvane::test::onServer() ? QByteArray() : corvane::test::fileBytes(m_db);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    d.type(d.window->txtGaugeRef, QStringLiteral("R-1"));
    d.click(d.window->chkSinceCalibration);
    d.type(d.window->cboIdentity->lineEdit(), QStringLiteral("G-1"));
    QTest::mouseClick(d.window->cmdRefresh, Qt::LeftButton);
    QTest::mouseClick(d.window->cmdPrint, Qt::LeftButton);
    a.dialogs.answerSaveFile(a.ws.home.filePath(QStringLiteral("History.csv")));
    QTest::mouseClick(d.window->cmdExport, Qt::LeftButton);
    d.window->activate();
    QTest::mouseClick(d.window->cmdClose, Qt::LeftButton);
    QCOMPARE(state(), before);
    if (!corvane::test::onServer())
        QVERIFY(corvane::test::fileBytes(m_db) == bytes);
    QCOMPARE(reg.lockOf(QStringLiteral("G-1")), QString());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestHistoryWindow::failures_toldNotCrashed() {
    Entries e(m_db);
    addMarch(e);
    Station a(QStringLiteral("A"), m_db);
    Desk& d = a.desk;
    d.open();
    QCOMPARE(d.model().rowCount(), 6);
    // The table goes from under the window (another program, a damaged register): told, nothing listed.
    e.file.exec(QStringLiteral("ALTER TABLE History RENAME TO HistoryAway"));
    a.dialogs.answerOk();
    d.type(d.window->txtClockNo, QStringLiteral("77"));
    QCOMPARE(a.dialogs.shown().size(), 1);
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Register Database"));
    QCOMPARE(a.dialogs.lastMessage().icon, Icon::Stop);
    QCOMPARE(d.model().rowCount(), 0);
    a.dialogs.answerOk();
    QTest::mouseClick(d.window->cmdPrint, Qt::LeftButton);
    QCOMPARE(a.dialogs.shown().size(), 2);
    // Back again: Refresh lists it.
    e.file.exec(QStringLiteral("ALTER TABLE HistoryAway RENAME TO History"));
    QTest::mouseClick(d.window->cmdRefresh, Qt::LeftButton);
    QCOMPARE(d.model().rowCount(), 2);

    // A location that holds no register: told at activation, once; the window lists nothing.
    a.ws.home.write(QStringLiteral("not-a-register.mdb"), "just text\r\n");
    a.ws.home.write(homefile::kDatabaseLocation, "not-a-register.mdb\r\n");
    a.dialogs.answerOk();
    d.window->activate();
    QCOMPARE(a.dialogs.shown().size(), 3);
    QCOMPARE(d.model().rowCount(), 0);
    d.type(d.window->txtClockNo, QString());
    QTest::mouseClick(d.window->cmdRefresh, Qt::LeftButton);
    QCOMPARE(a.dialogs.shown().size(), 3);
    QCOMPARE(d.window->lblCount->text(), QStringLiteral("0 entries"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_history_window.moc"
