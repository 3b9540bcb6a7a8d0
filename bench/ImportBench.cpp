// SPDX-License-Identifier: MIT
// The import of an older register, timed: a source generated as it is read (gauge sets and as many jigs, with the
// kinds of values a Jet file gives: texts, dates and times, whole and other numbers, nulls, stamps), imported into a
// new register file (or, with --server, into the empty register at a connection line). It measures; it asserts
// nothing, and no test depends on it.
//
//   corvane-bench-import [--rows N] [--rounds R] [--server LINE]

#include "import/RegisterImport.h"
#include "store/Register.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace corvane;

namespace {

// One row in every kSetAsideEvery repeats an earlier identity in other letter case: the set-aside file is written.
constexpr int kSetAsideEvery = 5000;

class GeneratedSource final : public RegisterSource {
public:
    explicit GeneratedSource(int rows) : m_rows(rows) {}

    QString location() const override { return QStringLiteral("generated"); }
    QStringList tables() const override { return {QStringLiteral("Gauges"), QStringLiteral("Jigs")}; }
    QStringList columns(const QString& table) const override {
        QStringList names;
        for (const Column& column : info(table).columns)
            names << column.name;
        return names;
    }
    qint64 rowCount(const QString&) const override { return m_rows; }

    Outcome forEachRow(const QString& table, const std::function<bool(const QVariantList&)>& visit) const override {
        QRandomGenerator random(table == QLatin1String("Gauges") ? 1 : 2);
        const bool gauges = table == QLatin1String("Gauges");
        const QDateTime start(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
        QVariantList row;
        for (int i = 0; i < m_rows; ++i) {
            row.clear();
            const int id = i % kSetAsideEvery == kSetAsideEvery - 1 ? i - 1 : i;
            const QString prefix = id == i ? QStringLiteral("G-") : QStringLiteral("g-");
            if (gauges) {
                row << QString(prefix + QString::number(id, 36).toUpper().rightJustified(6, u'0'));
                for (int slot = 0; slot < kGaugeSlots; ++slot)
                    row << QStringLiteral("R%1/%2").arg(random.bounded(100000)).arg(slot + 1);
                for (int slot = 0; slot < kGaugeSlots; ++slot)
                    row << QStringLiteral("Bay %1, shelf %2").arg(random.bounded(40)).arg(random.bounded(8));
                for (int slot = 0; slot < kGaugeSlots; ++slot)
                    row << (random.bounded(10) == 0 ? QVariant() : QVariant(start.addDays(random.bounded(4000))));
                for (int slot = 0; slot < kGaugeSlots; ++slot)
                    row << (slot % 2 == 0 ? QVariant(qint64(random.bounded(500))) : QVariant(random.bounded(500.0)));
                for (int slot = 0; slot < kGaugeSlots; ++slot)
                    row << (random.bounded(4) == 0 ? QVariant()
                                                   : QVariant(QStringLiteral("*C%1").arg(random.bounded(900))));
            } else {
                row << QStringLiteral("J-%1").arg(i) << QStringLiteral("Rack %1").arg(random.bounded(200))
                    << QStringLiteral("Drilling jig for housing %1").arg(random.bounded(10000));
                QStringList parts;
                for (int p = 0, n = 1 + random.bounded(8); p < n; ++p)
                    parts << QStringLiteral("P%1").arg(random.bounded(100000));
                row << parts.join(u' ') << QVariant();
            }
            row << (random.bounded(20) == 0 ? QVariant(QStringLiteral("B")) : QVariant(QString()));
            if (!visit(row))
                return Outcome::success();
        }
        return Outcome::success();
    }

private:
    static const TableInfo& info(const QString& table) {
        return table == QLatin1String("Gauges") ? gaugesTable() : jigsTable();
    }
    int m_rows;
};

void print(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, const QString& fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int rows = option("--rows", QStringLiteral("100000")).toInt();
    const int rounds = option("--rounds", QStringLiteral("3")).toInt();
    const QString server = option("--server", QString());
    const GeneratedSource source(rows);

    // What reading the source alone costs: the rest is the import's.
    QElapsedTimer clock;
    clock.start();
    qint64 values = 0;
    for (const QString& table : source.tables())
        (void)source.forEachRow(table, [&](const QVariantList& row) {
            values += row.size();
            return true;
        });
    print(QStringLiteral("Generating the source alone: %1 ms (%2 values)").arg(clock.elapsed()).arg(values));

    QList<qint64> times;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir folder;
        const QString to = server.isEmpty() ? folder.filePath(QStringLiteral("Corvane.mdb")) : server;
        QDir::setCurrent(folder.path());
        ImportSummary summary;
        clock.restart();
        const std::clock_t cpuStart = std::clock();
        const Outcome out = importRegister(source, to, QStringLiteral("BENCH"), &summary);
        const qint64 ms = clock.elapsed();
        // The processor time of the process (this program is single-threaded): what a loaded machine does not add.
        const qint64 cpuMs = (std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
        if (!out.ok()) {
            print(QStringLiteral("The import failed: %1").arg(out.problem().text));
            return 1;
        }
        times << ms;
        print(QStringLiteral("Round %1: %2 ms (%3 ms of processor time) for %4 gauge sets and %4 jigs")
                  .arg(round + 1)
                  .arg(ms)
                  .arg(cpuMs)
                  .arg(rows));
        if (round == 0)
            print(summary.text());
        if (!server.isEmpty() && round + 1 < rounds) {
            print(QStringLiteral("(one round only on a server: its register holds rows now)"));
            break;
        }
    }
    std::sort(times.begin(), times.end());
    print(QStringLiteral("Import: best %1 ms, median %2 ms").arg(times.first()).arg(times.at(times.size() / 2)));
    return 0;
}
