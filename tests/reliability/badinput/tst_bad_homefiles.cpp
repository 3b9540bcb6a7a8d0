// SPDX-License-Identifier: MIT
// The files of the home folder as a damaged disk, another editor or a careless hand leaves them: the settings and
// marker files and the help file. Each reads as its default or tells why it cannot be used, and reading writes
// nothing. (Missing, empty and huge settings files, CR-only lines and binary first lines: tests/platform; the help
// file missing, empty and at its size limit: tests/help.)

#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "help/CorvaneControlHelpEdit.h"
#include "help/CorvaneHelp.h"
#include "jigs/Jigs.h"
#include "store/Register.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <optional>

using namespace corvane;
using namespace corvane::test;

namespace {

using Station = RegisterStation<Jigs>;

// Something else than a file where a home file belongs: a named pipe (which a reader would wait on for ever; the
// fixture answers a reader with "fed") or a folder.
struct NotAFile {
    NotAFile(const TestHome& home, const QString& name, bool pipe) : path(home.filePath(name)) {
        QFile::remove(path);
        if (pipe)
            namedPipe.emplace(path);
        else if (!QDir(home.path()).mkdir(name))
            qFatal("cannot make a folder");
    }
    bool stillThere() const { return namedPipe ? namedPipe->isThere() : QFileInfo(path).isDir(); }
    QString path;
    std::optional<NamedPipe> namedPipe;
};

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestBadHomeFiles : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::closeAllWindows(); }
    void settingsFiles_readAsDefaultOrTold_data();
    void settingsFiles_readAsDefaultOrTold();
    void settingsFiles_notRegularFiles_toldNeverOpened_data();
    void settingsFiles_notRegularFiles_toldNeverOpened();
    void registerLocation_unusualNames_data();
    void registerLocation_unusualNames();
    void helpFiles_showEveryLineAndSaveAsRead_data();
    void helpFiles_showEveryLineAndSaveAsRead();
    void helpFiles_notRegularFiles_toldNeverOpened_data();
    void helpFiles_notRegularFiles_toldNeverOpened();
};

// The register location and the lock reference as a register window reads them at activation.
void TestBadHomeFiles::settingsFiles_readAsDefaultOrTold_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("stamped"); // the lock reference the window took; empty: nothing opened
    QTest::addColumn<QString>("told");    // what the one message says; empty: no message
    const QString pos = homefile::kDatabaseLocation;
    const QString lock = homefile::kLockReference;
    QTest::newRow("location: only CR is the default") << pos << QByteArray("\r") << "A"
                                                      << "";
    QTest::newRow("location: only CRs is the default") << pos << QByteArray("\r\r\r\r") << "A"
                                                       << "";
    QTest::newRow("location: NUL bytes") << pos << QByteArray("\0\0\1\r\n", 5) << ""
                                         << "control characters";
    QTest::newRow("location: invalid UTF-8 names a missing register")
        << pos << QByteArray("\xe9t\xe9.mdb\xff\r\n") << ""
        << QString::fromUtf8("\xc3\xa9t\xc3\xa9.mdb\xc3\xbf does not exist");
    // Told at once: no file system takes such a name, so nobody is asked whether to create it.
    QTest::newRow("location: 10 MB on one line") << pos << QByteArray(10 << 20, 'L') << ""
                                                 << "Choose a shorter name.";
    QTest::newRow("lock: only CR is the default \"1\"") << lock << QByteArray("\r") << "1"
                                                        << "";
    QTest::newRow("lock: invalid UTF-8 reads as Windows-1252")
        << lock << QByteArray("\xe9\xff\r\n") << QString::fromUtf8("\xc3\xa9\xc3\xbf") << "";
    QTest::newRow("lock: NUL bytes") << lock << QByteArray("\0\0\r\n", 4) << ""
                                     << "control characters";
    QTest::newRow("lock: 10 MB on one line") << lock << QByteArray(10 << 20, 'Z') << ""
                                             << "longer than 3 characters";
}

void TestBadHomeFiles::settingsFiles_readAsDefaultOrTold() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stamped);
    QFETCH(QString, told);
    Station a(QStringLiteral("A"), QString());
    // The default location is Corvane.mdb in the home folder: the register is there.
    const QString db = a.ws.home.filePath(homefile::kDefaultDatabase);
    QVERIFY(createRegister(db).ok());
    RegisterFile jigs(db, jigsTable());
    jigs.addRows({QStringLiteral("J-1"), QStringLiteral("J-2")});
    a.ws.home.write(homefile::kDatabaseLocation, "Corvane.mdb\r\n");
    a.ws.home.write(file, bytes);
    const QStringList filesBefore = filesIn(a.ws.home.path());
    const QByteArray registerBefore = fileBytes(db);

    if (told.endsWith(QLatin1String("does not exist")))
        a.dialogs.answer(Answer::No); // asked before a register is created under that name
    else if (!told.isEmpty())
        a.dialogs.answerOk();
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    if (told.isEmpty()) {
        QVERIFY(a.dialogs.shown().isEmpty());
        // The reference read, and the register's rows listed.
        QCOMPARE(a.window->txtThisLock->text(), stamped);
        QCOMPARE(a.listed(), (QStringList{"J-1", "J-2"}));
    } else {
        QCOMPARE(a.dialogs.shown().size(), 1);
        const QString text = a.dialogs.lastMessage().text;
        QVERIFY2(text.contains(told), qPrintable(text.left(300)));
        QVERIFY(a.listed().isEmpty());
        QCOMPARE(fileBytes(db), registerBefore);
    }
    // Read, never written: the settings file as it was, and nothing new beside it.
    QCOMPARE(a.ws.home.read(file), bytes);
    QCOMPARE(filesIn(a.ws.home.path()), filesBefore);
}

// A settings file that is not a file at all: the register window tells why it opens nothing, rather than taking the
// default (or a pipe's answer) for the location or the lock reference.
void TestBadHomeFiles::settingsFiles_notRegularFiles_toldNeverOpened_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe"); // a named pipe, else a folder
    QTest::addColumn<QString>("told");
    const QString pos = homefile::kDatabaseLocation;
    const QString lock = homefile::kLockReference;
    QTest::newRow("location: a named pipe") << pos << true << "The register's location cannot be read";
    QTest::newRow("location: a folder") << pos << false << "The register's location cannot be read";
    QTest::newRow("lock: a named pipe") << lock << true << "The lock reference cannot be read";
}

void TestBadHomeFiles::settingsFiles_notRegularFiles_toldNeverOpened() {
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    QFETCH(QString, told);
    Station a(QStringLiteral("A"), QStringLiteral("Corvane.mdb"));
    const QString db = a.ws.home.filePath(homefile::kDefaultDatabase);
    QVERIFY(createRegister(db).ok());
    RegisterFile(db, jigsTable()).addRows({QStringLiteral("J-1")});
    const QByteArray registerBefore = fileBytes(db);
    const NotAFile entry(a.ws.home, file, pipe);

    a.dialogs.answerOk();
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    const QString text = a.dialogs.lastMessage().text;
    QVERIFY2(text.contains(told) && text.contains(entry.path), qPrintable(text));
    QVERIFY(a.listed().isEmpty());
    QCOMPARE(fileBytes(db), registerBefore);
    QVERIFY(entry.stillThere());
}

// A register at a location whose name a user typed or pasted: created there when the user says so, and used.
void TestBadHomeFiles::registerLocation_unusualNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("blanks") << "  shop register  .mdb" << true;
    QTest::newRow("quotes") << "\"Shop's\" register.mdb" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Pr\xc3\xbc"
                                                    "fmittel \xc3\x85\xc3\x96 \xe6\x97\xa5\xe6\x9c\xac.mdb")
                               << true;
    QTest::newRow("leading dash") << "-Corvane.mdb" << true;
    QTest::newRow("URI characters") << "#1 ?mode=ro&x=%20;.mdb" << true;
    QTest::newRow("a name longer than the file system takes") << QString(300, u'n') + QStringLiteral(".mdb") << false;
}

void TestBadHomeFiles::registerLocation_unusualNames() {
    QFETCH(QString, name);
    QFETCH(bool, usable);
    TestHome shared;
    const QString db = shared.filePath(name);
    Station a(QStringLiteral("A"), db);
    if (usable)
        a.dialogs.answer(Answer::Yes); // create it
    else
        a.dialogs.answerOk(); // told at once why none can be created there
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QVERIFY2(a.dialogs.shown().first().message.text.contains(db), qPrintable(a.dialogs.shown().first().message.text));
    if (!usable) {
        QVERIFY2(a.dialogs.lastMessage().text.contains(QStringLiteral("No register can be created")),
                 qPrintable(a.dialogs.lastMessage().text));
        QCOMPARE(filesIn(shared.path()), QStringList());
        return;
    }
    // Exactly that file, a register, and the window works on it.
    QCOMPARE(filesIn(shared.path()), QStringList{name});
    QCOMPARE(checkLocation(db).kind, Location::Register);
    RegisterFile jigs(db, jigsTable());
    jigs.addRows({QStringLiteral("J-1")});
    a.window->activate();
    QCOMPARE(a.listed(), QStringList{"J-1"});
    a.choose(QStringLiteral("J-1"));
    QCOMPARE(jigs.lockOf(QStringLiteral("J-1")), QStringLiteral("A"));
}

// The help file and its marker with what no editor of this program writes: the viewer shows every line, scrolled
// to the marker where a line holds it, and the editor saves the file as the lines it read, with CR LF.
void TestBadHomeFiles::helpFiles_showEveryLineAndSaveAsRead_data() {
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QByteArray>("help");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("top");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray nul("a\0b\r\n\0\r\n", 8);
    QTest::newRow("NUL bytes") << QByteArray("x") << nul << QStringList{QStringLiteral("a") + QChar(0) + "b", QChar(0)}
                               << 0 << nul;
    QTest::newRow("NUL bytes in the marker")
        << QByteArray("\0\r\n", 3) << nul << QStringList{QStringLiteral("a") + QChar(0) + "b", QChar(0)} << 1 << nul;
    QTest::newRow("CR-only line ends") << QByteArray("** Jigs **\r") << QByteArray("a\r** Jigs **\rb\r")
                                       << QStringList{"a", "** Jigs **", "b"} << 1
                                       << QByteArray("a\r\n** Jigs **\r\nb\r\n");
    QTest::newRow("invalid UTF-8 reads and saves as Windows-1252")
        << QByteArray("\xe9\r\n") << QByteArray("\xe9t\xe9\r\n\xff\xc3\r\n")
        << QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QString::fromUtf8("\xc3\xbf\xc3\x83")} << 0
        << QByteArray("\xe9t\xe9\r\n\xff\xc3\r\n");
    QTest::newRow("binary marker matches nothing") << QByteArray("\xff\xfe\x01\x02") << QByteArray("one\r\ntwo\r\n")
                                                   << QStringList{"one", "two"} << 0 << QByteArray("one\r\ntwo\r\n");
}

void TestBadHomeFiles::helpFiles_showEveryLineAndSaveAsRead() {
    QFETCH(QByteArray, marker);
    QFETCH(QByteArray, help);
    QFETCH(QStringList, lines);
    QFETCH(int, top);
    QFETCH(QByteArray, saved);
    TestHome home;
    home.write(homefile::kHelpMarker, marker);
    home.write(homefile::kHelpText, help);
    ScriptedDialogs dialogs;

    CorvaneHelp viewer(home.path(), dialogs);
    viewer.activate();
    QStringList shown;
    for (int i = 0; i < viewer.lstHelp->count(); ++i)
        shown << viewer.lstHelp->item(i)->text();
    QCOMPARE(shown, lines);
    QCOMPARE(viewer.topLine(), top);
    QCOMPARE(home.read(homefile::kHelpText), help);
    QCOMPARE(home.read(homefile::kHelpMarker), marker);

    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.activate();
    editor.cmdSave_Click();
    CORVANE_VERIFY_DIALOGS(dialogs);
    QVERIFY(dialogs.shown().isEmpty());
    QCOMPARE(home.read(homefile::kHelpText), saved);
    QCOMPARE(filesIn(home.path()), (QStringList{homefile::kHelpText, homefile::kHelpMarker}));
}

// The help file or its marker not a file at all: the viewer and the editor say so and neither read nor replace it;
// a help topic asked for is told as not recorded, and the viewer shows its help from the top.
void TestBadHomeFiles::helpFiles_notRegularFiles_toldNeverOpened_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe"); // a named pipe, else a folder
    QTest::newRow("help file: a named pipe") << homefile::kHelpText << true;
    QTest::newRow("help file: a folder") << homefile::kHelpText << false;
    QTest::newRow("marker: a named pipe") << homefile::kHelpMarker << true;
}

void TestBadHomeFiles::helpFiles_notRegularFiles_toldNeverOpened() {
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    TestHome home;
    home.write(homefile::kHelpText, "one\r\n** fed **\r\ntwo\r\n");
    const NotAFile entry(home, file, pipe);
    ScriptedDialogs dialogs;

    if (file == homefile::kHelpMarker) {
        const Outcome recorded = recordHelpTopic(home.files(), QStringLiteral("two"));
        QVERIFY(!recorded.ok());
        QVERIFY2(recorded.problem().text.contains(entry.path) &&
                     recorded.problem().text.contains(QLatin1String("named pipe")),
                 qPrintable(recorded.problem().text));
        CorvaneHelp viewer(home.path(), dialogs);
        viewer.activate();
        QCOMPARE(viewer.lstHelp->count(), 3);
        QCOMPARE(viewer.topLine(), 0); // the pipe's "fed" would have scrolled to line 1
    } else {
        dialogs.answerOk();
        CorvaneHelp viewer(home.path(), dialogs);
        viewer.activate();
        QCOMPARE(viewer.lstHelp->count(), 0);
        QVERIFY2(
            dialogs.lastMessage().text.contains(QStringLiteral("The help file %1 cannot be opened").arg(entry.path)),
            qPrintable(dialogs.lastMessage().text));

        dialogs.answerOk();
        dialogs.answerOk();
        CorvaneControlHelpEdit editor(home.path(), dialogs);
        editor.activate();
        QCOMPARE(editor.TextDisplay->toPlainText(), QString());
        editor.TextDisplay->setPlainText(QStringLiteral("new text"));
        editor.cmdSave_Click();
        QVERIFY2(dialogs.lastMessage().text.contains(QLatin1String("so it was not saved")),
                 qPrintable(dialogs.lastMessage().text));
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
    QVERIFY(entry.stillThere());
}

QTEST_MAIN(TestBadHomeFiles)
#include "tst_bad_homefiles.moc"
