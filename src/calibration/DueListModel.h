// SPDX-License-Identifier: MIT
#pragma once

#include "records/DueList.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <functional>
#include <optional>

namespace corvane {

// The due list as a table: every gauge the list holds, or with "due before" on only those overdue or due before
// its day (the list's first rows, as it is sorted). The texts of the rows shown are read a block at a time
// (readTexts), so a list of hundreds of thousands of gauges costs a few small numbers each. The interval cells are
// edited in place: storeInterval says whether the change was stored, and a stored change takes the gauge to its new
// place in the order.
class DueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnId { Identity, GaugeNo, Location, Calibrated, Months, Uses, DueDate, UsesSince, Status, ColumnCount };
    using TextReader = std::function<QHash<qint64, SetTexts>(const QList<qint64>& sets)>;
    // An interval cell as it stood when the user began to change it: the gauge (set and slot), the interval shown
    // (none for no plan) and the texts that name the gauge. The change goes to that gauge, wherever the list has
    // moved it since.
    struct EditedInterval {
        qint64 set = 0;
        int slot = 0;
        Interval interval = Interval::Months;
        std::optional<double> seen;
        QString identity; // empty when the set's texts could not be read (it is gone)
        QString gaugeNo;
    };
    // What became of an interval the user typed: stored (with the value now stored, null for none) or not (the
    // user was told why).
    struct StoredInterval {
        bool stored = false;
        std::optional<double> value;
    };
    using IntervalStore = std::function<StoredInterval(const EditedInterval& edited, const QString& typed)>;

    DueListModel(TextReader readTexts, IntervalStore storeInterval, QObject* parent = nullptr);

    // A new list, measured on today; the texts read before are forgotten.
    void setList(DueList list, const QDate& today);
    // The "due before" filter: on with its day, or off (every gauge).
    void setDueBefore(const QDate& day, bool on);
    const DueList& list() const { return m_list; }
    qsizetype shownCount() const { return m_shown; }
    const PlannedGauge& gauge(int row) const { return m_list.at(static_cast<size_t>(row)); }
    // The row of the gauge (set and slot) among those shown, if it is.
    std::optional<int> rowOf(qint64 set, int slot) const;
    // The texts of the set, read with its block when not read yet; null when the set is gone.
    const SetTexts* textsOf(int row) const;

    // The interval cell at the index as it stands now; none for a cell that is no interval.
    std::optional<EditedInterval> intervalAt(const QModelIndex& index) const;
    // Stores what the user typed over the interval (empty for none); true when it was stored. The gauge is measured
    // again at once and goes to its new place in the order soon after, unless the order is held.
    bool storeInterval(const EditedInterval& edited, const QString& typed);
    // While held (an editor is open), gauges whose intervals were stored keep their rows; let go, they take their
    // new places at once.
    void holdOrder(bool hold);

    static QString statusText(DueStatus status);
    // An interval as its column shows it.
    static QString intervalText(Interval interval, std::optional<double> value);
    // The row as text, column by column: what the table shows, printed and exported.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // An interval of the gauge was stored and the list taken in its new order (the model was reset).
    void intervalStored(qint64 set, int slot);

private:
    static constexpr int kBlock = 256;
    void recount();
    // Puts the gauges whose intervals were stored where the order has them now.
    void placeStored();

    TextReader m_readTexts;
    IntervalStore m_storeInterval;
    DueList m_list;
    qsizetype m_shown = 0;
    QDate m_today;
    QDate m_dueBefore;
    bool m_dueBeforeOn = true;
    bool m_orderHeld = false;
    QList<std::pair<qint64, int>> m_unplaced; // gauges stored and not yet in their new places
    // The texts of the blocks read lately, by block; a few are kept.
    mutable QHash<int, QHash<qint64, SetTexts>> m_texts;
    mutable QList<int> m_textBlocks; // oldest first
};

} // namespace corvane
