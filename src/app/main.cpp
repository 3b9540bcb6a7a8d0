// SPDX-License-Identifier: MIT
#include "app/CorvaneControlMenu.h"
#include "platform/HomeFiles.h"
#include "platform/QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Control"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    // Only "Exit" ends the program; closing the last other window does not.
    QApplication::setQuitOnLastWindowClosed(false);

    corvane::QtDialogs dialogs;
    corvane::CorvaneControlMenu menu(dialogs, corvane::HomeFiles::captureWorkingDirectory(),
                                     [] { QCoreApplication::quit(); });
    menu.show();
    return QApplication::exec();
}
