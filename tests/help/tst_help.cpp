// SPDX-License-Identifier: MIT
// The help viewer's scroll to the caller's section, and the editor's load and save.
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "help/CorvaneControlHelpEdit.h"
#include "help/CorvaneHelp.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

using namespace corvane;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;

namespace {

QByteArray helpLines(int count, const QMap<int, QByteArray>& special) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += special.value(i, "line " + QByteArray::number(i)) + "\r\n";
    return bytes;
}

// The row under a point just inside the viewport's top-left corner is the topmost row shown;
// indexAt gives an invalid index, so row -1, when no item lies there.
int firstVisibleRow(const QListWidget* list) {
    return list->indexAt(QPoint(2, 2)).row();
}

} // namespace

// Qt Test runs each private slot as a test, feeding each one that has a matching _data slot once
// per data row.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void viewer_scrollsToLastLineHoldingMarker_data();
    void viewer_scrollsToLastLineHoldingMarker();
    void viewer_missingHelpFileShowsTheProgramsOwnHelpAtEachMarker_data();
    void viewer_missingHelpFileShowsTheProgramsOwnHelpAtEachMarker();
    void viewer_secondTopicWhileOpenScrollsAgain();

    void editor_roundTripIsByteForByte_data();
    void editor_roundTripIsByteForByte();
    void editor_windows1252FileShowsItsLettersAndSavesByteForByte();
    void editor_typedTextSavesInTheFileCodePage_data();
    void editor_typedTextSavesInTheFileCodePage();
    void editor_textWindows1252CannotHoldAsksBeforeSavingAsUtf8();
    void editor_sizeLimit_data();
    void editor_sizeLimit();
    void editor_escapeSaves();
    void editor_returningKeepsUnsavedTextThenReloadsAfterSave();
    void editor_missingFileStartsEmptyAndSaveCreatesIt();
    void editor_saveFailureIsReported();
    // Qt Test calls this after every test function, so no window stays open into the next test.
    void cleanup() { QApplication::closeAllWindows(); }
};

void TestHelp::viewer_scrollsToLastLineHoldingMarker_data() {
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QList<int>>("markerLines");
    QTest::addColumn<int>("expectedTop"); // -1: the list's last page, with the marker line on it
    QTest::newRow("marker on line 57") << 300 << QList<int>{57} << 57;
    QTest::newRow("contents and section: last wins") << 300 << QList<int>{3, 120} << 120;
    // Sixty lines cannot put row 57 at the top, because too few rows follow it to fill a page, so
    // the list can only scroll to its end.
    QTest::newRow("marker near the end shows the last page") << 60 << QList<int>{57} << -1;
    QTest::newRow("no marker shows the first line") << 300 << QList<int>{} << 0;
    // helpLines starts at index 0, so the entry at -1 never reaches the file; this row records an
    // empty topic instead of the Gauges one.
    QTest::newRow("empty marker shows the first line") << 300 << QList<int>{-1} << 0;
}

void TestHelp::viewer_scrollsToLastLineHoldingMarker() {
    QFETCH(int, lineCount);
    QFETCH(QList<int>, markerLines);
    QFETCH(int, expectedTop);
    TestHome home;
    QMap<int, QByteArray> special;
    // Only the {-1} row counts as the empty-marker case; the no-marker row still records the
    // Gauges topic over a file that lacks it.
    const bool emptyMarker = markerLines == QList<int>{-1};
    for (int line : markerLines)
        special[line] = "See ** Gauges ** here";
    home.write(homefile::kHelpText, helpLines(lineCount, special));
    // The topic is recorded before the viewer is shown, because showing is what makes the viewer
    // scroll to it.
    QVERIFY(recordHelpTopic(home.files(), emptyMarker ? QString() : helptopic::kGauges).ok());

    ScriptedDialogs dialogs;
    CorvaneHelp viewer(home.path(), dialogs);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    // Each line of the file is one row, so the final CR LF adds no empty row.
    QCOMPARE(viewer.lstHelp->count(), lineCount);
    if (expectedTop >= 0) {
        QCOMPARE(firstVisibleRow(viewer.lstHelp), expectedTop);
    } else {
        // In the last-page case the scroll bar must sit at its maximum and the marker row's whole
        // rectangle must lie inside the viewport.
        QCOMPARE(viewer.lstHelp->verticalScrollBar()->value(), viewer.lstHelp->verticalScrollBar()->maximum());
        const QRect shown = viewer.lstHelp->visualItemRect(viewer.lstHelp->item(markerLines.last()));
        QVERIFY(viewer.lstHelp->viewport()->rect().contains(shown));
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// One row per help topic, named by its marker. No help file is written, so the viewer falls back
// to the program's own help.
void TestHelp::viewer_missingHelpFileShowsTheProgramsOwnHelpAtEachMarker_data() {
    QTest::addColumn<QString>("marker");
    for (const QString& marker :
         {helptopic::kProgramGuide, helptopic::kGauges, helptopic::kJigs, helptopic::kGaugesReport,
          helptopic::kCalibration, helptopic::kCalibrationRecords, helptopic::kHistory, helptopic::kSetDatabasePath,
          helptopic::kSetLockCharacters, helptopic::kClearLocks, helptopic::kRepairDatabases})
        QTest::newRow(qPrintable(marker)) << marker;
}

void TestHelp::viewer_missingHelpFileShowsTheProgramsOwnHelpAtEachMarker() {
    QFETCH(QString, marker);
    TestHome home;
    QVERIFY(recordHelpTopic(home.files(), marker).ok());
    ScriptedDialogs dialogs;
    CorvaneHelp viewer(home.path(), dialogs);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    // The section's marker line, once (the last line holding a marker is the one shown), followed by its text.
    QStringList lines;
    for (int i = 0; i < viewer.lstHelp->count(); ++i)
        lines << viewer.lstHelp->item(i)->text();
    // The marker occurs on exactly one line of the program's own help, so the last match is also
    // the only one.
    QCOMPARE(lines.filter(marker).size(), 1);
    QCOMPARE(lines.at(viewer.topLine()), marker);
    // The line two after the marker must exist and hold text, so the section has a body and is not
    // the end of the help.
    QVERIFY(viewer.topLine() + 2 < lines.size() && !lines.at(viewer.topLine() + 2).isEmpty());
    // Shown, never written.
    QVERIFY(!home.exists(homefile::kHelpText));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::viewer_secondTopicWhileOpenScrollsAgain() {
    TestHome home;
    // Four hundred lines, with the Gauges marker at row 10 and the Jigs marker at row 200, both
    // far from the last page so each can reach the top.
    home.write(homefile::kHelpText, helpLines(400, {{10, "** Gauges **"}, {200, "** Jigs **"}}));
    ScriptedDialogs dialogs;
    // A second window takes activation away from the viewer, so the second bringForward is a fresh
    // activation.
    QWidget other;
    CorvaneHelp viewer(home.path(), dialogs);
    QVERIFY(recordHelpTopic(home.files(), helptopic::kGauges).ok());
    bringForward(&viewer);
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QCOMPARE(firstVisibleRow(viewer.lstHelp), 10);

    other.show();
    QApplication::setActiveWindow(&other);
    // The new topic is recorded while the viewer stays open; only bringing it forward again moves
    // it from row 10 to row 200.
    QVERIFY(recordHelpTopic(home.files(), helptopic::kJigs).ok());
    bringForward(&viewer);
    QVERIFY(viewer.isActiveWindow());
    QCOMPARE(firstVisibleRow(viewer.lstHelp), 200);
}

void TestHelp::editor_roundTripIsByteForByte_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");
    // Already in the saved form: CR LF endings, an empty last line, leading blanks and a UTF-8
    // letter all come back unchanged.
    const QByteArray crlf("** Corvane Program Guide **\r\n\r\n  indented line\r\nCaf\xc3\xa9\r\n\r\n");
    QTest::newRow("every line ends in CR LF") << crlf << crlf;
    QTest::newRow("no final line end gains one") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF-only file is saved with CR LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    // An empty file loads as one empty line, which saving ends with CR LF.
    QTest::newRow("empty file") << QByteArray() << QByteArray("\r\n");
    // The no-break space stays its two UTF-8 bytes and is not turned into a plain space.
    QTest::newRow("no-break space stays one") << QByteArray("no\xc2\xa0space\r\n") << QByteArray("no\xc2\xa0space\r\n");
}

void TestHelp::editor_roundTripIsByteForByte() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    TestHome home;
    home.write(homefile::kHelpText, file);
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.activate();
    const QString path = home.filePath(homefile::kHelpText);
    // The loaded caption has two spaces before the path.
    QCOMPARE(editor.windowTitle(), QStringLiteral("Help Edit  ") + path);
    QCOMPARE(editor.lblCurrentFile->text(), path);
    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    QCOMPARE(home.read(homefile::kHelpText), saved);
    // After saving, the caption has one space before the path (captured(1) must equal it exactly)
    // and a 12-hour time with a leading zero, for example "Help Edit /h/help.txt - Saved 02:05
    // PM".
    static const QRegularExpression caption(
        QStringLiteral("^Help Edit (.+) - Saved (0[1-9]|1[0-2]):[0-5][0-9] (AM|PM)$"));
    const auto match = caption.match(editor.windowTitle());
    QVERIFY2(match.hasMatch(), qPrintable(editor.windowTitle()));
    QCOMPARE(match.captured(1), path);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

namespace {

// A legacy help file: accented letters, the euro sign, curly quotes, a no-break space and the five bytes that
// Windows-1252 leaves undefined, each a single byte.
const QByteArray kCp1252File("** Corvane Program Guide **\r\n"
                             "Caf\xe9 cr\xe8me \x80 5\r\n"
                             "\x93Gauges\x94 \x96 na\xefve\xa0text\r\n"
                             "odd bytes \x81\x8d\x8f\x90\x9d\r\n");
// The same text as the editor shows it: "\n" between lines and no final line end, with each
// undefined byte paired with the code point of the same number, so it can be written back as that
// byte.
const QString kCp1252Text = QString::fromUtf16(u"** Corvane Program Guide **\n"
                                               u"Caf\u00e9 cr\u00e8me \u20ac 5\n"
                                               u"\u201cGauges\u201d \u2013 na\u00efve\u00a0text\n"
                                               u"odd bytes \u0081\u008d\u008f\u0090\u009d");

// The text area's text with its line ends as "\n", no-break spaces kept (toPlainText() turns them into spaces).
QString shownText(const CorvaneControlHelpEdit& editor) {
    // QTextDocument separates blocks with U+2029, which this turns into "\n".
    return editor.TextDisplay->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// Inserting at the cursor marks the document modified, as typing does; setPlainText would replace
// the text instead.
void typeAtEnd(CorvaneControlHelpEdit& editor, const QString& text) {
    editor.TextDisplay->moveCursor(QTextCursor::End);
    editor.TextDisplay->insertPlainText(text);
}

} // namespace

void TestHelp::editor_windows1252FileShowsItsLettersAndSavesByteForByte() {
    TestHome home;
    home.write(homefile::kHelpText, kCp1252File);
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.activate();
    // The letters show as Windows-1252 decodes them, not as UTF-8 would.
    QCOMPARE(shownText(editor), kCp1252Text);
    editor.cmdSave->click();
    // The undefined bytes and the final CR LF are written back exactly.
    QCOMPARE(home.read(homefile::kHelpText), kCp1252File);
    QVERIFY(editor.windowTitle().contains(QStringLiteral(" - Saved ")));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_typedTextSavesInTheFileCodePage_data() {
    QTest::addColumn<QByteArray>("file"); // null: no help file yet
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    // The typed text starts with "\n", so it lands on a new last line; in UTF-8 the euro sign and
    // the arrow take three bytes each.
    QTest::newRow("UTF-8 file stays UTF-8") << QByteArray("Caf\xc3\xa9\r\n") << QString::fromUtf16(u"\n\u20ac \u2192")
                                            << QByteArray("Caf\xc3\xa9\r\n\xe2\x82\xac \xe2\x86\x92\r\n");
    // Each typed letter has a Windows-1252 byte: the euro sign 0x80, ü 0xFC, Ÿ 0x9F.
    QTest::newRow("Windows-1252 file stays Windows-1252")
        << QByteArray("Caf\xe9\r\n") << QString::fromUtf16(u"\n\u20ac \u00fc \u0178")
        << QByteArray("Caf\xe9\r\n\x80 \xfc \x9f\r\n");
    QTest::newRow("new file is UTF-8") << QByteArray() << QString::fromUtf16(u"Caf\u00e9")
                                       << QByteArray("Caf\xc3\xa9\r\n");
}

void TestHelp::editor_typedTextSavesInTheFileCodePage() {
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    TestHome home;
    // Here a null array means no file at all, whereas the round-trip test writes the same null
    // array as an empty file.
    if (!file.isNull())
        home.write(homefile::kHelpText, file);
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.activate();
    typeAtEnd(editor, typed);
    editor.cmdSave->click();
    // Without a file the editor starts from the program's own help, so only the start and the
    // appended end are checked.
    if (file.isNull()) {
        // Typed after the program's own help, which the editor starts from.
        QVERIFY(home.read(homefile::kHelpText).startsWith("** Corvane Program Guide **\r\n"));
        QVERIFY(home.read(homefile::kHelpText).endsWith(saved));
    } else {
        QCOMPARE(home.read(homefile::kHelpText), saved);
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_textWindows1252CannotHoldAsksBeforeSavingAsUtf8() {
    TestHome home;
    home.write(homefile::kHelpText, kCp1252File);
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.activate();
    // Every character here except the euro sign has no Windows-1252 byte; the arrow is typed twice
    // and the face lies outside the 16-bit range.
    const QString typed = QString::fromUtf16(u"\n\u2192 \u65e5\u672c \u2192 \U0001F600 \u20ac");
    typeAtEnd(editor, typed);

    // No: nothing is written, and the text stays in the editor, still unsaved.
    dialogs.answer(Answer::No);
    editor.cmdSave->click();
    const Message& asked = dialogs.lastMessage();
    QCOMPARE(asked.buttons, Buttons::YesNo);
    QCOMPARE(asked.icon, Icon::Exclamation);
    QCOMPARE(asked.defaultButton, std::optional<Answer>(Answer::No));
    QCOMPARE(asked.title, QStringLiteral("Help Edit"));
    // Each character that cannot be held is listed once, in order, with its code point: the second
    // arrow is skipped, the face is a single U+1F600 entry, and the euro sign is not listed.
    QVERIFY2(asked.text.contains(QString::fromUtf16(u"\u2192 (U+2192), \u65e5 (U+65E5), \u672c (U+672C), "
                                                    u"\U0001F600 (U+1F600)\n")),
             qPrintable(asked.text));
    QVERIFY(asked.text.contains(QStringLiteral("Windows-1252")));
    QVERIFY(asked.text.contains(QStringLiteral("UTF-8")));
    QCOMPARE(home.read(homefile::kHelpText), kCp1252File);
    QCOMPARE(shownText(editor), kCp1252Text + typed);
    // After No the text stays unsaved, so leaving or returning does not drop it.
    QVERIFY(editor.TextDisplay->document()->isModified());
    QVERIFY(!editor.windowTitle().contains(QStringLiteral("Saved")));

    // Yes: the whole file is written in UTF-8, and stays UTF-8 from then on without asking again.
    dialogs.answer(Answer::Yes);
    editor.cmdSave->click();
    // Two messages in all: the one answered No and the one answered Yes.
    QCOMPARE(dialogs.messageTexts().size(), 2);
    // The whole text, with Windows-1252 letters such as é now multi-byte, "\n" turned into CR LF
    // and a final CR LF added.
    const QByteArray utf8 = QString(kCp1252Text + typed).replace(u'\n', QStringLiteral("\r\n")).toUtf8() + "\r\n";
    QCOMPARE(home.read(homefile::kHelpText), utf8);
    QVERIFY(!editor.TextDisplay->document()->isModified());
    typeAtEnd(editor, QString::fromUtf16(u"\u2192"));
    editor.cmdSave->click();
    // The arrow joins the last line, so the final CR LF is cut and written again after the arrow's
    // three bytes.
    QCOMPARE(home.read(homefile::kHelpText), utf8.chopped(2) + "\xe2\x86\x92\r\n");
    // Activation reads the file again, now decoded as UTF-8.
    editor.activate();
    QCOMPARE(shownText(editor), kCp1252Text + typed + QString::fromUtf16(u"\u2192"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_sizeLimit_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("loads");
    // The limit is the byte count of the file: 65000 loads and one byte more is refused.
    QTest::newRow("65000 bytes loads") << 65000 << true;
    QTest::newRow("65001 bytes is refused") << 65001 << false;
}

void TestHelp::editor_sizeLimit() {
    QFETCH(int, size);
    QFETCH(bool, loads);
    TestHome home;
    QByteArray file;
    // Whole 64-byte lines (62 letters plus CR LF) go in until the size is reached; for 65000 that
    // is 1016 lines, or 65024 bytes.
    while (file.size() < size)
        file += QByteArray(62, 'h') + "\r\n";
    // Cutting to size minus 2 and adding CR LF makes the file exactly size bytes and ends it with
    // a line end: 64998 + 2 = 65000.
    file.truncate(size - 2);
    file += "\r\n";
    QCOMPARE(file.size(), size);
    home.write(homefile::kHelpText, file);

    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    // Text set before loading shows that a refused file leaves the text area as it was.
    editor.TextDisplay->setPlainText(QStringLiteral("text typed before"));
    // The answer is queued before activate, because the refusal message appears during it.
    if (!loads)
        dialogs.answerOk();
    editor.activate();
    if (loads) {
        QVERIFY(editor.TextDisplay->toPlainText().startsWith(QByteArray(62, 'h')));
        CORVANE_VERIFY_DIALOGS(dialogs);
        return;
    }
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("The file is too large to open."));
    QCOMPARE(editor.TextDisplay->toPlainText(), QStringLiteral("text typed before"));
    // Neither "Save" nor Escape may now write the text area over the file it does not hold.
    dialogs.answerOk(2);
    editor.cmdSave->click();
    QTest::keyClick(editor.TextDisplay, Qt::Key_Escape);
    QCOMPARE(home.read(homefile::kHelpText), file);
    // Three messages: the refusal plus one each for Save and Escape.
    QCOMPARE(dialogs.messageTexts().size(), 3);
    QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("not saved")));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_escapeSaves() {
    TestHome home;
    home.write(homefile::kHelpText, "old\r\n");
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(editor.TextDisplay->toPlainText(), QStringLiteral("old"));
    editor.TextDisplay->setFocus();
    // Ctrl+End puts the cursor after the last letter, so the typing is appended.
    QTest::keyClick(editor.TextDisplay, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor.TextDisplay, QStringLiteral(" and new"));
    QTest::keyClick(editor.TextDisplay, Qt::Key_Escape);
    // Escape saves, writing the line with a CR LF ending.
    QCOMPARE(home.read(homefile::kHelpText), QByteArray("old and new\r\n"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_returningKeepsUnsavedTextThenReloadsAfterSave() {
    TestHome home;
    home.write(homefile::kHelpText, "old\r\n");
    ScriptedDialogs dialogs;
    QWidget other;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    other.show();
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.TextDisplay->setFocus();
    QTest::keyClick(editor.TextDisplay, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor.TextDisplay, QStringLiteral(" typed"));
    QApplication::setActiveWindow(&other);
    // Returning while edits are unsaved keeps the typed text instead of reading the file again.
    QApplication::setActiveWindow(&editor);
    QCOMPARE(editor.TextDisplay->toPlainText(), QStringLiteral("old typed"));

    editor.cmdSave->click();
    // The file is changed on disk after the save, so nothing in the editor is unsaved any more.
    home.write(homefile::kHelpText, "changed on disk\r\n");
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&editor);
    // With nothing unsaved, activation reads the changed file.
    QCOMPARE(editor.TextDisplay->toPlainText(), QStringLiteral("changed on disk"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_missingFileStartsEmptyAndSaveCreatesIt() {
    TestHome home;
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.show();
    QApplication::setActiveWindow(&editor);
    // The program's own help to start from; Escape writes nothing of it, unchanged.
    QVERIFY(editor.TextDisplay->toPlainText().startsWith(helptopic::kProgramGuide));
    QTest::keyClick(&editor, Qt::Key_Escape);
    QVERIFY(!home.exists(homefile::kHelpText));
    // Changed, or saved with the button, it is the user's and goes into the home folder.
    editor.TextDisplay->setFocus();
    // Ctrl+Home puts the typing before the program's own help.
    QTest::keyClick(editor.TextDisplay, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor.TextDisplay, QStringLiteral("Shop notes"));
    QTest::keyClick(editor.TextDisplay, Qt::Key_Return);
    QTest::keyClick(editor.TextDisplay, Qt::Key_Escape);
    QVERIFY(home.read(homefile::kHelpText).startsWith("Shop notes\r\n** Corvane Program Guide **\r\n"));
    QVERIFY(QFile::remove(home.filePath(homefile::kHelpText)));
    // The file has been deleted, so activation starts again from the program's own help.
    editor.activate();
    // The Save button writes even unchanged text.
    editor.cmdSave->click();
    QVERIFY(home.read(homefile::kHelpText).startsWith("** Corvane Program Guide **\r\n"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestHelp::editor_saveFailureIsReported() {
    TestHome home;
    home.write(homefile::kHelpText, "old\r\n");
    ScriptedDialogs dialogs;
    CorvaneControlHelpEdit editor(home.path(), dialogs);
    editor.activate();
    // The help file replaced by a folder: the save cannot land.
    QVERIFY(QFile::remove(home.filePath(homefile::kHelpText)));
    // A folder under the help file's name makes the write fail.
    QVERIFY(QDir(home.path()).mkdir(homefile::kHelpText));
    dialogs.answerOk();
    editor.cmdSave->click();
    // The failure message names the path that could not be written.
    QVERIFY(dialogs.lastMessage().text.contains(home.filePath(homefile::kHelpText)));
    QVERIFY(!editor.windowTitle().contains(QStringLiteral("Saved")));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// QTEST_MAIN creates the QApplication and runs every test slot.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
