// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WindowKit.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class Dialogs;
class Shell;

// Runs the engine's own repair on the register file: a sound register is re-indexed and compacted in place, a
// damaged one is rebuilt from every row that can still be read; either way a copy of the register as it was is kept
// beside it, and the closing message says where. It does not check whether other workstations are using the
// register at that moment.
class CorvaneDatabaseRepair : public QWidget {
    Q_OBJECT
public:
    CorvaneDatabaseRepair(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);

    // The activation sequence: txtDatabase holds the resolved database location.
    void activate();

    void cmdActionRepair_Click();
    void lblHelp_Click();

    QPushButton* cmdActionRepair;
    QLabel* lblWarning;
    HelpLabel* lblHelp;
    QLineEdit* txtDatabase; // invisible

private:
    Shell& m_shell;
    Dialogs& m_dialogs;
    QString m_location; // where the last activation found the register (txtDatabase shows it)
};

} // namespace corvane
