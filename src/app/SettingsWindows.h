// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HomeFiles.h"
#include "platform/WindowKit.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace corvane {

class Dialogs;
class Shell;

// Sets where the shared register file is: writes the unresolved location into "CorvanePos.ini".
class SetCorvaneDatabasePath : public QWidget {
    Q_OBJECT
public:
    SetCorvaneDatabasePath(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);
    void activate();

    QLineEdit* txtDatabasePath = nullptr;
    QPushButton* cmdChange = nullptr;
    QPushButton* cmdDefaultCorvaneDatabase = nullptr;
    HelpLabel* lblHelp = nullptr;

    void cmdChange_Click();
    void cmdDefaultCorvaneDatabase_Click();

protected:
    void changeEvent(QEvent* event) override;

private:
    void store(const QString& location);

    Shell& m_shell;
    Dialogs& m_dialogs;
    HomeFiles m_home;
    ActivationGate m_gate;
};

// Sets this workstation's lock reference, 1 to 3 characters, in "CorvaneLock.ini".
class SetCorvaneControlLockNumber : public QWidget {
    Q_OBJECT
public:
    SetCorvaneControlLockNumber(Shell& shell, Dialogs& dialogs, QWidget* parent = nullptr);
    void activate();

    QLineEdit* txtLock = nullptr;
    QPushButton* cmdChangeLock = nullptr;
    HelpLabel* lblHelp = nullptr;

    void cmdChangeLock_Click();

protected:
    void changeEvent(QEvent* event) override;

private:
    Shell& m_shell;
    Dialogs& m_dialogs;
    HomeFiles m_home;
    ActivationGate m_gate;
};

} // namespace corvane
