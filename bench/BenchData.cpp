// SPDX-License-Identifier: MIT
#include "BenchData.h"

#include "store/Engine.h"
#include "store/History.h"
#include "store/Register.h"
#include "store/Statement.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace corvane::bench {

namespace {

const QStringList kLocations{"Stores B3",  "Stores B4", "Cell 1",      "Cell 4",   "QA Lab",
                             "Inspection", "Tool Room", "Line 2 Rack", "Cal Room", "Goods In"};
const QStringList kGaugePrefixes{"GS", "PLG", "RNG", "THD", "SNP", "HGT"};
const QStringList kKinds{"Plug", "Ring", "Thread plug", "Snap", "Height", "Bore", "Taper", "Spline"};
const QStringList kJigWords{"Drill jig",    "Weld fixture", "Milling fixture", "Check fixture",
                            "Assembly jig", "Bending tool", "Press tool",      "Trim fixture"};
const QStringList kLocks{"1", "2", "AB", "X"};

// Every draw comes from a QRandomGenerator seeded once, so the same seed gives the same register
// and history, draw for draw. Adding or removing a draw shifts every value that comes after it.
class Source {
public:
    explicit Source(quint32 seed) : m_random(seed) {}
    // Inclusive at both ends, because bounded(n) gives 0 to n-1: between(3, 80) draws bounded(78),
    // so 0..77 becomes 3..80. Needs high >= low.
    int between(int low, int high) { return low + static_cast<int>(m_random.bounded(high - low + 1)); }
    // Compares a draw of 1..100 with the percent, so chance(12) is true for 12 draws in 100,
    // chance(0) never and chance(100) always.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The list must not be empty, since between(0, -1) has no valid range.
    const QString& pick(const QStringList& list) { return list.at(between(0, list.size() - 1)); }
    // Gives a Fisher–Yates shuffle of 1..count, 1-based so the numbers can serve directly as
    // identity numbers; count 0 gives an empty vector.
    std::vector<int> shuffled(int count) {
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 1);
        for (int i = count - 1; i > 0; --i)
            std::swap(order[i], order[between(0, i)]);
        return order;
    }

private:
    QRandomGenerator m_random;
};

// Runs a prepared query. On failure it leaves the driver's message in *error, which must not be
// null, so callers can test error.isEmpty() later.
bool run(QSqlQuery& query, QString* error) {
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// The calibration plan of one located gauge and the calibration it is measured from, drawn from a source of its
// own: the columns of the first schema version take the same draws as before the plan was kept.
struct SlotPlan {
    // The interval in months, stored as a double. It stays a null QVariant when the gauge is not
    // planned by months, and that null becomes NULL in the column.
    QVariant months;
    QVariant uses;
    // The count at the last calibration. It stays null when the gauge has no calibration date, and
    // for some gauges planned only by months.
    QVariant useAtCal;
    std::optional<QDate> calibrated; // for a planned gauge; an unplanned one keeps the date of the first draws
};

const int kMonthIntervals[] = {6, 12, 24};
const int kUseIntervals[] = {50, 100, 200, 250, 500, 1000};

// Most gauges are planned by months (6, 12 or 24), some by uses, some by both, some not at all; the calibration
// date of a planned gauge lies within its interval for most, past it for about one in eight (overdue), and is
// missing for a few (never calibrated). The count at calibration is a little below the count now; for about one
// gauge planned by uses in ten it is the interval or more below (overdue by uses).
SlotPlan drawPlan(Source& plans, const QDate& asOf, bool dated, double use) {
    // The first draw picks the kind of plan: 1..60 months only, 61..75 uses only, 76..88 both, and
    // 89..100 neither (unplanned).
    SlotPlan plan;
    const int kind = plans.between(1, 100);
    const bool byMonths = kind <= 60 || (kind > 75 && kind <= 88);
    const bool byUses = kind > 60 && kind <= 88;
    int months = 0;
    int uses = 0;
    if (byMonths) {
        const int which = plans.between(1, 100);
        // 25 in 100 get 6 months, 55 get 12, and 20 get 24.
        months = kMonthIntervals[which <= 25 ? 0 : which <= 80 ? 1 : 2];
        plan.months = double(months);
    }
    if (byUses) {
        uses = kUseIntervals[plans.between(0, 5)];
        plan.uses = double(uses);
    }
    if (byMonths || byUses) {
        // A planned gauge draws its own dated flag, so 97 in 100 are dated. The dated value passed
        // in decides only for an unplanned gauge.
        dated = !plans.chance(3);
        if (dated && byMonths) {
            // Overdue in 12 in 100 cases: the interval back from asOf, then 1..120 days more.
            // Otherwise the date falls inside the interval: for 12 months, about 365 days back,
            // the offset is 0..364, so the next calibration is not yet due.
            const QDate intervalAgo = asOf.addMonths(-months);
            plan.calibrated = plans.chance(12)
                                  ? intervalAgo.addDays(-plans.between(1, 120))
                                  : asOf.addDays(-plans.between(0, static_cast<int>(intervalAgo.daysTo(asOf)) - 1));
        } else if (dated) {
            plan.calibrated = asOf.addDays(-plans.between(0, 2 * 365));
        }
    }
    if (!dated)
        return plan;
    // A slot with no count arrives here as 0, because a null QVariant converts to 0.0.
    const int count = static_cast<int>(use);
    // Overdue by uses needs a count of at least the smallest interval (50) to have passed it.
    if (byUses && count >= kUseIntervals[0] && plans.chance(10)) {
        // The largest interval the count has passed, and a little more.
        int passed = kUseIntervals[0];
        // Example: a count of 230 passes 50, 100 and 200, so the interval becomes 200. The count
        // at calibration is then 230 - 200 - (0..10), which is 20..30, so 200 or more uses have
        // passed since calibration. The max(0, ...) keeps small counts from going negative.
        for (const int interval : kUseIntervals) {
            if (interval <= count)
                passed = interval;
        }
        plan.uses = double(passed);
        plan.useAtCal = double(std::max(0, count - passed - plans.between(0, 10)));
    } else if (byUses) {
        // The amount taken off stays below the interval and below the count. For a count of 30 and
        // an interval of 50, 0..30 is subtracted, so the gauge is not overdue by uses.
        plan.useAtCal = double(count - plans.between(0, std::min({count, uses - 1, 60})));
    } else if (plans.chance(85)) {
        plan.useAtCal = double(count - plans.between(0, std::min(count, 40)));
    }
    return plan;
}

} // namespace

// Creates the schema with createRegister, then fills Gauges and Jigs with `sets` rows each in one
// transaction. It returns the first insert error, if any.
Outcome generateRegister(const QString& path, int sets, quint32 seed, const QDate& asOf) {
    if (const Outcome created = createRegister(path); !created.ok())
        return created;
    Source source(seed);
    // XOR with a fixed constant gives the plan draws a stream separate from the register's own
    // draws, both coming from the same seed.
    Source plans(seed ^ 0x5bd1e995u);
    QString error;
    {
        // A named connection, kept apart from any other connection. It is removed after the
        // enclosing block ends, so no QSqlDatabase copy is still alive when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-generate"));
        db.setDatabaseName(path);
        if (!db.open())
            return Outcome::failure(db.lastError().text());
        QSqlQuery query(db);
        // Durability is turned off and everything runs in one transaction, because the file is
        // throwaway bench data and per-row syncs would dominate the time.
        query.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        query.exec(QStringLiteral("BEGIN"));

        // The column order is GaugeID, then each stem across all slots (every GaugeNo, then every
        // Loc, and so on), then the lock, then the three plan stems across slots. The bind loops
        // below must follow exactly this order.
        QStringList columns{QStringLiteral("GaugeID")};
        for (const char* stem : {"GaugeNo", "Loc", "CalDate", "Use", "ClockNo"}) {
            for (int slot = 0; slot < kGaugeSlots; ++slot)
                columns << gaugeSlotColumn(stem, slot);
        }
        columns << kLockField;
        for (const char* stem : {kIntervalMonths, kIntervalUses, kUseAtCal}) {
            for (int slot = 0; slot < kGaugeSlots; ++slot)
                columns << gaugeSlotColumn(stem, slot);
        }
        QStringList marks;
        // One "?" placeholder for each column.
        marks.fill(QStringLiteral("?"), columns.size());
        QSqlQuery gauges(db);
        gauges.prepare(QStringLiteral("INSERT INTO Gauges (%1) VALUES (%2)")
                           .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        // The identity numbers are shuffled, so insertion order differs from identity order, and
        // the surrogate keys do not follow the identities.
        for (int number : source.shuffled(sets)) {
            // Slots 0..used-1 are filled and the rest stay null, so every set has at least one
            // reference.
            const int used = source.between(1, kGaugeSlots);
            QVariantList gaugeNo, loc, calDate, use, clockNo, months, uses, useAtCal;
            for (int slot = 0; slot < kGaugeSlots; ++slot) {
                const bool filled = slot < used;
                // Example: kind "Plug", 12, 7, slot 1 gives "PLU-12.007-B"; the letter is the
                // slot, counted from A.
                gaugeNo << (filled ? QVariant(QStringLiteral("%1-%2.%3-%4")
                                                  .arg(source.pick(kKinds).left(3).toUpper())
                                                  .arg(source.between(3, 80))
                                                  .arg(source.between(0, 999), 3, 10, QLatin1Char('0'))
                                                  .arg(QChar(u'A' + slot)))
                                   : QVariant());
                loc << (filled ? QVariant(source.pick(kLocations)) : QVariant());
                // The dated flag and unplannedDate are drawn for every filled slot, even a planned
                // one. This keeps the register source's sequence the same whether or not a plan
                // overrides the date.
                const bool dated = filled && source.chance(85);
                const QDate unplannedDate = dated ? asOf.addDays(-source.between(0, 6 * 365)) : QDate();
                use << (filled && source.chance(90) ? QVariant(double(source.between(0, 250))) : QVariant());
                clockNo << (filled && source.chance(80)
                                ? QVariant((source.chance(25) ? QStringLiteral("*") : QString()) +
                                           QString::number(source.between(1000, 9999)))
                                : QVariant());
                // Passes the count just appended, or 0 when it is null; empty slots draw nothing
                // from `plans`.
                const SlotPlan plan = filled ? drawPlan(plans, asOf, dated, use.constLast().toDouble()) : SlotPlan{};
                const bool planned = !plan.months.isNull() || !plan.uses.isNull();
                // A planned slot uses the plan's date, which may be missing. An unplanned slot
                // keeps the date from the first draws.
                const QDate calibrated = planned ? plan.calibrated.value_or(QDate()) : unplannedDate;
                calDate << (calibrated.isValid() ? QVariant(calibrated.toString(Qt::ISODate)) : QVariant());
                months << plan.months;
                uses << plan.uses;
                useAtCal << plan.useAtCal;
            }
            // Example: prefix "GS" and number 42 give "GS-000042".
            gauges.addBindValue(
                QStringLiteral("%1-%2").arg(source.pick(kGaugePrefixes)).arg(number, 6, 10, QLatin1Char('0')));
            for (const QVariantList* slotValues : {&gaugeNo, &loc, &calDate, &use, &clockNo}) {
                for (const QVariant& value : *slotValues)
                    gauges.addBindValue(value);
            }
            gauges.addBindValue(source.chance(5) ? QVariant(source.pick(kLocks)) : QVariant());
            for (const QVariantList* slotValues : {&months, &uses, &useAtCal}) {
                for (const QVariant& value : *slotValues)
                    gauges.addBindValue(value);
            }
            // Stops at the first failed insert; `error` now holds its message.
            if (!run(gauges, &error))
                break;
        }

        QSqlQuery jigs(db);
        jigs.prepare(QStringLiteral(
            "INSERT INTO Jigs (JigID, Location, Description, PartNumber, Comments, Lock) VALUES (?, ?, ?, ?, ?, ?)"));
        // A second shuffle gives jigs their own identity order. The loop checks `error` first, so
        // a failure in Gauges skips every jig, and a failed jig stops the next iteration.
        for (int number : source.shuffled(sets)) {
            if (!error.isEmpty())
                break;
            QStringList parts;
            // 1..8 part numbers: Description names the first one, and PartNumber holds them all,
            // separated by spaces.
            const int count = source.between(1, 8);
            for (int i = 0; i < count; ++i)
                parts << QStringLiteral("P%1-%2")
                             .arg(source.between(10000, 99999))
                             .arg(source.between(1, 20), 2, 10, QLatin1Char('0'));
            jigs.addBindValue(QStringLiteral("JIG-%1").arg(number, 6, 10, QLatin1Char('0')));
            jigs.addBindValue(source.pick(kLocations));
            jigs.addBindValue(QStringLiteral("%1 for %2").arg(source.pick(kJigWords), parts.first()));
            jigs.addBindValue(parts.join(QLatin1Char(' ')));
            jigs.addBindValue(source.chance(30) ? QVariant(QStringLiteral("Check clamps before use; last "
                                                                          "overhaul week %1")
                                                               .arg(source.between(1, 52)))
                                                : QVariant());
            jigs.addBindValue(source.chance(5) ? QVariant(source.pick(kLocks)) : QVariant());
            run(jigs, &error);
        }
        // COMMIT only when every insert succeeded. Otherwise the open transaction is not
        // committed, and closing the connection discards it.
        if (error.isEmpty())
            query.exec(QStringLiteral("COMMIT"));
        // The queries are finished before close so that no statement is still active on the
        // connection.
        gauges.finish();
        jigs.finish();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-generate"));
    return error.isEmpty() ? Outcome::success() : Outcome::failure(error);
}

namespace {

// The workstations' lock references and the logins that work at them.
const QStringList kStations{"1", "2", "3", "4", "5", "6", "QA", "CAL", "TR", "GI"};
// A station's login comes from three neighbours in this list. Example: station index 9 gives
// (27..29) mod 25, that is indices 2..4.
const QStringList kLogins{"abrown",   "bclarke", "cdavies", "devans",  "egreen",  "fhall",   "gjones",
                          "hking",    "ilewis",  "jmorgan", "knorth",  "lowen",   "mparker", "nquinn",
                          "oroberts", "psmith",  "qtaylor", "rturner", "swalker", "twhite",  "uwood",
                          "vyoung",   "wallen",  "xbaker",  "ycooper"};
const int kMonthChoices[] = {6, 12, 24};

// A set of the register as the history needs it: its identity, the references of its filled slots and their counts.
struct KnownSet {
    QString identity;
    std::array<QString, kGaugeSlots> refs;
    // NaN marks a slot with no count yet, so a later use can record an empty old value.
    std::array<double, kGaugeSlots> uses{}; // NaN: no count stored yet
    // Only sets with at least one entry here are kept, so anySlot always has a slot to choose
    // from.
    std::vector<int> filled;                // slots (0-based) that hold a reference
};

// The shortest form that reads back the same: 12.0 becomes "12" and 12.5 becomes "12.5".
QString number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString isoDay(const QDate& day) {
    return day.toString(Qt::ISODate);
}

// A reference as the register's generator makes them, for sets the register no longer holds.
QString someReference(Source& source, int slot) {
    // Draws the same shape as the register's references, for example "THR-40.093-C" for slot 2.
    return QStringLiteral("%1-%2.%3-%4")
        .arg(source.pick(kKinds).left(3).toUpper())
        .arg(source.between(3, 80))
        .arg(source.between(0, 999), 3, 10, QLatin1Char('0'))
        .arg(QChar(u'A' + slot));
}

// One save's entries, appended as History rows with the same moment, workstation and login.
class HistoryWriter {
public:
    // Holds references, so the appender and the source must outlive the writer. save() must come
    // before put(), so that every row has a moment, station and login.
    HistoryWriter(RowAppender& rows, Source& source) : m_rows(rows), m_source(source) {}

    // A new save at the moment: the workstation and login that make it.
    void save(const QDate& day, int msOfDay) {
        // Example: msOfDay 49512345 gives 49512 seconds, which is 13:45:12.345 on that day.
        const int seconds = msOfDay / 1000;
        m_at = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", day.year(), day.month(), day.day(),
                                 seconds / 3600, seconds / 60 % 60, seconds % 60, msOfDay % 1000);
        const int station = m_source.between(0, int(kStations.size()) - 1);
        m_station = kStations.at(station);
        m_login = kLogins.at((station * 3 + m_source.between(0, 2)) % kLogins.size());
    }

    bool put(const QString& table, const QString& identity, history::Action action, const QString& field,
             const QString& oldValue, const QString& newValue, const QString& clockNo = {}, int slot = 0,
             const QString& gaugeRef = {}) {
        m_values.resize(0);
        // The row in History's column order: identity, moment, station, login, table, action code,
        // field, old value, new value, clock number, slot and gauge reference.
        m_values << identity << m_at << m_station << m_login << table << history::actionCode(action)
                 << (field.isEmpty() ? QString() : field) << oldValue << newValue << clockNo
                 << (slot > 0 ? QVariant(slot) : QVariant(QMetaType(QMetaType::Int)))
                 << (slot > 0 ? gaugeRef : QString());
        // Counted before the append, so a failed append is counted too; the caller stops on the
        // returned false.
        ++written;
        if (action == history::Action::Used)
            ++uses;
        return m_rows.append(m_values);
    }

    // `written` is every row put so far, and `uses` only the Used ones; the generator's row limit
    // is checked against `written`.
    qint64 written = 0;
    qint64 uses = 0;

private:
    RowAppender& m_rows;
    Source& m_source;
    QString m_at;
    QString m_station;
    QString m_login;
    QVariantList m_values;
};

enum class Happening : quint8 { Use, Change, JigChange, Calibration, Addition, Deletion };

// `ms` is milliseconds since midnight of the day being generated.
struct Moment {
    int ms;
    Happening what;
};

// Rows a day holds on average (uses, changes, two entries a calibration, whole sets added and deleted), to place
// a number of rows in days.
constexpr double kRowsPerDay = 2203.0;

} // namespace

// With a day count, the rows are estimated from the daily average: 30 days gives 66090. Otherwise
// the requested row count is returned as it stands.
qint64 expectedRows(const HistoryShape& shape) {
    return shape.days > 0 ? qint64(shape.days * kRowsPerDay) : shape.rows;
}

// Reads the register's sets and jigs, then simulates each day from `first` as timed saves that
// append History rows in one transaction. It stops before asOf when given days, or once `written`
// reaches shape.rows when given rows.
Result<HistoryFilled> generateHistory(const QString& location, const HistoryShape& shape, quint32 seed,
                                      const QDate& asOf) {
    const Engine& engine = engineFor(location);
    const QString name = newConnectionName("bench-history");
    if (const auto failed = engine.connect(name, location))
        return Result<HistoryFilled>::failure(failed->text());
    // Drops the connection on every return path, including the early failures.
    struct Dropped {
        QString name;
        ~Dropped() { dropConnection(name); }
    } dropped{name};
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // Runs only on SQLite; other engines keep their own cache settings.
    if (&engine == &sqliteEngine())
        execSql(db, QStringLiteral("PRAGMA cache_size = -1048576")); // a GiB: the indexes' pages stay in memory

    // The register's sets and jigs, in identity order (the same on every engine).
    std::vector<KnownSet> sets;
    // Row layout: index 0 is GaugeID, 1+slot is the slot's GaugeNo, and 1+kGaugeSlots+slot is its
    // Use, which the callback below relies on.
    QStringList columns{QStringLiteral("GaugeID")};
    for (const char* stem : {"GaugeNo", "Use"}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            columns << gaugeSlotColumn(stem, slot);
    }
    auto read =
        engine.forEachRow(db,
                          QStringLiteral("SELECT %1 FROM Gauges ORDER BY %2")
                              .arg(columns.join(QLatin1Char(',')), engine.identityOrder(QStringLiteral("GaugeID"))),
                          [&sets](const QVariantList& row) {
                              KnownSet set;
                              set.identity = row.at(0).toString();
                              for (int slot = 0; slot < kGaugeSlots; ++slot) {
                                  set.refs[slot] = row.at(1 + slot).toString();
                                  const QVariant use = row.at(1 + kGaugeSlots + slot);
                                  set.uses[slot] = use.isNull() ? std::nan("") : use.toDouble();
                                  if (!set.refs[slot].isEmpty())
                                      set.filled.push_back(slot);
                              }
                              if (!set.filled.empty())
                                  sets.push_back(std::move(set));
                          });
    QStringList jigs;
    // Jigs are read only when reading the gauges succeeded; either failure ends up in `read`.
    if (!read)
        read = engine.forEachRow(
            db, QStringLiteral("SELECT JigID FROM Jigs ORDER BY %1").arg(engine.identityOrder(QStringLiteral("JigID"))),
            [&jigs](const QVariantList& row) { jigs << row.at(0).toString(); });
    if (read)
        return Result<HistoryFilled>::failure(read->text());
    if (sets.empty())
        return Result<HistoryFilled>::failure(QStringLiteral("the register holds no gauge set with a reference"));

    Source source(seed ^ 0x9e3779b9u);
    // The busiest sets (2 in 100) take half the uses; 150 workers' clock numbers.
    std::vector<int> busy;
    // The busy sets are the first max(1, n/50) of a shuffle, turned 0-based. For 1000 sets that is
    // 20 indices into `sets`.
    for (int number : source.shuffled(int(sets.size()))) {
        if (busy.size() >= std::max<size_t>(1, sets.size() / 50))
            break;
        busy.push_back(number - 1);
    }
    QStringList clocks;
    // 150 distinct clock numbers between 1000 and 9998, taken from a shuffle of 1..9000 plus 999.
    for (int number : source.shuffled(9000)) {
        if (clocks.size() == 150)
            break;
        clocks << QString::number(999 + number);
    }
    // Half of the picks go to a busy set. The other half pick from every set, busy ones included.
    const auto anySet = [&]() -> KnownSet& {
        return sets[source.chance(50) ? busy[source.between(0, int(busy.size()) - 1)]
                                      : source.between(0, int(sets.size()) - 1)];
    };
    const auto anySlot = [&](const KnownSet& set) { return set.filled[source.between(0, int(set.filled.size()) - 1)]; };
    const auto count = [](double use) { return std::isnan(use) ? QString() : number(use); };

    // With rows given, enough days are allowed to reach them, plus one. For 100000 rows: 100000 /
    // 2203 ≈ 45.4, ceil gives 46, plus one is 47 days, starting 47 days before asOf.
    const int days = shape.days > 0 ? shape.days : int(std::ceil(double(shape.rows) / kRowsPerDay)) + 1;
    const QDate first = asOf.addDays(-days);
    HistoryFilled filled;
    filled.first = first;
    Transaction transaction(db, engine);
    if (!transaction.active())
        return Result<HistoryFilled>::failure(transaction.error().text());
    // Keys are generated by the engine, so rows carry no explicit surrogate key.
    const std::unique_ptr<RowAppender> appender = engine.appender(db, historyTable(), RowKeys::Generated);
    HistoryWriter out(*appender, source);
    const QString gaugesName = gaugesTable().table;
    const QString jigsName = jigsTable().table;
    // Counts deletions, so each invented identity number is new: the third deletion with 1000 sets
    // gets 1003.
    qint64 gone = 0; // sets deleted so far: each an identity the register does not hold
    std::vector<Moment> moments;
    bool ok = true;
    // With days given, the loop ends before asOf, so asOf itself gets no rows. It also ends on the
    // first failed put.
    for (QDate day = first; ok; day = day.addDays(1)) {
        if (shape.days > 0 ? day >= asOf : out.written >= shape.rows)
            break;
        moments.clear();
        const auto add = [&](int times, Happening what) {
            for (int i = 0; i < times; ++i)
                moments.push_back({source.between(6 * 3600 * 1000, 22 * 3600 * 1000 - 1), what});
        };
        const int changes = source.between(130, 170);
        // About a tenth of the changes go to jigs, and none when the register has no jigs, because
        // picking a jig would need a non-empty list.
        const int onJigs = jigs.isEmpty() ? 0 : changes / 10;
        add(source.between(1900, 2100), Happening::Use);
        add(changes - onJigs, Happening::Change);
        add(onJigs, Happening::JigChange);
        add(source.between(15, 25), Happening::Calibration);
        // A whole set is added on about 3 days in 7 and deleted on about 2 days in 7.
        add(source.between(1, 7) <= 3 ? 1 : 0, Happening::Addition);
        add(source.between(1, 7) <= 2 ? 1 : 0, Happening::Deletion);
        // The sort is stable, so moments with the same millisecond keep the order in which their
        // kinds were added.
        std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) { return a.ms < b.ms; });
        for (const Moment& moment : moments) {
            // In rows mode, a day can end part way through its moments once the row count is
            // reached.
            if (!ok || (shape.rows > 0 && out.written >= shape.rows))
                break;
            // Every moment is its own save, with a new station and login.
            out.save(day, moment.ms);
            switch (moment.what) {
            // Adds one to the tracked count, recording the old count (empty when none) and the new
            // one. Later uses of the slot continue from it.
            case Happening::Use: {
                KnownSet& set = anySet();
                const int slot = anySlot(set);
                const double was = set.uses[slot];
                const double now = (std::isnan(was) ? 0.0 : was) + 1;
                ok = out.put(gaugesName, set.identity, history::Action::Used, gaugeSlotColumn("Use", slot), count(was),
                             number(now), clocks.at(source.between(0, int(clocks.size()) - 1)), slot + 1,
                             set.refs[slot]);
                set.uses[slot] = now;
                break;
            }
            case Happening::Change: {
                KnownSet& set = anySet();
                const int slot = anySlot(set);
                const int which = source.between(1, 100);
                QString field, was, now;
                // 50 in 100 change Loc, 15 ClockNo, 8 GaugeNo, 8 the month interval, 5 the use
                // interval, 7 Use and 7 CalDate.
                if (which <= 50) {
                    field = gaugeSlotColumn("Loc", slot);
                    was = source.pick(kLocations);
                    // Redraws until the value differs; kLocations has ten distinct names, so this
                    // ends.
                    do
                        now = source.pick(kLocations);
                    while (now == was);
                } else if (which <= 65) {
                    field = gaugeSlotColumn("ClockNo", slot);
                    const QString& clock = clocks.at(source.between(0, int(clocks.size()) - 1));
                    was = source.chance(50) ? QLatin1Char('*') + clock : clock;
                    now = clocks.at(source.between(0, int(clocks.size()) - 1));
                } else if (which <= 73) {
                    field = gaugeSlotColumn("GaugeNo", slot);
                    was = set.refs[slot];
                    now = someReference(source, slot);
                } else if (which <= 81) {
                    field = gaugeSlotColumn(kIntervalMonths, slot);
                    was = source.chance(20) ? QString() : number(kMonthChoices[source.between(0, 2)]);
                    now = number(kMonthChoices[source.between(0, 2)]);
                } else if (which <= 86) {
                    field = gaugeSlotColumn(kIntervalUses, slot);
                    was = source.chance(50) ? QString() : number(source.between(1, 20) * 50);
                    now = number(source.between(1, 20) * 50);
                } else if (which <= 93) {
                    field = gaugeSlotColumn("Use", slot);
                    was = count(set.uses[slot]);
                    // Advances the tracked count by 1..20, so later Used rows follow on from this
                    // value.
                    set.uses[slot] = (std::isnan(set.uses[slot]) ? 0.0 : set.uses[slot]) + source.between(1, 20);
                    now = number(set.uses[slot]);
                } else {
                    field = gaugeSlotColumn("CalDate", slot);
                    was = isoDay(day.addDays(-source.between(1, 30)));
                    now = isoDay(day.addDays(-source.between(0, 30)));
                }
                ok = out.put(gaugesName, set.identity, history::Action::Changed, field, was, now);
                break;
            }
            case Happening::JigChange: {
                const QString& jig = jigs.at(source.between(0, int(jigs.size()) - 1));
                // 7 in 10 change Location, 2 in 10 Comments and 1 in 10 Description.
                const int which = source.between(1, 10);
                if (which <= 7)
                    ok = out.put(jigsName, jig, history::Action::Changed, QStringLiteral("Location"),
                                 source.pick(kLocations), source.pick(kLocations));
                else if (which <= 9)
                    ok = out.put(
                        jigsName, jig, history::Action::Changed, QStringLiteral("Comments"),
                        source.chance(50) ? QString() : QStringLiteral("Check clamps before use"),
                        QStringLiteral("Check clamps before use; last overhaul week %1").arg(source.between(1, 52)));
                else
                    ok = out.put(
                        jigsName, jig, history::Action::Changed, QStringLiteral("Description"),
                        QStringLiteral("%1 for P%2").arg(source.pick(kJigWords)).arg(source.between(10000, 99999)),
                        QStringLiteral("%1 for P%2").arg(source.pick(kJigWords)).arg(source.between(10000, 99999)));
                break;
            }
            case Happening::Calibration: {
                // The date and the count it was made at, in one save.
                KnownSet& set = anySet();
                const int slot = anySlot(set);
                // A slot with no count yet is calibrated at 0.
                const double use = std::isnan(set.uses[slot]) ? 0.0 : set.uses[slot];
                // The && skips the second row once the first one fails, and `ok` records the
                // failure.
                ok = out.put(gaugesName, set.identity, history::Action::Changed, gaugeSlotColumn("CalDate", slot),
                             source.chance(5) ? QString() : isoDay(day.addDays(-source.between(150, 800))),
                             isoDay(day)) &&
                     out.put(gaugesName, set.identity, history::Action::Changed, gaugeSlotColumn(kUseAtCal, slot),
                             source.chance(15) ? QString() : number(std::max(0.0, use - source.between(20, 300))),
                             number(use));
                break;
            }
            case Happening::Addition:
            case Happening::Deletion: {
                // A whole set: an entry for each field that holds a value, in the table's order.
                const bool added = moment.what == Happening::Addition;
                // An addition repeats an existing set's identity and references. A deletion
                // invents an identity numbered past the register's sets, with 1..kGaugeSlots
                // filled slots.
                const KnownSet* set = added ? &anySet() : nullptr;
                const QString identity = added ? set->identity
                                               : QStringLiteral("%1-%2")
                                                     .arg(source.pick(kGaugePrefixes))
                                                     .arg(int(sets.size()) + int(++gone), 6, 10, QLatin1Char('0'));
                const int filledSlots = added ? 0 : source.between(1, kGaugeSlots);
                const auto holds = [&](int slot) { return added ? !set->refs[slot].isEmpty() : slot < filledSlots; };
                const history::Action action = added ? history::Action::Added : history::Action::Deleted;
                // An empty value writes no row and counts as success. An added field goes in as
                // the new value, and a deleted one as the old value.
                const auto put = [&](const QString& field, const QString& value) {
                    return value.isEmpty() || (added ? out.put(gaugesName, identity, action, field, {}, value)
                                                     : out.put(gaugesName, identity, action, field, value, {}));
                };
                ok = put(QStringLiteral("GaugeID"), identity);
                std::array<QString, kGaugeSlots> refs;
                for (int slot = 0; slot < kGaugeSlots; ++slot)
                    refs[slot] = !holds(slot) ? QString() : added ? set->refs[slot] : someReference(source, slot);
                for (int slot = 0; ok && slot < kGaugeSlots; ++slot)
                    ok = put(gaugeSlotColumn("GaugeNo", slot), refs[slot]);
                for (int slot = 0; ok && slot < kGaugeSlots; ++slot)
                    ok = put(gaugeSlotColumn("Loc", slot), holds(slot) ? source.pick(kLocations) : QString());
                for (int slot = 0; ok && slot < kGaugeSlots; ++slot)
                    ok = put(gaugeSlotColumn("CalDate", slot),
                             holds(slot) ? isoDay(day.addDays(added ? 0 : -source.between(0, 700))) : QString());
                for (int slot = 0; ok && slot < kGaugeSlots; ++slot)
                    ok = put(gaugeSlotColumn("Use", slot),
                             holds(slot) ? number(added ? 0 : source.between(0, 250)) : QString());
                for (int slot = 0; ok && slot < kGaugeSlots; ++slot)
                    ok =
                        put(gaugeSlotColumn("ClockNo", slot), holds(slot) && source.chance(added ? 20 : 60)
                                                                  ? clocks.at(source.between(0, int(clocks.size()) - 1))
                                                                  : QString());
                for (int slot = 0; ok && slot < kGaugeSlots; ++slot)
                    ok =
                        put(gaugeSlotColumn(kIntervalMonths, slot),
                            holds(slot) && source.chance(75) ? number(kMonthChoices[source.between(0, 2)]) : QString());
                break;
            }
            }
        }
        filled.last = day;
    }
    // The appender buffers rows, so finish() can still fail. Either failure is reported with the
    // appender's error.
    if (!ok || !appender->finish())
        return Result<HistoryFilled>::failure(appender->error().text());
    if (!transaction.commit())
        return Result<HistoryFilled>::failure(transaction.error().text());
    // What a server's autovacuum does after a large load: the planner's statistics and the visibility map.
    if (&engine == &postgresEngine()) {
        if (const auto failed = execSql(db, QStringLiteral("VACUUM ANALYZE History")))
            return Result<HistoryFilled>::failure(failed->text());
    }
    filled.rows = out.written;
    filled.uses = out.uses;
    return filled;
}

// Reports the bytes that History and its indexes take up. On PostgreSQL that is the heap plus its
// TOAST table and then each index; on SQLite, dbstat's page sizes are summed per table or index
// named for History. `total` is the sum of the parts.
Result<HistorySize> historySize(const QString& location) {
    const Engine& engine = engineFor(location);
    const QString name = newConnectionName("bench-history-size");
    if (const auto failed = engine.connect(name, location))
        return Result<HistorySize>::failure(failed->text());
    HistorySize size;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const bool server = &engine == &postgresEngine();
        QSqlQuery query(db);
        const QString sql =
            server ? QStringLiteral("SELECT 'History', pg_relation_size('history') + "
                                    "coalesce(pg_total_relation_size(reltoastrelid), 0) FROM pg_class "
                                    "WHERE oid = 'history'::regclass UNION ALL "
                                    "SELECT indexrelid::regclass::text, pg_relation_size(indexrelid) FROM pg_index "
                                    "WHERE indrelid = 'history'::regclass")
                   : QStringLiteral("SELECT name, sum(pgsize) FROM dbstat WHERE name IN "
                                    "(SELECT name FROM sqlite_schema WHERE tbl_name = 'History') GROUP BY name");
        // On failure the error is kept, next() finds no rows, and the connection is still dropped
        // before returning.
        if (!query.exec(sql))
            error = query.lastError().text();
        while (query.next()) {
            size.parts.append({query.value(0).toString(), query.value(1).toLongLong()});
            size.total += query.value(1).toLongLong();
        }
    }
    // Dropped only after the block has ended, once the query and the database handle are out of
    // scope.
    dropConnection(name);
    if (!error.isEmpty())
        return Result<HistorySize>::failure(error);
    return size;
}

} // namespace corvane::bench
