// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QString>

namespace corvane {

// The refusals of shared work, as the Problem every failing function carries (platform/Outcome.h): a row held,
// deleted or changed at another workstation, an identity cleared. The store never tells one itself.

// "Record In Use by <reference> Please try Later ", to the last space.
QString recordInUseText(const QString& reference);

Problem heldByOther(const QString& reference);
Problem rowGone(const QString& identity);
Problem changedElsewhere(const QString& identity);
// A delete refused because the row shown as identity is another set by now (renamed at another workstation).
Problem changedBeforeDelete(const QString& identity);
Problem emptyIdentity(const QString& kept);

} // namespace corvane
