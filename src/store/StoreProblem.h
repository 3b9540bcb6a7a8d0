// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace corvane {

// A failure of the store as the window must tell it to the user. The store never shows it itself.
struct StoreProblem {
    enum class Kind {
        HeldByOther, // the row carries another workstation's stamp: nothing was written
        RowGone,     // the row was deleted by another workstation: the change was not stored
        Changed,     // another workstation changed the same fields since they were read: the change was not stored
        NoIdentity,  // the identity was cleared: the row keeps the identity it has
        CannotOpen,  // the location is not a usable register
        Engine,      // the database engine refused a statement (locked past the timeout, disk full, ...)
    };
    Kind kind;
    QString text;
    QString title;
};

// "Record In Use by <reference> Please try Later ", to the last space.
QString recordInUseText(const QString& reference);

StoreProblem heldByOther(const QString& reference);
StoreProblem rowGone(const QString& identity);
StoreProblem changedElsewhere(const QString& identity);
StoreProblem emptyIdentity(const QString& kept);

} // namespace corvane
