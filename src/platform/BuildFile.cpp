// SPDX-License-Identifier: MIT
#include "platform/BuildFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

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

QByteArray systemName(const QString& path) {
    return QFile::encodeName(path);
}

QString systemReason(int error) {
    return qt_error_string(error);
}

// The build lock: its maker holds it for writing while it builds; a command that finds a build takes it for reading
// before it removes the build, so a maker that has not locked its file yet cannot lock it any more (and tries another
// name), and a build whose maker holds it is never removed.
struct flock lockRequest(short type) {
    struct flock request {};
    request.l_type = type;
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

// True when the file at path is the file open on descriptor (not one that took its name meanwhile).
bool samePath(int descriptor, const QByteArray& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(descriptor, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes the build at path (and a journal beside it) when nobody builds it any more: a regular file whose build lock
// this process can take. The lock is held until the file is gone, so its maker cannot take it up meanwhile. A build
// whose lock is held, or a file system that has no such locks, leaves the file as it is. True when it was removed.
bool removeIfAbandoned(const QString& path) {
    const QByteArray name = systemName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool removed = false;
    struct stat status {};
    struct flock request = lockRequest(F_RDLCK);
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ::fcntl(descriptor, F_OFD_SETLK, &request) == 0 && samePath(descriptor, name)) {
        ::unlink(systemName(path + kJournal).constData());
        removed = ::unlink(name.constData()) == 0;
    }
    ::close(descriptor);
    return removed;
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
        // Locked before anyone may take it for abandoned. A command removing abandoned builds holds the lock while
        // it removes one: then this file is theirs to remove, and another name is tried. Where the file system has
        // no such locks, nobody can take the lock and no build is ever removed.
        struct flock request = lockRequest(F_WRLCK);
        const bool locked = ::fcntl(descriptor, F_OFD_SETLK, &request) == 0;
        const bool taken = !locked && (errno == EAGAIN || errno == EACCES);
        if (taken || !samePath(descriptor, systemName(path))) {
            ::close(descriptor);
            continue;
        }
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

void removeAbandonedBuilds(const QStringList& targets) {
    // A build's name is its target's name (cut short as create() cuts it), the mark and eight hexadecimal digits.
    static const QRegularExpression buildName(
        QStringLiteral("^(.*)%1[0-9a-f]{8}(%2)?$")
            .arg(QRegularExpression::escape(kBuildMark), QRegularExpression::escape(kJournal)));
    QHash<QString, QSet<QString>> stems; // by folder
    for (const QString& target : targets) {
        const QFileInfo info(target);
        stems[info.absolutePath()].insert(nameWithin(info.fileName(), kMaxNameBytes - kMarkBytes - kJournalBytes));
    }
    for (auto folder = stems.cbegin(); folder != stems.cend(); ++folder) {
        const QDir dir(folder.key());
        bool removed = false;
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            const QRegularExpressionMatch match = buildName.match(name);
            if (!match.hasMatch() || !folder->contains(match.captured(1)))
                continue;
            if (match.hasCaptured(2)) {
                // A journal without its build serves nothing; left there, it would be rolled into a new build that
                // took the same name.
                const QString build = dir.absoluteFilePath(name.chopped(kJournal.size()));
                if (!QFileInfo::exists(build))
                    removed = ::unlink(systemName(dir.absoluteFilePath(name)).constData()) == 0 || removed;
                continue;
            }
            removed = removeIfAbandoned(dir.absoluteFilePath(name)) || removed;
        }
        if (removed)
            flushFolder(folder.key());
    }
}

} // namespace corvane
