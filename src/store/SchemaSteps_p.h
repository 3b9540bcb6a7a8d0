// SPDX-License-Identifier: MIT
#pragma once

// Schema versions as both engines keep them, private to store/: each step brings a register from the version before
// it to its own number, numbered alike on a file and on a server. Steps are never edited once released; a change is
// a new step at the end.

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

struct UpgradeStep {
    int version;
    std::function<QStringList()> statements;
};

// Runs the statements of every step after the version current on db, in order; the first error stops them.
std::optional<QSqlError> runStepsAfter(QSqlDatabase& db, const std::vector<UpgradeStep>& steps, int current);

} // namespace corvane
