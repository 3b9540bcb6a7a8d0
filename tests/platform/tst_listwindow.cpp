// SPDX-License-Identifier: MIT
// The list windows' Print and Export: what the user is told when the printer, the file, the code page or the read
// fails, and that a failed export writes nothing.
#include "common/ScriptedDialogs.h"
#include "platform/CsvText.h"
#include "platform/ListWindow.h"
#include "platform/PagePrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

using namespace corvane;
using namespace corvane::test;

namespace {

// Built once through a function-local static and shared by every case. The header texts Name and
// Value come out as the first line of an exported file.
const CsvTable& table() {
    static const CsvTable csv{{QStringLiteral("Name"), QStringLiteral("Value")}, {}, {}};
    return csv;
}

// A printer that cannot begin a job, as when none is installed.
class RefusingPrinter final : public PagePrinter {
public:
    // Refuses at the very first step, with a text that the tests expect to reach the user's
    // message box word for word.
    Outcome begin(const QString&) override { return Outcome::failure(QStringLiteral("There is no printer.")); }
    Outcome newPage() override { return {}; }
    Outcome end() override { return {}; }
    // Nothing may paint once begin has failed. Reaching this ends the whole test run instead of
    // drawing into nothing.
    QPainter& painter() override { std::abort(); }
    QRectF pageArea() const override { return {}; }
};

// The lines given, then the outcome of the read.
ListLines linesThen(const QList<QStringList>& lines, const Outcome& outcome, int* asked = nullptr) {
    // Returns a ListLines callable that hands each given line to the consumer in order, then
    // returns the fixed outcome. The outcome is the same whether every line was taken or the
    // consumer stopped early. When asked is given, it is raised once for each read, so a test can
    // prove that the read never started.
    return [lines, outcome, asked](const std::function<bool(const QStringList&)>& line) {
        if (asked)
            ++*asked;
        for (const QStringList& texts : lines) {
            // A consumer returning false stops the feed here. The remaining lines are skipped, and
            // the outcome below is still returned.
            if (!line(texts))
                break;
        }
        return outcome;
    };
}

// The title "List" and the template "Not written to %1: %2" are what a failed export is expected
// to show. %1 is the path and %2 is the first fields of the lines that failed.
ExportedList exported(const QString& folder) {
    return {QStringLiteral("List.csv"), folder,  QStringLiteral("Export List"),
            QStringLiteral("List"),     table(), QStringLiteral("Not written to %1: %2")};
}

} // namespace

class TestListWindow : public QObject {
    Q_OBJECT
private slots:
    void export_writesTheLinesAsRead();
    void export_textTheCodePageCannotHold_toldByFirstFieldsAndNothingWritten();
    void export_failedRead_handedBackAndNothingWritten();
    void print_printerRefusing_toldAndNothingRead();
    void print_failedRead_handedBack();
};

// Each field is followed by a comma and each line ends in CR LF. The header line comes first, so
// one data line gives "Name,Value,\r\na,1,\r\n".
void TestListWindow::export_writesTheLinesAsRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("List.csv"));
    ScriptedDialogs dialogs;
    dialogs.answerSaveFile(path);
    const Outcome read = exportList(dialogs, exported(dir.path()),
                                    linesThen({{QStringLiteral("a"), QStringLiteral("1")}}, Outcome::success()));
    QVERIFY(read.ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Name,Value,\r\na,1,\r\n"));
    // Checks that every queued answer (here only the save path) was used.
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestListWindow::export_textTheCodePageCannotHold_toldByFirstFieldsAndNothingWritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("List.csv"));
    ScriptedDialogs dialogs;
    // The save path is answered first and the message box that tells of the failure second, in the
    // order they are shown.
    dialogs.answerSaveFile(path).answerOk();
    // A lone surrogate is the one character no code page holds, UTF-8 included.
    const QString lone = QStringLiteral("x") + QChar(0xD800);
    // Lines a and c both hold a character the code page cannot write, and b does not. The message
    // is expected to list only "a, c", joined by comma and space, with the path in native
    // separators.
    const Outcome read = exportList(
        dialogs, exported(dir.path()),
        linesThen(
            {{QStringLiteral("a"), lone}, {QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("c"), lone}},
            Outcome::success()));
    // The read itself succeeded, so ok comes back. The encoding failure is told through the
    // message box, not through the outcome.
    QVERIFY(read.ok());
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("Not written to %1: a, c").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(dialogs.lastMessage().title, QStringLiteral("List"));
    // Once one line cannot be written, the whole file is given up: no partial file with only line
    // b is left.
    QVERIFY(!QFile::exists(path));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestListWindow::export_failedRead_handedBackAndNothingWritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("List.csv"));
    ScriptedDialogs dialogs;
    // Only the save path is armed, so any message box shown for the failed read would fail the
    // case.
    dialogs.answerSaveFile(path);
    // Told by the window, which knows how to tell a store's problem: nothing here.
    const Outcome read =
        exportList(dialogs, exported(dir.path()),
                   linesThen({{QStringLiteral("a"), QStringLiteral("1")}}, Outcome::failure(QStringLiteral("gone"))));
    // The read's failure comes back unchanged, text included, for the caller to tell.
    QVERIFY(!read.ok());
    QCOMPARE(read.problem().text, QStringLiteral("gone"));
    QVERIFY(!QFile::exists(path));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestListWindow::print_printerRefusing_toldAndNothingRead() {
    RefusingPrinter printer;
    ScriptedDialogs dialogs;
    dialogs.answerOk();
    int asked = 0;
    // The printer refuses before any line is wanted, so the user gets the printer's own text and
    // the read is never started (asked stays 0). The outcome is ok because no read failed.
    const Outcome read = printList(
        printer, dialogs, {QStringLiteral("List"), QStringLiteral("all"), {{10, false}}, {QStringLiteral("Name")}},
        linesThen({{QStringLiteral("a")}}, Outcome::success(), &asked));
    QVERIFY(read.ok());
    QCOMPARE(asked, 0);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("There is no printer."));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestListWindow::print_failedRead_handedBack() {
    QTemporaryDir dir;
    // A printer that does begin, so the read is reached. jobsBegun shows that exactly one job was
    // started before the read failed.
    PdfPagePrinter printer(dir.filePath(QStringLiteral("list.pdf")));
    // No answers are armed: a failed read is expected to be handed back without any message box.
    ScriptedDialogs dialogs;
    const Outcome read = printList(
        printer, dialogs, {QStringLiteral("List"), QStringLiteral("all"), {{10, false}}, {QStringLiteral("Name")}},
        linesThen({{QStringLiteral("a")}}, Outcome::failure(QStringLiteral("gone"))));
    QVERIFY(!read.ok());
    QCOMPARE(read.problem().text, QStringLiteral("gone"));
    QCOMPARE(printer.jobsBegun(), 1);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
