// SPDX-License-Identifier: MIT
#include "calibration/RecordLists.h"

#include "platform/LocaleText.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <algorithm>

namespace corvane {

namespace {

// Translations are looked up under the context "CalibrationRecords", since these free functions
// have no QObject to call tr on.
QString tr(const char* text) {
    return QCoreApplication::translate("CalibrationRecords", text);
}

// An absent date and an invalid date both give an empty cell, never a placeholder date.
QString dateText(const std::optional<QDate>& date) {
    return date && date->isValid() ? localetext::formatDate(*date) : QString();
}

// An absent number gives an empty cell rather than "0", so a missing limit is told apart from a
// zero one.
QString numberText(const std::optional<double>& value) {
    return value ? localetext::formatNumber(*value) : QString();
}

QString adjustedText(bool adjusted) {
    return adjusted ? tr("Yes") : tr("No");
}

// Only an absent key gives an empty cell; a key that is present prints as its number.
QString keyText(const std::optional<qint64>& key) {
    return key ? QString::number(*key) : QString();
}

} // namespace

// Any result other than Pass reads as Fail.
QString resultText(CalResult result) {
    return result == CalResult::Pass ? tr("Pass") : tr("Fail");
}

// An absent result, such as a point not yet measured, gives an empty cell.
QString resultText(std::optional<CalResult> result) {
    return result ? resultText(*result) : QString();
}

// An empty laboratory name reads as "In house"; any other name is shown as stored.
QString laboratoryText(const QString& laboratory) {
    return laboratory.isEmpty() ? tr("In house") : laboratory;
}

// For example, asFound Pass, adjusted true and asLeft Fail read "As found Pass, adjusted, as left
// Fail".
QString resultsText(const RecordResults& results) {
    return tr("As found %1, %2, as left %3")
        .arg(resultText(results.asFound), results.adjusted ? tr("adjusted") : tr("not adjusted"),
             resultText(results.asLeft));
}

LinesModel::LinesModel(QStringList headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(std::move(headings)) {}

// The reset tells attached views to drop every row and read the new lines again, so an index taken
// before the call no longer holds.
void LinesModel::setLines(QList<Line> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

// A linear scan that returns the first row whose record matches, or nothing when no row does.
std::optional<int> LinesModel::rowOf(qint64 record) const {
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines.at(row).record == record)
            return row;
    }
    return std::nullopt;
}

// Only the invisible root has rows, as a flat table needs; the column count comes from the
// headings, not from any line's texts.
int LinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int LinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

// The row is checked against the lines, but the column is not: QStringList::value returns an empty
// string for a column beyond a line's texts.
QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line& line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line.texts.value(index.column());
    case Qt::ForegroundRole:
        // A superseded row takes the application palette's disabled text brush and a warned row
        // plain red; any other row uses the view's default colour.
        if (line.mark == Mark::Superseded)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        if (line.mark == Mark::Warning)
            return QBrush(QColor(Qt::red));
        return {};
    case Qt::FontRole:
        // Superseded rows are also set in italics, so they stand apart even where the disabled
        // colour is close to the normal one.
        if (line.mark == Mark::Superseded) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

// Only horizontal display headers are given; vertical headers and other roles get an empty value.
QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return {};
}

namespace recordlist {

// The order here must match the texts built by line() below; both have eleven entries.
QStringList headings() {
    return {tr("Record"),   tr("Date"),       tr("As Found"),     tr("Adjusted"),
            tr("As Left"),  tr("Technician"), tr("Laboratory"),   tr("Certificate No"),
            tr("Attached"), tr("Supersedes"), tr("Superseded By")};
}

// One entry per heading, in the same order.
QList<PrintColumn> printColumns() {
    return {{7, true},   {12, false}, {8, false}, {8, false}, {7, false}, {16, false},
            {16, false}, {16, false}, {8, false}, {10, true}, {13, true}};
}

// A row is marked Superseded whenever supersededBy holds a key, and it opens its own record.
LinesModel::Line line(const RecordLine& record) {
    return {{QString::number(record.key), localetext::formatDate(record.calibrated), resultText(record.results.asFound),
             adjustedText(record.results.adjusted), resultText(record.results.asLeft), record.technician,
             laboratoryText(record.laboratory), record.certificateNo, record.hasCertificate ? tr("Yes") : tr("No"),
             keyText(record.supersedes), keyText(record.supersededBy)},
            record.supersededBy ? LinesModel::Mark::Superseded : LinesModel::Mark::None,
            record.key};
}

} // namespace recordlist

namespace calibratedlist {

QStringList headings() {
    return {tr("Date"),    tr("Gauge Set"),  tr("Gauge"),      tr("As Found"),       tr("Adjusted"),
            tr("As Left"), tr("Technician"), tr("Laboratory"), tr("Certificate No"), tr("Superseded By")};
}

// There are ten texts, in the order of the headings above, with the gauge set identity and gauge
// reference in place of the record key.
LinesModel::Line line(const RecordLine& record) {
    return {{localetext::formatDate(record.calibrated), record.identity, record.gaugeRef,
             resultText(record.results.asFound), adjustedText(record.results.adjusted),
             resultText(record.results.asLeft), record.technician, laboratoryText(record.laboratory),
             record.certificateNo, keyText(record.supersededBy)},
            record.supersededBy ? LinesModel::Mark::Superseded : LinesModel::Mark::None,
            record.key};
}

} // namespace calibratedlist

namespace masterlist {

QStringList headings() {
    return {tr("Master"), tr("Gauge Set"), tr("Certificate No"), tr("Last Calibrated"),
            tr("Result"), tr("Due"),       tr("Status")};
}

LinesModel::Line line(const MasterLink& link, const QDate& today) {
    const MasterUse& master = link.master;
    const std::optional<RecordLine>& record = link.masterRecord;
    // An outside standard carries its own due date; a gauge of this register takes the due date
    // worked out for the link.
    const std::optional<QDate> due = master.outside ? master.due : link.masterDue;
    QString status;
    bool warn = false;
    // The checks run in order, so an overdue master that also failed reads "Overdue". A due date
    // equal to today is not overdue, because the test is strict. When no case applies, the status
    // stays empty and the row is unmarked.
    if (due && due->isValid() && *due < today) {
        status = tr("Overdue");
        warn = true;
    } else if (record && record->results.asLeft == CalResult::Fail) {
        status = tr("Failed");
        warn = true;
    } else if (master.outside) {
        status = tr("Outside standard");
    } else if (!record) {
        status = tr("No record");
    }
    // The record's certificate number is used when there is one; otherwise the number held with
    // the master use is shown.
    const QString certificateNo = record ? record->certificateNo : master.certificateNo;
    // There are two spaces per level beyond the first: depth 3 gives four spaces, and depth 0 or 1
    // gives none through the max. With no record, the row's key is 0 and it opens nothing.
    return {{QString(2 * std::max(0, link.depth - 1), u' ') + master.reference, record ? record->identity : QString(),
             certificateNo, record ? localetext::formatDate(record->calibrated) : QString(),
             record ? resultText(record->results.asLeft) : QString(), dateText(due), status},
            warn ? LinesModel::Mark::Warning : LinesModel::Mark::None,
            record ? record->key : 0};
}

} // namespace masterlist

namespace recordparts {

QStringList pointHeadings() {
    return {tr("Point"), tr("Measured"), tr("Nominal"), tr("Lower Limit"), tr("Upper Limit"),
            tr("Unit"),  tr("As Found"), tr("Found"),   tr("As Left"),     tr("Result")};
}

// Only a Fail as-left result marks the row; an absent as-left result leaves its cell empty and the
// row unmarked.
LinesModel::Line point(const TestPoint& point, int position) {
    const std::optional<CalResult> left = point.leftResult();
    return {{QString::number(position), point.measured, numberText(point.nominal), numberText(point.lower),
             numberText(point.upper), point.unit, numberText(point.asFound), resultText(point.foundResult()),
             numberText(point.asLeft), resultText(left)},
            left == CalResult::Fail ? LinesModel::Mark::Warning : LinesModel::Mark::None,
            0};
}

QStringList masterHeadings() {
    return {tr("Master"), tr("Kind"), tr("Certificate No"), tr("Due")};
}

// A master with no record of its own gets key 0, so its row opens nothing.
LinesModel::Line master(const MasterUse& master) {
    return {{master.reference, master.outside ? tr("Outside standard") : tr("Gauge of this register"),
             master.certificateNo, dateText(master.due)},
            LinesModel::Mark::None,
            master.record.value_or(0)};
}

} // namespace recordparts

} // namespace corvane
