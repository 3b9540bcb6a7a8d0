// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/WindowKit.h"

#include <QPointer>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace corvane {

class Dialogs;
class CorvaneControlHelpEdit;

// The help viewer: the whole help file, scrolled to the last line that holds the marker of the window that asked.
class CorvaneHelp : public QWidget {
    Q_OBJECT
public:
    CorvaneHelp(const QString& homeFolder, Dialogs& dialogs, QWidget* parent = nullptr);

    // Load and scroll; runs each time the viewer becomes the active window.
    void activate();
    // The line shown at the top after the last load.
    int topLine() const { return m_top; }

    QListWidget* lstHelp = nullptr;
    QPushButton* cmdEditHelp = nullptr;

    void cmdEditHelp_Click();

private:
    HomeFiles m_home;
    Dialogs& m_dialogs;
    int m_top = 0;
    QPointer<CorvaneControlHelpEdit> m_editor;
};

// Records the marker in the marker file; the caller then shows the viewer. Fails only when the file cannot be written.
Outcome recordHelpTopic(const HomeFiles& home, const QString& marker);

} // namespace corvane
