// SPDX-License-Identifier: MIT
#include "platform/QtDialogs.h"

#include "platform/WindowKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace corvane {

namespace {

QMessageBox::StandardButton toStandard(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// How long a pause box waits for the window it stands over to be put on the screen.
constexpr int kPlacingTime = 2000;

QString titleOrProgram(const QString& title) {
    return title.isEmpty() ? kProgramTitle : title;
}

// A pause box waiting for its answer. A modal box would block the window it stands over, and with it that window's
// close button, so the wait does for the rest of the program what modality does: no other window takes the user's
// input nor closes. Return and Escape answer the box wherever they are pressed; closing the box or the window
// stops.
class PauseWait : public QObject {
public:
    PauseWait(QWidget* window, QMessageBox* box) : m_window(window), m_box(box) {
        qApp->installEventFilter(this);
        QObject::connect(box, &QMessageBox::buttonClicked, this, [this] { answer(PauseAnswer::Continue); });
        if (window)
            QObject::connect(window, &QObject::destroyed, this, [this] { answer(PauseAnswer::Stop); });
    }

    PauseAnswer run() {
        // A window already gone, or a program that is ending (exit() leaves every loop and refuses new ones),
        // stops the run.
        if (!m_answered && m_window && m_window->isVisible())
            m_loop.exec();
        return m_answered ? m_answer : PauseAnswer::Stop;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || m_answered)
            return false;
        QWidget* top = widget->window();
        const bool held = top != m_box && top != m_window;
        switch (event->type()) {
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Escape:
                answer(PauseAnswer::Stop);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                answer(PauseAnswer::Continue);
                return true;
            default:
                return held;
            }
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return held;
        case QEvent::Close:
            if (widget != top)
                return false;
            if (held)
                return true;
            answer(PauseAnswer::Stop);
            // The window closes as asked; the box goes when the wait ends.
            return top == m_box;
        case QEvent::Hide:
            if (widget == m_window)
                answer(PauseAnswer::Stop);
            return false;
        case QEvent::WindowActivate:
            // Another window of the program made active (by its title bar) hands the keyboard back to the box.
            if (held && widget == top && m_box)
                QMetaObject::invokeMethod(
                    m_box, [box = m_box] { box->activateWindow(); }, Qt::QueuedConnection);
            return false;
        default:
            return false;
        }
    }

private:
    void answer(PauseAnswer answer) {
        if (m_answered)
            return;
        m_answered = true;
        m_answer = answer;
        m_loop.quit();
    }

    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
    QEventLoop m_loop;
    bool m_answered = false;
    PauseAnswer m_answer = PauseAnswer::Stop;
};

// Lets the window system put a window just shown on the screen, for a short while at most.
void waitUntilOnScreen(QWidget* shown) {
    const QPointer<QWidget> window = shown;
    const auto placed = [window] { return !window || !window->isVisible() || window->windowHandle()->isExposed(); };
    if (placed())
        return;
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (placed() || waited.elapsed() > kPlacingTime)
            loop.quit();
    });
    tick.start(10);
    loop.exec();
}

// Puts the box beside what it must keep clear of: to its right at its top, else under it, else in the screen's
// bottom right corner. clear is in global coordinates.
void placeClearOf(QWidget* box, const QRect& clear, const QRect& screen) {
    box->adjustSize();
    const int gap = box->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2 + 8;
    // The frame the window system adds is not known before the box is shown: room for a title bar and borders.
    const int titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    const QSize outer = box->size() + QSize(8, titleBar);
    const QRect right(QPoint(clear.right() + 1 + gap, clear.top()), outer);
    const QRect below(QPoint(clear.left(), clear.bottom() + 1 + gap + titleBar), outer);
    if (screen.contains(right))
        box->move(right.topLeft());
    else if (screen.contains(below))
        box->move(below.topLeft());
    else
        box->move(screen.bottomRight() - QPoint(outer.width(), outer.height()) + QPoint(1, 1));
}

} // namespace

QWidget* QtDialogs::ownerWindow() {
    QWidget* window = QApplication::activeWindow();
    if (!window && m_lastOwner && m_lastOwner->isVisible())
        window = m_lastOwner;
    m_lastOwner = window;
    return window;
}

Answer QtDialogs::message(const Message& message) {
    QWidget* window = ownerWindow();
    // A box stands centred over the window it belongs to. A window asks during its first activation, before the
    // window system has put it where it goes: centred on where it was, the box would stand off it.
    if (window)
        waitUntilOnScreen(window);
    QMessageBox box(window);
    box.setTextFormat(Qt::PlainText);
    // A message may name a path or a command to use: it can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setText(message.text);
    box.setWindowTitle(titleOrProgram(message.title));
    switch (message.icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (message.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    if (message.defaultButton)
        box.setDefaultButton(toStandard(*message.defaultButton));
    // A box sizes itself to its text; a longer caption (the About box's) would be cut in its title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth(box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Escape or the window's close button on a box without Cancel answers as its negative choice.
        return message.buttons == Buttons::YesNo ? Answer::No
                                                 : (message.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel);
    }
}

PauseAnswer QtDialogs::pause(const QString& text, QWidget* window, const QRect& keepClear) {
    if (!window || !window->isVisible())
        return PauseAnswer::Stop;
    // The window being read comes first, the box above it: the box belongs to the window, and goes with it should
    // the window go while the box waits.
    window->raise();
    window->activateWindow();
    QPointer<QMessageBox> box = new QMessageBox(window);
    box->setWindowModality(Qt::NonModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(kProgramTitle);
    box->setIcon(QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    const QPointer<QWidget> alive = window;
    PauseWait wait(window, box);
    // Where the window stands is known once the window system has put it on the screen (a window just shown is
    // placed and maximized on the way).
    waitUntilOnScreen(window);
    if (box && alive && window->isVisible()) {
        const QRect clear(window->mapToGlobal(keepClear.topLeft()), keepClear.size());
        const QScreen* screen = window->screen();
        placeClearOf(box, clear, screen ? screen->availableGeometry() : window->frameGeometry());
        box->show();
        box->raise();
        box->activateWindow();
    }
    const PauseAnswer answer = wait.run();
    delete box.data();
    return answer;
}

QString QtDialogs::input(const QString& prompt, const QString& title, const QString& defaultText) {
    QInputDialog dialog(ownerWindow());
    dialog.setWindowTitle(titleOrProgram(title));
    dialog.setLabelText(prompt);
    for (auto* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

namespace {

QString askForFile(QWidget* owner, const FileRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A save dialog asks itself before it takes a file that exists (its own question, in the dialog).
    dialog.setAcceptMode(mode);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    dialog.setNameFilter(request.filterLabel + QStringLiteral(" (") + request.filterPattern + QLatin1Char(')'));
    // Given no folder, Qt's dialog starts where the process's last file dialog was left, even a cancelled one (the
    // Set Database Path dialog's folder): the working directory is meant then.
    const QString folder = request.initialFolder.isEmpty() ? QDir::currentPath() : request.initialFolder;
    // The caller may hand a file's path as the folder: start in the folder that holds it.
    const QFileInfo info(folder);
    dialog.setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    if (!request.fileName.isEmpty())
        dialog.selectFile(QFileInfo(request.fileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace

QString QtDialogs::openFile(const FileRequest& request) {
    return askForFile(ownerWindow(), request, QFileDialog::AcceptOpen);
}

QString QtDialogs::saveFile(const FileRequest& request) {
    return askForFile(ownerWindow(), request, QFileDialog::AcceptSave);
}

} // namespace corvane
