// SPDX-License-Identifier: MIT
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::textfile {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) read as the C1 controls of the same value, so that every byte has a character and writes back as itself.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Builds the text one character per byte, so it has exactly as many characters as there are bytes
// and this decoding cannot fail. Bytes 0x80..0x9F go through the table at index b - 0x80, so 0x85
// takes entry 5. Every other byte becomes the character with the same value, as in Latin-1: 0xE9
// reads as U+00E9.
QString decodeCp1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    auto* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// The byte that stands for the character in Windows-1252, or nothing when it has none.
std::optional<char> cp1252Byte(char32_t c) {
    // ASCII and the upper Latin-1 range map to the byte of the same value. Only the 32 code points
    // of the table need the search below, where the entry at index i gives byte 0x80 + i. A code
    // point above 0xFF that is not in the table, a CJK character for instance, has no byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// Calls f with each character of the text as a code point; a lone surrogate comes as itself.
template <typename F> void forEachCodePoint(QStringView text, F f) {
    // A high surrogate followed by a low one is joined into one code point, and the loop steps
    // over both, so the pair U+D83D U+DE00 reaches f once, as U+1F600.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else {
            f(char32_t(c));
        }
    }
}

QByteArray encodeCp1252(const QString& text) {
    QByteArray bytes;
    // Each code point yields exactly one byte, a real one or '?', and a surrogate pair is one code
    // point. The byte count therefore never exceeds text.size(), and this reservation is enough.
    bytes.reserve(text.size());
    forEachCodePoint(text, [&bytes](char32_t c) { bytes += cp1252Byte(c).value_or('?'); });
    return bytes;
}

bool systemHolds(char32_t c) {
    // Encodes the single code point with a fresh stateless encoder; only the error flag matters
    // and the bytes are thrown away. It is called for each non-ASCII code point only after the
    // whole-text pass in unencodable() has found an error.
    QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
    const QByteArray ignored = encoder.encode(QString::fromUcs4(&c, 1));
    return !encoder.hasError();
}

QString tr(const char* text) {
    return QCoreApplication::translate("TextFile", text);
}

} // namespace

Decoded decodeText(const QByteArray& bytes) {
    // The whole buffer is tried in the system code page first. One invalid byte anywhere sends the
    // entire buffer to Windows-1252, never a mix of the two. The code page chosen is returned with
    // the text so that a writer can encode back in the same one.
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {decodeCp1252(bytes), CodePage::Windows1252};
    return {std::move(text), CodePage::System};
}

QByteArray encode(const QString& text, CodePage codePage) {
    // The system encoder is made fresh for each call, so no state carries over from one text to
    // the next.
    if (codePage == CodePage::Windows1252)
        return encodeCp1252(text);
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}

QList<char32_t> unencodable(const QString& text, CodePage codePage) {
    if (codePage == CodePage::System) {
        // Nearly always a text the system code page holds whole: one pass tells.
        QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
        const QByteArray ignored = encoder.encode(text);
        if (!encoder.hasError())
            return {};
    }
    // This second pass runs, code point by code point, always for Windows-1252 and for the system
    // code page only when the whole text failed. ASCII is skipped as held by both code pages. A
    // text with three copies of one missing character reports it once.
    QList<char32_t> found;
    forEachCodePoint(text, [&](char32_t c) {
        if (c < 0x80)
            return;
        const bool held = codePage == CodePage::Windows1252 ? cp1252Byte(c).has_value() : systemHolds(c);
        if (!held && !found.contains(c))
            found.append(c);
    });
    return found;
}

Encoder::Encoder(CodePage codePage)
    : m_codePage(codePage), m_system(QStringEncoder::System, QStringEncoder::Flag::Stateless) {}

bool Encoder::append(QStringView piece) {
    // For Windows-1252 every code point is written, as '?' where the table has no byte, so the
    // piece's bytes are always appended whole. held turns false at the first character with no
    // byte and stays false.
    if (m_codePage == CodePage::Windows1252) {
        bool held = true;
        forEachCodePoint(piece, [&](char32_t c) {
            const std::optional<char> byte = cp1252Byte(c);
            held = held && byte.has_value();
            m_bytes += byte.value_or('?');
        });
        return held;
    }
    // The system path writes straight into m_bytes: the array grows by the encoder's worst-case
    // size, the encoder appends there, and the array is cut back to where the encoder stopped, so
    // no intermediate array is made.
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + m_system.requiredSpace(piece.size()));
    char* end = m_system.appendToBuffer(m_bytes.data() + start, piece);
    m_bytes.resize(end - m_bytes.constData());
    if (!m_system.hasError())
        return true;
    // Once raised, hasError stays set. Clearing it here lets the next piece be judged on its own
    // characters rather than on this one's.
    m_system.resetState();
    return false;
}

QByteArray Encoder::takeBytes() {
    QByteArray taken = std::exchange(m_bytes, QByteArray());
    m_bytes.reserve(taken.capacity());
    return taken;
}

// Worked example: "a\r\nb\n\nc" gives ["a","b","","c"]. The CR LF counts as one break, the second
// LF makes an empty line, and the final "c" is picked up after the loop. An empty text gives an
// empty list.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString withLineBreaksAs(QStringView text, QStringView mark) {
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            result += c;
            continue;
        }
        // Unlike splitLines, a break at the very end still yields a mark: "a\r\nb\n" with mark "|"
        // becomes "a|b|". CR LF writes one mark, but LF CR writes two.
        result += mark;
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
    }
    return result;
}

std::optional<QString> notARegularFile(const QString& path) {
    struct stat status {};
    // stat follows symbolic links, so a link is judged by what it points to. A missing path or any
    // stat failure counts as nothing there and gives no reason, leaving it to the caller's own
    // open to report the problem.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return tr("it is a folder");
    if (S_ISFIFO(status.st_mode))
        return tr("it is a named pipe (FIFO), not a regular file");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return tr("it is a device, not a regular file");
    if (S_ISSOCK(status.st_mode))
        return tr("it is a socket, not a regular file");
    return tr("it is not a regular file");
}

bool openForReading(QFile& file, const QString& path) {
    // The name is set even when the check below refuses, so the QFile always refers to this path.
    file.setFileName(path);
    if (notARegularFile(path))
        return false;
    // Without O_NONBLOCK, opening a named pipe that took the file's place since the check would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return file.open(QIODevice::ReadOnly); // fails as the open did, and tells why
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // The check is repeated on the descriptor itself, because whatever was actually opened must be
    // a regular file, not merely what the path named earlier. O_NONBLOCK is then cleared so that
    // reads through QFile wait as they do for any file. QFile takes over the descriptor and closes
    // it. Until that open succeeds, the descriptor still belongs to this function, hence the close
    // on every failing step.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<Lines> readText(const QString& path) {
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    // The whole file is read at once and decoded as one buffer, so one code page is chosen for the
    // file as a whole.
    Decoded decoded = decodeText(file.readAll());
    return Lines{splitLines(decoded.text), decoded.codePage};
}

std::optional<QStringList> readLines(const QString& path) {
    if (auto text = readText(path))
        return std::move(text->lines);
    return std::nullopt;
}

QString readFirstLine(const QString& path) {
    QFile file;
    if (!openForReading(file, path))
        return {};
    // A settings line is short; reading a bounded prefix keeps a huge or binary file harmless.
    constexpr qint64 kPrefix = 64 * 1024;
    // A first line longer than the prefix comes back cut at 64 KiB. When no CR or LF occurs in the
    // bytes read, all of them are decoded.
    const QByteArray bytes = file.read(kPrefix);
    qsizetype end = 0;
    while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n')
        ++end;
    return decode(bytes.left(end));
}

Outcome writeLines(const QString& path, const QStringList& lines, CodePage codePage) {
    QByteArray bytes;
    // Every line is checked before it is encoded, and the first one that fails ends the call
    // before any file is opened, so a refused text leaves the file untouched. Each line, the last
    // included, is followed by CR LF. An empty list writes an empty file.
    for (const QString& line : lines) {
        if (!unencodable(line, codePage).isEmpty())
            return Outcome::failure(tr("Could not write \"%1\": some of its characters cannot be written in %2.")
                                        .arg(QDir::toNativeSeparators(path), codePage == CodePage::Windows1252
                                                                                 ? QStringLiteral("Windows-1252")
                                                                                 : tr("the system code page")));
        bytes += encode(line, codePage);
        bytes += "\r\n";
    }
    return writeBytes(path, bytes);
}

FileReplacement::FileReplacement(const QString& path) : m_path(path) {}

FileReplacement::~FileReplacement() = default;

// Reads the error from m_file, so it may be used only after open() has created the QSaveFile.
Outcome FileReplacement::failure() const {
    return Outcome::failure(
        tr("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString()));
}

// The cheap refusals come first, each with its own message, and only then is the QSaveFile created
// and opened. m_file stays null when any of them refuses, and write() and commit() check for that.
Outcome FileReplacement::open() {
    const QFileInfo info(m_path);
    const QString file = QDir::toNativeSeparators(m_path);
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // No file system takes a NUL in a name; Qt would name some other file or none.
    if (m_path.contains(QChar(0)))
        return Outcome::failure(
            tr("Could not write \"%1\": the name holds a NUL character.").arg(QString(file).replace(QChar(0), u' ')));
    if (const std::optional<QString> why = notARegularFile(m_path))
        return Outcome::failure(tr("Could not write \"%1\": %2.").arg(file, *why));
    // The folder test applies only when the folder exists. It counts the folder as read-only only
    // when none of the owner, group and other write bits is set. A missing folder is left for
    // QSaveFile's open to report.
    if (const QFileInfo folder(info.absolutePath()); folder.isDir() && !(folder.permissions() & anyWrite))
        return Outcome::failure(tr("Could not write \"%1\": its folder is read-only.").arg(file));
    if (info.exists() && !(info.permissions() & anyWrite))
        return Outcome::failure(tr("Could not write \"%1\": the file is read-only.").arg(file));
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly))
        return failure();
    return Outcome::success();
}

void FileReplacement::write(const QByteArray& bytes) {
    // QSaveFile remembers a failed write and refuses to commit after it, but a write that stored only part of the
    // bytes is no failure to it: the file would take the old one's place cut short.
    if (!m_file || !m_file->isOpen() || !m_shortWrite.isEmpty())
        return;
    // errno is read straight after the write, before any other call can change it; when it holds
    // nothing, Qt's own error string is used instead. cancelWriting stops the temporary file from
    // ever replacing the original. Every later write() is then dropped.
    if (m_file->write(bytes) != bytes.size()) {
        const int error = errno;
        m_shortWrite = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : m_file->errorString();
        m_file->cancelWriting();
    }
}

Outcome FileReplacement::commit() {
    // commit() without a successful open() reports a failure that names only the file.
    if (!m_file || !m_file->isOpen())
        return Outcome::failure(tr("Could not write \"%1\".").arg(QDir::toNativeSeparators(m_path)));
    if (!m_shortWrite.isEmpty()) {
        m_file.reset(); // the temporary file goes
        return Outcome::failure(tr("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(m_path), m_shortWrite));
    }
    // An error QSaveFile met on the way, or one in putting the temporary file in the old one's
    // place, comes out through failure().
    if (!m_file->commit())
        return failure();
    return Outcome::success();
}

Outcome writeBytes(const QString& path, const QByteArray& bytes) {
    // The only order FileReplacement takes is open, then write, then commit. When open() refuses,
    // nothing has been written and the old file is untouched.
    FileReplacement file(path);
    if (Outcome opened = file.open(); !opened.ok())
        return opened;
    file.write(bytes);
    return file.commit();
}

} // namespace corvane::textfile
