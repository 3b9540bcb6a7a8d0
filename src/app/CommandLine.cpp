// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include "import/JetFile.h"
#include "import/RegisterImport.h"
#include "platform/HomeFiles.h"
#include "platform/TextFile.h"
#include "store/Engine.h"
#include "store/History.h"
#include "store/Register.h"
#include "store/RegisterCopy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <sys/resource.h>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::CommandLine", text);
}

void print(FILE* to, const QString& text) {
    printLine(to, text);
}

// The exit code of arguments that make no sense, after the usage text on standard error.
constexpr int kWrongArguments = 2;

// Qt's own options for the window (QGuiApplication's, the X11 platform's and QApplication's). They are accepted here
// and left in the arguments for QApplication, which takes them out when the window starts.
void addQtWindowOptions(QCommandLineParser& parser) {
    const char* const withValue[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "session",
                                     "display",
                                     "geometry",
                                     "title",
                                     "icon",
                                     "name",
                                     "visual",
                                     "ncols",
                                     "cmap",
                                     "style",
                                     "stylesheet",
                                     "qmljsdebugger"};
    const char* const switches[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : switches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Makes folder the working directory, creating it when it is missing.
Outcome enterHomeFolder(const QString& folder) {
    if (folder.isEmpty())
        return Outcome::failure(tr("--home needs a folder."));
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error)
        std::filesystem::current_path(path, error);
    if (error)
        return Outcome::failure(
            tr("%1 cannot be the home folder: %2").arg(folder, QString::fromLocal8Bit(error.message())));
    return Outcome::success();
}

// The argument's bytes as a reader can tell them apart: printable ASCII as itself, every other byte as \xNN.
QString escapedBytes(const QByteArray& bytes) {
    QString shown;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

// The first argument after the program's name whose bytes are not text in the system's encoding (UTF-8): Qt reads
// such bytes as U+FFFD, so the text would name another file or folder than the one meant.
std::optional<QByteArray> undecodableArgument(const QList<QByteArray>& rawArguments) {
    for (qsizetype i = 1; i < rawArguments.size(); ++i) {
        QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
        const QString ignored = decoder.decode(rawArguments.at(i));
        if (decoder.hasError())
            return rawArguments.at(i);
    }
    return std::nullopt;
}

// Under a file size limit (ulimit -f) a write past it fails with "File too large", which the store tells as a full
// disk or an input/output error: a failure then says that the limit is there.
void tellFileSizeLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    print(stderr, tr("corvane: no file this program writes may grow past %1 bytes (ulimit -f); a write beyond that "
                     "fails: %2.")
                      .arg(QString::number(qulonglong(limit.rlim_cur)), QString::fromLocal8Bit(std::strerror(EFBIG))));
}

// Set by Ctrl+C (or a termination request) during an import, which then stops and leaves nothing behind.
std::atomic<bool> g_stopImport{false};

void stopImport(int) {
    g_stopImport.store(true);
}

// Standard error sent nowhere while it lives: the Jet library writes its own complaints and debugging lines there,
// in words of its own (or the advice to rebuild it); what the user is told is this program's summary and messages.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && nowhere >= 0)
            ::dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            ::close(nowhere);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

int importFrom(const QString& from, const QString& to) {
    // The import's history entries name the workstation of the home folder it runs in.
    const QString station = HomeFiles(QDir::currentPath()).lockReference();
    ImportSummary summary;
    Outcome imported;
    {
        const QuietStandardError quiet;
        const Result<std::unique_ptr<RegisterSource>> source = openJetFile(from);
        if (!source.ok()) {
            imported = source.problem();
        } else {
            print(stdout, tr("Importing the register file %1 into %2 ...").arg(from, shownLocation(to)));
            g_stopImport.store(false);
            const auto previousInterrupt = std::signal(SIGINT, stopImport);
            const auto previousTerminate = std::signal(SIGTERM, stopImport);
            imported = importRegister(
                **source, to, station, &summary,
                [](const QString& table, qint64 rows) { print(stdout, tr("%1: %2 read").arg(table, rowCount(rows))); },
                &g_stopImport);
            std::signal(SIGINT, previousInterrupt);
            std::signal(SIGTERM, previousTerminate);
        }
    }
    if (!imported.ok()) {
        print(stderr, tr("corvane: the register was not imported: %1").arg(imported.problem().text));
        tellFileSizeLimit();
        return 1;
    }
    print(stdout, summary.text());
    print(stdout, tr("The register is imported."));
    return 0;
}

int copyRegisterBetween(const QString& from, const QString& to) {
    // Only a regular file is opened as a register file: a named pipe would hold the program for ever, waiting for
    // a writer, and is no register either way.
    if (!onDatabaseServer(from)) {
        if (const std::optional<QString> why = textfile::notARegularFile(from)) {
            print(stderr,
                  tr("corvane: the register was not copied: %1: %2.").arg(QDir::toNativeSeparators(from), *why));
            return 1;
        }
    }
    // A register file of the older format is imported; any other location is a register to copy.
    if (isJetFile(from))
        return importFrom(from, to);
    print(stdout, tr("Copying the register %1 to %2 ...").arg(shownLocation(from), shownLocation(to)));
    const Outcome copied = copyRegister(from, to, [](const QString& table, qint64 rows) {
        print(stdout, tr("%1: %2 copied").arg(table, rowCount(rows)));
    });
    if (!copied.ok()) {
        print(stderr, tr("corvane: the register was not copied: %1").arg(copied.problem().text));
        tellFileSizeLimit();
        return 1;
    }
    print(stdout, tr("The register is copied."));
    return 0;
}

// The program's options, each as the parser knows it.
struct Options {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption home;
    QCommandLineOption copy;
    QCommandLineOption check;
};

// Tells the parser what the program takes: its description, options and positional argument, and Qt's own window
// options.
Options describeOptions(QCommandLineParser& parser) {
    // "-platform" and the other options Qt's window takes have one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(tr("Corvane Control: the register of a workshop's measuring gauges and jigs.\n"
                                        "\n"
                                        "Without options it opens the main window, with the working directory as its\n"
                                        "home folder: the folder of this workstation's settings (CorvanePos.ini names\n"
                                        "the register, CorvaneLock.ini holds the lock reference) and help files. The\n"
                                        "window also takes Qt's own options, such as -platform NAME and -style NAME.\n"
                                        "With --copy-register it works without a window."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("Shows this text."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     tr("Shows the program's version."));
    const QCommandLineOption home(
        QStringLiteral("home"),
        tr("Makes FOLDER the working directory, and so the home folder, before anything else is done; a missing "
           "folder is created (a folder that cannot be made or entered ends the program with exit code 1)."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption copy(
        QStringLiteral("copy-register"),
        tr("Copies the register at FROM into the register at TO, which must hold no rows (a location without a "
           "register gets a new one). Each is a file location or a connection line "
           "\"postgresql://user@host:port/database\" (the password in ~/.pgpass or PGPASSFILE). Both tables and the "
           "history are copied in their stored order in one transaction, with every lock stamp cleared; on any "
           "failure the target is left as it was (exit code 1). FROM is only read (a register of an older version "
           "as it is, not upgraded). FROM may also be a register file of the older format (Jet "
           ".mdb): its tables Gauges and Jigs are imported into a new register at TO (no file may be there yet; a "
           "server's register must hold no rows); rows the new register cannot take are set aside with the reason "
           "in a CSV file beside TO (for a server, in the working directory), such as "
           "\"Corvane-Gauges-set-aside.csv\" for TO \"Corvane.mdb\"."),
        QStringLiteral("FROM"));
    const QCommandLineOption check(
        QStringLiteral("check-start"),
        tr("Checks an installation: opens the main window as usual, prints the home folder, the register's "
           "location and the database drivers found, and ends as soon as the window is shown (exit code 0, or 1 "
           "when the window did not come up or the SQLite driver is missing)."));
    parser.addOptions({help, version, home, copy, check});
    parser.addPositionalArgument(QStringLiteral("TO"), tr("With --copy-register FROM: where the register goes."),
                                 QStringLiteral("[TO]"));
    addQtWindowOptions(parser);
    return {help, version, home, copy, check};
}

} // namespace

void printLine(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

CommandLineRequest runCommandLine(const QStringList& arguments, const QList<QByteArray>& rawArguments) {
    QCommandLineParser parser;
    const auto [help, version, home, copy, check] = describeOptions(parser);

    // The usage line names the program as it is called, without its folder.
    const auto usage = [&parser] {
        const QString called = QCoreApplication::arguments().constFirst();
        QString text = parser.helpText().replace(QLatin1String("Usage: ") + called,
                                                 QLatin1String("Usage: ") + QFileInfo(called).fileName());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    };
    const auto refuse = [&usage](const QString& problem) {
        print(stderr, tr("corvane: %1\n").arg(problem) + usage());
        return CommandLineRequest{kWrongArguments};
    };
    // Before anything is made or read: an argument the program cannot read as it was given names nothing it could
    // find again.
    if (const std::optional<QByteArray> unreadable = undecodableArgument(rawArguments)) {
        return refuse(tr("the argument \"%1\" is not text in the system's encoding (UTF-8): the program cannot "
                         "name the file or folder it means. Rename it, or give its name in UTF-8.\n")
                          .arg(escapedBytes(*unreadable)));
    }
    const QString twoLocations = tr("--copy-register takes two locations, FROM and TO.\n");
    if (!parser.parse(arguments))
        return refuse(arguments.constLast() == QLatin1String("--copy-register") ? twoLocations : parser.errorText());
    if (parser.isSet(help)) {
        print(stdout, usage());
        return {0};
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("corvane (Corvane Control) %1").arg(QStringLiteral(CORVANE_VERSION)));
        return {0};
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(copy) && parser.isSet(check))
        return refuse(tr("--check-start opens the window; it does not go with --copy-register."));
    if (parser.isSet(copy) && positional.size() != 1)
        return refuse(twoLocations);
    if (!parser.isSet(copy) && !positional.isEmpty())
        return refuse(tr("unexpected argument \"%1\".").arg(positional.constFirst()));

    if (parser.isSet(home)) {
        if (const Outcome entered = enterHomeFolder(parser.value(home)); !entered.ok()) {
            print(stderr, tr("corvane: %1").arg(entered.problem().text));
            return {1};
        }
    }
    if (parser.isSet(copy))
        return {copyRegisterBetween(parser.value(copy), positional.constFirst())};
    return {std::nullopt, parser.isSet(check)};
}

} // namespace corvane
