// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace corvane {

// The title every message box gets when its caller names none.
inline const QString kProgramTitle = QStringLiteral("Corvane Control");

enum class Buttons { Ok, OkCancel, YesNo };
enum class Icon { None, Exclamation, Stop };
enum class Answer { Ok, Cancel, Yes, No };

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
};

// Every prompt the program shows goes through this seam, so windows never open a QMessageBox themselves and
// tests can answer prompts from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& message) = 0;
    // The typed text, or the empty text on Cancel.
    virtual QString input(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // The chosen full path, or the empty text on Cancel.
    virtual QString openFile(const FileRequest& request) = 0;

    // Shorthand for the plain OK message that most failures use.
    void tell(const QString& text, const QString& title = {}, Icon icon = Icon::Exclamation) {
        message(Message{text, Buttons::Ok, icon, std::nullopt, title});
    }
};

} // namespace corvane
