// SPDX-License-Identifier: MIT
// Every kind of location that is not a usable register, as the store finds it and as a window tells it: one message
// naming the location, a question before a new register is created, and nothing written.

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestClock.h"
#include "common/WindowViews.h"
#include "import/RegisterImport.h"
#include "registers/RegisterPrompt.h"
#include "records/RecordView.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Fills the buffer from a fixed formula, so every run writes the same bytes; for example, i = 0
// gives 13 and i = 1 gives 7932 % 251 = 151. With 8192 bytes, the largest product stays far below
// the int range.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
    return bytes;
}

// The first bytes of an older Jet database file ("Standard Jet DB" at offset 4), padded to a page.
QByteArray jetHeader() {
    QByteArray bytes(2048, '\0');
    // The four-byte prefix holds zero bytes, so it is built with an explicit length; a plain
    // string literal would stop at its first zero byte.
    bytes.replace(0, 4, QByteArray("\x00\x01\x00\x00", 4));
    // The signature is exactly 15 characters, so this replace overwrites bytes 4 to 18 and leaves
    // the buffer at 2048 bytes.
    bytes.replace(4, 15, "Standard Jet DB");
    return bytes;
}

// Hidden entries are listed too, so a dot-named file left beside the register also shows up in the
// before-and-after comparisons.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Each test that has a _data slot runs once per row that slot adds, and fetches that row's columns
// by name.
class LocationTest : public QObject {
    Q_OBJECT
private slots:
    void unusableLocation_toldByNameAndNothingWritten_data();
    void unusableLocation_toldByNameAndNothingWritten();
    void lockedPastTimeout_toldAndNothingWritten();
    void missingRegister_askedBeforeCreating_data();
    void missingRegister_askedBeforeCreating();
    void serverLocation_toldByNameAndNothingWritten_data();
    void serverLocation_toldByNameAndNothingWritten();
    void emptyServerSchema_askedBeforeCreating();
    void clockOffTheRegisters_toldOncePerRegister();
};

void LocationTest::unusableLocation_toldByNameAndNothingWritten_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");

    // The kind column is stored as an int, so the enum values are cast here and compared with a
    // cast of found.kind later.
    const int notARegister = static_cast<int>(Location::NotARegister);
    const int unreadable = static_cast<int>(Location::Unreadable);
    QTest::newRow("random bytes") << "random" << notARegister << "not a Corvane Control register";
    QTest::newRow("empty file") << "empty" << notARegister << "empty";
    QTest::newRow("truncated register") << "truncated" << notARegister << "truncated";
    QTest::newRow("older Jet .mdb") << "jet" << notARegister << "Jet";
    QTest::newRow("another program's database") << "foreign" << notARegister << "another program";
    QTest::newRow("newer register version") << "newer" << notARegister << "newer version";
    QTest::newRow("a folder") << "folder" << notARegister << "folder, not a file";
    QTest::newRow("folder missing") << "nofolder" << unreadable << "folder does not exist";
    QTest::newRow("read-only file") << "readonly" << unreadable << "read-only";
    // Nobody is asked to create a register where it cannot be created.
    QTest::newRow("control characters in the name") << "control" << unreadable << "control characters";
    QTest::newRow("missing, in a read-only folder") << "readonlyfolder" << unreadable << "folder is read-only";
}

void LocationTest::unusableLocation_toldByNameAndNothingWritten() {
    CORVANE_FILE_ONLY();
    QFETCH(QString, setup);
    QFETCH(int, kind);
    QFETCH(QString, says);
    TestHome home;
    // The path starts as the resolved register path; the "nofolder", "control" and
    // "readonlyfolder" rows replace it with a location of their own.
    QString path = home.files().ResolveDatabasePath();
    if (setup == QLatin1String("random")) {
        writeFile(path, randomBytes(8192));
    } else if (setup == QLatin1String("empty")) {
        writeFile(path, {});
    } else if (setup == QLatin1String("truncated")) {
        newRegister(home);
        RegisterFile(path).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
        QByteArray bytes = fileBytes(path);
        // Cuts the last 1000 bytes from a real register that holds two rows, so the file starts
        // like a register but ends early.
        writeFile(path, bytes.left(bytes.size() - 1000));
    } else if (setup == QLatin1String("jet")) {
        writeFile(path, jetHeader());
    } else if (setup == QLatin1String("foreign")) {
        // The file is a working SQLite database, but its only table is one the register does not
        // define.
        RawDb(path).exec(QStringLiteral("CREATE TABLE Gauges (GaugeID TEXT, Lock TEXT)"));
    } else if (setup == QLatin1String("newer")) {
        newRegister(home);
        // Apart from user_version, which is set one above registerVersion(), the file is a proper
        // register.
        RawDb(path).exec(QStringLiteral("PRAGMA user_version = %1").arg(registerVersion() + 1));
    } else if (setup == QLatin1String("folder")) {
        // A directory stands where the register is looked for, so the path exists but names no
        // file.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Corvane.mdb")));
    } else if (setup == QLatin1String("nofolder")) {
        path = home.path() + QStringLiteral("/no such folder/Corvane.mdb");
    } else if (setup == QLatin1String("readonly")) {
        newRegister(home);
        // Every write bit is removed, so the register can be read but not written.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else if (setup == QLatin1String("control")) {
        path = home.path() + QStringLiteral("/Corvane\n.mdb");
    } else if (setup == QLatin1String("readonlyfolder")) {
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("shared")));
        const QString folder = home.path() + QStringLiteral("/shared");
        // The folder keeps read and execute bits, so it can be listed and entered, but without a
        // write bit no register can be created inside it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        path = folder + QStringLiteral("/Corvane.mdb");
    }
    // The snapshots are taken after setup, so only what the check, the prepare and the view do is
    // compared at the end.
    const QByteArray before = fileBytes(path);
    const QStringList filesBefore = filesIn(home.path());

    const LocationCheck found = checkLocation(path);
    QCOMPARE(static_cast<int>(found.kind), kind);
    // A control character is named by its code, where the message would otherwise hide it.
    const QString named = QString(path).replace(QLatin1Char('\n'), QStringLiteral("<U+000A>"));
    QVERIFY2(found.message.contains(named), qPrintable(found.message));
    QVERIFY2(found.message.contains(says), qPrintable(found.message));

    // A window's activation: one message naming the location, then views without rows.
    ScriptedDialogs dialogs;
    dialogs.answerOk();
    // One OK answer is queued for the single stop message, and preparing must fail whatever the
    // row.
    QVERIFY(!prepareRegister(path, dialogs).ok());
    CORVANE_VERIFY_DIALOGS(dialogs);
    // After a file of the older format, what the import can make of it.
    QCOMPARE(found.olderFormat, setup == QLatin1String("jet"));
    QCOMPARE(dialogs.lastMessage().text,
             found.olderFormat ? found.message + QLatin1Char('\n') + olderRegisterAdvice(path) : found.message);
    QCOMPARE(dialogs.lastMessage().icon, Icon::Stop);

    // A view pointed there all the same opens nothing and says so.
    dialogs.reset();
    dialogs.answerOk();
    RecordView view(gaugesTable());
    view.setProblemHandler(problemTeller(dialogs));
    view.setDatabaseName(path);
    QVERIFY(!view.Refresh());
    QVERIFY(view.eof());
    CORVANE_VERIFY_DIALOGS(dialogs);
    // The view tells the bare message from the check, without the older-format advice the window
    // adds.
    QCOMPARE(dialogs.lastMessage().text, found.message);

    // Bytes and the folder listing both match the snapshots, so nothing was written, created or
    // left behind, such as a journal.
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(filesIn(home.path()), filesBefore);
}

void LocationTest::lockedPastTimeout_toldAndNothingWritten() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows({QStringLiteral("G-1")});
    const QByteArray before = fileBytes(path);
    // A short busy timeout makes the check give up on the held lock within about 200 ms instead of
    // waiting; it is set back to 10000 ms after the block.
    setBusyTimeout(std::chrono::milliseconds(200));
    {
        RawDb holder(path);
        // The holder keeps its lock while its transaction stays open: exclusive table locks on the
        // server, an exclusive transaction on a file.
        holder.exec(onServer()
                        ? QStringLiteral("BEGIN; LOCK TABLE CorvaneSchema, Gauges, Jigs IN ACCESS EXCLUSIVE MODE")
                        : QStringLiteral("BEGIN EXCLUSIVE"));
        const LocationCheck found = checkLocation(path);
        QCOMPARE(found.kind, Location::Unreadable);
        QVERIFY2(found.message.contains(path) && found.message.contains(QStringLiteral("locked")),
                 qPrintable(found.message));

        ScriptedDialogs dialogs;
        dialogs.answerOk();
        RecordView view(gaugesTable());
        view.setProblemHandler(problemTeller(dialogs));
        view.setDatabaseName(path);
        QVERIFY(!view.Refresh());
        QVERIFY(view.eof());
        CORVANE_VERIFY_DIALOGS(dialogs);
        QCOMPARE(dialogs.lastMessage().text, found.message);
        // Rolling back ends the holder's transaction, so the lock is released and nothing the
        // holder did is kept.
        holder.exec(QStringLiteral("ROLLBACK"));
    }
    setBusyTimeout(std::chrono::milliseconds(10000));
    QCOMPARE(fileBytes(path), before);
    // Once the lock is gone, the same location checks as a Register, so the earlier Unreadable
    // came from the lock alone.
    QCOMPARE(checkLocation(path).kind, Location::Register);
}

void LocationTest::missingRegister_askedBeforeCreating_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes creates an empty register") << true;
    QTest::newRow("No creates nothing") << false;
}

void LocationTest::missingRegister_askedBeforeCreating() {
    CORVANE_FILE_ONLY();
    QFETCH(bool, yes);
    TestHome home;
    const QString path = home.files().ResolveDatabasePath();
    // The home holds no register yet, so the resolved path checks as Missing rather than
    // Unreadable.
    QCOMPARE(checkLocation(path).kind, Location::Missing);

    ScriptedDialogs dialogs;
    dialogs.answer(yes ? Answer::Yes : Answer::No);
    QCOMPARE(prepareRegister(path, dialogs).ok(), yes);
    CORVANE_VERIFY_DIALOGS(dialogs);
    const Message& asked = dialogs.lastMessage();
    QCOMPARE(asked.buttons, Buttons::YesNo);
    QVERIFY(asked.text.contains(path));
    QVERIFY(asked.text.contains(QStringLiteral("create a new, empty register")));
    // No is the default button, so simply confirming the question creates nothing.
    QCOMPARE(asked.defaultButton, std::optional<Answer>(Answer::No));

    QCOMPARE(QFile::exists(path), yes);
    if (yes) {
        QCOMPARE(checkLocation(path).kind, Location::Register);
        // A Yes answer leaves a working register whose Gauges table is empty.
        QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 0);
    }
    // Nothing but the register itself is left beside it.
    QCOMPARE(filesIn(home.path()).filter(QStringLiteral("Corvane.mdb")),
             yes ? QStringList{QStringLiteral("Corvane.mdb")} : QStringList{});
}

void LocationTest::serverLocation_toldByNameAndNothingWritten_data() {
    QTest::addColumn<QString>("change"); // how the line of a new, empty schema is spoilt
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("password in the line")
        << QStringLiteral("password") << int(Location::Unreadable)
        << QStringList{QStringLiteral("~/.pgpass"), QStringLiteral("PGPASSFILE"), QStringLiteral("service file")};
    QTest::newRow("server not reachable") << QStringLiteral("unreachable") << int(Location::Unreadable)
                                          << QStringList{QStringLiteral("connection to the server")};
    QTest::newRow("no password in the password file")
        << QStringLiteral("empty password file") << int(Location::Unreadable)
        << QStringList{QStringLiteral("refused the login"), QStringLiteral("password file")};
    QTest::newRow("another program's tables")
        << QStringLiteral("foreign tables") << int(Location::NotARegister)
        << QStringList{QStringLiteral("holds other tables"), QStringLiteral("corvane_test")};
    // libpq would write into the option's database while every message named the path's.
    QTest::newRow("a second database in an option")
        << QStringLiteral("dbname option") << int(Location::Unreadable)
        << QStringList{QStringLiteral("names two databases, \"corvane_test\" and \"postgres\"")};
    QTest::newRow("server not reachable, words for a window and a command alike")
        << QStringLiteral("unreachable") << int(Location::Unreadable) << QStringList{QStringLiteral("then try again.")};
}

void LocationTest::serverLocation_toldByNameAndNothingWritten() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_location_postgres");
    QFETCH(QString, change);
    QFETCH(int, kind);
    QFETCH(QStringList, told);
    TestHome home;
    // The line is extended with "&" options below, and the password is put into its user part.
    QString line = newLocation(home);
    const QString secret = QStringLiteral("Sesame-42");
    QTemporaryDir folder;
    const QByteArray passwordFile = qgetenv("PGPASSFILE");
    if (change == QLatin1String("password")) {
        // Puts the password after the user name, in the form user:password@, so the later checks
        // can confirm it appears in no message.
        line.replace(QStringLiteral("corvane_test@"), QStringLiteral("corvane_test:%1@").arg(secret));
    } else if (change == QLatin1String("unreachable")) {
        // A port of the loopback address nobody listens on: the line asks for it by host option.
        line += QStringLiteral("&port=1");
    } else if (change == QLatin1String("dbname option")) {
        // The extra option names a second database besides the one the line already names.
        line += QStringLiteral("&dbname=postgres");
    } else if (change == QLatin1String("empty password file")) {
        const QString empty = folder.filePath(QStringLiteral("pgpass"));
        // The password file is created empty, so it holds no entry for the login.
        QFile(empty).open(QIODevice::WriteOnly);
        qputenv("PGPASSFILE", QFile::encodeName(empty));
    } else if (change == QLatin1String("foreign tables")) {
        RawDb(line).exec(QStringLiteral("CREATE TABLE Orders (Id integer)"));
    }
    const LocationCheck found = checkLocation(line);
    // Creating is attempted too, and it must fail as well without repeating the secret in its
    // problem text.
    const Outcome created = createRegister(line);
    // PGPASSFILE is restored before any comparison, so a failing row cannot leave the next rows
    // pointed at the empty file.
    qputenv("PGPASSFILE", passwordFile);
    QCOMPARE(int(found.kind), kind);
    for (const QString& part : told)
        QVERIFY2(found.message.contains(part), qPrintable(found.message));
    QVERIFY2(!found.message.contains(secret), qPrintable(found.message));
    QVERIFY(!created.ok());
    QVERIFY2(!created.problem().text.contains(secret), qPrintable(created.problem().text));
    // Nothing was made in the schema.
    line.replace(QStringLiteral(":%1@").arg(secret), QStringLiteral("@"));
    line.remove(QStringLiteral("&port=1"));
    line.remove(QStringLiteral("&dbname=postgres"));
    // The table named orders is excluded because the foreign-tables row made it itself; PostgreSQL
    // folds the unquoted name Orders to lower case.
    QCOMPARE(RawDb(line).column(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                               "table_schema = current_schema() AND table_name <> 'orders'")),
             QStringList{});
}

void LocationTest::emptyServerSchema_askedBeforeCreating() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_location_postgres");
    // Both answers run in one test, each with a fresh home and schema, so No is shown to leave the
    // schema Missing.
    for (const bool yes : {false, true}) {
        TestHome home;
        const QString line = newLocation(home);
        QCOMPARE(checkLocation(line).kind, Location::Missing);
        ScriptedDialogs dialogs;
        dialogs.answer(yes ? Answer::Yes : Answer::No);
        QCOMPARE(prepareRegister(line, dialogs).ok(), yes);
        CORVANE_VERIFY_DIALOGS(dialogs);
        QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("holds no register yet")));
        QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("create a new, empty register")));
        QCOMPARE(checkLocation(line).kind, yes ? Location::Register : Location::Missing);
        if (yes) {
            RawDb raw(line);
            QCOMPARE(raw.scalar(QStringLiteral("SELECT Version FROM CorvaneSchema")).toInt(), registerVersion());
            // Identities are unique without regard to ASCII letter case, and only that.
            raw.exec(QStringLiteral("INSERT INTO Gauges (GaugeID) VALUES ('g-1'), ('G-\u00C4')"));
            QSqlQuery clash(raw.db());
            QVERIFY(!clash.exec(QStringLiteral("INSERT INTO Gauges (GaugeID) VALUES ('G-1')")));
            QVERIFY(clash.exec(QStringLiteral("INSERT INTO Gauges (GaugeID) VALUES ('G-\u00E4')")));
        }
    }
}

void LocationTest::clockOffTheRegisters_toldOncePerRegister() {
    TestHome home;
    const QString location = newRegister(home);
    Workstation ws(QStringLiteral("WS1"), location);
    ScriptedDialogs dialogs;
    // Three hours and two minutes slow against the file server's (or the database server's) clock.
    TestClock slow(-(3 * 60 + 2) * 60 * 1000);
    // The program's windows count as one: each asks the shell whether it is the first to meet the clock.
    FakeShell shell(home.path());
    // Both windows use this one shell, so a clock already told in one window counts as told for
    // the other.
    const auto firstTime = [&shell](const QString& what) { return shell.firstTime(what); };
    WindowViews gauges(gaugesTable(), location, QStringLiteral("WS1"), dialogs);
    gauges.views->setClock(slow);
    gauges.views->setFirstTime(firstTime);
    dialogs.answer(Answer::Ok);
    // The single OK answer is for the clock warning the first activation shows.
    QVERIFY(gauges.views->activate(ws.files(), dialogs));
    CORVANE_VERIFY_DIALOGS(dialogs);
    const Message told = dialogs.lastMessage();
    QCOMPARE(told.title, QStringLiteral("Workstation Clock"));
    QCOMPARE(told.icon, Icon::Exclamation);
    QVERIFY2(told.text.contains(QStringLiteral("3 hours 2 minutes behind")) &&
                 told.text.contains(shownLocation(location)) &&
                 told.text.contains(QStringLiteral("the History's order does not depend")),
             qPrintable(told.text));
    // Once in a run: not at the next activation, nor in another window on the same register.
    QVERIFY(gauges.views->activate(ws.files(), dialogs));
    WindowViews jigs(jigsTable(), location, QStringLiteral("WS1"), dialogs);
    jigs.views->setClock(slow);
    jigs.views->setFirstTime(firstTime);
    QVERIFY(jigs.views->activate(ws.files(), dialogs));
    // A clock less than a minute off is nothing to tell.
    TestHome other;
    const QString right = newRegister(other);
    Workstation ws2(QStringLiteral("WS2"), right);
    // At 50 seconds slow, the clock is under the one-minute threshold; this window sets no
    // first-time check, so the lack of a message comes from the threshold alone.
    TestClock nearly(-50 * 1000);
    WindowViews near(gaugesTable(), right, QStringLiteral("WS2"), dialogs);
    near.views->setClock(nearly);
    QVERIFY(near.views->activate(ws2.files(), dialogs));
    // Checks the dialogs again after the later activations.
    CORVANE_VERIFY_DIALOGS(dialogs);
}

QTEST_MAIN(LocationTest)
#include "tst_location.moc"
