// SPDX-License-Identifier: MIT
#include "records/CalibrationRecords.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

// Looks up translations under the "CalibrationRecords" context, so every user message below is
// translated in that context.
QString tr(const char* text) {
    return QCoreApplication::translate("CalibrationRecords", text);
}

} // namespace

QString resultCode(CalResult result) {
    return result == CalResult::Pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

// Matching is exact and case-sensitive: "pass" or " Pass" gives nothing.
std::optional<CalResult> resultOf(const QString& code) {
    if (code == QLatin1String("Pass"))
        return CalResult::Pass;
    if (code == QLatin1String("Fail"))
        return CalResult::Fail;
    return std::nullopt;
}

// A missing limit leaves that side open, so with neither limit every reading passes; a reading of
// 5 against a lower limit of 5 and no upper limit passes.
bool withinLimits(double reading, std::optional<double> lower, std::optional<double> upper) {
    return (!lower || reading >= *lower) && (!upper || reading <= *upper);
}

namespace {

CalResult resultOfReading(double reading, const TestPoint& point) {
    return withinLimits(reading, point.lower, point.upper) ? CalResult::Pass : CalResult::Fail;
}

} // namespace

std::optional<CalResult> TestPoint::foundResult() const {
    if (!asFound)
        return std::nullopt;
    return resultOfReading(*asFound, *this);
}

// A point with no as-left reading was not adjusted, so its last reading is the as-found one and
// its result is reused.
std::optional<CalResult> TestPoint::leftResult() const {
    if (asLeft)
        return resultOfReading(*asLeft, *this);
    return foundResult();
}

// With points, chosen is ignored. Example: point 1 found Fail, left Pass; point 2 found Pass, no
// as-left gives as found Fail, adjusted, as left Pass.
std::optional<RecordResults> resultsOf(const QList<TestPoint>& points, std::optional<CalResult> chosen) {
    if (points.isEmpty()) {
        if (!chosen)
            return std::nullopt;
        return RecordResults{*chosen, false, *chosen};
    }
    RecordResults results;
    for (const TestPoint& point : points) {
        const std::optional<CalResult> found = point.foundResult();
        // A single point without its as-found reading voids the whole result, even when other
        // points already failed.
        if (!found)
            return std::nullopt;
        if (*found == CalResult::Fail)
            results.asFound = CalResult::Fail;
        if (point.asLeft)
            results.adjusted = true;
        // The found check above guarantees leftResult has a value here.
        if (point.leftResult() == CalResult::Fail)
            results.asLeft = CalResult::Fail;
    }
    return results;
}

// Checks run in this order and only the first problem is reported; equal lower and upper limits
// are accepted.
std::optional<QString> pointProblem(const TestPoint& point, int position) {
    const QString number = QString::number(position);
    if (point.measured.trimmed().isEmpty())
        return tr("Point %1 does not say what is measured.").arg(number);
    if (!point.lower && !point.upper)
        return tr("Point %1 has no limits: give a lower limit, an upper limit or both.").arg(number);
    if (point.lower && point.upper && *point.lower > *point.upper)
        return tr("Point %1: the lower limit is above the upper limit.").arg(number);
    if (!point.asFound)
        return tr("Point %1 has no reading as found.").arg(number);
    return std::nullopt;
}

// Each signature is matched only as a prefix, so input shorter than a signature gives nothing for
// that kind.
std::optional<QString> certificateKindOf(const QByteArray& firstBytes) {
    if (firstBytes.startsWith("%PDF-"))
        return QStringLiteral("pdf");
    if (firstBytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (firstBytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpeg");
    // QByteArrayLiteral keeps the embedded zero byte; a plain char literal would stop at it and
    // compare only three bytes.
    if (firstBytes.startsWith(QByteArrayLiteral("II*\0")) || firstBytes.startsWith(QByteArrayLiteral("MM\0*")))
        return QStringLiteral("tiff");
    return std::nullopt;
}

Result<CertificateFile> checkCertificateFile(const QString& path) {
    // Messages name only the file, not its full path.
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return Problem{Problem::Kind::Failed, tr("The file %1 cannot be read.").arg(shown), {}};
    if (file.size() > kLargestCertificate)
        return Problem{Problem::Kind::Failed,
                       tr("The file %1 is larger than 20 MB: a certificate file may be at most 20 MB.").arg(shown),
                       {}};
    // peek does not consume, so the hash below still starts at the first byte.
    const std::optional<QString> kind = certificateKindOf(file.peek(16));
    if (!kind)
        return Problem{
            Problem::Kind::Failed,
            tr("The file %1 is not a PDF or an image (PNG, JPEG or TIFF): it cannot be the certificate.").arg(shown),
            {}};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    while (!file.atEnd()) {
        const QByteArray part = file.read(kCertificatePart);
        // An empty part without an error is not a failure; the loop continues until atEnd.
        if (part.isEmpty() && file.error() != QFileDevice::NoError)
            return Problem{Problem::Kind::Failed, tr("The file %1 cannot be read.").arg(shown), {}};
        size += part.size();
        // The running total is checked again because the file may have grown since the size check
        // above.
        if (size > kLargestCertificate)
            return Problem{Problem::Kind::Failed,
                           tr("The file %1 is larger than 20 MB: a certificate file may be at most 20 MB.").arg(shown),
                           {}};
        hash.addData(part);
    }
    // toHex gives lower-case hex; addedAt is left empty here.
    return CertificateFile{path, CertificateInfo{*kind, size, QString::fromLatin1(hash.result().toHex()), {}}};
}

} // namespace corvane
