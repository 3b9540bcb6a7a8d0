// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace corvane::test {

// Strict scripted prompts: every prompt the program shows needs an answer queued beforehand, and every queued
// answer must be used. A prompt with no answer never opens a real window; it is recorded as a problem that
// verify() reports. Tests check what the user was told through shown().
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Input, File };
    struct Shown {
        Kind kind;
        Message message;     // for Kind::Message
        QString prompt;      // for Kind::Input
        QString title;       // for Kind::Input
        QString defaultText; // for Kind::Input
        FileRequest file;    // for Kind::File
    };

    ~ScriptedDialogs() override;

    // Queue the answer of the next message box / input box / file dialog.
    ScriptedDialogs& answer(Answer answer);
    ScriptedDialogs& answerOk(int times = 1);
    ScriptedDialogs& answerInput(const QString& text);
    ScriptedDialogs& answerFile(const QString& path);

    Answer message(const Message& message) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(const FileRequest& request) override;

    const QList<Shown>& shown() const { return m_shown; }
    // The texts of the message boxes shown so far.
    QStringList messageTexts() const;
    const Message& lastMessage() const;
    void clearShown() { m_shown.clear(); }

    // Empty when every prompt had an answer of its kind and every answer was used; otherwise what went wrong.
    QString problems() const;
    // Forget queued answers and problems (after the test has checked them).
    void reset();

private:
    struct Queued {
        Kind kind;
        Answer answer = Answer::Ok;
        QString text;
    };
    std::optional<Queued> take(Kind kind, const QString& what);

    std::deque<Queued> m_queue;
    QList<Shown> m_shown;
    QStringList m_problems;
};

} // namespace corvane::test

// Fails the test when the script was not followed exactly.
#define CORVANE_VERIFY_DIALOGS(dialogs)                                                                                \
    do {                                                                                                               \
        const QString problems_ = (dialogs).problems();                                                                \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_));                                                          \
    } while (false)
