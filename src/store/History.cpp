// SPDX-License-Identifier: MIT
#include "store/History.h"

#include "store/Engine.h"
#include "store/Statement.h"
#include "store/StoredDate.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace corvane::history {

namespace {

// Pairs each Action with the code the History table stores for it, so that actionCode and actionOf
// read their spellings from one table.
struct ActionName {
    Action action;
    const char* code;
};

// Searched linearly in both directions: an action missing here gets an empty code, and a code
// missing here gets no action.
constexpr ActionName kActions[] = {{Action::Added, "Add"},
                                   {Action::Changed, "Change"},
                                   {Action::Deleted, "Delete"},
                                   {Action::Used, "Use"},
                                   {Action::Imported, "Import"},
                                   {Action::Lost, "Lost"},
                                   {Action::Calibrated, "Calibrate"},
                                   {Action::CertificateAdded, "Certificate"}};

// A process-wide counter for momentNow. Being atomic, moments taken on different threads still get
// distinct increasing numbers. The prefix increment makes the first moment's sequence 1.
std::atomic<quint64> g_sequence{0};

// Compares values by their kept text, so values of different types that store as the same text
// count as unchanged (a double 2.0 and the text "2" both give "2"), and so do two nulls.
bool same(const QVariant& a, const QVariant& b) {
    return keptText(a) == keptText(b);
}

} // namespace

QDateTime Clock::now() const {
    return QDateTime::currentDateTimeUtc();
}

// The timer starts on the first call, so the values count milliseconds from that call. Only
// differences between two values carry meaning, which is how rowsSaved uses them.
qint64 Clock::monotonicMs() const {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

const Clock& systemClock() {
    static const Clock clock;
    return clock;
}

// The sequence orders events for inOrder, and the monotonic milliseconds give each event's age at
// the save.
Moment momentNow(const Clock& clock) {
    return Moment{++g_sequence, clock.monotonicMs()};
}

QString actionCode(Action action) {
    for (const ActionName& name : kActions) {
        if (name.action == action)
            return QLatin1String(name.code);
    }
    return {};
}

// The match is exact and case-sensitive: "add" gives nothing.
std::optional<Action> actionOf(const QString& code) {
    for (const ActionName& name : kActions) {
        if (code == QLatin1String(name.code))
            return name.action;
    }
    return std::nullopt;
}

// A null or invalid value becomes a null QString variant, so it stays NULL and distinct from an
// empty text. A double takes its shortest round-trip form (3.0 as "3", 0.1 as "0.1"), and a date
// takes the stored date text.
QVariant keptText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return storeddate::text(value.toDate());
    default:
        return value.toString();
    }
}

// One entry per changed column index whose kept text differs from the value before. Entries follow
// column order because QMap sorts its keys, and the lock column is never recorded. An index past
// the end of before reads as null. The action is left at Entry's default.
QList<Entry> changedFields(const TableInfo& table, const QVector<QVariant>& before,
                           const QMap<int, QVariant>& changes) {
    QList<Entry> entries;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString& name = table.columns.at(it.key()).name;
        if (name == kLockField || same(before.value(it.key()), it.value()))
            continue;
        Entry entry;
        entry.field = name;
        entry.oldValue = keptText(before.value(it.key()));
        entry.newValue = keptText(it.value());
        entries << entry;
    }
    return entries;
}

// For a whole added or deleted row, every non-null column except the lock gets an entry. A
// deletion keeps the value as the old one and any other action as the new one, with the other side
// null. The walk stops at the shorter of the columns and the values.
QList<Entry> wholeRow(Action action, const TableInfo& table, const QVector<QVariant>& values) {
    QList<Entry> entries;
    for (int i = 0; i < table.columns.size() && i < values.size(); ++i) {
        const QString& name = table.columns.at(i).name;
        if (name == kLockField || values.at(i).isNull())
            continue;
        Entry entry;
        entry.action = action;
        entry.field = name;
        (action == Action::Deleted ? entry.oldValue : entry.newValue) = keptText(values.at(i));
        (action == Action::Deleted ? entry.newValue : entry.oldValue) = keptText(QVariant());
        entries << entry;
    }
    return entries;
}

// Turns pending uses into Used entries placed ahead of the field entries. Counts chain within each
// slot: the first use starts from the stored count and later ones from the count reached. For
// example, a stored Use count of 4 with two uses gives 4→5 and then 5→6.
QList<Entry> withUses(QList<Entry> fields, const QVector<QVariant>& before, const QMap<int, QVariant>& changes,
                      const QList<PendingUse>& uses) {
    if (uses.isEmpty())
        return fields;
    const TableInfo& gauges = gaugesTable();
    // The gauge reference as it will be saved, so a reference changed in the same save is the one
    // recorded.
    const auto storedOrChanged = [&](int column) {
        return changes.contains(column) ? changes.value(column) : before.value(column);
    };
    const auto fieldEntry = [&fields](const QString& name) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields.at(i).field == name)
                return i;
        }
        return qsizetype(-1);
    };
    QList<Entry> used;
    QMap<int, double> counted; // slot -> the count after its uses so far
    QMap<int, QString> lastClock;
    for (const PendingUse& use : uses) {
        const int useColumn = gauges.columnIndex(gaugeSlotColumn("Use", use.slot));
        // An empty count counts from 0; the entry says it was empty.
        const QVariant was = counted.contains(use.slot) ? QVariant(counted.value(use.slot)) : before.value(useColumn);
        // A null or empty count reads as 0: the entry's old value stays null and its new one is
        // "1".
        const double from = was.toDouble();
        Entry entry;
        entry.action = Action::Used;
        entry.field = gauges.columns.at(useColumn).name;
        entry.oldValue = keptText(was);
        entry.newValue = keptText(from + 1);
        entry.clockNo = use.clockNo;
        // The entry's slot is one-based. rowsSaved writes a slot and gauge reference only when it
        // is above 0.
        entry.slot = use.slot + 1;
        entry.gaugeRef = storedOrChanged(gauges.columnIndex(gaugeSlotColumn("GaugeNo", use.slot))).toString();
        entry.happened = use.counted;
        used << entry;
        counted[use.slot] = from + 1;
        lastClock[use.slot] = use.clockNo;
    }
    for (auto it = counted.cbegin(); it != counted.cend(); ++it) {
        const int slot = it.key();
        const int useColumn = gauges.columnIndex(gaugeSlotColumn("Use", slot));
        // The count the uses reached is theirs; a count typed over it is a change from there.
        if (const qsizetype i = fieldEntry(gauges.columns.at(useColumn).name); i >= 0) {
            // Suppose the uses took the count from 4 to 6. A typed 6 is already told by the uses,
            // so its Change entry is dropped. A typed 10 stays as a change from 6 to 10.
            if (same(fields.at(i).newValue, it.value()))
                fields.removeAt(i);
            else
                fields[i].oldValue = keptText(it.value());
        }
        // The clock number marked as counted ("*" and the number) is the use's own doing.
        const int clockColumn = gauges.columnIndex(gaugeSlotColumn("ClockNo", slot));
        // Dropped only when the new clock text is "*" followed by the slot's last use clock
        // number, such as "*17" after a use with clock 17.
        if (const qsizetype i = fieldEntry(gauges.columns.at(clockColumn).name);
            i >= 0 && fields.at(i).newValue.toString() == QLatin1Char('*') + lastClock.value(slot))
            fields.removeAt(i);
    }
    return used + fields;
}

// Entries without a moment take their field's moment from fieldMoments. Timed entries then sort by
// sequence ahead of untimed ones, and the stable sort keeps untimed entries in their given order.
QList<Entry> inOrder(QList<Entry> entries, const QMap<QString, Moment>& fieldMoments) {
    for (Entry& entry : entries) {
        if (!entry.happened && fieldMoments.contains(entry.field))
            entry.happened = fieldMoments.value(entry.field);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (!a.happened || !b.happened)
            return a.happened.has_value() && !b.happened.has_value();
        return a.happened->sequence < b.happened->sequence;
    });
    return entries;
}

// The USER environment variable is read only when the password database has no entry or name for
// the effective user.
QString loginName() {
    // The account the process runs as, not what the environment claims.
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name)
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

QString keptTime(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

namespace {

// Builds one value list per entry, in the column order of the History insert. The login is looked
// up once per process and reused.
QList<QVariantList> rowsSaved(const QString& station, const QString& table, const QString& identity,
                              const QList<Entry>& entries, const QDateTime& saved, qint64 savedMs) {
    static const QString login = loginName();
    const QString now = keptTime(saved);
    const QVariant none{QMetaType(QMetaType::QString)};
    QList<QVariantList> kept;
    kept.reserve(entries.size());
    for (const Entry& entry : entries) {
        // The age on the monotonic count: a clock set back or forward between the click and the save moves
        // nothing. What happened "after" the save (a count from another run) is taken as at the save.
        const qint64 age = entry.happened ? std::max<qint64>(0, savedMs - entry.happened->monotonicMs) : 0;
        // For example, if the save happens at monotonic 10000 ms and the entry at 7500 ms, its age
        // is 2500 ms and its time is the save's wall time less 2.5 s. Entries with age 0 share the
        // save's own text.
        const QString at = age > 0 ? keptTime(saved.addMSecs(-age)) : now;
        QVariantList values;
        values << nonNullText(identity) << at << nonNullText(station) << nonNullText(login) << table
               << actionCode(entry.action) << (entry.field.isEmpty() ? none : QVariant(entry.field))
               << keptText(entry.oldValue) << keptText(entry.newValue)
               << (entry.clockNo.isNull() ? none : QVariant(entry.clockNo))
               << (entry.slot > 0 ? QVariant(entry.slot) : QVariant(QMetaType(QMetaType::Int)))
               << (entry.slot > 0 ? QVariant(nonNullText(entry.gaugeRef)) : none);
        kept << values;
    }
    return kept;
}

} // namespace

// Both clock readings are taken together, so every row's age is counted back from the same save.
QList<QVariantList> rows(const QString& station, const QString& table, const QString& identity,
                         const QList<Entry>& entries, const Clock& clock) {
    return rowsSaved(station, table, identity, entries, clock.now(), clock.monotonicMs());
}

// Empty entries mean no statement and no error. The wall time is read once, so historySavedAt
// hands the server the same moment the rows' times were counted back from. All rows go into one
// multi-row insert, with their values flattened row after row.
std::optional<QSqlError> write(const QSqlDatabase& db, const QString& station, const QString& table,
                               const QString& identity, const QList<Entry>& entries, const Clock& clock) {
    if (entries.isEmpty())
        return std::nullopt;
    QVariantList values;
    values.reserve(entries.size() * historyTable().columns.size());
    const QDateTime saved = clock.now();
    for (const QVariantList& row : rowsSaved(station, table, identity, entries, saved, clock.monotonicMs()))
        values << row;
    // A server keeps its own time: it needs the moment the rows' times were counted back from, to take their ages.
    if (auto failed = engineOf(db).historySavedAt(db, keptTime(saved)))
        return failed;
    // Holds the error runStatement reports through the callback, and stays empty when the insert
    // succeeded.
    std::optional<QSqlError> error;
    runStatement(db, insertRowsSql(historyTable(), int(entries.size())), values,
                 [&error](const QSqlError& e) { error = e; });
    return error;
}

} // namespace corvane::history
