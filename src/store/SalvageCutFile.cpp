// SPDX-License-Identifier: MIT
#include "store/SalvageCutFile_p.h"

#include <vector>

namespace corvane::salvage {

namespace {

quint8 byteAt(const QByteArray& data, qint64 at) {
    return at >= 0 && at < data.size() ? static_cast<quint8>(data.at(at)) : 0;
}

qint64 bigEndian(const QByteArray& data, qint64 at, int bytes) {
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | byteAt(data, at + i);
    return static_cast<qint64>(value);
}

// SQLite's variable-length integer: seven bits a byte, high bit first, all eight of a ninth byte.
quint64 varint(const QByteArray& data, qint64& at) {
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) {
        const quint8 byte = byteAt(data, at++);
        value = (value << 7) | (byte & 0x7f);
        if (byte < 0x80)
            return value;
    }
    return (value << 8) | byteAt(data, at++);
}

// A payload's length as the b-tree reads it: seven bits from each of at most nine bytes, kept in 32 bits.
quint32 payloadLength(const QByteArray& data, qint64& at) {
    quint32 value = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 byte = byteAt(data, at++);
        value = (value << 7) | (byte & 0x7f);
        if (byte < 0x80)
            break;
    }
    return value;
}

// The key SQLite reads from an index entry, as the last value of its record: the serial type in the last byte of
// the record's header, the value in the record's last bytes. Nothing where SQLite finds the entry corrupt.
std::optional<qint64> indexKey(const QByteArray& data, qint64 payloadAt, qint64 length) {
    qint64 at = payloadAt;
    const quint64 headerSize = varint(data, at);
    if (headerSize < 3 || headerSize > static_cast<quint64>(length))
        return std::nullopt;
    at = payloadAt + static_cast<qint64>(headerSize) - 1;
    const quint64 type = varint(data, at);
    static constexpr int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 1 || type > 9 || type == 7 || length < static_cast<qint64>(headerSize) + kSizes[type])
        return std::nullopt;
    if (type >= 8)
        return static_cast<qint64>(type - 8);
    const int size = kSizes[type];
    const qint64 value = bigEndian(data, payloadAt + length - size, size);
    const int unused = 64 - 8 * size; // the value is signed
    return static_cast<qint64>(static_cast<quint64>(value) << unused) >> unused;
}

} // namespace

CutFile::CutFile(const QString& location) : m_file(location) {
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    const QByteArray header = m_file.read(100);
    if (header.size() < 100)
        return;
    const qint64 stored = bigEndian(header, 16, 2);
    m_pageSize = stored == 1 ? 65536 : stored;
    if (m_pageSize < 512 || m_pageSize > 65536 || (m_pageSize & (m_pageSize - 1)) != 0)
        return;
    m_usable = m_pageSize - byteAt(header, 20);
    const qint64 size = m_file.size();
    m_pages = size / m_pageSize + 1;
    m_available = size % m_pageSize;
}

QByteArray CutFile::page(qint64 number) const {
    // A few bytes more than a page, as in SQLite's page cache: a cell near the page's end that claims to run past
    // it is read as zeros beyond, not out of bounds.
    QByteArray data(m_pageSize + 32, '\0');
    if (number < 1 || number > m_pages || !m_file.seek((number - 1) * m_pageSize))
        return {};
    const qint64 length = number == m_pages ? m_available : m_pageSize;
    if (m_file.read(data.data(), length) != length)
        return {};
    return data;
}

CutFile::Cell CutFile::cellAt(const QByteArray& data, qint64 at, quint8 type) const {
    Cell cell;
    qint64 next = at;
    if (type == 0x02 || type == 0x05) {
        cell.child = bigEndian(data, next, 4);
        next += 4;
    }
    if (type == 0x05) { // a child's number and the highest key below it
        cell.key = static_cast<qint64>(varint(data, next));
        cell.size = next - at;
        return cell;
    }
    cell.payload = payloadLength(data, next);
    if (type == 0x0D)
        cell.key = static_cast<qint64>(varint(data, next));
    cell.payloadAt = next;
    // The file format's rule for how much of a payload stays on the page.
    const qint64 maxLocal = type == 0x0D ? m_usable - 35 : (m_usable - 12) * 64 / 255 - 23;
    const qint64 minLocal = (m_usable - 12) * 32 / 255 - 23;
    if (cell.payload <= maxLocal) {
        cell.local = cell.payload;
        cell.size = std::max<qint64>(next + cell.local - at, 4);
    } else {
        const qint64 surplus = minLocal + (cell.payload - minLocal) % (m_usable - 4);
        cell.local = surplus <= maxLocal ? surplus : minLocal;
        cell.size = next + cell.local - at + 4;
    }
    return cell;
}

// Whether a payload's overflow pages, holding the given number of its bytes, run into the part of the last page
// that is missing. A chain that reaches past the file's end stops SQLite's read with an error: no value comes back.
bool CutFile::overflowCut(qint64 first, qint64 bytes) const {
    qint64 number = first;
    for (qint64 left = bytes, pages = 0; left > 0 && pages < m_pages; left -= m_usable - 4, ++pages) {
        if (number < 1 || number > m_pages)
            return false;
        if (number == m_pages && 4 + std::min(left, m_usable - 4) > m_available)
            return true;
        number = bigEndian(page(number), 0, 4);
    }
    return false;
}

CutTree CutFile::walk(qint64 root, bool intKey) const {
    CutTree tree;
    if (!isCut())
        return tree;
    std::vector<qint64> pending{root};
    std::unordered_set<qint64> seen;
    while (!pending.empty()) {
        const qint64 number = pending.back();
        pending.pop_back();
        // SQLite goes no further than a page past the end of the file, one of another kind of tree, or one with
        // more cells than a page can hold.
        if (number < 1 || number > m_pages || !seen.insert(number).second)
            continue;
        const QByteArray data = page(number);
        const qint64 header = number == 1 ? 100 : 0;
        const quint8 type = byteAt(data, header);
        const bool interior = type == (intKey ? 0x05 : 0x02);
        const qint64 cells = bigEndian(data, header + 3, 2);
        if ((!interior && type != (intKey ? 0x0D : 0x0A)) || cells > (m_pageSize - 8) / 6)
            continue;
        const qint64 pointers = header + (interior ? 12 : 8);
        const bool last = number == m_pages;
        if (last && pointers > m_available)
            tree.cellsCut = true; // the cell count or the right-most child is not the one stored
        for (qint64 i = 0; i < cells; ++i) {
            const qint64 pointer = pointers + 2 * i;
            const qint64 at = bigEndian(data, pointer, 2) & (m_pageSize - 1);
            const Cell cell = cellAt(data, at, type);
            if (interior)
                pending.push_back(cell.child);
            const bool cut = last && (pointer + 2 > m_available || at + cell.size > m_available);
            const bool overflowing = cell.local < cell.payload &&
                                     overflowCut(bigEndian(data, at + cell.size - 4, 4), cell.payload - cell.local);
            if (!cut && !overflowing)
                continue;
            tree.cellsCut = true;
            if (intKey) {
                if (type == 0x0D)
                    tree.keys.insert(cell.key);
            } else if (overflowing || cell.local < cell.payload) {
                tree.keysKnown = false;
            } else if (const auto key = indexKey(data, cell.payloadAt, cell.payload)) {
                tree.keys.insert(*key);
            }
        }
        if (interior)
            pending.push_back(bigEndian(data, header + 8, 4));
    }
    return tree;
}

} // namespace corvane::salvage
