// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include "import/JetFile.h"
#include "import/RegisterImport.h"
#include "store/Register.h"
#include "store/RegisterCopy.h"

#include <QCoreApplication>
#include <atomic>
#include <csignal>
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
              "                             on any failure the target is left as it was.\n"
              "                             FROM may also be a register file of the older format (Jet .mdb): its\n"
              "                             tables Gauges and Jigs are imported into a new register at TO (no file\n"
              "                             may be there yet; a server's register must hold no rows). Rows the new\n"
              "                             register cannot take are set aside with the reason in a CSV file beside\n"
              "                             TO (for a server, in the working directory), such as\n"
              "                             \"Corvane-Gauges-set-aside.csv\" for TO \"Corvane.mdb\".");
}

// Set by Ctrl+C (or a termination request) during an import, which then stops and leaves nothing behind.
std::atomic<bool> g_stopImport{false};

void stopImport(int) {
    g_stopImport.store(true);
}

int importFrom(const QString& from, const QString& to) {
    QString whyNot;
    const std::unique_ptr<RegisterSource> source = openJetFile(from, &whyNot);
    if (!source) {
        print(stderr, tr("corvane: the register was not imported: %1").arg(whyNot));
        return 1;
    }
    print(stdout, tr("Importing the register file %1 into %2 ...").arg(from, shownLocation(to)));
    g_stopImport.store(false);
    const auto previousInterrupt = std::signal(SIGINT, stopImport);
    const auto previousTerminate = std::signal(SIGTERM, stopImport);
    ImportSummary summary;
    const Outcome imported = importRegister(
        *source, to, &summary,
        [](const QString& table, qint64 rows) {
            print(stdout, tr("%1: %2 rows read").arg(table, QString::number(rows)));
        },
        &g_stopImport);
    std::signal(SIGINT, previousInterrupt);
    std::signal(SIGTERM, previousTerminate);
    if (!imported.ok()) {
        print(stderr, tr("corvane: the register was not imported: %1").arg(imported.error));
        return 1;
    }
    print(stdout, summary.text());
    print(stdout, tr("The register is imported."));
    return 0;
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
    if (isJetFile(from))
        return importFrom(from, to);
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
