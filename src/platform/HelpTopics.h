// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace corvane {

// The markers by which each window finds its section of the help file.
namespace helptopic {
inline const QString kProgramGuide = QStringLiteral("** Corvane Program Guide **");
inline const QString kGauges = QStringLiteral("** Gauges **");
inline const QString kJigs = QStringLiteral("** Jigs **");
inline const QString kGaugesReport = QStringLiteral("** Gauges Report **");
inline const QString kCalibration = QStringLiteral("** Calibration **");
inline const QString kCalibrationRecords = QStringLiteral("** Calibration Records **");
inline const QString kHistory = QStringLiteral("** History **");
inline const QString kSetDatabasePath = QStringLiteral("** Set Database Path **");
inline const QString kSetLockCharacters = QStringLiteral("** Set Database Lock Characters **");
inline const QString kClearLocks = QStringLiteral("** Clear Locks **");
inline const QString kRepairDatabases = QStringLiteral("** Repair Databases **");
} // namespace helptopic

} // namespace corvane
