// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace corvane {

enum class MenuTitle { Gauges, Jigs };

// What the main window offers the windows opened from it. A window folder reaches its siblings only through here.
class Shell {
public:
    virtual ~Shell() = default;
    virtual QString homeFolder() const = 0;
    // The enabled state of the "Gauges" and "Jigs" titles is the program's record of those windows being open.
    virtual void setTitleEnabled(MenuTitle title, bool enabled) = 0;
    virtual bool isTitleEnabled(MenuTitle title) const = 0;
    // Records the marker and shows the help viewer at its section.
    virtual void showHelpTopic(const QString& marker) = 0;
    // True the first time in this program's run that `what` is asked about, false ever after: for what is told
    // once in a run (a workstation's clock off the register's), whichever window meets it first.
    virtual bool firstTime(const QString& what) = 0;
};

} // namespace corvane
