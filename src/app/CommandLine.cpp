// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include "store/Register.h"
#include "store/RegisterCopy.h"

#include <QCoreApplication>
#include <cstdio>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::CommandLine", text);
}

void print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

QString usage() {
    return tr("Usage: corvane [--help | --copy-register FROM TO]\n"
              "\n"
              "Without arguments: the Corvane Control main window, in the working directory as home folder.\n"
              "\n"
              "  --help                     Shows this text.\n"
              "  --copy-register FROM TO    Copies the register at FROM into the register at TO, which must hold no\n"
              "                             rows (a location without a register gets a new one). Each is a file\n"
              "                             location or a connection line \"postgresql://user@host:port/database\"\n"
              "                             (the password in ~/.pgpass or PGPASSFILE). Both tables are copied in\n"
              "                             their stored order in one transaction, with every lock stamp cleared;\n"
              "                             on any failure the target is left as it was.");
}

} // namespace

std::optional<int> runCommandLine(const QStringList& arguments) {
    if (arguments.size() < 2)
        return std::nullopt;
    const QString& command = arguments.at(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        print(stdout, usage());
        return 0;
    }
    if (command != QLatin1String("--copy-register"))
        return std::nullopt;
    if (arguments.size() != 4) {
        print(stderr, tr("corvane: --copy-register takes two locations, FROM and TO.\n\n") + usage());
        return 2;
    }
    const QString& from = arguments.at(2);
    const QString& to = arguments.at(3);
    print(stdout, tr("Copying the register %1 to %2 ...").arg(shownLocation(from), shownLocation(to)));
    const Outcome copied = copyRegister(from, to, [](const QString& table, qint64 rows) {
        print(stdout, tr("%1: %2 rows copied").arg(table, QString::number(rows)));
    });
    if (!copied.ok()) {
        print(stderr, tr("corvane: the register was not copied: %1").arg(copied.error));
        return 1;
    }
    print(stdout, tr("The register is copied."));
    return 0;
}

} // namespace corvane
