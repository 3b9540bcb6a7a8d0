// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace corvane {

// The help the program brings with it, a section under each window's marker: shown while the home folder has no
// help file of its own, and never written there unless the user saves it from the editor.
QStringList builtInHelp();

} // namespace corvane
