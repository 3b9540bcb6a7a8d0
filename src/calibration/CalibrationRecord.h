// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WindowKit.h"
#include "records/CalibrationRecords.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace corvane {

class Dialogs;
class MastersModel;
class PagePrinter;
class PointsModel;
class RecordView;
class Shell;

// The window shares its name with the record it makes (records/CalibrationRecords.h): it lives a namespace down.
namespace windows {

// A new calibration record of one individual gauge: the calibration's fields, its test points with their readings
// and computed results, the masters it was measured against and its certificate file; saved once, then shown as
// stored and printed as the program's own certificate. Started for a gauge (set and slot), or from a stored record
// that the new one corrects (supersedes). It reads the register without a lock; the save takes the set's
// cooperative lock for its moment.
class CalibrationRecord : public QWidget {
    Q_OBJECT
public:
    // What the window starts from: a gauge, or a stored record to correct.
    struct Start {
        qint64 set = 0;
        int slot = 0;
        std::optional<qint64> supersede;
    };
    static Start forGauge(qint64 set, int slot) { return Start{set, slot, std::nullopt}; }
    static Start correcting(qint64 record) { return Start{0, 0, record}; }

    CalibrationRecord(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer, Start start,
                      QWidget* parent = nullptr);
    ~CalibrationRecord() override;

    // The activation sequence: the register opened at the resolved location with the lock reference, the gauge's
    // header read again; the first time, a correction takes the stored record's fields.
    void activate();

    void cmdAddPoint_Click();
    void cmdRemovePoint_Click();
    void cmdPointUp_Click();
    void cmdPointDown_Click();
    void tblPoints_Paste();
    void cmdAddMaster_Click();
    void cmdRemoveMaster_Click();
    void cmdFromPrevious_Click();
    void cmdAttach_Click();
    void cmdSave_Click();
    void cmdPrintCertificate_Click();
    void cmdClose_Click();
    void lblHelp_Click();
    void txtCalibrated_Validate();

    QLabel* lblGauge;
    QLineEdit* txtCalibrated;
    QLineEdit* txtTechnician;
    QLineEdit* txtLaboratory;
    QLineEdit* txtCertificateNo;
    QLineEdit* txtProcedure;
    QLineEdit* txtTemperature;
    QLineEdit* txtHumidity;
    QPlainTextEdit* txtNotes;
    QTableView* tblPoints;
    QPushButton* cmdAddPoint;
    QPushButton* cmdRemovePoint;
    QPushButton* cmdPointUp;
    QPushButton* cmdPointDown;
    QPushButton* cmdFromPrevious;
    QComboBox* comResult;
    QLabel* lblResult;
    QTableView* tblMasters;
    QLineEdit* txtMaster;
    QCheckBox* chkOutside;
    QPushButton* cmdAddMaster;
    QPushButton* cmdRemoveMaster;
    QPushButton* cmdAttach;
    QLabel* lblCertificate;
    QPushButton* cmdSave;
    QPushButton* cmdPrintCertificate;
    QPushButton* cmdClose;
    HelpLabel* lblHelp;
    // Invisible: the view over the Gauges table the gauge is read through.
    RecordView* datGauges;

    PointsModel& points() { return *m_points; }
    MastersModel& masters() { return *m_masters; }
    // The record as stored, once saved.
    const std::optional<corvane::CalibrationRecord>& stored() const { return m_stored; }

private:
    // The constructor's steps.
    void makeFields();
    void makePoints();
    void makeMasters();
    void makeCommands();
    void connectControls();
    void layOut();
    QWidget* pointsBox();
    QWidget* mastersBox();

    // The slot's gauge as the view reads it: false (told) when the set or its gauge reference is gone.
    bool readGauge();
    // A correction's first activation: the stored record's fields, points (readings kept) and masters.
    void takeRecord(const corvane::CalibrationRecord& record, bool readings);
    // The record as typed; nothing (told) when a field cannot be read.
    std::optional<corvane::CalibrationRecord> typedRecord();
    static QString futureDate(const QDate& day);
    std::optional<std::optional<double>> typedNumber(QLineEdit* field, const QString& what, double lowest,
                                                     double highest);
    // Whether anything of a record was typed or chosen (the date aside).
    bool typedAnything() const;
    // After the save: everything as stored, nothing left to change.
    void showStored();
    void showResults();
    void showCertificateFile();
    // A problem of the records layer, told under the window's title.
    void tell(const Problem& problem);
    // The shop's name for the certificate: asked for once, when the register has none yet.
    std::optional<QString> shopForCertificate();

    Shell& m_shell;
    Dialogs& m_dialogs;
    std::unique_ptr<PagePrinter> m_printer;
    Start m_start;
    PointsModel* m_points;
    MastersModel* m_masters;
    bool m_usable = false;
    bool m_started = false; // a correction has taken its record
    QString m_dateChecked;  // the calibration date's text as last checked on leaving the field
    QString m_identity;
    QString m_gaugeRef;
    QString m_location;
    std::optional<CertificateFile> m_certificate;
    std::optional<corvane::CalibrationRecord> m_stored;
};

} // namespace windows

} // namespace corvane
