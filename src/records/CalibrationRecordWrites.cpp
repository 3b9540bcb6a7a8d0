// SPDX-License-Identifier: MIT
// The calibration records' writes: a record stored whole in one transaction under its set's cooperative lock (its
// masters checked there, its certificate file streamed in), a certificate added later, the register's shop name.
#include "records/CalibrationRecords_p.h"

#include "records/CalibrationRules.h"
#include "records/RegisterConnection.h"
#include "store/Engine.h"
#include "store/Refusals.h"
#include "store/Statement.h"
#include "store/StoredDate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace corvane {

using namespace calrecords;

namespace {

// Name of the RegisterSettings row that holds the shop name. It is used for the locked read, the
// delete, the insert and the History field.
const QString kShopName = QStringLiteral("ShopName");

// A write's state: the engine's error, or a refusal the user is told; either rolls everything back.
struct Write {
    const RegisterConnection& connection;
    // Holds the last engine error reported through failed(). Transaction errors land here too,
    // because each caller passes failed() to inWriteTransaction.
    std::optional<QSqlError> error;
    // Set by refuse() or directly with a prepared problem. outcome() reports it ahead of any
    // engine error.
    std::optional<Problem> refused;
    // True when error came from the History write, so that outcome() words it as a History
    // problem.
    bool historyFailed = false;

    QSqlDatabase db() const { return connection.db(); }
    const Engine& engine() const { return connection.engine(); }
    // The handler captures this, so it must not outlive the Write. Every use below is inside the
    // transaction call.
    std::function<void(const QSqlError&)> failed() {
        return [this](const QSqlError& e) { error = e; };
    }
    // Always returns false, so a check can end with return write.refuse(...) and abort the
    // transaction.
    bool refuse(QString text, Problem::Kind kind = Problem::Kind::Failed) {
        refused = Problem{kind, std::move(text), {}};
        return false;
    }
    std::optional<QSqlQuery> run(const QString& sql, const QVariantList& values) {
        return runStatement(db(), sql, values, failed());
    }
    // The outcome once the transaction has ended (stored: committed).
    Outcome outcome(bool stored, const QString& identity) const {
        if (refused)
            return *refused;
        // Only a failed transaction whose error came from History goes through historyProblem. A
        // committed write ignores any leftover error.
        if (!stored && historyFailed && error)
            return historyProblem(*error, connection.location(), identity);
        if (!stored)
            return connection.problem(error.value_or(QSqlError()));
        return Outcome::success();
    }
};

// Builds an INSERT with one placeholder per table column, repeated once per row, so values must be
// given row by row in columnList order. For example, a 3-column table with rows 2 gives VALUES (?,
// ?, ?), (?, ?, ?) and expects 6 values.
QString insertInto(const TableInfo& table, int rows = 1) {
    QStringList marks;
    marks.fill(QStringLiteral("?"), table.columns.size());
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList rowList;
    rowList.fill(row, rows);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table.table, table.columnList(), rowList.join(QStringLiteral(", ")));
}

// Streams the file into the record's certificate parts and its row, and checks that it is still the file that was
// checked (its size and SHA-256).
bool storeCertificate(Write& write, qint64 record, const CertificateFile& certificate, const QString& addedAt) {
    QFile file(certificate.path);
    const QString shown = QFileInfo(certificate.path).fileName();
    // An unreadable file is a refusal the user is told about, not an engine error.
    if (!file.open(QIODevice::ReadOnly))
        return write.refuse(tr("The file %1 cannot be read.").arg(shown));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    const QString insertPart = insertInto(certificatePartsTable());
    // Stores one INSERT per part of kCertificatePart bytes, numbered from 0, which is the
    // numbering writeCertificate reads back.
    for (qint64 part = 0; !file.atEnd(); ++part) {
        const QByteArray bytes = file.read(kCertificatePart);
        // A read that returns nothing before atEnd means the file failed partway through.
        if (bytes.isEmpty())
            return write.refuse(tr("The file %1 cannot be read.").arg(shown));
        size += bytes.size();
        // Once the running size passes kLargestCertificate, no more parts are stored and the size
        // comparison below decides.
        if (size > kLargestCertificate)
            break;
        hash.addData(bytes);
        if (!write.run(insertPart, {record, part, bytes}))
            return false;
    }
    // Compares the file with the size and hash recorded when it was chosen. A change since then
    // refuses the write, and the rollback drops the parts already inserted.
    if (size != certificate.info.size || QString::fromLatin1(hash.result().toHex()) != certificate.info.sha256)
        return write.refuse(tr("The file %1 changed after it was chosen: choose it again.").arg(shown));
    return write
        .run(insertInto(calCertificatesTable()),
             {record, certificate.info.kind, double(size), certificate.info.sha256, addedAt})
        .has_value();
}

// Why the master was refused, for the message; nothing when it may vouch for a calibration on the day.
struct MasterCheck {
    // Refusals and errors set through this shared Write end the save's transaction.
    Write& write;
    // The record being saved; masters are checked against its calibration date, set and slot.
    const CalibrationRecord& record;

    // Fills the master's set, slot, record, certificate number and due date; false when refused or failed.
    bool check(MasterUse& master) {
        // The trimmed reference is used for the lookup and the messages, so surrounding spaces
        // never decide a match.
        const QString name = master.reference.trimmed();
        if (name.isEmpty())
            return write.refuse(tr("A master has no reference."));
        // An outside standard has no set, slot or record in the register. Only its own due date,
        // when one is given, is checked against the calibration date.
        if (master.outside) {
            master.set = 0;
            master.slot = -1;
            master.record.reset();
            if (master.due && *master.due < record.calibrated)
                return write.refuse(tr("Master %1 was overdue on %2: its calibration was due %3.")
                                        .arg(name, shownDate(record.calibrated), shownDate(*master.due)));
            return true;
        }
        const Result<QList<GaugeAt>> found = gaugesWithReference(write.connection, name);
        if (!found.ok()) {
            // A lookup failure is passed on as the refusal, keeping the connection's wording.
            write.refused = found.problem();
            return false;
        }
        if (found->isEmpty())
            return write.refuse(tr("Master %1 is not a gauge of this register. A standard from outside the register "
                                   "is named as an outside standard.")
                                    .arg(name));
        // A reference held by two or more slots is ambiguous, so it is refused rather than
        // resolved to one of them.
        if (found->size() > 1)
            return write.refuse(tr("Master %1 is the reference of %2 gauges: a master must be one gauge.")
                                    .arg(name)
                                    .arg(found->size()));
        const GaugeAt at = found->first();
        if (at.set == record.set && at.slot == record.slot)
            return write.refuse(
                tr("Master %1 is the gauge itself: a gauge cannot vouch for its own calibration.").arg(at.gaugeRef));
        // The stored spelling of the reference replaces the typed one, and set and slot identify
        // the master from here on.
        master.reference = at.gaugeRef;
        master.set = at.set;
        master.slot = at.slot;
        return checkPlan(master);
    }

    static QString shownDate(const QDate& date) { return storeddate::text(date); }

    // On the calibration date the master's last record there passed and its plan was not overdue.
    bool checkPlan(MasterUse& master) {
        const QString name = master.reference;
        // Among the master's not-superseded records dated on or before the calibration day, the
        // one with the highest RowKey is taken.
        std::optional<QSqlQuery> last =
            write.run(QStringLiteral("SELECT r.RowKey, r.Calibrated, r.AsLeft, r.CertificateNo, r.UseAtCal FROM "
                                     "CalRecords r WHERE r.SetKey = ? AND r.Slot = ? AND r.Calibrated <= ? AND %1 "
                                     "ORDER BY r.RowKey DESC LIMIT 1")
                          .arg(notSuperseded()),
                      {master.set, master.slot + 1, storeddate::text(record.calibrated)});
        if (!last)
            return false;
        bool readFailed = false;
        // The plan values (intervals, current use count, stored dates) come from the master's
        // gauge row, read without taking its lock.
        const std::optional<SlotNow> now =
            readSlot(write.db(), write.engine(), master.set, master.slot, false, write.failed(), &readFailed);
        if (readFailed)
            return false;
        if (!now)
            return write.refuse(tr("Master %1 is not a gauge of this register.").arg(name));
        GaugePlan plan = planOf(SlotPlanValues{storeddate::read(now->calibrated.toString()), now->use,
                                               now->useAtCalibration, now->months, now->uses});
        // When such a record exists, it must have passed as left. Its date and use at calibration
        // then replace the slot's stored ones in the plan, so dueOf sees the master as it stood on
        // that day.
        if (last->next()) {
            master.record = last->value(0).toLongLong();
            master.certificateNo = last->value(3).toString();
            if (last->value(2).toString() != resultCode(CalResult::Pass))
                return write.refuse(tr("Master %1 failed its last calibration before %2 (record %3): it cannot "
                                       "vouch for a calibration until it is calibrated again.")
                                        .arg(name, shownDate(record.calibrated))
                                        .arg(*master.record));
            // The master's calibration as it stood on the day, not a later one.
            plan.calibrated = storeddate::read(last->value(1).toString());
            plan.useAtCalibration = numberOf(last->value(4));
        } else if (plan.calibrated && *plan.calibrated > record.calibrated) {
            plan.calibrated.reset();
        }
        // dueOf is asked at the calibration date, not today. master.due is set even when a refusal
        // follows.
        const Due due = dueOf(plan, record.calibrated);
        master.due = due.date;
        if (due.neverCalibrated)
            return write.refuse(tr("Master %1 had no calibration on %2: it has a plan but no calibration date.")
                                    .arg(name, shownDate(record.calibrated)));
        if (due.byDate)
            return write.refuse(tr("Master %1 was overdue on %2: its calibration was due %3.")
                                    .arg(name, shownDate(record.calibrated), shownDate(*due.date)));
        if (due.byUses)
            return write.refuse(tr("Master %1 was overdue on %2: it has reached the uses its plan allows.")
                                    .arg(name, shownDate(record.calibrated)));
        return true;
    }
};

// What the record holds, in short, as the History keeps it.
QString summaryOf(const CalibrationRecord& record) {
    // For example, record 12 with 3 points, masters A1 and B2, and no certificate number or
    // laboratory gives "Record 12, <date>: as found X, as left Y; 3 points; masters A1 B2".
    QStringList parts{QStringLiteral("Record %1, %2: as found %3, as left %4%5")
                          .arg(record.key)
                          .arg(storeddate::text(record.calibrated), resultCode(record.results.asFound),
                               resultCode(record.results.asLeft),
                               record.results.adjusted ? QStringLiteral(" (adjusted)") : QString())};
    if (!record.certificateNo.isEmpty())
        parts << QStringLiteral("certificate %1").arg(record.certificateNo);
    parts << QStringLiteral("%1 points").arg(record.points.size());
    QStringList masters;
    for (const MasterUse& master : record.masters)
        masters << master.reference;
    if (!masters.isEmpty())
        parts << QStringLiteral("masters %1").arg(masters.join(QStringLiteral(" ")));
    if (!record.laboratory.isEmpty())
        parts << QStringLiteral("by %1").arg(record.laboratory);
    if (record.supersedes)
        parts << QStringLiteral("supersedes record %1").arg(*record.supersedes);
    return parts.join(QStringLiteral("; "));
}

// What is wrong with the record before anything is read; nothing when it may be tried.
std::optional<QString> recordProblem(CalibrationRecord& record, const QDate& today) {
    // Checks in order: the date is present and not after today, the slot is in range, each test
    // point passes (numbered from 1 in messages), the overall result can be found, and every
    // master has a reference. As a side effect it sets record.results, which insertRecord stores.
    if (!record.calibrated.isValid())
        return tr("The calibration date is missing.");
    if (record.calibrated > today)
        return tr("The calibration date %1 is in the future.").arg(storeddate::text(record.calibrated));
    // slot is 0-based, so the valid range is 0 to kGaugeSlots - 1.
    if (record.slot < 0 || record.slot >= kGaugeSlots)
        return tr("The record names no gauge.");
    for (int i = 0; i < record.points.size(); ++i) {
        if (const std::optional<QString> problem = pointProblem(record.points.at(i), i + 1))
            return problem;
    }
    const std::optional<RecordResults> results = resultsOf(record.points, record.chosen);
    if (!results)
        return tr("A record without test points needs its result: choose Pass or Fail.");
    record.results = *results;
    for (const MasterUse& master : record.masters) {
        if (master.reference.trimmed().isEmpty())
            return tr("A master has no reference.");
    }
    return std::nullopt;
}

// Checks the gauge and the record it supersedes under the write lock; fills what the save keeps.
bool checkGauge(Write& write, CalibrationRecord& record, SlotNow& now) {
    bool readFailed = false;
    // The locked read holds the set row for the rest of the transaction, so the master checks and
    // the stamp below work against the same row.
    const std::optional<SlotNow> read =
        readSlot(write.db(), write.engine(), record.set, record.slot, true, write.failed(), &readFailed);
    if (readFailed)
        return false;
    if (!read) {
        write.refused = rowGone(record.identity);
        return false;
    }
    now = *read;
    // An empty lock, or one held by this station, may proceed; any other holder refuses the save.
    if (!now.lock.isEmpty() && now.lock != write.connection.thisLock()) {
        write.refused = heldByOther(now.lock);
        return false;
    }
    // The slot must still hold a gauge, and the same one when the record names it. An empty
    // gaugeRef on the record accepts whatever the slot holds.
    if (now.gaugeRef.isEmpty() || (!record.gaugeRef.isEmpty() && now.gaugeRef != record.gaugeRef))
        return write.refuse(tr("Slot %1 of %2 no longer holds gauge %3: the record was not stored.")
                                .arg(record.slot + 1)
                                .arg(now.identity, record.gaugeRef),
                            Problem::Kind::Changed);
    // Identity, reference and current use count are taken from the row, not from what the caller
    // sent; a NULL use count stores 0.
    record.identity = now.identity;
    record.gaugeRef = now.gaugeRef;
    record.useAtCalibration = now.use.isNull() ? 0 : now.use.toDouble();
    if (!record.supersedes)
        return true;
    std::optional<QSqlQuery> old = write.run(
        QStringLiteral("SELECT r.SetKey, r.Slot, (SELECT s.RowKey FROM CalRecords s WHERE s.Supersedes = r.RowKey) "
                       "FROM CalRecords r WHERE r.RowKey = ?"),
        {*record.supersedes});
    if (!old)
        return false;
    // The superseded record must belong to the same set and slot. Its Slot column is 1-based,
    // hence record.slot + 1.
    if (!old->next() || old->value(0).toLongLong() != record.set || old->value(1).toInt() != record.slot + 1)
        return write.refuse(tr("Record %1 is not a record of this gauge.").arg(*record.supersedes));
    // Only a record that nothing supersedes yet may be superseded, so the record being corrected
    // must be the newest in its line.
    if (!old->value(2).isNull())
        return write.refuse(tr("Record %1 was superseded already by record %2: correct the newer one.")
                                .arg(*record.supersedes)
                                .arg(old->value(2).toLongLong()),
                            Problem::Kind::Changed);
    return true;
}

// Inserts the record row and takes its new key from the engine. Values follow calRecordsTable's
// column order: slot 1-based, adjusted as 1.0 or 0.0, and absent numbers and keys as typed NULLs.
bool insertRecord(Write& write, CalibrationRecord& record) {
    const QVariant none{QMetaType(QMetaType::QString)};
    const QVariantList values{record.set,
                              record.slot + 1,
                              nonNullText(record.identity),
                              nonNullText(record.gaugeRef),
                              storeddate::text(record.calibrated),
                              record.recordedAt,
                              nonNullText(record.station),
                              nonNullText(record.login),
                              nonNullText(record.technician),
                              nonNullText(record.laboratory),
                              nonNullText(record.certificateNo),
                              nonNullText(record.procedure),
                              boundNumber(record.temperature),
                              boundNumber(record.humidity),
                              nonNullText(record.notes),
                              resultCode(record.results.asFound),
                              record.results.adjusted ? 1.0 : 0.0,
                              resultCode(record.results.asLeft),
                              boundKey(record.supersedes),
                              record.useAtCalibration};
    QStringList columns;
    for (const Column& column : calRecordsTable().columns)
        columns << column.name;
    std::optional<QSqlQuery> query = write.run(write.engine().insertSql(calRecordsTable(), columns), values);
    if (!query)
        return false;
    const QVariant key = write.engine().insertedKey(*query);
    // An insert that yields no key is reported as a supersede made first at another workstation;
    // value_or(0) shows 0 when nothing is superseded.
    if (!key.isValid() || key.isNull())
        return write.refuse(
            tr("Record %1 was superseded already at another workstation.").arg(record.supersedes.value_or(0)),
            Problem::Kind::Changed);
    record.key = key.toLongLong();
    return true;
}

// Stores all points in one multi-row INSERT and all masters in another, each with Position counted
// from 1 so that reads return them in entry order. It needs record.key from insertRecord.
bool insertPointsAndMasters(Write& write, const CalibrationRecord& record) {
    if (!record.points.isEmpty()) {
        QVariantList values;
        int position = 0;
        for (const TestPoint& point : record.points) {
            values << record.key << ++position << nonNullText(point.measured) << boundNumber(point.nominal)
                   << boundNumber(point.lower) << boundNumber(point.upper) << nonNullText(point.unit)
                   << boundNumber(point.asFound) << boundNumber(point.asLeft)
                   << resultCode(point.leftResult().value_or(CalResult::Fail));
        }
        if (!write.run(insertInto(calPointsTable(), int(record.points.size())), values))
            return false;
    }
    if (record.masters.isEmpty())
        return true;
    QVariantList values;
    int position = 0;
    for (const MasterUse& master : record.masters) {
        const bool inRegister = !master.outside;
        // Outside standards get NULL set and slot, in-register slots are stored 1-based, and a
        // missing due date becomes a typed NULL text.
        values << record.key << ++position << master.reference.trimmed() << (master.outside ? 1.0 : 0.0)
               << boundKey(inRegister ? std::optional<qint64>(master.set) : std::nullopt)
               << boundKey(inRegister ? std::optional<qint64>(master.slot + 1) : std::nullopt)
               << boundKey(master.record) << nonNullText(master.certificateNo)
               << (master.due ? QVariant(storeddate::text(*master.due)) : QVariant(QMetaType(QMetaType::QString)));
    }
    return write.run(insertInto(calMastersTable(), int(record.masters.size())), values).has_value();
}

// The slot's calibration date and use count at calibration, as a stamp sets them, with their History entries; a
// record of an earlier day than the stored date leaves it (it is a late entry), unless it corrects the one that
// counted.
bool stampSlot(Write& write, const CalibrationRecord& record, const SlotNow& now, QList<history::Entry>& entries) {
    const QDate stored = storeddate::read(now.calibrated.toString());
    // Only a record that passed as left moves the slot's date. For example, if the stored date is
    // later than the record's and there is no supersedes, the slot is left alone and true is
    // returned. With supersedes set, the slot is stamped even with the earlier date.
    if (record.results.asLeft != CalResult::Pass ||
        (stored.isValid() && record.calibrated < stored && !record.supersedes))
        return true;
    const TableInfo& gauges = gaugesTable();
    const QString dateColumn = gaugeSlotColumn("CalDate", record.slot);
    const QString useColumn = gaugeSlotColumn(kUseAtCal, record.slot);
    const QVariant date = storeddate::text(record.calibrated);
    const QVariant use = record.useAtCalibration;
    // The update carries the engine's lock condition for this station, so it lands only while the
    // set is free or held here.
    std::optional<QSqlQuery> query = write.run(
        QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND %5")
            .arg(gauges.table, dateColumn, useColumn, kRowKey, write.engine().lockCondition(LockRule::IfFreeOrHeldBy)),
        {date, use, record.set, nonNullText(write.connection.thisLock())});
    if (!query)
        return false;
    // Any count other than one row is taken to mean the lock has passed to another station.
    if (query->numRowsAffected() != 1) {
        write.refused = heldByOther(write.connection.thisLock());
        return false;
    }
    // History compares whole rows. before has one entry per gauge column, with only the two
    // changed ones filled from the locked read.
    QVector<QVariant> before(gauges.columns.size());
    before[gauges.columnIndex(dateColumn)] = now.calibrated;
    before[gauges.columnIndex(useColumn)] = now.useAtCalibration;
    entries << history::changedFields(gauges, before,
                                      {{gauges.columnIndex(dateColumn), date}, {gauges.columnIndex(useColumn), use}});
    return true;
}

} // namespace

// Saves a new calibration record. The record is first checked without touching the register. The
// work then runs on a copy in one write transaction: gauge and lock, masters, record row, points
// and masters, certificate, slot stamp, History. Any false aborts and rolls back. The caller's
// record is replaced by the saved copy, with its new key and resolved masters, only on success.
Outcome saveRecord(const RegisterConnection& connection, CalibrationRecord& record,
                   const std::optional<CertificateFile>& certificate, const QDate& today, const history::Clock& clock) {
    if (!connection.isOpen())
        return connection.notOpen();
    if (const std::optional<QString> problem = recordProblem(record, today))
        return Outcome::failure(*problem);
    CalibrationRecord saved = record;
    // The recorded time, station and login are set here, not taken from the caller.
    saved.recordedAt = history::keptTime(clock.now());
    saved.station = connection.thisLock();
    saved.login = history::loginName();
    Write write{connection, {}, {}, false};
    const bool stored = inWriteTransaction(
        connection.db(), connection.engine(),
        [&] {
            SlotNow now;
            if (!checkGauge(write, saved, now))
                return false;
            // Masters are checked after the gauge lock is taken and before anything is inserted,
            // so a refused master leaves no rows behind.
            MasterCheck masters{write, saved};
            for (MasterUse& master : saved.masters) {
                if (!masters.check(master))
                    return false;
            }
            if (!insertRecord(write, saved) || !insertPointsAndMasters(write, saved))
                return false;
            // The certificate parts need the new key, so storing them follows insertRecord.
            if (certificate && !storeCertificate(write, saved.key, *certificate, saved.recordedAt))
                return false;
            if (certificate)
                saved.certificate = CertificateInfo{certificate->info.kind, certificate->info.size,
                                                    certificate->info.sha256, saved.recordedAt};
            history::Entry entry;
            entry.action = history::Action::Calibrated;
            // summaryOf runs after insertion, so the summary carries the new key and the masters'
            // stored references.
            entry.newValue = summaryOf(saved);
            // History slots are 1-based, like the stored Slot column.
            entry.slot = saved.slot + 1;
            entry.gaugeRef = saved.gaugeRef;
            QList<history::Entry> entries{entry};
            if (!stampSlot(write, saved, now, entries))
                return false;
            // The History write is the last step. Its error both fails the transaction and marks
            // the failure as a History one.
            write.error = history::write(connection.db(), connection.thisLock(), gaugesTable().table, saved.identity,
                                         entries, clock);
            write.historyFailed = write.error.has_value();
            return !write.error;
        },
        write.failed());
    if (Outcome outcome = write.outcome(stored, saved.identity); !outcome.ok())
        return outcome;
    record = saved;
    return Outcome::success();
}

// Adds a certificate, with a History entry, to a stored record that has none. A record that
// already has one is refused, so a stored certificate is never replaced.
Outcome attachCertificate(const RegisterConnection& connection, qint64 record, const CertificateFile& certificate,
                          const history::Clock& clock) {
    if (!connection.isOpen())
        return connection.notOpen();
    Write write{connection, {}, {}, false};
    QString identity;
    const bool stored = inWriteTransaction(
        connection.db(), connection.engine(),
        [&] {
            std::optional<QSqlQuery> row = write.run(
                QStringLiteral("SELECT r.Identity, r.Slot, r.GaugeRef, CASE WHEN EXISTS (SELECT 1 FROM "
                               "CalCertificates c WHERE c.Record = r.RowKey) THEN 1 ELSE 0 END FROM CalRecords r "
                               "WHERE r.RowKey = ?"),
                {record});
            if (!row)
                return false;
            if (!row->next())
                return write.refuse(tr("Calibration record %1 is not in the register.").arg(record),
                                    Problem::Kind::RowGone);
            if (row->value(3).toInt() != 0)
                return write.refuse(tr("Calibration record %1 has its certificate file already: a stored "
                                       "certificate is never replaced.")
                                        .arg(record),
                                    Problem::Kind::Changed);
            identity = row->value(0).toString();
            history::Entry entry;
            entry.action = history::Action::CertificateAdded;
            // Slot comes straight from the stored row and is already 1-based.
            entry.slot = row->value(1).toInt();
            entry.gaugeRef = row->value(2).toString();
            entry.newValue = QStringLiteral("Record %1: certificate file (%2, %3 bytes, SHA-256 %4)")
                                 .arg(record)
                                 .arg(certificate.info.kind)
                                 .arg(certificate.info.size)
                                 .arg(certificate.info.sha256);
            // Releases the select before the part inserts run on the same connection.
            row.reset();
            if (!storeCertificate(write, record, certificate, history::keptTime(clock.now())))
                return false;
            write.error =
                history::write(connection.db(), connection.thisLock(), gaugesTable().table, identity, {entry}, clock);
            write.historyFailed = write.error.has_value();
            return !write.error;
        },
        write.failed());
    return write.outcome(stored, identity);
}

// Replaces the ShopName setting and logs the old and new values in History. The locked read takes
// the old value, and a missing row gives a typed NULL. Deleting and then inserting works whether
// or not the row existed.
Outcome storeShopName(const RegisterConnection& connection, const QString& name) {
    if (!connection.isOpen())
        return connection.notOpen();
    Write write{connection, {}, {}, false};
    const bool stored = inWriteTransaction(
        connection.db(), connection.engine(),
        [&] {
            std::optional<QSqlQuery> old = write.run(
                QStringLiteral("SELECT Value FROM RegisterSettings WHERE Name = ?%1").arg(write.engine().lockedRead()),
                {kShopName});
            if (!old)
                return false;
            const QVariant before = old->next() ? old->value(0) : QVariant(QMetaType(QMetaType::QString));
            old.reset();
            if (!write.run(QStringLiteral("DELETE FROM RegisterSettings WHERE Name = ?"), {kShopName}) ||
                !write.run(QStringLiteral("INSERT INTO RegisterSettings (Name, Value) VALUES (?, ?)"),
                           {kShopName, nonNullText(name)}))
                return false;
            history::Entry entry;
            entry.field = kShopName;
            entry.oldValue = before;
            entry.newValue = name;
            // The History entry names the settings table and carries no row identity.
            write.error = history::write(connection.db(), connection.thisLock(), registerSettingsTable().table,
                                         QString(), {entry});
            write.historyFailed = write.error.has_value();
            return !write.error;
        },
        write.failed());
    return write.outcome(stored, QString());
}

} // namespace corvane
