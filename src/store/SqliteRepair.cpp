// SPDX-License-Identifier: MIT
#include "store/CertificateCheck_p.h"
#include "store/RegisterSalvage.h"
#include "store/SqliteEngine_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtEndian>
#include <algorithm>
#include <filesystem>
#include <tuple>

namespace corvane::sqlite {

namespace {

QString backupName(const QString& location) {
    const QString base = location + QStringLiteral(".backup-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Each repair leaves a copy of the register as it was; only the newest few are kept, a copy costs the register's
// full size.
constexpr int kBackupsKept = 3;

// Removes the backup copies of the register at location beyond the newest kBackupsKept, judged by the time stamp
// (and number) in their names; a journal kept beside a copy goes with it. No other file is touched, and a copy that
// cannot be removed stays: that is no reason to call the repair failed.
void pruneBackups(const QString& location) {
    const QFileInfo info(location);
    const QDir folder(info.absolutePath());
    const QRegularExpression pattern(
        QStringLiteral("^%1\\.backup-(\\d{8}-\\d{6})(?:-(\\d+))?$").arg(QRegularExpression::escape(info.fileName())));
    struct Backup {
        QString stamp;
        qint64 number;
        QString name;
    };
    std::vector<Backup> backups;
    const QStringList names =
        folder.entryList({info.fileName() + QStringLiteral(".backup-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            backups.push_back({match.captured(1), match.hasCaptured(2) ? match.captured(2).toLongLong() : 1, name});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number); // newest first
    });
    for (std::size_t i = kBackupsKept; i < backups.size(); ++i) {
        QFile::remove(folder.filePath(backups[i].name + QStringLiteral("-journal")));
        QFile::remove(folder.filePath(backups[i].name));
    }
}

QString backupLines(const QString& backup) {
    return tr("The register as it was before the repair is kept as %1.\nOnly the newest %2 such copies are kept; "
              "older ones are removed.")
        .arg(backup, QString::number(kBackupsKept));
}

std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// The damaged file kept under the backup name: a second name for it where the file system has them (instant, and
// the file's locks stay in force, which closing any handle on it would give up), a copy where it has not.
bool keepAsBackup(const QString& location, const QString& backup) {
    std::error_code error;
    std::filesystem::create_hard_link(filePath(location), filePath(backup), error);
    return !error || QFile::copy(location, backup);
}

// What the file's header says, read without SQLite: whether it carries a register's application id, whatever else
// is wrong with it, and its schema version.
struct RegisterHeader {
    bool ours = false;
    int version = 0;
};

RegisterHeader readHeader(const QString& location) {
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3", 16)))
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    return {qFromBigEndian<quint32>(bytes + 68) == static_cast<quint32>(kApplicationId),
            qFromBigEndian<qint32>(bytes + 60)};
}

enum class Soundness { Sound, Damaged, Locked };

Soundness soundness(const QString& location) {
    const QString name = newConnectionName("soundness");
    Soundness result = Soundness::Damaged;
    if (!openRaw(name, location, "rw")) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA integrity_check(1)")) && query.next()) {
            if (query.value(0).toString() == QLatin1String("ok"))
                result = Soundness::Sound;
        } else if (const int code = primaryCode(query.lastError()); code == Busy || code == Locked) {
            result = Soundness::Locked;
        }
    }
    dropConnection(name);
    return result;
}

// The certificate check on db, in a write transaction of its own.
std::optional<QSqlError> checkCertificates(const QSqlDatabase& db, const QString& station, CertificateCheck* check) {
    std::optional<QSqlError> error;
    inWriteTransaction(
        db, engineOf(db), [&] { return !(error = setAsideDamagedCertificates(db, station, check)); },
        [&error](const QSqlError& failed) { error = failed; });
    return error;
}

// The calibration records' tables by what they hold, as the closing message names them.
QString calibrationTableName(const TableInfo* table) {
    if (table == &calRecordsTable())
        return tr("Calibration records");
    if (table == &calPointsTable())
        return tr("Test points");
    if (table == &calMastersTable())
        return tr("Masters of calibration records");
    if (table == &calCertificatesTable())
        return tr("Certificate files");
    if (table == &certificatePartsTable())
        return tr("Parts of certificate files");
    return tr("Register settings");
}

// What came back of a calibration records' table, as the closing message says it; a loss goes into problems too.
QString calibrationLine(const SalvagedTable& table, QList<RepairProblem>* problems) {
    const QString name = calibrationTableName(table.table);
    const QString lost = table.lost ? QString::number(*table.lost) : tr("not known");
    if (!table.lost)
        *problems << RepairProblem{
            Corrupt, tr("%1: some rows could not be read and are lost; how many is not known.").arg(name)};
    else if (*table.lost > 0)
        *problems << RepairProblem{Corrupt, tr("%1: %2 of %3 could not be recovered and are lost.")
                                                .arg(name)
                                                .arg(*table.lost)
                                                .arg(table.recovered + *table.lost)};
    return tr("%1 recovered: %2, lost: %3.").arg(name).arg(table.recovered).arg(lost);
}

// What came back of each table, as the closing message says it; what a register table lost goes into problems too.
QStringList salvageLines(const QList<SalvagedTable>& tables, QList<RepairProblem>* problems) {
    QStringList lines;
    for (const SalvagedTable& table : tables) {
        // A register without calibration records is not told of their tables.
        if (calibrationTables().contains(table.table)) {
            if (table.recovered > 0 || table.lost != 0)
                lines << calibrationLine(table, problems);
            continue;
        }
        if (table.table == &historyTable()) {
            // The history is kept as far as it can be read; what it lost is said, and is no reason to fail.
            const QString lost = table.lost ? QString::number(*table.lost) : tr("not known");
            lines << tr("History entries recovered: %1, lost: %2.").arg(table.recovered).arg(lost);
            continue;
        }
        const bool gauges = table.table == &gaugesTable();
        const QString lost = table.lost ? QString::number(*table.lost) : tr("not known");
        lines << (gauges ? tr("Gauge sets recovered: %1, lost: %2.") : tr("Jigs recovered: %1, lost: %2."))
                     .arg(table.recovered)
                     .arg(lost);
        if (!table.lost) {
            *problems << RepairProblem{Corrupt,
                                       gauges ? tr("Some gauge sets could not be read and are lost; how many is not "
                                                   "known.")
                                              : tr("Some jigs could not be read and are lost; how many is not known.")};
        } else if (*table.lost > 0) {
            *problems << RepairProblem{Corrupt, (gauges ? tr("%1 of %2 gauge sets could not be recovered and are lost.")
                                                        : tr("%1 of %2 jigs could not be recovered and are lost."))
                                                    .arg(*table.lost)
                                                    .arg(table.recovered + *table.lost)};
        }
    }
    return lines;
}

// The rebuilt register at temporary put in the damaged one's place, which is kept under the backup name; why not
// when it cannot be, with the location as it was (temporary is the caller's to remove).
std::optional<QString> putInPlace(const QString& temporary, const QString& location, const QString& backup) {
    if (!keepAsBackup(location, backup))
        return tr("the backup copy %1 cannot be written").arg(backup);
    // A journal still beside the damaged file is one SQLite did not roll back into it. It belongs to the
    // damaged file: beside the new register it would be rolled into that.
    const QString journal = location + QStringLiteral("-journal");
    const QString backupJournal = backup + QStringLiteral("-journal");
    const bool movedJournal = QFileInfo::exists(journal);
    if (movedJournal && !QFile::rename(journal, backupJournal)) {
        QFile::remove(backup);
        return tr("its journal %1 cannot be moved beside the backup copy").arg(journal);
    }
    // One step: every workstation finds either the damaged register or the new one at the location.
    std::error_code renamed;
    std::filesystem::rename(filePath(temporary), filePath(location), renamed);
    if (renamed) {
        if (movedJournal)
            QFile::rename(backupJournal, journal);
        QFile::remove(backup);
        return QString::fromStdString(renamed.message());
    }
    return std::nullopt;
}

} // namespace

RepairReport SqliteEngine::repair(const QString& location, const QString& station) const {
    RepairReport report;
    // Only a file whose header marks it as a register is repaired, however damaged; any other file is left
    // exactly as it is.
    const RegisterHeader header = readHeader(location);
    if (auto problem = fileProblem(location); problem && !(problem->kind == Location::NotARegister && header.ours)) {
        report.refusal = Problem{Problem::Kind::CannotOpen, problem->message, {}};
        report.olderFormat = problem->olderFormat;
        return report;
    }
    if (header.version > registerVersion()) {
        report.refusal = Problem{Problem::Kind::CannotOpen,
                                 tr("Cannot open the register database %1: it was made by a newer version of "
                                    "Corvane Control (register version %2).")
                                     .arg(location, QString::number(header.version)),
                                 {}};
        return report;
    }
    const LocationCheck found = check(location);
    if (found.kind == Location::Unreadable && found.message == lockedText(location)) {
        report.refusal = Problem{Problem::Kind::Engine, found.message, {}};
        return report;
    }
    if (found.kind == Location::Register) {
        switch (soundness(location)) {
        case Soundness::Sound:
            return repairInPlace(location, station);
        case Soundness::Locked:
            report.refusal = Problem{Problem::Kind::Engine, lockedText(location), {}};
            return report;
        case Soundness::Damaged:
            break;
        }
    }
    return rebuild(location, station);
}

// A sound register: a backup copy, then a re-index and a compaction in place.
RepairReport SqliteEngine::repairInPlace(const QString& location, const QString& station) const {
    RepairReport report;
    const QString name = newConnectionName("repair");
    if (const Outcome opened = openRegister(name, location); !opened.ok()) {
        // Told under the repair's own title, as every refusal of a repair.
        report.refusal = Problem{opened.problem().kind, opened.problem().text, {}};
        return report;
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const auto add = [&](const QSqlError& error) {
        report.problems << RepairProblem{error.nativeErrorCode().toInt(), error.databaseText()};
    };

    // The copy is taken under a read transaction, so no workstation can commit halfway through it.
    report.backupPath = backupName(location);
    bool copied = false;
    {
        QSqlQuery read(db);
        if (read.exec(QStringLiteral("BEGIN")) && read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) &&
            read.next()) {
            read.finish();
            copied = QFile::copy(location, report.backupPath);
        }
        read.exec(QStringLiteral("COMMIT"));
    }
    if (!copied) {
        db = QSqlDatabase();
        dropConnection(name);
        report.refusal = Problem{Problem::Kind::Failed,
                                 tr("Cannot write the backup copy %1 beside the register database. The register "
                                    "has not been repaired.")
                                     .arg(report.backupPath),
                                 {}};
        report.backupPath.clear();
        return report;
    }

    // Before the compaction, which then gives back the room of what was set aside.
    CertificateCheck certificates;
    bool statementsFailed = false;
    if (auto failure = checkCertificates(db, station, &certificates)) {
        add(*failure);
        statementsFailed = true;
    }
    for (const QString& statement : {QStringLiteral("REINDEX"), QStringLiteral("VACUUM")}) {
        if (auto failure = execSql(db, statement)) {
            add(*failure);
            statementsFailed = true;
        }
    }
    // What is wrong after a failed re-index or compaction is what the user must hear of.
    if (statementsFailed) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA integrity_check(5)"))) {
            while (query.next()) {
                const QString line = query.value(0).toString();
                if (line != QLatin1String("ok"))
                    report.problems << RepairProblem{Corrupt, line};
            }
        }
    }
    db = QSqlDatabase();
    dropConnection(name);
    QStringList lines = certificateLines(certificates, Corrupt, &report.problems);
    lines << backupLines(report.backupPath);
    report.summary = lines.join(QLatin1Char('\n'));
    pruneBackups(location);
    return report;
}

// A damaged register: every row that can still be read goes into a new register built beside it, which then
// takes its place; the damaged file is kept as the backup copy. Until the new register is in place nothing
// is changed, and the damaged file stays locked against every workstation.
RepairReport SqliteEngine::rebuild(const QString& location, const QString& station) const {
    RepairReport report;
    const auto refuse = [&](const QString& why) {
        report.refusal = Problem{
            Problem::Kind::Failed,
            tr("The register database %1 could not be repaired (%2). It has not been changed.").arg(location, why),
            {}};
        return report;
    };
    RegisterSalvage salvage(location);
    if (auto failure = salvage.lock()) {
        if (failure->code == Busy || failure->code == Locked) {
            report.refusal = Problem{Problem::Kind::Engine, lockedText(location), {}};
            return report;
        }
        return refuse(failure->text);
    }
    const QString temporary = location + QStringLiteral(".repairing-%1").arg(QRandomGenerator::global()->generate());
    if (const Outcome made = create(temporary); !made.ok())
        return refuse(made.problem().text);
    // A register older than the calibration records has none of their tables: nothing of them is lost.
    QList<const TableInfo*> read{&gaugesTable(), &jigsTable(), &historyTable()};
    if (readHeader(location).version >= kCalibrationRecordsVersion)
        read << calibrationTables();
    QList<SalvagedTable> tables;
    if (auto failure = salvage.copyInto(temporary, read, station, &tables)) {
        QFile::remove(temporary);
        return refuse(failure->text);
    }
    // A certificate file's parts came back one by one: what they give together is checked.
    CertificateCheck certificates;
    {
        const QString checking = newConnectionName("repair-certificates");
        std::optional<QSqlError> failure = connect(checking, temporary);
        if (!failure)
            failure = checkCertificates(QSqlDatabase::database(checking, false), station, &certificates);
        dropConnection(checking);
        if (failure) {
            QFile::remove(temporary);
            return refuse(failure->databaseText());
        }
    }

    const QString backup = backupName(location);
    if (auto failed = putInPlace(temporary, location, backup)) {
        QFile::remove(temporary);
        return refuse(*failed);
    }
    salvage.release();

    report.backupPath = backup;
    QStringList lines = salvageLines(tables, &report.problems);
    lines << certificateLines(certificates, Corrupt, &report.problems) << backupLines(backup);
    report.summary = lines.join(QLatin1Char('\n'));
    pruneBackups(location);
    return report;
}

} // namespace corvane::sqlite
