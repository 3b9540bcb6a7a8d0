// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HomeFiles.h"
#include "platform/TextFile.h"
#include "platform/WindowKit.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class Dialogs;

// The help editor: the whole help file in one text area, written back on "Save" or Escape in the code page it was
// read in, so that an unchanged file saves byte for byte.
class CorvaneControlHelpEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxHelpBytes = 65000;

    CorvaneControlHelpEdit(const QString& homeFolder, Dialogs& dialogs, QWidget* parent = nullptr);

    // Load; runs each time the editor becomes the active window.
    void activate();

    QPlainTextEdit* TextDisplay = nullptr;
    QPushButton* cmdSave = nullptr;
    QLabel* lblCurrentFile = nullptr;

    void cmdSave_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    HomeFiles m_home;
    Dialogs& m_dialogs;
    // Set when the last load refused the file, to what "Save" tells instead of saving: the text area does not hold
    // the file, so it must not be saved over it.
    QString m_loadRefused;
    // The text area holds the program's own help, the home folder having no help file.
    bool m_showsBuiltIn = false;
    // The code page of the file as last loaded; a file missing then is created in the system code page.
    textfile::CodePage m_codePage = textfile::CodePage::System;
};

} // namespace corvane
