// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <optional>

namespace corvane {

class Shell;
enum class MenuTitle;

// Stands in for a window of a later version: it carries the window's name and caption, says that the window is not
// available yet, and closes through "Close", enabling its menu title again when it has one.
class PendingWindow : public QWidget {
    Q_OBJECT
public:
    PendingWindow(const QString& name, const QString& caption, std::optional<MenuTitle> title, Shell& shell,
                  QWidget* parent = nullptr);
    void cmdClose_Click();

protected:
    // However the window goes, its menu title is enabled again.
    void closeEvent(QCloseEvent* event) override;

private:
    Shell& m_shell;
    std::optional<MenuTitle> m_title;
};

} // namespace corvane
