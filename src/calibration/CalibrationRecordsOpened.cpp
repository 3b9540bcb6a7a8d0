// SPDX-License-Identifier: MIT
// The records window's page of the record opened: shown read-only, its certificate opened with the desktop's viewer
// or attached later, and the correction of it asked of the shell.
#include "calibration/CalibrationRecords.h"
#include "calibration/CertificateViewer.h"
#include "platform/Dialogs.h"
#include "platform/LocaleText.h"
#include "platform/Shell.h"
#include "records/RecordView.h"
#include "registers/RegisterPrompt.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace corvane {

namespace {

// The field is made read-only, so the page shows the record but never takes an edit from it.
QLineEdit* shownField(QWidget* parent, const QString& name) {
    QLineEdit* field = lineField(parent, name);
    field->setReadOnly(true);
    return field;
}

// Joins only the readings the record has. With a temperature of 20.5 and no humidity this gives
// "20.5 °C", with the number in the locale's format. With neither reading it gives an empty
// string, which leaves the field blank.
QString environmentText(const CalibrationRecord& record) {
    QStringList parts;
    if (record.temperature)
        parts << CalibrationRecords::tr("%1 °C").arg(localetext::formatNumber(*record.temperature));
    if (record.humidity)
        parts << CalibrationRecords::tr("%1 % relative humidity").arg(localetext::formatNumber(*record.humidity));
    return parts.join(QStringLiteral(", "));
}

// A record can sit in the middle of a chain and carry both links. For example, it gives
// "Supersedes record 12; Superseded by record 15". With neither link the text is empty.
QString correctionText(const CalibrationRecord& record) {
    QStringList parts;
    if (record.supersedes)
        parts << CalibrationRecords::tr("Supersedes record %1").arg(*record.supersedes);
    if (record.supersededBy)
        parts << CalibrationRecords::tr("Superseded by record %1").arg(*record.supersededBy);
    return parts.join(QStringLiteral("; "));
}

// The kind is upper-cased for display, so "pdf" shows as "PDF". The byte count is cast to double
// only because formatNumber is called with a floating value here.
QString certificateText(const CalibrationRecord& record) {
    if (!record.certificate)
        return CalibrationRecords::tr("No certificate file attached");
    const CertificateInfo& file = *record.certificate;
    return CalibrationRecords::tr("%1 file of %2 bytes, attached %3 (UTC), SHA-256 %4")
        .arg(file.kind.toUpper(), localetext::formatNumber(static_cast<double>(file.size)), file.addedAt, file.sha256);
}

} // namespace

// The widgets made here are kept in the window's members, and showRecord and enableCommands fill
// and enable them later. The page starts out empty.
QWidget* CalibrationRecords::makeRecordPage() {
    auto* page = new QWidget(this);
    lblRecord = plainLabel(QString(), page);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    txtCalibrated = shownField(page, QStringLiteral("txtCalibrated"));
    txtRecorded = shownField(page, QStringLiteral("txtRecorded"));
    txtTechnician = shownField(page, QStringLiteral("txtTechnician"));
    txtLaboratory = shownField(page, QStringLiteral("txtLaboratory"));
    txtCertificateNo = shownField(page, QStringLiteral("txtCertificateNo"));
    txtProcedure = shownField(page, QStringLiteral("txtProcedure"));
    txtEnvironment = shownField(page, QStringLiteral("txtEnvironment"));
    txtResults = shownField(page, QStringLiteral("txtResults"));
    txtSupersedes = shownField(page, QStringLiteral("txtSupersedes"));
    txtCertificate = shownField(page, QStringLiteral("txtCertificate"));
    txtNotes = new QPlainTextEdit(page);
    txtNotes->setObjectName(QStringLiteral("txtNotes"));
    txtNotes->setReadOnly(true);
    // Caps the notes box at two lines of the box's own font, plus 12 pixels. This keeps long notes
    // from taking the height the tables below need.
    txtNotes->setMaximumHeight(txtNotes->fontMetrics().lineSpacing() * 2 + 12);

    m_points = new LinesModel(recordparts::pointHeadings(), this);
    tblPoints = new QTableView(page);
    tblPoints->setObjectName(QStringLiteral("tblPoints"));
    tblPoints->setModel(m_points);
    // setUpListTable gets one pair per entry here, ten in all. This is the same count as the ten
    // point columns named further down.
    setUpListTable(tblPoints, {{5, true},
                               {18, false},
                               {9, true},
                               {9, true},
                               {9, true},
                               {6, false},
                               {9, true},
                               {6, false},
                               {9, true},
                               {6, false}});
    // The masters table gets its own model. Filling one table never touches the other's lines.
    m_usedMasters = new LinesModel(recordparts::masterHeadings(), this);
    tblUsedMasters = new QTableView(page);
    tblUsedMasters->setObjectName(QStringLiteral("tblUsedMasters"));
    tblUsedMasters->setModel(m_usedMasters);
    setUpListTable(tblUsedMasters, {{18, false}, {16, false}, {14, false}, {10, false}});
    tblUsedMasters->setToolTip(tr("The masters this calibration was measured against; double-click a gauge of this "
                                  "register to open the record that counted for it then"));

    cmdOpenCertificate = commandButton(page, tr("Open Certificate"), QStringLiteral("cmdOpenCertificate"),
                                       tr("Show the certificate file stored with this record"));
    cmdAttachCertificate = commandButton(page, tr("Attach Certificate"), QStringLiteral("cmdAttachCertificate"),
                                         tr("Store a certificate file with this record, which has none"));
    cmdSupersede = commandButton(page, tr("Supersede"), QStringLiteral("cmdSupersede"),
                                 tr("Correct this record by a new one that supersedes it"));

    auto* fields = new QGridLayout;
    const QList<std::pair<QString, QWidget*>> shown = {
        {tr("Calibrated"), txtCalibrated},        {tr("Recorded"), txtRecorded},
        {tr("Technician"), txtTechnician},        {tr("Laboratory"), txtLaboratory},
        {tr("Certificate No"), txtCertificateNo}, {tr("Procedure"), txtProcedure},
        {tr("Environment"), txtEnvironment},      {tr("Results"), txtResults},
        {tr("Correction"), txtSupersedes},        {tr("Certificate File"), txtCertificate}};
    // Lays the ten fields out as two label and field column pairs of five rows each. For example,
    // i = 7 ("Results") gives row 7 % 5 = 2 and column (7 / 5) * 2 = 2, so its label goes in grid
    // column 2 and its field in column 3.
    for (int i = 0; i < shown.size(); ++i) {
        const int row = i % 5;
        const int column = (i / 5) * 2;
        fields->addWidget(plainLabel(shown.at(i).first, page), row, column);
        fields->addWidget(shown.at(i).second, row, column + 1);
    }
    fields->addWidget(plainLabel(tr("Notes"), page), 5, 0);
    // Notes go on row 5, under both pairs, and span grid columns 1 to 3 so the box is as wide as
    // the fields above.
    fields->addWidget(txtNotes, 5, 1, 1, 3);
    // The points take the page's width: ten columns, read across.
    auto* tables = new QVBoxLayout;
    // The stretch factors 3 and 2 share the tables' height. The points get three fifths and the
    // masters two fifths.
    tables->addWidget(tblPoints, 3);
    tables->addWidget(tblUsedMasters, 2);
    auto* commands = new QHBoxLayout;
    commands->addWidget(cmdOpenCertificate);
    commands->addWidget(cmdAttachCertificate);
    commands->addStretch();
    commands->addWidget(cmdSupersede);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblRecord);
    layout->addLayout(fields);
    // The stretch factor of 1 hands all spare height of the page to the tables. The label, fields
    // and buttons keep their natural height.
    layout->addLayout(tables, 1);
    layout->addLayout(commands);
    return page;
}

// The key comes from the record held in m_opened, not from the list's selection. The two can
// differ.
std::optional<qint64> CalibrationRecords::openedRecord() const {
    return m_opened ? std::optional<qint64>(m_opened->key) : std::nullopt;
}

// Returns false when the window isn't usable or the read fails. After a failed read the problem is
// shown, and the page keeps whatever record it showed before.
bool CalibrationRecords::openRecord(qint64 record) {
    if (!m_usable)
        return false;
    Result<CalibrationRecord> read = readRecord(datGauges->registerConnection(), record);
    if (!read.ok()) {
        tellProblem(m_dialogs, read.problem());
        return false;
    }
    showRecord(*read);
    // Brings tab 0 of tabDetails forward once the page holds the new record.
    tabDetails->setCurrentIndex(0);
    // Must run after showRecord, because the certificate and supersede buttons depend on the
    // m_opened it sets.
    enableCommands();
    return true;
}

// Unlike openRecord, this neither checks m_usable nor shows a dialog. It doesn't switch the tab or
// re-enable commands either. The problem goes back to the caller, who must handle it.
Outcome CalibrationRecords::readOpened(qint64 record) {
    Result<CalibrationRecord> read = readRecord(datGauges->registerConnection(), record);
    if (!read.ok())
        return read.problem();
    showRecord(*read);
    return Outcome::success();
}

void CalibrationRecords::showRecord(const std::optional<CalibrationRecord>& record) {
    // m_opened is set first so that it always matches what is shown. The button handlers and
    // enableCommands act only on m_opened.
    m_opened = record;
    QList<LinesModel::Line> points;
    QList<LinesModel::Line> masters;
    // Without a record, every field is cleared. The empty point and master lists below clear both
    // tables too.
    if (!record) {
        lblRecord->setText(tr("Open a record of the list to see it whole."));
        for (QLineEdit* field : {txtCalibrated, txtRecorded, txtTechnician, txtLaboratory, txtCertificateNo,
                                 txtProcedure, txtEnvironment, txtResults, txtSupersedes, txtCertificate})
            field->clear();
        txtNotes->clear();
    } else {
        const CalibrationRecord& shown = *record;
        // The slot is stored counting from 0 and shown counting from 1. A slot of 0 reads as "slot
        // 1".
        lblRecord->setText(tr("Record %1: gauge %2 of set %3, slot %4")
                               .arg(shown.key)
                               .arg(shown.gaugeRef, shown.identity)
                               .arg(shown.slot + 1));
        txtCalibrated->setText(localetext::formatDate(shown.calibrated));
        txtRecorded->setText(tr("%1 (UTC) by %2 at workstation %3").arg(shown.recordedAt, shown.login, shown.station));
        txtTechnician->setText(shown.technician);
        txtLaboratory->setText(laboratoryText(shown.laboratory));
        txtCertificateNo->setText(shown.certificateNo);
        txtProcedure->setText(shown.procedure);
        txtEnvironment->setText(environmentText(shown));
        // When the record has no test points, the results text says so. This marks the results as
        // given without measured points.
        txtResults->setText(shown.points.isEmpty() ? tr("%1 (no test points)").arg(resultsText(shown.results))
                                                   : resultsText(shown.results));
        txtSupersedes->setText(correctionText(shown));
        txtCertificate->setText(certificateText(shown));
        txtNotes->setPlainText(shown.notes);
        // Points are numbered from 1 in the table, in stored order.
        for (int i = 0; i < shown.points.size(); ++i)
            points << recordparts::point(shown.points.at(i), i + 1);
        for (const MasterUse& master : shown.masters)
            masters << recordparts::master(master);
    }
    // Long texts are read from their start.
    for (QLineEdit* field : {txtRecorded, txtProcedure, txtCertificate})
        field->setCursorPosition(0);
    // The models are reset on both paths. Showing no record empties both tables.
    m_points->setLines(std::move(points));
    m_usedMasters->setLines(std::move(masters));
}

void CalibrationRecords::enableCommands() {
    // Open depends on the list's selection. The other three buttons depend on the record already
    // opened.
    cmdOpen->setEnabled(m_usable && selectedRecord().has_value());
    const bool opened = m_usable && m_opened.has_value();
    // The && short-circuits, so m_opened is never dereferenced when it is empty. Open and Attach
    // are never enabled together: a record either has a certificate or it hasn't.
    cmdOpenCertificate->setEnabled(opened && m_opened->certificate.has_value());
    cmdAttachCertificate->setEnabled(opened && !m_opened->certificate.has_value());
    cmdSupersede->setEnabled(opened);
}

// Made at the first request and kept in m_copies, so every later copy lands in the same folder.
std::optional<QString> CalibrationRecords::copiesFolder() {
    if (!m_copies) {
        // Made by QTemporaryDir for this user alone, so nobody else can put a file of their own in a copy's place.
        auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("corvane-XXXXXX")));
        if (!folder->isValid()) {
            m_dialogs.tell(tr("No folder for the certificate's copy could be made in \"%1\": %2")
                               .arg(QDir::tempPath(), folder->errorString()),
                           tr("Open Certificate"), Icon::Stop);
            // Nothing is stored on failure, so the next click tries to make the folder again.
            return std::nullopt;
        }
        m_copies = std::move(folder);
    }
    return m_copies->path();
}

void CalibrationRecords::cmdOpenCertificate_Click() {
    // These are the same conditions under which enableCommands enables the button. They guard a
    // click arriving while the state has changed.
    if (!m_usable || !m_opened || !m_opened->certificate)
        return;
    const std::optional<QString> folder = copiesFolder();
    if (!folder)
        return;
    const Result<QString> copy =
        writeCertificateCopy(datGauges->registerConnection(), m_opened->key, m_opened->certificate->kind, *folder);
    if (!copy.ok()) {
        m_dialogs.tell(copy.problem(), tr("Open Certificate"), Icon::Stop);
        return;
    }
    // If no viewer takes the file, the copy still exists. The user is given its path in the
    // platform's separators to open it by hand.
    if (!m_viewer->show(*copy))
        m_dialogs.tell(tr("No viewer of this desktop opened the certificate. Its copy is \"%1\".")
                           .arg(QDir::toNativeSeparators(*copy)),
                       tr("Open Certificate"));
}

void CalibrationRecords::cmdAttachCertificate_Click() {
    // The guard is the reverse of the open command's: it attaches only to an opened record that
    // has no certificate yet.
    if (!m_usable || !m_opened || m_opened->certificate)
        return;
    // The key is taken before the dialogs run, so the message and the attach both use the same
    // record.
    const qint64 record = m_opened->key;
    // Every file is offered: what a file is, is told by its first bytes, never by its name.
    const QString path = m_dialogs.openFile(
        FileRequest{QString(), QString(), tr("Certificate files "), QStringLiteral("*"), tr("Attach Certificate")});
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The file is checked before the user is asked to confirm. A file that fails the check never
    // reaches the confirmation.
    const Result<CertificateFile> file = checkCertificateFile(path);
    if (!file.ok()) {
        m_dialogs.tell(file.problem(), tr("Attach Certificate"));
        return;
    }
    // Once stored, the file stays with the record for good.
    const Answer answer =
        m_dialogs.message(Message{tr("Attach \"%1\" to record %2? A certificate attached stays with the record for "
                                     "good.")
                                      .arg(QFileInfo(path).fileName())
                                      .arg(record),
                                  Buttons::YesNo, Icon::None, Answer::No, tr("Attach Certificate")});
    if (answer != Answer::Yes)
        return;
    if (const Outcome attached = attachCertificate(datGauges->registerConnection(), record, *file); !attached.ok()) {
        tellProblem(m_dialogs, attached.problem());
        return;
    }
    // readAll runs only after attachCertificate succeeds. If it fails, the problem is shown and
    // the page stays as it was.
    readAll();
}

void CalibrationRecords::cmdSupersede_Click() {
    if (!m_usable || !m_opened)
        return;
    // A record that already has a successor is refused here. The message points the user to the
    // successor by its key.
    if (m_opened->supersededBy) {
        m_dialogs.tell(tr("Record %1 has been superseded by record %2 already. Only the record that counts can be "
                          "corrected: open record %2 to supersede it.")
                           .arg(m_opened->key)
                           .arg(*m_opened->supersededBy),
                       tr("Supersede"));
        return;
    }
    // The correction itself happens in the shell. This page only hands it the opened record's key.
    m_shell.supersedeCalibration(m_opened->key);
}

} // namespace corvane
