// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QDate>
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

} // namespace corvane::bench
