// SPDX-License-Identifier: MIT
#include "calibration/DueListModel.h"

#include "platform/LocaleText.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <cmath>

namespace corvane {

namespace {

// Kept blocks of texts: a screenful needs one or two; printing walks them in order.
constexpr int kBlocksKept = 8;

// A NaN value gives an empty cell rather than text for NaN. Any other number goes through the
// locale formatter.
QString numberText(double value) {
    return std::isnan(value) ? QString() : localetext::formatNumber(value);
}

// Whether what the user typed over an interval is the interval seen: none for the empty text, else the same number
// however it is written ("12", "12.0", "+12"). A text that reads as no number is a change, for the store to refuse.
bool sameInterval(const QString& typed, std::optional<double> seen) {
    // Empty text matches only when no interval was seen. Clearing a cell that held 12 is a change,
    // while leaving an empty cell empty is not.
    if (typed.isEmpty())
        return !seen;
    // Text that does not parse gives no value and so never matches: "12x" over 12 returns false
    // and is passed on to the store.
    const std::optional<double> value = localetext::parseNumber(typed);
    return value && seen && *value == *seen;
}

} // namespace

// Both callbacks are kept for the life of the model. readTexts is called lazily from textsOf and
// storeInterval from storeInterval; neither is called here.
DueListModel::DueListModel(TextReader readTexts, IntervalStore storeInterval, QObject* parent)
    : QAbstractTableModel(parent), m_readTexts(std::move(readTexts)), m_storeInterval(std::move(storeInterval)) {}

// Everything derived from the old list is dropped inside the one reset. Pending moves in
// m_unplaced name gauges of the old list, and cached texts are keyed by blocks of the old rows.
// Kept, they would move or label the wrong rows.
void DueListModel::setList(DueList list, const QDate& today) {
    beginResetModel();
    m_list = std::move(list);
    m_today = today;
    m_unplaced.clear();
    m_texts.clear();
    m_textBlocks.clear();
    recount();
    endResetModel();
}

// Returns without a reset when neither the day nor the switch changed, so the view is not rebuilt
// when the same filter is set again.
void DueListModel::setDueBefore(const QDate& day, bool on) {
    if (day == m_dueBefore && on == m_dueBeforeOn)
        return;
    beginResetModel();
    m_dueBefore = day;
    m_dueBeforeOn = on;
    recount();
    endResetModel();
}

// With the filter on and a valid day, only the first dueBeforeCount rows are shown; this relies on
// the list being sorted with the due gauges first. An invalid day acts as the filter being off,
// and every gauge is shown.
void DueListModel::recount() {
    m_shown = m_dueBeforeOn && m_dueBefore.isValid() ? dueBeforeCount(m_list, m_dueBefore)
                                                     : static_cast<qsizetype>(m_list.size());
}

// A linear search over the shown rows only. A gauge that sits in the list beyond m_shown, hidden
// by the filter, gives none.
std::optional<int> DueListModel::rowOf(qint64 set, int slot) const {
    for (qsizetype row = 0; row < m_shown; ++row) {
        const PlannedGauge& gauge = m_list.at(static_cast<size_t>(row));
        if (gauge.set == set && gauge.slot == slot)
            return static_cast<int>(row);
    }
    return std::nullopt;
}

// Rows are grouped in blocks of kBlock rows. Row 600 with kBlock 256 is block 2, which covers rows
// 512 to 767, cut short at m_shown. The first access to a block reads the texts of all its sets in
// a single call to the reader.
const SetTexts* DueListModel::textsOf(int row) const {
    const int block = row / kBlock;
    auto found = m_texts.find(block);
    if (found == m_texts.end()) {
        QList<qint64> sets;
        const qsizetype end = std::min<qsizetype>(static_cast<qsizetype>(block + 1) * kBlock, m_shown);
        for (qsizetype at = static_cast<qsizetype>(block) * kBlock; at < end; ++at) {
            const qint64 set = m_list.at(static_cast<size_t>(at)).set;
            // Only neighbouring repeats are skipped. A set whose gauges fill adjacent rows is
            // asked for once, but a set that appears in two separate runs of the block is listed
            // twice.
            if (sets.isEmpty() || sets.constLast() != set)
                sets << set;
        }
        // At most kBlocksKept blocks stay cached. The block read earliest is dropped first,
        // because blocks are appended only when they are read, not when they are used.
        if (m_textBlocks.size() >= kBlocksKept)
            m_texts.remove(m_textBlocks.takeFirst());
        found = m_texts.insert(block, m_readTexts(sets));
        m_textBlocks << block;
    }
    // A set missing from the reader's answer gives null, which text() shows as deleted. The
    // pointer refers into the cache, so it is for use at once: a later textsOf or a reset may drop
    // its block.
    const auto texts = found->constFind(gauge(row).set);
    return texts == found->cend() ? nullptr : &*texts;
}

void DueListModel::holdOrder(bool hold) {
    m_orderHeld = hold;
    // Releasing the hold places at once any gauges that were stored while it was held.
    if (!hold)
        placeStored();
}

void DueListModel::placeStored() {
    // Runs from the queued call that storeInterval posts and from holdOrder(false). While the
    // order is held it leaves the gauges pending. Several stores made before it runs are placed in
    // one reset.
    if (m_orderHeld || m_unplaced.isEmpty())
        return;
    beginResetModel();
    for (const auto& [set, slot] : std::as_const(m_unplaced)) {
        // The gauge is looked up by set and slot rather than by row, since earlier moves in this
        // loop may have shifted the rows. A gauge no longer in the list is skipped.
        const auto at = std::find_if(m_list.begin(), m_list.end(), [set = set, slot = slot](const PlannedGauge& gauge) {
            return gauge.set == set && gauge.slot == slot;
        });
        if (at == m_list.end())
            continue;
        // The gauge is copied before erase, because erase invalidates the iterator.
        const PlannedGauge changed = *at;
        m_list.erase(at);
        // After the gauges due the same day, as a gauge of a later set would stand; stored order is kept only within
        // a read.
        m_list.insert(std::upper_bound(m_list.begin(), m_list.end(), changed, inDueOrder), changed);
    }
    // m_unplaced is not empty here because of the check at the top. The signal names only the last
    // gauge stored.
    const auto [set, slot] = m_unplaced.constLast();
    m_unplaced.clear();
    // A text block covers a range of rows, and moving gauges changes which sets those rows hold,
    // so the cache is dropped.
    m_texts.clear();
    m_textBlocks.clear();
    recount();
    endResetModel();
    emit intervalStored(set, slot);
}

std::optional<DueListModel::EditedInterval> DueListModel::intervalAt(const QModelIndex& index) const {
    // Only the Months and Uses columns of a shown row give an interval.
    if (!index.isValid() || index.row() >= m_shown || (index.column() != Months && index.column() != Uses))
        return std::nullopt;
    const PlannedGauge& g = gauge(index.row());
    EditedInterval edited;
    edited.set = g.set;
    edited.slot = g.slot;
    edited.interval = index.column() == Months ? Interval::Months : Interval::Uses;
    // No plan is held as 0 months and a NaN uses interval. Both come out as no seen value, so
    // leaving such a cell empty counts as no change.
    if (edited.interval == Interval::Months) {
        if (g.months != 0)
            edited.seen = g.months;
    } else if (!std::isnan(g.usesInterval)) {
        edited.seen = g.usesInterval;
    }
    // The names are copied into the edit, so it carries them whatever happens to the row
    // afterwards.
    if (const SetTexts* texts = textsOf(index.row())) {
        edited.identity = texts->identity;
        edited.gaugeNo = texts->gaugeNo.at(g.slot);
    }
    return edited;
}

bool DueListModel::storeInterval(const EditedInterval& edited, const QString& typed) {
    // An unchanged cell stores nothing: leaving the editor is not a change.
    if (sameInterval(typed.trimmed(), edited.seen))
        return false;
    // The callback decides whether to store. When it refuses, the list is left untouched.
    const StoredInterval stored = m_storeInterval(edited, typed.trimmed());
    if (!stored.stored)
        return false;
    // The gauge measured again at once; it goes to its new place in the order once no editor is open (a reset
    // while the view commits would pull the editor from under it).
    const auto at = std::find_if(m_list.begin(), m_list.end(), [&edited](const PlannedGauge& gauge) {
        return gauge.set == edited.set && gauge.slot == edited.slot;
    });
    // The gauge may have left the list, but the store did happen, so true is still returned.
    if (at == m_list.end())
        return true;
    if (edited.interval == Interval::Months)
        at->months = stored.value ? static_cast<qint16>(*stored.value) : qint16(0);
    else
        at->usesInterval = stored.value.value_or(PlannedGauge::kNone);
    at->measure(m_today);
    // Only a shown row is repainted. All of its columns are signalled, as measuring again may
    // change any column derived from the interval.
    if (const auto row = static_cast<int>(at - m_list.begin()); row < m_shown)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    m_unplaced.append({edited.set, edited.slot});
    // The move is queued to run after the view finishes committing. Further stores queue further
    // calls; the first call places every pending gauge, and the later calls find m_unplaced empty
    // and return.
    QMetaObject::invokeMethod(this, &DueListModel::placeStored, Qt::QueuedConnection);
    return true;
}

QString DueListModel::statusText(DueStatus status) {
    // NoPlan breaks out to the final return, which also answers any value outside the enum.
    switch (status) {
    case DueStatus::Overdue:
        return tr("Overdue");
    case DueStatus::DueSoon:
        return tr("Due soon");
    case DueStatus::Planned:
        return tr("Planned");
    case DueStatus::NoPlan:
        break;
    }
    return tr("No plan");
}

QString DueListModel::intervalText(Interval interval, std::optional<double> value) {
    if (!value)
        return QString();
    // Months are shown as a whole number with 12.7 shown as 12, while uses are shown through the
    // locale formatter.
    return interval == Interval::Months ? QString::number(static_cast<int>(*value)) : numberText(*value);
}

QString DueListModel::text(int row, int column) const {
    const PlannedGauge& g = gauge(row);
    // Only the three text columns cause a block read; every other column comes from the gauge
    // alone.
    switch (column) {
    case Identity:
    case GaugeNo:
    case Location: {
        const SetTexts* texts = textsOf(row);
        // For a set the reader did not return, the identity says deleted and the other text
        // columns are empty.
        if (!texts)
            return column == Identity ? tr("(deleted)") : QString();
        if (column == Identity)
            return texts->identity;
        return column == GaugeNo ? texts->gaugeNo.at(g.slot) : texts->location.at(g.slot);
    }
    case Calibrated:
        // Day 0 means no date; any other value is a Julian day number.
        return g.calibratedDay == 0 ? QString() : localetext::formatDate(QDate::fromJulianDay(g.calibratedDay));
    case Months:
        return g.months == 0 ? QString() : QString::number(g.months);
    case Uses:
        return numberText(g.usesInterval);
    case DueDate:
        return g.dueDay == 0 ? QString() : localetext::formatDate(QDate::fromJulianDay(g.dueDay));
    case UsesSince:
        return numberText(g.usesSince());
    case Status:
        // Status is judged against the due-before day whether or not the filter is on.
        return statusText(g.status(m_dueBefore));
    default:
        return QString();
    }
}

int DueListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown);
}

int DueListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DueListModel::data(const QModelIndex& index, int role) const {
    // Rows beyond m_shown can still be asked for by index, and they are answered with nothing.
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::BackgroundRole:
        switch (gauge(index.row()).status(m_dueBefore)) {
        case DueStatus::Overdue:
            return QBrush(QColor(255, 205, 205));
        case DueStatus::DueSoon:
            return QBrush(QColor(255, 240, 190));
        default:
            return {};
        }
    case Qt::ForegroundRole:
        // The red text follows the gauge's overdue flag rather than the status computed against
        // the due-before day.
        if (gauge(index.row()).overdue)
            return QBrush(QColor(150, 0, 0));
        return {};
    case Qt::FontRole:
        if (gauge(index.row()).overdue && index.column() == Status) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Months || index.column() == Uses || index.column() == UsesSince)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Identity:
        return tr("Gauge Identity");
    case GaugeNo:
        return tr("Gauge No");
    case Location:
        return tr("Location");
    case Calibrated:
        return tr("Calibration Date");
    case Months:
        return tr("Interval Months");
    case Uses:
        return tr("Interval Uses");
    case DueDate:
        return tr("Due Date");
    case UsesSince:
        return tr("Uses Since");
    case Status:
        return tr("Status");
    default:
        return {};
    }
}

Qt::ItemFlags DueListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The interval columns are editable in every row. setData then goes through intervalAt, which
    // refuses any row beyond m_shown.
    if (index.isValid() && (index.column() == Months || index.column() == Uses))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DueListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return false;
    const std::optional<EditedInterval> edited = intervalAt(index);
    // A cell that is not an interval, or an edit that stores nothing, both give false.
    return edited && storeInterval(*edited, value.toString());
}

} // namespace corvane
