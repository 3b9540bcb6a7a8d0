// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QString>

namespace corvane {

// The store's failures are the Problem every failing function carries (platform/Outcome.h); its kinds include the
// store's refusals. The store never shows one itself.
using StoreProblem = Problem;

// "Record In Use by <reference> Please try Later ", to the last space.
QString recordInUseText(const QString& reference);

StoreProblem heldByOther(const QString& reference);
StoreProblem rowGone(const QString& identity);
StoreProblem changedElsewhere(const QString& identity);
// A delete refused because the row shown as identity is another set by now (renamed at another workstation).
StoreProblem changedBeforeDelete(const QString& identity);
StoreProblem emptyIdentity(const QString& kept);

} // namespace corvane
