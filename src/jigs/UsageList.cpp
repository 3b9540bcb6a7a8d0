// SPDX-License-Identifier: MIT
#include "jigs/UsageList.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <cstdlib>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif
#include <iterator>
#include <thread>

namespace corvane::usagelist {

namespace {
constexpr qsizetype kPartColumn = 10;
constexpr QStringView kBar = u" | ";

// A line break inside a part number (CR LF, CR or LF, as typed in the parts field or brought in) is shown as this
// mark: a list line is one line of text, and a break in it would hide the rest of the line, the jig's identity too.
constexpr QChar kLineBreakMark(0x00b6);

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

// The piece as the part column shows it: each line break as the mark, then its last 10 characters at most. scratch
// holds the text when the piece has a break.
QStringView shownPart(QStringView piece, QString& scratch) {
    if (std::none_of(piece.begin(), piece.end(), isLineBreak))
        return piece.right(kPartColumn);
    scratch = textfile::withLineBreaksAs(piece, QStringView(&kLineBreakMark, 1));
    return QStringView(scratch).right(kPartColumn);
}

// Calls take(piece) for every piece of parts between single blanks, empty ones too, shown as the part column shows
// it (shownPart).
template <typename Take> void forEachPart(const QString& parts, Take take) {
    if (parts.isEmpty())
        return;
    QString scratch;
    qsizetype from = 0;
    while (true) {
        const qsizetype blank = parts.indexOf(u' ', from);
        const qsizetype end = blank < 0 ? parts.size() : blank;
        take(shownPart(QStringView(parts).mid(from, end - from), scratch));
        if (blank < 0)
            return;
        from = blank + 1;
    }
}

// The part column: right-aligned, blanks in front.
std::array<char16_t, kPartColumn> partColumn(QStringView shown) {
    std::array<char16_t, kPartColumn> column;
    column.fill(u' ');
    std::copy(shown.utf16(), shown.utf16() + shown.size(), column.end() - shown.size());
    return column;
}

} // namespace

BigBlock::~BigBlock() {
#ifdef Q_OS_LINUX
    if (m_data)
        munmap(m_data, m_bytes);
#else
    std::free(m_data);
#endif
}

void BigBlock::grow(size_t bytes) {
    if (bytes <= m_bytes)
        return;
#ifdef Q_OS_LINUX
    // Whole large pages: what the system hands out anyway.
    constexpr size_t kLargePage = size_t(2) << 20;
    bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* grown = m_data ? mremap(m_data, m_bytes, bytes, MREMAP_MAYMOVE)
                         : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    madvise(grown, bytes, MADV_HUGEPAGE);
#else
    void* grown = std::realloc(m_data, bytes);
    if (!grown)
        throw std::bad_alloc();
#endif
    m_data = grown;
    m_bytes = bytes;
}

void appendLines(QStringList& lines, const QString& parts, const QString& jig) {
    forEachPart(parts, [&](QStringView shown) {
        const std::array<char16_t, kPartColumn> column = partColumn(shown);
        // As the characters stand: fromUtf16 would take a leading U+FFFE or U+FEFF for a byte order mark.
        QString line(reinterpret_cast<const QChar*>(column.data()), kPartColumn);
        line += kBar;
        line += jig;
        lines.append(std::move(line));
    });
}

void Lines::reserve(qsizetype lines) {
    m_lines.reserve(static_cast<size_t>(lines));
    // About ten characters an identity, one identity for every four lines.
    m_jigs.reserve(static_cast<size_t>(lines) * 3);
}

void Lines::add(const QString& parts, const QString& jig) {
    if (parts.isEmpty())
        return;
    const auto jigAt = static_cast<quint32>(m_jigs.size());
    m_jigs.append(reinterpret_cast<const char16_t*>(jig.utf16()), static_cast<size_t>(jig.size()));
    // The identity's first two units close every line's key of this jig.
    const ushort* identity = jig.utf16();
    const quint64 jigUnits = (jig.size() > 0 ? quint64(identity[0]) << 16 : 0) | (jig.size() > 1 ? identity[1] : 0);
    forEachPart(parts, [&](QStringView shown) {
        const std::array<char16_t, kPartColumn> column = partColumn(shown);
        const auto units = [&column](size_t from) {
            return quint64(column[from]) << 48 | quint64(column[from + 1]) << 32 | quint64(column[from + 2]) << 16 |
                   column[from + 3];
        };
        Line line;
        line.key = {units(0), units(4), quint64(column[8]) << 48 | quint64(column[9]) << 32 | jigUnits};
        line.jigAt = jigAt;
        line.jigLength = static_cast<quint32>(jig.size());
        m_lines.push_back(line);
    });
}

QStringView Lines::jigView(const Line& line) const {
    return QStringView(m_jigs.data() + line.jigAt, static_cast<qsizetype>(line.jigLength));
}

void Lines::sort() {
    // Lines are ordered by their keys, held in the lines themselves, without a visit to the identities' buffer:
    // keys tie only where a part number repeats for jigs whose identities begin alike. Those few runs are then
    // ordered by their whole identities.
    const auto keyBefore = [](const Line& a, const Line& b) {
        if (a.key[0] != b.key[0])
            return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1])
            return a.key[1] < b.key[1];
        return a.key[2] < b.key[2];
    };
    // Hundreds of thousands of lines: split in place at the middle line (every line before it orders before every
    // line after it), then the two halves are sorted at once on two threads; no second copy of the lines.
    constexpr size_t kWorthAThread = 50000;
    if (m_lines.size() < kWorthAThread || std::thread::hardware_concurrency() < 2) {
        std::sort(m_lines.begin(), m_lines.end(), keyBefore);
    } else {
        Line* middle = m_lines.begin() + m_lines.size() / 2;
        std::nth_element(m_lines.begin(), middle, m_lines.end(), keyBefore);
        std::thread second([&] { std::sort(middle, m_lines.end(), keyBefore); });
        std::sort(m_lines.begin(), middle, keyBefore);
        second.join();
    }
    const auto jigBefore = [this](const Line& a, const Line& b) { return jigView(a).compare(jigView(b)) < 0; };
    for (auto run = m_lines.begin(); run != m_lines.end();) {
        const auto next =
            std::find_if(run + 1, m_lines.end(), [&run](const Line& line) { return line.key != run->key; });
        if (next - run > 1)
            std::sort(run, next, jigBefore);
        run = next;
    }
}

QString Lines::text(qsizetype row) const {
    const Line& line = m_lines[static_cast<size_t>(row)];
    const QStringView jig = jigView(line);
    QString text(kPartColumn + kBar.size() + jig.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (size_t unit = 0; unit < kPartColumn; ++unit)
        *out++ = static_cast<char16_t>(line.key[unit / 4] >> (16 * (3 - unit % 4)));
    out = std::copy(kBar.utf16(), kBar.utf16() + kBar.size(), out);
    std::copy(jig.utf16(), jig.utf16() + jig.size(), out);
    return text;
}

QString Lines::jig(qsizetype row) const {
    return jigView(m_lines[static_cast<size_t>(row)]).toString();
}

QStringList Lines::texts() const {
    QStringList texts;
    texts.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        texts.append(text(row));
    return texts;
}

void Model::setLines(Lines lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

int Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return m_lines.text(index.row());
}

} // namespace corvane::usagelist
