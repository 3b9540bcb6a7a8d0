// SPDX-License-Identifier: MIT
#pragma once

// The due list's reads and the store of an interval, on the connection of the Gauges window's view. The rules they
// apply are records/CalibrationRules.

#include "platform/Outcome.h"
#include "records/CalibrationRules.h"
#include "store/Register.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace corvane {

class RegisterConnection;

// Reads the due list of the register the connection is open on, in one query. With a filter text only the gauges
// whose set identity, gauge reference or location holds it (ignoring letter case) are listed. The problem names the
// location.
Result<DueList> readDueList(const RegisterConnection& connection, const QString& filter, const QDate& today);

// The texts of a set the due list shows.
struct SetTexts {
    QString identity;
    std::array<QString, kGaugeSlots> gaugeNo;
    std::array<QString, kGaugeSlots> location;
};

// The texts of these sets, in one query for up to a few hundred keys; a set no longer there is missing.
Result<QHash<qint64, SetTexts>> readSetTexts(const RegisterConnection& connection, const QList<qint64>& sets);

// The interval a change was typed over, as the user saw it: the stored value as the plan reads it, none for no plan.
struct SeenInterval {
    std::optional<double> value;
};

// Stores one interval of one slot of the set, null for none, under the set's cooperative lock: one conditional
// UPDATE that writes only while the set is free or held by the connection's lock reference (this workstation's
// Gauges window), so no stamp is taken or left and nothing another window has pending is written over. Refused, with
// nothing written, with "Record In Use by X Please try Later" when another workstation holds the set, and with the
// deleted record's problem (Problem::Kind::RowGone) when it is gone (identity names it). With seen, also refused
// (Problem::Kind::Changed) when the interval stored no longer reads as the one the user saw.
Outcome storeInterval(const RegisterConnection& connection, qint64 set, const QString& identity, int slot,
                      Interval interval, std::optional<double> value, std::optional<SeenInterval> seen = std::nullopt);

} // namespace corvane
