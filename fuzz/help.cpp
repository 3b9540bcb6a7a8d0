// SPDX-License-Identifier: MIT
// The help file and its marker: any bytes in both. The viewer shows every line of the file from the last one that
// holds the marker; the editor loads the file and saves it back as the lines it read, in the code page it read
// them in, with CR LF line ends.

#include "FuzzInput.h"
#include "help/CorvaneControlHelpEdit.h"
#include "help/CorvaneHelp.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

using namespace corvane;

namespace {

// Answers every prompt with No (or nothing) and counts the messages.
class QuietDialogs final : public Dialogs {
public:
    Answer message(const Message&) override {
        ++messages;
        return Answer::No;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(const FileRequest&) override { return {}; }
    QString saveFile(const FileRequest&) override { return {}; }
    PauseAnswer pause(const QString&, QWidget*, const QRect&) override {
        ++messages;
        return PauseAnswer::Stop;
    }
    int messages = 0;
};

struct Help {
    Help() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_help";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        viewer = std::make_unique<CorvaneHelp>(home.path(), dialogs);
        editor = std::make_unique<CorvaneControlHelpEdit>(home.path(), dialogs);
    }
    std::unique_ptr<QApplication> app;
    QTemporaryDir home;
    QuietDialogs dialogs;
    std::unique_ptr<CorvaneHelp> viewer;
    std::unique_ptr<CorvaneControlHelpEdit> editor;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    CORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the test file can be written");
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Help help;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The marker file is the input up to its first NUL, the help file the rest.
    const qsizetype cut = bytes.indexOf('\0');
    const QByteArray marker = cut < 0 ? QByteArray() : bytes.left(cut);
    const QByteArray text = cut < 0 ? bytes : bytes.mid(cut + 1);
    const HomeFiles files(help.home.path());
    writeFile(files.pathOf(homefile::kHelpMarker), marker);
    const QString helpPath = files.pathOf(homefile::kHelpText);
    writeFile(helpPath, text);

    const textfile::Lines read = *textfile::readText(helpPath);
    help.viewer->activate();
    QListWidget* list = help.viewer->lstHelp;
    CORVANE_FUZZ_CHECK(list->count() == read.lines.size(), "the viewer shows every line");
    const int top = help.viewer->topLine();
    CORVANE_FUZZ_CHECK(top == 0 || (top > 0 && top < list->count()), "the top line is a line of the file");
    const QString topic = files.ReadFirstLine(homefile::kHelpMarker);
    if (top > 0)
        CORVANE_FUZZ_CHECK(list->item(top)->text().contains(topic), "the top line holds the marker");

    // The editor: loaded and saved unchanged, the file is its lines with CR LF line ends.
    help.dialogs.messages = 0;
    help.editor->activate();
    help.editor->cmdSave_Click();
    CORVANE_FUZZ_CHECK(help.dialogs.messages == 0, "an unchanged file saves without a question");
    const QStringList lines = read.lines.isEmpty() ? QStringList{QString()} : read.lines;
    QByteArray expected;
    for (const QString& line : lines)
        expected += textfile::encode(line, read.codePage) + "\r\n";
    CORVANE_FUZZ_CHECK(readFile(helpPath) == expected, "an unchanged file saves as its lines");
    return 0;
}
