// SPDX-License-Identifier: MIT
#include "app/CheckStart.h"

#include "app/CommandLine.h"
#include "platform/HomeFiles.h"
#include "store/Register.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace corvane {

namespace {

// Uses the "corvane::CommandLine" context, so these texts share their translations with the
// command line's.
QString tr(const char* text) {
    return QCoreApplication::translate("corvane::CommandLine", text);
}

} // namespace

void checkStart(QWidget& mainWindow, const QString& homeFolder) {
    // Parented to the main window, so the timer goes when the window does; it polls every 20 ms.
    auto* poll = new QTimer(&mainWindow);
    poll->setInterval(20);
    // The deadline is captured when the connection is made, so the 10 s count from the start, not
    // from each tick.
    QObject::connect(
        poll, &QTimer::timeout, &mainWindow, [&mainWindow, homeFolder, poll, deadline = QDeadlineTimer(10000)] {
            const QWindow* window = mainWindow.windowHandle();
            const bool shown = mainWindow.isVisible() && window && window->isExposed();
            // Keeps waiting until the window is visible and exposed, or until 10 s have passed;
            // after that the report runs with shown false.
            if (!shown && !deadline.hasExpired())
                return;
            // Stopped first, so the report is printed only once.
            poll->stop();
            const bool sqlite = QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
            const bool postgres = QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
            const auto found = [](bool there) { return there ? tr("there") : tr("missing"); };
            printLine(stdout, tr("Corvane Control %1").arg(QStringLiteral(CORVANE_VERSION)));
            printLine(stdout, tr("Home folder: %1").arg(homeFolder));
            const Result<QString> location = HomeFiles(homeFolder).checkedDatabasePath();
            printLine(stdout, tr("Register: %1").arg(location.ok() ? shownLocation(*location) : location.problem().text));
            printLine(stdout, tr("SQLite driver: %1").arg(found(sqlite)));
            printLine(stdout, tr("PostgreSQL driver: %1").arg(found(postgres)));
            printLine(shown ? stdout : stderr, shown ? tr("Main window \"%1\" shown").arg(mainWindow.windowTitle())
                                                 : tr("corvane: the main window did not come up"));
            // The PostgreSQL driver is only reported; only the window and the SQLite driver decide
            // the exit code.
            QCoreApplication::exit(shown && sqlite ? 0 : 1);
        });
    poll->start();
}

} // namespace corvane
