// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QDate>
#include <QString>

namespace corvane::bench {

// How many calibration records generateRecords writes, and what they hold.
struct RecordsShape {
    qint64 records = 0;
    int pointsPerRecord = 5;
    // Records whose first master is the one busy master (the first gauge of the register), spread over all of them.
    qint64 busyMasterUses = 20000;
    // Records with a certificate file of certificateSize bytes (in parts of kCertificatePart), spread over all.
    qint64 certificates = 0;
    qint64 certificateSize = 0;
};

struct RecordsFilled {
    qint64 records = 0;
    qint64 points = 0;
    qint64 masters = 0;
    qint64 certificates = 0;
    qint64 certificateBytes = 0;
    // The busy master: its set's key, its slot (1 .. 6) and its gauge reference.
    qint64 busyMasterSet = 0;
    int busyMasterSlot = 0;
    QString busyMasterRef;
};

// Adds calibration records to the register file at path (its gauge sets already there), in one transaction with
// prepared INSERTs straight into the tables: each record of a real slot that holds a gauge reference (the set by its
// key, the reference as stored), calibrated on a day of the four years before asOf, with its points (limits, a
// reading as found, one as left where it failed and was adjusted; results as the program computes them) and one or
// two masters that are other gauges of the register (busyMasterUses of them the busy master), or now and then an
// outside standard; certificate files of random bytes that begin as a PDF, with their size and SHA-256. The same seed
// and register give the same records.
Result<RecordsFilled> generateRecords(const QString& path, const RecordsShape& shape, quint32 seed = 20261213,
                                      const QDate& asOf = QDate::currentDate());

} // namespace corvane::bench
