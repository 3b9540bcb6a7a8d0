// SPDX-License-Identifier: MIT
#include "calibration/CalibrationRecord.h"

#include "calibration/MastersModel.h"
#include "calibration/PointsModel.h"
#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "platform/Shell.h"
#include "records/RecordView.h"
#include "registers/RegisterPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace corvane::windows {

namespace {

// The longest texts the record's fields take: a line of a certificate, not a document.
constexpr int kLongestField = 200;
// The cap on the notes, applied through limitLength in makeFields because a QPlainTextEdit has no
// maximum length of its own.
constexpr int kLongestNotes = 4000;

// A table's cell editor that tells why a text typed is not taken, instead of dropping it without a word.
class CheckedCells final : public QStyledItemDelegate {
public:
    using Check = std::function<std::optional<QString>(const QModelIndex&, const QString&)>;
    // The check returns the problem with a typed text for a cell, or nothing when the text may be
    // taken; tell shows that problem to the user.
    CheckedCells(Check check, std::function<void(const QString&)> tell, QObject* parent)
        : QStyledItemDelegate(parent), m_check(std::move(check)), m_tell(std::move(tell)) {}

    // Editors other than a line edit go to the base class unchecked. A line edit's text is checked
    // first: on a problem the user is told and the model is not written, so the cell keeps the
    // value it had.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const auto* line = qobject_cast<const QLineEdit*>(editor);
        if (!line) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (const std::optional<QString> problem = m_check(index, line->text())) {
            m_tell(*problem);
            return;
        }
        // The raw text goes to setData under the default edit role; reading it into a number or
        // date is left to the model.
        model->setData(index, line->text());
    }

private:
    Check m_check;
    std::function<void(const QString&)> m_tell;
};

// Ctrl+V (the platform's paste key) on the table itself, not in a cell being edited.
class PasteKey final : public QObject {
public:
    // Parented to the table, so it is deleted with it. As the table's event filter it sees only
    // events sent to the table itself; keys typed into an open cell editor go to that editor, not
    // through here.
    PasteKey(QWidget* table, std::function<void()> paste) : QObject(table), m_paste(std::move(paste)) {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // matches() uses the platform's paste bindings, not only Ctrl+V. Returning true consumes
        // the key, so the table's own key handling never sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            m_paste();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_paste;
};

// One cell at a time is selected and edited. AnyKeyPressed lets typing into a selected cell open
// its editor, and the last column stretches to the table's width.
QTableView* recordTable(QWidget* parent, const QString& name, QAbstractItemModel* model) {
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The height that shows the heading and rows rows of the table.
int tableHeight(const QTableView* table, int rows) {
    // The heading, plus rows of the default row height, plus the frame at top and bottom. With a
    // heading of 24, rows of 22 and a frame of 1, four rows give 24 + 88 + 2 = 114.
    return table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->defaultSectionSize() * rows +
           table->frameWidth() * 2;
}

} // namespace

// The order of steps matters: the controls must exist before connectControls and layOut use them.
// showResults and showCertificateFile run last, so both labels have their text before the first
// activation. The register is not opened here; that waits for activate.
CalibrationRecord::CalibrationRecord(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer, Start start,
                                     QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_printer(std::move(printer)), m_start(start) {
    setObjectName(QStringLiteral("CalibrationRecord"));
    setWindowTitle(m_start.supersede ? tr("Calibration Record (correcting record %1)").arg(*m_start.supersede)
                                     : tr("Calibration Record"));
    setFrame(this, Frame::CloseAndMinimize);
    // The view's problems are told through the dialogs rather than dropped.
    datGauges = new RecordView(gaugesTable(), this);
    datGauges->setObjectName(QStringLiteral("datGauges"));
    datGauges->setProblemHandler(problemTeller(m_dialogs));
    makeFields();
    makePoints();
    makeMasters();
    makeCommands();
    connectControls();
    layOut();
    // activate runs on each activation of the window, not once.
    onActivation(this, [this] { activate(); });
    showResults();
    showCertificateFile();
}

CalibrationRecord::~CalibrationRecord() {
    dropWidgetActions(this);
}

// The date starts as today. Four free text fields are capped at kLongestField. Temperature and
// humidity are not capped: typedNumber checks them when the record is saved.
void CalibrationRecord::makeFields() {
    lblGauge = plainLabel(QString(), this);
    lblGauge->setObjectName(QStringLiteral("lblGauge"));
    QFont bold = lblGauge->font();
    bold.setBold(true);
    lblGauge->setFont(bold);
    txtCalibrated = lineField(this, QStringLiteral("txtCalibrated"), tr("The day the gauge was calibrated"));
    txtCalibrated->setText(localetext::formatDate(QDate::currentDate()));
    txtTechnician = lineField(this, QStringLiteral("txtTechnician"), tr("Who calibrated the gauge"));
    txtLaboratory = lineField(this, QStringLiteral("txtLaboratory"),
                              tr("The laboratory that calibrated the gauge; empty when it was done in house"));
    txtCertificateNo = lineField(this, QStringLiteral("txtCertificateNo"), tr("The calibration certificate's number"));
    txtProcedure = lineField(this, QStringLiteral("txtProcedure"), tr("The procedure the calibration followed"));
    txtTemperature = lineField(this, QStringLiteral("txtTemperature"), tr("The temperature in °C, if measured"));
    txtHumidity = lineField(this, QStringLiteral("txtHumidity"), tr("The relative humidity in %, if measured"));
    for (QLineEdit* field : {txtTechnician, txtLaboratory, txtCertificateNo, txtProcedure})
        field->setMaxLength(kLongestField);
    txtNotes = new QPlainTextEdit(this);
    txtNotes->setObjectName(QStringLiteral("txtNotes"));
    // Tab leaves the notes for the next control in the tab order instead of typing a tab
    // character.
    txtNotes->setTabChangesFocus(true);
    // Three lines of the field's font, plus a fixed 12 pixels around them: with a line spacing of
    // 16 the field is 60 pixels high.
    txtNotes->setFixedHeight(txtNotes->fontMetrics().lineSpacing() * 3 + 12);
    limitLength(txtNotes, kLongestNotes);
}

// The delegate asks PointsModel::typedProblem about each typed cell by row and column, and tells
// the answer under "Test Point". Ctrl+V on the table pastes rows through tblPoints_Paste.
void CalibrationRecord::makePoints() {
    m_points = new PointsModel(this);
    tblPoints = recordTable(this, QStringLiteral("tblPoints"), m_points);
    tblPoints->setItemDelegate(new CheckedCells(
        [this](const QModelIndex& index, const QString& text) {
            return m_points->typedProblem(index.row(), index.column(), text);
        },
        [this](const QString& problem) { m_dialogs.tell(problem, tr("Test Point")); }, this));
    new PasteKey(tblPoints, [this] { tblPoints_Paste(); });
    cmdAddPoint = commandButton(this, tr("Add Point"), QStringLiteral("cmdAddPoint"),
                                tr("A new test point after the one selected"));
    cmdRemovePoint = commandButton(this, tr("Remove Point"), QStringLiteral("cmdRemovePoint"));
    cmdPointUp = commandButton(this, tr("Up"), QStringLiteral("cmdPointUp"), tr("Move the point selected up"));
    cmdPointDown = commandButton(this, tr("Down"), QStringLiteral("cmdPointDown"), tr("Move the point selected down"));
    cmdFromPrevious = commandButton(this, tr("Start from the previous record"), QStringLiteral("cmdFromPrevious"),
                                    tr("The points and limits of the gauge's last record, without readings, and its "
                                       "masters"));
    // Index 0 is the empty item, meaning no result was chosen. The items keep their CalResult as
    // an int in their data, and takeRecord relies on Pass being at 1 and Fail at 2.
    comResult = new QComboBox(this);
    comResult->setObjectName(QStringLiteral("comResult"));
    comResult->setToolTip(tr("The result of a calibration without test points"));
    comResult->addItem(QString());
    comResult->addItem(tr("Pass"), QVariant::fromValue(static_cast<int>(CalResult::Pass)));
    comResult->addItem(tr("Fail"), QVariant::fromValue(static_cast<int>(CalResult::Fail)));
    lblResult = plainLabel(QString(), this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
}

// Unlike the points, a master's typed text is checked by its column alone.
void CalibrationRecord::makeMasters() {
    m_masters = new MastersModel(this);
    tblMasters = recordTable(this, QStringLiteral("tblMasters"), m_masters);
    tblMasters->setItemDelegate(new CheckedCells(
        [this](const QModelIndex& index, const QString& text) { return m_masters->typedProblem(index.column(), text); },
        [this](const QString& problem) { m_dialogs.tell(problem, tr("Master")); }, this));
    txtMaster = lineField(this, QStringLiteral("txtMaster"),
                          tr("A master's gauge reference (typed or scanned), or an outside standard's name"));
    txtMaster->setMaxLength(kLongestField);
    chkOutside = new QCheckBox(tr("Outside standard"), this);
    chkOutside->setObjectName(QStringLiteral("chkOutside"));
    chkOutside->setToolTip(tr("A standard that is not in this register: type its certificate number and due date "
                              "in the table"));
    cmdAddMaster = commandButton(this, tr("Add Master"), QStringLiteral("cmdAddMaster"));
    cmdRemoveMaster = commandButton(this, tr("Remove Master"), QStringLiteral("cmdRemoveMaster"));
}

// Print Certificate stays disabled until showStored enables it: only a stored record is printed.
void CalibrationRecord::makeCommands() {
    cmdAttach = commandButton(this, tr("Attach Certificate..."), QStringLiteral("cmdAttach"),
                              tr("The calibration's certificate file: a PDF or an image, at most 20 MB"));
    lblCertificate = plainLabel(QString(), this);
    lblCertificate->setObjectName(QStringLiteral("lblCertificate"));
    cmdSave = commandButton(this, tr("Save"), QStringLiteral("cmdSave"),
                            tr("Store the record; it cannot be changed "
                               "afterwards"));
    cmdPrintCertificate = commandButton(this, tr("Print Certificate"), QStringLiteral("cmdPrintCertificate"));
    cmdPrintCertificate->setEnabled(false);
    cmdClose = commandButton(this, tr("Close"), QStringLiteral("cmdClose"));
    lblHelp = new HelpLabel(this);
}

// A change to the points and a change of the chosen result both refresh the result label. The date
// is checked each time focus leaves its field.
void CalibrationRecord::connectControls() {
    connect(cmdAddPoint, &QPushButton::clicked, this, &CalibrationRecord::cmdAddPoint_Click);
    connect(cmdRemovePoint, &QPushButton::clicked, this, &CalibrationRecord::cmdRemovePoint_Click);
    connect(cmdPointUp, &QPushButton::clicked, this, &CalibrationRecord::cmdPointUp_Click);
    connect(cmdPointDown, &QPushButton::clicked, this, &CalibrationRecord::cmdPointDown_Click);
    connect(cmdFromPrevious, &QPushButton::clicked, this, &CalibrationRecord::cmdFromPrevious_Click);
    // A scanner types the reference and presses Enter: that adds it, and presses no other button.
    connect(txtMaster, &QLineEdit::returnPressed, this, &CalibrationRecord::cmdAddMaster_Click);
    connect(cmdAddMaster, &QPushButton::clicked, this, &CalibrationRecord::cmdAddMaster_Click);
    connect(cmdRemoveMaster, &QPushButton::clicked, this, &CalibrationRecord::cmdRemoveMaster_Click);
    connect(cmdAttach, &QPushButton::clicked, this, &CalibrationRecord::cmdAttach_Click);
    connect(cmdSave, &QPushButton::clicked, this, &CalibrationRecord::cmdSave_Click);
    connect(cmdPrintCertificate, &QPushButton::clicked, this, &CalibrationRecord::cmdPrintCertificate_Click);
    connect(cmdClose, &QPushButton::clicked, this, &CalibrationRecord::cmdClose_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &CalibrationRecord::lblHelp_Click);
    connect(m_points, &PointsModel::pointsChanged, this, &CalibrationRecord::showResults);
    connect(comResult, &QComboBox::currentIndexChanged, this, &CalibrationRecord::showResults);
    onFocusOut(txtCalibrated, [this] { txtCalibrated_Validate(); });
    // Escape goes through cmdClose_Click, so an unsaved record gets the same question as the Close
    // button.
    onEscape(this, [this] { cmdClose_Click(); });
}

// The point commands sit on the left and the result choice on the right, past the stretch. The
// table takes all spare height in the box.
QWidget* CalibrationRecord::pointsBox() {
    auto* box = new QGroupBox(tr("Test Points"), this);
    auto* commands = new QHBoxLayout;
    for (QPushButton* button : {cmdAddPoint, cmdRemovePoint, cmdPointUp, cmdPointDown, cmdFromPrevious})
        commands->addWidget(button);
    commands->addStretch();
    commands->addWidget(plainLabel(tr("Result without points"), this));
    commands->addWidget(comResult);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(tblPoints, 1);
    layout->addLayout(commands);
    layout->addWidget(plainLabel(tr("Limits may be typed as ± a tolerance around the nominal (\"±0.02\" or "
                                    "\"+-0.02\"); rows copied from a spreadsheet are pasted with Ctrl+V."),
                                 this));
    layout->addWidget(lblResult);
    return box;
}

QWidget* CalibrationRecord::mastersBox() {
    auto* box = new QGroupBox(tr("Masters"), this);
    auto* adding = new QHBoxLayout;
    adding->addWidget(txtMaster, 1);
    adding->addWidget(chkOutside);
    adding->addWidget(cmdAddMaster);
    adding->addWidget(cmdRemoveMaster);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(adding);
    layout->addWidget(tblMasters);
    // Room for a few masters; the points take what the window has to spare.
    tblMasters->setFixedHeight(tableHeight(tblMasters, 4));
    tblPoints->setMinimumHeight(tableHeight(tblPoints, 6));
    return box;
}

// Two form columns of equal stretch hold the fields. The points box gets stretch 1 in the main
// layout, so any extra window height goes to it.
void CalibrationRecord::layOut() {
    auto* left = new QFormLayout;
    left->addRow(tr("Calibrated"), txtCalibrated);
    left->addRow(tr("Technician"), txtTechnician);
    left->addRow(tr("Laboratory"), txtLaboratory);
    left->addRow(tr("Certificate No"), txtCertificateNo);
    auto* right = new QFormLayout;
    right->addRow(tr("Procedure"), txtProcedure);
    right->addRow(tr("Temperature °C"), txtTemperature);
    right->addRow(tr("Humidity %"), txtHumidity);
    auto* fields = new QHBoxLayout;
    fields->addLayout(left, 1);
    fields->addSpacing(12);
    fields->addLayout(right, 1);

    auto* certificate = new QHBoxLayout;
    certificate->addWidget(cmdAttach);
    certificate->addWidget(lblCertificate, 1);
    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
    commands->addStretch();
    for (QPushButton* button : {cmdSave, cmdPrintCertificate, cmdClose})
        commands->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGauge);
    layout->addLayout(fields);
    layout->addWidget(plainLabel(tr("Notes"), this));
    layout->addWidget(txtNotes);
    layout->addWidget(pointsBox(), 1);
    layout->addWidget(mastersBox());
    layout->addLayout(certificate);
    layout->addLayout(commands);
    resize(900, 700);
    fitCaption(this);

    // The tab order follows the layout: fields, notes, points and their commands, masters,
    // certificate, then the window's commands.
    const QList<QWidget*> order{
        txtCalibrated,   txtTechnician,   txtLaboratory, txtCertificateNo, txtProcedure,        txtTemperature,
        txtHumidity,     txtNotes,        tblPoints,     cmdAddPoint,      cmdRemovePoint,      cmdPointUp,
        cmdPointDown,    cmdFromPrevious, comResult,     txtMaster,        chkOutside,          cmdAddMaster,
        cmdRemoveMaster, tblMasters,      cmdAttach,     cmdSave,          cmdPrintCertificate, cmdClose};
    // Each widget is chained to the one before it: 24 widgets take 23 setTabOrder calls, from
    // order[0]→order[1] up to the last pair.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// The register is opened again on every activation; if that fails, nothing more is read. A
// correction takes its stored record only the first time it succeeds. A failed read leaves
// m_started false, so the next activation tries again. The record's set and slot replace the zeros
// that correcting() gave, before readGauge uses them.
void CalibrationRecord::activate() {
    const HomeFiles home(m_shell.homeFolder());
    m_usable = openHomeRegister(home, m_dialogs, *datGauges);
    if (!m_usable)
        return;
    if (m_start.supersede && !m_started) {
        const Result<corvane::CalibrationRecord> record =
            readRecord(datGauges->registerConnection(), *m_start.supersede);
        if (!record.ok()) {
            tell(record.problem());
            m_usable = false;
            return;
        }
        m_start.set = record->set;
        m_start.slot = record->slot;
        takeRecord(*record, true);
        m_started = true;
    }
    // A saved record keeps the gauge as it was recorded.
    if (!m_stored)
        readGauge();
}

// seekKey places the view on the set's row. Identity and reference are cleared when the set is
// gone, so later steps do not work with a previous gauge. Slots are shown counted from 1: slot 0
// reads as "slot 1".
bool CalibrationRecord::readGauge() {
    if (!datGauges->seekKey(m_start.set)) {
        lblGauge->setText(tr("The gauge set is no longer in the register."));
        m_dialogs.tell(tr("The gauge set of this record is no longer in the register: nothing can be recorded for it."),
                       tr("Calibration Record"));
        m_identity.clear();
        m_gaugeRef.clear();
        return false;
    }
    m_identity = datGauges->value(gaugesTable().idField).toString();
    m_gaugeRef = datGauges->value(gaugeSlotColumn("GaugeNo", m_start.slot)).toString();
    m_location = datGauges->value(gaugeSlotColumn("Loc", m_start.slot)).toString();
    // The set exists but this slot has no gauge reference; the identity read above stays.
    if (m_gaugeRef.isEmpty()) {
        lblGauge->setText(tr("Slot %1 of gauge set %2: no gauge").arg(m_start.slot + 1).arg(m_identity));
        m_dialogs.tell(tr("Slot %1 of gauge set %2 holds no gauge reference: a calibration is recorded for an "
                          "individual gauge.")
                           .arg(m_start.slot + 1)
                           .arg(m_identity),
                       tr("Calibration Record"));
        return false;
    }
    lblGauge->setText(tr("Gauge %1, slot %2 of gauge set %3").arg(m_gaugeRef).arg(m_start.slot + 1).arg(m_identity));
    return true;
}

// The new point goes after the current row. With nothing current, -1 is passed and insertPoint
// chooses the place. The editor of the new row's Measured cell opens at once, so typing can start
// there.
void CalibrationRecord::cmdAddPoint_Click() {
    const QModelIndex current = tblPoints->currentIndex();
    const int row = m_points->insertPoint(current.isValid() ? current.row() + 1 : -1);
    const QModelIndex first = m_points->index(row, PointsModel::Measured);
    tblPoints->setCurrentIndex(first);
    tblPoints->setFocus();
    tblPoints->edit(first);
}

void CalibrationRecord::cmdRemovePoint_Click() {
    const QModelIndex current = tblPoints->currentIndex();
    if (current.isValid())
        m_points->removePoint(current.row());
}

// Moving up is moving the row above down: for row 3, movePointDown(2) swaps rows 2 and 3. The
// selection then follows to row 2, in the same column, only when the model reports the move.
void CalibrationRecord::cmdPointUp_Click() {
    const QModelIndex current = tblPoints->currentIndex();
    if (current.isValid() && current.row() > 0 && m_points->movePointDown(current.row() - 1))
        tblPoints->setCurrentIndex(m_points->index(current.row() - 1, current.column()));
}

// The selection follows to the next row only when the model reports that the point moved.
void CalibrationRecord::cmdPointDown_Click() {
    const QModelIndex current = tblPoints->currentIndex();
    if (current.isValid() && m_points->movePointDown(current.row()))
        tblPoints->setCurrentIndex(m_points->index(current.row() + 1, current.column()));
}

// Nothing is pasted once the record is stored. The paste starts at the current cell, or at row -1
// and column 0 when none is current; the model reports any problem with the text.
void CalibrationRecord::tblPoints_Paste() {
    if (m_stored)
        return;
    const QModelIndex current = tblPoints->currentIndex();
    const QString text = QApplication::clipboard()->text();
    if (const std::optional<QString> problem =
            m_points->paste(text, current.isValid() ? current.row() : -1, current.isValid() ? current.column() : 0))
        m_dialogs.tell(*problem, tr("Paste Test Points"));
}

// A master already in the list is only selected and the field cleared: no second row is added. The
// match takes the outside flag into account. A register master may not be the gauge itself (the
// comparison ignores case) and must exist in the register; anything else about it is left to the
// save. A failed check keeps the typed text so it can be corrected.
void CalibrationRecord::cmdAddMaster_Click() {
    const QString reference = localetext::oneLine(txtMaster->text()).trimmed();
    if (reference.isEmpty() || m_stored)
        return;
    const bool outside = chkOutside->isChecked();
    if (const std::optional<int> row = m_masters->rowOf(reference, outside)) {
        tblMasters->setCurrentIndex(m_masters->index(*row, MastersModel::Reference));
        txtMaster->clear();
        return;
    }
    if (!outside) {
        if (reference.compare(m_gaugeRef, Qt::CaseInsensitive) == 0) {
            m_dialogs.tell(tr("%1 is the gauge being calibrated: it cannot be its own master.").arg(reference),
                           tr("Master"));
            return;
        }
        // An unopened register gives an empty list, so the reference is told as not found rather
        // than looked up.
        const Result<QList<GaugeAt>> found = m_usable ? gaugesWithReference(datGauges->registerConnection(), reference)
                                                      : Result<QList<GaugeAt>>(QList<GaugeAt>());
        if (!found.ok()) {
            tell(found.problem());
            return;
        }
        if (found->isEmpty()) {
            m_dialogs.tell(tr("No gauge with the reference %1 is in this register. A standard kept elsewhere is added "
                              "with \"Outside standard\" ticked.")
                               .arg(reference),
                           tr("Master"));
            return;
        }
    }
    MasterUse master;
    master.reference = reference;
    master.outside = outside;
    const int row = m_masters->add(master);
    // For an outside standard the certificate number cell is selected next, since it has to be
    // typed by hand.
    tblMasters->setCurrentIndex(m_masters->index(row, outside ? MastersModel::CertificateNo : MastersModel::Reference));
    txtMaster->clear();
}

void CalibrationRecord::cmdRemoveMaster_Click() {
    const QModelIndex current = tblMasters->currentIndex();
    if (current.isValid() && !m_stored)
        m_masters->remove(current.row());
}

// The date is left out: it starts filled with today, so it says nothing about whether the user has
// typed anything. A certificate file chosen counts as something typed.
bool CalibrationRecord::typedAnything() const {
    for (const QLineEdit* field :
         {txtTechnician, txtLaboratory, txtCertificateNo, txtProcedure, txtTemperature, txtHumidity}) {
        if (!field->text().trimmed().isEmpty())
            return true;
    }
    return !txtNotes->toPlainText().trimmed().isEmpty() || !m_points->points().isEmpty() ||
           !m_masters->masters().isEmpty() || m_certificate.has_value();
}

void CalibrationRecord::cmdClose_Click() {
    // Escape is pressed in a field as easily as Close: a calibration typed and not saved is not given up unasked.
    if (!m_stored && typedAnything() &&
        m_dialogs.message(Message{tr("This calibration record has not been saved. Close it, and give up what was "
                                     "typed?"),
                                  Buttons::YesNo, Icon::Exclamation, Answer::No, tr("Calibration Record")}) !=
            Answer::Yes)
        return;
    // A stored record, or one with nothing typed, closes without a question.
    close();
}

void CalibrationRecord::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kCalibrationRecords);
}

// A problem that comes without a title is told under the window's title; its kind and text are
// kept.
void CalibrationRecord::tell(const Problem& problem) {
    tellProblem(m_dialogs,
                problem.title.isEmpty() ? Problem{problem.kind, problem.text, tr("Calibration Record")} : problem);
}

} // namespace corvane::windows
