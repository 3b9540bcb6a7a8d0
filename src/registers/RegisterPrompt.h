// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"
#include "platform/Outcome.h"

#include <QString>
#include <functional>
#include <optional>

namespace corvane {

class RecordView;

class HomeFiles;

// The step every window that opens the register runs at activation: success when the location holds a register the
// views can open. Where no file exists the user is asked before a new, empty register is created there; any
// other unusable location is told in one message naming it, and nothing is written. The problem is what the user
// was told (or, when the user declined a new register, that it does not exist), under the title it was told with.
Outcome prepareRegister(const QString& path, Dialogs& dialogs);

// prepareRegister() at the location the home folder's CorvanePos.ini names: that location when it holds a register
// the views can open, else the problem told. A settings file that cannot be read is told as any unusable location is.
Result<QString> prepareHomeRegister(const HomeFiles& home, Dialogs& dialogs);

// The activation of a window that reads the register through one view without a window's lock of its own (the
// due list, the calibration record windows): the view opened at the home folder's register with its lock reference.
// False, with the problem told (the location or the lock reference) and the view closed, when it cannot be.
bool openHomeRegister(const HomeFiles& home, Dialogs& dialogs, RecordView& view);

// Shows a store problem: a held row with the exclamation icon, anything else that went wrong with the stop icon.
void tellProblem(Dialogs& dialogs, const Problem& problem);

// A problem handler for record views and locks that tells through these dialogs.
std::function<void(const Problem&)> problemTeller(Dialogs& dialogs);

} // namespace corvane
