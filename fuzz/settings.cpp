// SPDX-License-Identifier: MIT
// The settings and marker files of the home folder: the text decoding, the line split, the first-line reader and
// the settings built on it, fed any bytes as a file.

#include "FuzzInput.h"
#include "platform/HomeFiles.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace corvane;
using corvane::fuzz::utf16Text;

namespace {

const QTemporaryDir& home() {
    static const QTemporaryDir dir;
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    CORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the test file can be written");
    file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // A file read as Windows-1252 writes back byte for byte; one read in the system code page holds no line end
    // that splitLines leaves inside a line.
    const textfile::Decoded decoded = textfile::decodeText(bytes);
    if (decoded.codePage == textfile::CodePage::Windows1252)
        CORVANE_FUZZ_CHECK(textfile::encode(decoded.text, decoded.codePage) == bytes, "Windows-1252 round trip");
    const QStringList lines = textfile::splitLines(decoded.text);
    for (const QString& line : lines)
        CORVANE_FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), "a line holds no line end");
    QString normalised = decoded.text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (normalised.endsWith(u'\n'))
        normalised.chop(1);
    CORVANE_FUZZ_CHECK(lines.join(u'\n') == normalised, "the lines are the text");

    // The same bytes as every settings file of the home folder.
    const HomeFiles files(home().path());
    for (const QString& name : {homefile::kDatabaseLocation, homefile::kLockReference, homefile::kHelpMarker})
        writeFile(files.pathOf(name), bytes);
    const QString first = files.ReadFirstLine(homefile::kHelpMarker);
    CORVANE_FUZZ_CHECK(!first.contains(u'\r') && !first.contains(u'\n'), "the first line holds no line end");
    // Only the file's first 64 KiB are read.
    const QByteArray start = bytes.left(64 * 1024);
    qsizetype end = 0;
    while (end < start.size() && start.at(end) != '\r' && start.at(end) != '\n')
        ++end;
    CORVANE_FUZZ_CHECK(first == textfile::decode(start.left(end)), "the first line is the file's first line");

    const QString location = files.databaseLocationLine();
    CORVANE_FUZZ_CHECK(!location.isEmpty(), "a database location, the default at least");
    CORVANE_FUZZ_CHECK(!files.ResolveDatabasePath().isEmpty(), "a database path");
    const Result<QString> reference = files.checkedLockReference();
    CORVANE_FUZZ_CHECK(reference.ok() ? reference->size() <= HomeFiles::kMaxLockReference && !reference->isEmpty()
                                      : !reference.problem().text.isEmpty(),
                       "a lock reference of 1 to 3 characters, or a reason");

    // Whatever the file held, a value written over it reads back as itself where the code page holds it (a
    // leading U+FEFF reads as a byte order mark, and no program value starts with one).
    const QString value = utf16Text(data, size).left(200).remove(u'\r').remove(u'\n');
    if (!value.startsWith(QChar(0xFEFF)) && textfile::unencodable(value, textfile::CodePage::System).isEmpty()) {
        CORVANE_FUZZ_CHECK(files.WriteSingleLine(homefile::kHelpMarker, value).ok(), "the marker is written");
        CORVANE_FUZZ_CHECK(files.ReadFirstLine(homefile::kHelpMarker) == value, "the marker reads back");
    }
    return 0;
}
