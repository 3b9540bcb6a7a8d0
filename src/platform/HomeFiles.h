// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QString>
#include <optional>

namespace corvane {

// The files the program owns in its home folder.
namespace homefile {
inline const QString kDatabaseLocation = QStringLiteral("CorvanePos.ini");
inline const QString kLockReference = QStringLiteral("CorvaneLock.ini");
inline const QString kHelpMarker = QStringLiteral("HelpModuleItem.ini");
inline const QString kHelpText = QStringLiteral("CorvaneHelp.txt");
inline const QString kDescription = QStringLiteral("CorvaneControl.vbp");

inline const QString kDefaultDatabase = QStringLiteral("Corvane.mdb");
inline const QString kDefaultLockReference = QStringLiteral("1");
} // namespace homefile

// The home folder, fixed for the life of the process, and the single-line settings files in it. Every window
// reads these files afresh when it is activated; nothing is cached here.
class HomeFiles {
public:
    explicit HomeFiles(QString homeFolder);

    // The working directory at this moment, in native form.
    static QString captureWorkingDirectory();

    const QString& homeFolder() const { return m_home; }
    QString pathOf(const QString& name) const;

    // The first line of the named file, without its line end; empty when the file is missing or empty, or cannot be
    // read (what is not a regular file is never opened: see checkedDatabasePath(), checkedLockReference()).
    QString ReadFirstLine(const QString& name) const;
    // Why the named file cannot be read, naming it, when something is there that is not a regular file (a folder,
    // a named pipe, a device); nothing for a regular or a missing file.
    std::optional<QString> unreadableSetting(const QString& name) const;
    // Replaces the file atomically with value and CR LF.
    Outcome WriteSingleLine(const QString& name, const QString& value) const;

    // The stored database location as written, or "Corvane.mdb" when the file is missing or empty.
    QString databaseLocationLine() const;
    // This workstation's lock reference, or "1" when the file is missing or empty.
    QString lockReference() const;
    // The lock reference as the register windows stamp it into shared rows: 1 to 3 characters, as the lock
    // reference window writes it. Anything longer, or holding a control character, is no reference: the problem
    // says why, naming the file; and so is the default when CorvaneLock.ini is there but is not a regular file.
    Result<QString> checkedLockReference() const;
    static constexpr qsizetype kMaxLockReference = 3;
    // ResolveDatabasePath(), or the problem when CorvanePos.ini is there but is not a regular file (a folder, a named
    // pipe, a device), naming the file: no register is opened for a location that could not be read. (A missing
    // file is the default location, as ever.)
    Result<QString> checkedDatabasePath() const;

    // The database file's path: an absolute location or a server connection as it stands, anything else joined to
    // the home folder.
    QString ResolveDatabasePath() const;
    // A drive letter and colon, a leading "\\" or "//", or (on systems with one root) a leading "/".
    static bool isAbsoluteLocation(const QString& location);
    // A line beginning with "postgresql://" or "postgres://" names a register on a database server in libpq's URI
    // form; it is used as it stands, never joined to a folder.
    static bool isServerConnection(const QString& location);

private:
    QString m_home;
};

} // namespace corvane
