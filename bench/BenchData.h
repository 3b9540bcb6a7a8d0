// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace corvane::bench {

// Writes a new register at path with `sets` gauge sets (six slots, realistic texts, dates and use counts, some
// null) and as many jigs (1 to 8 part numbers each). Identities are stored in shuffled order, so stored order and
// identity order differ, and about one row in twenty carries a stamp. Most located gauges have a calibration plan
// (months, uses or both) and a use count at calibration a little below the count now. Calibration dates lie up to
// the day asOf, a planned gauge's so that about one in seven is overdue on that day and one in sixteen falls due
// within the 30 days after it. The same seed and day give the same register; another day gives the same register
// with its dates placed the same way up to that day.
Outcome generateRegister(const QString& path, int sets, quint32 seed = 20261213,
                         const QDate& asOf = QDate::currentDate());

// How much history generateHistory writes: `days` days ending on the day before asOf, or `rows` rows of the same
// daily mix, as many days as they take (ending about the day before asOf). One of the two.
struct HistoryShape {
    int days = 0;
    qint64 rows = 0;
};

struct HistoryFilled {
    qint64 rows = 0;
    qint64 uses = 0;
    QDate first;
    QDate last;
};

// Fills the History table of the register at location (a file or a server; its Gauges and Jigs already there) with
// the history of a busy shop: each day about 2,000 uses of gauges (clock numbers of 150 workers, half of the uses on
// the busiest 2 in 100 sets, any filled slot of the set, its gauge reference as stored), 150 changed fields
// (locations most, clock numbers, references, plans, a use count typed; one in ten of a jig), 20 calibrations (date
// and count at calibration, one save), three sets added and two deleted a week (an entry for each field that held a
// value). Entries come in time order, between 06:00 and 22:00 UTC of each day, by ten workstations and 25 logins. One
// transaction through the engine's appender. The same seed, register and day give the same rows.
// About how many rows generateHistory writes for the shape.
qint64 expectedRows(const HistoryShape& shape);
Result<HistoryFilled> generateHistory(const QString& location, const HistoryShape& shape, quint32 seed = 20261213,
                                      const QDate& asOf = QDate::currentDate());

// The bytes the History table takes at location, with its indexes: each part (the table, each index) by name.
struct HistorySize {
    qint64 total = 0;
    QList<QPair<QString, qint64>> parts;
};
Result<HistorySize> historySize(const QString& location);

} // namespace corvane::bench
