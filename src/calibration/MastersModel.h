// SPDX-License-Identifier: MIT
#pragma once

#include "records/CalibrationRecords.h"

#include <QAbstractTableModel>
#include <QList>
#include <optional>

namespace corvane {

// The masters a calibration was measured against: gauges of this register by their reference (their certificate
// number and due date are found when the record is saved), and outside standards named as text with the
// certificate number and due date the user types.
class MastersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnId { Reference, Outside, CertificateNo, Due, ColumnCount };

    explicit MastersModel(QObject* parent = nullptr);

    const QList<MasterUse>& masters() const { return m_masters; }
    void setMasters(QList<MasterUse> masters);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The row of the master of that kind with this reference (ignoring ASCII letter case), if it is listed.
    std::optional<int> rowOf(const QString& reference, bool outside) const;
    // Adds the master at the end; its row.
    int add(const MasterUse& master);
    void remove(int row);

    // What is wrong with a text typed into a cell of the column, for the user; nothing when it is taken.
    std::optional<QString> typedProblem(int column, const QString& text) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QList<MasterUse> m_masters;
    bool m_readOnly = false;
};

} // namespace corvane
