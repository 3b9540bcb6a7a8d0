// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WindowKit.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;

namespace corvane {

class Dialogs;
class RecordView;
class Shell;

// Blanks every lock stamp in both register tables, freeing rows left stamped by a workstation that stopped without
// closing its register window. It does not check whether other workstations are working at that moment.
class CorvaneControlClearLocks : public QWidget {
    Q_OBJECT
public:
    CorvaneControlClearLocks(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);
    ~CorvaneControlClearLocks() override;

    // The activation sequence: both views re-opened at the resolved database location.
    void activate();

    void Command1_Click();
    void lblHelp_Click();

    QPushButton* Command1;
    HelpLabel* lblHelp;
    QLineEdit* txtGaugesLock; // invisible
    QLineEdit* txtJigsLock;   // invisible
    RecordView* datGauges;
    RecordView* datJigs;

private:
    // Every row's Lock becomes empty, in one transaction; the view ends on its first row. The stamps blanked;
    // nothing when it failed.
    std::optional<qint64> ClearTableLocks(RecordView& view);

    Shell& m_shell;
    Dialogs& m_dialogs;
};

} // namespace corvane
