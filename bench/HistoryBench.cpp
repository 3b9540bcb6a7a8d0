// SPDX-License-Identifier: MIT
// The History table read on a large history (corvane-bench --history): the newest page of one set's entries, and a
// clock number's uses over a year, each read to its end, through the History window's own query calls
// (HistoryQuery: the filter prepared, then its pages, every entry made a value), next to the same SQL in the shell.
// The first round prints the plan each engine chooses.

#include "Bench.h"
#include "store/Engine.h"
#include "records/HistoryQuery.h"
#include "records/RecordView.h"
#include "store/Register.h"
#include "store/Statement.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

namespace corvane::bench {

namespace {

constexpr int kPage = 200;

// What the reads look for, found once in the register's history; the view the reads run on.
struct Reads {
    bool ready = false;
    QStringList busySets; // the identities with the most entries
    QStringList clocks;   // clock numbers that counted uses
    QString from;         // the history's last year: At >= from ...
    QString to;           // ... and At < to
    qint64 page = 0;      // rows of the first busy set's page, and of the first clock number's year
    qint64 year = 0;
    std::unique_ptr<RecordView> view; // the window's view on the history, as the History window opens it
};
Reads reads;

bool onServer(const Bench& b) {
    return &engineFor(b.path) == &postgresEngine();
}

QString columns() {
    return kRowKey + QStringLiteral(", ") + historyTable().columnList();
}

// One identity's entries newest first, the first page; the identity compared as the register compares it.
QString pageSql(bool server, const QString& identity) {
    const QString condition =
        server ? QStringLiteral("lower(Identity COLLATE \"C\") = lower(CAST(%1 AS text) COLLATE \"C\")")
               : QStringLiteral("Identity = %1");
    return QStringLiteral("SELECT %1 FROM History WHERE %2 ORDER BY At DESC, %3 DESC LIMIT %4")
        .arg(columns(), condition.arg(identity), kRowKey)
        .arg(kPage);
}

// A clock number's entries between two moments, newest first.
QString usesSql(const QString& clock, const QString& from, const QString& to) {
    return QStringLiteral(
               "SELECT %1 FROM History WHERE ClockNo = %2 AND At >= %3 AND At < %4 ORDER BY At DESC, %5 DESC")
        .arg(columns(), clock, from, to, kRowKey);
}

// The plan the engine chooses for sql (with its values in it), one line each, and what it reads.
void printPlan(Bench& b, const QString& what, const QString& sql) {
    const bool server = onServer(b);
    QSqlQuery query(b.raw->db());
    if (!query.exec((server ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                    sql)) {
        std::printf("  plan of %s: %s\n", qPrintable(what), qPrintable(query.lastError().text()));
        return;
    }
    std::printf("  plan of %s:\n", qPrintable(what));
    while (query.next())
        std::printf("    %s\n", qPrintable(query.value(server ? 0 : 3).toString()));
}

void prepareReads(Bench& b) {
    if (reads.ready)
        return;
    reads.ready = true;
    reads.view = std::make_unique<RecordView>(historyTable());
    reads.view->setDatabaseName(b.path);
    if (!reads.view->Refresh())
        qFatal("cannot open %s", qPrintable(b.path));
    reads.busySets = b.raw->column(
        QStringLiteral("SELECT Identity FROM History WHERE TableName = 'Gauges' GROUP BY Identity ORDER BY count(*) "
                       "DESC, Identity LIMIT 20"));
    reads.clocks = b.raw->column(
        QStringLiteral("SELECT ClockNo FROM History WHERE ClockNo IS NOT NULL GROUP BY ClockNo ORDER BY count(*) DESC, "
                       "ClockNo LIMIT 20"));
    const QString last = b.raw->scalar(QStringLiteral("SELECT max(At) FROM History")).toString();
    const QDate end = QDate::fromString(last.left(10), Qt::ISODate).addDays(1);
    reads.to = end.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z");
    reads.from = end.addYears(-1).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z");
    const bool server = onServer(b);
    if (reads.busySets.isEmpty() || reads.clocks.isEmpty()) {
        std::printf("  (the history is empty: run with --history year or --history ROWS)\n");
        reads.busySets << QStringLiteral("none");
        reads.clocks << QStringLiteral("none");
        return;
    }
    const QString page = pageSql(server, quoted(reads.busySets.first()));
    const QString year = usesSql(quoted(reads.clocks.first()), quoted(reads.from), quoted(reads.to));
    reads.page = b.raw->column(page).size();
    reads.year = b.raw->column(year).size();
    std::printf("  %s: %lld entries in its page; clock number %s: %lld uses from %s to %s\n",
                qPrintable(reads.busySets.first()), static_cast<long long>(reads.page),
                qPrintable(reads.clocks.first()), static_cast<long long>(reads.year), qPrintable(reads.from),
                qPrintable(reads.to));
    printPlan(b, QStringLiteral("a set's newest page"), page);
    printPlan(b, QStringLiteral("a clock number's year"), year);
    std::fflush(stdout);
}

// The window's reads: the filter prepared, then its first page (a set), or every page to the end (a clock number).
void readFiltered(Bench& b, const HistoryFilter& filter, bool toTheEnd) {
    Result<HistoryQuery> query = HistoryQuery::prepare(reads.view->registerConnection(), filter);
    if (!query.ok())
        qFatal("cannot read the history: %s", qPrintable(query.problem().text));
    std::optional<HistoryPosition> after;
    do {
        Result<HistoryPage> page = query->page(reads.view->registerConnection(), kPage, after);
        if (!page.ok())
            qFatal("cannot read the history: %s", qPrintable(page.problem().text));
        b.sink += page->entries.size();
        if (!page->more)
            break;
        after = page->next;
    } while (toTheEnd);
}

HistoryFilter ofSet(const QString& identity) {
    HistoryFilter filter;
    filter.identity = identity;
    return filter;
}

HistoryFilter ofClock(const QString& clockNo) {
    HistoryFilter filter;
    filter.clockNo = clockNo;
    filter.from = QDateTime::fromString(reads.from, Qt::ISODateWithMs);
    filter.to = QDateTime::fromString(reads.to, Qt::ISODateWithMs);
    return filter;
}

const QString& busySet(int i) {
    return reads.busySets.at(i % reads.busySets.size());
}

const QString& clock(int i) {
    return reads.clocks.at(i % reads.clocks.size());
}

} // namespace

std::vector<Entry> historyEntries() {
    return {
        {QStringLiteral("History, newest page of a busy set"), 20, prepareReads,
         [](Bench& b, int i) { readFiltered(b, ofSet(busySet(i)), false); },
         [](Bench& b, int i) -> QString { return pageSql(onServer(b), quoted(busySet(i))) + QStringLiteral(";\n"); }},
        {QStringLiteral("History, newest page of any set"), 100, prepareReads,
         [](Bench& b, int i) { readFiltered(b, ofSet(b.freeIds.at(i)), false); },
         [](Bench& b, int i) -> QString {
             return pageSql(onServer(b), quoted(b.freeIds.at(i))) + QStringLiteral(";\n");
         }},
        {QStringLiteral("History, a clock number's year of uses"), 20, prepareReads,
         [](Bench& b, int i) { readFiltered(b, ofClock(clock(i)), true); },
         [](Bench&, int i) -> QString {
             return usesSql(quoted(clock(i)), quoted(reads.from), quoted(reads.to)) + QStringLiteral(";\n");
         }},
    };
}

} // namespace corvane::bench
