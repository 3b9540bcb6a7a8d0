// SPDX-License-Identifier: MIT
#pragma once

// Bringing an older register in: the tables Gauges and Jigs of a source (a Jet file) written into a new register,
// column by column, with every row the new register cannot take set aside in a CSV file beside the target.

#include "platform/Outcome.h"
#include "store/RegisterSource.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace corvane {

// What became of one table of the source.
struct ImportedTable {
    QString table;      // the register's table
    QString sourceName; // the source's table, as the source spells it
    qint64 read = 0;
    qint64 written = 0;
    qint64 setAside = 0;
    QString setAsideFile;             // where the rows set aside are; empty when none were
    qint64 notHeldBySetAsideFile = 0; // rows set aside with characters the file's code page cannot hold ("?")
    QStringList columnsLeftOut;       // the source's columns the register does not have, as the source spells them
    QStringList columnsMissing;       // the register's columns the source lacks (null in every row)
};

struct ImportSummary {
    QList<ImportedTable> tables; // Gauges, then Jigs
    qint64 milliseconds = 0;

    // As the user is told it: a few lines, one a table, then where the rows set aside are, and the time taken.
    QString text() const;
};

// The file the rows of a register table that an import into to sets aside go to: beside the target file
// ("Corvane.mdb" gives "Corvane-Gauges-set-aside.csv"), or for a server line in the working directory
// ("import-Gauges-set-aside.csv"). A file of that name is never replaced: the import then takes the first free one of
// "...-set-aside-2.csv" to "...-set-aside-99.csv" (ImportedTable::setAsideFile names the one taken). A long target
// name is cut short so that every one of them stays within the file system's limit.
QString setAsideFile(const QString& to, const QString& table);

// The register's tables (Gauges, then Jigs) that source lacks, its tables matched by name ignoring letter case as the
// import matches them.
QStringList missingRegisterTables(const RegisterSource& source);
// What a look into a register file of the older format (Jet .mdb) finds, as far as bringing its records in goes.
struct OlderRegisterLook {
    std::optional<Problem> unreadable; // why it cannot be read, naming the file
    QStringList missingTables;         // the register's tables (Gauges, Jigs) it lacks, matched as an import does
};
// What an import of the Jet file at path would find there.
OlderRegisterLook lookIntoJetRegister(const QString& path);
// What can be done with the Jet file at location, which a register window found at its register location (a
// LocationCheck with olderFormat): the import command, ready to be copied into a shell, when the file holds a
// register; otherwise what it lacks, or why it cannot be read, and where the location is set.
QString olderRegisterAdvice(const QString& location);

// Imports source into a new register at to (a file location, where no file may be yet, or a server line whose
// register holds no rows). The register file is built under a temporary name beside to and takes its place only when
// everything is in, never over a file that appeared meanwhile; on a server everything goes in one transaction. On
// failure, or when stop becomes true on the way,
// nothing is left at to and no file is written; the reason as the user is told it. progress is told the source rows
// read so far, now and then on long tables and at the end of each. The History entries of the import name station,
// the importing workstation's lock reference.
Outcome importRegister(const RegisterSource& source, const QString& to, const QString& station,
                       ImportSummary* summary = nullptr,
                       const std::function<void(const QString& table, qint64 rows)>& progress = {},
                       const std::atomic<bool>* stop = nullptr);

} // namespace corvane
