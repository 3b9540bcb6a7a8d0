// SPDX-License-Identifier: MIT
#include "common/ScriptedDialogs.h"

#include <QFileInfo>
#include <QTest>

namespace corvane::test {

namespace {
// Names a kind in the texts of problems. Every enumerator has its own case, so "?" comes back only
// for a value cast from outside the enumeration.
const char* kindName(ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "message box";
    case ScriptedDialogs::Kind::Input:
        return "input box";
    case ScriptedDialogs::Kind::File:
        return "file dialog";
    case ScriptedDialogs::Kind::SaveFile:
        return "save dialog";
    case ScriptedDialogs::Kind::Pause:
        return "pause box";
    }
    return "?";
}

// A test function (with its init and cleanup) is running: a failure now is that test's.
bool inTest() {
    // QTest reports a current test function only while one of the test class's slots runs, with
    // its init and cleanup. A benchmark, or a destructor run after the last test, sees false here.
    return QTest::currentTestFunction() != nullptr;
}
} // namespace

// A problem that has already failed a test is not repeated: only the problems past m_reported and
// the answers still queued count. A test that failed already, usually through an early return from
// QVERIFY, leaves answers unused, so a second failure would add nothing.
ScriptedDialogs::~ScriptedDialogs() {
    const QString left = unreportedProblems();
    if (left.isEmpty())
        return;
    // Nobody could see the problems otherwise: end the program with them.
    if (!inTest())
        qFatal("Scripted dialogs left with problems nobody checked:\n%s", qPrintable(left));
    // A test that has failed already ends early and leaves answers unused; that tells nothing new.
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("Scripted dialogs: ") + left), __FILE__, __LINE__);
}

// Every problem is kept for problems(). Inside a test it also fails the test at once. qFail
// returns, so the caller goes on and hands the program its fallback answer. Marking all recorded
// problems as reported keeps the destructor and CORVANE_VERIFY_DIALOGS from failing the test a
// second time with them.
void ScriptedDialogs::fail(const QString& problem) {
    m_problems << problem;
    if (!inTest())
        return;
    QTest::qFail(qPrintable(QStringLiteral("Scripted dialogs: ") + problem), __FILE__, __LINE__);
    m_reported = m_problems.size();
}

// Queues one message-box answer. Whether it fits the box's buttons is checked only when the box is
// shown.
ScriptedDialogs& ScriptedDialogs::answer(Answer answer) {
    m_queue.push_back({Kind::Message, answer, {}, {}, Replace::NotAsked});
    return *this;
}

// Queues times answers of Ok; a times of zero or less queues none.
ScriptedDialogs& ScriptedDialogs::answerOk(int times) {
    for (int i = 0; i < times; ++i)
        answer(Answer::Ok);
    return *this;
}

// An empty text is what the program gets from Cancel, so an empty string here stands for a
// cancelled input box.
ScriptedDialogs& ScriptedDialogs::answerInput(const QString& text) {
    m_queue.push_back({Kind::Input, Answer::Ok, {}, text, Replace::NotAsked});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerFile(const QString& path) {
    m_queue.push_back({Kind::File, Answer::Ok, {}, path, Replace::NotAsked});
    return *this;
}

// The replace answer is stored as given. It is checked against the disk only when the dialog is
// shown, so a file made or removed in between decides which answer is right.
ScriptedDialogs& ScriptedDialogs::answerSaveFile(const QString& path, Replace replace) {
    m_queue.push_back({Kind::SaveFile, Answer::Ok, {}, path, replace});
    return *this;
}

// Each pause answer is a queue entry of its own, so answerPause(Continue, 3) answers three boxes.
ScriptedDialogs& ScriptedDialogs::answerPause(PauseAnswer answer, int times) {
    for (int i = 0; i < times; ++i)
        m_queue.push_back({Kind::Pause, Answer::Ok, answer, {}, Replace::NotAsked});
    return *this;
}

// The front answer is taken even when its kind is wrong, so one stray prompt uses up the answer
// meant for the next. With [input, message] queued and a message shown first, that message fails
// and drops the input answer. The following input box then meets the message answer and fails too.
std::optional<ScriptedDialogs::Queued> ScriptedDialogs::take(Kind kind, const QString& what) {
    if (m_queue.empty()) {
        fail(QStringLiteral("unexpected %1 with no answer queued: %2").arg(QLatin1String(kindName(kind)), what));
        return std::nullopt;
    }
    Queued next = m_queue.front();
    m_queue.pop_front();
    if (next.kind != kind) {
        fail(QStringLiteral("a %1 was shown (%2) where a %3 was expected")
                 .arg(QLatin1String(kindName(kind)), what, QLatin1String(kindName(next.kind))));
        return std::nullopt;
    }
    return next;
}

// The box is recorded before its answer is taken, so shown() holds it even when the script fails.
// Without an answer the refusing button comes back: No for Yes/No, Cancel otherwise. An answer
// that does not fit the buttons is failed but still returned as queued.
Answer ScriptedDialogs::message(const Message& message) {
    m_shown.append({Kind::Message, message, {}, {}, {}, {}, {}, {}, false});
    const auto next = take(Kind::Message, message.text);
    if (!next)
        return message.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    const bool fits =
        (message.buttons == Buttons::Ok && next->answer == Answer::Ok) ||
        (message.buttons == Buttons::OkCancel && (next->answer == Answer::Ok || next->answer == Answer::Cancel)) ||
        (message.buttons == Buttons::YesNo && (next->answer == Answer::Yes || next->answer == Answer::No));
    if (!fits)
        fail(QStringLiteral("the queued answer does not fit the buttons of: %1").arg(message.text));
    return next->answer;
}

// Without an answer the program sees an empty text, as from Cancel.
QString ScriptedDialogs::input(const QString& prompt, const QString& title, const QString& defaultText) {
    m_shown.append({Kind::Input, {}, prompt, title, defaultText, {}, {}, {}, false});
    const auto next = take(Kind::Input, prompt);
    return next ? next->text : QString();
}

QString ScriptedDialogs::openFile(const FileRequest& request) {
    m_shown.append({Kind::File, {}, {}, {}, {}, request, {}, {}, false});
    const auto next = take(Kind::File, request.fileName);
    return next ? next->text : QString();
}

// An empty queued path stands for Cancel and skips the replace check. Example: for a path of an
// existing file, Replace::Yes returns the path and Replace::No returns an empty string.
// Replace::NotAsked fails the test and also returns an empty string.
QString ScriptedDialogs::saveFile(const FileRequest& request) {
    m_shown.append({Kind::SaveFile, {}, {}, {}, {}, request, {}, {}, false});
    const auto next = take(Kind::SaveFile, request.fileName);
    if (!next || next->text.isEmpty())
        return {};
    // The dialog's own question comes where the chosen name is taken, as a folder of that name is not.
    const QFileInfo chosen(next->text);
    const bool asks = chosen.exists() && !chosen.isDir();
    // m_shown.last() is the entry appended at the top of this call.
    m_shown.last().replaceAsked = asks;
    if (asks && next->replace == Replace::NotAsked) {
        fail(QStringLiteral("the save dialog asks whether to replace %1, and no answer was stated").arg(next->text));
        return {};
    }
    if (!asks && next->replace != Replace::NotAsked) {
        fail(QStringLiteral("an answer to replacing %1 was stated, but the file does not exist").arg(next->text));
        return {};
    }
    return next->replace == Replace::No ? QString() : next->text;
}

// A pause box is recorded as an OK message with its text, so messageTexts() and lastMessage()
// count it among the message boxes.
PauseAnswer ScriptedDialogs::pause(const QString& text, QWidget* window, const QRect& keepClear) {
    m_shown.append({Kind::Pause, Message{text, Buttons::Ok, Icon::None, std::nullopt, {}}, {}, {}, {}, {}, window,
                    keepClear, false});
    const auto next = take(Kind::Pause, text);
    // Unanswered, the run ends: a test that did not expect the box sees no further pages.
    return next ? next->pause : PauseAnswer::Stop;
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const Shown& s : m_shown) {
        if (s.kind == Kind::Message || s.kind == Kind::Pause)
            texts << s.message.text;
    }
    return texts;
}

// Searched from the newest entry; a default Message comes back when no box has been shown.
Message ScriptedDialogs::lastMessage() const {
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (it->kind == Kind::Message || it->kind == Kind::Pause)
            return it->message;
    }
    return {};
}

// Worked out from the queue on each call, so an unused answer never enters m_reported. It is
// reported again until it is taken or reset() clears it.
QStringList ScriptedDialogs::unusedAnswers() const {
    QStringList unused;
    for (const Queued& q : m_queue)
        unused << QStringLiteral("a queued %1 answer was never used").arg(QLatin1String(kindName(q.kind)));
    return unused;
}

QString ScriptedDialogs::problems() const {
    return (m_problems + unusedAnswers()).join(QLatin1Char('\n'));
}

// Example: p1 and p2 recorded in a test set m_reported to 2. A later p3 recorded outside a test
// gives p3 here, followed by any queued answers.
QString ScriptedDialogs::unreportedProblems() const {
    return (m_problems.mid(m_reported) + unusedAnswers()).join(QLatin1Char('\n'));
}

// m_reported goes back to zero along with the problem list it counts into.
void ScriptedDialogs::reset() {
    m_queue.clear();
    m_problems.clear();
    m_reported = 0;
    m_shown.clear();
}

} // namespace corvane::test
