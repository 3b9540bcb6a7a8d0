// SPDX-License-Identifier: MIT
#pragma once

// Reads what can still be read of a damaged register, through SQLite's own C API: the driver stops at the first
// page it cannot read, and every value has to keep the type it was stored with.

#include "store/Register.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <optional>

struct sqlite3;

namespace corvane {

// SQLite's primary result code and its text.
struct SalvageError {
    int code;
    QString text;
};

// What came back of one table.
struct SalvagedTable {
    const TableInfo* table = nullptr;
    qint64 recovered = 0;
    // Rows of the damaged file that are not in the new register. Unknown when neither the table nor its identity
    // index could be read to the end.
    std::optional<qint64> lost;
    // The identities of the lost rows that are known (the identity index still names them, or the new register
    // refused the row): each is kept in the new register's history as a loss.
    QStringList lostIdentities;
};

class RegisterSalvage {
public:
    explicit RegisterSalvage(QString location);
    ~RegisterSalvage();
    RegisterSalvage(const RegisterSalvage&) = delete;
    RegisterSalvage& operator=(const RegisterSalvage&) = delete;

    // Opens the damaged file read-write, so that a journal an interrupted commit left beside it is rolled back into
    // it first, and takes its exclusive lock (waiting up to the busy timeout): no workstation writes to the file
    // until release(), and the file can be replaced meanwhile.
    std::optional<SalvageError> lock();

    // Copies every row of the tables that can still be read, with its RowKey and every value as stored, into the
    // new, empty register at target, in one transaction, with a history entry for each lost row of a register table
    // whose identity is known (naming station, the repairing workstation's lock reference); then checks the new
    // register. target is left as it is on failure (the caller removes it).
    std::optional<SalvageError> copyInto(const QString& target, const QList<const TableInfo*>& tables,
                                         const QString& station, QList<SalvagedTable>* salvaged);

    // Ends the read and closes the damaged file.
    void release();

private:
    QString m_location;
    sqlite3* m_db = nullptr;
};

} // namespace corvane
