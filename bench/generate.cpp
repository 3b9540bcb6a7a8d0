// SPDX-License-Identifier: MIT
// corvane-bench-generate LOCATION [SETS] [--history year|ROWS] [--records N [--points-per-record K]]
//                        [--certificates N --certificate-size BYTES]
// writes a new register of SETS gauge sets and SETS jigs (100,000 by default) at LOCATION, a file or the empty
// register at a server's connection line (generated in a temporary file and copied there). With --history its History
// table is filled with a year of a busy shop, or with ROWS rows of the same mix, and the bytes the history takes are
// printed. With --records it holds N calibration records of K points each (5 by default), one master used by 20,000 of
// them; with --certificates N of them carry a certificate file of BYTES bytes.

#include "BenchData.h"
#include "RecordsData.h"
#include "platform/HomeFiles.h"
#include "store/RegisterCopy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: corvane-bench-generate LOCATION [SETS] [--history year|ROWS] [--records N "
                         "[--points-per-record K]] [--certificates N --certificate-size BYTES]\n");
    return 2;
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString location;
    int sets = 100000;
    bench::HistoryShape history;
    bench::RecordsShape records;
    const auto count = [&args](auto* value) {
        *value = args.isEmpty() ? 0 : args.takeFirst().toLongLong();
        return *value > 0;
    };
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--records")) {
            if (!count(&records.records))
                return usage();
        } else if (arg == QLatin1String("--points-per-record")) {
            if (!count(&records.pointsPerRecord))
                return usage();
        } else if (arg == QLatin1String("--certificates")) {
            if (!count(&records.certificates))
                return usage();
        } else if (arg == QLatin1String("--certificate-size")) {
            if (!count(&records.certificateSize))
                return usage();
        } else if (arg == QLatin1String("--history") && !args.isEmpty()) {
            const QString shape = args.takeFirst();
            if (shape == QLatin1String("year"))
                history.days = 365;
            else if ((history.rows = shape.toLongLong()) <= 0)
                return usage();
        } else if (location.isEmpty()) {
            location = arg;
        } else if ((sets = arg.toInt()) <= 0) {
            return usage();
        }
    }
    if (location.isEmpty() || (records.certificates > 0 && (records.records == 0 || records.certificateSize == 0)))
        return usage();
    const bool server = HomeFiles::isServerConnection(location);
    if (!server && QFile::exists(location)) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(location));
        return 2;
    }
    QTemporaryDir scratch;
    const QString file = server ? scratch.filePath(QStringLiteral("Corvane.mdb")) : location;
    const Outcome made = bench::generateRegister(file, sets);
    if (!made.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(made.problem().text));
        return 1;
    }
    if (records.records > 0) {
        QElapsedTimer timer;
        timer.start();
        const Result<bench::RecordsFilled> filled = bench::generateRecords(file, records);
        if (!filled.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(filled.problem().text));
            return 1;
        }
        std::printf("Calibration records: %lld (%lld points, %lld masters; the busy master %s, set %lld slot %d), "
                    "%lld certificate files of %.1f MB in all, in %.1f s\n",
                    static_cast<long long>(filled->records), static_cast<long long>(filled->points),
                    static_cast<long long>(filled->masters), qPrintable(filled->busyMasterRef),
                    static_cast<long long>(filled->busyMasterSet), filled->busyMasterSlot,
                    static_cast<long long>(filled->certificates),
                    static_cast<double>(filled->certificateBytes) / 1e6, seconds(timer));
    }
    if (server) {
        if (const Outcome copied = copyRegister(file, location); !copied.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(copied.problem().text));
            return 1;
        }
    }
    std::printf("%s: %d gauge sets, %d jigs\n", qPrintable(location), sets, sets);
    if (history.days == 0 && history.rows == 0)
        return 0;

    const qint64 before = server ? 0 : QFileInfo(file).size();
    QElapsedTimer timer;
    timer.start();
    const Result<bench::HistoryFilled> filled = bench::generateHistory(location, history);
    if (!filled.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(filled.problem().text));
        return 1;
    }
    std::printf("History: %lld entries (%lld uses) from %s to %s in %.1f s\n", static_cast<long long>(filled->rows),
                static_cast<long long>(filled->uses), qPrintable(filled->first.toString(Qt::ISODate)),
                qPrintable(filled->last.toString(Qt::ISODate)), seconds(timer));
    if (!server)
        std::printf("The file grew by %.1f MB\n", static_cast<double>(QFileInfo(file).size() - before) / 1e6);
    const Result<bench::HistorySize> size = bench::historySize(location);
    if (!size.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(size.problem().text));
        return 1;
    }
    for (const auto& [part, bytes] : size->parts)
        std::printf("  %-16s %10.1f MB\n", qPrintable(part), static_cast<double>(bytes) / 1e6);
    std::printf("  %-16s %10.1f MB\n", "in all", static_cast<double>(size->total) / 1e6);
    return 0;
}
