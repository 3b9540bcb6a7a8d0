// SPDX-License-Identifier: MIT
#pragma once

// Moving a register between a file and a database server (or between two of either): both tables, in stored order,
// into an empty register, every lock stamp cleared.

#include "platform/Outcome.h"

#include <QString>
#include <functional>

namespace corvane {

// Copies the register at from into the register at to, which must hold no rows; a location with no register yet
// gets a new one. Everything is written in one transaction on the target: on any failure the target is left as it
// was (a register made for the copy is removed again). progress is told the table and the rows copied so far, now
// and then on long copies.
Outcome copyRegister(const QString& from, const QString& to,
                     const std::function<void(const QString& table, qint64 rows)>& progress = {});

} // namespace corvane
