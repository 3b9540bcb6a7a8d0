// SPDX-License-Identifier: MIT
#include "RecordsData.h"

#include "store/Register.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace corvane::bench {

namespace {

// One filled reference slot of a gauge set. A set with references in three slots gives three of
// these, with the same set and identity.
struct Gauge {
    qint64 set = 0;
    int slot = 0; // 1 .. kGaugeSlots
    QString identity;
    QString reference;
};

// marks(3) gives "?, ?, ?".
QString marks(int count) {
    QStringList all;
    all.fill(QStringLiteral("?"), count);
    return all.join(QStringLiteral(", "));
}

// There is one placeholder per column, in columnList order, so the values put binds by position
// must follow the table's column order.
QString insertSql(const TableInfo& table) {
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.table, table.columnList(), marks(int(table.columns.size())));
}

// Runs a prepared statement with these values; false (and the error) when it failed.
bool put(QSqlQuery& query, const QVariantList& values, QString* error) {
    // Binding by position replaces the previous row's values, so one prepared query serves every
    // row.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// Column 0 is the row key, column 1 the identity and column 2 + s the reference of slot s. Empty
// slots add nothing. Rows come in key order, so the first entry is the lowest set's first filled
// slot.
std::vector<Gauge> gaugesOf(QSqlDatabase& db) {
    std::vector<Gauge> gauges;
    QStringList columns{kRowKey, QStringLiteral("GaugeID")};
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("GaugeNo", slot);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT %1 FROM Gauges ORDER BY %2").arg(columns.join(QStringLiteral(", ")), kRowKey));
    while (query.next()) {
        for (int slot = 0; slot < kGaugeSlots; ++slot) {
            const QString reference = query.value(2 + slot).toString();
            if (!reference.isEmpty())
                gauges.push_back({query.value(0).toLongLong(), slot + 1, query.value(1).toString(), reference});
        }
    }
    return gauges;
}

// The statements and what one record writes with them.
class RecordWriter {
public:
    // Each insert is prepared once and reused for every record. m_shape is held by reference, so
    // it must outlive the writer.
    RecordWriter(QSqlDatabase& db, const RecordsShape& shape, quint32 seed)
        : m_shape(shape), m_random(seed), m_record(db), m_point(db), m_master(db), m_certificate(db), m_part(db) {
        m_record.prepare(insertSql(calRecordsTable()));
        m_point.prepare(insertSql(calPointsTable()));
        m_master.prepare(insertSql(calMastersTable()));
        m_certificate.prepare(insertSql(calCertificatesTable()));
        m_part.prepare(insertSql(certificatePartsTable()));
    }

    bool write(qint64 n, const Gauge& gauge, const Gauge& master, const QDate& day, bool certificate,
               RecordsFilled* filled, QString* error);

private:
    // A value from low up to, but not including, high.
    double between(double low, double high) { return low + (high - low) * m_random.generateDouble(); }
    bool writeCertificate(qint64 record, RecordsFilled* filled, QString* error);

    const RecordsShape& m_shape;
    QRandomGenerator m_random;
    QSqlQuery m_record;
    QSqlQuery m_point;
    QSqlQuery m_master;
    QSqlQuery m_certificate;
    QSqlQuery m_part;
};

bool RecordWriter::write(qint64 n, const Gauge& gauge, const Gauge& master, const QDate& day, bool certificate,
                         RecordsFilled* filled, QString* error) {
    // The points first: the record's results follow from them.
    struct Point {
        double nominal, lower, upper, found;
        QVariant left;
        bool foundPass, leftPass;
    };
    std::vector<Point> points;
    bool foundPass = true;
    bool adjusted = false;
    for (int i = 0; i < m_shape.pointsPerRecord; ++i) {
        Point p{};
        // A whole number from 1 to 199, since the upper bound of bounded is excluded.
        p.nominal = double(m_random.bounded(1, 200));
        p.lower = p.nominal - 0.01;
        p.upper = p.nominal + 0.01;
        // About one reading in forty lies outside its limits, and is adjusted back in.
        p.found = p.nominal + between(-0.0105, 0.0105) * (m_random.bounded(40) == 0 ? 3.0 : 0.9);
        p.foundPass = p.found >= p.lower && p.found <= p.upper;
        if (!p.foundPass) {
            // Only failing points get an as-left reading, within ±0.002. The others keep a null
            // one, and leftPass is true for all.
            p.left = p.nominal + between(-0.002, 0.002);
            adjusted = true;
        }
        p.leftPass = true;
        // The record passes as found only if every point does.
        foundPass = foundPass && p.foundPass;
        points.push_back(p);
    }
    const QString pass = QStringLiteral("Pass");
    const QString fail = QStringLiteral("Fail");
    const QString iso = day.toString(Qt::ISODate);
    // Values follow calRecordsTable's column order. As left is always Pass, and Adjusted is 1 when
    // any point was brought back.
    if (!put(m_record,
             {gauge.set,
              gauge.slot,
              gauge.identity,
              gauge.reference,
              iso,
              QString(iso + QStringLiteral("T09:30:00.000Z")),
              QStringLiteral("CAL"),
              QStringLiteral("abrown"),
              QStringLiteral("T. Walker"),
              QStringLiteral(""),
              QStringLiteral("C-%1").arg(n),
              QStringLiteral("QP-7.1 rev. 3"),
              20.0,
              45.0,
              QString(),
              foundPass ? pass : fail,
              adjusted ? 1 : 0,
              pass,
              QVariant(),
              double(m_random.bounded(500))},
             error))
        return false;
    // The key the record got is the parent of its points, masters and certificate.
    const qint64 record = m_record.lastInsertId().toLongLong();
    // Counters rise after each successful insert, so after a failure filled counts the rows
    // actually written.
    ++filled->records;
    for (int i = 0; i < int(points.size()); ++i) {
        const Point& p = points[i];
        if (!put(m_point,
                 {record, i + 1, QStringLiteral("Point %1").arg(i + 1), p.nominal, p.lower, p.upper,
                  QStringLiteral("mm"), p.found, p.left, p.leftPass ? pass : fail},
                 error))
            return false;
        ++filled->points;
    }
    const QString due = day.addYears(1).toString(Qt::ISODate);
    // Position 1 names the calibrating master's set and slot, due one year after the day.
    if (!put(m_master,
             {record, 1, master.reference, 0, master.set, master.slot, QVariant(), QStringLiteral("MC-%1").arg(n % 997),
              due},
             error))
        return false;
    ++filled->masters;
    // One record in ten names an outside standard too.
    if (n % 10 == 0) {
        // Position 2 has the outside flag set and no set, slot or record.
        if (!put(m_master,
                 {record, 2, QStringLiteral("Gauge block set 112"), 1, QVariant(), QVariant(), QVariant(),
                  QStringLiteral("UKAS 0042/%1").arg(n), due},
                 error))
            return false;
        ++filled->masters;
    }
    // A certificate is written only when asked. A failed earlier insert has already returned
    // false.
    return !certificate || writeCertificate(record, filled, error);
}

bool RecordWriter::writeCertificate(qint64 record, RecordsFilled* filled, QString* error) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray part;
    // A size of two and a half parts gives parts 0, 1 and 2, the last half as long.
    qint64 left = m_shape.certificateSize;
    for (int number = 0; left > 0; ++number) {
        const qint64 size = std::min(left, kCertificatePart);
        part.resize(size);
        // The part is filled with random words, size/4 of them.
        m_random.fillRange(reinterpret_cast<quint32*>(part.data()), qsizetype(size / 4));
        if (number == 0)
            part.replace(0, 9, "%PDF-1.7\n");
        // The hash runs over every stored byte in part order and is kept as hex next to the size.
        hash.addData(part);
        if (!put(m_part, {record, number, part}, error))
            return false;
        left -= size;
    }
    if (!put(m_certificate,
             {record, QStringLiteral("pdf"), m_shape.certificateSize, QString::fromLatin1(hash.result().toHex()),
              QStringLiteral("2026-01-05T10:00:00.000Z")},
             error))
        return false;
    ++filled->certificates;
    filled->certificateBytes += m_shape.certificateSize;
    return true;
}

} // namespace

Result<RecordsFilled> generateRecords(const QString& path, const RecordsShape& shape, quint32 seed, const QDate& asOf) {
    const QString name = QStringLiteral("bench-records");
    QString error;
    RecordsFilled filled;
    {
        // The connection has its own name and lives in this block, so it and its queries are gone
        // before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            error = db.lastError().text();
        const std::vector<Gauge> gauges = error.isEmpty() ? gaugesOf(db) : std::vector<Gauge>{};
        // The first gauge is the busy master, and calibrated gauges are drawn only from the rest.
        if (error.isEmpty() && gauges.size() < 2)
            error = QStringLiteral("the register has fewer than two gauges to calibrate");
        if (error.isEmpty()) {
            // Synchronous writes are off, and one transaction covers the whole fill.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
            QSqlQuery(db).exec(QStringLiteral("BEGIN"));
            QRandomGenerator random(seed);
            // The writer's generator is seeded from the same seed but differs from the picking
            // one. Gauge choices and record values run as separate sequences, and one seed always
            // gives the same register.
            RecordWriter writer(db, shape, seed ^ 0x9e3779b9u);
            const Gauge& busy = gauges.front();
            filled.busyMasterSet = busy.set;
            filled.busyMasterSlot = busy.slot;
            filled.busyMasterRef = busy.reference;
            // For example, 1,000,000 records and 20,000 uses give 50, so records 0, 50, 100 and so
            // on use the busy master, up to the number of uses.
            const qint64 busyEvery =
                shape.busyMasterUses > 0 ? std::max<qint64>(1, shape.records / shape.busyMasterUses) : 0;
            const qint64 certificateEvery =
                shape.certificates > 0 ? std::max<qint64>(1, shape.records / shape.certificates) : 0;
            qint64 busyUses = 0;
            for (qint64 n = 0; n < shape.records && error.isEmpty(); ++n) {
                // The index starts at 1, so the busy master is never the gauge being calibrated.
                const Gauge& gauge = gauges[1 + random.bounded(quint32(gauges.size() - 1))];
                const bool busyOne = busyEvery > 0 && n % busyEvery == 0 && busyUses < shape.busyMasterUses;
                busyUses += busyOne ? 1 : 0;
                const Gauge* master = &busy;
                // Other records draw masters until one is neither the busy master nor the gauge
                // itself.
                while (!busyOne && (master == &busy || master == &gauge))
                    master = &gauges[random.bounded(quint32(gauges.size()))];
                const bool certificate =
                    certificateEvery > 0 && n % certificateEvery == 0 && filled.certificates < shape.certificates;
                // The day is 1 to 1459 days before asOf. A failed write sets error, which ends the
                // loop.
                writer.write(n, gauge, *master, asOf.addDays(-qint64(random.bounded(1, 4 * 365))), certificate, &filled,
                             &error);
            }
            // The commit runs only when every record was written.
            if (error.isEmpty() && !QSqlQuery(db).exec(QStringLiteral("COMMIT")))
                error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // The message names the register's path.
    if (!error.isEmpty())
        return Result<RecordsFilled>::failure(
            QStringLiteral("Cannot add calibration records to %1: %2").arg(path, error));
    return filled;
}

} // namespace corvane::bench
