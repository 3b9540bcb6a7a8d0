// SPDX-License-Identifier: MIT
// The scripted dialogs fail a test by themselves: a prompt nobody armed and an answer nobody used fail the test they
// happen in, whether or not it checks its dialogs. Each case runs as a test of its own in a child process, whose
// report is read here.

#include "common/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::ScriptedDialogs;

namespace {

// The executable runs itself as a child. --inner followed by a case name runs that one Inner case,
// and --outside shows a stray message outside any test.
const char* const kInnerSwitch = "--inner";
const char* const kOutsideSwitch = "--outside";

// A box with only an OK button and no icon, enough to need an armed answer.
Message box(const QString& text) {
    return Message{text, Buttons::Ok, Icon::None, std::nullopt, {}};
}

// The cases, run in the child. None of them checks its dialogs itself.
class Inner : public QObject {
    Q_OBJECT
private slots:
    // Runs after every Inner case. A ScriptedDialogs left by unarmedPromptInCleanup prompts here,
    // and the failure is expected to be charged to that case. The reset then destroys it, so no
    // later case inherits it.
    void cleanup() {
        if (m_promptAtCleanup)
            m_promptAtCleanup->message(box(QStringLiteral("Closing the window")));
        m_promptAtCleanup.reset();
    }

    void armedAndUsed() {
        ScriptedDialogs dialogs;
        dialogs.answerOk();
        dialogs.message(box(QStringLiteral("Saved")));
    }
    void unarmedMessage() {
        ScriptedDialogs dialogs;
        dialogs.message(box(QStringLiteral("Record In Use by B Please try Later ")));
    }
    void unarmedInput() {
        ScriptedDialogs dialogs;
        // An unarmed input box still returns, with an empty string.
        QCOMPARE(dialogs.input(QStringLiteral("Gauge ID?"), QStringLiteral("Add Find"), QString()), QString());
    }
    void answerOfAnotherKind() {
        ScriptedDialogs dialogs;
        dialogs.answerInput(QStringLiteral("G-1"));
        // An input answer is queued, but a message box is shown, so the kinds do not match.
        dialogs.message(box(QStringLiteral("Delete?")));
    }
    void pauseArmedAndUsed() {
        ScriptedDialogs dialogs;
        dialogs.answerPause(PauseAnswer::Stop);
        QCOMPARE(dialogs.pause(QStringLiteral("Next page"), nullptr, {}), PauseAnswer::Stop);
    }
    void unarmedPause() {
        ScriptedDialogs dialogs;
        dialogs.pause(QStringLiteral("Next page"), nullptr, {});
    }
    void messageAnswerForAPause() {
        ScriptedDialogs dialogs;
        dialogs.answerOk();
        dialogs.pause(QStringLiteral("Next page"), nullptr, {});
    }
    void unusedAnswer() {
        ScriptedDialogs dialogs;
        dialogs.answerOk();
    }
    // A save dialog over an existing file asks to replace it: the test says what it expects.
    void saveReplaceStated() {
        ScriptedDialogs dialogs;
        // The test program's own file surely exists. The first save is declined and returns an
        // empty path; the second is allowed and returns the path.
        dialogs.answerSaveFile(QCoreApplication::applicationFilePath(), ScriptedDialogs::Replace::No);
        dialogs.answerSaveFile(QCoreApplication::applicationFilePath(), ScriptedDialogs::Replace::Yes);
        QCOMPARE(dialogs.saveFile(FileRequest{}), QString());
        QCOMPARE(dialogs.saveFile(FileRequest{}), QCoreApplication::applicationFilePath());
    }
    void saveReplaceNotStated() {
        ScriptedDialogs dialogs;
        dialogs.answerSaveFile(QCoreApplication::applicationFilePath());
        dialogs.saveFile(FileRequest{});
    }
    void saveReplaceStatedForANewFile() {
        ScriptedDialogs dialogs;
        // Stating a replace answer for a file that does not exist is itself a failure.
        dialogs.answerSaveFile(QStringLiteral("/nonexistent/x.csv"), ScriptedDialogs::Replace::Yes);
        dialogs.saveFile(FileRequest{});
    }
    void unusedAnswerAfterAFailure() {
        ScriptedDialogs dialogs;
        dialogs.answerOk();
        // QFAIL ends the case while an answer is still queued. Only this one failure is expected,
        // with no second one for the unused answer.
        QFAIL("stopped early");
    }
    // Leaves an unarmed ScriptedDialogs for cleanup to prompt through, after the case body has
    // already passed.
    void unarmedPromptInCleanup() { m_promptAtCleanup = std::make_unique<ScriptedDialogs>(); }

private:
    std::unique_ptr<ScriptedDialogs> m_promptAtCleanup;
};

struct ChildRun {
    QProcess::ExitStatus status;
    QString output;
};

ChildRun runChild(const QStringList& arguments) {
    QProcess child;
    // Merged channels put QTest's verdict lines and any abort text into one output for the checks.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // A child still running after 60 seconds is reported as a crash, with a note in place of its
    // output.
    if (!child.waitForFinished(60000))
        return {QProcess::CrashExit, QStringLiteral("the child did not finish")};
    return {child.exitStatus(), QString::fromLocal8Bit(child.readAll())};
}

} // namespace

class ScriptedDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void problemsOutsideATest_endTheProgram();
};

void ScriptedDialogsTest::verdict_data() {
    QTest::addColumn<QString>("function");
    // The failure text is matched as a prefix, so whatever the child prints after it does not
    // matter.
    QTest::addColumn<QString>("failure"); // what the one failure of the case says; empty when it passes

    QTest::newRow("armed and used") << "armedAndUsed"
                                    << "";
    QTest::newRow("unarmed message box")
        << "unarmedMessage"
        << "Scripted dialogs: unexpected message box with no answer queued: Record In Use by B Please try Later";
    QTest::newRow("unarmed input box") << "unarmedInput"
                                       << "Scripted dialogs: unexpected input box with no answer queued: Gauge ID?";
    QTest::newRow("answer of another kind")
        << "answerOfAnotherKind"
        << "Scripted dialogs: a message box was shown (Delete?) where a input box was expected";
    QTest::newRow("pause armed and used") << "pauseArmedAndUsed"
                                          << "";
    QTest::newRow("unarmed pause box") << "unarmedPause"
                                       << "Scripted dialogs: unexpected pause box with no answer queued: Next page";
    QTest::newRow("message answer for a pause box")
        << "messageAnswerForAPause"
        << "Scripted dialogs: a pause box was shown (Next page) where a message box was expected";
    QTest::newRow("save dialog, replacing stated") << "saveReplaceStated"
                                                   << "";
    QTest::newRow("save dialog, replacing not stated")
        << "saveReplaceNotStated"
        << "Scripted dialogs: the save dialog asks whether to replace " + QCoreApplication::applicationFilePath() +
               ", and no answer was stated";
    QTest::newRow("save dialog, replacing stated for a new file")
        << "saveReplaceStatedForANewFile"
        << "Scripted dialogs: an answer to replacing /nonexistent/x.csv was stated, but the file does not exist";
    QTest::newRow("unused answer") << "unusedAnswer"
                                   << "Scripted dialogs: a queued message box answer was never used";
    QTest::newRow("unused answer after a failure, told once") << "unusedAnswerAfterAFailure"
                                                              << "stopped early";
    QTest::newRow("unarmed prompt in cleanup")
        << "unarmedPromptInCleanup"
        << "Scripted dialogs: unexpected message box with no answer queued: Closing the window";
}

void ScriptedDialogsTest::verdict() {
    QFETCH(QString, function);
    QFETCH(QString, failure);
    const ChildRun run = runChild({QLatin1String(kInnerSwitch), function});
    // A crashed child means the case aborted instead of failing, so the output is shown.
    QVERIFY2(run.status == QProcess::NormalExit, qPrintable(run.output));

    // Every verdict the child gave for the case, and nothing said against another test.
    const QRegularExpression verdictLine(QStringLiteral("^(PASS|FAIL!) +: Inner::(\\w+)\\(\\) ?(.*)$"),
                                         QRegularExpression::MultilineOption);
    QStringList verdicts;
    for (auto it = verdictLine.globalMatch(run.output); it.hasNext();) {
        const QRegularExpressionMatch line = it.next();
        // A pass is kept as "PASS"; a failure is kept as its text.
        if (line.captured(2) == function)
            verdicts << (line.captured(1) == QLatin1String("PASS") ? QStringLiteral("PASS") : line.captured(3));
        else
            QVERIFY2(line.captured(1) == QLatin1String("PASS"), qPrintable(run.output));
    }
    // Exactly one verdict per case: a case failed twice, as by QFAIL and then by an unused answer,
    // would give two.
    QCOMPARE(verdicts.size(), 1);
    if (failure.isEmpty())
        QCOMPARE(verdicts.first(), QStringLiteral("PASS"));
    else
        QVERIFY2(verdicts.first().startsWith(failure), qPrintable(run.output));
}

void ScriptedDialogsTest::problemsOutsideATest_endTheProgram() {
    // No test to fail: the program ends rather than let the problem pass unseen.
    const ChildRun run = runChild({QLatin1String(kOutsideSwitch)});
    // A problem with no test to fail is expected to end the child abnormally, with the prompt's
    // text in its output.
    QCOMPARE(run.status, QProcess::CrashExit);
    QVERIFY2(run.output.contains(QLatin1String("unexpected message box with no answer queued: Stray")),
             qPrintable(run.output));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // qExec gets only the program name and the case name, so the child runs that single case
    // between initTestCase and cleanupTestCase.
    if (args.size() == 3 && args.at(1) == QLatin1String(kInnerSwitch)) {
        Inner inner;
        return QTest::qExec(&inner, {args.at(0), args.at(2)});
    }
    if (args.size() == 2 && args.at(1) == QLatin1String(kOutsideSwitch)) {
        // Prompts outside any QTest case. The verdict test expects a crash, so reaching the return
        // below means the stray prompt went unnoticed.
        ScriptedDialogs dialogs;
        dialogs.message(box(QStringLiteral("Stray")));
        return 0;
    }
    ScriptedDialogsTest test;
    // Lets QTest find its test data beside this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scripteddialogs.moc"
