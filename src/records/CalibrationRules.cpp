// SPDX-License-Identifier: MIT
#include "records/CalibrationRules.h"

#include "records/RecordView.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr qint32 kNeverCalibrated = std::numeric_limits<qint32>::min() + 1;
constexpr qint32 kPlannedByUses = std::numeric_limits<qint32>::max() - 1;
constexpr qint32 kNoPlan = std::numeric_limits<qint32>::max();

qint32 storedDay(const QVariant& stored) {
    if (stored.isNull())
        return 0;
    const QByteArray text = stored.toString().toLatin1();
    return julianDayOf(QByteArrayView(text));
}

std::optional<double> numberIn(const QVariant& stored) {
    bool ok = false;
    const double value = stored.isNull() ? 0.0 : stored.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

qint32 julianDayOf(QByteArrayView text) {
    if (text.size() != 10 || text.at(4) != '-' || text.at(7) != '-')
        return 0;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text.at(starts[p] + i);
            if (c < '0' || c > '9')
                return 0;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    return date.isValid() ? static_cast<qint32>(date.toJulianDay()) : 0;
}

// Only a null (or an empty text) is no plan: whatever else a copy or an older register left there is read on the safe
// side, so that the gauge falls due sooner, never later: rounded down to a whole number, at least 1 and at most the
// largest; something that is no number at all is the shortest, 1.
std::optional<double> intervalOf(bool none, std::optional<double> number, double largest) {
    if (none)
        return std::nullopt;
    if (!number || std::isnan(*number))
        return 1.0;
    return std::clamp(std::floor(*number), 1.0, largest);
}

std::optional<double> intervalOf(const QVariant& stored, double largest) {
    const std::optional<double> number = numberIn(stored);
    const bool none = stored.isNull() || (!number && stored.toString().trimmed().isEmpty());
    return intervalOf(none, number, largest);
}

double largestOf(Interval interval) {
    return interval == Interval::Months ? kLargestMonths : kLargestUses;
}

double numberOf(std::optional<double> stored) {
    return stored && std::isfinite(*stored) ? *stored : 0.0;
}

Due dueOf(const GaugePlan& plan, const QDate& today) {
    Due due;
    due.usesSince = std::max(0.0, plan.use - plan.useAtCalibration.value_or(0.0));
    if (!plan.planned())
        return due;
    if (!plan.calibrated) {
        due.neverCalibrated = true;
        return due;
    }
    if (plan.months) {
        due.date = plan.calibrated->addMonths(*plan.months);
        due.byDate = *due.date < today;
    }
    if (plan.uses)
        due.byUses = due.usesSince >= *plan.uses;
    return due;
}

GaugePlan planOf(const SlotPlanValues& values) {
    GaugePlan plan;
    // A pending date is held as stored (ISO text), a stored one as a date.
    if (values.calibrated.typeId() == QMetaType::QDate && values.calibrated.toDate().isValid())
        plan.calibrated = values.calibrated.toDate();
    else if (const qint32 day = storedDay(values.calibrated); day != 0)
        plan.calibrated = QDate::fromJulianDay(day);
    plan.use = numberOf(numberIn(values.use));
    if (!values.useAtCalibration.isNull())
        plan.useAtCalibration = numberOf(numberIn(values.useAtCalibration));
    if (const auto months = intervalOf(values.months, kLargestMonths))
        plan.months = static_cast<int>(*months);
    plan.uses = intervalOf(values.uses, kLargestUses);
    return plan;
}

GaugePlan planOf(const RecordView& view, int slot) {
    const TableInfo& table = view.tableInfo();
    const auto pending = [&](const char* stem) {
        return view.valueWithPending(table.columnIndex(gaugeSlotColumn(stem, slot)));
    };
    return planOf(SlotPlanValues{pending("CalDate"), pending("Use"), pending(kUseAtCal), pending(kIntervalMonths),
                                 pending(kIntervalUses)});
}

QString intervalColumn(Interval interval, int slot) {
    return gaugeSlotColumn(interval == Interval::Months ? kIntervalMonths : kIntervalUses, slot);
}

GaugePlan PlannedGauge::plan() const {
    GaugePlan plan;
    if (calibratedDay != 0)
        plan.calibrated = QDate::fromJulianDay(calibratedDay);
    plan.use = use;
    if (!std::isnan(useAtCalibration))
        plan.useAtCalibration = useAtCalibration;
    if (months != 0)
        plan.months = months;
    if (!std::isnan(usesInterval))
        plan.uses = usesInterval;
    return plan;
}

void PlannedGauge::measure(const QDate& today) {
    const GaugePlan planned = plan();
    const Due due = dueOf(planned, today);
    overdue = due.overdue();
    dueDay = due.date ? static_cast<qint32>(due.date->toJulianDay()) : 0;
    if (!planned.planned())
        sortDay = kNoPlan;
    else if (due.neverCalibrated)
        sortDay = kNeverCalibrated;
    else if (due.byUses)
        sortDay = std::min(static_cast<qint32>(today.toJulianDay()), dueDay != 0 ? dueDay : kNoPlan);
    else
        sortDay = dueDay != 0 ? dueDay : kPlannedByUses;
}

double PlannedGauge::usesSince() const {
    return dueOf(plan(), QDate()).usesSince;
}

std::optional<QDate> PlannedGauge::dueDate() const {
    if (dueDay == 0)
        return std::nullopt;
    return QDate::fromJulianDay(dueDay);
}

DueStatus PlannedGauge::status(const QDate& dueBefore) const {
    if (overdue)
        return DueStatus::Overdue;
    if (dueDay != 0 && dueDay < dueBefore.toJulianDay())
        return DueStatus::DueSoon;
    if (months != 0 || !std::isnan(usesInterval))
        return DueStatus::Planned;
    return DueStatus::NoPlan;
}

bool inDueOrder(const PlannedGauge& a, const PlannedGauge& b) {
    return a.sortDay < b.sortDay || (a.sortDay == b.sortDay && a.overdue && !b.overdue);
}

qsizetype dueBeforeCount(const DueList& list, const QDate& dueBefore) {
    // Every overdue gauge is due on the day the list was measured on at the latest, ahead of the gauges due that day
    // and not overdue: the overdue ones lead the list, and the rest follow by the day they are due. A gauge due
    // today is not overdue, and counts only when today is before dueBefore.
    const qint64 bound = dueBefore.toJulianDay();
    const auto end = std::partition_point(list.cbegin(), list.cend(), [bound](const PlannedGauge& gauge) {
        return gauge.overdue || gauge.sortDay < bound;
    });
    return end - list.cbegin();
}

} // namespace corvane
