// SPDX-License-Identifier: MIT
#pragma once

// A file that appears only whole: built under a temporary name of its own beside where it goes, and put in place by
// a rename that never replaces what is there. A command removes only what it made itself.

#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace corvane {

// The most bytes a file name may have on the file systems the program runs on.
inline constexpr int kMaxNameBytes = 255;

// name cut short, at a character's end, so that its file-system form takes at most bytes bytes.
QString nameWithin(const QString& name, int bytes);

class BuildFile {
public:
    enum class Placed {
        Yes,
        TargetExists, // a file of the final name is there: nothing was replaced
    };

    // Creates a new, empty file for one that will go to target: in target's folder, named after target (cut short
    // so that the name and a journal's "-journal" beside it stay within the file system's limit) with
    // ".corvane-new-" and eight hexadecimal digits after it. Made exclusively, never over any file, and locked while
    // this object lives, so that removeAbandonedBuilds() can tell it from one whose maker is gone (a kill leaves the
    // file, but no lock outlives its process). The system's reason when it cannot be made.
    static Result<std::unique_ptr<BuildFile>> create(const QString& target);

    // Removes the file and a "-journal" beside it, unless it was put in place.
    ~BuildFile();
    BuildFile(const BuildFile&) = delete;
    BuildFile& operator=(const BuildFile&) = delete;

    const QString& path() const { return m_path; }

    // Writes bytes to the file, all of them, and flushes them to the disk; the system's reason when not.
    Outcome write(const QByteArray& bytes);

    // Puts the file in place at target (in the same folder), never over a file that is there; the system's reason
    // when it failed otherwise. Its folder is flushed, so a placed file stays placed after a power cut.
    Result<Placed> place(const QString& target);

private:
    BuildFile(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}

    QString m_path;
    int m_descriptor = -1;
    bool m_placed = false;
};

// Puts bytes into a new file at the first free name of names (all in one folder), never over a file that is there,
// and only whole. The name used; the reason when none could be written.
Result<QString> writeNewFile(const QStringList& names, const QByteArray& bytes);

// Removes the builds for each of targets (files named as create() names them, beside the target, and a journal
// beside them) whose maker has gone: no process holds the build's lock. A build that is going on, here or on another
// machine whose file system passes such locks on, is never touched; nor is any other file.
void removeAbandonedBuilds(const QStringList& targets);

} // namespace corvane
