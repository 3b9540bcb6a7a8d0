// SPDX-License-Identifier: MIT
#pragma once

// The pages of a register file cut short, read without SQLite; private to store/ (the salvage's).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <unordered_set>

namespace corvane::salvage {

// Where a file was cut short in the middle of a page, SQLite reads that last page with zeros for its missing part.
// A row whose cell lies wholly past the cut reads with key 0, below kLowest; but one whose cell starts before the
// cut and ends after it, or whose overflow pages run past it, reads with a key and zeros in place of its last
// values. Such rows are found in the file itself: the cut page's cells are read, and each tree is followed from its
// root page the way SQLite follows it, so that a key is only ever set aside in the table whose tree holds the page
// (the same key in another table is another row).
struct CutTree {
    // The keys SQLite reads from cells that run past the end of the file, or whose overflow pages do: their values
    // are not as stored. Where the cut runs through a cell's key (or its entry in the page's list of cells), the key
    // read is another one, and a sound row of the table with that key is set aside too: lost, never damaged.
    std::unordered_set<qint64> keys;
    // Cells of the tree lie partly or wholly past the end of the file: their rows (or entries) are lost.
    bool cellsCut = false;
    // Every such cell's key as read is among keys (an index entry whose cut part is on overflow pages is not read).
    bool keysKnown = true;
};

// What the cut does to a table and to its identity index.
struct CutDamage {
    CutTree rows;
    CutTree index;
};

class CutFile {
public:
    // Nothing is cut where the file ends where a page ends, or where its header cannot be read (SQLite cannot read
    // such a file either).
    explicit CutFile(const QString& location);
    bool isCut() const { return m_available > 0; }
    // The tree whose root is that page, a table's (intKey) or an index's.
    CutTree walk(qint64 root, bool intKey) const;

private:
    struct Cell {
        qint64 child = 0; // interior pages
        qint64 key = 0;   // table pages
        qint64 payloadAt = 0;
        qint64 payload = 0; // the payload's whole length
        qint64 local = 0;   // the part of it on this page
        qint64 size = 0;    // from the cell's start to its end, the first overflow page's number included
    };

    QByteArray page(qint64 number) const;
    Cell cellAt(const QByteArray& data, qint64 at, quint8 type) const;
    bool overflowCut(qint64 first, qint64 bytes) const;

    mutable QFile m_file;
    qint64 m_pageSize = 0;
    qint64 m_usable = 0;
    qint64 m_pages = 0;     // the last one is cut short
    qint64 m_available = 0; // bytes of the last page the file still holds
};

} // namespace corvane::salvage
