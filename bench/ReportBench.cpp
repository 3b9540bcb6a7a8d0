// SPDX-License-Identifier: MIT
// The gauge use report printed into a PDF file: a short run and one of thousands of pages, with pages a second and
// the memory the run takes on top of what the process held before it.

#include "Bench.h"
#include "MeasuredPdf.h"
#include "report/GaugeUseReport.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

namespace corvane::bench {

namespace {

// The report window is made, activated and gone within the timed run (its activation is one Refresh).
std::function<void(Bench&, int)> printReport(const QString& cutOff) {
    return [cutOff](Bench& b, int) {
        QElapsedTimer timer;
        timer.start();
        auto owned = std::make_unique<MeasuredPdf>(pdfFolder().filePath(QStringLiteral("report.pdf")));
        MeasuredPdf& printer = *owned;
        GaugeInspectionReport report(*b.shell, b.dialogs, std::move(owned));
        report.activate();
        report.txtUse->setText(cutOff);
        report.cmdPrtToPrinter_Click();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        std::printf("    report to PDF, cut-off %s: %d pages, %.0f pages/s, memory %.1f MB before, +%.1f MB at most\n",
                    qPrintable(cutOff), printer.pages, printer.pages / seconds, printer.before,
                    printer.peak - printer.before);
    };
}

QString reportRows(Bench&, int) {
    QStringList columns{QStringLiteral("GaugeID")};
    for (int i = 0; i < 6; ++i)
        columns << QStringLiteral("Loc%1").arg(i + 1);
    for (int i = 0; i < 6; ++i)
        columns << QStringLiteral("Use%1").arg(i + 1);
    return QStringLiteral("SELECT %1 FROM Gauges ORDER BY RowKey;\n").arg(columns.join(QStringLiteral(", ")));
}

} // namespace

std::vector<Entry> reportEntries() {
    return {
        {QStringLiteral("Gauge use report to PDF, cut-off 225"), 1, nullptr, printReport(QStringLiteral("225")),
         reportRows},
        {QStringLiteral("Gauge use report to PDF, cut-off 0"), 1, nullptr, printReport(QStringLiteral("0")),
         reportRows},
    };
}

} // namespace corvane::bench
