// SPDX-License-Identifier: MIT
#include "common/ProgramRun.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace corvane::test {

QString printed(const Run& run) {
    // The exit code fills %1 first, then both streams go in one arg call, so a "%2" that the
    // program itself printed in stdout is not replaced by stderr.
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(run.exitCode).arg(run.out, run.err);
}

Run runCommand(const QString& program, const QStringList& arguments, const QString& platform, int timeout) {
    QProcess process;
    // Only a named platform builds an environment: the system one with QT_QPA_PLATFORM set over
    // it. Otherwise the child inherits the test process's environment unchanged.
    if (!platform.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    Run run;
    // waitForFinished also returns false for a program that could not be started, so that case
    // lands here too, with exitCode left at -1.
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("the program did not end");
        return run;
    }
    // A crash gives -1, the same as a timeout, so a test that expects 0 fails either way.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace corvane::test
