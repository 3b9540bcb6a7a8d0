// SPDX-License-Identifier: MIT
#include "calibration/PointsModel.h"

#include "platform/LocaleText.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

namespace corvane {

namespace {

// These are the five number columns; Measured, Unit and Result hold text.
bool isNumberColumn(int column) {
    return column == PointsModel::Nominal || column == PointsModel::Lower || column == PointsModel::Upper ||
           column == PointsModel::AsFound || column == PointsModel::AsLeft;
}

// The number the column holds, of a point that may be const or not.
template <typename Point> auto& numberIn(Point& point, int column) {
    // Returns a reference so the caller can read the number or assign it. Any column not listed
    // falls to asLeft, so callers handle Measured, Unit and Result before calling.
    switch (column) {
    case PointsModel::Nominal:
        return point.nominal;
    case PointsModel::Lower:
        return point.lower;
    case PointsModel::Upper:
        return point.upper;
    case PointsModel::AsFound:
        return point.asFound;
    default:
        return point.asLeft;
    }
}

QString shown(const std::optional<double>& value) {
    return value ? localetext::formatNumber(*value) : QString();
}

// The tolerance of a limit typed as "±0.02", "+-0.02" or "+/-0.02"; nothing for any other text.
std::optional<QString> toleranceText(const QString& typed) {
    // The signs are tried in order and the text after the sign is returned trimmed, so "± 0.02"
    // gives "0.02". That text may still not be a number.
    const QString text = typed.trimmed();
    for (const QString& sign : {QStringLiteral("±"), QStringLiteral("+-"), QStringLiteral("+/-")}) {
        if (text.startsWith(sign))
            return text.mid(sign.size()).trimmed();
    }
    return std::nullopt;
}

// Text typed into a one-line cell: its line breaks and tabs are blanks.
QString cellText(const QString& text) {
    // Tabs are made blanks because a tab would split the cell into columns when the table is
    // copied and pasted.
    QString line = localetext::oneLine(text);
    line.replace(u'\t', u' ');
    return line;
}

} // namespace

PointsModel::PointsModel(QObject* parent) : QAbstractTableModel(parent) {}

void PointsModel::setPoints(QList<TestPoint> points) {
    // pointsChanged follows the reset, so listeners see the new points.
    beginResetModel();
    m_points = std::move(points);
    endResetModel();
    emit pointsChanged();
}

int PointsModel::insertPoint(int row) {
    // A row equal to the count is in range and appends; anything else outside the list also
    // appends.
    if (row < 0 || row > m_points.size())
        row = static_cast<int>(m_points.size());
    beginInsertRows({}, row, row);
    m_points.insert(row, TestPoint{});
    endInsertRows();
    emit pointsChanged();
    return row;
}

void PointsModel::removePoint(int row) {
    if (row < 0 || row >= m_points.size())
        return;
    beginRemoveRows({}, row, row);
    m_points.removeAt(row);
    endRemoveRows();
    emit pointsChanged();
}

bool PointsModel::movePointDown(int row) {
    if (row < 0 || row + 1 >= m_points.size())
        return false;
    // Qt's move names the place before which the row goes: below the next row.
    beginMoveRows({}, row, row, {}, row + 2);
    m_points.swapItemsAt(row, row + 1);
    endMoveRows();
    emit pointsChanged();
    return true;
}

std::optional<QString> PointsModel::put(TestPoint& point, int column, const QString& typed) const {
    // Shared by typing, checking and pasting. On a problem it returns before writing, so the point
    // is left as it was.
    const QString text = cellText(typed).trimmed();
    switch (column) {
    case Measured:
        point.measured = text;
        return std::nullopt;
    case Unit:
        point.unit = text;
        return std::nullopt;
    case Result:
        // Computed: whatever a paste brings for it is left out.
        return std::nullopt;
    default:
        break;
    }
    // A "±" in either limit column sets both limits from the nominal, so nominal 10 with ±0.02
    // gives 9.98 and 10.02. In the Nominal or reading columns a "±" is not looked for, so the text
    // fails as a number.
    if ((column == Lower || column == Upper) && toleranceText(text)) {
        const std::optional<double> tolerance = localetext::parseNumber(*toleranceText(text));
        if (!tolerance || *tolerance < 0)
            return tr("%1 is not a tolerance: type the limits as a number, or as ± a number that is not negative "
                      "(\"±%2\").")
                .arg(text, localetext::formatNumber(0.02));
        if (!point.nominal)
            return tr("A limit typed as ± a tolerance needs the nominal: type the nominal first.");
        point.lower = *point.nominal - *tolerance;
        point.upper = *point.nominal + *tolerance;
        return std::nullopt;
    }
    // Empty text clears that number of the point.
    if (text.isEmpty()) {
        numberIn(point, column).reset();
        return std::nullopt;
    }
    const std::optional<double> number = localetext::parseNumber(text);
    if (!number)
        return tr("%1 is not a number.").arg(text);
    numberIn(point, column) = *number;
    return std::nullopt;
}

std::optional<QString> PointsModel::typedProblem(int row, int column, const QString& text) const {
    // The check runs on a copy, so the real point is untouched. A row out of range is checked
    // against a default point, where a limit typed with ± then lacks its nominal.
    TestPoint point = m_points.value(row);
    return put(point, column, text);
}

std::optional<QString> PointsModel::paste(const QString& text, int row, int column) {
    // Splitting on line feeds and then dropping a trailing carriage return takes both Windows and
    // Unix line ends.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A spreadsheet ends what it copies with a line break: no empty point for it.
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    // A bad row starts at the end, and a bad column starts at Measured.
    if (row < 0 || row > m_points.size())
        row = static_cast<int>(m_points.size());
    if (column < 0 || column >= ColumnCount)
        column = Measured;
    // Every line is taken into a copy first: a paste is taken whole, or not at all.
    QList<TestPoint> points = m_points;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const qsizetype at = row + l;
        // The start row is at most the count, so each step adds at most one point and no gap is
        // ever left.
        if (at == points.size())
            points.append(TestPoint{});
        const QStringList cells = lines.at(l).split(u'\t');
        // Cells past the last column are dropped. Each cell goes through put raw, and a Result
        // cell is accepted and left out.
        for (qsizetype c = 0; c < cells.size() && column + c < ColumnCount; ++c) {
            // An empty cell leaves what is there: the other limit a "±" set beside it, a reading not taken again.
            if (cells.at(c).trimmed().isEmpty())
                continue;
            if (const std::optional<QString> problem = put(points[at], static_cast<int>(column + c), cells.at(c)))
                return tr("Line %1 of what was pasted, column \"%2\": %3 Nothing was pasted.")
                    .arg(l + 1)
                    .arg(headerData(static_cast<int>(column + c), Qt::Horizontal).toString(), *problem);
        }
    }
    // One reset replaces all the points and emits pointsChanged.
    setPoints(std::move(points));
    return std::nullopt;
}

int PointsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_points.size());
}

int PointsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString PointsModel::resultText(const TestPoint& point) {
    // Empty when foundResult gives nothing. The as-left part appears only when there is an as-left
    // reading.
    const std::optional<CalResult> found = point.foundResult();
    if (!found)
        return {};
    const QString foundText = *found == CalResult::Pass ? tr("Pass") : tr("Fail");
    if (!point.asLeft)
        return foundText;
    return tr("%1, as left %2").arg(foundText, point.leftResult() == CalResult::Pass ? tr("Pass") : tr("Fail"));
}

QVariant PointsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_points.size())
        return {};
    const TestPoint& point = m_points.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Measured:
            return point.measured;
        case Unit:
            return point.unit;
        case Result:
            return resultText(point);
        default:
            return shown(numberIn(point, index.column()));
        }
    }
    if (role == Qt::TextAlignmentRole && isNumberColumn(index.column()))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole && index.column() == Result) {
        // The colour follows leftResult; the cell has no colour when that gives nothing.
        if (const std::optional<CalResult> result = point.leftResult())
            return QBrush(*result == CalResult::Pass ? QColor(200, 240, 200) : QColor(255, 200, 200));
    }
    return {};
}

QVariant PointsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case Measured:
        return tr("Measured");
    case Nominal:
        return tr("Nominal");
    case Lower:
        return tr("Lower Limit");
    case Upper:
        return tr("Upper Limit");
    case Unit:
        return tr("Unit");
    case AsFound:
        return tr("As Found");
    case AsLeft:
        return tr("As Left");
    case Result:
        return tr("Result");
    default:
        return {};
    }
}

Qt::ItemFlags PointsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != Result && !m_readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool PointsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_points.size() || m_readOnly)
        return false;
    TestPoint point = m_points.at(index.row());
    // The text is tried on a copy, so a refused text leaves the point as it was. The whole row is
    // signalled, since a ± limit changes both limits and any number may change Result.
    if (put(point, index.column(), value.toString()))
        return false;
    m_points[index.row()] = point;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit pointsChanged();
    return true;
}

} // namespace corvane
