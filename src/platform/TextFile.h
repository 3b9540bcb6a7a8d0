// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace corvane::textfile {

// Text files are the system's 8-bit code page with CR LF line ends. Reading also takes LF-only or CR-only
// line ends, and bytes that the system code page rejects are read as Windows-1252, so legacy files stay readable.
QString decode(const QByteArray& bytes);
QByteArray encode(const QString& text);

// Splits at CR LF, LF or CR; a line end at the very end does not start another line.
QStringList splitLines(const QString& text);

// The file's lines, or nothing when it is missing or cannot be read.
std::optional<QStringList> readLines(const QString& path);

// The first line of the file without its line end; empty when the file is missing, unreadable or empty.
// Only the start of the file is read, so a huge file costs no more than a small one.
QString readFirstLine(const QString& path);

// Replaces the file atomically with the given lines, each followed by CR LF. On failure the old file stays as it
// was and the error names the file.
Outcome writeLines(const QString& path, const QStringList& lines);

} // namespace corvane::textfile
