// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <functional>

class QEvent;

namespace corvane {

// The "Help" caption that the register, report, settings and maintenance windows carry; a click asks for the
// window's help topic.
class HelpLabel : public QLabel {
    Q_OBJECT
public:
    explicit HelpLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label that shows its text as plain text, never as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent);

// Calls action when the user clicks the widget (text fields have no click signal of their own).
void onClick(QWidget* widget, std::function<void()> action);
// Calls action when keyboard focus leaves the widget: the field's validation.
void onFocusOut(QWidget* widget, std::function<void()> action);

// Decides whether a window's activation sequence runs. It runs when the window becomes active for the first time
// whenever it becomes active again, except when it comes back from one of the program's own message boxes or
// dialogs: that is not a return to the window (otherwise a message shown during activation would bring itself back
// for ever). A window the program brings forward always runs it.
class ActivationGate {
public:
    // Call from changeEvent; true when the activation sequence should run now.
    bool shouldActivate(const QWidget* window, const QEvent* event);

private:
    bool m_skipNext = false;
};

// Shows the window, or brings it forward and makes it the active window when it is open already; its activation
// sequence then runs whatever window was active before.
void bringForward(QWidget* window);

enum class Frame {
    TitleOnly,        // a caption and no control box at all
    CloseOnly,        // a caption and a close button, no minimize or maximize
    CloseAndMinimize, // a caption, close and minimize, no maximize
};
void setFrame(QWidget* window, Frame frame);

// A fixed-pitch font of the given family and size, falling back to the system's fixed font.
QFont fixedFont(const QString& family, qreal pointSize, bool bold = false);

} // namespace corvane
