// SPDX-License-Identifier: MIT
#include "common/ScriptedDialogs.h"

namespace corvane::test {

namespace {
const char* kindName(ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "message box";
    case ScriptedDialogs::Kind::Input:
        return "input box";
    case ScriptedDialogs::Kind::File:
        return "file dialog";
    }
    return "?";
}
} // namespace

ScriptedDialogs::~ScriptedDialogs() = default;

ScriptedDialogs& ScriptedDialogs::answer(Answer answer) {
    m_queue.push_back({Kind::Message, answer, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerOk(int times) {
    for (int i = 0; i < times; ++i)
        answer(Answer::Ok);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerInput(const QString& text) {
    m_queue.push_back({Kind::Input, Answer::Ok, text});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerFile(const QString& path) {
    m_queue.push_back({Kind::File, Answer::Ok, path});
    return *this;
}

std::optional<ScriptedDialogs::Queued> ScriptedDialogs::take(Kind kind, const QString& what) {
    if (m_queue.empty()) {
        m_problems
            << QStringLiteral("unexpected %1 with no answer queued: %2").arg(QLatin1String(kindName(kind)), what);
        return std::nullopt;
    }
    Queued next = m_queue.front();
    m_queue.pop_front();
    if (next.kind != kind) {
        m_problems << QStringLiteral("a %1 was shown (%2) where a %3 was expected")
                          .arg(QLatin1String(kindName(kind)), what, QLatin1String(kindName(next.kind)));
        return std::nullopt;
    }
    return next;
}

Answer ScriptedDialogs::message(const Message& message) {
    m_shown.append({Kind::Message, message, {}, {}, {}, {}});
    const auto next = take(Kind::Message, message.text);
    if (!next)
        return message.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    const bool fits =
        (message.buttons == Buttons::Ok && next->answer == Answer::Ok) ||
        (message.buttons == Buttons::OkCancel && (next->answer == Answer::Ok || next->answer == Answer::Cancel)) ||
        (message.buttons == Buttons::YesNo && (next->answer == Answer::Yes || next->answer == Answer::No));
    if (!fits)
        m_problems << QStringLiteral("the queued answer does not fit the buttons of: %1").arg(message.text);
    return next->answer;
}

QString ScriptedDialogs::input(const QString& prompt, const QString& title, const QString& defaultText) {
    m_shown.append({Kind::Input, {}, prompt, title, defaultText, {}});
    const auto next = take(Kind::Input, prompt);
    return next ? next->text : QString();
}

QString ScriptedDialogs::openFile(const FileRequest& request) {
    m_shown.append({Kind::File, {}, {}, {}, {}, request});
    const auto next = take(Kind::File, request.fileName);
    return next ? next->text : QString();
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const Shown& s : m_shown) {
        if (s.kind == Kind::Message)
            texts << s.message.text;
    }
    return texts;
}

const Message& ScriptedDialogs::lastMessage() const {
    static const Message none;
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (it->kind == Kind::Message)
            return it->message;
    }
    return none;
}

QString ScriptedDialogs::problems() const {
    QStringList all = m_problems;
    for (const Queued& q : m_queue)
        all << QStringLiteral("a queued %1 answer was never used").arg(QLatin1String(kindName(q.kind)));
    return all.join(QLatin1Char('\n'));
}

void ScriptedDialogs::reset() {
    m_queue.clear();
    m_problems.clear();
    m_shown.clear();
}

} // namespace corvane::test
