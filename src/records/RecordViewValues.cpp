// SPDX-License-Identifier: MIT
// The view's values: pending changes as stored values, and stored values as value() gives them.
#include "records/RecordView.h"

#include "store/Statement.h"
#include "store/StoredDate.h"

#include <QDate>
#include <QDateTime>

namespace corvane {

namespace {

bool isNumeric(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- pending changes ----

void RecordView::setPending(int column, const QVariant& value) {
    // An index outside the table's columns is warned about and dropped, so no pending value or
    // moment is kept for a column that does not exist.
    if (column < 0 || column >= m_table.columns.size()) {
        qWarning("RecordView: table %s has no column %d", qPrintable(m_table.table), column);
        return;
    }
    // The change is kept already in stored form, so save can write it as it is. A second change to
    // the same column replaces both its value and its moment, which is taken from m_clock.
    m_pending.insert(column, storedFromValue(column, value));
    m_pendingAt.insert(m_table.columns.at(column).name, history::momentNow(*m_clock));
}

// setPending stamps the change with the present moment, and the given moment then replaces that
// stamp. The range check repeats because setPending returns silently for a bad column.
void RecordView::restorePending(int column, const QVariant& value, const history::Moment& at) {
    setPending(column, value);
    if (column >= 0 && column < m_table.columns.size())
        m_pendingAt.insert(m_table.columns.at(column).name, at);
}

std::optional<history::Moment> RecordView::pendingMoment(int column) const {
    if (column < 0 || column >= m_table.columns.size())
        return std::nullopt;
    const auto at = m_pendingAt.constFind(m_table.columns.at(column).name);
    if (at == m_pendingAt.cend())
        return std::nullopt;
    return *at;
}

// Removing an absent key from m_pending does nothing, but the moment is keyed by the column's
// name, so it needs the range check.
void RecordView::dropPending(int column) {
    m_pending.remove(column);
    if (column >= 0 && column < m_table.columns.size())
        m_pendingAt.remove(m_table.columns.at(column).name);
}

// Each call appends its own entry, so counting the same slot twice keeps two uses. They are
// discarded only together with the pending changes.
void RecordView::countUse(int slot, const QString& clockNo) {
    m_uses.append({slot, clockNo, history::momentNow(*m_clock)});
}

void RecordView::clearPending() {
    m_pending.clear();
    m_pendingAt.clear();
    m_uses.clear();
}

// ---- values ----

QVariant RecordView::storedFromValue(int column, const QVariant& value) const {
    // Every caller passes a column index that has already been checked. An invalid or null value
    // becomes a null for every kind, so setting a field to nothing stores a null.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (m_table.columns.at(column).kind) {
    case ColumnKind::Text:
        return nonNullText(value.toString());
    case ColumnKind::Date:
        // A QDate or QDateTime keeps only its date and is stored as storeddate text. An invalid
        // one becomes null.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? QVariant(storeddate::text(value.toDate())) : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? QVariant(storeddate::text(value.toDateTime().date())) : QVariant();
        // A text is a date only in the stored form: what a user types is read by the window, in the user's locale.
        if (const QDate date = storeddate::read(value.toString()); date.isValid())
            return storeddate::text(date);
        // Text that storeddate::read cannot take stores a null, not the text itself.
        return QVariant();
    case ColumnKind::Number: {
        // Numeric types become a double, e.g. Int 7 becomes 7.0. Other values are parsed as text
        // in the C locale, so "12.5" gives 12.5, while "12,5" or "abc" give null.
        if (isNumeric(value))
            return value.toDouble();
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case ColumnKind::Bytes:
        return value.toByteArray();
    }
    return QVariant();
}

// Turns a stored value into the one value() gives, the reverse of storedFromValue. A null stays
// null.
QVariant RecordView::valueOf(int column, const QVariant& stored) const {
    if (stored.isNull())
        return QVariant();
    switch (m_table.columns.at(column).kind) {
    case ColumnKind::Bytes:
    case ColumnKind::Text:
        // Walks meet hundreds of thousands: a text as the driver gave it is handed on as it is.
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    case ColumnKind::Date: {
        // Stored text that reads as a date is given as a QDate. Otherwise the stored value is
        // handed on unchanged, so malformed text still shows.
        const QDate date = storeddate::read(stored.toString());
        return date.isValid() ? QVariant(date) : stored;
    }
    case ColumnKind::Number:
        // A value of another numeric type becomes a double. A non-numeric one, such as text, is
        // returned as stored.
        if (stored.typeId() == QMetaType::Double)
            return stored;
        return isNumeric(stored) ? QVariant(stored.toDouble()) : stored;
    }
    return stored;
}

QVariant RecordView::value(const QString& column) const {
    return value(m_table.columnIndex(column));
}

QVariant RecordView::value(int column) const {
    // With no current row, or with a negative index (as setField treats an unknown name), this
    // gives null.
    if (column < 0 || column >= m_table.columns.size() || !m_row)
        return QVariant();
    return valueOf(column, m_row->values.at(column));
}

QString RecordView::identityOf(const Row& row) const {
    // The table's idField must be one of its columns: the index found for it goes straight into
    // at().
    return row.values.at(m_table.columnIndex(m_table.idField)).toString();
}

void RecordView::setField(const QString& column, const QVariant& value) {
    const int index = m_table.columnIndex(column);
    if (index < 0) {
        qWarning("RecordView: table %s has no column %s", qPrintable(m_table.table), qPrintable(column));
        return;
    }
    setPending(index, value);
}

QVariant RecordView::valueWithPending(int column) const {
    // A pending change wins over the row's value and goes through valueOf, so it shows the way a
    // saved value would, e.g. pending date text comes back as a QDate.
    if (const auto pending = m_pending.constFind(column); pending != m_pending.cend())
        return valueOf(column, *pending);
    return value(column);
}

} // namespace corvane
