// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HomeFiles.h"
#include "platform/WindowKit.h"
#include "store/RegisterViews.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace corvane {

class Dialogs;
class Shell;

// The gauges register: one gauge set at a time, its identity and six slots, each an individual gauge with
// reference, location, calibration date, use count and the clock number of its current user.
class Gauges : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlots = 6;

    Gauges(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Gauges() override;

    // Runs each time the window becomes the active window, the first time when it opens.
    void activate();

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
    // Command row
    HelpLabel* lblHelp = nullptr;
    QPushButton* cmdAddFind = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdOutputToFile = nullptr;
    // Invisible: the three views over the table and the lock fields
    RecordView* datGauges = nullptr;
    RecordView* datGaugesFind = nullptr;
    RecordView* datGaugesLock = nullptr;
    QLineEdit* txtLock = nullptr;
    QLineEdit* txtLockedRecordID = nullptr;
    QLineEdit* txtThisLock = nullptr;

    void txtGaugeID_Click();
    void comGauges_Click(int index);
    void cmdUpdateList_Click();
    void cmdAddFind_Click();
    void cmdDelete_Click();
    void cmdClose_Click();
    void cmdOutputToFile_Click();
    void lblHelp_Click();

    void txtClockNo_Click(int i);
    void txtCalibrationDate_Click(int i);
    void txtCalibrationDate_Validate(int i);
    void txtUse_Validate(int i);
    void cmdIncrement_Click(int i);

    RecordLocks& locks() { return m_views->locks(); }

protected:
    void changeEvent(QEvent* event) override;
    // The window has no close button; if the window system closes it anyway, it closes as "Close" does.
    void closeEvent(QCloseEvent* event) override;

private:
    void fillIdentityList();
    void zeroUses();
    void showIdentityField();
    // A command never acts on an unvalidated value: validate the field that holds the focus first.
    void validateFocusedField();
    // Stores the shown set, releases this workstation's stamp and enables the "Gauges" title; once.
    void leave();

    Shell& m_shell;
    Dialogs& m_dialogs;
    HomeFiles m_home;
    ActivationGate m_gate;
    QStringListModel* m_identities = nullptr;
    RegisterViews* m_views = nullptr;
    bool m_left = false;
};

} // namespace corvane
