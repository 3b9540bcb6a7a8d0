// SPDX-License-Identifier: MIT
#include "platform/HomeFiles.h"

#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

namespace corvane {

HomeFiles::HomeFiles(QString homeFolder) : m_home(std::move(homeFolder)) {}

QString HomeFiles::captureWorkingDirectory() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

// A home folder that already ends in a separator (native or "/") gets the name straight after it,
// and any other gets a native separator first: on Windows "C:\Corvane\" and "C:\Corvane" both give
// "C:\Corvane\CorvanePos.ini".
QString HomeFiles::pathOf(const QString& name) const {
    const QChar sep = QDir::separator();
    if (m_home.endsWith(sep) || m_home.endsWith(u'/'))
        return m_home + name;
    return m_home + sep + name;
}

QString HomeFiles::ReadFirstLine(const QString& name) const {
    return textfile::readFirstLine(pathOf(name));
}

Outcome HomeFiles::WriteSingleLine(const QString& name, const QString& value) const {
    return textfile::writeLines(pathOf(name), {value});
}

// An empty first line falls back to the default, so the location is never empty; a missing, empty
// or unreadable file also gives an empty line.
QString HomeFiles::databaseLocationLine() const {
    const QString line = ReadFirstLine(homefile::kDatabaseLocation);
    return line.isEmpty() ? homefile::kDefaultDatabase : line;
}

// Same fallback as databaseLocationLine(), so the reference is never empty.
QString HomeFiles::lockReference() const {
    const QString line = ReadFirstLine(homefile::kLockReference);
    return line.isEmpty() ? homefile::kDefaultLockReference : line;
}

// Only something there that is not a regular file gives a reason. Each of the two settings files
// gets a message saying what stays off until it is put right, and any other name gets the plain
// one.
std::optional<QString> HomeFiles::unreadableSetting(const QString& name) const {
    const QString path = pathOf(name);
    const std::optional<QString> why = textfile::notARegularFile(path);
    if (!why)
        return std::nullopt;
    if (name == homefile::kDatabaseLocation) {
        return QCoreApplication::translate("corvane::HomeFiles",
                                           "The register's location cannot be read from %1: %2. Remove it or put a "
                                           "text file in its place; until then no register is opened here.")
            .arg(path, *why);
    }
    if (name == homefile::kLockReference) {
        return QCoreApplication::translate("corvane::HomeFiles",
                                           "The lock reference cannot be read from %1: %2. Remove it or put a text "
                                           "file in its place; until then no record can be opened here.")
            .arg(path, *why);
    }
    return QCoreApplication::translate("corvane::HomeFiles", "%1 cannot be read: %2.").arg(path, *why);
}

// Checked before reading, because ReadFirstLine() gives the empty text for a folder or a device,
// and that would quietly become the default location in databaseLocationLine().
Result<QString> HomeFiles::checkedDatabasePath() const {
    if (std::optional<QString> unreadable = unreadableSetting(homefile::kDatabaseLocation))
        return Result<QString>::failure(std::move(*unreadable));
    return ResolveDatabasePath();
}

Result<QString> HomeFiles::checkedLockReference() const {
    if (std::optional<QString> unreadable = unreadableSetting(homefile::kLockReference))
        return Result<QString>::failure(std::move(*unreadable));
    const QString reference = lockReference();
    // A control character (a NUL of a damaged file, a tab) would be stamped into shared rows, where nobody sees it.
    const bool visible = std::none_of(reference.cbegin(), reference.cend(),
                                      [](QChar c) { return c.category() == QChar::Other_Control; });
    // A reference passes only with at most three characters and none in the control category. "AB"
    // passes and "ABCD" is too long. "A\tB" is short enough but fails for its tab, and a reference
    // that is both too long and holds a control character is reported for the control character.
    if (reference.size() <= kMaxLockReference && visible)
        return reference;
    if (!visible) {
        return Result<QString>::failure(
            QCoreApplication::translate("corvane::HomeFiles",
                                        "The lock reference in %1 holds control characters. Set it with "
                                        "\"Set Lock Characters\" on the Utilities menu; until then no record "
                                        "can be opened here.")
                .arg(pathOf(homefile::kLockReference)));
    }
    // The line itself is not shown: it may be anything, of any length.
    return Result<QString>::failure(
        QCoreApplication::translate("corvane::HomeFiles",
                                    "The lock reference in %1 is longer than %2 characters. Set it with "
                                    "\"Set Lock Characters\" on the Utilities menu; until then no record "
                                    "can be opened here.")
            .arg(pathOf(homefile::kLockReference))
            .arg(kMaxLockReference));
}

// Only the second character is tested for a drive, so "D:\Data\x.mdb" and "D:x.mdb" both count.
// "\\server\share\x.mdb" and "//server/x.mdb" count everywhere, "/srv/x.mdb" only off Windows, and
// "Data\x.mdb" is joined to the home folder.
bool HomeFiles::isAbsoluteLocation(const QString& location) {
    if (location.size() >= 2 && location.at(1) == u':')
        return true;
    if (location.startsWith(QStringLiteral("\\\\")) || location.startsWith(QStringLiteral("//")))
        return true;
#ifndef Q_OS_WIN
    if (location.startsWith(u'/'))
        return true;
#endif
    return false;
}

bool HomeFiles::isServerConnection(const QString& location) {
    return location.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

QString HomeFiles::ResolveDatabasePath() const {
    const QString line = databaseLocationLine();
    return isAbsoluteLocation(line) || isServerConnection(line) ? line : pathOf(line);
}

} // namespace corvane
