// SPDX-License-Identifier: MIT
#pragma once

#include "registers/RegisterWindow.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

namespace corvane {

// The gauges register: one gauge set at a time, its identity and six slots, each an individual gauge with
// reference, location, calibration date, use count and the clock number of its current user.
class Gauges : public RegisterWindow {
    Q_OBJECT
public:
    static constexpr int kSlots = 6;

    Gauges(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Gauges() override;

    // Identity row
    QLineEdit* txtGaugeID = nullptr;
    QComboBox* comGauges = nullptr;
    QPushButton* cmdUpdateList = nullptr;
    QLabel* lblHeading = nullptr;
    // Slot rows
    std::array<QLineEdit*, kSlots> txtGaugeNo{};
    std::array<QLineEdit*, kSlots> txtLocation{};
    std::array<QLineEdit*, kSlots> txtCalibrationDate{};
    std::array<QLineEdit*, kSlots> txtUse{};
    std::array<QLineEdit*, kSlots> txtClockNo{};
    std::array<QPushButton*, kSlots> cmdIncrement{};
    // Invisible: the three views over the table (the lock fields and commands come with the register window)
    RecordView* datGauges = nullptr;
    RecordView* datGaugesFind = nullptr;
    RecordView* datGaugesLock = nullptr;
    // "Record calibration..." (Ctrl+R) for the slot that has the focus; also on each slot field's context menu.
    QAction* mnuRecordCalibration = nullptr;

    void txtGaugeID_Click() { identityField_Click(); }
    void comGauges_Click(int index) { identityList_Click(index); }
    void cmdUpdateList_Click();

    void txtClockNo_Click(int i);
    void txtCalibrationDate_Click(int i);
    void txtCalibrationDate_Validate(int i);
    void txtUse_Validate(int i);
    void cmdIncrement_Click(int i);
    void mnuRecordCalibration_Click();
    // A calibration record for the slot's gauge: the set's pending changes stored first (the record sets the slot's
    // calibration date), then the record window asked of the shell. The shown row is read again at the window's
    // next activation, when the user comes back to it.
    void recordCalibration(int i);
    // The slot field's context menu: the field's own entries and "Record calibration..." for its slot.
    QMenu* slotMenu(QLineEdit* field, int i);

protected:
    void validateFocusedField() override;
    // The set shown after a choice or "Add Find" gets zeros in its empty use fields, and so does the set shown
    // after activation.
    void afterOpening() override { zeroUses(); }
    void afterActivation() override { zeroUses(); }
    void afterDeleting() override;
    void transferData() override;

private:
    // The constructor's steps: the window's own controls with their handlers, then the identity row, the slot rows
    // under their heading and the commands, with the tab order.
    void makeControls();
    void layOut();
    void zeroUses();
    // The date is cleared: stored at once as null, with the row's other pending changes.
    void clearCalibrationDate(int i);
    // The slot's gauge reference, or the set's identity when the slot has none.
    QString gaugeReference(int i) const;
    // A calibration stamped or typed in the slot: the use count it was made at is stored with the row.
    void recordUseAtCalibration(int i);
    // Whether a use of the slot's gauge may be counted: a gauge overdue for calibration (by date or by uses) asks
    // first, No by default.
    bool useOverdueGauge(int i);
    // A text field of the slot as the window shows it, pending or stored.
    QString slotText(const char* stem, int i) const;
    // The slot's use count as the window shows it, pending or stored; 0 for none.
    double shownUse(int i) const;
};

} // namespace corvane
