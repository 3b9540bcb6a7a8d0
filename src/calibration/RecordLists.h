// SPDX-License-Identifier: MIT
#pragma once

#include "platform/LinePages.h"
#include "records/CalibrationRecords.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>
#include <optional>

namespace corvane {

// The lists of the records window as the user reads them: each row's texts made once, when the list is read, so the
// table, the print and the export show the same words.
class LinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // How a row stands apart: a superseded record is greyed, an overdue or failed master drawn in red.
    enum class Mark { None, Superseded, Warning };
    struct Line {
        QStringList texts;
        Mark mark = Mark::None;
        qint64 record = 0; // the record the row opens; 0 for none
    };

    LinesModel(QStringList headings, QObject* parent);

    void setLines(QList<Line> lines);
    const QList<Line>& lines() const { return m_lines; }
    const QStringList& headings() const { return m_headings; }
    std::optional<int> rowOf(qint64 record) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headings;
    QList<Line> m_lines;
};

// The gauge's records, newest first: the window's list, its print and its export.
namespace recordlist {
enum Column {
    Record,
    Date,
    AsFound,
    Adjusted,
    AsLeft,
    Technician,
    Laboratory,
    CertificateNo,
    Attached,
    Supersedes,
    Status,
    ColumnCount
};
QStringList headings();
QList<PrintColumn> printColumns();
LinesModel::Line line(const RecordLine& record);
} // namespace recordlist

// The records that used the gauge as a master: the gauge each vouched for beside the record's own texts.
namespace calibratedlist {
QStringList headings();
LinesModel::Line line(const RecordLine& record);
} // namespace calibratedlist

// The chain above the gauge: each master indented by its depth, its own counting record and due date; overdue and
// failed masters marked.
namespace masterlist {
QStringList headings();
LinesModel::Line line(const MasterLink& link, const QDate& today);
} // namespace masterlist

// The points and masters of one record as it was stored.
namespace recordparts {
QStringList pointHeadings();
LinesModel::Line point(const TestPoint& point, int position);
QStringList masterHeadings();
LinesModel::Line master(const MasterUse& master);
} // namespace recordparts

// The words the window shows for stored values.
QString resultText(CalResult result);
QString resultText(std::optional<CalResult> result);
QString laboratoryText(const QString& laboratory);
QString resultsText(const RecordResults& results);

} // namespace corvane
