// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace corvane::test {

// A program run as a user runs it from a shell: how it ended and what it printed.
struct Run {
    int exitCode = -1; // -1 when it was killed or did not end
    QString out;
    QString err;
};

// The run as a failed test shows it.
QString printed(const Run& run);

// Runs program with arguments under the Qt platform given (by default the test's own) and waits for its end; a run
// that has not ended after timeout ms is killed.
Run runCommand(const QString& program, const QStringList& arguments, const QString& platform = {},
               int timeout = 120000);

} // namespace corvane::test
