// SPDX-License-Identifier: MIT
#include "gauges/Gauges.h"

#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/LocaleText.h"
#include "registers/RegisterTransfer.h"
#include "store/CalibrationPlan.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// A use count beyond this is not a count: doubles stop holding every whole number exactly not far above it.
constexpr double kLargestUse = 1e15;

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
    cmdUpdateList = commandButton(this, tr("Update List"), QStringLiteral("cmdUpdateList"));

    lblHeading =
        plainLabel(tr("Gauge No           Location                Calibration Date    Use            Clock No"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));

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
        slotRows->addRow({txtGaugeNo[i], txtLocation[i], txtCalibrationDate[i], txtUse[i], txtClockNo[i]},
                         cmdIncrement[i]);

        onClick(txtClockNo[i], [this, i] { txtClockNo_Click(i); });
        onClick(txtCalibrationDate[i], [this, i] { txtCalibrationDate_Click(i); });
        onFocusOut(txtCalibrationDate[i], [this, i] { txtCalibrationDate_Validate(i); });
        onFocusOut(txtUse[i], [this, i] { txtUse_Validate(i); });
        // A calibration date the user types is a calibration: the use count it was made at goes with it.
        connect(txtCalibrationDate[i], &QLineEdit::textEdited, this, [this, i] { recordUseAtCalibration(i); });
        connect(cmdIncrement[i], &QPushButton::clicked, this, [this, i] { cmdIncrement_Click(i); });
    }

    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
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

    for (int i = 0; i < kSlots; ++i) {
        fields->bind(txtGaugeNo[i], gaugeSlotColumn("GaugeNo", i));
        fields->bind(txtLocation[i], gaugeSlotColumn("Loc", i));
        fields->bind(txtCalibrationDate[i], gaugeSlotColumn("CalDate", i));
        fields->bind(txtUse[i], gaugeSlotColumn("Use", i));
        fields->bind(txtClockNo[i], gaugeSlotColumn("ClockNo", i));
    }

    connect(cmdUpdateList, &QPushButton::clicked, this, &Gauges::cmdUpdateList_Click);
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
    txtClockNo[i]->clear();
}

void Gauges::txtCalibrationDate_Click(int i) {
    if (txtGaugeNo[i]->text().isEmpty())
        return;
    txtCalibrationDate[i]->setText(localetext::formatDate(QDate::currentDate()));
    recordUseAtCalibration(i);
}

void Gauges::recordUseAtCalibration(int i) {
    if (datGauges->eof() && !datGauges->adding())
        return;
    // The count as the field shows it: uses counted after the calibration are counted against the next one.
    const double use = localetext::parseNumber(txtUse[i]->text()).value_or(0.0);
    datGauges->setPending(gaugesTable().columnIndex(gaugeSlotColumn(kUseAtCal, i)), use);
}

void Gauges::txtCalibrationDate_Validate(int i) {
    QLineEdit* date = txtCalibrationDate[i];
    const std::optional<QDate> typed = localetext::parseDate(date->text());
    if (typed) {
        // The date as it will be stored, in the short form: "1/2/25" shows as the day it was read as.
        const QString shown = localetext::formatDate(*typed);
        if (shown != date->text())
            date->setText(shown);
        return;
    }
    date->setText(QString());
    // A cleared date is stored at once, as null; its empty text is never written into the date field. No
    // calibration was made, so the use count recorded for one is not stored either.
    fields->setChanged(date, false);
    datGauges->dropPending(gaugesTable().columnIndex(gaugeSlotColumn(kUseAtCal, i)));
    if (datGauges->eof())
        return;
    datGauges->settle();
    if (datGauges->Edit()) {
        datGauges->setField(gaugeSlotColumn("CalDate", i), QVariant());
        datGauges->Update();
    }
}

void Gauges::txtUse_Validate(int i) {
    QLineEdit* use = txtUse[i];
    const auto value = localetext::parseNumber(use->text());
    if (!value || std::fabs(*value) > kLargestUse) {
        use->setText(QStringLiteral("0"));
        return;
    }
    // Show the number as it will be stored, so the field never says more than the row holds.
    const QString shown = localetext::formatNumber(*value);
    if (shown != use->text())
        use->setText(shown);
}

void Gauges::cmdIncrement_Click(int i) {
    validateFocusedField();
    const QString clock = txtClockNo[i]->text();
    if (clock.isEmpty() || clock.contains(u'*'))
        return;
    // An empty use field (a set shown without the zero-uses step) counts from 0.
    const double use = localetext::parseNumber(txtUse[i]->text()).value_or(0.0);
    if (!useOverdueGauge(i, use))
        return;
    // The use is kept in the history, with the clock number, by the save that stores the new count.
    if (!datGauges->eof() || datGauges->adding())
        datGauges->countUse(i, clock);
    // The largest count is as far as a count goes: one more would not be a count, and would read back as 0.
    txtUse[i]->setText(localetext::formatNumber(std::min(use + 1, kLargestUse)));
    txtClockNo[i]->setText(QLatin1Char('*') + clock);
}

bool Gauges::useOverdueGauge(int i, double use) {
    if (datGauges->eof())
        return true;
    // The gauge as the window shows it: a calibration stamped a moment ago counts, stored or not.
    GaugePlan plan = planOf(*datGauges, i);
    plan.calibrated = localetext::parseDate(txtCalibrationDate[i]->text());
    plan.use = use;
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
    const QString reference = txtGaugeNo[i]->text().isEmpty() ? txtGaugeID->text() : txtGaugeNo[i]->text();
    return m_dialogs.message(Message{
               tr("Gauge %1 is overdue for calibration: %2.\n\nCount this use all the same?").arg(reference, why),
               Buttons::YesNo, Icon::Exclamation, Answer::No, tr("Calibration Overdue")}) == Answer::Yes;
}

} // namespace corvane
