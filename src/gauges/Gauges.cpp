// SPDX-License-Identifier: MIT
#include "gauges/Gauges.h"

#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/LocaleText.h"
#include "platform/Shell.h"
#include "store/RegisterPrompt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <cmath>

namespace corvane {

namespace {

// A use count beyond this is not a count: doubles stop holding every whole number exactly not far above it.
constexpr double kLargestUse = 1e15;

QString column(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot + 1);
}

QString arrayName(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

QLineEdit* field(QWidget* parent, const QString& name, const QString& tip) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    return edit;
}

QPushButton* button(QWidget* parent, const QString& text, const QString& name, const QString& tip = {}) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

} // namespace

Gauges::Gauges(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_home(shell.homeFolder()) {
    setObjectName(QStringLiteral("Gauges"));
    setWindowTitle(tr("Gauges"));
    setFrame(this, Frame::TitleOnly);

    const QString idTip = tr("Gauge ID, click to display list");
    txtGaugeID = field(this, QStringLiteral("txtGaugeID"), idTip);
    comGauges = new QComboBox(this);
    comGauges->setObjectName(QStringLiteral("comGauges"));
    comGauges->setToolTip(idTip);
    comGauges->setEditable(true);
    comGauges->setInsertPolicy(QComboBox::NoInsert);
    // Large registers: no measuring of every entry for the width, and a list of rows of one height.
    comGauges->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comGauges->setMinimumContentsLength(16);
    m_identities = new QStringListModel(this);
    comGauges->setModel(m_identities);
    if (auto* list = qobject_cast<QListView*>(comGauges->view()))
        list->setUniformItemSizes(true);
    comGauges->hide();
    cmdUpdateList = button(this, tr("Update List"), QStringLiteral("cmdUpdateList"));

    lblHeading =
        plainLabel(tr("Gauge No           Location                Calibration Date    Use            Clock No"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));

    // The list takes the field's place when the field is clicked: one place, one size, nothing moves. Long
    // identities show their start.
    comGauges->view()->setTextElideMode(Qt::ElideRight);
    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(plainLabel(tr("Gauge Identity"), this));
    identityRow->addWidget(sharedPlace(txtGaugeID, comGauges, 220, this));
    identityRow->addWidget(plainLabel(tr("<<<< Click For List"), this));
    identityRow->addStretch();
    identityRow->addWidget(cmdUpdateList);

    auto* slotRows =
        new ColumnsUnderHeading(lblHeading,
                                {QStringLiteral("Gauge No"), QStringLiteral("Location"),
                                 QStringLiteral("Calibration Date"), QStringLiteral("Use"), QStringLiteral("Clock No")},
                                14);
    for (int i = 0; i < kSlots; ++i) {
        txtGaugeNo[i] = field(this, arrayName("txtGaugeNo", i), tr("Individual Gauge Reference"));
        txtLocation[i] = field(this, arrayName("txtLocation", i), tr("Individual Gauge Location"));
        txtCalibrationDate[i] =
            field(this, arrayName("txtCalibrationDate", i), tr("Individual Gauge Calibration Date"));
        txtUse[i] = field(this, arrayName("txtUse", i), tr("Individual Gauge Use"));
        txtClockNo[i] = field(this, arrayName("txtClockNo", i), tr("Individual Gauge Current User ID"));
        cmdIncrement[i] = button(this, tr("Increment use"), arrayName("cmdIncrement", i),
                                 tr("Individual Gauge increment use by 1 sets asteresk against clock number to "
                                    "prevent further increments"));
        slotRows->addRow({txtGaugeNo[i], txtLocation[i], txtCalibrationDate[i], txtUse[i], txtClockNo[i]},
                         cmdIncrement[i]);

        onClick(txtClockNo[i], [this, i] { txtClockNo_Click(i); });
        onClick(txtCalibrationDate[i], [this, i] { txtCalibrationDate_Click(i); });
        onFocusOut(txtCalibrationDate[i], [this, i] { txtCalibrationDate_Validate(i); });
        onFocusOut(txtUse[i], [this, i] { txtUse_Validate(i); });
        connect(cmdIncrement[i], &QPushButton::clicked, this, [this, i] { cmdIncrement_Click(i); });
    }

    lblHelp = new HelpLabel(this);
    cmdAddFind =
        button(this, tr("Add Find"), QStringLiteral("cmdAddFind"), tr("Add new Gauge Identity of find existing"));
    cmdDelete = button(this, tr("Delete"), QStringLiteral("cmdDelete"), tr("Delete Current Record"));
    cmdClose = button(this, tr("Close"), QStringLiteral("cmdClose"));
    cmdOutputToFile = button(this, tr("Transfer Data"), QStringLiteral("cmdOutputToFile"));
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

    m_views = new RegisterViews(gaugesTable(), txtGaugeID, this,
                                [this](const StoreProblem& problem) { tellProblem(m_dialogs, problem); });
    datGauges = m_views->display;
    datGauges->setObjectName(QStringLiteral("datGauges"));
    datGaugesFind = m_views->finder;
    datGaugesFind->setObjectName(QStringLiteral("datGaugesFind"));
    datGaugesLock = m_views->lock;
    datGaugesLock->setObjectName(QStringLiteral("datGaugesLock"));
    txtLock = m_views->txtLock;
    txtLockedRecordID = m_views->txtLockedRecordID;
    txtThisLock = m_views->txtThisLock;
    for (int i = 0; i < kSlots; ++i) {
        datGauges->bind(txtGaugeNo[i], column("GaugeNo", i));
        datGauges->bind(txtLocation[i], column("Loc", i));
        datGauges->bind(txtCalibrationDate[i], column("CalDate", i));
        datGauges->bind(txtUse[i], column("Use", i));
        datGauges->bind(txtClockNo[i], column("ClockNo", i));
    }

    onClick(txtGaugeID, [this] { txtGaugeID_Click(); });
    connect(comGauges, &QComboBox::activated, this, &Gauges::comGauges_Click);
    connect(cmdUpdateList, &QPushButton::clicked, this, &Gauges::cmdUpdateList_Click);
    connect(cmdAddFind, &QPushButton::clicked, this, &Gauges::cmdAddFind_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &Gauges::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &Gauges::cmdClose_Click);
    connect(cmdOutputToFile, &QPushButton::clicked, this, &Gauges::cmdOutputToFile_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &Gauges::lblHelp_Click);
}

Gauges::~Gauges() = default;

void Gauges::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_gate.shouldActivate(this, event))
        activate();
}

void Gauges::activate() {
    if (!m_views->activate(m_home, m_dialogs)) {
        m_identities->setStringList({});
        return;
    }
    fillIdentityList();
    zeroUses();
}

void Gauges::fillIdentityList() {
    // The list is kept sorted as the identity index compares (letter case aside), so the walk reads the rows in
    // that order and nothing needs sorting here.
    QStringList identities;
    if (!datGauges->eof()) {
        datGauges->walk(
            {QStringLiteral("GaugeID")}, [&identities](const QStringList& row) { identities << row[0]; },
            RecordView::WalkOrder::IdentityIndex);
        datGauges->MoveFirst();
    }
    m_identities->setStringList(identities);
    comGauges->setCurrentIndex(-1);
}

void Gauges::zeroUses() {
    // Only a shown set gets zeros: an empty register has no row to store them in.
    if (datGauges->eof())
        return;
    QStringList empty;
    for (int i = 0; i < kSlots; ++i) {
        if (txtUse[i]->text().isEmpty()) {
            txtUse[i]->setText(QStringLiteral("0"));
            datGauges->setChanged(txtUse[i], false);
            empty << column("Use", i);
        }
    }
    // Stored at once, and only where the row still holds nothing: a count another workstation made meanwhile
    // stays. A set that another workstation holds keeps its nulls; its fields show the zeros all the same.
    datGauges->fillNulls(empty, 0.0);
}

void Gauges::showIdentityField() {
    txtGaugeID->show();
    comGauges->hide();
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

void Gauges::txtGaugeID_Click() {
    validateFocusedField();
    txtGaugeID->hide();
    comGauges->show();
}

void Gauges::comGauges_Click(int index) {
    validateFocusedField();
    if (index < 0)
        return;
    const QString identity = comGauges->itemText(index);
    showIdentityField();
    m_views->locks().OpenWithLock(identity);
    zeroUses();
}

void Gauges::cmdUpdateList_Click() {
    validateFocusedField();
    fillIdentityList();
}

void Gauges::cmdAddFind_Click() {
    validateFocusedField();
    showIdentityField();
    // Without a register there is nothing to add to or find in: the reason comes before any question.
    if (!m_views->ensureAvailable(m_dialogs))
        return;
    const QString identity = m_dialogs.input(tr("Please Enter Gauge ID Reference to Add or Find."),
                                             tr("Gauge ID Reference Add/Find"), QString());
    m_views->locks().OpenWithLock(identity);
    zeroUses();
}

void Gauges::cmdDelete_Click() {
    validateFocusedField();
    if (!m_views->ensureAvailable(m_dialogs))
        return;
    if (!txtGaugeID->text().isEmpty()) {
        const Answer answer =
            m_dialogs.message(Message{tr("Do you really want to Delete this Record"), Buttons::OkCancel, Icon::None,
                                      std::nullopt, tr("Delete Record")});
        if (answer == Answer::Ok) {
            // A set another workstation holds is refused by the view with the holder's reference.
            datGauges->Delete();
            datGauges->Refresh();
        }
    }
    switch (m_views->locks().OpenFirstFreeRow()) {
    case FreeRow::Opened:
        break;
    case FreeRow::TableEmpty:
        showIdentityField();
        break;
    case FreeRow::AllInUse:
        m_dialogs.message(Message{tr("All records currently in use please try later"), Buttons::OkCancel, Icon::None,
                                  std::nullopt, tr("Continue")});
        close();
        break;
    }
}

void Gauges::cmdClose_Click() {
    validateFocusedField();
    close();
}

void Gauges::closeEvent(QCloseEvent* event) {
    leave();
    QWidget::closeEvent(event);
}

void Gauges::leave() {
    if (m_left)
        return;
    m_left = true;
    // The shown set is stored while this workstation still holds it, then let go.
    m_views->locks().releaseOnClose();
    m_shell.setTitleEnabled(MenuTitle::Gauges, true);
}

void Gauges::cmdOutputToFile_Click() {
    validateFocusedField();
    m_dialogs.tell(tr("Transfer Data is not available in this version of Corvane Control."), {}, Icon::None);
}

void Gauges::lblHelp_Click() {
    validateFocusedField();
    m_shell.showHelpTopic(helptopic::kGauges);
}

void Gauges::txtClockNo_Click(int i) {
    txtClockNo[i]->clear();
}

void Gauges::txtCalibrationDate_Click(int i) {
    if (!txtGaugeNo[i]->text().isEmpty())
        txtCalibrationDate[i]->setText(localetext::formatDate(QDate::currentDate()));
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
    // A cleared date is stored at once, as null; its empty text is never written into the date field.
    datGauges->setChanged(date, false);
    if (datGauges->eof())
        return;
    datGauges->settle();
    if (datGauges->Edit()) {
        datGauges->setField(column("CalDate", i), QVariant());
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
    txtUse[i]->setText(localetext::formatNumber(use + 1));
    txtClockNo[i]->setText(QLatin1Char('*') + clock);
}

} // namespace corvane
