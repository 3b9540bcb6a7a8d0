// SPDX-License-Identifier: MIT
#include "calibration/CertificateViewer.h"

#include "records/CalibrationRecords.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace corvane {

namespace {

// Translates in the "CalibrationRecords" context, so these messages use that context's
// translations.
QString tr(const char* text) {
    return QCoreApplication::translate("CalibrationRecords", text);
}

} // namespace

bool DesktopCertificateViewer::show(const QString& path) {
    // The result is openUrl's own: false when no application took the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::optional<QString> certificateFileName(qint64 record, const QString& kind) {
    // Only these four kinds get a name. Any other kind gives nothing, and no file is written for
    // it.
    static const QStringList kinds = {QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpeg"),
                                      QStringLiteral("tiff")};
    if (!kinds.contains(kind))
        return std::nullopt;
    return QStringLiteral("certificate-%1.%2").arg(record).arg(kind);
}

Result<QString> writeCertificateCopy(const RegisterConnection& connection, qint64 record, const QString& kind,
                                     const QString& folder) {
    const std::optional<QString> name = certificateFileName(record, kind);
    if (!name)
        return Result<QString>::failure(
            tr("The certificate of record %1 is stored as a kind of file this program does not open.").arg(record),
            tr("Open Certificate"));
    const QString path = QDir(folder).filePath(*name);
    // An earlier copy was left readable only; it makes way for the new one.
    if (QFile::exists(path)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
    }
    // QSaveFile writes to a temporary file and renames it onto path only at commit(). A failed
    // write leaves no partial certificate there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result<QString>::failure(
            tr("The certificate could not be written to \"%1\": %2").arg(path, file.errorString()),
            tr("Open Certificate"));
    if (const Outcome written = writeCertificate(connection, record, file); !written.ok()) {
        // cancelWriting makes the commit discard the temporary file.
        file.cancelWriting();
        return written.problem();
    }
    if (!file.commit())
        return Result<QString>::failure(
            tr("The certificate could not be written to \"%1\": %2").arg(path, file.errorString()),
            tr("Open Certificate"));
    // Readable only: a viewer's "save" must not change what looks like the register's certificate.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    // The caller gets the full path, for the viewer and for the message shown when no viewer opens
    // it.
    return path;
}

} // namespace corvane
