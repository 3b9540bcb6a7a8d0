// SPDX-License-Identifier: MIT
// Text in the two code pages a file is read and written in: the system's (UTF-8) and Windows-1252.
#include "common/TestHome.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace corvane;
using corvane::test::TestHome;
using textfile::CodePage;

// Each private slot runs as one test case, and a slot ending in _data supplies the rows for the
// slot of the same name. Neither file nor pipe is created outside the TestHome folder.
class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void decodeText_tellsTheCodePage_data();
    void decodeText_tellsTheCodePage();
    void windows1252_everyByteWritesBackAsItself();
    void unencodable_data();
    void unencodable();
    void writeLines_refusesTextTheCodePageCannotHold();
    void namedPipe_neitherReadNorReplaced();
};

// Bytes that form valid UTF-8, including the empty buffer and pure ASCII, are taken as the system
// code page. Anything else falls back to Windows-1252.
void TestTextFile::decodeText_tellsTheCodePage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CodePage>("codePage");
    QTest::newRow("empty") << QByteArray() << CodePage::System;
    QTest::newRow("ASCII") << QByteArray("Gauges\r\n") << CodePage::System;
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac") << CodePage::System;
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 \x80") << CodePage::Windows1252;
    // The lead byte 0xC3 ends the buffer with no continuation byte after it, so the buffer as a
    // whole is not valid UTF-8 and is read as Windows-1252.
    QTest::newRow("UTF-8 cut short") << QByteArray("Caf\xc3") << CodePage::Windows1252;
}

void TestTextFile::decodeText_tellsTheCodePage() {
    QFETCH(QByteArray, bytes);
    QFETCH(CodePage, codePage);
    const textfile::Decoded decoded = textfile::decodeText(bytes);
    QCOMPARE(decoded.codePage, codePage);
    // Encoding the decoded text in the code page that was detected must give back the exact input
    // bytes, so a read followed by a write changes nothing.
    QCOMPARE(textfile::encode(decoded.text, decoded.codePage), bytes);
}

// A buffer of all 256 byte values is not valid UTF-8. Each byte must decode to exactly one UTF-16
// unit, the undefined bytes included, and every one must encode back to itself.
void TestTextFile::windows1252_everyByteWritesBackAsItself() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    const textfile::Decoded decoded = textfile::decodeText(bytes);
    QCOMPARE(decoded.codePage, CodePage::Windows1252);
    QCOMPARE(decoded.text.size(), 256);
    QVERIFY(textfile::unencodable(decoded.text, CodePage::Windows1252).isEmpty());
    QCOMPARE(textfile::encode(decoded.text, CodePage::Windows1252), bytes);
}

// Rows give the code points a code page cannot hold. Each is listed once, in the order it first
// appears.
void TestTextFile::unencodable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<CodePage>("codePage");
    QTest::addColumn<QList<char32_t>>("missing");
    const auto windows = CodePage::Windows1252;
    QTest::newRow("Latin-1 letters, euro and quotes")
        << QString::fromUtf16(u"\u00e9\u00ff\u20ac\u201c\u0178\u00a0") << windows << QList<char32_t>{};
    QTest::newRow("controls of the undefined bytes")
        << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d") << windows << QList<char32_t>{};
    // U+0080 is not the euro sign: writing it as byte 0x80 would read back as one.
    QTest::newRow("controls that have no byte")
        << QString::fromUtf16(u"\u0080\u0099") << windows << QList<char32_t>{0x80, 0x99};
    // The arrow appears twice in the text but is reported once, ahead of the later character.
    QTest::newRow("each once, in order") << QString::fromUtf16(u"a\u2192\u65e5\u2192") << windows
                                         << QList<char32_t>{0x2192, 0x65e5};
    // The character takes two UTF-16 units but is reported as a single code point.
    QTest::newRow("a character outside the BMP is one")
        << QString::fromUtf16(u"\U0001F600") << windows << QList<char32_t>{0x1F600};
    QTest::newRow("UTF-8 holds them all")
        << QString::fromUtf16(u"\u2192\u65e5\U0001F600\u0080") << CodePage::System << QList<char32_t>{};
    // A lone surrogate cannot be written even in UTF-8, so UTF-8 does not hold every string.
    QTest::newRow("a lone surrogate, UTF-8") << QString(QChar(0xd800)) << CodePage::System << QList<char32_t>{0xd800};
    QTest::newRow("a lone surrogate, Windows-1252") << QString(QChar(0xd800)) << windows << QList<char32_t>{0xd800};
}

void TestTextFile::unencodable() {
    QFETCH(QString, text);
    QFETCH(CodePage, codePage);
    QFETCH(QList<char32_t>, missing);
    QCOMPARE(textfile::unencodable(text, codePage), missing);
}

// The file starts with known bytes, so a refused write can be shown to leave it exactly as it was.
void TestTextFile::writeLines_refusesTextTheCodePageCannotHold() {
    TestHome home;
    home.write(homefile::kHelpText, "Caf\xe9\r\n");
    const QString path = home.filePath(homefile::kHelpText);
    const Outcome refused = textfile::writeLines(path, {QString::fromUtf16(u"\u2192")}, CodePage::Windows1252);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.problem().text.contains(path), qPrintable(refused.problem().text));
    // The refusal comes before anything reaches the file.
    QCOMPARE(home.read(homefile::kHelpText), QByteArray("Caf\xe9\r\n"));
    QVERIFY(textfile::writeLines(path, {QString::fromUtf16(u"\u2192")}, CodePage::System).ok());
    // The same line written in UTF-8 is ended with CR LF, as the expected bytes show.
    QCOMPARE(home.read(homefile::kHelpText), QByteArray("\xe2\x86\x92\r\n"));
}

// A named pipe sits where the help text file would be.
void TestTextFile::namedPipe_neitherReadNorReplaced() {
    TestHome home;
    const QString path = home.filePath(homefile::kHelpText);
    const corvane::test::NamedPipe pipe(path);
    // Never opened: a pipe's writer could answer with anything, or never.
    QVERIFY(!textfile::readLines(path).has_value());
    QCOMPARE(textfile::readFirstLine(path), QString());
    QFile file;
    QVERIFY(!textfile::openForReading(file, path));
    // Not replaced by a file either.
    const Outcome written = textfile::writeLines(path, {QStringLiteral("text")});
    QVERIFY(!written.ok());
    QVERIFY2(written.problem().text.contains(path) && written.problem().text.contains(QLatin1String("named pipe")),
             qPrintable(written.problem().text));
    // The pipe must still exist, and it must be the only entry in the folder: no temporary or
    // replacement file is left beside it.
    QVERIFY(pipe.isThere());
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{homefile::kHelpText});
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
