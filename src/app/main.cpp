// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"
#include "app/CorvaneControlMenu.h"
#include "platform/HomeFiles.h"
#include "platform/QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Work asked for on the command line runs without windows (and without a display).
    if (argc >= 2 && argv[1][0] == '-' && qstrcmp(argv[1], "-platform") != 0 && qstrncmp(argv[1], "-qt", 3) != 0) {
        QCoreApplication console(argc, argv);
        if (const std::optional<int> done = corvane::runCommandLine(QCoreApplication::arguments()))
            return *done;
    }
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
