// SPDX-License-Identifier: MIT
#pragma once

// Rows of a register kept by another program (an older register file), read table by table: what an import reads
// from. The import decides what becomes of each value; a source only says what it holds.

#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace corvane {

// Whether a file's first bytes (19 are enough) are those of an older register file: a Jet database (.mdb), or its ACE
// successor. The file check of a register location and the import both tell such a file by it (defined with the file
// checks, in SqliteFileCheck.cpp).
bool isJetHeader(const QByteArray& firstBytes);

class RegisterSource {
public:
    virtual ~RegisterSource() = default;

    // Where the source is, as messages show it.
    virtual QString location() const = 0;
    // Its tables, spelt as the source spells them.
    virtual QStringList tables() const = 0;
    // The columns of table in the source's order, spelt as the source spells them; empty for an unknown table.
    virtual QStringList columns(const QString& table) const = 0;
    // How many rows table holds, for progress; -1 when the source cannot tell without reading them.
    virtual qint64 rowCount(const QString& table) const = 0;
    // Hands every row of table to visit in the source's stored order, the values in columns(table)'s order:
    //   a null                       a null QVariant
    //   text, memo                   QString (as the source holds the letters, decoded)
    //   whole numbers                qint64;  other numbers, currency: double
    //   yes/no                       bool
    //   a date or date and time      QDateTime in UTC (no shift: the calendar date and the clock time stored)
    //   anything else (binary, OLE)  QByteArray
    // visit returns false to stop reading. Success when every row was read or visit stopped; a failure names the
    // source and the table.
    virtual Outcome forEachRow(const QString& table, const std::function<bool(const QVariantList&)>& visit) const = 0;
};

} // namespace corvane
