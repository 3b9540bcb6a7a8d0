// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace corvane {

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

// A line of the program's output in the system's encoding, written at once.
void printLine(std::FILE* to, const QString& text);

} // namespace corvane
