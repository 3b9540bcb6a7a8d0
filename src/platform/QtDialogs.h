// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"

namespace corvane {

// The production dialogs: QMessageBox, QInputDialog and QFileDialog, showing every text as plain text.
class QtDialogs final : public Dialogs {
public:
    Answer message(const Message& message) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(const FileRequest& request) override;
    QString saveFile(const FileRequest& request) override;
    PauseAnswer pause(const QString& text, QWidget* window, const QRect& keepClear) override;
};

} // namespace corvane
