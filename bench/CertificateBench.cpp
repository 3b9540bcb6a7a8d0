// SPDX-License-Identifier: MIT
// "--copy-register" of a register that holds certificate files, next to the sqlite3 shell's VACUUM INTO of the same
// file, with the most memory the copy took: a copy reads and writes a certificate a part at a time, so that its memory
// does not grow with the bytes it carries. The register is the bench's own with calibration records and certificates
// added (generateRecords), made once beside it: CORVANE_BENCH_CERTIFICATE_MB sets how many megabytes of certificates
// (256 by default; 2048 for the figure the design asks for), in files of 10 MB.

#include "Bench.h"
#include "RecordsData.h"
#include "store/RegisterCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace corvane::bench {

namespace {

constexpr qint64 kCertificateFile = 10 * 1000 * 1000;

QString certificatesRegister(const Bench& b) {
    return QDir(b.home).filePath(QStringLiteral("Certificates.mdb"));
}

QString copyTarget(const Bench& b, const char* whose) {
    return QDir(b.home).filePath(QStringLiteral("Copied-%1.mdb").arg(QLatin1String(whose)));
}

// The most this process held at once since resetPeak(), in megabytes (Linux: the peak resident size set back by
// /proc/self/clear_refs).
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double peakMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

// The register with certificates, made at the first use; the targets of both sides gone before each.
void prepareCopy(Bench& b) {
    for (const char* whose : {"ours", "shell"}) {
        QFile::remove(copyTarget(b, whose));
        QFile::remove(copyTarget(b, whose) + QStringLiteral("-journal"));
    }
    const QString path = certificatesRegister(b);
    if (QFile::exists(path))
        return;
    const qint64 megabytes = qEnvironmentVariableIsSet("CORVANE_BENCH_CERTIFICATE_MB")
                                 ? qEnvironmentVariableIntValue("CORVANE_BENCH_CERTIFICATE_MB")
                                 : 256;
    RecordsShape shape;
    shape.records = std::max<qint64>(b.rows, 1000);
    shape.certificates = std::max<qint64>(1, megabytes * 1000 * 1000 / kCertificateFile);
    shape.certificateSize = kCertificateFile;
    QElapsedTimer timer;
    timer.start();
    const Result<RecordsFilled> filled =
        QFile::copy(b.path, path) ? generateRecords(path, shape)
                                  : Result<RecordsFilled>::failure(QStringLiteral("cannot copy %1").arg(b.path));
    if (!filled.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(filled.problem().text));
        return;
    }
    std::printf("    register with certificates: %lld records, %lld certificate files, %.0f MB of them, made in %.1f "
                "s\n",
                static_cast<long long>(filled->records), static_cast<long long>(filled->certificates),
                static_cast<double>(filled->certificateBytes) / 1e6, static_cast<double>(timer.elapsed()) / 1000.0);
}

void copyWithCertificates(Bench& b, int) {
    const double before = residentMb();
    resetPeak();
    const Outcome copied = copyRegister(certificatesRegister(b), copyTarget(b, "ours"));
    const double peak = peakMb();
    if (!copied.ok())
        std::fprintf(stderr, "%s\n", qPrintable(copied.problem().text));
    std::printf("    copy of the register with certificates: memory %.1f MB before, %.1f MB at most\n", before, peak);
}

QString shellCopy(Bench& b, int) {
    return QStringLiteral(".open %1\nVACUUM INTO %2;\n").arg(certificatesRegister(b), quoted(copyTarget(b, "shell")));
}

} // namespace

std::vector<Entry> certificateEntries() {
    return {
        {QStringLiteral("Copy of a register holding certificates"), 1, prepareCopy, copyWithCertificates, shellCopy},
    };
}

} // namespace corvane::bench
