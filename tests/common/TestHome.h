// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HomeFiles.h"
#include "platform/Shell.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <thread>

namespace corvane::test {

// A temporary home folder with its files, removed at the end of the test.
class TestHome {
public:
    TestHome();
    const QString& path() const { return m_path; }
    HomeFiles files() const { return HomeFiles(m_path); }
    QString filePath(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A named pipe (FIFO) at path, where a file is expected. Opening it waits for the other end, so a reader that opens it
// would hang the test: a writer here answers every reader that does with the line "fed\r\n" (the sign that the
// pipe was read) and an end of file. Removed at the end of the test.
class NamedPipe {
public:
    explicit NamedPipe(QString path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    // True while a named pipe is still there (nothing took its place).
    bool isThere() const;

private:
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_feeder;
};

// One workstation: its own home folder and lock reference, pointing at a shared database file.
class Workstation {
public:
    Workstation(const QString& lockReference, const QString& databasePath);
    TestHome home;
    HomeFiles files() const { return home.files(); }
};

// The main window as the other windows see it: records title states and help topics.
class FakeShell final : public Shell {
public:
    explicit FakeShell(QString home) : m_home(std::move(home)) {}
    QString homeFolder() const override { return m_home; }
    void setTitleEnabled(MenuTitle title, bool enabled) override { m_enabled[title] = enabled; }
    bool isTitleEnabled(MenuTitle title) const override {
        const auto it = m_enabled.find(title);
        return it == m_enabled.end() || it->second;
    }
    void showHelpTopic(const QString& marker) override { helpTopics << marker; }
    bool firstTime(const QString& what) override {
        if (m_askedAbout.contains(what))
            return false;
        m_askedAbout << what;
        return true;
    }

    void recordCalibration(qint64 set, int slot) override {
        calibrationWindows << QStringLiteral("record %1/%2").arg(set).arg(slot);
    }
    void supersedeCalibration(qint64 record) override {
        calibrationWindows << QStringLiteral("supersede %1").arg(record);
    }
    void showCalibrationRecords(qint64 set, int slot) override {
        calibrationWindows << QStringLiteral("records %1/%2").arg(set).arg(slot);
    }

    QStringList helpTopics;
    // The calibration windows asked for, in order: "record SET/SLOT", "supersede RECORD", "records SET/SLOT".
    QStringList calibrationWindows;

private:
    QString m_home;
    std::map<MenuTitle, bool> m_enabled;
    QStringList m_askedAbout;
};

} // namespace corvane::test
