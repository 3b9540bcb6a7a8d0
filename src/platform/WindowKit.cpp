// SPDX-License-Identifier: MIT
#include "platform/WindowKit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>

namespace corvane {

HelpLabel::HelpLabel(QWidget* parent) : QLabel(tr("Help"), parent) {
    setObjectName(QStringLiteral("lblHelp"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    setAutoFillBackground(true);
    // White on the active-border colour, which is grey in the usual colour schemes.
    setStyleSheet(QStringLiteral("QLabel { color: white; background-color: #b4b4b4; padding: 2px 8px; }"));
    setCursor(Qt::PointingHandCursor);
}

void HelpLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

class EventHook : public QObject {
public:
    EventHook(QWidget* widget, QEvent::Type type, std::function<void()> action)
        : QObject(widget), m_type(type), m_action(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            if (m_type != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_action();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

} // namespace

void onClick(QWidget* widget, std::function<void()> action) {
    new EventHook(widget, QEvent::MouseButtonRelease, std::move(action));
}

void onFocusOut(QWidget* widget, std::function<void()> action) {
    new EventHook(widget, QEvent::FocusOut, std::move(action));
}

namespace {
// The window that the program itself has just brought forward: its next activation always runs.
QPointer<const QWidget> g_broughtForward;
} // namespace

bool ActivationGate::shouldActivate(const QWidget* window, const QEvent* event) {
    if (event->type() != QEvent::ActivationChange)
        return false;
    if (window->isActiveWindow() && g_broughtForward == window) {
        g_broughtForward = nullptr;
        m_skipNext = false;
        return true;
    }
    if (!window->isActiveWindow()) {
        // Qt has already made the new window active when the old one hears of the change.
        const QWidget* now = QApplication::activeWindow();
        m_skipNext = qobject_cast<const QDialog*>(now) != nullptr;
        return false;
    }
    const bool run = !m_skipNext;
    m_skipNext = false;
    return run;
}

void bringForward(QWidget* window) {
    g_broughtForward = window;
    window->show();
    window->raise();
    window->activateWindow();
    // Without a window manager (the offscreen platform) activateWindow() may do nothing once another top-level
    // has been active; tell the application directly.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setActiveWindow(window);
}

void setFrame(QWidget* window, Frame frame) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (frame) {
    case Frame::TitleOnly:
        break;
    case Frame::CloseOnly:
        flags |= Qt::WindowCloseButtonHint;
        break;
    case Frame::CloseAndMinimize:
        flags |= Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        break;
    }
    window->setWindowFlags(flags);
}

QFont fixedFont(const QString& family, qreal pointSize, bool bold) {
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    if (!font.exactMatch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace corvane
