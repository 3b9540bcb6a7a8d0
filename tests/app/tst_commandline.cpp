// SPDX-License-Identifier: MIT
// The program run from the command line: its options, the home folder it is given, moving a register; their exit
// codes, their progress, and what it prints when it refuses.

#include "common/JetTestFiles.h"
#include "common/ProgramRun.h"
#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "store/Register.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// A Qt platform that does not exist: a run that makes a window under it fails before it does anything.
const QString kNoWindow = QStringLiteral("no-such-platform");

// Two minutes is the default time a run may take. Callers that expect a quick refusal pass a
// shorter timeout, and platform is handed on to runCommand as it is.
Run runProgram(const QStringList& arguments, const QString& platform = {}, int timeout = 120000) {
    return runCommand(QStringLiteral(CORVANE_PROGRAM), arguments, platform, timeout);
}

// Runs the program with arguments given as bytes, which need not be text (QProcess passes only text): a shell makes
// each from its octal escapes.
Run runWithBytes(const QList<QByteArray>& arguments) {
    // "$0" is the program, passed as the argument after the script. Each argument becomes
    // "$(printf '\NNN...')", so the shell builds its bytes, which QProcess could pass only as
    // text.
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray& argument : arguments) {
        QString octal;
        for (const char c : argument)
            octal += QStringLiteral("\\%1").arg(uint(static_cast<unsigned char>(c)), 3, 8, QLatin1Char('0'));
        script += QStringLiteral(" \"$(printf '%1')\"").arg(octal);
    }
    return runCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(CORVANE_PROGRAM)},
                      kNoWindow);
}

// Hidden and system entries are listed too, so a stray lock or journal file left behind by a run
// makes the comparison fail.
QStringList entriesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void copyRegister_longCopy_progressAndExitZero();
    void copyRegister_refused_data();
    void copyRegister_refused();
    void importJetFile_withoutRegisterTables_refusedAndNothingWritten();
    void importJetFile_libraryComplaints_keptOffStandardError();
    void copyRegister_fromNamedPipe_refusedWithoutWaiting();
    void copyRegister_pastFileSizeLimit_toldNotKilled();
    void arguments_notText_refusedBeforeAnythingIsMade_data();
    void arguments_notText_refusedBeforeAnythingIsMade();
    void helpAndVersion_printedWithoutWindow();
    void wrongArguments_usageOnStandardError_data();
    void wrongArguments_usageOnStandardError();
    void qtOptions_reachTheWindow();
    void home_madeAndTheHomeFolder();
    void home_unusable_data();
    void home_unusable();
};

// 25,000 jig rows produce progress lines at 10,000 and 20,000 and one final count. Every table is
// expected in this order even when it copies nothing, and standard error must stay empty.
void CommandLineTest::copyRegister_longCopy_progressAndExitZero() {
    // From the run's kind of register (a file, or the test server) to a new file.
    TestHome home;
    const QString from = newRegister(home);
    // The gauge is added with lock "W". The target's lock of G-1 is later required to be empty, so
    // a lock does not travel with the copy.
    RegisterFile(from).addRows({QStringLiteral("G-1")}, {QStringLiteral("W")});
    // A recursive CTE makes the rows J-1 to J-25000 in a single statement.
    RawDb(from).exec(QStringLiteral("INSERT INTO Jigs (JigID, PartNumber) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < 25000) SELECT 'J-' || i, 'P' FROM n"));
    TestHome other;
    const QString to = QDir(other.path()).filePath(QStringLiteral("Moved.mdb"));

    const Run run = runProgram({QStringLiteral("--copy-register"), from, to});
    QVERIFY2(run.exitCode == 0, qPrintable(printed(run)));
    QVERIFY2(run.err.isEmpty(), qPrintable(printed(run)));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines,
             (QStringList{
                 QStringLiteral("Copying the register %1 to %2 ...").arg(from, to),
                 QStringLiteral("Gauges: 1 row copied"), QStringLiteral("Jigs: 10000 rows copied"),
                 QStringLiteral("Jigs: 20000 rows copied"), QStringLiteral("Jigs: 25000 rows copied"),
                 QStringLiteral("History: 0 rows copied"), QStringLiteral("CalRecords: 0 rows copied"),
                 QStringLiteral("CalPoints: 0 rows copied"), QStringLiteral("CalMasters: 0 rows copied"),
                 QStringLiteral("CalCertificates: 0 rows copied"), QStringLiteral("CertificateParts: 0 rows copied"),
                 QStringLiteral("RegisterSettings: 0 rows copied"), QStringLiteral("The register is copied.")}));
    QCOMPARE(RegisterFile(to).identities(), QStringList{QStringLiteral("G-1")});
    QCOMPARE(RegisterFile(to).lockOf(QStringLiteral("G-1")), QString());
    QCOMPARE(RegisterFile(to, jigsTable()).count(), 25000);
}

// Exit code 1 is a refusal about the registers. Exit code 2 is a wrong command line, and its text
// also carries the usage.
void CommandLineTest::copyRegister_refused_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("told"); // on standard error
    QTest::newRow("target holds rows") << QStringLiteral("target holds rows") << 1
                                       << QStringList{QStringLiteral("corvane: the register was not copied:"),
                                                      QStringLiteral("already holds 1 row in its table Jigs")};
    QTest::newRow("no register at the source")
        << QStringLiteral("missing source") << 1 << QStringList{QStringLiteral("the register was not copied")};
    QTest::newRow("password in a line") << QStringLiteral("password") << 1
                                        << QStringList{QStringLiteral("holds a password"), QStringLiteral("~/.pgpass")};
    QTest::newRow("one location only") << QStringLiteral("one location") << 2
                                       << QStringList{QStringLiteral("takes two locations"),
                                                      QStringLiteral("Usage: corvane")};
    QTest::newRow("no location") << QStringLiteral("no location") << 2
                                 << QStringList{QStringLiteral("takes two locations"),
                                                QStringLiteral("Usage: corvane")};
}

// Every case starts from the same pair of registers: a source holding G-1 and a target holding jig
// J-9 with lock B. "target holds rows" keeps these arguments, so the one row in Jigs is the reason
// for the refusal.
void CommandLineTest::copyRegister_refused() {
    QFETCH(QString, what);
    QFETCH(int, exitCode);
    QFETCH(QStringList, told);
    TestHome home;
    QString from = newRegister(home);
    RegisterFile(from).addRows({QStringLiteral("G-1")});
    TestHome other;
    const QString to = newRegister(other);
    RegisterFile(to, jigsTable()).addRows({QStringLiteral("J-9")}, {QStringLiteral("B")});
    // The password must appear on neither output, whichever case runs.
    const QString secret = QStringLiteral("Sesame-42");
    QStringList arguments{QStringLiteral("--copy-register"), from, to};
    if (what == QLatin1String("target holds rows")) {
    } else if (what == QLatin1String("missing source")) {
        arguments[1] = QDir(home.path()).filePath(QStringLiteral("nothing-here.mdb"));
    } else if (what == QLatin1String("password")) {
        // The password sits in a connection URL given as the source.
        arguments[1] = QStringLiteral("postgresql://someone:%1@127.0.0.1:1/register").arg(secret);
    } else if (what == QLatin1String("no location")) {
        arguments = QStringList{QStringLiteral("--copy-register")};
    } else {
        // "one location": only the source is left after the option.
        arguments.removeLast();
    }

    const Run run = runProgram(arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(printed(run)));
    for (const QString& part : told)
        QVERIFY2(run.err.contains(part), qPrintable(printed(run)));
    QVERIFY2(!run.out.contains(secret) && !run.err.contains(secret), qPrintable(printed(run)));
    // Words for where the user is: the line was given on the command line, not in a settings file.
    if (what == QLatin1String("password"))
        QVERIFY2(!run.err.contains(QStringLiteral("CorvanePos.ini")), qPrintable(printed(run)));
    // The target is as it was.
    QCOMPARE(RegisterFile(to).count(), 0);
    QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-9")});
    QCOMPARE(RegisterFile(to, jigsTable()).lockOf(QStringLiteral("J-9")), QStringLiteral("B"));
}

// The file's bytes, its modification time and the folder listing are taken beforehand, so that any
// write, touch or new file made by the refused import shows up.
void CommandLineTest::importJetFile_withoutRegisterTables_refusedAndNothingWritten() {
    CORVANE_NEED_JET_TEST_FILES();
    // A real Jet file, which holds other tables than a register's: read, refused by name, left as it was.
    TestHome home;
    const QString old = home.filePath(QStringLiteral("Old.mdb"));
    QVERIFY(QFile::copy(jetTestFile(QStringLiteral("nwind.mdb")), old));
    QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
    const QDateTime modified = QFileInfo(old).lastModified();
    const QByteArray bytes = fileBytes(old);
    const QStringList before = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);

    const Run run = runProgram({QStringLiteral("--copy-register"), old, home.filePath(QStringLiteral("New.mdb"))});
    QVERIFY2(run.exitCode == 1, qPrintable(printed(run)));
    QVERIFY2(run.err.contains(QStringLiteral("the register was not imported")) &&
                 run.err.contains(QStringLiteral("has no table Gauges")),
             qPrintable(printed(run)));
    QCOMPARE(fileBytes(old), bytes);
    QCOMPARE(QFileInfo(old).lastModified(), modified);
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), before);
}

void CommandLineTest::importJetFile_libraryComplaints_keptOffStandardError() {
    CORVANE_NEED_JET_TEST_FILES();
    // The Jet library writes words of its own to standard error (here, advice to rebuild it, which an option in the
    // environment asks for); a successful import tells only its summary.
    TestHome home;
    const QString old = home.filePath(QStringLiteral("Old.mdb"));
    QVERIFY(QFile::copy(jetTestFile(QStringLiteral("register.mdb")), old));
    QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
    // /usr/bin/env sets MDBOPTS only for this run, and with it the Jet library writes its own text
    // to standard error.
    const Run run = runCommand(QStringLiteral("/usr/bin/env"),
                               {QStringLiteral("MDBOPTS=use_index"), QStringLiteral(CORVANE_PROGRAM),
                                QStringLiteral("--copy-register"), old, home.filePath(QStringLiteral("New.mdb"))},
                               {});
    QVERIFY2(run.exitCode == 0, qPrintable(printed(run)));
    QVERIFY2(run.err.isEmpty(), qPrintable(printed(run)));
    // The import reports rows read, written and set aside for each table, not "rows copied".
    QVERIFY2(run.out.contains(QStringLiteral("Jigs: 3 rows read, 3 written, 0 set aside.")), qPrintable(printed(run)));
}

// With a timeout of 30 seconds instead of two minutes, a run that blocks on the pipe fails the
// test quickly.
void CommandLineTest::copyRegister_fromNamedPipe_refusedWithoutWaiting() {
    // Opening a named pipe waits for a writer: the program must refuse it, not wait for ever.
    TestHome home;
    const QString old = home.filePath(QStringLiteral("Old.mdb"));
    // The fifo takes the source's name, so the program meets it as the register to copy.
    QVERIFY(::mkfifo(QFile::encodeName(old).constData(), 0644) == 0);
    const Run run = runProgram({QStringLiteral("--copy-register"), old, home.filePath(QStringLiteral("New.mdb"))},
                               kNoWindow, 30000);
    QVERIFY2(run.exitCode == 1, qPrintable(printed(run)));
    QVERIFY2(run.err.contains(QStringLiteral("the register was not copied: %1: it is a named pipe").arg(old)),
             qPrintable(printed(run)));
    QCOMPARE(entriesIn(home.path()), QStringList{QStringLiteral("Old.mdb")});
}

// ulimit -f 100 allows 100 × 512 = 51,200 bytes. exec "$0" "$@" replaces the shell with the
// program and keeps its arguments as given.
void CommandLineTest::copyRegister_pastFileSizeLimit_toldNotKilled() {
    // A shell's "ulimit -f" leaves SIGXFSZ at its default, which kills a process at its first write past the limit.
    TestHome home;
    const QString from = newRegister(home);
    RawDb(from).exec(QStringLiteral("INSERT INTO Jigs (JigID, PartNumber) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < 5000) SELECT 'J-' || i, 'P' FROM n"));
    TestHome target;
    const QString to = target.filePath(QStringLiteral("Moved.mdb"));
    // 100 blocks of 512 bytes: the new register's schema fits, its 5,000 rows do not.
    const Run run = runCommand(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("ulimit -f 100 && exec \"$0\" \"$@\""),
                                QStringLiteral(CORVANE_PROGRAM), QStringLiteral("--copy-register"), from, to},
                               kNoWindow);
    QVERIFY2(run.exitCode == 1, qPrintable(printed(run)));
    QVERIFY2(run.err.contains(QLatin1String("corvane: the register was not copied: ")) &&
                 run.err.contains(QLatin1String("File too large")),
             qPrintable(printed(run)));
    // The target folder must be empty afterwards, so the partly written register is not left
    // behind.
    QCOMPARE(entriesIn(target.path()), QStringList());
}

// An argument whose bytes are not UTF-8 would be read with U+FFFD in their place, and name another file or folder.
void CommandLineTest::arguments_notText_refusedBeforeAnythingIsMade_data() {
    // The expected text writes each byte that is not text as \xNN, as the refusal names the
    // argument.
    QTest::addColumn<QList<QByteArray>>("arguments"); // "BASE" stands for the test's folder, "FROM" for a register
    QTest::addColumn<QString>("named");
    QTest::newRow("home folder") << QList<QByteArray>{"--home", "BASE/Station \xe9"} << "BASE/Station \\xe9";
    QTest::newRow("copy source") << QList<QByteArray>{"--copy-register", "BASE/Old\xe9.mdb", "BASE/New.mdb"}
                                 << "BASE/Old\\xe9.mdb";
    QTest::newRow("copy target") << QList<QByteArray>{"--copy-register", "FROM", "BASE/New\xff\xfe.mdb"}
                                 << "BASE/New\\xff\\xfe.mdb";
}

// base gets a real register renamed to the bytes Old\xe9.mdb, so the copy-source case is refused
// for its bytes and not because the file is missing.
void CommandLineTest::arguments_notText_refusedBeforeAnythingIsMade() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, named);
    TestHome base;
    TestHome source;
    const QString from = newRegister(source);
    // The source of the second case is there, under the very bytes given.
    const QByteArray folder = QFile::encodeName(base.path());
    QVERIFY(createRegister(base.filePath(QStringLiteral("Old.mdb"))).ok());
    const QByteArray plain = folder + "/Old.mdb";
    const QByteArray notText = folder + "/Old\xe9.mdb";
    QVERIFY(::rename(plain.constData(), notText.constData()) == 0);
    const QStringList before = entriesIn(base.path());
    for (QByteArray& argument : arguments)
        argument = argument == "FROM" ? QFile::encodeName(from) : argument.replace("BASE", folder);

    const Run run = runWithBytes(arguments);
    QVERIFY2(run.exitCode == 2, qPrintable(printed(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(printed(run)));
    QVERIFY2(run.err.startsWith(QLatin1String("corvane: the argument \"") +
                                QString(named).replace(QLatin1String("BASE"), base.path()) + QLatin1String("\"")),
             qPrintable(printed(run)));
    // Exit code 2 with nothing on standard output, and base listed exactly as before, show that
    // the argument was refused before any file was made.
    QCOMPARE(entriesIn(base.path()), before);
}

// Runs under kNoWindow, so a run that tried to make a window would fail instead of printing.
void CommandLineTest::helpAndVersion_printedWithoutWindow() {
    const Run help = runProgram({QStringLiteral("--help")}, kNoWindow);
    QVERIFY2(help.exitCode == 0 && help.err.isEmpty(), qPrintable(printed(help)));
    QVERIFY2(help.out.startsWith(QLatin1String("Usage: corvane")), qPrintable(printed(help)));
    // Every mode the program has, and none of Qt's window options.
    for (const char* option :
         {"-h, --help", "-v, --version", "--home <FOLDER>", "--copy-register <FROM>", "--check-start"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
    QVERIFY2(!help.out.contains(QLatin1String("--platform")) && !help.out.contains(QLatin1String("--style")),
             qPrintable(help.out));
    // -h must print the same text as --help.
    QCOMPARE(runProgram({QStringLiteral("-h")}, kNoWindow).out, help.out);

    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        const Run version = runProgram({option}, kNoWindow);
        QVERIFY2(version.exitCode == 0 && version.err.isEmpty(), qPrintable(printed(version)));
        // The version line ends in a single newline and has nothing else on it.
        QCOMPARE(version.out, QStringLiteral("corvane (Corvane Control) %1\n").arg(QStringLiteral(CORVANE_VERSION)));
    }
}

void CommandLineTest::wrongArguments_usageOnStandardError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")}
                                    << QStringLiteral("Unknown option 'frobnicate'");
    QTest::newRow("unknown single-dash option")
        << QStringList{QStringLiteral("-x")} << QStringLiteral("Unknown option 'x'");
    QTest::newRow("home without its folder")
        << QStringList{QStringLiteral("--home")} << QStringLiteral("Missing value after '--home'");
    QTest::newRow("a stray argument") << QStringList{QStringLiteral("Corvane.mdb")}
                                      << QStringLiteral("unexpected argument \"Corvane.mdb\"");
    QTest::newRow("copy and start check")
        << QStringList{QStringLiteral("--check-start"), QStringLiteral("--copy-register"), QStringLiteral("a.mdb"),
                       QStringLiteral("b.mdb")}
        << QStringLiteral("does not go with --copy-register");
}

// --home comes first so that anything a run wrote would land in home, which must stay empty.
void CommandLineTest::wrongArguments_usageOnStandardError() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    TestHome home;
    const Run run = runProgram(QStringList{QStringLiteral("--home"), home.path()} + arguments, kNoWindow);
    // Exit code 2 and not the failure of a window on a platform that does not exist.
    QVERIFY2(run.exitCode == 2, qPrintable(printed(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(printed(run)));
    QVERIFY2(run.err.startsWith(QLatin1String("corvane: ")) && run.err.contains(told), qPrintable(printed(run)));
    QVERIFY2(run.err.contains(QLatin1String("Usage: corvane")), qPrintable(printed(run)));
    // Nothing was written: not even the copy's target.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void CommandLineTest::qtOptions_reachTheWindow() {
    // The window comes up on the platform -platform names, over the environment's.
    TestHome home;
    // kNoWindow is the run's platform; exit 0 shows that the -platform argument won over it.
    const Run run =
        runProgram({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                    QStringLiteral("fusion"), QStringLiteral("--home"), home.path(), QStringLiteral("--check-start")},
                   kNoWindow);
    QVERIFY2(run.exitCode == 0, qPrintable(printed(run)));
    QVERIFY2(run.out.contains(QLatin1String("Main window \"Corvane Control\" shown")), qPrintable(printed(run)));
}

// The home is two levels deep and contains spaces, so the run has to make both missing folders.
void CommandLineTest::home_madeAndTheHomeFolder() {
    TestHome base;
    const QString home = QDir(base.path()).filePath(QStringLiteral("Shop floor/Station 2"));

    // A missing folder is made, and the window starts in it, with its register there.
    const Run started = runProgram({QStringLiteral("--home"), home, QStringLiteral("--check-start")});
    QVERIFY2(started.exitCode == 0, qPrintable(printed(started)));
    QVERIFY(QFileInfo(home).isDir());
    const QStringList lines = started.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(QStringLiteral("Home folder: %1").arg(home)), qPrintable(printed(started)));
    QVERIFY2(lines.contains(QStringLiteral("Register: %1/Corvane.mdb").arg(home)), qPrintable(printed(started)));
    QVERIFY2(lines.contains(QStringLiteral("SQLite driver: there")), qPrintable(printed(started)));
    QVERIFY2(lines.contains(QStringLiteral("Main window \"Corvane Control\" shown")), qPrintable(printed(started)));

    // Relative locations are taken in the home folder: a copy there lands where the home folder's register is.
    TestHome source;
    const QString from = newRegister(source);
    RegisterFile(from).addRows({QStringLiteral("G-7")});
    // The target "Corvane.mdb" is relative, so it must resolve inside home, to the same file the
    // start check names.
    const Run copied = runProgram(
        {QStringLiteral("--home"), home, QStringLiteral("--copy-register"), from, QStringLiteral("Corvane.mdb")},
        kNoWindow);
    QVERIFY2(copied.exitCode == 0, qPrintable(printed(copied)));
    QCOMPARE(RegisterFile(QDir(home).filePath(QStringLiteral("Corvane.mdb"))).identities(),
             QStringList{QStringLiteral("G-7")});
}

// The empty case passes "--home=" with nothing after it, which is a value that exists but is
// empty, not a missing one.
void CommandLineTest::home_unusable_data() {
    QTest::addColumn<QString>("folder"); // under the test's home, where the file "Taken" exists
    QTest::addColumn<QString>("told");
    QTest::newRow("a file") << QStringLiteral("Taken") << QStringLiteral("Taken cannot be the home folder: ");
    QTest::newRow("under a file") << QStringLiteral("Taken/Station")
                                  << QStringLiteral("Taken/Station cannot be the home folder: ");
    QTest::newRow("empty") << QString() << QStringLiteral("--home needs a folder.");
}

void CommandLineTest::home_unusable() {
    QFETCH(QString, folder);
    QFETCH(QString, told);
    TestHome base;
    base.write(QStringLiteral("Taken"), "not a folder");
    const QString home = folder.isEmpty() ? folder : QDir(base.path()).filePath(folder);
    // The "--home=<folder>" form gives the option its value even when that value is empty.
    const Run run = runProgram({QStringLiteral("--home=") + home}, kNoWindow);
    QVERIFY2(run.exitCode == 1, qPrintable(printed(run)));
    QVERIFY2(run.out.isEmpty(), qPrintable(printed(run)));
    QVERIFY2(run.err.startsWith(QLatin1String("corvane: ")) && run.err.contains(told), qPrintable(printed(run)));
    // The refusal must leave the file in its way untouched.
    QCOMPARE(base.read(QStringLiteral("Taken")), QByteArray("not a folder"));
}

// QTEST_MAIN gives the test its own main(), which runs every private slot in declaration order.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
