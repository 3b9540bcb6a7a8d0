// SPDX-License-Identifier: MIT
#include "calibration/CalibrationRecords.h"

#include "calibration/CertificateViewer.h"
#include "platform/CsvText.h"
#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "platform/Shell.h"
#include "records/DueList.h"
#include "records/RecordView.h"
#include "registers/RegisterPrompt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>

namespace corvane {

namespace {

// The earliest day a record can carry: "Calibrated with this gauge" from no day at all.
const QDate kEveryDay(1, 1, 1);

// The layout of the exported file, built once on the first call and returned by reference to each
// export: eleven column headings, with the two further members left empty.
const CsvTable& recordsCsv() {
    static const CsvTable table{{QStringLiteral("Record"), QStringLiteral("Date"), QStringLiteral("As Found"),
                                 QStringLiteral("Adjusted"), QStringLiteral("As Left"), QStringLiteral("Technician"),
                                 QStringLiteral("Laboratory"), QStringLiteral("Certificate No"),
                                 QStringLiteral("Attached"), QStringLiteral("Supersedes"),
                                 QStringLiteral("Superseded By")},
                                {},
                                {}};
    return table;
}

// A list the window shows: its columns as wide as their print widths would make them.
QTableView* listTable(QWidget* parent, const QString& name, LinesModel* model, const QList<int>& widths) {
    // The table belongs to the parent passed in. Each width becomes a PrintColumn with its flag
    // false, and setUpListTable sizes the columns from them.
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    QList<PrintColumn> columns;
    for (int width : widths)
        columns << PrintColumn{width, false};
    setUpListTable(table, columns);
    // Set after setUpListTable, so this choice of edit triggers is the one that holds whatever
    // that call set: the lists are read-only.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Keeps only the widths, in column order. The records list on screen then takes the same widths
// its printout uses.
QList<int> widthsOf(const QList<PrintColumn>& columns) {
    QList<int> widths;
    for (const PrintColumn& column : columns)
        widths << column.width;
    return widths;
}

} // namespace

CalibrationRecords::CalibrationRecords(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer,
                                       std::unique_ptr<CertificateViewer> viewer, qint64 set, int slot, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_printer(std::move(printer)), m_viewer(std::move(viewer)),
      m_set(set), m_slot(slot) {
    setObjectName(QStringLiteral("CalibrationRecords"));
    // The constructor only builds widgets. Nothing is read until an activation calls activate,
    // which opens the register and reads every list.
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Calibration Records"));
    setFrame(this, Frame::CloseAndMinimize);
    // Made before the lists and pages so the record view exists before any read or handler can
    // reach its connection.
    datGauges = new RecordView(gaugesTable(), this);
    datGauges->setObjectName(QStringLiteral("datGauges"));
    datGauges->setProblemHandler(problemTeller(m_dialogs));
    makeList();
    tabDetails = new QTabWidget(this);
    tabDetails->setObjectName(QStringLiteral("tabDetails"));
    tabDetails->addTab(makeRecordPage(), tr("Record"));
    tabDetails->addTab(makeMastersPage(), tr("Masters"));
    tabDetails->addTab(makeCalibratedWithPage(), tr("Calibrated with this gauge"));
    cmdRefresh = commandButton(this, tr("Refresh"), QStringLiteral("cmdRefresh"), tr("Read the records again"));
    cmdPrint = commandButton(this, tr("Print"), QStringLiteral("cmdPrint"), tr("Print the gauge's records"));
    cmdExport = commandButton(this, tr("Export"), QStringLiteral("cmdExport"),
                              tr("Write the gauge's records to a comma-separated file"));
    cmdClose = commandButton(this, tr("Close"), QStringLiteral("cmdClose"));
    lblHelp = new HelpLabel(this);
    // Connecting comes after every page is made, because it connects the tables and buttons those
    // pages create.
    connectControls();
    layOut();
    // The record page starts cleared and the commands are set for empty lists, until the first
    // activation fills them.
    showRecord(std::nullopt);
    enableCommands();
}

CalibrationRecords::~CalibrationRecords() {
    dropWidgetActions(this);
}

void CalibrationRecords::makeList() {
    lblGauge = plainLabel(QString(), this);
    lblGauge->setObjectName(QStringLiteral("lblGauge"));
    m_records = new LinesModel(recordlist::headings(), this);
    // The records list uses the widths of recordlist::printColumns rather than a list of its own,
    // so screen and print stay alike.
    tblRecords = listTable(this, QStringLiteral("tblRecords"), m_records, widthsOf(recordlist::printColumns()));
    cmdOpen = commandButton(this, tr("Open"), QStringLiteral("cmdOpen"), tr("Show the record selected whole"));
}

QWidget* CalibrationRecords::makeMastersPage() {
    auto* page = new QWidget(this);
    // The model is owned by the window, not by the page, and the masters() accessor hands it out.
    m_masters = new LinesModel(masterlist::headings(), this);
    tblMasters = listTable(page, QStringLiteral("tblMasters"), m_masters, {24, 16, 16, 12, 8, 12, 16});
    tblMasters->setToolTip(tr("The masters of the gauge's record that counts, their own masters in turn, up to the "
                              "outside standards; double-click one to open its record"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tblMasters);
    return page;
}

QWidget* CalibrationRecords::makeCalibratedWithPage() {
    auto* page = new QWidget(this);
    chkFrom = new QCheckBox(tr("From"), page);
    chkFrom->setObjectName(QStringLiteral("chkFrom"));
    chkFrom->setToolTip(tr("Only the records calibrated on or after this day; at first the day of the gauge's own "
                           "last passing record"));
    // Starts at today and disabled. The first read replaces the day with the gauge's last passing
    // record, unless the user has already chosen one.
    datFrom = new QDateEdit(QDate::currentDate(), page);
    datFrom->setObjectName(QStringLiteral("datFrom"));
    datFrom->setCalendarPopup(true);
    datFrom->setDisplayFormat(localetext::shortDateFormat());
    // The date field is enabled exactly when chkFrom is checked; chkFrom_Click and setDefaultFrom
    // both keep that pairing.
    datFrom->setEnabled(false);
    lblCalibratedCount = plainLabel(QString(), page);
    lblCalibratedCount->setObjectName(QStringLiteral("lblCalibratedCount"));
    m_calibratedWith = new LinesModel(calibratedlist::headings(), this);
    tblCalibratedWith =
        listTable(page, QStringLiteral("tblCalibratedWith"), m_calibratedWith, {10, 16, 16, 8, 8, 7, 16, 16, 16, 13});
    tblCalibratedWith->setToolTip(tr("Every record that used this gauge as a master; double-click one to open it"));
    auto* filters = new QHBoxLayout;
    filters->addWidget(chkFrom);
    filters->addWidget(datFrom);
    filters->addSpacing(12);
    filters->addWidget(lblCalibratedCount);
    filters->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(tblCalibratedWith);
    return page;
}

void CalibrationRecords::connectControls() {
    connect(tblRecords, &QTableView::doubleClicked, this, &CalibrationRecords::tblRecords_DoubleClick);
    connect(tblRecords->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CalibrationRecords::enableCommands);
    connect(tblMasters, &QTableView::doubleClicked, this, &CalibrationRecords::tblMasters_DoubleClick);
    connect(tblCalibratedWith, &QTableView::doubleClicked, this, &CalibrationRecords::tblCalibratedWith_DoubleClick);
    connect(tblUsedMasters, &QTableView::doubleClicked, this, &CalibrationRecords::tblUsedMasters_DoubleClick);
    connect(cmdOpen, &QPushButton::clicked, this, &CalibrationRecords::cmdOpen_Click);
    connect(cmdOpenCertificate, &QPushButton::clicked, this, &CalibrationRecords::cmdOpenCertificate_Click);
    connect(cmdAttachCertificate, &QPushButton::clicked, this, &CalibrationRecords::cmdAttachCertificate_Click);
    connect(cmdSupersede, &QPushButton::clicked, this, &CalibrationRecords::cmdSupersede_Click);
    // The box and the day both go to chkFrom_Click, which marks the day as chosen and reads only
    // the calibrated-with list again.
    connect(chkFrom, &QCheckBox::clicked, this, &CalibrationRecords::chkFrom_Click);
    // Only a day the user picks counts as chosen; the default set by a read does not.
    connect(datFrom, &QDateEdit::userDateChanged, this, &CalibrationRecords::chkFrom_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &CalibrationRecords::cmdRefresh_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &CalibrationRecords::cmdPrint_Click);
    connect(cmdExport, &QPushButton::clicked, this, &CalibrationRecords::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &CalibrationRecords::cmdClose_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &CalibrationRecords::lblHelp_Click);
    // Escape closes the window the same way the Close button does.
    onEscape(this, [this] { cmdClose_Click(); });
}

void CalibrationRecords::layOut() {
    auto* listCommands = new QHBoxLayout;
    listCommands->addWidget(cmdOpen);
    listCommands->addStretch();
    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
    commands->addStretch();
    for (QPushButton* command : {cmdRefresh, cmdPrint, cmdExport, cmdClose})
        commands->addWidget(command);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGauge);
    layout->addWidget(tblRecords, 1);
    layout->addLayout(listCommands);
    layout->addWidget(tabDetails, 2);
    layout->addLayout(commands);

    // Every column of the records list beside the scroll bar, as far as the screen allows.
    const QMargins margins = layout->contentsMargins();
    // The window's width is the margins, the table's two frames, the scroll bar and 4 spare
    // pixels, plus every column. For example, with margins of 9 each, a frame of 1, a scroll bar
    // of 16 and columns totalling 900, the width is 940.
    int width = margins.left() + margins.right() + 2 * tblRecords->frameWidth() +
                tblRecords->verticalScrollBar()->sizeHint().width() + 4;
    for (int c = 0; c < m_records->columnCount(); ++c)
        width += tblRecords->columnWidth(c);
    // The height is 760 unless the screen is smaller. With 768 pixels available, it becomes 768 *
    // 9 / 10 = 691, and the width is held to 95% of the screen.
    int height = 760;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width = std::min(width, screen->availableGeometry().width() * 19 / 20);
        height = std::min(height, screen->availableGeometry().height() * 9 / 10);
    }
    // The layout's minimum width wins over the screen cap, so the controls are never squeezed
    // below what they need.
    resize(std::max(width, layout->minimumSize().width()), height);
    fitCaption(this);

    // Tab moves from the list to Open to the tabs, and from Close it wraps back to the list.
    setTabOrder(tblRecords, cmdOpen);
    setTabOrder(cmdOpen, tabDetails);
    setTabOrder(cmdClose, tblRecords);
}

void CalibrationRecords::activate() {
    const HomeFiles home(m_shell.homeFolder());
    // An unusable location is told here, once; the window then shows nothing until the next activation. The lock
    // reference names this workstation in what an attached certificate writes to the History.
    m_usable = openHomeRegister(home, m_dialogs, *datGauges);
    readAll();
}

void CalibrationRecords::readAll() {
    // Both keys are taken before the lists are cleared. Emptying m_records drops the current row,
    // and selectedRecord would then find nothing.
    const std::optional<qint64> selected = selectedRecord();
    const std::optional<qint64> opened = openedRecord();
    m_records->setLines({});
    m_masters->setLines({});
    m_calibratedWith->setLines({});
    lblCalibratedCount->clear();
    // The first read that fails is told; the lists after it stay empty rather than tell the same again.
    Outcome read = Outcome::success();
    if (m_usable) {
        read = readGauge();
        if (read.ok())
            read = readRecords(selected);
        // The opened record is read again only if one was open. A record that is gone makes this
        // read fail, and the chain stops there.
        if (read.ok() && opened)
            read = readOpened(*opened);
        if (read.ok())
            read = readMasters();
        if (read.ok())
            read = readCalibratedWith();
    }
    // The record page is cleared whenever the reads did not all run. Lists read before a failing
    // step stay filled.
    if (!m_usable || !read.ok())
        showRecord(std::nullopt);
    if (!read.ok())
        tellProblem(m_dialogs, read.problem());
    enableCommands();
}

Outcome CalibrationRecords::readGauge() {
    // Only the one set's texts are asked for, keyed by m_set. A set missing from the answer is not
    // a failure.
    Result<QHash<qint64, SetTexts>> texts = readSetTexts(datGauges->registerConnection(), {m_set});
    if (!texts.ok())
        return texts.problem();
    const auto found = texts->constFind(m_set);
    if (found == texts->cend()) {
        // The records stay with the set's key: they are listed still.
        m_gaugeName = tr("slot %1 of a gauge set no longer in the register").arg(m_slot + 1);
        lblGauge->setText(
            tr("The gauge set of these records no longer exists in the register (slot %1).").arg(m_slot + 1));
    } else {
        const SetTexts& set = *found;
        // The gauge number and location are picked out of the set's per-slot texts by this
        // window's slot.
        const QString gaugeNo = set.gaugeNo.at(static_cast<size_t>(m_slot));
        const QString location = set.location.at(static_cast<size_t>(m_slot));
        // Without a gauge number, slot 2 of a set with identity X is named "slot 3 of gauge set
        // X". m_gaugeName is also the caption of the printout.
        m_gaugeName = gaugeNo.isEmpty() ? tr("slot %1 of gauge set %2").arg(m_slot + 1).arg(set.identity)
                                        : tr("gauge %1 of set %2").arg(gaugeNo, set.identity);
        lblGauge->setText(location.isEmpty() ? tr("Calibration records of %1").arg(m_gaugeName)
                                             : tr("Calibration records of %1, at %2").arg(m_gaugeName, location));
        // The title changes only when the set is found. An empty gauge number sets the plain title
        // back.
        setWindowTitle(gaugeNo.isEmpty() ? tr("Calibration Records") : tr("Calibration Records - %1").arg(gaugeNo));
    }
    return Outcome::success();
}

Outcome CalibrationRecords::readRecords(std::optional<qint64> selected) {
    Result<QList<RecordLine>> read = recordsOf(datGauges->registerConnection(), m_set, m_slot);
    if (!read.ok())
        return read.problem();
    QList<LinesModel::Line> lines;
    lines.reserve(read->size());
    for (const RecordLine& record : *read)
        lines << recordlist::line(record);
    m_records->setLines(std::move(lines));
    // The default day follows each read only until the user sets the day themselves
    // (m_fromChosen).
    if (!m_fromChosen)
        setDefaultFrom(*read);
    // The selection is found again by record key, not by row, so it follows a record that a new
    // one pushed down. If the record is gone, nothing is selected.
    const std::optional<int> row = selected ? m_records->rowOf(*selected) : std::nullopt;
    if (row)
        tblRecords->selectionModel()->setCurrentIndex(m_records->index(*row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return Outcome::success();
}

void CalibrationRecords::setDefaultFrom(const QList<RecordLine>& lines) {
    // Takes the first line, in the list's order, whose record is not superseded and whose as-left
    // result is Pass.
    const auto passing = std::find_if(lines.cbegin(), lines.cend(), [](const RecordLine& record) {
        return !record.supersededBy && record.results.asLeft == CalResult::Pass;
    });
    // setChecked and setDate do not emit clicked or userDateChanged. A default set here therefore
    // never marks the day as chosen.
    chkFrom->setChecked(passing != lines.cend());
    datFrom->setEnabled(chkFrom->isChecked());
    // With no passing record, the box is unchecked and the old day is left in place. It is unused,
    // since an unchecked box reads from kEveryDay.
    if (passing != lines.cend())
        datFrom->setDate(passing->calibrated);
}

Outcome CalibrationRecords::readMasters() {
    // One day serves both the chain and every line built from it, so a read that crosses midnight
    // does not judge them against different days.
    const QDate today = QDate::currentDate();
    Result<QList<MasterLink>> read = mastersChain(datGauges->registerConnection(), m_set, m_slot, today);
    if (!read.ok())
        return read.problem();
    QList<LinesModel::Line> lines;
    for (const MasterLink& link : *read)
        lines << masterlist::line(link, today);
    m_masters->setLines(std::move(lines));
    return Outcome::success();
}

Outcome CalibrationRecords::readCalibratedWith() {
    // An unchecked box reads from kEveryDay, so every record that used the gauge is listed.
    const QDate from = chkFrom->isChecked() ? datFrom->date() : kEveryDay;
    Result<QList<RecordLine>> read = corvane::calibratedWith(datGauges->registerConnection(), m_set, m_slot, from);
    if (!read.ok()) {
        // This clears its own list on failure because chkFrom_Click calls it alone, without the
        // clearing readAll does first.
        m_calibratedWith->setLines({});
        lblCalibratedCount->clear();
        return read.problem();
    }
    QList<LinesModel::Line> lines;
    lines.reserve(read->size());
    for (const RecordLine& record : *read)
        lines << calibratedlist::line(record);
    m_calibratedWith->setLines(std::move(lines));
    // One record reads "1 record", and any other count, zero included, reads "N records".
    lblCalibratedCount->setText(read->size() == 1 ? tr("1 record") : tr("%1 records").arg(read->size()));
    return Outcome::success();
}

std::optional<qint64> CalibrationRecords::selectedRecord() const {
    const QModelIndex current = tblRecords->currentIndex();
    // A current index past the model's rows is treated as no selection rather than read out of
    // range.
    if (!current.isValid() || current.row() >= m_records->rowCount())
        return std::nullopt;
    return m_records->lines().at(current.row()).record;
}

void CalibrationRecords::chkFrom_Click() {
    // The choice is marked even when the register is unusable, so the next read after an
    // activation keeps the user's day.
    m_fromChosen = true;
    datFrom->setEnabled(chkFrom->isChecked());
    if (!m_usable)
        return;
    if (const Outcome read = readCalibratedWith(); !read.ok())
        tellProblem(m_dialogs, read.problem());
}

void CalibrationRecords::tblRecords_DoubleClick() {
    cmdOpen_Click();
}

void CalibrationRecords::cmdOpen_Click() {
    if (const std::optional<qint64> record = selectedRecord())
        openRecord(*record);
}

void CalibrationRecords::tblMasters_DoubleClick() {
    const QModelIndex current = tblMasters->currentIndex();
    // A line whose record key is 0 has nothing to open, and the double-click is ignored.
    if (current.isValid() && m_masters->lines().at(current.row()).record != 0)
        openRecord(m_masters->lines().at(current.row()).record);
}

void CalibrationRecords::tblCalibratedWith_DoubleClick() {
    const QModelIndex current = tblCalibratedWith->currentIndex();
    // Every line of this list carries a record that used the gauge, so no key check is made.
    if (current.isValid())
        openRecord(m_calibratedWith->lines().at(current.row()).record);
}

void CalibrationRecords::tblUsedMasters_DoubleClick() {
    const QModelIndex current = tblUsedMasters->currentIndex();
    if (current.isValid() && m_usedMasters->lines().at(current.row()).record != 0)
        openRecord(m_usedMasters->lines().at(current.row()).record);
}

void CalibrationRecords::cmdRefresh_Click() {
    // Refresh touches the register only while it is usable. If it fails, m_usable is cleared, and
    // readAll then empties every list without reading.
    if (m_usable && !datGauges->Refresh())
        m_usable = false;
    readAll();
}

void CalibrationRecords::cmdClose_Click() {
    close();
}

void CalibrationRecords::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kCalibrationRecords);
}

ListLines CalibrationRecords::shownLines() const {
    // The callable walks the records list in its shown order and passes each line's texts. It
    // stops as soon as the receiver returns false, and it always succeeds because it reads
    // nothing. It captures this, so it must not outlive the window.
    return [this](const std::function<bool(const QStringList&)>& line) {
        for (const LinesModel::Line& shown : m_records->lines()) {
            if (!line(shown.texts))
                break;
        }
        return Outcome::success();
    };
}

void CalibrationRecords::cmdPrint_Click() {
    // The list is read already: only the printer can fail.
    (void)printList(*m_printer, m_dialogs,
                    {tr("Calibration Records"), m_gaugeName, recordlist::printColumns(), recordlist::headings()},
                    shownLines());
}

void CalibrationRecords::cmdExport_Click() {
    (void)exportList(m_dialogs,
                     {QStringLiteral("CalibrationRecords.csv"), m_shell.homeFolder(), tr("Export Calibration Records"),
                      tr("Calibration Records"), recordsCsv(),
                      tr("Nothing was written to \"%1\": the system code page cannot hold some characters of these "
                         "records: %2")},
                     shownLines());
}

} // namespace corvane
