// SPDX-License-Identifier: MIT
// The home folder's single-line files and the rule that finds the register file.
#include "common/TestHome.h"
#include "platform/HomeFiles.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <optional>
#include <unistd.h>

using namespace corvane;
using corvane::test::TestHome;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void resolveDatabasePath_data();
    void resolveDatabasePath();
    void readFirstLine_data();
    void readFirstLine();
    void readFirstLine_hugeFileReadsOnlyItsStart();
    void writeSingleLine_writesValueAndCrLf_data();
    void writeSingleLine_writesValueAndCrLf();
    void writeSingleLine_failureNamesFileAndKeepsOldOne();
    void missingOrEmptySettings_readAsDefaults();
    void notRegularSettings_toldNeverOpened_data();
    void notRegularSettings_toldNeverOpened();
    void homeFolder_doesNotFollowWorkingDirectory();
};

// Paths that start with a drive letter, a double slash or backslash, or a single slash are used
// unchanged. Anything else, even a lone colon, is joined to the home folder. An empty line or file
// gives the default Corvane.mdb, and only the first line counts.
void TestSettings::resolveDatabasePath_data() {
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<bool>("joined"); // joined to the home folder, else used unchanged
    QTest::addColumn<QString>("location");
    // clang-format off
    QTest::newRow("relative default") << QByteArray("Corvane.mdb\r\n") << true << "Corvane.mdb";
    QTest::newRow("relative subfolder") << QByteArray("data/Corvane.mdb\r\n") << true << "data/Corvane.mdb";
    QTest::newRow("drive letter") << QByteArray("C:\\Shop\\Corvane.mdb\r\n") << false << "C:\\Shop\\Corvane.mdb";
    QTest::newRow("network path") << QByteArray("\\\\server\\share\\Corvane.mdb\r\n") << false
                                  << "\\\\server\\share\\Corvane.mdb";
    QTest::newRow("network path, slashes") << QByteArray("//server/share/Corvane.mdb\r\n") << false
                                           << "//server/share/Corvane.mdb";
    QTest::newRow("absolute unix path") << QByteArray("/srv/shop/Corvane.mdb\r\n") << false << "/srv/shop/Corvane.mdb";
    QTest::newRow("one character") << QByteArray("x\r\n") << true << "x";
    QTest::newRow("one colon") << QByteArray(":\r\n") << true << ":";
    QTest::newRow("empty line reads as default") << QByteArray("\r\n") << true << "Corvane.mdb";
    QTest::newRow("empty file reads as default") << QByteArray() << true << "Corvane.mdb";
    QTest::newRow("second line ignored") << QByteArray("Shop.mdb\r\nC:\\Other.mdb\r\n") << true << "Shop.mdb";
    // clang-format on
}

void TestSettings::resolveDatabasePath() {
    QFETCH(QByteArray, fileBytes);
    QFETCH(bool, joined);
    QFETCH(QString, location);
    TestHome home;
    home.write(homefile::kDatabaseLocation, fileBytes);
    // Joined paths use the platform separator between the home folder and the line.
    const QString expected = joined ? home.path() + QDir::separator() + location : location;
    QCOMPARE(home.files().ResolveDatabasePath(), expected);
}

// CR LF, LF and CR each end the line. Valid UTF-8 is read as UTF-8, while other bytes are read as
// windows-1252 (so 0x80 becomes U+20AC), and NUL is kept.
void TestSettings::readFirstLine_data() {
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("CR LF, several lines") << QByteArray("ABC\r\nDEF\r\n") << "ABC";
    QTest::newRow("LF only") << QByteArray("ABC\nDEF\n") << "ABC";
    QTest::newRow("CR only") << QByteArray("ABC\rDEF") << "ABC";
    QTest::newRow("no line end") << QByteArray("ABC") << "ABC";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9\r\n") << QString::fromUtf8("Caf\xc3\xa9");
    QTest::newRow("legacy windows-1252") << QByteArray("\x93Shop\x94 \xe9\r\n")
                                         << QString::fromUtf8("\xe2\x80\x9cShop\xe2\x80\x9d \xc3\xa9");
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x80", 5)
                            << QString::fromUtf16(u"\u0000\u0001\u00ff\u00fe\u20ac", 5);
}

void TestSettings::readFirstLine() {
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, line);
    TestHome home;
    home.write(homefile::kLockReference, fileBytes);
    QCOMPARE(home.files().ReadFirstLine(homefile::kLockReference), line);
}

// The 20 MiB tail after the first line is never needed to return "AB". A 1 MiB line with no end is
// cut to at most 64 KiB.
void TestSettings::readFirstLine_hugeFileReadsOnlyItsStart() {
    TestHome home;
    home.write(homefile::kLockReference, QByteArray("AB\r\n") + QByteArray(20 * 1024 * 1024, 'x'));
    QCOMPARE(home.files().ReadFirstLine(homefile::kLockReference), QStringLiteral("AB"));
    home.write(homefile::kLockReference, QByteArray(1024 * 1024, 'y'));
    QVERIFY(home.files().ReadFirstLine(homefile::kLockReference).size() <= 64 * 1024);
}

void TestSettings::writeSingleLine_writesValueAndCrLf_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("value") << "Corvane.mdb" << QByteArray("Corvane.mdb\r\n");
    QTest::newRow("empty value leaves only a line end") << "" << QByteArray("\r\n");
    QTest::newRow("marker") << "** Gauges **" << QByteArray("** Gauges **\r\n");
}

void TestSettings::writeSingleLine_writesValueAndCrLf() {
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    TestHome home;
    // The older, longer two-line content must be replaced whole, leaving no tail behind the new
    // value.
    home.write(homefile::kDatabaseLocation, "an older, longer value\r\nand a second line\r\n");
    QVERIFY(home.files().WriteSingleLine(homefile::kDatabaseLocation, value).ok());
    QCOMPARE(home.read(homefile::kDatabaseLocation), bytes);
}

void TestSettings::writeSingleLine_failureNamesFileAndKeepsOldOne() {
    TestHome home;
    // A folder where the file should be: no write can replace it.
    QVERIFY(QDir(home.path()).mkdir(homefile::kLockReference));
    const Outcome blocked = home.files().WriteSingleLine(homefile::kLockReference, QStringLiteral("7"));
    QVERIFY(!blocked.ok());
    // The problem text names the full path of the file that could not be written.
    QVERIFY2(blocked.problem().text.contains(home.filePath(homefile::kLockReference)),
             qPrintable(blocked.problem().text));

    // Root ignores folder permissions, so the read-only half cannot be shown under it.
    if (::geteuid() == 0)
        QSKIP("the rest needs a folder that the user cannot write to; root can write anywhere");
    home.write(homefile::kDatabaseLocation, "Old.mdb\r\n");
    // Without write permission on the home folder the file cannot be replaced. Permissions are
    // restored before any check, since a failing QVERIFY returns at once and TestHome still has to
    // remove the folder.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::ExeOwner);
    const Outcome readOnly = home.files().WriteSingleLine(homefile::kDatabaseLocation, QStringLiteral("New.mdb"));
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!readOnly.ok());
    QVERIFY(readOnly.problem().text.contains(homefile::kDatabaseLocation));
    // The failed write leaves the old content as it was.
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("Old.mdb\r\n"));
}

void TestSettings::missingOrEmptySettings_readAsDefaults() {
    TestHome home;
    // A missing location reads as Corvane.mdb, and a missing or empty lock reference reads as "1".
    QCOMPARE(home.files().databaseLocationLine(), QStringLiteral("Corvane.mdb"));
    QCOMPARE(home.files().lockReference(), QStringLiteral("1"));
    home.write(homefile::kLockReference, "\r\n");
    QCOMPARE(home.files().lockReference(), QStringLiteral("1"));
    home.write(homefile::kLockReference, "AB\r\n");
    QCOMPARE(home.files().lockReference(), QStringLiteral("AB"));
}

// A settings file that is something else than a file is not taken for a missing one (which reads as the default):
// the check tells why it cannot be used, and it is neither opened (a pipe would hold the program) nor replaced.
void TestSettings::notRegularSettings_toldNeverOpened_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe"); // a named pipe, else a folder
    QTest::addColumn<QString>("told");
    const QString location = QStringLiteral("The register's location cannot be read from");
    const QString lock = QStringLiteral("The lock reference cannot be read from");
    QTest::newRow("location, a named pipe") << homefile::kDatabaseLocation << true << location;
    QTest::newRow("location, a folder") << homefile::kDatabaseLocation << false << location;
    QTest::newRow("lock reference, a named pipe") << homefile::kLockReference << true << lock;
    QTest::newRow("lock reference, a folder") << homefile::kLockReference << false << lock;
}

void TestSettings::notRegularSettings_toldNeverOpened() {
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    QFETCH(QString, told);
    TestHome home;
    const QString path = home.filePath(file);
    // The named pipe lives only as long as this optional, so it is made only for the pipe rows.
    std::optional<corvane::test::NamedPipe> namedPipe;
    if (pipe)
        namedPipe.emplace(path);
    else
        QVERIFY(QDir(home.path()).mkdir(file));
    // HomeFiles is built after the odd entry exists, so its checks meet it.
    const HomeFiles files = home.files();

    const bool isLocation = file == homefile::kDatabaseLocation;
    const Result<QString> read = isLocation ? files.checkedDatabasePath() : files.checkedLockReference();
    QVERIFY(!read.ok());
    const QString problem = read.problem().text;
    QVERIFY2(problem.startsWith(told) && problem.contains(path) &&
                 problem.contains(pipe ? QLatin1String("named pipe") : QLatin1String("folder")),
             qPrintable(problem));
    // unreadableSetting gives the same text that the check returned.
    QCOMPARE(files.unreadableSetting(file), problem);
    // The other settings file, missing, is still its default.
    const Result<QString> other = isLocation ? files.checkedLockReference() : files.checkedDatabasePath();
    QVERIFY(other.ok());
    // A missing location resolves to the default database file joined to the home folder.
    QCOMPARE(*other, isLocation ? QStringLiteral("1") : home.filePath(homefile::kDefaultDatabase));
    QCOMPARE(files.ReadFirstLine(file), QString()); // "fed" would tell that the pipe was opened

    const Outcome written = files.WriteSingleLine(file, QStringLiteral("X"));
    QVERIFY(!written.ok());
    QVERIFY2(written.problem().text.contains(path), qPrintable(written.problem().text));
    // The odd entry must still be there after the refused write.
    QVERIFY(pipe ? namedPipe->isThere() : QFileInfo(path).isDir());
}

void TestSettings::homeFolder_doesNotFollowWorkingDirectory() {
    TestHome first;
    TestHome second;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(first.path()));
    // The working directory is captured while it is first. Changing it afterwards must not move
    // homeFolder.
    const HomeFiles files(HomeFiles::captureWorkingDirectory());
    QVERIFY(QDir::setCurrent(second.path()));
    // Compared canonically, since the temporary folder's path may be reached through a link.
    QCOMPARE(QDir(files.homeFolder()).canonicalPath(), QDir(first.path()).canonicalPath());
    QDir::setCurrent(before);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
