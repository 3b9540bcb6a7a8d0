// SPDX-License-Identifier: MIT
// The calibration record window's record: taken from a stored one, read from the fields, saved, shown as stored and
// printed as the certificate.
#include "calibration/CalibrationRecord.h"
#include "calibration/CertificatePages.h"
#include "calibration/MastersModel.h"
#include "calibration/PointsModel.h"
#include "calibration/ShopName.h"
#include "platform/Dialogs.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "platform/Shell.h"
#include "records/CalibrationRules.h"
#include "records/RecordView.h"
#include "registers/RegisterPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace corvane::windows {

namespace {

// No value becomes empty text, which typedNumber reads back as no value again.
QString optionalNumber(const std::optional<double>& value) {
    return value ? localetext::formatNumber(*value) : QString();
}

// A stored master as a new record names it: what the save finds again (its set, slot, record, certificate and due
// date) is left to that save; an outside standard keeps what was typed.
MasterUse namedAgain(const MasterUse& used) {
    // A register master keeps only its reference; the rest of a default MasterUse is empty and
    // outside is false.
    if (used.outside)
        return used;
    MasterUse master;
    master.reference = used.reference;
    return master;
}

// The masters keep their order.
QList<MasterUse> namedAgain(const QList<MasterUse>& masters) {
    QList<MasterUse> named;
    for (const MasterUse& master : masters)
        named << namedAgain(master);
    return named;
}

} // namespace

// Once more shows the date as empty only when it is invalid. With readings false, the points keep
// their nominals and limits but lose both readings. The masters are kept in full only when this is
// the stored record itself, as showStored passes it; any other record, such as the one a
// correction starts from, has them named again. The chosen result maps as no choice → 0, Pass → 1,
// Fail → 2.
void CalibrationRecord::takeRecord(const corvane::CalibrationRecord& record, bool readings) {
    txtCalibrated->setText(record.calibrated.isValid() ? localetext::formatDate(record.calibrated) : QString());
    txtTechnician->setText(record.technician);
    txtLaboratory->setText(record.laboratory);
    txtCertificateNo->setText(record.certificateNo);
    txtProcedure->setText(record.procedure);
    txtTemperature->setText(optionalNumber(record.temperature));
    txtHumidity->setText(optionalNumber(record.humidity));
    txtNotes->setPlainText(record.notes);
    QList<TestPoint> points = record.points;
    if (!readings) {
        for (TestPoint& point : points) {
            point.asFound.reset();
            point.asLeft.reset();
        }
    }
    m_points->setPoints(points);
    m_masters->setMasters(record.key != 0 && m_stored && m_stored->key == record.key ? record.masters
                                                                                     : namedAgain(record.masters));
    comResult->setCurrentIndex(!record.chosen ? 0 : *record.chosen == CalResult::Pass ? 1 : 2);
}

// Shared by the check when leaving the field and the check at save, so both say the same.
QString CalibrationRecord::futureDate(const QDate& day) {
    return tr("%1 is after today: a calibration is recorded once it has been made.").arg(localetext::formatDate(day));
}

// Text that cannot be read is remembered too, so leaving the field again with the same text says
// nothing. Read text is shown in the locale's format, and m_dateChecked takes that formatted text
// so it still matches the field. A future date is told but left in the field; the save refuses it.
void CalibrationRecord::txtCalibrated_Validate() {
    const QString text = txtCalibrated->text().trimmed();
    // What was checked once is told once: leaving the field again (or closing the window) says nothing new. The
    // save checks it again all the same.
    if (m_stored || text.isEmpty() || text == m_dateChecked)
        return;
    m_dateChecked = text;
    if (const std::optional<QDate> typed = localetext::parseDate(text)) {
        // Shown as it is read: "1/2/25" becomes the day it was taken for.
        m_dateChecked = localetext::formatDate(*typed);
        txtCalibrated->setText(m_dateChecked);
        if (*typed > QDate::currentDate())
            m_dialogs.tell(futureDate(*typed), tr("Calibration Date"));
        return;
    }
    m_dialogs.tell(
        tr("%1 is not a date. Type a date such as %2.").arg(text, localetext::formatDate(QDate::currentDate())),
        tr("Calibration Date"));
}

// Three outcomes. Nothing at all means a problem, already told, and focus moves to the field. An
// empty inner value means the field was left empty. Otherwise it is the number, with both ends of
// the range allowed: "-273.15" is a temperature, "1200" is not.
std::optional<std::optional<double>> CalibrationRecord::typedNumber(QLineEdit* field, const QString& what,
                                                                    double lowest, double highest) {
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return std::optional<double>();
    const std::optional<double> number = localetext::parseNumber(text);
    if (!number || *number < lowest || *number > highest) {
        m_dialogs.tell(tr("%1 is not a %2: type a number from %3 to %4, or leave the field empty.")
                           .arg(text, what, localetext::formatNumber(lowest), localetext::formatNumber(highest)),
                       tr("Calibration Record"));
        field->setFocus();
        return std::nullopt;
    }
    return number;
}

// The checks run in order (date, date in the future, temperature, humidity), and the first one
// that fails stops the read, so only one message is told. Text fields are trimmed. A result is
// chosen only when there are no points; with points, chosen keeps the record's default.
std::optional<corvane::CalibrationRecord> CalibrationRecord::typedRecord() {
    const QString dateText = txtCalibrated->text().trimmed();
    const std::optional<QDate> calibrated = localetext::parseDate(dateText);
    if (!calibrated) {
        m_dialogs.tell(dateText.isEmpty() ? tr("Type the day the gauge was calibrated.")
                                          : tr("%1 is not a date. Type a date such as %2.")
                                                .arg(dateText, localetext::formatDate(QDate::currentDate())),
                       tr("Calibration Date"));
        txtCalibrated->setFocus();
        return std::nullopt;
    }
    if (*calibrated > QDate::currentDate()) {
        m_dialogs.tell(futureDate(*calibrated), tr("Calibration Date"));
        txtCalibrated->setFocus();
        return std::nullopt;
    }
    const auto temperature = typedNumber(txtTemperature, tr("temperature in °C"), -273.15, 1000);
    if (!temperature)
        return std::nullopt;
    const auto humidity = typedNumber(txtHumidity, tr("relative humidity in %"), 0, 100);
    if (!humidity)
        return std::nullopt;
    corvane::CalibrationRecord record;
    record.set = m_start.set;
    record.slot = m_start.slot;
    record.identity = m_identity;
    record.gaugeRef = m_gaugeRef;
    record.calibrated = *calibrated;
    record.technician = txtTechnician->text().trimmed();
    record.laboratory = txtLaboratory->text().trimmed();
    record.certificateNo = txtCertificateNo->text().trimmed();
    record.procedure = txtProcedure->text().trimmed();
    record.temperature = *temperature;
    record.humidity = *humidity;
    record.notes = txtNotes->toPlainText().trimmed();
    record.points = m_points->points();
    record.masters = m_masters->masters();
    if (record.points.isEmpty() && comResult->currentIndex() > 0)
        record.chosen = static_cast<CalResult>(comResult->currentData().toInt());
    // Only a correction names the record it supersedes.
    record.supersedes = m_start.supersede;
    return record;
}

// A stored record is never saved twice, and nothing is saved without an open register. The save
// gets the certificate file chosen, if any, and today's date. It is then read back under the
// record's key. If that read fails, the record as typed is shown as stored.
void CalibrationRecord::cmdSave_Click() {
    // Every field is read and checked by typedRecord, the date among them.
    if (m_stored)
        return;
    if (!m_usable) {
        m_dialogs.tell(tr("The register could not be opened: nothing was saved."), tr("Calibration Record"));
        return;
    }
    std::optional<corvane::CalibrationRecord> record = typedRecord();
    if (!record)
        return;
    const Outcome saved = saveRecord(datGauges->registerConnection(), *record, m_certificate, QDate::currentDate());
    if (!saved.ok()) {
        tell(saved.problem());
        return;
    }
    // Shown as the register holds it: the masters with what the save found for them.
    const Result<corvane::CalibrationRecord> stored = readRecord(datGauges->registerConnection(), record->key);
    m_stored = stored.ok() ? *stored : *record;
    showStored();
}

// takeRecord gets m_stored itself, so the masters keep what the save found. Every field and
// command that could change the record is made read-only or disabled; only printing, help and
// closing remain. The heading is taken from the stored record, not the register.
void CalibrationRecord::showStored() {
    takeRecord(*m_stored, true);
    for (QLineEdit* field : {txtCalibrated, txtTechnician, txtLaboratory, txtCertificateNo, txtProcedure,
                             txtTemperature, txtHumidity, txtMaster})
        field->setReadOnly(true);
    txtNotes->setReadOnly(true);
    m_points->setReadOnly(true);
    m_masters->setReadOnly(true);
    for (QWidget* control :
         std::initializer_list<QWidget*>{cmdAddPoint, cmdRemovePoint, cmdPointUp, cmdPointDown, cmdFromPrevious,
                                         comResult, chkOutside, cmdAddMaster, cmdRemoveMaster, cmdAttach, cmdSave})
        control->setEnabled(false);
    cmdPrintCertificate->setEnabled(true);
    setWindowTitle(tr("Calibration Record %1").arg(m_stored->key));
    lblGauge->setText(tr("Gauge %1, slot %2 of gauge set %3")
                          .arg(m_stored->gaugeRef)
                          .arg(m_stored->slot + 1)
                          .arg(m_stored->identity));
    showResults();
    showCertificateFile();
}

// The result choice can be used only with no points and no stored record. A stored record shows
// the results it was saved with; otherwise resultsOf works them out from the points, with the
// chosen result passed only when there are no points. The text colour is first reset to the
// application's, so an earlier green or red does not carry over to the waiting text.
void CalibrationRecord::showResults() {
    const bool noPoints = m_points->points().isEmpty();
    comResult->setEnabled(noPoints && !m_stored);
    std::optional<RecordResults> results;
    if (m_stored) {
        results = m_stored->results;
    } else {
        std::optional<CalResult> chosen;
        if (noPoints && comResult->currentIndex() > 0)
            chosen = static_cast<CalResult>(comResult->currentData().toInt());
        results = resultsOf(m_points->points(), noPoints ? chosen : std::nullopt);
    }
    QPalette palette = lblResult->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    if (!results) {
        QString waiting = tr("Results: choose Pass or Fail, or add the test points.");
        // The first point lacking an as-found reading is named, counted from 1: with three points
        // and no reading on the second, the label says point 2.
        for (qsizetype i = 0; i < m_points->points().size(); ++i) {
            if (!m_points->points().at(i).asFound) {
                waiting = tr("Results: point %1 has no reading as found yet.").arg(i + 1);
                break;
            }
        }
        lblResult->setText(waiting);
    } else {
        const auto word = [](CalResult result) { return result == CalResult::Pass ? tr("Pass") : tr("Fail"); };
        lblResult->setText(
            tr("As found: %1     Adjusted: %2     As left: %3")
                .arg(word(results->asFound), results->adjusted ? tr("Yes") : tr("No"), word(results->asLeft)));
        // The colour says what counts: the gauge as it was left.
        palette.setColor(QPalette::WindowText,
                         results->asLeft == CalResult::Pass ? QColor(0, 128, 0) : QColor(200, 0, 0));
    }
    lblResult->setPalette(palette);
}

// A stored certificate shows its kind and size; otherwise it shows the chosen file's name, or that
// there is none.
void CalibrationRecord::showCertificateFile() {
    if (m_stored && m_stored->certificate) {
        lblCertificate->setText(tr("Certificate file kept (%1, %2 bytes)")
                                    .arg(m_stored->certificate->kind.toUpper(),
                                         localetext::formatNumber(static_cast<double>(m_stored->certificate->size))));
    } else if (m_certificate) {
        lblCertificate->setText(QFileInfo(m_certificate->path).fileName());
    } else {
        lblCertificate->setText(tr("No certificate file"));
    }
}

// The dialog lists every file; checkCertificateFile decides what is taken. A cancelled dialog or a
// refused file keeps the previous choice.
void CalibrationRecord::cmdAttach_Click() {
    if (m_stored)
        return;
    const QString path = m_dialogs.openFile(FileRequest{{},
                                                        m_shell.homeFolder(),
                                                        tr("Certificate files: PDF, PNG, JPEG or TIFF"),
                                                        QStringLiteral("*"),
                                                        tr("Attach Certificate File")});
    if (path.isEmpty())
        return;
    Result<CertificateFile> checked = checkCertificateFile(path);
    if (!checked.ok()) {
        m_dialogs.tell(checked.problem(), tr("Certificate File"));
        return;
    }
    m_certificate = std::move(*checked);
    showCertificateFile();
}

// Only the points and masters are replaced; the fields and the chosen result stay as typed. The
// question is asked only when points or masters would be lost, and its default answer is Cancel.
// The previous readings are cleared, and its masters are named again for this save to find.
void CalibrationRecord::cmdFromPrevious_Click() {
    if (m_stored || !m_usable)
        return;
    const Result<std::optional<corvane::CalibrationRecord>> previous =
        countingRecord(datGauges->registerConnection(), m_start.set, m_start.slot);
    if (!previous.ok()) {
        tell(previous.problem());
        return;
    }
    if (!*previous) {
        m_dialogs.tell(tr("Gauge %1 has no calibration record to start from.").arg(m_gaugeRef),
                       tr("Calibration Record"));
        return;
    }
    if ((!m_points->points().isEmpty() || !m_masters->masters().isEmpty()) &&
        m_dialogs.message(Message{tr("The points and masters typed are replaced by those of the record of %1.")
                                      .arg(localetext::formatDate((*previous)->calibrated)),
                                  Buttons::OkCancel, Icon::Exclamation, Answer::Cancel,
                                  tr("Start from the previous record")}) != Answer::Ok)
        return;
    QList<TestPoint> points = (*previous)->points;
    for (TestPoint& point : points) {
        point.asFound.reset();
        point.asLeft.reset();
    }
    m_points->setPoints(points);
    m_masters->setMasters(namedAgain((*previous)->masters));
}

// A failed read is told, and nothing is returned. An empty name is asked for through askShopName,
// whose answer is returned as it is; nothing stops the print.
std::optional<QString> CalibrationRecord::shopForCertificate() {
    const Result<QString> shop = shopName(datGauges->registerConnection());
    if (!shop.ok()) {
        tell(shop.problem());
        return std::nullopt;
    }
    if (!shop->isEmpty())
        return *shop;
    return askShopName(m_dialogs, datGauges->registerConnection(), QString());
}

// Only a stored record is printed, and only with the register open.
void CalibrationRecord::cmdPrintCertificate_Click() {
    if (!m_stored)
        return;
    if (!m_usable) {
        m_dialogs.tell(tr("The register could not be opened: nothing was printed."), tr("Calibration Certificate"));
        return;
    }
    const std::optional<QString> shop = shopForCertificate();
    if (!shop)
        return;
    // The location and next due date start empty and stay empty when the set is no longer in the
    // register.
    CertificateContent content{*shop, *m_stored, {}, {}};
    // The location and the plan as the register holds them now: the due date the record has set.
    if (datGauges->seekKey(m_stored->set)) {
        content.location = datGauges->value(gaugeSlotColumn("Loc", m_stored->slot)).toString();
        content.nextDue = dueOf(planOf(*datGauges, m_stored->slot), QDate::currentDate()).date;
    }
    if (const Outcome printed = printCertificate(*m_printer, content); !printed.ok())
        m_dialogs.tell(printed.problem(), tr("Calibration Certificate"));
}

} // namespace corvane::windows
