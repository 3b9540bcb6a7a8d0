// SPDX-License-Identifier: MIT
#include "store/CertificateCheck_p.h"

#include "store/History.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QCryptographicHash>

namespace corvane {

namespace {

// Messages here are translated under the "corvane::Register" context, not under a context of this
// file's own.
QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

struct StoredCertificate {
    SetAsideCertificate about;
    qint64 size = 0;
    QString sha256;
};

// Why the parts of record's certificate file do not give size bytes with this SHA-256; nothing when they do. Parts
// are read one at a time, in order, through the (Record, Part) index.
std::optional<QString> damageOf(const QSqlDatabase& db, const StoredCertificate& stored, QSqlError* error) {
    // Each pass fetches the lowest part numbered at or above expected, so a gap shows at once:
    // with parts 0, 1 and 3 stored, the third pass asks for Part >= 2, gets 3, and reports "its
    // part 3 is missing" (numbered from one).
    const Engine& engine = engineOf(db);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    qint64 expected = 0; // the next part's number
    for (;;) {
        bool found = false;
        QByteArray bytes;
        qint64 part = -1;
        if (auto failed = engine.forEachRow(
                db,
                QStringLiteral("SELECT Part, Bytes FROM CertificateParts WHERE Record = ? AND Part >= ? ORDER BY "
                               "Part LIMIT 1"),
                [&](const QVariantList& row) {
                    found = true;
                    part = row.at(0).toLongLong();
                    bytes = row.at(1).toByteArray();
                },
                InvalidText::AsBytes, {stored.about.record, expected})) {
            *error = *failed;
            return std::nullopt;
        }
        // No part left ends the file; a certificate with no parts at all reaches the checks below
        // with total 0.
        if (!found)
            break;
        if (part != expected)
            return tr("its part %1 is missing").arg(expected + 1);
        // A part larger than kCertificatePart is damage on its own, whatever the size and hash
        // say.
        if (bytes.size() > kCertificatePart)
            return tr("its part %1 is longer than a part can be").arg(expected + 1);
        hash.addData(bytes);
        total += bytes.size();
        ++expected;
    }
    // Size is checked before the hash: parts totalling 900 bytes against a stored Size of 1000
    // give "900 bytes stored of 1000".
    if (total != stored.size)
        return tr("%1 bytes stored of %2").arg(total).arg(stored.size);
    // The digest is lowercase hex, and the stored value is lowered before the comparison, so a
    // Sha256 kept in capitals still matches.
    if (QString::fromLatin1(hash.result().toHex()) != stored.sha256.toLower())
        return tr("its bytes do not give the SHA-256 kept with it");
    return std::nullopt;
}

// Parts go before their CalCertificates row; the first DELETE that fails stops the removal and
// returns its error, and no History entry is written then.
std::optional<QSqlError> removeCertificate(const QSqlDatabase& db, const QString& station,
                                           const SetAsideCertificate& lost) {
    std::optional<QSqlError> error;
    const auto failed = [&error](const QSqlError& e) { error = e; };
    for (const QString& table : {QStringLiteral("CertificateParts"), QStringLiteral("CalCertificates")}) {
        if (!runStatement(db, QStringLiteral("DELETE FROM %1 WHERE Record = ?").arg(table), {lost.record}, failed))
            return error;
    }
    history::Entry entry;
    entry.action = history::Action::Lost;
    entry.field = QStringLiteral("Record");
    entry.oldValue = QString::number(lost.record);
    entry.slot = lost.slot;
    entry.gaugeRef = lost.gaugeRef;
    // The Lost entry goes to the CalCertificates table under the set's identity, and keeps the
    // record's key as the old value of field "Record".
    return history::write(db, station, calCertificatesTable().table, lost.identity, {entry});
}

} // namespace

std::optional<QSqlError> setAsideDamagedCertificates(const QSqlDatabase& db, const QString& station,
                                                     CertificateCheck* check) {
    // The LEFT JOINs keep a certificate whose record or gauge set has gone: identity falls back to
    // the record's own, and with no record at all the text fields read empty and the slot 0.
    const Engine& engine = engineOf(db);
    // The certificates are few next to their bytes: their rows are read first, then each file part by part.
    QList<StoredCertificate> certificates;
    // Every row is collected here, so the list is complete before the first DELETE below runs.
    if (auto failed = engine.forEachRow(
            db,
            QStringLiteral("SELECT c.Record, c.Size, c.Sha256, coalesce(g.GaugeID, r.Identity), r.Slot, r.GaugeRef, "
                           "r.Calibrated FROM CalCertificates c LEFT JOIN CalRecords r ON r.%1 = c.Record LEFT JOIN "
                           "Gauges g ON g.%1 = r.SetKey ORDER BY c.Record")
                .arg(kRowKey),
            [&](const QVariantList& row) {
                StoredCertificate stored;
                stored.about.record = row.at(0).toLongLong();
                stored.size = row.at(1).toLongLong();
                stored.sha256 = row.at(2).toString();
                stored.about.identity = row.at(3).toString();
                stored.about.slot = row.at(4).toInt();
                stored.about.gaugeRef = row.at(5).toString();
                stored.about.calibrated = row.at(6).toString();
                certificates << stored;
            },
            InvalidText::Replaced))
        return failed;
    // Certificates are checked in ascending Record order, and the first engine error ends the
    // whole check.
    for (StoredCertificate& stored : certificates) {
        QSqlError error;
        const std::optional<QString> damage = damageOf(db, stored, &error);
        if (error.isValid())
            return error;
        if (!damage)
            continue;
        stored.about.why = *damage;
        if (auto failed = removeCertificate(db, station, stored.about))
            return failed;
        // Only certificates that were removed are listed; an undamaged one is skipped without a
        // trace.
        check->setAside << stored.about;
    }
    std::optional<QSqlError> error;
    // This runs after the set-aside removals, which already took their own parts, so it counts
    // only parts whose certificate row is missing.
    const std::optional<QSqlQuery> stray = runStatement(
        db,
        QStringLiteral("DELETE FROM CertificateParts WHERE NOT EXISTS (SELECT 1 FROM CalCertificates c WHERE "
                       "c.Record = CertificateParts.Record)"),
        {}, [&error](const QSqlError& e) { error = e; });
    if (!stray)
        return error;
    check->strayParts = stray->numRowsAffected();
    return std::nullopt;
}

// Every set-aside certificate gets one line and one problem, all under the same number; stray
// parts give a line but no problem.
QStringList certificateLines(const CertificateCheck& check, int number, QList<RepairProblem>* problems) {
    QStringList lines;
    for (const SetAsideCertificate& lost : check.setAside) {
        const QString text = tr("The certificate file of calibration record %1 (gauge %2 in slot %3 of %4, "
                                "calibrated %5) is damaged (%6): it is set aside, and the record is kept without it.")
                                 .arg(QString::number(lost.record), lost.gaugeRef, QString::number(lost.slot),
                                      lost.identity, lost.calibrated, lost.why);
        lines << text;
        *problems << RepairProblem{number, text};
    }
    if (check.strayParts > 0)
        lines << tr("Parts of certificate files that belong to no record's file, removed: %1.").arg(check.strayParts);
    return lines;
}

} // namespace corvane
