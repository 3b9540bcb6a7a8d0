// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QString>

namespace corvane::bench {

// Writes a new register at path with `sets` gauge sets (six slots, realistic texts, dates and use counts, some
// null) and as many jigs (1 to 8 part numbers each). Identities are stored in shuffled order, so stored order and
// identity order differ, and about one row in twenty carries a stamp. The same seed gives the same register.
Outcome generateRegister(const QString& path, int sets, quint32 seed = 20261213);

} // namespace corvane::bench
