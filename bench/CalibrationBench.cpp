// SPDX-License-Identifier: MIT
// The Calibration window on a large register: its activation (the due list of every individual gauge read and
// sorted), a change of the find text, one interval stored in place, and the list printed into a PDF file. The
// shell's side computes each gauge's due day in SQL: one SELECT per slot, sorted as the list is.

#include "Bench.h"
#include "MeasuredPdf.h"
#include "calibration/Calibration.h"
#include "store/Register.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSet>
#include <cstdio>

namespace corvane::bench {

namespace {

// The find texts: one held by a few hundred gauges' references, one by a location many gauges are at.
const QString kFewGauges = QStringLiteral("-12.3");
const QString kManyGauges = QStringLiteral("cell");
// The print runs: the gauges at one location (a few hundred pages), and every gauge (thousands of pages).
const QString kShortRun = QStringLiteral("Cal Room");

MeasuredPdf* printer = nullptr; // the current window's
QSet<qint64> freeSets;          // keys of the sets nobody holds
QList<qint64> storedSets;       // the sets the shell's side stores an interval into

// A fresh Calibration window on the register, printing into a measured PDF file.
void newCalibrationWindow(Bench& b) {
    b.calibrationWindow.reset();
    auto owned = std::make_unique<MeasuredPdf>(pdfFolder().filePath(QStringLiteral("due.pdf")));
    printer = owned.get();
    b.calibrationWindow = std::make_unique<Calibration>(*b.shell, b.dialogs, std::move(owned));
}

void openCalibrationWindow(Bench& b) {
    newCalibrationWindow(b);
    b.calibrationWindow->activate();
}

QString slotColumn(const char* stem, int slot) {
    return gaugeSlotColumn(stem, slot);
}

// The gauges of one slot with their due day and their place in the list's order, computed in SQL; with a pattern,
// only those whose set identity, reference or location holds it.
QString slotSelect(int slot, const QString& pattern) {
    const QString date = slotColumn("CalDate", slot);
    const QString months = slotColumn(kIntervalMonths, slot);
    const QString uses = slotColumn(kIntervalUses, slot);
    const QString due = QStringLiteral("date(%1, '+' || CAST(%2 AS INTEGER) || ' months')").arg(date, months);
    const QString since = QStringLiteral("max(0, coalesce(%1, 0) - coalesce(%2, 0))")
                              .arg(slotColumn("Use", slot), slotColumn(kUseAtCal, slot));
    const QString order = QStringLiteral("CASE WHEN %1 IS NULL AND %2 IS NULL THEN '9999-12-31' "
                                         "WHEN %3 IS NULL THEN '0000-01-01' "
                                         "WHEN %4 >= %2 THEN min(date('now'), coalesce(%5, '9999-12-31')) "
                                         "ELSE coalesce(%5, '9999-12-30') END")
                              .arg(months, uses, date, since, due);
    QString select =
        QStringLiteral("SELECT RowKey, %1 AS Slot, %2, %3, %4, %5 AS Due, %6 AS UsesSince, "
                       "%5 < date('now') OR (%4 IS NOT NULL AND %6 >= %4) AS Overdue, %7 AS SortDay "
                       "FROM Gauges WHERE (coalesce(%8, '') <> '' OR %3 >= 1 OR %4 >= 1)")
            .arg(QString::number(slot), date, months, uses, due, since, order, slotColumn("GaugeNo", slot));
    if (!pattern.isEmpty()) {
        const QString like = QStringLiteral(" LIKE %1 ESCAPE '\\'").arg(quoted(pattern));
        select += QStringLiteral(" AND (GaugeID%1 OR %2%1 OR %3%1)")
                      .arg(like, slotColumn("GaugeNo", slot), slotColumn("Loc", slot));
    }
    return select;
}

// The due list as the shell reads it.
QString dueList(const QString& find = {}) {
    const QString pattern = find.isEmpty() ? QString() : QLatin1Char('%') + find + QLatin1Char('%');
    QStringList selects;
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        selects << slotSelect(slot, pattern);
    return selects.join(QStringLiteral("\nUNION ALL\n")) + QStringLiteral("\nORDER BY SortDay, RowKey, Slot;\n");
}

std::function<void(Bench&, int)> find(const QString& text) {
    return [text](Bench& b, int) {
        Calibration& window = *b.calibrationWindow;
        window.txtFind->setText(text);
        window.txtFind_Change();
        b.sink += window.model().shownCount();
    };
}

// The window shows every gauge the find text gives, ready to print.
std::function<void(Bench&)> preparePrint(const QString& text) {
    return [text](Bench& b) {
        openCalibrationWindow(b);
        Calibration& window = *b.calibrationWindow;
        window.chkDueBefore->setChecked(false);
        window.chkDueBefore_Click();
        window.txtFind->setText(text);
        window.txtFind_Change();
    };
}

void print(Bench& b, int) {
    Calibration& window = *b.calibrationWindow;
    QElapsedTimer timer;
    timer.start();
    window.cmdPrint_Click();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("    due list to PDF, %lld gauges: %d pages, %.0f pages/s, memory %.1f MB before, +%.1f MB at most\n",
                static_cast<long long>(window.model().shownCount()), printer->pages, printer->pages / seconds,
                printer->before, printer->peak - printer->before);
}

} // namespace

std::vector<Entry> calibrationEntries() {
    return {
        {QStringLiteral("Calibration window open"), 3, newCalibrationWindow,
         [](Bench& b, int) {
             b.calibrationWindow->activate();
             b.sink += b.calibrationWindow->model().shownCount();
         },
         [](Bench&, int) { return dueList(); }},
        {QStringLiteral("Calibration find, a few hundred gauges"), 5, openCalibrationWindow, find(kFewGauges),
         [](Bench&, int) { return dueList(kFewGauges); }},
        {QStringLiteral("Calibration find, many gauges"), 3, openCalibrationWindow, find(kManyGauges),
         [](Bench&, int) { return dueList(kManyGauges); }},
        {QStringLiteral("Calibration, store one interval"), 100,
         [](Bench& b) {
             openCalibrationWindow(b);
             freeSets.clear();
             storedSets.clear();
             for (const QString& key :
                  b.raw->column(QStringLiteral("SELECT RowKey FROM Gauges WHERE Lock IS NULL OR Lock = '' "
                                               "ORDER BY random()"))) {
                 freeSets.insert(key.toLongLong());
                 if (storedSets.size() < 100)
                     storedSets << key.toLongLong();
             }
         },
         [](Bench& b, int i) {
             // A gauge of a free set, anywhere in the list shown; its months changed between 12 and 24.
             DueListModel& model = b.calibrationWindow->model();
             const int shown = static_cast<int>(model.shownCount());
             int row = static_cast<int>((static_cast<qint64>(i) * 7919 * 101) % shown);
             while (!freeSets.contains(model.gauge(row).set))
                 row = (row + 1) % shown;
             const QString months = model.gauge(row).months == 12 ? QStringLiteral("24") : QStringLiteral("12");
             if (!model.setData(model.index(row, DueListModel::Months), months, Qt::EditRole))
                 std::fprintf(stderr, "Calibration, store one interval: not stored\n");
         },
         [](Bench&, int i) {
             return QStringLiteral("UPDATE Gauges SET IntervalMonths1 = %1 WHERE RowKey = %2 AND "
                                   "(Lock IS NULL OR Lock = '' OR Lock = '1');\n")
                 .arg(i % 2 == 0 ? 12 : 24)
                 .arg(storedSets.at(i));
         }},
        {QStringLiteral("Calibration due list to PDF, 1 location"), 1, preparePrint(kShortRun), print,
         [](Bench&, int) { return dueList(kShortRun); }},
        {QStringLiteral("Calibration due list to PDF, all"), 1, preparePrint(QString()), print,
         [](Bench&, int) { return dueList(); }},
    };
}

} // namespace corvane::bench
