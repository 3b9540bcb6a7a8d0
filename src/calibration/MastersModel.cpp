// SPDX-License-Identifier: MIT
#include "calibration/MastersModel.h"

#include "platform/LocaleText.h"

namespace corvane {

MastersModel::MastersModel(QObject* parent) : QAbstractTableModel(parent) {}

void MastersModel::setMasters(QList<MasterUse> masters) {
    // The model is reset with the whole new list, and no other state is kept besides the read-only
    // switch.
    beginResetModel();
    m_masters = std::move(masters);
    endResetModel();
}

// The kind must match exactly and the reference ignoring case. The first match wins, so when there
// are duplicates the earliest row is reported.
std::optional<int> MastersModel::rowOf(const QString& reference, bool outside) const {
    for (qsizetype row = 0; row < m_masters.size(); ++row) {
        const MasterUse& master = m_masters.at(row);
        if (master.outside == outside && master.reference.compare(reference, Qt::CaseInsensitive) == 0)
            return static_cast<int>(row);
    }
    return std::nullopt;
}

int MastersModel::add(const MasterUse& master) {
    // The new row is the count before appending, which makes it the last row once added.
    const int row = static_cast<int>(m_masters.size());
    beginInsertRows({}, row, row);
    m_masters.append(master);
    endInsertRows();
    return row;
}

void MastersModel::remove(int row) {
    // A row out of range is ignored without any signal.
    if (row < 0 || row >= m_masters.size())
        return;
    beginRemoveRows({}, row, row);
    m_masters.removeAt(row);
    endRemoveRows();
}

std::optional<QString> MastersModel::typedProblem(int column, const QString& text) const {
    // Only two rules apply: Reference must not be empty, and Due must be empty or a date. Every
    // other column takes any text. The example in the message is today's date, so it shows the
    // user's own format.
    const QString typed = text.trimmed();
    if (column == Reference && typed.isEmpty())
        return tr("A master needs its reference or name.");
    if (column == Due && !typed.isEmpty() && !localetext::parseDate(typed))
        return tr("%1 is not a date. Type a date such as %2.").arg(typed, localetext::formatDate(QDate::currentDate()));
    return std::nullopt;
}

int MastersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_masters.size());
}

int MastersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MastersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_masters.size())
        return {};
    const MasterUse& master = m_masters.at(index.row());
    // EditRole gives the same text as the display, so an editor opens with the shown text. A due
    // date is formatted in the user's locale.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Reference:
            return master.reference;
        case Outside:
            return master.outside ? tr("Outside standard") : tr("This register");
        case CertificateNo:
            return master.certificateNo;
        case Due:
            return master.due ? localetext::formatDate(*master.due) : QString();
        default:
            return {};
        }
    }
    return {};
}

QVariant MastersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles get nothing here rather than the base class's row numbers.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Reference:
        return tr("Master");
    case Outside:
        return tr("Kept In");
    case CertificateNo:
        return tr("Certificate No");
    case Due:
        return tr("Due Date");
    default:
        return {};
    }
}

Qt::ItemFlags MastersModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A register master's certificate and due date are the register's, found by the save; an outside standard's
    // are the user's to type.
    if (index.isValid() && index.row() < m_masters.size() && !m_readOnly && m_masters.at(index.row()).outside &&
        index.column() != Outside)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MastersModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // setData checks flags again, so read-only mode and register masters are refused even when
    // called directly rather than through a view.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The text is flattened to one line and trimmed before the check, and that same text is what
    // gets stored.
    const QString text = localetext::oneLine(value.toString()).trimmed();
    if (typedProblem(index.column(), text))
        return false;
    MasterUse& master = m_masters[index.row()];
    switch (index.column()) {
    case Reference:
        master.reference = text;
        break;
    case CertificateNo:
        master.certificateNo = text;
        break;
    case Due:
        // Empty text clears the due date. Any other text is parsed again, and typedProblem has
        // already shown it to be a date.
        master.due = text.isEmpty() ? std::nullopt : localetext::parseDate(text);
        break;
    default:
        // Outside is never editable, so this also refuses any column not listed.
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

} // namespace corvane
