// SPDX-License-Identifier: MIT
#pragma once

// What a repair does with the certificate files kept in a register: each is read back a part at a time and checked
// against the size and SHA-256 stored with it, on either engine. A file whose bytes no longer give them (a part
// damaged, missing or out of place) would open as a certificate it is not: it is set aside, and its record stays.

#include "store/Engine.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace corvane {

// A certificate file a repair set aside, and the record and gauge it belonged to.
struct SetAsideCertificate {
    qint64 record = 0;
    QString identity; // the set's identity (as it is now, or as the record kept it when the set has gone)
    int slot = 0;     // 1 .. kGaugeSlots
    QString gaugeRef; // as the record kept it
    QString calibrated;
    QString why;
};

struct CertificateCheck {
    QList<SetAsideCertificate> setAside;
    qint64 strayParts = 0; // parts of no certificate file, removed
};

// Inside the write transaction begun on db: removes every certificate file (its CalCertificates row and its parts)
// whose parts do not give its stored Size and Sha256, each with a History "Lost" entry in table CalCertificates that
// names the set, the slot, the gauge reference and the record (Field "Record", the record's key as the old value),
// kept for station; and the parts that belong to no certificate file. Reads one part at a time. The engine's error
// when a statement failed (the caller rolls back).
std::optional<QSqlError> setAsideDamagedCertificates(const QSqlDatabase& db, const QString& station,
                                                     CertificateCheck* check);

// The lines of a repair's closing message about what the check set aside (none when it set nothing aside), and a
// problem numbered number for each certificate file set aside.
QStringList certificateLines(const CertificateCheck& check, int number, QList<RepairProblem>* problems);

} // namespace corvane
