// SPDX-License-Identifier: MIT
#include "app/PendingWindow.h"

#include "platform/Shell.h"
#include "platform/WindowKit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

PendingWindow::PendingWindow(const QString& name, const QString& caption, std::optional<MenuTitle> title, Shell& shell,
                             QWidget* parent)
    : QWidget(parent), m_shell(shell), m_title(title) {
    setObjectName(name);
    setWindowTitle(caption);
    // With a menu title the frame is TitleOnly, so "Close", or a close from the window system, is
    // the way out; without one the frame keeps a close button.
    setFrame(this, title ? Frame::TitleOnly : Frame::CloseOnly);
    auto* label = new QLabel(tr("This window is not available in this version of Corvane Control."), this);
    // Plain text, so the message is shown as written and never read as markup.
    label->setTextFormat(Qt::PlainText);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &PendingWindow::cmdClose_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void PendingWindow::cmdClose_Click() {
    close();
}

void PendingWindow::closeEvent(QCloseEvent* event) {
    // Runs however the window is closed, not only through "Close"; with no title there is nothing
    // to enable, and the base handler still accepts the close.
    if (m_title)
        m_shell.setTitleEnabled(*m_title, true);
    QWidget::closeEvent(event);
}

} // namespace corvane
