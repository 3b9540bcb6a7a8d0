// SPDX-License-Identifier: MIT
#pragma once

#include "records/CalibrationRecords.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <optional>

namespace corvane {

// The test points of a calibration record as the user types them: numbers in the user's locale, a limit typed as
// "±0.02" (or "+-0.02") taken as the nominal minus or plus that tolerance, and each point's result computed from its
// readings, never typed.
class PointsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnId { Measured, Nominal, Lower, Upper, Unit, AsFound, AsLeft, Result, ColumnCount };

    explicit PointsModel(QObject* parent = nullptr);

    const QList<TestPoint>& points() const { return m_points; }
    void setPoints(QList<TestPoint> points);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // An empty point at row (the end when row is out of range); the row it went to.
    int insertPoint(int row);
    void removePoint(int row);
    // Swaps the point with its neighbour below; false at the end.
    bool movePointDown(int row);

    // Rows copied from a spreadsheet (tab-separated cells, one point a line) put in from the cell at (row, column)
    // on, over the points there and into new ones below; a row out of range starts new points at the end. An empty
    // cell changes nothing. Nothing is changed, and the problem comes back, when a cell is not what its column takes.
    std::optional<QString> paste(const QString& text, int row, int column);

    // What is wrong with a text typed into a cell of the column, for the user; nothing when it is taken.
    std::optional<QString> typedProblem(int row, int column, const QString& text) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Refused (false) when the text is not taken: typedProblem says why.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The point's result as the table shows it ("Pass", "Fail", "Fail, as left Pass"); empty without a reading.
    static QString resultText(const TestPoint& point);

signals:
    // The points or their readings changed: the record's results are to be shown again.
    void pointsChanged();

private:
    // The text as the column takes it into the point; the problem when it cannot.
    std::optional<QString> put(TestPoint& point, int column, const QString& text) const;

    QList<TestPoint> m_points;
    bool m_readOnly = false;
};

} // namespace corvane
