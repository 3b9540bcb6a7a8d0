// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace corvane {

// For --check-start: waits until the main window is on the screen, prints what was started (the home folder, the
// register's location, the database drivers found) and ends the event loop: exit code 0 when the window was shown
// and the SQLite driver is there, 1 otherwise.
void checkStart(QWidget& mainWindow, const QString& homeFolder);

} // namespace corvane
