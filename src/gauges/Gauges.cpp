// SPDX-License-Identifier: MIT
#include "gauges/Gauges.h"

#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/LocaleText.h"
#include "records/CalibrationRules.h"
#include "registers/RegisterTransfer.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>
#include <optional>

namespace corvane {

namespace {

// The most a use count can be: both engines keep counts as doubles (REAL, double precision), which hold every
// whole number up to 2^53 and not every one beyond it; one more use than this could not be stored as counted.
constexpr std::int64_t kLargestUse = std::int64_t{1} << 53;

// A use count typed into a use field: empty is none (null), anything else a count or nothing.
std::optional<QVariant> typedUse(const QString& text) {
    if (text.trimmed().isEmpty())
        return QVariant();
    if (const auto count = localetext::parseCount(text, kLargestUse))
        return QVariant(static_cast<double>(*count));
    return std::nullopt;
}

} // namespace

Gauges::Gauges(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : RegisterWindow(shell, dialogs,
                     {gaugesTable(), tr("Gauges"), tr("Gauge ID, click to display list"),
                      tr("Add new Gauge Identity of find existing"), tr("Delete Current Record"),
                      tr("Please Enter Gauge ID Reference to Add or Find."), tr("Gauge ID Reference Add/Find"),
                      helptopic::kGauges, MenuTitle::Gauges},
                     parent) {
    txtGaugeID = identityField;
    comGauges = identityList;
    datGauges = display;
    datGaugesFind = finder;
    datGaugesLock = lockView;
    makeControls();
    layOut();

    for (int i = 0; i < kSlots; ++i) {
        fields->bind(txtGaugeNo[i], gaugeSlotColumn("GaugeNo", i));
        fields->bind(txtLocation[i], gaugeSlotColumn("Loc", i));
        fields->bind(txtCalibrationDate[i], gaugeSlotColumn("CalDate", i));
        fields->bind(txtUse[i], gaugeSlotColumn("Use", i), typedUse);
        fields->bind(txtClockNo[i], gaugeSlotColumn("ClockNo", i));
    }

    connect(cmdUpdateList, &QPushButton::clicked, this, &Gauges::cmdUpdateList_Click);

    mnuRecordCalibration = new QAction(tr("Record calibration..."), this);
    mnuRecordCalibration->setObjectName(QStringLiteral("mnuRecordCalibration"));
    mnuRecordCalibration->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuRecordCalibration->setShortcutContext(Qt::WindowShortcut);
    addAction(mnuRecordCalibration);
    connect(mnuRecordCalibration, &QAction::triggered, this, &Gauges::mnuRecordCalibration_Click);
    for (int i = 0; i < kSlots; ++i) {
        for (QLineEdit* field : {txtGaugeNo[i], txtLocation[i], txtCalibrationDate[i], txtUse[i], txtClockNo[i]}) {
            field->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(field, &QLineEdit::customContextMenuRequested, this, [this, field, i](const QPoint& at) {
                QMenu* menu = slotMenu(field, i);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(field->mapToGlobal(at));
            });
        }
    }
}

QMenu* Gauges::slotMenu(QLineEdit* field, int i) {
    QMenu* menu = field->createStandardContextMenu();
    menu->addSeparator();
    QAction* record = menu->addAction(tr("Record calibration..."));
    record->setShortcut(mnuRecordCalibration->shortcut());
    connect(record, &QAction::triggered, this, [this, i] { recordCalibration(i); });
    return menu;
}

void Gauges::mnuRecordCalibration_Click() {
    QWidget* focused = focusWidget();
    for (int i = 0; i < kSlots; ++i) {
        for (QWidget* field : std::initializer_list<QWidget*>{txtGaugeNo[i], txtLocation[i], txtCalibrationDate[i],
                                                              txtUse[i], txtClockNo[i], cmdIncrement[i]}) {
            if (field == focused) {
                recordCalibration(i);
                return;
            }
        }
    }
    m_dialogs.tell(tr("Put the cursor in the row of the gauge whose calibration is to be recorded, then press %1.")
                       .arg(mnuRecordCalibration->shortcut().toString(QKeySequence::NativeText)),
                   tr("Record Calibration"));
}

void Gauges::recordCalibration(int i) {
    validateFocusedField();
    if (!m_views->ensureAvailable(m_dialogs) || (datGauges->eof() && !datGauges->adding()))
        return;
    if (slotText("GaugeNo", i).isEmpty()) {
        m_dialogs.tell(tr("Slot %1 of gauge set %2 holds no gauge reference: a calibration is recorded for an "
                          "individual gauge. Give it its reference first.")
                           .arg(i + 1)
                           .arg(shownIdentity()),
                       tr("Record Calibration"));
        return;
    }
    // Stored now, as a move to another set would: the record's calibration date must not meet a pending one.
    if (!datGauges->save())
        return;
    if (const std::optional<qint64> set = datGauges->currentKey())
        m_shell.recordCalibration(*set, i);
}

void Gauges::makeControls() {
    cmdUpdateList = commandButton(this, tr("Update List"), QStringLiteral("cmdUpdateList"));
    lblHeading =
        plainLabel(tr("Gauge No           Location                Calibration Date    Use            Clock No"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    for (int i = 0; i < kSlots; ++i) {
        txtGaugeNo[i] = lineField(this, arrayName("txtGaugeNo", i), tr("Individual Gauge Reference"));
        txtLocation[i] = lineField(this, arrayName("txtLocation", i), tr("Individual Gauge Location"));
        txtCalibrationDate[i] =
            lineField(this, arrayName("txtCalibrationDate", i), tr("Individual Gauge Calibration Date"));
        txtUse[i] = lineField(this, arrayName("txtUse", i), tr("Individual Gauge Use"));
        txtClockNo[i] = lineField(this, arrayName("txtClockNo", i), tr("Individual Gauge Current User ID"));
        cmdIncrement[i] = commandButton(this, tr("Increment use"), arrayName("cmdIncrement", i),
                                        tr("Individual Gauge increment use by 1 sets asteresk against clock number to "
                                           "prevent further increments"));

        onClick(txtClockNo[i], [this, i] { txtClockNo_Click(i); });
        onClick(txtCalibrationDate[i], [this, i] { txtCalibrationDate_Click(i); });
        onFocusOut(txtCalibrationDate[i], [this, i] { txtCalibrationDate_Validate(i); });
        onFocusOut(txtUse[i], [this, i] { txtUse_Validate(i); });
        connect(cmdIncrement[i], &QPushButton::clicked, this, [this, i] { cmdIncrement_Click(i); });
    }
}

void Gauges::layOut() {
    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(plainLabel(tr("Gauge Identity"), this));
    identityRow->addWidget(identityPlace(220));
    identityRow->addWidget(plainLabel(tr("<<<< Click For List"), this));
    identityRow->addStretch();
    identityRow->addWidget(cmdUpdateList);

    auto* slotRows =
        new ColumnsUnderHeading(lblHeading,
                                {QStringLiteral("Gauge No"), QStringLiteral("Location"),
                                 QStringLiteral("Calibration Date"), QStringLiteral("Use"), QStringLiteral("Clock No")},
                                14);
    for (int i = 0; i < kSlots; ++i)
        slotRows->addRow({txtGaugeNo[i], txtLocation[i], txtCalibrationDate[i], txtUse[i], txtClockNo[i]},
                         cmdIncrement[i]);

    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
    // In the room the command row has to spare, so that the window keeps its size when the label shows.
    commands->addSpacing(12);
    commands->addWidget(lblHeldBy);
    commands->addStretch();
    for (QPushButton* b : {cmdAddFind, cmdDelete, cmdClose, cmdOutputToFile})
        commands->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(identityRow);
    layout->addLayout(slotRows);
    layout->addLayout(commands);
    // A larger window leaves its extra room below the rows, never between them.
    layout->addStretch();
    fitCaption(this);

    // The keyboard goes as the eye reads: the identity, the slots row by row, then the buttons. The controls that
    // every register window shares are made before this window's own, which would put its buttons first.
    QList<QWidget*> order{txtGaugeID, comGauges};
    for (int i = 0; i < kSlots; ++i)
        order << txtGaugeNo[i] << txtLocation[i] << txtCalibrationDate[i] << txtUse[i] << txtClockNo[i]
              << cmdIncrement[i];
    order << cmdUpdateList << cmdAddFind << cmdDelete << cmdClose << cmdOutputToFile;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

Gauges::~Gauges() {
    dropWidgetActions(this);
}

void Gauges::zeroUses() {
    // Only a shown set gets zeros: an empty register has no row to store them in.
    if (datGauges->eof())
        return;
    QStringList empty;
    for (int i = 0; i < kSlots; ++i) {
        if (txtUse[i]->text().isEmpty()) {
            txtUse[i]->setText(QStringLiteral("0"));
            fields->setChanged(txtUse[i], false);
            empty << gaugeSlotColumn("Use", i);
        }
    }
    // Stored at once, and only where the row still holds nothing: a count another workstation made meanwhile
    // stays. A set that another workstation holds keeps its nulls; its fields show the zeros all the same.
    datGauges->fillNulls(empty, 0.0);
}

void Gauges::validateFocusedField() {
    RegisterWindow::validateFocusedField();
    QWidget* focused = focusWidget();
    for (int i = 0; i < kSlots; ++i) {
        if (focused == txtUse[i])
            txtUse_Validate(i);
        else if (focused == txtCalibrationDate[i])
            txtCalibrationDate_Validate(i);
    }
}

void Gauges::cmdUpdateList_Click() {
    validateFocusedField();
    fillIdentityList();
}

void Gauges::afterDeleting() {
    datGauges->Refresh();
}

void Gauges::transferData() {
    RegisterTransfer::run(*this, m_dialogs, RegisterTransfer::gauges());
}

void Gauges::txtClockNo_Click(int i) {
    // A set another workstation holds takes no change, the program's own included.
    if (heldElsewhere())
        return;
    txtClockNo[i]->clear();
}

void Gauges::txtCalibrationDate_Click(int i) {
    if (slotText("GaugeNo", i).isEmpty() || heldElsewhere())
        return;
    txtCalibrationDate[i]->setText(localetext::formatDate(QDate::currentDate()));
    recordUseAtCalibration(i);
}

QString Gauges::slotText(const char* stem, int i) const {
    return datGauges->valueWithPending(gaugesTable().columnIndex(gaugeSlotColumn(stem, i))).toString();
}

double Gauges::shownUse(int i) const {
    // A count another program stored as no number at all counts as none, as the field shows it.
    bool counted = false;
    const double use =
        datGauges->valueWithPending(gaugesTable().columnIndex(gaugeSlotColumn("Use", i))).toDouble(&counted);
    return counted ? use : 0.0;
}

void Gauges::recordUseAtCalibration(int i) {
    if (datGauges->eof() && !datGauges->adding())
        return;
    // The count as the window shows it: uses counted after the calibration are counted against the next one.
    datGauges->setPending(gaugesTable().columnIndex(gaugeSlotColumn(kUseAtCal, i)), shownUse(i));
}

void Gauges::txtCalibrationDate_Validate(int i) {
    QLineEdit* date = txtCalibrationDate[i];
    // Only what the user typed is checked: a date shown or stamped is one already.
    if (!fields->isEditing(date))
        return;
    const QString text = date->text();
    if (text.trimmed().isEmpty()) {
        clearCalibrationDate(i);
        return;
    }
    if (const std::optional<QDate> typed = localetext::parseDate(text)) {
        // The date as it will be stored, in the short form: "1/2/25" shows as the day it was read as.
        const QString shown = localetext::formatDate(*typed);
        if (shown != text)
            date->setText(shown);
        fields->endEdit(date);
        // A calibration date the user types is a calibration: the use count it was made at goes with it.
        recordUseAtCalibration(i);
        return;
    }
    // A mistyped date erases nothing: the field shows what it held, and so does the row (and the count recorded
    // with a stamp shown before stays with it).
    fields->revert(date);
    m_dialogs.tell(tr("%1 is not a date. Type a date such as %2, or empty the field to clear the calibration date.")
                       .arg(text.trimmed(), localetext::formatDate(QDate::currentDate())),
                   tr("Calibration Date"));
}

void Gauges::clearCalibrationDate(int i) {
    QLineEdit* date = txtCalibrationDate[i];
    fields->endEdit(date);
    // A cleared date is stored at once, as null; its empty text is never written into the date field. No
    // calibration was made, so the use count recorded for one is not stored either.
    fields->setChanged(date, false);
    datGauges->dropPending(gaugesTable().columnIndex(gaugeSlotColumn(kUseAtCal, i)));
    if (datGauges->eof())
        return;
    // In the save that stores the row's other pending changes: all of them are stored, or none.
    datGauges->setField(gaugeSlotColumn("CalDate", i), QVariant());
    datGauges->Update();
}

void Gauges::txtUse_Validate(int i) {
    QLineEdit* use = txtUse[i];
    if (!fields->isEditing(use))
        return;
    const QString text = use->text();
    // An emptied count is no uses, as the zero-uses step shows an empty one.
    if (text.trimmed().isEmpty()) {
        use->setText(QStringLiteral("0"));
        return;
    }
    if (const auto count = localetext::parseCount(text, kLargestUse)) {
        // Shown as it will be stored, so the field never says more than the row holds.
        const QString shown = localetext::formatNumber(static_cast<double>(*count));
        if (shown != text)
            use->setText(shown);
        fields->endEdit(use);
        return;
    }
    // Counts drive the calibration plan by uses: a count that is not one is told, never taken as 0 or rounded.
    fields->revert(use);
    m_dialogs.tell(tr("%1 is not a use count: a use count is a whole number from 0 to %2.")
                       .arg(text.trimmed(), localetext::formatNumber(static_cast<double>(kLargestUse))),
                   tr("Gauge Use"));
}

void Gauges::cmdIncrement_Click(int i) {
    validateFocusedField();
    if (heldElsewhere())
        return;
    const QString clock = slotText("ClockNo", i);
    if (clock.isEmpty() || clock.contains(u'*'))
        return;
    // An empty use field (a set shown without the zero-uses step) counts from 0.
    const double use = shownUse(i);
    if (use >= static_cast<double>(kLargestUse)) {
        m_dialogs.tell(tr("The use count of gauge %1 is %2, the most a use count can hold: this use was not counted.")
                           .arg(gaugeReference(i), localetext::formatNumber(use)),
                       tr("Gauge Use"));
        return;
    }
    if (!useOverdueGauge(i))
        return;
    // The use is kept in the history, with the clock number, by the save that stores the new count.
    const bool row = !datGauges->eof() || datGauges->adding();
    if (row)
        datGauges->countUse(i, clock);
    txtUse[i]->setText(localetext::formatNumber(use + 1));
    // The field takes only whole counts as typed; a count another program stored with a fraction goes on from it.
    if (row)
        datGauges->setPending(gaugesTable().columnIndex(gaugeSlotColumn("Use", i)), use + 1);
    txtClockNo[i]->setText(QLatin1Char('*') + clock);
}

QString Gauges::gaugeReference(int i) const {
    const QString gaugeNo = slotText("GaugeNo", i);
    return gaugeNo.isEmpty() ? shownIdentity() : gaugeNo;
}

bool Gauges::useOverdueGauge(int i) {
    if (datGauges->eof())
        return true;
    // The gauge as the window shows it, pending changes included: a calibration stamped a moment ago counts.
    const GaugePlan plan = planOf(*datGauges, i);
    const Due due = dueOf(plan, QDate::currentDate());
    if (!due.overdue())
        return true;
    QString why;
    if (due.neverCalibrated)
        why = tr("it has a calibration plan and no calibration date");
    else if (due.byDate)
        why = tr("it was due on %1").arg(localetext::formatDate(*due.date));
    else
        why = tr("%1 uses since its calibration, the plan allows %2")
                  .arg(localetext::formatNumber(due.usesSince), localetext::formatNumber(*plan.uses));
    return m_dialogs.message(Message{tr("Gauge %1 is overdue for calibration: %2.\n\nCount this use all the same?")
                                         .arg(gaugeReference(i), why),
                                     Buttons::YesNo, Icon::Exclamation, Answer::No, tr("Calibration Overdue")}) ==
           Answer::Yes;
}

} // namespace corvane
