// SPDX-License-Identifier: MIT
#include "app/CheckStart.h"
#include "app/CommandLine.h"
#include "app/CorvaneControlMenu.h"
#include "platform/HomeFiles.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <csignal>

int main(int argc, char* argv[]) {
    // A write past a file size limit (ulimit -f) must fail with EFBIG, which is told like a full disk, rather than
    // kill the program without a word, as SIGXFSZ at its default does.
    std::signal(SIGXFSZ, SIG_IGN);
    // The arguments' bytes as given, before Qt decodes them (bytes that are not UTF-8 become U+FFFD).
    QList<QByteArray> rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QByteArray(argv[i]));

    // The options are read, and work asked for on the command line is done, without windows (and without a display).
    corvane::CommandLineRequest request;
    {
        QCoreApplication console(argc, argv);
        request = corvane::runCommandLine(QCoreApplication::arguments(), rawArguments);
        if (request.exitCode)
            return *request.exitCode;
    }
    // QApplication takes Qt's own options (-platform, -style ...) out of the arguments.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Control"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    // The desktop entry the window belongs to (packaging/), for the desktop's task list and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.Control"));
    // Only "Exit" ends the program; closing the last other window does not.
    QApplication::setQuitOnLastWindowClosed(false);

    corvane::QtDialogs dialogs;
    // --home has made its folder the working directory by now.
    const QString homeFolder = corvane::HomeFiles::captureWorkingDirectory();
    corvane::CorvaneControlMenu menu(dialogs, homeFolder, [] { QCoreApplication::quit(); });
    menu.show();
    if (request.checkStart)
        corvane::checkStart(menu, homeFolder);
    return QApplication::exec();
}
