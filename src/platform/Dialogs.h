// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace corvane {

// The title every message box gets when its caller names none.
inline const QString kProgramTitle = QStringLiteral("Corvane Control");

enum class Buttons { Ok, OkCancel, YesNo };
enum class Icon { None, Exclamation, Stop };
enum class Answer { Ok, Cancel, Yes, No };
// The answer to a box that holds a run between its steps: go on with the next step, or end the run there.
enum class PauseAnswer { Continue, Stop };

struct Message {
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    std::optional<Answer> defaultButton;
    QString title; // empty: the program's title
};

struct FileRequest {
    QString fileName;      // preset file name
    QString initialFolder; // empty: the dialog's own choice
    QString filterLabel;   // the one filter entry's label, e.g. "Corvane.mdb "
    QString filterPattern; // and its pattern, e.g. "Corvane.mdb"
    QString title;         // the dialog's caption; empty: the toolkit's own
};

// Every prompt the program shows goes through this seam, so windows never open a QMessageBox themselves and
// tests can answer prompts from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& message) = 0;
    // A box with an OK button that holds a run while the user looks at window (the screen report's pages). OK
    // (Return) continues; Escape, the box's close button and closing window stop. The box stands over window where
    // it covers nothing of keepClear (in window's coordinates), so the user reads the whole step before answering.
    virtual PauseAnswer pause(const QString& text, QWidget* window, const QRect& keepClear) = 0;
    // The typed text, or the empty text on Cancel.
    virtual QString input(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // The chosen full path, or the empty text on Cancel.
    virtual QString openFile(const FileRequest& request) = 0;
    // Where to write a file: the chosen full path, or the empty text on Cancel. A file chosen that exists already
    // is replaced only when the user says so in the dialog; otherwise the dialog goes on asking, or is cancelled.
    virtual QString saveFile(const FileRequest& request) = 0;

    // Shorthand for the plain OK message that most failures use.
    void tell(const QString& text, const QString& title = {}, Icon icon = Icon::Exclamation) {
        message(Message{text, Buttons::Ok, icon, std::nullopt, title});
    }
    // A problem as it came: under its own title, or under title when it names none.
    void tell(const Problem& problem, const QString& title = {}, Icon icon = Icon::Exclamation) {
        tell(problem.text, problem.title.isEmpty() ? title : problem.title, icon);
    }
};

} // namespace corvane
