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
    // The calibration windows the due list, the Gauges window and the records list open for an individual gauge
    // (the set's RowKey and the slot, 0 .. 5): a new calibration record, a record that corrects (supersedes) a stored
    // one, and the list of the gauge's records with its traceability.
    virtual void recordCalibration(qint64 set, int slot) = 0;
    virtual void supersedeCalibration(qint64 record) = 0;
    virtual void showCalibrationRecords(qint64 set, int slot) = 0;
};

} // namespace corvane
