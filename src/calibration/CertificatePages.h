// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"
#include "records/CalibrationRecords.h"

#include <QDate>
#include <QString>
#include <optional>

namespace corvane {

class PagePrinter;

// What the program's own calibration certificate says: a stored record with what the register says around it.
struct CertificateContent {
    QString shop;
    CalibrationRecord record;     // as stored
    QString location;             // the gauge's location now
    std::optional<QDate> nextDue; // from the slot's plan now
};

// Prints the certificate as text and lines (a PDF printer keeps its text): the shop, the certificate number, the
// gauge, the dates, procedure and environment, the masters, the points with their limits, readings and results,
// the record's results, and the technician's and the approval's lines; as many pages as the points need. The
// failure as the user is told it (no printer, a job refused).
Outcome printCertificate(PagePrinter& printer, const CertificateContent& content);

} // namespace corvane
