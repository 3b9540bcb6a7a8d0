// SPDX-License-Identifier: MIT
#pragma once

// The calibration rules: when a gauge's plan falls due, how a stored interval counts, and the due list's order.
// Nothing here reads or writes a register (records/DueList does).

#include "store/Register.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {

class RecordView;

// One individual gauge's calibration plan and what it is measured against, as stored.
struct GaugePlan {
    std::optional<QDate> calibrated;        // CalDate
    double use = 0;                         // Use; null counts as 0
    std::optional<double> useAtCalibration; // UseAtCal: unknown for a calibration stamped before the plan was kept
    std::optional<int> months;              // IntervalMonths
    std::optional<double> uses;             // IntervalUses

    bool planned() const { return months.has_value() || uses.has_value(); }
};

// Where a plan stands on a day.
struct Due {
    // The day the months run out; none without a months interval or without a calibration date.
    std::optional<QDate> date;
    // Uses counted since the last calibration: all counted uses when the count at calibration is unknown.
    double usesSince = 0;
    bool neverCalibrated = false; // a plan, and no calibration date
    bool byDate = false;          // the months ran out before today
    bool byUses = false;          // the uses since calibration reached the interval
    bool overdue() const { return neverCalibrated || byDate || byUses; }
};

// The plan measured on today. A gauge with no plan is never due; with both intervals, whichever comes first.
Due dueOf(const GaugePlan& plan, const QDate& today);

// The values of one slot's plan columns, as stored (a date as ISO text or a QDate).
struct SlotPlanValues {
    QVariant calibrated; // CalDate
    QVariant use;        // Use
    QVariant useAtCalibration;
    QVariant months;
    QVariant uses;
};

// The plan those values hold. A stored interval is read on the safe side: only a null (or an empty text) is no plan;
// anything else counts rounded down to a whole number from 1 to the largest, and what is no number at all counts as 1.
GaugePlan planOf(const SlotPlanValues& values);
// The plan of a slot of the row the view stands on, pending changes included.
GaugePlan planOf(const RecordView& view, int slot);

// The largest interval: one stored beyond it counts as the largest.
inline constexpr int kLargestMonths = 1200;
inline constexpr double kLargestUses = 1e9;

enum class Interval { Months, Uses };

// The column of an interval of a slot.
QString intervalColumn(Interval interval, int slot);

// A stored interval as the plan counts it (see planOf), from whether it is none (a null or an empty text) and the
// number it holds (none when it holds no number).
std::optional<double> intervalOf(bool none, std::optional<double> number, double largest);
std::optional<double> intervalOf(const QVariant& stored, double largest);
// The largest interval of the kind.
double largestOf(Interval interval);

// A stored ISO date "yyyy-MM-dd" as its Julian day, read by hand from its bytes (the due list reads hundreds of
// thousands of them); 0 for anything else.
qint32 julianDayOf(QByteArrayView text);
// A stored number as the plan counts it: 0 for none, an infinity or no number.
double numberOf(std::optional<double> stored);

enum class DueStatus : std::uint8_t { Overdue, DueSoon, Planned, NoPlan };

// One individual gauge of the due list, kept small: a large register lists hundreds of thousands. Texts (identity,
// gauge reference, location) are read for the rows shown (readSetTexts), not kept here.
struct PlannedGauge {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    qint64 set = 0;           // the set's surrogate key
    qint32 calibratedDay = 0; // Julian day of the calibration date; 0 for none
    qint32 dueDay = 0;        // Julian day the months run out; 0 for none
    // The list's order: the day the gauge is due, with an overdue gauge without a due day first (never calibrated)
    // or on today (uses reached); a plan by uses not reached after every dated one, no plan last.
    qint32 sortDay = 0;
    qint16 months = 0; // 0 for none
    std::uint8_t slot = 0;
    bool overdue = false;
    double use = 0;
    double useAtCalibration = kNone;
    double usesInterval = kNone;

    GaugePlan plan() const;
    // Takes a changed plan (an interval stored) and measures it again on today.
    void measure(const QDate& today);
    double usesSince() const;
    std::optional<QDate> dueDate() const;
    // Overdue; due before the day dueBefore; planned; or no plan.
    DueStatus status(const QDate& dueBefore) const;
};

// The due list: every individual gauge (a slot with a gauge reference or a plan) of every set, in the list's order
// (sortDay, the overdue ones first among those of one day, then the stored order of sets, slot by slot).
using DueList = std::vector<PlannedGauge>;

// How many gauges at the list's start are overdue or due before the day dueBefore (the list is in that order): a
// gauge due today and not overdue counts only with a dueBefore after today.
qsizetype dueBeforeCount(const DueList& list, const QDate& dueBefore);

// The list's order: by sortDay, the overdue gauges first among those of one day.
bool inDueOrder(const PlannedGauge& a, const PlannedGauge& b);

} // namespace corvane
