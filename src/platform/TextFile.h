// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QStringEncoder>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

class QFile;
class QSaveFile;

namespace corvane::textfile {

// Text files are the system's 8-bit code page with CR LF line ends. Reading also takes LF-only or CR-only
// line ends, and bytes that the system code page rejects are read as Windows-1252, so legacy files stay readable.
// A file read as Windows-1252 can be written back in it byte for byte: every byte reads as its own character.
enum class CodePage { System, Windows1252 };

struct Decoded {
    QString text;
    CodePage codePage = CodePage::System; // the code page the bytes were read in
};
Decoded decodeText(const QByteArray& bytes);
inline QString decode(const QByteArray& bytes) {
    return decodeText(bytes).text;
}

// Characters that the code page cannot hold come out as "?": check with unencodable() first where that matters.
QByteArray encode(const QString& text, CodePage codePage = CodePage::System);
// The characters of the text that the code page cannot hold, each once, in the order they first appear.
QList<char32_t> unencodable(const QString& text, CodePage codePage);

// Encodes a large text piece by piece into one byte array, and tells for each piece whether the code page held it
// whole: one pass over the text, no copy of it. Pieces are whole lines (a character is never split between two).
class Encoder {
public:
    explicit Encoder(CodePage codePage = CodePage::System);
    // Appends the piece's bytes. False when the code page cannot hold some of its characters (written as a
    // replacement).
    bool append(QStringView piece);
    const QByteArray& bytes() const { return m_bytes; }
    // The bytes so far; the encoder then starts empty, with the same room.
    QByteArray takeBytes();

private:
    CodePage m_codePage;
    QStringEncoder m_system;
    QByteArray m_bytes;
};

// Splits at CR LF, LF or CR; a line end at the very end does not start another line.
QStringList splitLines(const QString& text);
// text with each line break in it (CR LF, or a CR or an LF alone, as splitLines() takes them) written as mark.
QString withLineBreaksAs(QStringView text, QStringView mark);

struct Lines {
    QStringList lines;
    CodePage codePage = CodePage::System;
};
// Why something that is at path, but is not a regular file (a folder, a named pipe, a device, a socket), cannot be
// read or written as a file, as in "it is a folder"; nothing for a regular file or when nothing is there. Opening a
// named pipe waits, for ever, for a program at its other end, and a file written in place of one destroys it: every
// file the program reads or replaces is checked first.
std::optional<QString> notARegularFile(const QString& path);

// Opens the regular file at path for reading, never waiting (a named pipe put there after the check is refused as
// well). False when it is missing, not a regular file or unreadable; for the last, file.errorString() tells why.
bool openForReading(QFile& file, const QString& path);

// The file's lines and the code page they were read in, or nothing when it is missing or cannot be read (anything
// that is not a regular file cannot).
std::optional<Lines> readText(const QString& path);
// The file's lines, or nothing when it is missing or cannot be read.
std::optional<QStringList> readLines(const QString& path);

// The first line of the file without its line end; empty when the file is missing, unreadable or empty.
// Only the start of the file is read, so a huge file costs no more than a small one.
QString readFirstLine(const QString& path);

// Replaces the file atomically with the given lines in the code page, each followed by CR LF. Text the code page
// cannot hold is refused rather than written as "?". On failure the old file stays as it was and the error names
// the file.
Outcome writeLines(const QString& path, const QStringList& lines, CodePage codePage = CodePage::System);

// A file replaced atomically by bytes written a piece at a time: they go to a temporary file beside it, which takes
// the file's place only at commit(). Dropped without commit() (a failure found on the way, a cancelled task), the
// old file stays as it was and the temporary file is removed.
class FileReplacement {
public:
    explicit FileReplacement(const QString& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Refuses what writeBytes refuses; the error names the file.
    Outcome open();
    // A failed write is remembered, and commit() tells it.
    void write(const QByteArray& bytes);
    Outcome commit();

private:
    Outcome failure() const;

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    // Why a write stored fewer bytes than it was given (a full disk, a file size limit): QSaveFile takes such a
    // short write for a success, so it is remembered here and commit() refuses.
    QString m_shortWrite;
};

// Replaces the file atomically with these bytes. A folder or an existing file whose own write bits forbid writing
// is refused (those bits hold for an administrator too), and so is anything of that name that is not a regular
// file (a folder, a named pipe, a device), which a new file would otherwise take the place of. On failure the old file
// stays as it was and the error names the file.
Outcome writeBytes(const QString& path, const QByteArray& bytes);

} // namespace corvane::textfile
