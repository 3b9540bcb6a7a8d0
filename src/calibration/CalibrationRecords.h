// SPDX-License-Identifier: MIT
#pragma once

#include "calibration/RecordLists.h"
#include "platform/ListWindow.h"
#include "platform/WindowKit.h"
#include "records/CalibrationRecords.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTemporaryDir;

namespace corvane {

class CertificateViewer;
class Dialogs;
class PagePrinter;
class RecordView;
class Shell;

// Every calibration record of one individual gauge (a slot of a set), newest first, superseded ones kept and marked;
// one record opened read-only with its points, masters and certificate; and the gauge's traceability both ways: the
// chain of masters above it, and the records that used it as a master. It reads without a lock; attaching a
// certificate later is the one thing it writes.
class CalibrationRecords : public QWidget {
    Q_OBJECT
public:
    CalibrationRecords(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer,
                       std::unique_ptr<CertificateViewer> viewer, qint64 set, int slot, QWidget* parent = nullptr);
    ~CalibrationRecords() override;

    // The activation sequence: the register opened at the resolved location, the gauge's texts, its records and its
    // traceability read again (the record selected stays selected, the record opened is read again).
    void activate();

    qint64 set() const { return m_set; }
    int slot() const { return m_slot; }
    // The record shown read-only, if one was opened.
    std::optional<qint64> openedRecord() const;
    // Opens the record read-only (as double-clicking it in a list does); false, told, when it cannot be read.
    bool openRecord(qint64 record);

    void tblRecords_DoubleClick();
    void tblMasters_DoubleClick();
    void tblCalibratedWith_DoubleClick();
    void tblUsedMasters_DoubleClick();
    void cmdOpen_Click();
    void cmdOpenCertificate_Click();
    void cmdAttachCertificate_Click();
    void cmdSupersede_Click();
    void chkFrom_Click();
    void cmdRefresh_Click();
    void cmdPrint_Click();
    void cmdExport_Click();
    void cmdClose_Click();
    void lblHelp_Click();

    QLabel* lblGauge;
    QTableView* tblRecords;
    QPushButton* cmdOpen;
    QTabWidget* tabDetails;
    // The record opened.
    QLabel* lblRecord;
    QLineEdit* txtCalibrated;
    QLineEdit* txtRecorded;
    QLineEdit* txtTechnician;
    QLineEdit* txtLaboratory;
    QLineEdit* txtCertificateNo;
    QLineEdit* txtProcedure;
    QLineEdit* txtEnvironment;
    QLineEdit* txtResults;
    QLineEdit* txtSupersedes;
    QLineEdit* txtCertificate;
    QPlainTextEdit* txtNotes;
    QTableView* tblPoints;
    QTableView* tblUsedMasters;
    QPushButton* cmdOpenCertificate;
    QPushButton* cmdAttachCertificate;
    QPushButton* cmdSupersede;
    // Traceability.
    QTableView* tblMasters;
    QCheckBox* chkFrom;
    QDateEdit* datFrom;
    QLabel* lblCalibratedCount;
    QTableView* tblCalibratedWith;
    QPushButton* cmdRefresh;
    QPushButton* cmdPrint;
    QPushButton* cmdExport;
    QPushButton* cmdClose;
    HelpLabel* lblHelp;
    // Invisible: the view over the Gauges table whose connection the records are read on.
    RecordView* datGauges;

    LinesModel& records() const { return *m_records; }
    LinesModel& points() const { return *m_points; }
    LinesModel& usedMasters() const { return *m_usedMasters; }
    LinesModel& masters() const { return *m_masters; }
    LinesModel& calibratedWith() const { return *m_calibratedWith; }

private:
    // The constructor's steps: the records list, the record's page, the traceability pages, the handlers, the
    // layout with its tab order.
    void makeList();
    QWidget* makeRecordPage();
    QWidget* makeMastersPage();
    QWidget* makeCalibratedWithPage();
    void connectControls();
    void layOut();

    // Reads everything again, keeping the record selected and the one opened; the first problem is told and the
    // lists after it are left empty.
    void readAll();
    // The reads: the gauge's texts, its records (selecting the one selected before), the record opened, the chain,
    // the records calibrated with it from the day chosen.
    Outcome readGauge();
    Outcome readRecords(std::optional<qint64> selected);
    Outcome readOpened(qint64 record);
    Outcome readMasters();
    Outcome readCalibratedWith();
    // The day "Calibrated with this gauge" starts from at first: the date of the gauge's newest passing record
    // that still counts, else none (every record).
    void setDefaultFrom(const QList<RecordLine>& lines);
    // Shows the record read-only, or clears the page.
    void showRecord(const std::optional<CalibrationRecord>& record);
    void enableCommands();
    // The record selected in the records list.
    std::optional<qint64> selectedRecord() const;
    // A folder of this window's own, readable only by this user, for the certificates' copies.
    std::optional<QString> copiesFolder();
    ListLines shownLines() const;

    Shell& m_shell;
    Dialogs& m_dialogs;
    std::unique_ptr<PagePrinter> m_printer;
    std::unique_ptr<CertificateViewer> m_viewer;
    qint64 m_set;
    int m_slot;
    bool m_usable = false;
    bool m_fromChosen = false; // the user set the day; the default no longer applies
    QString m_gaugeName;       // how the gauge is named in captions and prints
    LinesModel* m_records;
    LinesModel* m_points;
    LinesModel* m_usedMasters;
    LinesModel* m_masters;
    LinesModel* m_calibratedWith;
    std::optional<CalibrationRecord> m_opened;
    std::unique_ptr<QTemporaryDir> m_copies;
};

} // namespace corvane
