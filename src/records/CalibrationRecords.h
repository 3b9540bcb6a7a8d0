// SPDX-License-Identifier: MIT
#pragma once

// The calibration records of individual gauges: what each calibration measured at its test points, against which
// masters, with its certificate file. A stored record is never changed or removed: a correction is a new record that
// supersedes it. The results are computed from the readings here and nowhere else, so that a record's results can
// never disagree with its points.

#include "platform/Outcome.h"
#include "store/History.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace corvane {

class RegisterConnection;

enum class CalResult { Pass, Fail };

// "Pass" or "Fail", as stored; and back (nothing for anything else).
QString resultCode(CalResult result);
std::optional<CalResult> resultOf(const QString& code);

// Within the limits, both ends included; a limit that is none does not bound that side.
bool withinLimits(double reading, std::optional<double> lower, std::optional<double> upper);

// One test point of a calibration, in the order the user keeps them.
struct TestPoint {
    QString measured; // what is measured
    std::optional<double> nominal;
    std::optional<double> lower; // at least one limit
    std::optional<double> upper;
    QString unit;
    std::optional<double> asFound; // the reading before any adjustment
    std::optional<double> asLeft;  // only where the gauge was adjusted

    // The result of the reading as found, and of the last reading (as left where there is one); none while the
    // reading is missing.
    std::optional<CalResult> foundResult() const;
    std::optional<CalResult> leftResult() const;
};

// What a record's results are: as found (Fail if any point failed as found), adjusted (any point has an as-left
// reading), as left (Pass only if every point's last reading is within its limits).
struct RecordResults {
    CalResult asFound = CalResult::Pass;
    bool adjusted = false;
    CalResult asLeft = CalResult::Pass;
};

// The results of the points; a record without points takes the result chosen (as found and as left alike, not
// adjusted). None while a point lacks its reading as found, or there are no points and nothing was chosen.
std::optional<RecordResults> resultsOf(const QList<TestPoint>& points, std::optional<CalResult> chosen);

// What is wrong with a point as typed, for the user ("Point 2 has no reading as found."); nothing when it may be
// stored. position is 1-based.
std::optional<QString> pointProblem(const TestPoint& point, int position);

// A master gauge (or outside standard) a calibration was measured against.
struct MasterUse {
    QString reference;        // the master's gauge reference, or the outside standard's name
    bool outside = false;     // a standard that is not in this register
    QString certificateNo;    // an outside standard's, typed; a register master's, from its counting record (kept)
    std::optional<QDate> due; // an outside standard's, typed; a register master's, from its plan (kept)
    // Found when the record is saved (and as read back): the master's set, slot (0-based) and the record that counted
    // for it on the calibration date.
    qint64 set = 0;
    int slot = -1;
    std::optional<qint64> record;
};

// The certificate file attached to a record, as stored.
struct CertificateInfo {
    QString kind; // "pdf", "png", "jpeg", "tiff"
    qint64 size = 0;
    QString sha256;  // lower-case hex
    QString addedAt; // UTC, as the History keeps times
};

// One calibration record.
struct CalibrationRecord {
    qint64 key = 0;   // 0 until stored
    qint64 set = 0;   // the set's RowKey
    int slot = 0;     // 0 .. kGaugeSlots - 1
    QString identity; // the set's identity and the gauge's reference when recorded
    QString gaugeRef;
    QDate calibrated;
    QString recordedAt; // kept by the save: UTC, the station (lock reference) and login of the workstation
    QString station;
    QString login;
    QString technician;
    QString laboratory; // empty: in house
    QString certificateNo;
    QString procedure;
    std::optional<double> temperature; // degrees C
    std::optional<double> humidity;    // relative, %
    QString notes;
    QList<TestPoint> points;
    QList<MasterUse> masters;
    std::optional<CalResult> chosen; // the result of a record without points
    RecordResults results;           // computed by the save; as stored when read
    std::optional<qint64> supersedes;
    std::optional<qint64> supersededBy; // read only
    double useAtCalibration = 0;        // the slot's use count when recorded (kept by the save)
    std::optional<CertificateInfo> certificate;
};

// The certificate files the program takes: told by their first bytes, never by their name.
inline constexpr qint64 kLargestCertificate = 20 * 1024 * 1024;
// The kind of file these first bytes (at least 8) begin: "pdf", "png", "jpeg", "tiff"; nothing for anything else.
std::optional<QString> certificateKindOf(const QByteArray& firstBytes);

// A certificate file checked and ready to store: its kind, size and SHA-256, read from path in parts (never whole).
struct CertificateFile {
    QString path;
    CertificateInfo info;
};
// Refused (with a message naming the file) when it cannot be read, is not a PDF, PNG, JPEG or TIFF, or is larger
// than kLargestCertificate.
Result<CertificateFile> checkCertificateFile(const QString& path);

// Stores a new record in one write transaction: the record, its points and masters, the certificate file (read from
// certificate.path again and checked to be what was checked), the History entries (one for the record, and, when the
// result as left is Pass, the slot's calibration date and use count at calibration as a stamp writes them), all or
// nothing. Under the set's cooperative lock: refused with "Record In Use by X Please try Later" when another
// workstation holds the set. Refused, with nothing written, when the date is after today or invalid, a point is
// wrong, no result is computed or chosen, the set or the gauge reference in its slot has gone or changed, a master
// is missing, is the gauge itself, is ambiguous, or was overdue or failed on the calibration date (the message names
// the master and why), or the record superseded is not this gauge's or was superseded already. On success the record
// holds its key, results and everything the save kept.
Outcome saveRecord(const RegisterConnection& connection, CalibrationRecord& record,
                   const std::optional<CertificateFile>& certificate, const QDate& today,
                   const history::Clock& clock = history::systemClock());

// Adds the certificate file to a stored record that has none (once; a History entry says so).
Outcome attachCertificate(const RegisterConnection& connection, qint64 record, const CertificateFile& certificate,
                          const history::Clock& clock = history::systemClock());

// Writes the stored certificate's bytes to out, a part at a time, and checks them against the stored size and
// SHA-256 (a mismatch is a problem that says the stored file is damaged).
Outcome writeCertificate(const RegisterConnection& connection, qint64 record, QIODevice& out);

// One line of a gauge's records list.
struct RecordLine {
    qint64 key = 0;
    QDate calibrated;
    RecordResults results;
    QString technician;
    QString laboratory;
    QString certificateNo;
    bool hasCertificate = false;
    std::optional<qint64> supersedes;
    std::optional<qint64> supersededBy;
    QString gaugeRef;
    QString identity;
};

// Every record of one slot of a set, newest first (by the order stored).
Result<QList<RecordLine>> recordsOf(const RegisterConnection& connection, qint64 set, int slot);
// One record whole: points, masters and certificate information.
Result<CalibrationRecord> readRecord(const RegisterConnection& connection, qint64 key);
// The record that counts for the slot: the newest not superseded; nothing when it has none.
Result<std::optional<CalibrationRecord>> countingRecord(const RegisterConnection& connection, qint64 set, int slot);

// Where an individual gauge is found by its reference (ignoring ASCII letter case), in any slot of any set.
struct GaugeAt {
    qint64 set = 0;
    int slot = 0;
    QString identity;
    QString gaugeRef; // as stored
};
Result<QList<GaugeAt>> gaugesWithReference(const RegisterConnection& connection, const QString& reference);

// A link of the chain above a gauge: a master of its counting record, with that master's own counting record and
// due date; depth 1 for the gauge's own masters, 2 for theirs, ... An outside standard ends its branch.
struct MasterLink {
    int depth = 1;
    MasterUse master;                       // as the record that used it keeps it
    std::optional<RecordLine> masterRecord; // the master's counting record now (none: outside, or none kept)
    std::optional<QDate> masterDue;         // the master's due date from its plan now
};
// The chain above the slot, depth first, each master once.
Result<QList<MasterLink>> mastersChain(const RegisterConnection& connection, qint64 set, int slot, const QDate& today);

// Every record that used the slot's gauge as a master, calibrated on or after from, newest first.
Result<QList<RecordLine>> calibratedWith(const RegisterConnection& connection, qint64 set, int slot, const QDate& from);

// The shop's name for certificates: one setting of the whole register (empty until set).
Result<QString> shopName(const RegisterConnection& connection);
Outcome storeShopName(const RegisterConnection& connection, const QString& name);

} // namespace corvane
