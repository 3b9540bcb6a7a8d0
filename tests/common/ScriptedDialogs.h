// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace corvane::test {

// Strict scripted prompts: every prompt the program shows needs an answer queued beforehand, and every queued
// answer must be used. A prompt with no answer (or an answer of the wrong kind) never opens a real window: it fails
// the running test there and then, and an answer still queued when the dialogs go away fails it at that point, so a
// test cannot pass while a window shows something it did not expect. Outside a running test (the benchmarks) the
// problems are only recorded, for problems(); whoever runs without a test checks them and calls reset(). Tests check
// what the user was told through shown().
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Input, File, SaveFile, Pause };
    // What a save dialog's own question about replacing an existing file is answered: a test states it whenever the
    // chosen file exists, and only then.
    enum class Replace { NotAsked, Yes, No };
    struct Shown {
        Kind kind;
        Message message;                 // for Kind::Message, and Kind::Pause's text with its OK button
        QString prompt;                  // for Kind::Input
        QString title;                   // for Kind::Input
        QString defaultText;             // for Kind::Input
        FileRequest file;                // for Kind::File and Kind::SaveFile
        const QWidget* window = nullptr; // for Kind::Pause: the window the box stands over
        QRect keepClear;                 // for Kind::Pause: what it must not cover, in window's coordinates
        bool replaceAsked = false;       // for Kind::SaveFile: the chosen file existed, and replacing it was asked
    };

    ~ScriptedDialogs() override;

    // Queue the answer of the next message box / input box / file dialog.
    ScriptedDialogs& answer(Answer answer);
    ScriptedDialogs& answerOk(int times = 1);
    ScriptedDialogs& answerInput(const QString& text);
    ScriptedDialogs& answerFile(const QString& path);
    // The save dialog's answer: path chosen (empty: Cancel). When the file exists at that moment, the dialog asks
    // whether to replace it, and replace must say the answer: No gives Cancel. Replace::NotAsked for a file that
    // exists, or an answer for one that does not, fails the test.
    ScriptedDialogs& answerSaveFile(const QString& path, Replace replace = Replace::NotAsked);
    ScriptedDialogs& answerPause(PauseAnswer answer, int times = 1);

    Answer message(const Message& message) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(const FileRequest& request) override;
    QString saveFile(const FileRequest& request) override;
    PauseAnswer pause(const QString& text, QWidget* window, const QRect& keepClear) override;

    const QList<Shown>& shown() const { return m_shown; }
    // The texts of the message boxes (pause boxes among them) shown so far.
    QStringList messageTexts() const;
    // A copy: a reference into what was shown would not outlive the next prompt.
    Message lastMessage() const;
    void clearShown() { m_shown.clear(); }

    // Empty when every prompt had an answer of its kind and every answer was used; otherwise what went wrong.
    QString problems() const;
    // What went wrong that has not failed the running test yet: the answers still queued, and problems recorded
    // while no test was running.
    QString unreportedProblems() const;
    // Forget queued answers and problems (after the test has checked them).
    void reset();

private:
    struct Queued {
        Kind kind;
        Answer answer = Answer::Ok;
        PauseAnswer pause = PauseAnswer::Continue;
        QString text;
        Replace replace = Replace::NotAsked;
    };
    std::optional<Queued> take(Kind kind, const QString& what);
    // Records a problem, failing the running test with it.
    void fail(const QString& problem);
    QStringList unusedAnswers() const;

    std::deque<Queued> m_queue;
    QList<Shown> m_shown;
    QStringList m_problems;
    qsizetype m_reported = 0; // the first m_reported problems have failed a test already
};

} // namespace corvane::test

// Fails the test, and ends it, when the script has not been followed so far: an answer is still queued. (A prompt
// without an answer has failed the test already.)
#define CORVANE_VERIFY_DIALOGS(dialogs)                                                                                \
    do {                                                                                                               \
        const QString problems_ = (dialogs).unreportedProblems();                                                      \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_));                                                          \
    } while (false)
