// SPDX-License-Identifier: MIT
#include "history/ChangeHistory.h"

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
#include "store/History.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

namespace corvane {

namespace {

// Entries read at a time as the table scrolls: a screenful several times over, in a few milliseconds.
constexpr int kPageRows = 200;
// How long typing in a text field rests before the entries are read again.
constexpr int kFilterDelayMs = 300;
// The identities of the latest entries offered after those the register windows show.
constexpr int kRecentIdentities = 20;
// The From day offered first: a month back.
constexpr int kDefaultSpanMonths = 1;

// The printed line's columns, each at least as wide as its heading; the table's columns are sized from them too.
constexpr PrintColumn kPrintColumns[HistoryModel::ColumnCount] = {{19, false}, {11, false}, {10, false}, {7, false},
                                                                  {20, false}, {14, false}, {15, false}, {16, false},
                                                                  {16, false}, {8, false},  {4, true},   {12, false}};

// The exported file: the columns the table shows, the time as kept (UTC, ISO 8601), so that a file made on any
// workstation reads the same and sorts as time.
const CsvTable& historyCsv() {
    // Built on the first call and shared by every export after it; its twelve headings stand in
    // the order of the model's columns, which the fields cmdExport_Click writes follow.
    static const CsvTable table{{QStringLiteral("Time (UTC)"), QStringLiteral("Workstation"), QStringLiteral("Login"),
                                 QStringLiteral("Table"), QStringLiteral("Identity"), QStringLiteral("Action"),
                                 QStringLiteral("Field"), QStringLiteral("Old value"), QStringLiteral("New value"),
                                 QStringLiteral("Clock No"), QStringLiteral("Slot"), QStringLiteral("Gauge Ref")},
                                {},
                                {}};
    return table;
}

// The columns a filter may name: every column of both registers but the stamps, each once, in stored order.
QStringList fieldNames() {
    QStringList names;
    // Gauges come before jigs: a name both registers hold keeps its place among the gauge columns,
    // and a name only jigs hold follows every gauge column.
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        for (const Column& column : table->columns) {
            if (column.name != kLockField && !names.contains(column.name))
                names << column.name;
        }
    }
    return names;
}

QCheckBox* checkBox(QWidget* parent, const QString& text, const QString& name, const QString& tip) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    return box;
}

QDateEdit* dateField(QWidget* parent, const QString& name, const QDate& date) {
    auto* field = new QDateEdit(date, parent);
    field->setObjectName(name);
    field->setCalendarPopup(true);
    field->setDisplayFormat(localetext::shortDateFormat());
    // Disabled until its box is ticked: chkFrom_Click and chkTo_Click enable it, and filter()
    // ignores the day while the box is clear.
    field->setEnabled(false);
    return field;
}

} // namespace

ChangeHistory::ChangeHistory(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer,
                             std::function<QStringList()> shownIdentities, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_printer(std::move(printer)),
      m_shownIdentities(std::move(shownIdentities)) {
    setObjectName(QStringLiteral("ChangeHistory"));
    // Activation, not construction, opens the register and reads the entries, so each return to
    // the window reads them again.
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("History"));
    setFrame(this, Frame::CloseAndMinimize);
    // connectControls and layOut use the widgets and the table the two makers create, so they must
    // run after them.
    makeControls();
    makeList();
    connectControls();
    layOut();
}

void ChangeHistory::makeControls() {
    cboIdentity = new QComboBox(this);
    cboIdentity->setObjectName(QStringLiteral("cboIdentity"));
    cboIdentity->setEditable(true);
    // What is typed is a filter, not a new entry of the list.
    cboIdentity->setInsertPolicy(QComboBox::NoInsert);
    // Nothing completed as it is typed: an identity is matched exactly, and "G-1" must not become "G-10".
    cboIdentity->setCompleter(nullptr);
    cboIdentity->setToolTip(tr("The identity of a gauge set or jig; empty for every one"));
    cboIdentity->setMinimumContentsLength(16);
    cboTable = new QComboBox(this);
    cboTable->setObjectName(QStringLiteral("cboTable"));
    // The data, empty for every table, is what filter() passes on; the shown caption is translated
    // and never reaches the query.
    cboTable->addItem(tr("(all)"), QString());
    cboTable->addItem(tr("Gauges"), gaugesTable().table);
    cboTable->addItem(tr("Jigs"), jigsTable().table);
    cboField = new QComboBox(this);
    cboField->setObjectName(QStringLiteral("cboField"));
    cboField->addItem(tr("(any)"), QString());
    // Each name is both caption and data, so the chosen field goes to the filter as it is stored.
    for (const QString& name : fieldNames())
        cboField->addItem(name, name);
    cboField->setMaxVisibleItems(20);
    txtClockNo = lineField(this, QStringLiteral("txtClockNo"), tr("The clock number uses were counted against"));
    txtGaugeRef = lineField(this, QStringLiteral("txtGaugeRef"), tr("The reference of an individual gauge"));
    chkUsesOnly = checkBox(this, tr("Uses only"), QStringLiteral("chkUsesOnly"), tr("Only the uses counted"));
    chkSinceCalibration =
        checkBox(this, tr("Since last calibration"), QStringLiteral("chkSinceCalibration"),
                 tr("Only the uses of the gauge reference since its last calibration (or every use when it has no "
                    "calibration date)"));
    // Disabled until a gauge reference is typed; the textChanged handler in connectControls
    // enables it whenever the reference is not blank.
    chkSinceCalibration->setEnabled(false);
    // Read once, when the window is made: the days offered stay the same across activations.
    const QDate today = QDate::currentDate();
    chkFrom = checkBox(this, tr("From"), QStringLiteral("chkFrom"), tr("Only the entries stored on or after this day"));
    datFrom = dateField(this, QStringLiteral("datFrom"), today.addMonths(-kDefaultSpanMonths));
    chkTo = checkBox(this, tr("To"), QStringLiteral("chkTo"), tr("Only the entries stored on or before this day"));
    datTo = dateField(this, QStringLiteral("datTo"), today);
    lblCount = plainLabel(QString(), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    cmdRefresh = commandButton(this, tr("Refresh"), QStringLiteral("cmdRefresh"), tr("Read the entries again"));
    cmdPrint = commandButton(this, tr("Print"), QStringLiteral("cmdPrint"), tr("Print every entry the filter picks"));
    cmdExport = commandButton(this, tr("Export"), QStringLiteral("cmdExport"),
                              tr("Write every entry the filter picks to a comma-separated file"));
    cmdClose = commandButton(this, tr("Close"), QStringLiteral("cmdClose"));
    lblHelp = new HelpLabel(this);
}

void ChangeHistory::makeList() {
    datHistory = new RecordView(historyTable(), this);
    datHistory->setObjectName(QStringLiteral("datHistory"));
    datHistory->setProblemHandler(problemTeller(m_dialogs));

    // Reads the page that follows the given position from whichever query is current; readList
    // replaces the query, and later pages come from the new one.
    m_model = new HistoryModel(
        [this](const HistoryPosition& after) -> std::optional<HistoryPage> {
            // No prepared query: the location was unusable or the filter could not be prepared, so
            // there is nothing to read.
            if (!m_query)
                return std::nullopt;
            Result<HistoryPage> page = m_query->page(datHistory->registerConnection(), kPageRows, after);
            if (page.ok())
                return std::move(*page);
            // Asked while the table scrolls or paints: the problem is told once, after that.
            if (!m_pageProblemTold) {
                m_pageProblemTold = true;
                // Deferred to the event loop so the dialog does not open inside the model's fetch;
                // the flag, cleared by readList, keeps a failing scroll from stacking dialogs, and
                // the window as context drops the call if it is destroyed first.
                QTimer::singleShot(0, this, [this, problem = page.problem()] { tellProblem(m_dialogs, problem); });
            }
            return std::nullopt;
        },
        this);
    // Each page added lengthens the list, so the count and its "more follow" are shown again.
    connect(m_model, &HistoryModel::pageAdded, this, &ChangeHistory::showCount);

    tblHistory = new QTableView(this);
    tblHistory->setObjectName(QStringLiteral("tblHistory"));
    tblHistory->setModel(m_model);
    setUpListTable(tblHistory, QList<PrintColumn>(std::begin(kPrintColumns), std::end(kPrintColumns)));
    // A time's length is the locale's: as wide as the widest this locale writes (a month name, AM/PM), no wider.
    const QString widestTime = localetext::formatDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)).toUTC());
    // Ten pixels beyond the text leave room for the cell's margins.
    tblHistory->setColumnWidth(HistoryModel::Time, tblHistory->fontMetrics().horizontalAdvance(widestTime) + 10);
    tblHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ChangeHistory::connectControls() {
    m_filterDelay = new QTimer(this);
    m_filterDelay->setSingleShot(true);
    // Each edit restarts the delay: typing a four-letter identity reads the entries once, 300 ms
    // after the last key, not four times.
    m_filterDelay->setInterval(kFilterDelayMs);
    connect(m_filterDelay, &QTimer::timeout, this, &ChangeHistory::filter_Change);
    for (QLineEdit* field : {cboIdentity->lineEdit(), txtClockNo, txtGaugeRef}) {
        // textEdited comes only from the user, so fillIdentities putting back the typed text
        // starts no read; Return reads at once.
        connect(field, &QLineEdit::textEdited, m_filterDelay, qOverload<>(&QTimer::start));
        connect(field, &QLineEdit::returnPressed, this, &ChangeHistory::filter_Change);
    }
    // activated comes when the user picks a listed identity, which reads at once without waiting
    // for the delay.
    connect(cboIdentity, &QComboBox::activated, this, &ChangeHistory::cboIdentity_Change);
    // The box follows the reference's text but keeps its tick while disabled; filter() ignores a
    // tick without a reference.
    connect(txtGaugeRef, &QLineEdit::textChanged, this,
            [this](const QString& text) { chkSinceCalibration->setEnabled(!text.trimmed().isEmpty()); });
    for (QComboBox* box : {cboTable, cboField})
        connect(box, &QComboBox::currentIndexChanged, this, &ChangeHistory::filter_Change);
    // clicked comes only from the user or click(), not from setChecked, so setting a box in code
    // reads nothing.
    for (QCheckBox* box : {chkUsesOnly, chkSinceCalibration})
        connect(box, &QCheckBox::clicked, this, &ChangeHistory::filter_Change);
    connect(chkFrom, &QCheckBox::clicked, this, &ChangeHistory::chkFrom_Click);
    connect(chkTo, &QCheckBox::clicked, this, &ChangeHistory::chkTo_Click);
    // A day changed while its box is clear leaves filter() as it was, so filter_Change reads
    // nothing.
    for (QDateEdit* field : {datFrom, datTo})
        connect(field, &QDateEdit::dateChanged, this, &ChangeHistory::filter_Change);
    connect(cmdRefresh, &QPushButton::clicked, this, &ChangeHistory::cmdRefresh_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &ChangeHistory::cmdPrint_Click);
    connect(cmdExport, &QPushButton::clicked, this, &ChangeHistory::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &ChangeHistory::cmdClose_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &ChangeHistory::lblHelp_Click);
    onEscape(this, [this] { cmdClose_Click(); });
}

void ChangeHistory::layOut() {
    // Three rows of filters: what was changed, what was used, and when.
    auto* filters = new QGridLayout;
    // Puts a caption and its field in adjacent columns, the caption made the field's buddy so
    // focus can pass from the caption to the field.
    const auto labelled = [this, filters](const QString& text, QWidget* field, int row, int column) {
        QLabel* label = plainLabel(text, this);
        label->setBuddy(field);
        filters->addWidget(label, row, column);
        filters->addWidget(field, row, column + 1);
    };
    labelled(tr("Identity"), cboIdentity, 0, 0);
    labelled(tr("Table"), cboTable, 0, 2);
    labelled(tr("Field"), cboField, 0, 4);
    labelled(tr("Clock No"), txtClockNo, 1, 0);
    labelled(tr("Gauge Ref"), txtGaugeRef, 1, 2);
    auto* uses = new QHBoxLayout;
    uses->addWidget(chkSinceCalibration);
    uses->addSpacing(12);
    uses->addWidget(chkUsesOnly);
    uses->addStretch();
    // The two use boxes share one cell spanning columns four to six, beside the gauge reference.
    filters->addLayout(uses, 1, 4, 1, 3);
    filters->addWidget(chkFrom, 2, 0);
    filters->addWidget(datFrom, 2, 1);
    filters->addWidget(chkTo, 2, 2);
    filters->addWidget(datTo, 2, 3);
    filters->addWidget(lblCount, 2, 4, 1, 3);
    // Only the last column stretches, so extra width gathers right of the filters and the fields
    // keep their sizes.
    filters->setColumnStretch(6, 1);
    layOutListWindow(this, filters, tblHistory, lblHelp, {cmdRefresh, cmdPrint, cmdExport, cmdClose});

    // Tab follows the filters row by row, left to right, then goes to the table and the four
    // buttons.
    setTabOrder(cboIdentity, cboTable);
    setTabOrder(cboTable, cboField);
    setTabOrder(cboField, txtClockNo);
    setTabOrder(txtClockNo, txtGaugeRef);
    setTabOrder(txtGaugeRef, chkSinceCalibration);
    setTabOrder(chkSinceCalibration, chkUsesOnly);
    setTabOrder(chkUsesOnly, chkFrom);
    setTabOrder(chkFrom, datFrom);
    setTabOrder(datFrom, chkTo);
    setTabOrder(chkTo, datTo);
    setTabOrder(datTo, tblHistory);
    setTabOrder(tblHistory, cmdRefresh);
    setTabOrder(cmdRefresh, cmdPrint);
    setTabOrder(cmdPrint, cmdExport);
    setTabOrder(cmdExport, cmdClose);
}

ChangeHistory::~ChangeHistory() {
    dropWidgetActions(this);
}

void ChangeHistory::activate() {
    // An unusable location is told here, once; the window then lists nothing until the next activation. No lock
    // reference is read: the window stamps nothing.
    const Result<QString> location = prepareHomeRegister(HomeFiles(m_shell.homeFolder()), m_dialogs);
    // Cleared first, so a location refused now leaves no query prepared against the register
    // opened before.
    m_usable = false;
    if (location.ok()) {
        datHistory->setDatabaseName(*location);
        m_usable = datHistory->Refresh();
    }
    if (!m_usable)
        datHistory->close();
    // Both run even when unusable: the identities then come only from the register windows, and
    // the table is emptied because readList prepares no query; true keeps the selected entry and
    // its scroll place.
    fillIdentities();
    readList(true);
}

HistoryFilter ChangeHistory::filter() const {
    HistoryFilter filter;
    // Blanks typed around a text are never meant: identities, clock numbers and references are matched without them.
    filter.identity = cboIdentity->currentText().trimmed();
    filter.table = cboTable->currentData().toString();
    filter.field = cboField->currentData().toString();
    filter.clockNo = txtClockNo->text().trimmed();
    filter.gaugeRef = txtGaugeRef->text().trimmed();
    filter.usesOnly = chkUsesOnly->isChecked();
    // Needs a reference as well: the box stays ticked when it is disabled because the reference
    // was cleared.
    filter.sinceLastCalibration = chkSinceCalibration->isChecked() && !filter.gaugeRef.isEmpty();
    // Whole days in local time, the To day included.
    if (chkFrom->isChecked())
        filter.from = datFrom->date().startOfDay();
    if (chkTo->isChecked())
        filter.to = datTo->date().addDays(1).startOfDay();
    return filter;
}

void ChangeHistory::fillIdentities() {
    QStringList offered;
    QSet<QString> folded;
    // Two identities equal after foldedIdentity are offered once, in the spelling met first; blank
    // ones never.
    const auto offer = [&](const QString& identity) {
        if (!identity.trimmed().isEmpty() && !folded.contains(foldedIdentity(identity))) {
            folded.insert(foldedIdentity(identity));
            offered << identity;
        }
    };
    // The identities the register windows show come first, then the latest from the history, so
    // the list's head matches what is on screen.
    if (m_shownIdentities) {
        for (const QString& identity : m_shownIdentities())
            offer(identity);
    }
    if (m_usable) {
        Result<QStringList> recent = recentIdentities(datHistory->registerConnection(), kRecentIdentities);
        if (recent.ok()) {
            for (const QString& identity : std::as_const(*recent))
                offer(identity);
        }
    }
    // The text typed stays as it is: a new list is no new filter.
    const QString typed = cboIdentity->currentText();
    // clear(), addItems() and setCurrentIndex() would each emit the combo's change signals;
    // blocked, the rebuilt list reaches no handler.
    const QSignalBlocker blocked(cboIdentity);
    cboIdentity->clear();
    cboIdentity->addItems(offered);
    cboIdentity->setCurrentIndex(-1);
    // clear() and setCurrentIndex(-1) empty the edit text, so the typed text is put back: "G-1"
    // stays even when the list now holds "G-10".
    cboIdentity->setEditText(typed);
}

void ChangeHistory::readList(bool keepSelection) {
    // A delayed read still waiting would read the same filter a second time.
    m_filterDelay->stop();
    std::optional<qint64> selected;
    const qsizetype shownBefore = m_model->entryCount();
    if (const QModelIndex current = tblHistory->currentIndex(); keepSelection && current.isValid())
        selected = m_model->entry(current.row()).key;
    const int scrolled = tblHistory->verticalScrollBar()->value();
    const HistoryFilter wanted = filter();
    // Set before preparing, so a filter that fails to prepare is not retried by filter_Change
    // until a control changes; Refresh reads it again.
    m_applied = wanted;
    // The old query goes first: if preparing fails, the page reader, printing and exporting find
    // no query rather than the previous filter's.
    m_query.reset();
    m_pageProblemTold = false;
    HistoryPage first;
    if (m_usable) {
        Result<HistoryQuery> prepared = HistoryQuery::prepare(datHistory->registerConnection(), wanted);
        if (prepared.ok()) {
            // Kept even when its first page fails: printing and exporting then tell why they cannot read either.
            m_query = std::move(*prepared);
            Result<HistoryPage> page = m_query->page(datHistory->registerConnection(), kPageRows);
            if (page.ok())
                first = std::move(*page);
            else
                tellProblem(m_dialogs, page.problem());
        } else {
            tellProblem(m_dialogs, prepared.problem());
        }
    }
    m_model->setFirstPage(std::move(first));
    if (selected) {
        // The pages shown before are read again, as far as the entry selected, so the table stands where it stood.
        std::optional<int> row = m_model->rowOf(*selected);
        // Bounded by the count shown before: with 400 entries shown, pages of 200 are read until
        // the entry reappears or 400 are held, so an entry gone from the history does not pull in
        // every page.
        while (!row && m_model->more() && m_model->entryCount() < shownBefore) {
            m_model->fetchMore({});
            row = m_model->rowOf(*selected);
        }
        // The scroll place is put back only when the entry is found again; otherwise the scroll
        // bar stays as setFirstPage left it.
        if (row) {
            tblHistory->setCurrentIndex(m_model->index(*row, 0));
            tblHistory->verticalScrollBar()->setValue(scrolled);
        }
    }
    showCount();
}

QString ChangeHistory::calibrationText() const {
    // Empty when no query is prepared or the query holds no calibration.
    if (!m_query || !m_query->calibration())
        return {};
    const GaugeCalibration& calibration = *m_query->calibration();
    const QString& reference = m_query->filter().gaugeRef;
    // A stamped calibration and a calibration date read alike: both give the moment uses are
    // counted from.
    switch (calibration.source) {
    case GaugeCalibration::Source::Stamped:
    case GaugeCalibration::Source::CalibrationDate:
        return tr("uses of %1 since its calibration of %2")
            .arg(reference, localetext::formatDateTime(calibration.since));
    case GaugeCalibration::Source::NoDate:
        return tr("every use of %1: it has no calibration date").arg(reference);
    case GaugeCalibration::Source::NotInRegister:
        // Breaks to the return below, which also covers any value the cases do not name.
        break;
    }
    return tr("every use of %1: no gauge set holds it").arg(reference);
}

void ChangeHistory::showCount() {
    const qsizetype shown = m_model->entryCount();
    // One entry gives "1 entry"; a first page of 200 with more to read gives "200 entries shown,
    // more follow".
    QString count = shown == 1 ? tr("1 entry") : tr("%1 entries").arg(shown);
    if (m_model->more())
        count = tr("%1 shown, more follow").arg(count);
    if (const QString since = calibrationText(); !since.isEmpty())
        count += QStringLiteral("; ") + since;
    lblCount->setText(count);
}

void ChangeHistory::cboIdentity_Change() {
    // The index activated carries is dropped: filter() reads the combo's text.
    filter_Change();
}

void ChangeHistory::filter_Change() {
    // Stopped so a Return typed before the delay runs out is not followed by a second read.
    m_filterDelay->stop();
    // A control set back to what is shown (a Return after the delay read it) reads nothing again.
    if (m_applied && *m_applied == filter())
        return;
    readList();
}

void ChangeHistory::chkFrom_Click() {
    // The field follows its box, and the read then takes the day in or out of the filter.
    datFrom->setEnabled(chkFrom->isChecked());
    filter_Change();
}

void ChangeHistory::chkTo_Click() {
    datTo->setEnabled(chkTo->isChecked());
    filter_Change();
}

void ChangeHistory::cmdRefresh_Click() {
    // Refresh skips the comparison filter_Change makes: the same filter is read again, with the
    // selection kept.
    m_filterDelay->stop();
    // The location is not checked again here; an unusable register stays so until the next
    // activation.
    if (m_usable && !datHistory->Refresh())
        m_usable = false;
    readList(true);
}

void ChangeHistory::cmdClose_Click() {
    close();
}

void ChangeHistory::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kHistory);
}

QString ChangeHistory::filterText() const {
    // Describes the filter last applied through the query, not the controls, so the printed
    // heading matches the entries printed.
    if (!m_query)
        return tr("Every entry");
    const HistoryFilter& f = m_query->filter();
    QStringList parts;
    if (!f.identity.isEmpty())
        parts << tr("identity %1").arg(f.identity);
    if (!f.table.isEmpty())
        parts << tr("table %1").arg(f.table);
    if (!f.field.isEmpty())
        parts << tr("field %1").arg(f.field);
    if (!f.clockNo.isEmpty())
        parts << tr("clock number %1").arg(f.clockNo);
    // The calibration text names the reference itself, so the plain reference is added only
    // without it.
    if (const QString since = calibrationText(); !since.isEmpty())
        parts << since;
    else if (!f.gaugeRef.isEmpty())
        parts << tr("gauge reference %1").arg(f.gaugeRef);
    if (f.usesOnly)
        parts << tr("uses only");
    if (f.from.isValid())
        parts << tr("from %1").arg(localetext::formatDate(f.from.date()));
    if (f.to.isValid())
        parts << tr("to %1").arg(localetext::formatDate(f.to.date().addDays(-1)));
    return parts.isEmpty() ? tr("Every entry") : parts.join(QStringLiteral(", "));
}

ListLines ChangeHistory::pickedLines(const std::function<void(const HistoryEntry&, QStringList&)>& texts) const {
    // Every entry the filter picks, not only the pages the table has read.
    return [this, texts](const std::function<bool(const QStringList&)>& line) {
        if (!m_query)
            return Outcome::success();
        QStringList fields;
        return m_query->forEach(datHistory->registerConnection(), [&](const HistoryEntry& entry) {
            fields.clear();
            texts(entry, fields);
            return line(fields);
        });
    };
}

void ChangeHistory::cmdPrint_Click() {
    // Applies a filter still waiting on the typing delay, so what is printed is what the controls
    // show.
    filter_Change();
    QStringList headings;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        headings << HistoryModel::heading(c);
    ShownText shown;
    const Outcome read = printList(
        *m_printer, m_dialogs,
        {tr("History"), filterText(), QList<PrintColumn>(std::begin(kPrintColumns), std::end(kPrintColumns)), headings},
        pickedLines([&shown](const HistoryEntry& entry, QStringList& texts) {
            for (int c = 0; c < HistoryModel::ColumnCount; ++c)
                texts << HistoryModel::text(entry, c, shown);
        }));
    if (!read.ok())
        tellProblem(m_dialogs, read.problem());
}

void ChangeHistory::cmdExport_Click() {
    // As for printing, a filter still waiting on the delay is applied first.
    filter_Change();
    ShownText shown;
    // Values whole, line breaks and all; the time as kept.
    const auto fieldsOf = [&shown](const HistoryEntry& entry, QStringList& fields) {
        fields << history::keptTime(entry.at);
        // One field per column after Time; only the identity, taken as stored, and the old and new
        // values differ from the table's text.
        for (int c = HistoryModel::Time + 1; c < HistoryModel::ColumnCount; ++c) {
            if (c == HistoryModel::Identity)
                fields << entry.identity;
            else if (c == HistoryModel::OldValue || c == HistoryModel::NewValue)
                fields << shown(c == HistoryModel::OldValue ? entry.oldValue : entry.newValue);
            else
                fields << HistoryModel::text(entry, c, shown);
        }
    };
    const Outcome read = exportList(
        m_dialogs,
        {QStringLiteral("History.csv"), m_shell.homeFolder(), tr("Export History"), tr("History"), historyCsv(),
         tr("Nothing was written to \"%1\": the system code page cannot hold some characters of the "
            "entries of these times (UTC): %2")},
        pickedLines(fieldsOf));
    if (!read.ok())
        tellProblem(m_dialogs, read.problem());
}

} // namespace corvane
