// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

class QWidget;

namespace corvane {

// Hands the store what only a layer above it can do: read register files of the older format (the import's Jet
// reader), so that such a file at a register location is told as the import would take it. Called once, first thing.
void connectStoreToImport();

// What the arguments (the program's name first) ask for, read before any window exists.
struct CommandLineRequest {
    // Set when the program ends without a window: the work asked for is done or refused, or the arguments are wrong.
    std::optional<int> exitCode;
    // --check-start: the main window ends the program as soon as it is shown (checkStart()).
    bool checkStart = false;
};

// Reads the options ("--help", "--version", "--home FOLDER", "--copy-register FROM TO", "--check-start", and Qt's
// own window options, which are left to QApplication) and does the work asked for without windows. "--home" makes
// its folder the working directory, creating it when missing, before anything else is done. rawArguments are the
// same arguments as the system passed them (argv), where known: an argument whose bytes are not text in the
// system's encoding is refused before anything is done, since its decoded text would name another file.
CommandLineRequest runCommandLine(const QStringList& arguments, const QList<QByteArray>& rawArguments = {});

// For --check-start: waits until the main window is on the screen, prints what was started (the home folder, the
// register's location, the database drivers found) and ends the event loop: exit code 0 when the window was shown
// and the SQLite driver is there, 1 otherwise.
void checkStart(QWidget& mainWindow, const QString& homeFolder);

} // namespace corvane
