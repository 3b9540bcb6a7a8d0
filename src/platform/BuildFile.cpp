// SPDX-License-Identifier: MIT
#include "platform/BuildFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::BuildFile", text);
}

const QString kBuildMark = QStringLiteral(".corvane-new-");
const QString kJournal = QStringLiteral("-journal");
// ".corvane-new-" and eight digits; "-journal" after that, as SQLite names a journal.
constexpr int kMarkBytes = 13 + 8;
constexpr int kJournalBytes = 8;

// The byte of a build file its maker locks while it builds: far past any byte SQLite locks (from 1 GiB on) and past
// any file the program builds, so the lock meets no other.
constexpr off_t kLockByte = off_t(1) << 40;

// How long a build without its lock must have stood still before it counts as abandoned: a maker takes its lock the
// moment after it made the file, and writes into it until it is placed.
constexpr qint64 kAbandonedAfterSeconds = 60;

QByteArray systemName(const QString& path) {
    return QFile::encodeName(path);
}

QString systemReason(int error) {
    return qt_error_string(error);
}

struct flock lockRequest() {
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = kLockByte;
    request.l_len = 1;
    return request;
}

// Flushes the folder's entries, so that a file put in place (or removed) stays so after a power cut.
void flushFolder(const QString& folder) {
    const int descriptor = ::open(systemName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// True only when the file at path is a build nobody makes any more: a regular file that no process holds the build
// lock on and that has not changed for a while. Anything that cannot be told for sure is not abandoned.
bool abandoned(const QString& path) {
    const QByteArray name = systemName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool result = false;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        QDateTime::currentSecsSinceEpoch() - status.st_mtime > kAbandonedAfterSeconds) {
        struct flock request = lockRequest();
        result = ::fcntl(descriptor, F_OFD_GETLK, &request) == 0 && request.l_type == F_UNLCK;
    }
    ::close(descriptor);
    return result;
}

} // namespace

QString nameWithin(const QString& name, int bytes) {
    if (systemName(name).size() <= bytes)
        return name;
    QString cut = name;
    while (!cut.isEmpty() && systemName(cut).size() > bytes) {
        cut.chop(1);
        // Never half a surrogate pair.
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut;
}

Result<std::unique_ptr<BuildFile>> BuildFile::create(const QString& target) {
    const QFileInfo info(target);
    const QString stem = nameWithin(info.fileName(), kMaxNameBytes - kMarkBytes - kJournalBytes);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = info.absoluteDir().absoluteFilePath(
            stem + kBuildMark +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int descriptor =
            ::open(systemName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return Result<std::unique_ptr<BuildFile>>::failure(systemReason(errno));
        }
        // Where the file system has no such locks the build is never taken for abandoned: removeAbandonedBuilds
        // cannot tell either.
        struct flock request = lockRequest();
        ::fcntl(descriptor, F_OFD_SETLK, &request);
        return std::unique_ptr<BuildFile>(new BuildFile(path, descriptor));
    }
    return Result<std::unique_ptr<BuildFile>>::failure(systemReason(EEXIST));
}

BuildFile::~BuildFile() {
    if (!m_placed) {
        ::unlink(systemName(m_path + kJournal).constData());
        ::unlink(systemName(m_path).constData());
    }
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

Outcome BuildFile::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Outcome::failure(systemReason(written < 0 ? errno : ENOSPC));
        done += written;
    }
    if (::fsync(m_descriptor) != 0)
        return Outcome::failure(systemReason(errno));
    return Outcome::success();
}

Result<BuildFile::Placed> BuildFile::place(const QString& target) {
    const QByteArray from = systemName(m_path);
    const QByteArray to = systemName(target);
    int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the exchange-free rename: a second name, which link() never puts over a file, then
        // the temporary one goes.
        result = ::link(from.constData(), to.constData());
        if (result == 0)
            ::unlink(from.constData());
    }
    if (result != 0) {
        const int error = errno;
        if (error == EEXIST)
            return Placed::TargetExists;
        return Result<Placed>::failure(systemReason(error));
    }
    m_placed = true;
    flushFolder(QFileInfo(target).absolutePath());
    return Placed::Yes;
}

Result<QString> writeNewFile(const QStringList& names, const QByteArray& bytes) {
    if (names.isEmpty())
        return Result<QString>::failure({});
    const Result<std::unique_ptr<BuildFile>> file = BuildFile::create(names.constFirst());
    if (!file.ok())
        return file.problem();
    if (const Outcome written = (*file)->write(bytes); !written.ok())
        return written.problem();
    for (const QString& name : names) {
        const Result<BuildFile::Placed> placed = (*file)->place(name);
        if (!placed.ok())
            return placed.problem();
        if (*placed == BuildFile::Placed::Yes)
            return name;
    }
    return Result<QString>::failure(
        tr("every name for it is taken (%1 ... %2)")
            .arg(QDir::toNativeSeparators(names.constFirst()), QFileInfo(names.constLast()).fileName()));
}

void removeAbandonedBuilds(const QString& folder, const QString& prefix) {
    const QDir dir(folder);
    const QString stem = nameWithin(prefix, kMaxNameBytes - kMarkBytes - kJournalBytes);
    const QRegularExpression pattern(
        QStringLiteral("^%1.*%2[0-9a-f]{8}$")
            .arg(QRegularExpression::escape(stem), QRegularExpression::escape(kBuildMark)));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    bool removed = false;
    for (const QString& name : names) {
        const bool journal = name.endsWith(kJournal);
        const QString build = journal ? name.chopped(kJournal.size()) : name;
        if (!pattern.match(build).hasMatch())
            continue;
        const QString path = dir.absoluteFilePath(build);
        if (journal) {
            // A journal whose build is gone serves nothing.
            if (!QFileInfo::exists(path) &&
                QFileInfo(dir.absoluteFilePath(name)).lastModified().secsTo(QDateTime::currentDateTime()) >
                    kAbandonedAfterSeconds) {
                ::unlink(systemName(dir.absoluteFilePath(name)).constData());
                removed = true;
            }
            continue;
        }
        if (abandoned(path)) {
            ::unlink(systemName(path + kJournal).constData());
            ::unlink(systemName(path).constData());
            removed = true;
        }
    }
    if (removed)
        flushFolder(folder);
}

} // namespace corvane
