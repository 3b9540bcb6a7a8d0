// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

// The production dialogs: QMessageBox, QInputDialog and QFileDialog, showing every text as plain text.
class QtDialogs final : public Dialogs {
public:
    Answer message(const Message& message) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(const FileRequest& request) override;
    QString saveFile(const FileRequest& request) override;
    PauseAnswer pause(const QString& text, QWidget* window, const QRect& keepClear) override;

private:
    // The window a box or dialog belongs to: the active window, or, while none is (a desktop activates the window
    // under a box that closed only when it gets round to it), the one the last box belonged to.
    QWidget* ownerWindow();
    QPointer<QWidget> m_lastOwner;
};

} // namespace corvane
