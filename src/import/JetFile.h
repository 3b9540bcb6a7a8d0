// SPDX-License-Identifier: MIT
#pragma once

// A register file in the Jet format (".mdb", Jet 3 and Jet 4), read through mdbtools' library, read-only.

#include "platform/Outcome.h"
#include "store/RegisterSource.h"

#include <QDateTime>
#include <memory>

namespace corvane {

// True when the file at path begins as a Jet or ACE database does.
bool isJetFile(const QString& path);

// Opens the Jet file at path for reading, never writing it; the reason as the user is told it (naming the file) when
// it cannot be read.
Result<std::unique_ptr<RegisterSource>> openJetFile(const QString& path);

// A date as Jet stores it: days since 30 December 1899, the fraction the time of day (also for days before that one:
// -1.25 is 29 December 1899 at 06:00), as the calendar date and the clock time to the second, in UTC. An invalid
// QDateTime when stored lies outside the years 100 to 9999 Jet keeps (or is not a number).
QDateTime jetDateTime(double stored);

} // namespace corvane
