// SPDX-License-Identifier: MIT
#include "common/TestHome.h"

#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::test {

// m_dir is declared before m_path, so the temporary folder exists when its path is read here. A
// folder that could not be made ends the program, as no test could run without a home.
TestHome::TestHome() : m_path(QDir::toNativeSeparators(m_dir.path())) {
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home folder");
}

// Resolved through HomeFiles, the same way the program resolves the names of its home files.
QString TestHome::filePath(const QString& name) const {
    return HomeFiles(m_path).pathOf(name);
}

// A file that cannot be opened, or is written short, ends the program rather than letting a test
// stand on it.
void TestHome::write(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

// A missing or unreadable file reads as empty.
QByteArray TestHome::read(const QString& name) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestHome::exists(const QString& name) const {
    return QFile::exists(filePath(name));
}

// The feeder thread runs until the destructor sets m_stop. Every 20 ms it tries to open the pipe
// for writing. Each reader it finds gets the line, and then an end of file when the write end is
// closed.
NamedPipe::NamedPipe(QString path) : m_path(std::move(path)) {
    const QByteArray name = QFile::encodeName(m_path);
    if (::mkfifo(name.constData(), 0644) != 0)
        qFatal("cannot make a named pipe");
    m_feeder = std::thread([this, name] {
        // A reader gone before the line is written must not end the test with SIGPIPE: the write fails instead.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!m_stop.load()) {
            // Without a reader this open fails at once (ENXIO); with one, it succeeds and lets the reader go on.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                const ssize_t written = ::write(fd, "fed\r\n", 5);
                Q_UNUSED(written);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

// The thread is stopped and joined before the pipe is removed, which can take up to one 20 ms
// pause. Only a pipe is unlinked: a file put in its place stays.
NamedPipe::~NamedPipe() {
    m_stop.store(true);
    m_feeder.join();
    if (isThere())
        ::unlink(QFile::encodeName(m_path).constData());
}

// lstat, so a link standing in the pipe's place is not followed and does not count as the pipe.
bool NamedPipe::isThere() const {
    struct stat status {};
    return ::lstat(QFile::encodeName(m_path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Each home file gets one line ended by CR LF, encoded as the program's text files are.
Workstation::Workstation(const QString& lockReference, const QString& databasePath) {
    home.write(homefile::kLockReference, textfile::encode(lockReference) + "\r\n");
    home.write(homefile::kDatabaseLocation, textfile::encode(databasePath) + "\r\n");
}

} // namespace corvane::test
