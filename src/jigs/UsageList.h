// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace corvane::usagelist {

// The usage list tells which jig serves a part: one line per part number and jig.

// The lines of one jig: its part numbers split at every single blank (empty pieces kept, so two blanks in a row or
// a blank at either end give a line with an all-blank part column), each right-aligned in a 10-character column
// (a longer part number keeps its last 10 characters), then " | " and the jig identity. A line break inside a part
// number shows as a pilcrow, one for CR LF as for CR or LF. No parts, no lines.
void appendLines(QStringList& lines, const QString& parts, const QString& jig);

// Room for a large array of plain values, in blocks the system gives out directly. A block grows by moving its
// pages (no copy of the values), and on Linux it asks for large pages: a list of hundreds of thousands of lines
// is then a few page faults instead of thousands, which on some machines cost more than building the list.
class BigBlock {
public:
    BigBlock() = default;
    BigBlock(BigBlock&& other) noexcept { swap(other); }
    BigBlock& operator=(BigBlock&& other) noexcept {
        BigBlock(std::move(other)).swap(*this);
        return *this;
    }
    BigBlock(const BigBlock&) = delete;
    BigBlock& operator=(const BigBlock&) = delete;
    ~BigBlock();

    // At least bytes of room, the values so far kept; throws std::bad_alloc when the system has none.
    void grow(size_t bytes);
    void* data() const { return m_data; }
    size_t bytes() const { return m_bytes; }
    void swap(BigBlock& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
    }

private:
    void* m_data = nullptr;
    size_t m_bytes = 0;
};

// An array of plain values in a BigBlock.
template <typename T> class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void reserve(size_t capacity) {
        if (capacity > capacityOf())
            m_block.grow(capacity * sizeof(T));
    }
    void append(const T* from, size_t count) {
        // Nothing to copy: an array that has not grown yet has no block to copy to.
        if (count == 0)
            return;
        if (m_size + count > capacityOf())
            reserve(std::max(m_size + count, capacityOf() * 2));
        std::memcpy(data() + m_size, from, count * sizeof(T));
        m_size += count;
    }
    void push_back(const T& value) { append(&value, 1); }

    size_t size() const { return m_size; }
    T* data() { return static_cast<T*>(m_block.data()); }
    const T* data() const { return static_cast<const T*>(m_block.data()); }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T& operator[](size_t at) const { return data()[at]; }

private:
    size_t capacityOf() const { return m_block.bytes() / sizeof(T); }

    BigBlock m_block;
    size_t m_size = 0;
};

// The lines of a whole register, held compactly: each line is its 10-character part column and a reference to its
// jig's identity, which all lines of that jig share in one buffer. No line is a string of its own until it is shown,
// so hundreds of thousands of lines cost a few allocations to build, sort and drop.
class Lines {
public:
    void reserve(qsizetype lines);
    // The lines of one jig, as appendLines gives them.
    void add(const QString& parts, const QString& jig);
    // Sorted by their whole text, in the order of the characters' codes: shorter part numbers (more leading blanks)
    // come first, and the list reads the same on every workstation whatever its language.
    void sort();

    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    QString text(qsizetype row) const;
    // The identity of the jig the line names.
    QString jig(qsizetype row) const;
    QStringList texts() const;

    // The part column's 10 code units and the identity's first 2, packed high unit first, so that the keys order as
    // the lines' texts do (the " | " between them is the same in every line); a shorter identity pads with zeros,
    // which sorts it first.
    struct Line {
        std::array<quint64, 3> key{};
        quint32 jigAt = 0;
        quint32 jigLength = 0;
    };

private:
    QStringView jigView(const Line& line) const;

    GrowingArray<Line> m_lines;
    GrowingArray<char16_t> m_jigs;
};

// The usage list as the list view shows it: a line is made into text only when the view asks for it.
class Model : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(Lines lines);
    const Lines& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Lines m_lines;
};

} // namespace corvane::usagelist
