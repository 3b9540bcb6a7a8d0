// SPDX-License-Identifier: MIT
#include "history/HistoryModel.h"

#include "platform/LocaleText.h"
#include "platform/TextFile.h"
#include "store/History.h"

namespace corvane {

// The reader is kept for fetchMore, which passes it the position after the last entry read.
HistoryModel::HistoryModel(PageReader readPage, QObject* parent)
    : QAbstractTableModel(parent), m_readPage(std::move(readPage)) {}

void HistoryModel::setFirstPage(HistoryPage page) {
    // A reset rather than row inserts, so attached views drop their rows and selection along with
    // the old entries.
    beginResetModel();
    m_entries = std::move(page.entries);
    m_more = page.more;
    // m_next is where the following fetchMore resumes reading.
    m_next = page.next;
    endResetModel();
}

void HistoryModel::clear() {
    setFirstPage(HistoryPage{});
}

// Only the entries read so far are searched: an entry on a page not yet fetched gives nothing.
std::optional<int> HistoryModel::rowOf(qint64 key) const {
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).key == key)
            return static_cast<int>(row);
    }
    return std::nullopt;
}

QString HistoryModel::heading(int column) {
    switch (column) {
    case Time:
        return tr("Time");
    case Workstation:
        return tr("Workstation");
    case Login:
        return tr("Login");
    case Table:
        return tr("Table");
    case Identity:
        return tr("Identity");
    case Action:
        return tr("Action");
    case Field:
        return tr("Field");
    case OldValue:
        return tr("Old value");
    case NewValue:
        return tr("New value");
    case ClockNo:
        return tr("Clock No");
    case Slot:
        return tr("Slot");
    case GaugeRef:
        return tr("Gauge Ref");
    default:
        return {};
    }
}

QString HistoryModel::actionText(const QString& code) {
    // A code actionOf does not recognise is shown unchanged.
    const std::optional<history::Action> action = history::actionOf(code);
    if (!action)
        return code;
    switch (*action) {
    case history::Action::Added:
        return tr("Added");
    case history::Action::Changed:
        return tr("Changed");
    case history::Action::Deleted:
        return tr("Deleted");
    case history::Action::Used:
        return tr("Used");
    case history::Action::Imported:
        return tr("Imported");
    case history::Action::Calibrated:
        return tr("Calibrated");
    case history::Action::CertificateAdded:
        return tr("Certificate added");
    // Lost breaks out of the switch and takes the text after it.
    case history::Action::Lost:
        break;
    }
    return tr("Lost in repair");
}

QString HistoryModel::text(const HistoryEntry& entry, int column, ShownText& shown) {
    // Only texts holding a carriage return or a line feed are rewritten. Identity and the two
    // values pass through it; the other columns are shown as stored.
    const auto oneLine = [](const QString& text) {
        return text.contains(u'\r') || text.contains(u'\n') ? textfile::withLineBreaksAs(text, u"\u00b6") : text;
    };
    switch (column) {
    case Time:
        // An entry without a valid time shows an empty cell.
        return entry.at.isValid() ? localetext::formatDateTime(entry.at) : QString();
    case Workstation:
        return entry.station;
    case Login:
        return entry.login;
    case Table:
        return entry.table;
    case Identity:
        return oneLine(entry.identity);
    case Action:
        return actionText(entry.action);
    case Field:
        return entry.field;
    case OldValue:
        // shown is mutable state of the model, which is why data, a const method, passes m_shown
        // here.
        return oneLine(shown(entry.oldValue));
    case NewValue:
        return oneLine(shown(entry.newValue));
    case ClockNo:
        return entry.clockNo;
    case Slot:
        // A slot of 0 or less is shown as an empty cell.
        return entry.slot > 0 ? QString::number(entry.slot) : QString();
    case GaugeRef:
        return entry.gaugeRef;
    default:
        return {};
    }
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the entries, so an index left over from before a reset yields
    // nothing.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(m_entries.at(index.row()), index.column(), m_shown);
    case Qt::TextAlignmentRole:
        // Slot holds numbers, so it is right-aligned.
        if (index.column() == Slot)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return heading(section);
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const {
    // Only the top level has rows. The flag comes from the last page read.
    return !parent.isValid() && m_more;
}

void HistoryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_more)
        return;
    std::optional<HistoryPage> page = m_readPage(m_next);
    // A failed or empty page stops further fetching. pageAdded is still emitted so listeners learn
    // the reading ended.
    if (!page || page->entries.isEmpty()) {
        m_more = false;
        emit pageAdded();
        return;
    }
    // For example, with 50 rows shown and a page of 20, rows 50 to 69 are announced before the
    // append.
    const auto first = static_cast<int>(m_entries.size());
    beginInsertRows({}, first, first + static_cast<int>(page->entries.size()) - 1);
    m_entries << page->entries;
    m_more = page->more;
    m_next = page->next;
    endInsertRows();
    emit pageAdded();
}

} // namespace corvane
