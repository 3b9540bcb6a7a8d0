// SPDX-License-Identifier: MIT
#include "store/SqliteEngine_p.h"

#include "platform/BuildFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace corvane::sqlite {

namespace {

// The location with its control characters shown as their codes, so that a message can name what is wrong.
QString visibleControls(const QString& location) {
    QString shown;
    for (const QChar c : location) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

// A file's name and SQLite's journal beside it ("-journal" after the name) must fit the file system's limit.
constexpr int kJournalBytes = 8;

} // namespace

std::optional<LocationCheck> fileProblem(const QString& location, FileUse use) {
    const QFileInfo info(location);
    if (location.isEmpty())
        return LocationCheck{Location::Unreadable, tr("No register database location is set.")};
    if (!info.exists() && use == FileUse::Read)
        return LocationCheck{Location::Unreadable, tr("The register database %1 does not exist.").arg(location)};
    if (!info.exists()) {
        // A name nobody means to create a register under is refused before anyone is asked: control characters
        // (a pasted line break, a tab) are invisible in the messages and in every folder listing.
        for (const QChar c : location) {
            if (c.category() == QChar::Other_Control)
                return LocationCheck{Location::Unreadable,
                                     tr("Cannot use %1 as the register database: the name holds control characters "
                                        "(such as a line break or a tab). Set the database path again.")
                                         .arg(visibleControls(location))};
        }
        if (!info.absoluteDir().exists())
            return LocationCheck{Location::Unreadable,
                                 tr("Cannot open the register database %1: its folder does not exist.").arg(location)};
        if (const qsizetype bytes = QFile::encodeName(info.fileName()).size(); bytes > kMaxNameBytes - kJournalBytes)
            return LocationCheck{Location::Unreadable,
                                 tr("No register can be created at %1: its name is %2 bytes long, and with the "
                                    "\"-journal\" of the file that keeps a change until it is whole it would pass the "
                                    "%3 bytes a file name may have. Choose a shorter name.")
                                     .arg(location, QString::number(bytes), QString::number(kMaxNameBytes))};
        // The folder's own write bits first, as for the file below: they also hold for an administrator.
        const QFileInfo folder(info.absolutePath());
        if (!(folder.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) ||
            !folder.isWritable())
            return LocationCheck{Location::Unreadable,
                                 tr("The register database %1 does not exist, and no register can be created there: "
                                    "its folder is read-only.")
                                     .arg(location)};
        return LocationCheck{Location::Missing, tr("The register database %1 does not exist.").arg(location)};
    }
    if (info.isDir())
        return LocationCheck{Location::NotARegister,
                             tr("Cannot open the register database %1: it is a folder, not a file.").arg(location)};
    // A pipe or a device would block the program, or never end; only a regular file is opened.
    if (!info.isFile())
        return LocationCheck{Location::NotARegister,
                             tr("Cannot open the register database %1: it is not a regular file (a pipe, a socket or "
                                "a device). It has not been changed.")
                                 .arg(location)};
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return LocationCheck{Location::Unreadable,
                             tr("Cannot read the register database %1: %2").arg(location, file.errorString())};
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    file.close();

    const auto notARegister = [&](const QString& why) {
        return LocationCheck{Location::NotARegister, tr("Cannot open the register database %1: %2").arg(location, why)};
    };
    if (size == 0)
        return notARegister(tr("the file is empty, not a Corvane Control register."));
    if (header.mid(4, 15) == "Standard Jet DB" || header.mid(4, 15) == "Standard ACE DB") {
        // What the import can make of it is the import's to say (see olderRegisterAdvice).
        LocationCheck older = notARegister(tr("the file is a database of an older format (Jet .mdb), not a Corvane "
                                              "Control register. It has not been changed."));
        older.olderFormat = true;
        return older;
    }
    if (!header.startsWith(QByteArray("SQLite format 3", 16)))
        return notARegister(tr("the file is not a Corvane Control register. It has not been changed."));
    if (header.size() < 100)
        return notARegister(tr("the file is damaged or incomplete (truncated)."));
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const qint64 pageSize = qFromBigEndian<quint16>(bytes + 16);
    if (pageSize != 1 && (pageSize < 512 || (pageSize & (pageSize - 1)) != 0))
        return notARegister(tr("the file is damaged (its header is not valid)."));
    // Only a file marked as a register is ever opened for writing: another program's database is never touched.
    if (qFromBigEndian<quint32>(bytes + 68) != static_cast<quint32>(kApplicationId))
        return notARegister(tr("the file is a database of another program, not a Corvane Control register. It has "
                               "not been changed."));
    // Whether the file is whole is decided under SQLite's own lock (see probe): read here, a file that another
    // workstation is extending at this moment would look truncated.
    if (use == FileUse::Read)
        return std::nullopt;

    // The file's own write bits first: they also hold for an administrator, for whom every file is writable.
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(info.permissions() & anyWrite) || !info.isWritable())
        return LocationCheck{
            Location::Unreadable,
            tr("Cannot open the register database %1 for writing: the file is read-only.").arg(location)};
    // The rollback journal is a file beside the database.
    if (!QFileInfo(info.absolutePath()).isWritable())
        return LocationCheck{
            Location::Unreadable,
            tr("Cannot open the register database %1 for writing: its folder is read-only.").arg(location)};
    return std::nullopt;
}

namespace {

// True when the file holds every page its header counts. Read inside a read transaction: while it lasts no other
// workstation can be writing the file, so a file being extended is never mistaken for a truncated one.
bool wholeFile(QSqlDatabase& db, const QString& location) {
    QSqlError error;
    if (execSql(db, QStringLiteral("BEGIN")))
        return true; // the statements that follow report what is wrong
    const auto schema = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error);
    const auto pages = scalar(db, QStringLiteral("PRAGMA page_count"), &error);
    const auto pageSize = scalar(db, QStringLiteral("PRAGMA page_size"), &error);
    const qint64 size = QFileInfo(location).size();
    execSql(db, QStringLiteral("ROLLBACK"));
    if (!schema || !pages || !pageSize)
        return true;
    const qint64 bytes = pages->toLongLong() * pageSize->toLongLong();
    return size >= bytes && size % pageSize->toLongLong() == 0;
}

} // namespace

Probe probe(QSqlDatabase& db, const QString& location) {
    const auto failed = [&](const QSqlError& error) {
        const int code = primaryCode(error);
        if (code == Busy || code == Locked)
            return Probe{LocationCheck{Location::Unreadable, lockedText(location)}, 0};
        if (code == NotADb)
            return Probe{LocationCheck{Location::NotARegister,
                                       tr("Cannot open the register database %1: the file is not a Corvane Control "
                                          "register. It has not been changed.")
                                           .arg(location)},
                         0};
        if (code == Corrupt)
            return Probe{LocationCheck{Location::NotARegister,
                                       tr("Cannot open the register database %1: the file is damaged (%2).")
                                           .arg(location, error.databaseText())},
                         0};
        return Probe{LocationCheck{Location::Unreadable,
                                   tr("Cannot open the register database %1: %2").arg(location, error.databaseText())},
                     0};
    };
    QSqlError error;
    const auto applicationId = scalar(db, QStringLiteral("PRAGMA application_id"), &error);
    if (!applicationId)
        return failed(error);
    const auto version = scalar(db, QStringLiteral("PRAGMA user_version"), &error);
    if (!version)
        return failed(error);
    const auto tables = scalar(db,
                               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                              "('Gauges', 'Jigs')"),
                               &error);
    if (!tables)
        return failed(error);
    if (applicationId->toInt() != kApplicationId)
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: the file is a database of another "
                                      "program, not a Corvane Control register. It has not been changed.")
                                       .arg(location)},
                     0};
    if (version->toInt() > registerVersion())
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: it was made by a newer version of "
                                      "Corvane Control (register version %2).")
                                       .arg(location, QString::number(version->toInt()))},
                     0};
    if (const auto whole = wholeFile(db, location); !whole)
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: the file is damaged or incomplete "
                                      "(truncated).")
                                       .arg(location)},
                     0};
    if (version->toInt() >= 1 && tables->toInt() != 2)
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: the file is damaged (a register "
                                      "table is missing).")
                                       .arg(location)},
                     0};
    return Probe{std::nullopt, version->toInt()};
}

} // namespace corvane::sqlite
