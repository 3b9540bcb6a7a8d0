// SPDX-License-Identifier: MIT
#pragma once

// Moving a register between a file and a database server (or between two of either): every table (the history too),
// in stored order,
// into an empty register, every lock stamp cleared. The writing side serves any source of rows (an import as well).

#include "platform/Outcome.h"
#include "store/Engine.h"
#include "store/Register.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace corvane {

// Copies the register at from into the register at to, which must hold no rows; a location with no register yet
// gets a new one. Everything is written in one transaction on the target: on any failure the target is left as it
// was (a register made for the copy never appears there). Every row keeps its key, and a certificate's bytes are read
// and written a few parts at a time, never a whole table. The source is only read: a read-only register can be
// copied, and one of an older schema version is read as it is (what that version lacks comes as empty). A value no
// register can hold as it is (bytes that are not valid text, a NUL, a text in a number column) refuses the copy, naming
// the row and the column. progress is told the table and the rows copied so far, now and then on long copies.
Outcome copyRegister(const QString& from, const QString& to,
                     const std::function<void(const QString& table, qint64 rows)>& progress = {});

// The rows of one register table, each with its values in the order of table.columns, handed to put one after
// another; put returns false once writing has failed, and the feed then stops. Success when it handed over every row
// (or stopped because put said so). A row may end with one value more, its kRowKey: the rows of a copy keep their
// keys, so that a row naming another by its key (a calibration record its set, a point its record) still names it.
// A feed gives a table's rows all with keys or all without.
using RowFeed = std::function<Outcome(const TableInfo& table, const std::function<bool(const QVariantList& row)>& put)>;

// Writes the rows feed gives for Gauges, then for Jigs, then for History, then for the calibration records' tables
// (calibrationTables(), in their order), into the register at to, which must hold no rows (a location
// with no register yet gets a new one; with FillTarget::NewRegister a file location must have none), every Lock as
// ''. One transaction on the target, holding its tables from the test for rows to the commit; a new register appears
// only with the commit (Engine::beginFill). beforeCommit, when given, runs inside it after the last row, on the
// target's connection, and its failure fails the whole. On any failure the target is left as it was, and nothing but
// what this call made is removed. progress as for copyRegister.
Outcome writeRegister(const QString& to, const RowFeed& feed,
                      const std::function<void(const QString& table, qint64 rows)>& progress = {},
                      const std::function<Outcome(const QSqlDatabase& target)>& beforeCommit = {},
                      FillTarget target = FillTarget::EmptyRegister);

// "1 row", "2 rows".
QString rowCount(qint64 rows);

} // namespace corvane
