// SPDX-License-Identifier: MIT
#pragma once

// What the calibration records' writes and reads share, private to records/.

#include "records/CalibrationRecords.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>
#include <array>
#include <functional>

namespace corvane {

class Engine;

namespace calrecords {

QString tr(const char* text);

// A stored number as an optional; a null (or no number) is none.
std::optional<double> numberOf(const QVariant& stored);
// An optional number as a value to bind: a null double for none.
QVariant boundNumber(std::optional<double> number);
QVariant boundKey(std::optional<qint64> key);

// One slot of a set as stored now.
struct SlotNow {
    QString lock;
    QString identity;
    QString gaugeRef;
    QVariant calibrated; // CalDate as stored (ISO text or null)
    QVariant use;
    QVariant useAtCalibration;
    QVariant months;
    QVariant uses;
};
// Reads the slot (0-based) of the set, locked for the write transaction it is in where lockedRead; none when the set
// is gone. The engine's error goes to failed.
std::optional<SlotNow> readSlot(const QSqlDatabase& db, const Engine& engine, qint64 set, int slot, bool lockedRead,
                                const std::function<void(const QSqlError&)>& failed, bool* readFailed);

// The select list of a record line (RecordLine's columns from CalRecords r), and the line from those values.
QString recordLineColumns();
RecordLine recordLineOf(const QVariantList& row);

// The condition "record r is not superseded".
QString notSuperseded();

} // namespace calrecords
} // namespace corvane
