// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <optional>

namespace corvane {

// What the program does without a window, from its arguments (the program's name first): "--help", and
// "--copy-register FROM TO". Its exit code, or nothing when the arguments ask for the windows.
std::optional<int> runCommandLine(const QStringList& arguments);

} // namespace corvane
