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

struct Column;

// The statements of version 5 (the calibration records' tables and indexes, and an index of each slot's gauge
// reference), alike on both engines but for what each engine says itself: the hidden key's definition, a column's
// definition (its type and, for a date, the check of its form), and the indexed expression of a gauge reference.
QStringList calibrationRecordsStatements(const QString& rowKeyDefinition,
                                         const std::function<QString(const Column&)>& columnDefinition,
                                         const std::function<QString(const QString&)>& referenceKey);

// Runs the statements of every step after the version current on db, in order; the first error stops them.
std::optional<QSqlError> runStepsAfter(QSqlDatabase& db, const std::vector<UpgradeStep>& steps, int current);

} // namespace corvane
