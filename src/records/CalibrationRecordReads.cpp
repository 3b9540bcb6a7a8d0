// SPDX-License-Identifier: MIT
// The calibration records as the windows read them: a gauge's records, one record whole, the chain of masters above a
// gauge and the records a master vouched for, the stored certificate's bytes, and the register's settings.
#include "records/CalibrationRecords_p.h"

#include "records/CalibrationRules.h"
#include "records/RegisterConnection.h"
#include "store/Engine.h"
#include "store/Statement.h"
#include "store/StoredDate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QIODevice>
#include <QSet>

namespace corvane {

namespace calrecords {

// Wraps translation under the "CalibrationRecords" context, so every user message in both files is
// looked up in one place.
QString tr(const char* text) {
    return QCoreApplication::translate("CalibrationRecords", text);
}

// Turns a stored column into a number: a SQL NULL, or a value that does not convert (text such as
// "n/a"), gives no number instead of 0.
std::optional<double> numberOf(const QVariant& stored) {
    if (stored.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = stored.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// Binds an absent number as a typed NULL of type Double rather than an invalid QVariant, so the
// driver writes NULL into a numeric column.
QVariant boundNumber(std::optional<double> number) {
    return number ? QVariant(*number) : QVariant(QMetaType(QMetaType::Double));
}

// Binds an absent key as a typed NULL of type LongLong. This is how the Supersedes value and an
// outside master's set, slot and record are bound.
QVariant boundKey(std::optional<qint64> key) {
    return key ? QVariant(*key) : QVariant(QMetaType(QMetaType::LongLong));
}

// Reads one slot of one gauge set row: the lock holder, the row's identity field and six per-slot
// columns, in the order SlotNow takes them. Both a failed statement and a set with no row return
// nothing; readFailed tells them apart. With lockedRead the engine's locking suffix is appended,
// so the row stays held for the writing transaction.
std::optional<SlotNow> readSlot(const QSqlDatabase& db, const Engine& engine, qint64 set, int slot, bool lockedRead,
                                const std::function<void(const QSqlError&)>& failed, bool* readFailed) {
    *readFailed = false;
    // Positions 0 and 1 are fixed and the slot columns follow at 2 to 7, which the value indices
    // below rely on.
    QStringList columns{kLockField, gaugesTable().idField};
    for (const char* stem : {"GaugeNo", "CalDate", "Use", kUseAtCal, kIntervalMonths, kIntervalUses})
        columns << gaugeSlotColumn(stem, slot);
    std::optional<QSqlQuery> query = runStatement(db,
                                                  QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                                                      .arg(columns.join(QStringLiteral(", ")), gaugesTable().table,
                                                           kRowKey, lockedRead ? engine.lockedRead() : QString()),
                                                  {set}, failed);
    // runStatement has already reported its error through failed, so only the flag is set here.
    if (!query) {
        *readFailed = true;
        return std::nullopt;
    }
    // No row means either that the set is gone or that stepping failed. Only an error on the query
    // marks the read as failed.
    if (!query->next()) {
        if (query->lastError().isValid()) {
            failed(query->lastError());
            *readFailed = true;
        }
        return std::nullopt;
    }
    return SlotNow{query->value(0).toString(),
                   query->value(1).toString(),
                   query->value(2).toString(),
                   query->value(3),
                   query->value(4),
                   query->value(5),
                   query->value(6),
                   query->value(7)};
}

// Holds for a record r that no other record names in Supersedes, that is, the record that still
// counts. The outer table must be aliased r.
QString notSuperseded() {
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM CalRecords s WHERE s.Supersedes = r.RowKey)");
}

// Lists the thirteen columns that recordLineOf reads by position, all on alias r. Column 11 is the
// key of the record that supersedes this one (NULL if none), and column 12 is 1 when a certificate
// row exists.
QString recordLineColumns() {
    return QStringLiteral("r.RowKey, r.Calibrated, r.AsFound, r.Adjusted, r.AsLeft, r.Technician, r.Laboratory, "
                          "r.CertificateNo, r.Supersedes, r.GaugeRef, r.Identity, "
                          "(SELECT s.RowKey FROM CalRecords s WHERE s.Supersedes = r.RowKey), "
                          "CASE WHEN EXISTS (SELECT 1 FROM CalCertificates c WHERE c.Record = r.RowKey) "
                          "THEN 1 ELSE 0 END");
}

// Builds a list line from one row of recordLineColumns, so the positions here must follow that
// column order exactly.
RecordLine recordLineOf(const QVariantList& row) {
    RecordLine line;
    line.key = row.at(0).toLongLong();
    line.calibrated = storeddate::read(row.at(1).toString());
    // A result code that resultOf does not recognise is taken as Fail.
    line.results.asFound = resultOf(row.at(2).toString()).value_or(CalResult::Fail);
    // Adjusted is stored as a number; any non-zero value counts as adjusted.
    line.results.adjusted = row.at(3).toDouble() != 0;
    line.results.asLeft = resultOf(row.at(4).toString()).value_or(CalResult::Fail);
    line.technician = row.at(5).toString();
    line.laboratory = row.at(6).toString();
    line.certificateNo = row.at(7).toString();
    // A NULL leaves supersedes empty; toLongLong would otherwise turn it into key 0.
    if (!row.at(8).isNull())
        line.supersedes = row.at(8).toLongLong();
    line.gaugeRef = row.at(9).toString();
    line.identity = row.at(10).toString();
    if (!row.at(11).isNull())
        line.supersededBy = row.at(11).toLongLong();
    line.hasCertificate = row.at(12).toInt() != 0;
    return line;
}

} // namespace calrecords

using namespace calrecords;

namespace {

// Runs a list query through the engine's row loop and turns every row into a RecordLine. An
// unopened connection or an engine error becomes the connection's problem, and no partial list is
// returned.
Result<QList<RecordLine>> readLines(const RegisterConnection& connection, const QString& sql,
                                    const QVariantList& parameters) {
    if (!connection.isOpen())
        return connection.notOpen();
    QList<RecordLine> lines;
    if (const std::optional<QSqlError> failed = connection.engine().forEachRow(
            connection.db(), sql, [&lines](const QVariantList& row) { lines << recordLineOf(row); },
            InvalidText::Replaced, parameters))
        return connection.problem(*failed);
    return lines;
}

// Runs a read of a few rows with QSqlQuery, handing each to visit; the problem names the location.
Outcome readRows(const RegisterConnection& connection, const QString& sql, const QVariantList& parameters,
                 const std::function<void(const QSqlQuery&)>& visit) {
    std::optional<QSqlError> error;
    std::optional<QSqlQuery> query =
        runStatement(connection.db(), sql, parameters, [&error](const QSqlError& e) { error = e; });
    // If runStatement returned no query without reporting an error, an empty QSqlError is used so
    // that a problem is still returned.
    if (!query)
        return connection.problem(error.value_or(QSqlError()));
    while (query->next())
        visit(*query);
    // next() returning false can hide a fetch error, so the query's last error is checked after
    // the loop.
    if (query->lastError().isValid())
        return connection.problem(query->lastError());
    return Outcome::success();
}

// Fills the record's test points, masters and certificate info with three queries keyed by
// record.key, and stops at the first that fails. Points and masters come back in their stored
// Position order.
Outcome readPointsAndMasters(const RegisterConnection& connection, CalibrationRecord& record) {
    const QVariantList key{record.key};
    if (Outcome read = readRows(
            connection,
            QStringLiteral("SELECT Measured, Nominal, Lower, Upper, Unit, AsFound, AsLeft FROM CalPoints WHERE "
                           "Record = ? ORDER BY Position"),
            key,
            [&record](const QSqlQuery& q) {
                record.points << TestPoint{q.value(0).toString(), numberOf(q.value(1)),  numberOf(q.value(2)),
                                           numberOf(q.value(3)),  q.value(4).toString(), numberOf(q.value(5)),
                                           numberOf(q.value(6))};
            });
        !read.ok())
        return read;
    if (Outcome read = readRows(connection,
                                QStringLiteral("SELECT Reference, Outside, MasterSet, MasterSlot, MasterRecord, "
                                               "CertificateNo, DueDate FROM CalMasters WHERE Record = ? "
                                               "ORDER BY Position"),
                                key,
                                [&record](const QSqlQuery& q) {
                                    MasterUse master;
                                    master.reference = q.value(0).toString();
                                    master.outside = q.value(1).toDouble() != 0;
                                    master.set = q.value(2).toLongLong();
                                    // MasterSlot is stored 1-based and is NULL for an outside
                                    // standard. Stored 3 becomes slot 2, and NULL becomes -1, the
                                    // marker that ChainWalk tests.
                                    master.slot = q.value(3).isNull() ? -1 : q.value(3).toInt() - 1;
                                    if (!q.value(4).isNull())
                                        master.record = q.value(4).toLongLong();
                                    master.certificateNo = q.value(5).toString();
                                    // An empty or unreadable due date leaves due unset rather than
                                    // holding an invalid QDate.
                                    if (const QDate due = storeddate::read(q.value(6).toString()); due.isValid())
                                        master.due = due;
                                    record.masters << master;
                                });
        !read.ok())
        return read;
    return readRows(connection,
                    QStringLiteral("SELECT Kind, Size, Sha256, AddedAt FROM CalCertificates WHERE Record = ?"), key,
                    [&record](const QSqlQuery& q) {
                        // Only the certificate's description is read here. Its bytes stay in
                        // CertificateParts and are streamed out by writeCertificate.
                        record.certificate = CertificateInfo{q.value(0).toString(), q.value(1).toLongLong(),
                                                             q.value(2).toString(), q.value(3).toString()};
                    });
}

} // namespace

// Returns every record of one gauge slot, superseded ones included, newest first by RowKey. The
// slot is bound 1-based, so slot 0 matches stored Slot 1.
Result<QList<RecordLine>> recordsOf(const RegisterConnection& connection, qint64 set, int slot) {
    return readLines(connection,
                     QStringLiteral("SELECT %1 FROM CalRecords r WHERE r.SetKey = ? AND r.Slot = ? "
                                    "ORDER BY r.RowKey DESC")
                         .arg(recordLineColumns()),
                     {set, slot + 1});
}

// Reads the record row, then its points, masters and certificate. A key with no row gives a
// RowGone problem rather than an empty record.
Result<CalibrationRecord> readRecord(const RegisterConnection& connection, qint64 key) {
    if (!connection.isOpen())
        return connection.notOpen();
    CalibrationRecord record;
    bool found = false;
    if (Outcome read = readRows(
            connection,
            QStringLiteral("SELECT SetKey, Slot, Identity, GaugeRef, Calibrated, RecordedAt, Station, Login, "
                           "Technician, Laboratory, CertificateNo, Procedure, Temperature, Humidity, Notes, AsFound, "
                           "Adjusted, AsLeft, Supersedes, UseAtCal, (SELECT s.RowKey FROM CalRecords s WHERE "
                           "s.Supersedes = r.RowKey) FROM CalRecords r WHERE r.RowKey = ?"),
            {key},
            [&](const QSqlQuery& q) {
                // found is set only when a row came back, which is how a missing key is told apart
                // from a successful read.
                found = true;
                record.key = key;
                record.set = q.value(0).toLongLong();
                // Slot is stored 1-based and kept 0-based in memory.
                record.slot = q.value(1).toInt() - 1;
                record.identity = q.value(2).toString();
                record.gaugeRef = q.value(3).toString();
                record.calibrated = storeddate::read(q.value(4).toString());
                record.recordedAt = q.value(5).toString();
                record.station = q.value(6).toString();
                record.login = q.value(7).toString();
                record.technician = q.value(8).toString();
                record.laboratory = q.value(9).toString();
                record.certificateNo = q.value(10).toString();
                record.procedure = q.value(11).toString();
                record.temperature = numberOf(q.value(12));
                record.humidity = numberOf(q.value(13));
                record.notes = q.value(14).toString();
                record.results.asFound = resultOf(q.value(15).toString()).value_or(CalResult::Fail);
                record.results.adjusted = q.value(16).toDouble() != 0;
                record.results.asLeft = resultOf(q.value(17).toString()).value_or(CalResult::Fail);
                if (!q.value(18).isNull())
                    record.supersedes = q.value(18).toLongLong();
                record.useAtCalibration = q.value(19).toDouble();
                if (!q.value(20).isNull())
                    record.supersededBy = q.value(20).toLongLong();
            });
        !read.ok())
        return read.problem();
    if (!found)
        return Problem{Problem::Kind::RowGone, tr("Calibration record %1 is not in the register.").arg(key), {}};
    if (Outcome read = readPointsAndMasters(connection, record); !read.ok())
        return read.problem();
    // With no test points, no result can be derived from points. The stored as-left result is
    // therefore carried in chosen, which resultsOf takes when such a record is checked for saving.
    if (record.points.isEmpty())
        record.chosen = record.results.asLeft;
    return record;
}

// Returns the record that counts for a slot: the newest by RowKey that nothing supersedes. The
// line query only finds its key, and readRecord then loads it whole. When there is no such record,
// the result is an empty optional, not a problem.
Result<std::optional<CalibrationRecord>> countingRecord(const RegisterConnection& connection, qint64 set, int slot) {
    const Result<QList<RecordLine>> lines =
        readLines(connection,
                  QStringLiteral("SELECT %1 FROM CalRecords r WHERE r.SetKey = ? AND r.Slot = ? AND %2 "
                                 "ORDER BY r.RowKey DESC LIMIT 1")
                      .arg(recordLineColumns(), notSuperseded()),
                  {set, slot + 1});
    if (!lines.ok())
        return lines.problem();
    if (lines->isEmpty())
        return std::optional<CalibrationRecord>();
    Result<CalibrationRecord> record = readRecord(connection, lines->first().key);
    if (!record.ok())
        return record.problem();
    return std::optional<CalibrationRecord>(*record);
}

// Finds every gauge slot in any set whose stored GaugeNo matches reference, ordered by set key.
// The SQL has one OR term and one bound copy of reference per slot, each compared through the
// engine's referenceKey form. A row comes back when any of its slots matches, so each slot is
// tested again with foldedIdentity. One row can yield several GaugeAt entries.
Result<QList<GaugeAt>> gaugesWithReference(const RegisterConnection& connection, const QString& reference) {
    if (!connection.isOpen())
        return connection.notOpen();
    const Engine& engine = connection.engine();
    QStringList columns{kRowKey, gaugesTable().idField};
    QStringList holds;
    QVariantList parameters;
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        columns << gaugeSlotColumn("GaugeNo", slot);
        holds << engine.referenceKey(gaugeSlotColumn("GaugeNo", slot)) + QStringLiteral(" = ") +
                     engine.identityParameter();
        parameters << reference;
    }
    QList<GaugeAt> found;
    const QString wanted = foldedIdentity(reference);
    if (const std::optional<QSqlError> failed = engine.forEachRow(
            connection.db(),
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                .arg(columns.join(QStringLiteral(", ")), gaugesTable().table, holds.join(QStringLiteral(" OR ")),
                     kRowKey),
            [&](const QVariantList& row) {
                for (int slot = 0; slot < kGaugeSlots; ++slot) {
                    // Slot n sits at row index 2 + n, after the row key and identity columns.
                    const QString stored = row.at(2 + slot).toString();
                    // Empty slots are skipped before folding, so they never count as a match.
                    if (!stored.isEmpty() && foldedIdentity(stored) == wanted)
                        found << GaugeAt{row.at(0).toLongLong(), slot, row.at(1).toString(), stored};
                }
            },
            InvalidText::Replaced, parameters))
        return connection.problem(*failed);
    return found;
}

namespace {

// Walks depth-first from a gauge up through the masters of each counting record, collecting one
// MasterLink per master use. seen holds the (set, slot) pairs already walked, so a repeated master
// or a loop back is listed but not walked again. today is the date dues are computed for.
struct ChainWalk {
    const RegisterConnection& connection;
    QDate today;
    QList<MasterLink> links;
    QSet<QPair<qint64, int>> seen;

    // Depth counts the levels: the gauge's own masters are depth 1 and their masters depth 2. A
    // slot without a counting record ends its branch quietly. Outside standards and masters
    // without a slot are listed but neither read nor followed. The first failing read ends the
    // whole walk.
    Outcome walk(qint64 set, int slot, int depth) {
        Result<std::optional<CalibrationRecord>> counting = countingRecord(connection, set, slot);
        if (!counting.ok())
            return counting.problem();
        if (!*counting)
            return Outcome::success();
        for (const MasterUse& master : (*counting)->masters) {
            MasterLink link{depth, master, std::nullopt, std::nullopt};
            const bool inRegister = !master.outside && master.slot >= 0;
            if (inRegister) {
                if (Outcome read = readMasterNow(link); !read.ok())
                    return read;
            }
            // The link is kept even for a master already seen, so the chain shows every place it
            // is used.
            links << link;
            if (inRegister && !seen.contains({master.set, master.slot})) {
                seen.insert({master.set, master.slot});
                if (Outcome deeper = walk(master.set, master.slot, depth + 1); !deeper.ok())
                    return deeper;
            }
        }
        return Outcome::success();
    }

    // The master's counting record and due date now.
    Outcome readMasterNow(MasterLink& link) {
        // Uses the same newest-not-superseded query as countingRecord but keeps only the line. The
        // due date comes from the slot's stored plan evaluated at today, not from this line. If
        // the set row is gone, masterDue stays empty.
        const Result<QList<RecordLine>> lines =
            readLines(connection,
                      QStringLiteral("SELECT %1 FROM CalRecords r WHERE r.SetKey = ? AND r.Slot = ? AND %2 "
                                     "ORDER BY r.RowKey DESC LIMIT 1")
                          .arg(recordLineColumns(), notSuperseded()),
                      {link.master.set, link.master.slot + 1});
        if (!lines.ok())
            return lines.problem();
        if (!lines->isEmpty())
            link.masterRecord = lines->first();
        std::optional<QSqlError> error;
        bool readFailed = false;
        // Unlocked read: the walk only displays the chain and holds no write lock.
        const std::optional<SlotNow> now = readSlot(
            connection.db(), connection.engine(), link.master.set, link.master.slot, false,
            [&error](const QSqlError& e) { error = e; }, &readFailed);
        if (readFailed)
            return connection.problem(error.value_or(QSqlError()));
        if (now) {
            const GaugePlan plan = planOf(SlotPlanValues{storeddate::read(now->calibrated.toString()), now->use,
                                                         now->useAtCalibration, now->months, now->uses});
            link.masterDue = dueOf(plan, today).date;
        }
        return Outcome::success();
    }
};

} // namespace

// Lists every master link above a gauge slot. The starting slot is marked seen first, so a chain
// that leads back to the gauge itself is not walked again.
Result<QList<MasterLink>> mastersChain(const RegisterConnection& connection, qint64 set, int slot, const QDate& today) {
    if (!connection.isOpen())
        return connection.notOpen();
    ChainWalk chain{connection, today, {}, {}};
    chain.seen.insert({set, slot});
    if (Outcome walked = chain.walk(set, slot, 1); !walked.ok())
        return walked.problem();
    return chain.links;
}

// Returns records that used the given slot as a master, calibrated on or after from, newest first.
// The join runs through CalMasters with a 1-based MasterSlot, so outside standards never match. An
// invalid from binds "0000-00-00", which stands for no lower bound on the stored date text.
Result<QList<RecordLine>> calibratedWith(const RegisterConnection& connection, qint64 set, int slot,
                                         const QDate& from) {
    return readLines(connection,
                     QStringLiteral("SELECT %1 FROM CalMasters m JOIN CalRecords r ON r.RowKey = m.Record WHERE "
                                    "m.MasterSet = ? AND m.MasterSlot = ? AND r.Calibrated >= ? "
                                    "ORDER BY r.RowKey DESC")
                         .arg(recordLineColumns()),
                     {set, slot + 1, from.isValid() ? storeddate::text(from) : QStringLiteral("0000-00-00")});
}

// Streams a record's certificate to out part by part, hashing as it goes. It then compares the
// byte count and SHA-256 hex with those stored on the certificate row. Bytes reach out as they are
// read, so when damaged is returned, out already holds the parts written before it.
Outcome writeCertificate(const RegisterConnection& connection, qint64 record, QIODevice& out) {
    if (!connection.isOpen())
        return connection.notOpen();
    std::optional<CertificateInfo> info;
    if (Outcome read = readRows(
            connection, QStringLiteral("SELECT Kind, Size, Sha256 FROM CalCertificates WHERE Record = ?"), {record},
            [&info](const QSqlQuery& q) {
                info = CertificateInfo{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(), {}};
            });
        !read.ok())
        return read;
    // A missing certificate row is reported as an ordinary failure, not as a damaged file.
    if (!info)
        return Outcome::failure(tr("Calibration record %1 has no certificate file.").arg(record));
    const auto damaged = [record] {
        return Outcome::failure(
            tr("The certificate file of calibration record %1 is damaged in the register: its bytes are not the "
               "ones stored.")
                .arg(record));
    };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 written = 0;
    // A part at a time: a certificate never stands whole in memory.
    for (qint64 part = 0; written < info->size; ++part) {
        QByteArray bytes;
        bool found = false;
        if (Outcome read =
                readRows(connection, QStringLiteral("SELECT Bytes FROM CertificateParts WHERE Record = ? AND Part = ?"),
                         {record, part},
                         [&](const QSqlQuery& q) {
                             bytes = q.value(0).toByteArray();
                             found = true;
                         });
            !read.ok())
            return read;
        // Parts are numbered from 0, as storeCertificate writes them. A missing or empty part
        // before the stored size is reached means damage. For example, size 10 with parts of 8 and
        // 2 bytes ends after part 1 with written at 10.
        if (!found || bytes.isEmpty())
            return damaged();
        hash.addData(bytes);
        written += bytes.size();
        // A short write by the device is reported with the device's own error text, not as damage.
        if (out.write(bytes) != bytes.size())
            return Outcome::failure(tr("The certificate file could not be written: %1").arg(out.errorString()));
    }
    // written exceeds size when the parts hold more bytes than recorded; that and a hash mismatch
    // both count as damage.
    if (written != info->size || QString::fromLatin1(hash.result().toHex()) != info->sha256)
        return damaged();
    return Outcome::success();
}

// Reads the ShopName setting. No row gives an empty name, not a problem.
Result<QString> shopName(const RegisterConnection& connection) {
    if (!connection.isOpen())
        return connection.notOpen();
    QString name;
    if (Outcome read =
            readRows(connection, QStringLiteral("SELECT Value FROM RegisterSettings WHERE Name = ?"),
                     {QStringLiteral("ShopName")}, [&name](const QSqlQuery& q) { name = q.value(0).toString(); });
        !read.ok())
        return read.problem();
    return name;
}

} // namespace corvane
