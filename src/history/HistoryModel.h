// SPDX-License-Identifier: MIT
#pragma once

#include "platform/LocaleText.h"
#include "records/HistoryQuery.h"

#include <QAbstractTableModel>
#include <functional>
#include <optional>

namespace corvane {

// The entries of the history a filter picks, newest first, as a table. Only the first page is read when the filter
// is applied; the table view asks for the next page (canFetchMore, fetchMore) as the user scrolls towards the end,
// so a window opens at once whatever the number of entries.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnId {
        Time,
        Workstation,
        Login,
        Table,
        Identity,
        Action,
        Field,
        OldValue,
        NewValue,
        ClockNo,
        Slot,
        GaugeRef,
        ColumnCount
    };
    // Reads the page after the position; nothing when it failed (the reader has told why): no more pages are asked.
    using PageReader = std::function<std::optional<HistoryPage>(const HistoryPosition& after)>;

    explicit HistoryModel(PageReader readPage, QObject* parent = nullptr);

    // The first page of a newly applied filter; what was shown before is forgotten.
    void setFirstPage(HistoryPage page);
    // No entries, and none to come.
    void clear();

    qsizetype entryCount() const { return m_entries.size(); }
    // More entries follow the last one shown.
    bool more() const { return m_more; }
    const HistoryEntry& entry(int row) const { return m_entries.at(row); }
    std::optional<int> rowOf(qint64 key) const;

    // The column's heading as the table, the printed pages and the exported file show it.
    static QString heading(int column);
    // What an action code says to the user ("Change" is "Changed"); a code this program does not know as it is.
    static QString actionText(const QString& code);
    // The entry's column as the table shows it: the time in the user's form, values as the register windows show
    // them (shown formats them), every line break of a value as one "¶".
    static QString text(const HistoryEntry& entry, int column, ShownText& shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Another page was added to the rows.
    void pageAdded();

private:
    PageReader m_readPage;
    QList<HistoryEntry> m_entries;
    bool m_more = false;
    HistoryPosition m_next;
    mutable ShownText m_shown;
};

} // namespace corvane
