// SPDX-License-Identifier: MIT
#include "calibration/Calibration.h"

#include "platform/CsvText.h"
#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/LinePages.h"
#include "platform/ListWindow.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "platform/Shell.h"
#include "records/RecordView.h"
#include "registers/RegisterPrompt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

namespace corvane {

namespace {

// The due-before date starts this many days after today, so a window opened on the 1st of a month
// first lists the gauges overdue or due before the 31st.
constexpr int kDueWindowDays = 30;
// How long typing in the find field rests before the list is read again.
constexpr int kFindDelayMs = 300;

// The printed line's columns. Each at least as wide as its heading, so the headings print whole.
constexpr PrintColumn kPrintColumns[DueListModel::ColumnCount] = {
    {20, false}, {16, false}, {12, false}, {16, false}, {15, true}, {13, true}, {11, false}, {10, true}, {9, false}};

// The export's heading row, built once on first use and then shared by every export; its nine
// headings run in the order of the printed columns above.
const CsvTable& dueListCsv() {
    static const CsvTable table{{QStringLiteral("Gauge ID"), QStringLiteral("Gauge Number"), QStringLiteral("Location"),
                                 QStringLiteral("Calibration Date"), QStringLiteral("Interval Months"),
                                 QStringLiteral("Interval Uses"), QStringLiteral("Due Date"),
                                 QStringLiteral("Uses Since Calibration"), QStringLiteral("Status")},
                                {},
                                {}};
    return table;
}

} // namespace

// The interval cells' editor. It takes the gauge when it opens and hands what was typed to that gauge, whatever the
// rows did meanwhile; the window learns when the last editor has gone.
class IntervalDelegate final : public QStyledItemDelegate {
public:
    // The window gives two callbacks. "opened" runs each time an editor is made, and "closed" each
    // time one is destroyed.
    IntervalDelegate(DueListModel& model, std::function<void()> opened, std::function<void()> closed, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_opened(std::move(opened)), m_closed(std::move(closed)) {}

    // An editor the user can see is open (one left in a window closed meanwhile holds nothing up).
    bool editing() const {
        // Only editors still in the map count, because destroyEditor drops them before it reports
        // a close.
        const QList<const QWidget*> editors = m_edited.keys();
        return std::any_of(editors.cbegin(), editors.cend(), [](const QWidget* editor) { return editor->isVisible(); });
    }

    // Cells that intervalAt does not accept get no editor at all, so only the interval columns can
    // be edited.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const std::optional<DueListModel::EditedInterval> edited = m_model.intervalAt(index);
        if (!edited)
            return nullptr;
        // The gauge is taken before the editor is built, so the value later typed goes to the
        // gauge shown when the cell opened, even if the rows are sorted again meanwhile.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            // The gauge is recorded before "opened" runs, so the hold on the order and editing()
            // both see this editor.
            m_edited.insert(editor, *edited);
            m_opened();
        }
        return editor;
    }

    // The model and index Qt passes are ignored, because that row may hold another gauge by now.
    // Only a QLineEdit editor that is still in the map stores anything.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        const auto edited = m_edited.constFind(editor);
        if (const auto* line = qobject_cast<const QLineEdit*>(editor); line && edited != m_edited.cend())
            m_model.storeInterval(*edited, line->text());
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // The editor is removed before "closed" runs, so a check made after the close finds one
        // editor fewer.
        m_edited.remove(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
        m_closed();
    }

private:
    DueListModel& m_model;
    std::function<void()> m_opened;
    std::function<void()> m_closed;
    // This must be mutable because Qt calls the delegate's editor methods through const.
    mutable QHash<const QWidget*, DueListModel::EditedInterval> m_edited;
};

// The order of these calls matters. makeList reads the date of the control that makeControls
// builds, and connectControls and layOut need every widget to exist already.
Calibration::Calibration(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_printer(std::move(printer)) {
    setObjectName(QStringLiteral("Calibration"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Calibration"));
    setFrame(this, Frame::CloseAndMinimize);
    makeControls();
    makeList();
    connectControls();
    layOut();
}

void Calibration::makeControls() {
    txtFind = lineField(this, QStringLiteral("txtFind"),
                        tr("Text in the gauge identity, gauge number or location; empty for every gauge"));
    chkDueBefore = new QCheckBox(tr("Due before"), this);
    chkDueBefore->setObjectName(QStringLiteral("chkDueBefore"));
    chkDueBefore->setToolTip(tr("Only the gauges overdue or due before this day"));
    // The box starts checked and its date starts 30 days ahead, which is the same state makeList
    // gives the model with setDueBefore(date, true).
    chkDueBefore->setChecked(true);
    datDueBefore = new QDateEdit(QDate::currentDate().addDays(kDueWindowDays), this);
    datDueBefore->setObjectName(QStringLiteral("datDueBefore"));
    datDueBefore->setCalendarPopup(true);
    datDueBefore->setDisplayFormat(localetext::shortDateFormat());
    lblCount = plainLabel(QString(), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    // Room for the longest count a shop's register gives, so that the filters beside it stay where they are as the
    // count changes.
    const QString longest = tr("%1 of %2").arg(999999).arg(tr("%1 gauges").arg(999999));
    // The label is made as wide as "999999 of 999999 gauges" in the current font.
    lblCount->setMinimumWidth(lblCount->fontMetrics().horizontalAdvance(longest));
    cmdRecords = commandButton(this, tr("Records"), QStringLiteral("cmdRecords"),
                               tr("The calibration records of the gauge selected, with its traceability"));
    cmdRefresh = commandButton(this, tr("Refresh"), QStringLiteral("cmdRefresh"), tr("Read the list again"));
    cmdPrint = commandButton(this, tr("Print"), QStringLiteral("cmdPrint"), tr("Print the list shown"));
    cmdExport = commandButton(this, tr("Export"), QStringLiteral("cmdExport"),
                              tr("Write the list shown to a comma-separated file"));
    cmdClose = commandButton(this, tr("Close"), QStringLiteral("cmdClose"));
    cmdRecord = commandButton(this, tr("Record Calibration..."), QStringLiteral("cmdRecord"),
                              tr("A new calibration record for the gauge selected"));
    lblHelp = new HelpLabel(this);
}

void Calibration::makeList() {
    datGauges = new RecordView(gaugesTable(), this);
    datGauges->setObjectName(QStringLiteral("datGauges"));
    datGauges->setProblemHandler(problemTeller(m_dialogs));

    // The model reads each set's texts through the first callback only when it needs them, and it
    // stores an edited interval through the second.
    m_model = new DueListModel(
        [this](const QList<qint64>& sets) {
            Result<QHash<qint64, SetTexts>> texts = readSetTexts(datGauges->registerConnection(), sets);
            if (texts.ok())
                return *texts;
            // Asked while the table paints: the problem is told once, after the painting.
            if (!m_textProblemTold) {
                m_textProblemTold = true;
                // A zero timer lets the painting finish before the dialog opens. The problem is
                // copied into the lambda so that it outlives this call.
                QTimer::singleShot(0, this, [this, problem = texts.problem()] { tellProblem(m_dialogs, problem); });
            }
            return QHash<qint64, SetTexts>();
        },
        [this](const DueListModel::EditedInterval& edited, const QString& typed) {
            return storeInterval(edited, typed);
        },
        this);
    // This must match the checkbox's starting state, or the first list would ignore the date the
    // window shows.
    m_model->setDueBefore(datDueBefore->date(), true);

    tblDue = new QTableView(this);
    tblDue->setObjectName(QStringLiteral("tblDue"));
    tblDue->setModel(m_model);
    setUpListTable(tblDue, QList<PrintColumn>(std::begin(kPrintColumns), std::end(kPrintColumns)));
    // Any key typed on an interval cell opens its editor, as a double click or the edit key does.
    tblDue->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // While an editor is open the rows hold still; once the last has closed (the view may open the next cell's
    // editor at once, on Tab), what waited is done.
    m_intervals = new IntervalDelegate(
        *m_model, [this] { m_model->holdOrder(true); },
        [this] { QTimer::singleShot(0, this, &Calibration::settleAfterEdit); }, this);
    // The delegate replaces the table's own, so edits go through storeInterval rather than
    // setData.
    tblDue->setItemDelegate(m_intervals);

    // A stored interval takes its gauge to its new place in the order: selected, and standing where it stood in
    // the table, so the user's place goes with it.
    connect(m_model, &DueListModel::intervalStored, this, [this](qint64 set, int slot) {
        // The count is shown again because a stored interval can move the gauge into or out of the
        // due filter.
        showCount();
        // m_storedAt is the row's screen position, taken by storeInterval before the store.
        keepPlace(set, slot, m_storedAt);
    });
}

void Calibration::connectControls() {
    // Each edit restarts the timer. Typing "abc" quickly therefore reads the list once, 300 ms
    // after the "c".
    m_findDelay = new QTimer(this);
    m_findDelay->setSingleShot(true);
    m_findDelay->setInterval(kFindDelayMs);
    connect(m_findDelay, &QTimer::timeout, this, &Calibration::txtFind_Change);
    connect(txtFind, &QLineEdit::textEdited, m_findDelay, qOverload<>(&QTimer::start));
    // Return reads at once; txtFind_Change also stops any timer that is waiting.
    connect(txtFind, &QLineEdit::returnPressed, this, &Calibration::txtFind_Change);
    connect(chkDueBefore, &QCheckBox::clicked, this, &Calibration::chkDueBefore_Click);
    // A new date refilters the rows already in the model, just as a click on the box does; the
    // register is not read again.
    connect(datDueBefore, &QDateEdit::dateChanged, this, &Calibration::chkDueBefore_Click);
    connect(cmdRecords, &QPushButton::clicked, this, &Calibration::cmdRecords_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &Calibration::cmdRefresh_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &Calibration::cmdPrint_Click);
    connect(cmdExport, &QPushButton::clicked, this, &Calibration::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &Calibration::cmdClose_Click);
    connect(cmdRecord, &QPushButton::clicked, this, &Calibration::cmdRecord_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &Calibration::lblHelp_Click);
    // Escape closes the window the same way the Close button does.
    onEscape(this, [this] { cmdClose_Click(); });
}

void Calibration::layOut() {
    auto* filters = new QHBoxLayout;
    filters->addWidget(plainLabel(tr("Find"), this));
    filters->addWidget(txtFind, 1);
    filters->addSpacing(12);
    filters->addWidget(chkDueBefore);
    filters->addWidget(datDueBefore);
    filters->addSpacing(12);
    filters->addWidget(lblCount);
    filters->addStretch();
    layOutListWindow(this, filters, tblDue, lblHelp,
                     {cmdRecord, cmdRecords, cmdRefresh, cmdPrint, cmdExport, cmdClose});

    // The tab order runs from the filters to the list and then through the buttons in their
    // laid-out order.
    setTabOrder(txtFind, chkDueBefore);
    setTabOrder(chkDueBefore, datDueBefore);
    setTabOrder(datDueBefore, tblDue);
    setTabOrder(tblDue, cmdRecord);
    setTabOrder(cmdRecord, cmdRecords);
    setTabOrder(cmdRecords, cmdRefresh);
    setTabOrder(cmdRefresh, cmdPrint);
    setTabOrder(cmdPrint, cmdExport);
    setTabOrder(cmdExport, cmdClose);
}

Calibration::~Calibration() {
    dropWidgetActions(this);
}

void Calibration::activate() {
    // Each activation opens the register again, so a location changed in the settings takes effect
    // the next time this window comes forward.
    const HomeFiles home(m_shell.homeFolder());
    // An unusable location is told here, once; the window then lists nothing until the next activation.
    m_usable = openHomeRegister(home, m_dialogs, *datGauges);
    readList();
}

void Calibration::readList() {
    // A read while an editor is open would move the rows under it. The read is only marked here,
    // and settleAfterEdit does it once the last editor has closed.
    if (m_intervals->editing()) {
        m_readPending = true;
        return;
    }
    m_readPending = false;
    std::optional<std::pair<qint64, int>> selected;
    std::optional<int> top;
    // The selection is kept as set and slot, not as a row number, because the read can give the
    // gauge another row. A current index past the shown rows counts as none.
    if (const QModelIndex current = tblDue->currentIndex();
        current.isValid() && current.row() < m_model->shownCount()) {
        selected = std::pair<qint64, int>(m_model->gauge(current.row()).set, m_model->gauge(current.row()).slot);
        // top stays empty when the row is not wholly visible; keepPlace then only scrolls the row
        // into view.
        top = shownAt(current.row());
    }
    m_textProblemTold = false;
    DueList list;
    const QDate today = QDate::currentDate();
    // A register that is not usable gives an empty list, so the table is cleared rather than left
    // showing old rows.
    if (m_usable) {
        // Only the find text goes to the read. The due-before filter is applied in the model
        // afterwards.
        Result<DueList> read = readDueList(datGauges->registerConnection(), txtFind->text(), today);
        if (read.ok())
            list = std::move(*read);
        else
            tellProblem(m_dialogs, read.problem());
    }
    m_model->setList(std::move(list), today);
    showCount();
    if (selected)
        keepPlace(selected->first, selected->second, top);
}

// This runs from a zero timer after each editor is destroyed. If Tab has opened the next cell's
// editor by then, it returns, the order stays held, and that editor's own close calls it again.
void Calibration::settleAfterEdit() {
    if (m_intervals->editing())
        return;
    if (m_readPending)
        readList();
    // The hold is released only after the pending read, so the new list is sorted once and not
    // while an editor is open.
    m_model->holdOrder(false);
}

std::optional<int> Calibration::shownAt(int row) const {
    // rowViewportPosition is negative for a row scrolled above the view. With a viewport 300 px
    // high, a row at 290 px that is 20 px high ends at 310 px, so no position is returned.
    const int top = tblDue->rowViewportPosition(row);
    if (top < 0 || top + tblDue->rowHeight(row) > tblDue->viewport()->height())
        return std::nullopt;
    return top;
}

void Calibration::keepPlace(qint64 set, int slot, std::optional<int> top) {
    const std::optional<int> row = m_model->rowOf(set, slot);
    if (!row)
        return;
    const QModelIndex index = m_model->index(*row, DueListModel::Identity);
    // The gauge's row is made the current one and selected whole, replacing any earlier selection.
    tblDue->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The rows' new count is laid out now, not when the view gets round to it, so the scroll bar can reach the row.
    tblDue->doItemsLayout();
    if (!top) {
        tblDue->scrollTo(index);
        return;
    }
    QScrollBar* bar = tblDue->verticalScrollBar();
    // by is how far the row has moved from its old place. If it was at 60 px and is now at 140 px
    // with rows 20 px high, by is 80. That is 4 steps when scrolling per item, or 80 when
    // scrolling per pixel, and the row ends up at 60 px again.
    const int by = tblDue->rowViewportPosition(*row) - *top;
    bar->setValue(bar->value() + (tblDue->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                                      ? by / tblDue->rowHeight(*row)
                                      : by));
}

void Calibration::showCount() {
    // shown is the number of rows that pass the due filter; all is every gauge the find read
    // returned.
    const qsizetype shown = m_model->shownCount();
    const qsizetype all = static_cast<qsizetype>(m_model->list().size());
    const QString gauges = all == 1 ? tr("1 gauge") : tr("%1 gauges").arg(all);
    // For example, 12 rows shown of 40 read gives "12 of 40 gauges", and 40 of 40 gives "40
    // gauges". A single gauge reads "1 gauge".
    lblCount->setText(shown == all ? gauges : tr("%1 of %2").arg(shown).arg(gauges));
}

void Calibration::txtFind_Change() {
    // The timer is stopped so that a press of Return followed by a waiting timeout does not read
    // the list twice.
    m_findDelay->stop();
    readList();
}

void Calibration::chkDueBefore_Click() {
    // No register read happens here: the model filters its rows again. The date field is disabled
    // while the box is unchecked, because it then has no effect.
    m_model->setDueBefore(datDueBefore->date(), chkDueBefore->isChecked());
    datDueBefore->setEnabled(chkDueBefore->isChecked());
    showCount();
}

void Calibration::cmdRefresh_Click() {
    m_findDelay->stop();
    // A failed refresh marks the register unusable. The list then stays empty until the next
    // activation opens the register again.
    if (m_usable && !datGauges->Refresh())
        m_usable = false;
    readList();
}

void Calibration::cmdRecords_Click() {
    const QModelIndex current = tblDue->currentIndex();
    // A current index past the shown rows counts as no selection, the same as an invalid one.
    if (!current.isValid() || current.row() >= m_model->shownCount()) {
        m_dialogs.tell(tr("Select a gauge in the list first."), tr("Calibration Records"));
        return;
    }
    const PlannedGauge& gauge = m_model->gauge(current.row());
    // The records window is opened for the selected gauge's set and slot.
    m_shell.showCalibrationRecords(gauge.set, gauge.slot);
}

void Calibration::cmdClose_Click() {
    close();
}

void Calibration::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kCalibration);
}

void Calibration::cmdRecord_Click() {
    const QModelIndex current = tblDue->currentIndex();
    if (!current.isValid() || current.row() >= m_model->shownCount()) {
        m_dialogs.tell(tr("Select the gauge in the list first, then record its calibration."),
                       tr("Record Calibration"));
        return;
    }
    const PlannedGauge& gauge = m_model->gauge(current.row());
    // A slot with a plan and no gauge reference is listed, but a calibration is recorded for an individual gauge.
    const SetTexts* texts = m_model->textsOf(current.row());
    if (texts && texts->gaugeNo.at(gauge.slot).isEmpty()) {
        m_dialogs.tell(tr("Slot %1 of gauge set %2 holds no gauge reference: give the gauge its reference in the "
                          "Gauges window first.")
                           .arg(gauge.slot + 1)
                           .arg(texts->identity),
                       tr("Record Calibration"));
        return;
    }
    m_shell.recordCalibration(gauge.set, gauge.slot);
}

DueListModel::StoredInterval Calibration::storeInterval(const DueListModel::EditedInterval& edited,
                                                        const QString& typed) {
    // Empty text means no interval and stores an empty value. Any other text must parse as a whole
    // number from 1 to the column's largest value.
    const bool months = edited.interval == Interval::Months;
    const double largest = months ? kLargestMonths : kLargestUses;
    std::optional<double> value;
    if (!typed.isEmpty()) {
        value = localetext::parseNumber(typed);
        // The negated comparison also refuses a NaN. For example, "0" and "2.5" are refused, and
        // "12" passes if 12 does not exceed the largest value.
        if (!value || !(*value >= 1) || *value > largest || std::floor(*value) != *value) {
            m_dialogs.tell(months ? tr("The interval in months must be a whole number from 1 to %1, or empty for "
                                       "none. Nothing was stored.")
                                        .arg(kLargestMonths)
                                  : tr("The interval in uses must be a whole number from 1 to %1, or empty for "
                                       "none. Nothing was stored.")
                                        .arg(localetext::formatNumber(kLargestUses)),
                           tr("Calibration Interval"));
            // An empty result means nothing was stored.
            return {};
        }
    }
    // An unusable register stores nothing and says nothing more: its problem was told on
    // activation.
    if (!m_usable)
        return {};
    // The row's screen position is taken before the store, because a stored interval moves the
    // row. The intervalStored handler puts the row back at this position.
    if (const std::optional<int> row = m_model->rowOf(edited.set, edited.slot))
        m_storedAt = shownAt(*row);
    else
        m_storedAt.reset();
    // The interval the list showed when the editor opened goes along with the new value. A
    // register that holds something else by then answers Changed instead of overwriting it.
    const Outcome stored = corvane::storeInterval(datGauges->registerConnection(), edited.set, edited.identity,
                                                  edited.slot, edited.interval, value, SeenInterval{edited.seen});
    if (stored.ok())
        return {true, value};
    switch (stored.problem().kind) {
    case Problem::Kind::RowGone:
        // Whoever deleted it, this workstation or another, the set is gone.
        m_dialogs.tell(
            edited.identity.isEmpty()
                ? tr("This gauge's set no longer exists in the register. Nothing was stored.")
                : tr("The gauge set %1 no longer exists in the register. Nothing was stored.").arg(edited.identity),
            stored.problem().title);
        break;
    case Problem::Kind::Changed: {
        // The gauge is named by its number when it has one; otherwise it is named by slot,
        // counting from 1, and set.
        const QString gauge = edited.gaugeNo.isEmpty()
                                  ? tr("slot %1 of gauge set %2").arg(edited.slot + 1).arg(edited.identity)
                                  : tr("gauge %1 of set %2").arg(edited.gaugeNo, edited.identity);
        m_dialogs.tell((months ? tr("The interval in months of %1 was changed since the list showed it. Nothing was "
                                    "stored; the list now shows what is stored.")
                               : tr("The interval in uses of %1 was changed since the list showed it. Nothing was "
                                    "stored; the list now shows what is stored."))
                           .arg(gauge),
                       tr("Record Changed"));
        break;
    }
    default:
        tellProblem(m_dialogs, stored.problem());
        break;
    }
    // A set gone or changed is read again: the list shows what the register holds (once the editor has closed).
    if (stored.problem().kind == Problem::Kind::RowGone || stored.problem().kind == Problem::Kind::Changed)
        readList();
    // Each failure path ends here, so the model shows the failed edit as not stored.
    return {};
}

ListLines Calibration::shownLines() const {
    // The returned function reads the model when it is called, not when it is made, so it gives
    // the rows shown at print or export time. It stops as soon as the line callback returns false.
    return [this](const std::function<bool(const QStringList&)>& line) {
        const int rows = static_cast<int>(m_model->shownCount());
        QStringList texts;
        for (int row = 0; row < rows; ++row) {
            texts.clear();
            for (int c = 0; c < DueListModel::ColumnCount; ++c)
                texts << m_model->text(row, c);
            if (!line(texts))
                break;
        }
        // Reading from the model cannot fail, so the outcome is always success.
        return Outcome::success();
    };
}

void Calibration::cmdPrint_Click() {
    // A waiting find timer is stopped so the list is not read again while it is being printed.
    m_findDelay->stop();
    QStringList headings;
    for (int c = 0; c < DueListModel::ColumnCount; ++c)
        headings << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // For example, with the box checked and "abc" in the find field, the scope reads "Overdue or
    // due before <date>, holding "abc"".
    QString scope = chkDueBefore->isChecked()
                        ? tr("Overdue or due before %1").arg(localetext::formatDate(datDueBefore->date()))
                        : tr("Every gauge");
    if (!txtFind->text().isEmpty())
        scope += tr(", holding \"%1\"").arg(txtFind->text());
    // The list is the model's, read already: only the printer can fail.
    (void)printList(*m_printer, m_dialogs,
                    {tr("Calibration Due List"), scope,
                     QList<PrintColumn>(std::begin(kPrintColumns), std::end(kPrintColumns)), headings},
                    shownLines());
}

void Calibration::cmdExport_Click() {
    // The waiting find is dropped here too. The export writes the rows that shownLines gives at
    // the moment of writing.
    m_findDelay->stop();
    (void)exportList(m_dialogs,
                     {QStringLiteral("CalibrationDue.csv"), m_shell.homeFolder(), tr("Export Calibration Due List"),
                      tr("Calibration Due List"), dueListCsv(),
                      tr("Nothing was written to \"%1\": the system code page cannot hold some characters of these "
                         "gauges: %2")},
                     shownLines());
}

} // namespace corvane
