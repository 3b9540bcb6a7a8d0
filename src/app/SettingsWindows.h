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

private:
    void store(const QString& location);
    // Stores a connection line typed into the field, or tells why it cannot be used.
    void takeServerLine(const QString& line);
    // True when the path is a folder with a connection line joined to it, as the file dialog makes of a typed line.
    static bool joinsServerConnection(const QString& path);

    Shell& m_shell;
    Dialogs& m_dialogs;
    HomeFiles m_home;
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

private:
    Shell& m_shell;
    Dialogs& m_dialogs;
    HomeFiles m_home;
};

} // namespace corvane
