// SPDX-License-Identifier: MIT
#pragma once

#include "calibration/DueListModel.h"
#include "platform/ListWindow.h"
#include "platform/WindowKit.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace corvane {

class Dialogs;
class IntervalDelegate;
class PagePrinter;
class RecordView;
class Shell;

// The calibration plan of every individual gauge in one list, sorted by the day each falls due: filtered by text and
// by "due before", the intervals edited in place, printed and exported. It reads the register without a lock; an
// interval is stored under the cooperative lock of its set's row.
class Calibration : public QWidget {
    Q_OBJECT
public:
    Calibration(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer, QWidget* parent = nullptr);
    ~Calibration() override;

    // The activation sequence: the register opened at the resolved location, the lock reference read, the list
    // read again (the gauge selected stays selected).
    void activate();

    void txtFind_Change();
    void chkDueBefore_Click();
    void cmdRecords_Click();
    void cmdRefresh_Click();
    void cmdPrint_Click();
    void cmdExport_Click();
    void cmdClose_Click();
    void lblHelp_Click();
    void cmdRecord_Click();

    QLineEdit* txtFind;
    QCheckBox* chkDueBefore;
    QDateEdit* datDueBefore;
    QLabel* lblCount;
    QTableView* tblDue;
    QPushButton* cmdRecords;
    QPushButton* cmdRefresh;
    QPushButton* cmdPrint;
    QPushButton* cmdExport;
    QPushButton* cmdClose;
    QPushButton* cmdRecord;
    HelpLabel* lblHelp;
    // Invisible: the view over the Gauges table the list is read through.
    RecordView* datGauges;

    DueListModel& model() { return *m_model; }

private:
    // The constructor's steps: the filters and commands, the view with the list's model, table and interval
    // editor, the handlers, and the layout with its tab order.
    void makeControls();
    void makeList();
    void connectControls();
    void layOut();
    // Reads the list with the filter text, keeping the selected gauge selected where it still is. While an interval
    // is being edited the rows stay as they are: the list is read once the editor has closed.
    void readList();
    // Once no interval editor is open: the list read that waited for it, or the gauges stored taken to their places.
    void settleAfterEdit();
    // Selects the gauge and scrolls so that it stands where it stood (at the height top in the table), or into
    // view; a gauge not among the rows shown leaves the table where it is.
    void keepPlace(qint64 set, int slot, std::optional<int> top);
    // Where the row stands in the table, if the user can see it.
    std::optional<int> shownAt(int row) const;
    void showCount();
    // The rows shown, as the table shows them: what Print and Export write.
    ListLines shownLines() const;
    DueListModel::StoredInterval storeInterval(const DueListModel::EditedInterval& edited, const QString& typed);

    Shell& m_shell;
    Dialogs& m_dialogs;
    std::unique_ptr<PagePrinter> m_printer;
    DueListModel* m_model;
    QTimer* m_findDelay;
    bool m_usable = false;
    bool m_textProblemTold = false;
    IntervalDelegate* m_intervals;
    bool m_readPending = false;
    std::optional<int> m_storedAt; // where the gauge last stored stood in the table
};

} // namespace corvane
