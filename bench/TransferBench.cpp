// SPDX-License-Identifier: MIT
// "Transfer Data" of the Gauges and the Jigs window on a large register, next to the sqlite3 shell writing the same
// columns as CSV to a file.

#include "Bench.h"
#include "gauges/Gauges.h"
#include "jigs/Jigs.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace corvane::bench {

namespace {

// Fresh windows on the register, activated, their earlier stamps let go.
void openGaugesWindow(Bench& b) {
    b.gaugesWindow.reset();
    b.sql(QStringLiteral("UPDATE Gauges SET Lock = '' WHERE Lock = '1'"));
    b.gaugesWindow = std::make_unique<Gauges>(*b.shell, b.dialogs);
    b.gaugesWindow->activate();
}

void openJigsWindow(Bench& b) {
    b.jigsWindow.reset();
    b.sql(QStringLiteral("UPDATE Jigs SET Lock = '' WHERE Lock = '1'"));
    b.jigsWindow = std::make_unique<Jigs>(*b.shell, b.dialogs);
    b.jigsWindow->activate();
}

void transfer(Bench& b, RegisterWindow& window, const QString& name) {
    const QString path = QDir(b.home).filePath(name);
    b.dialogs.answerSaveFile(path, QFile::exists(path) ? test::ScriptedDialogs::Replace::Yes
                                                        : test::ScriptedDialogs::Replace::NotAsked);
    window.cmdOutputToFile->click();
}

// The sqlite3 shell writing these columns of the table, in stored order, as CSV to a file beside ours.
QString shellCsv(Bench& b, const QString& table, const QStringList& columns) {
    return QStringLiteral(".mode csv\n.once %1\nSELECT %2 FROM %3 ORDER BY RowKey;\n")
        .arg(QDir(b.home).filePath(QStringLiteral("shell-") + table + QStringLiteral(".csv")),
             columns.join(QStringLiteral(", ")), table);
}

QStringList gaugeColumns() {
    QStringList columns{QStringLiteral("GaugeID")};
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        for (const char* stem : {"ClockNo", "Loc", "CalDate", "GaugeNo", "Use"})
            columns << gaugeSlotColumn(stem, slot);
    }
    return columns;
}

} // namespace

std::vector<Entry> transferEntries() {
    return {
        {QStringLiteral("Transfer Data, Gauges (CSV file)"), 1, openGaugesWindow,
         [](Bench& b, int) { transfer(b, *b.gaugesWindow, QStringLiteral("Gauges.csv")); },
         [](Bench& b, int) { return shellCsv(b, QStringLiteral("Gauges"), gaugeColumns()); }},
        {QStringLiteral("Transfer Data, Jigs (CSV file)"), 1, openJigsWindow,
         [](Bench& b, int) { transfer(b, *b.jigsWindow, QStringLiteral("Jigs.csv")); },
         [](Bench& b, int) {
             return shellCsv(b, QStringLiteral("Jigs"),
                             {QStringLiteral("JigID"), QStringLiteral("Location"), QStringLiteral("Description"),
                              QStringLiteral("PartNumber"), QStringLiteral("Comments")});
         }},
    };
}

} // namespace corvane::bench
