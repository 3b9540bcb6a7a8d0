// SPDX-License-Identifier: MIT
#pragma once

// A register file in the Jet format (".mdb", Jet 3 and Jet 4), read through mdbtools' library, read-only.

#include "store/RegisterSource.h"

#include <memory>

namespace corvane {

// True when the file at path begins as a Jet or ACE database does.
bool isJetFile(const QString& path);

// Opens the Jet file at path for reading, never writing it. Nothing, with the reason as the user is told it (naming
// the file) in whyNot, when it cannot be read.
std::unique_ptr<RegisterSource> openJetFile(const QString& path, QString* whyNot);

} // namespace corvane
