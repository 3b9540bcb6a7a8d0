// SPDX-License-Identifier: MIT
#pragma once

#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "store/RegisterViews.h"
#include "store/RegisterPrompt.h"

#include <QByteArray>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QVariant>
#include <memory>

namespace corvane::test {

// Direct SQL on a register file, for setting up rows and looking at what was stored. Opens and closes its own
// connection around each call so that it never holds a lock between statements.
class RawDb {
public:
    explicit RawDb(QString path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    QStringList column(const QString& sql, const QVariantList& values = {});
    QSqlDatabase db() const;

private:
    QString m_name;
};

// A new, empty register in the home folder, at the location the settings file names.
QString newRegister(const TestHome& home);
QByteArray fileBytes(const QString& path);

// Gauges rows with these identities (and optional stamps), stored in the order given.
void addGauges(const QString& path, const QStringList& ids, const QStringList& locks = {});
void addJigs(const QString& path, const QStringList& ids, const QStringList& locks = {});
QString lockOf(const QString& path, const QString& table, const QString& id);

// A register window's views on one workstation, without the window's other controls.
struct WindowViews {
    WindowViews(const TableInfo& table, const QString& path, const QString& reference, Dialogs& dialogs);
    // The register window's activation: re-open the views, take the reference, put the lock view back.
    void activate();

    QString path;
    QString reference;
    std::unique_ptr<QWidget> window;
    QLineEdit* txtId;     // display identity field
    RegisterViews* views; // owned by window
    RecordView* display;
    RecordView* finder;
    RecordView* lock;
    QLineEdit* txtLock; // lock view's Lock
    QLineEdit* txtLockedRecordID;
    RecordLocks* locks;
};

} // namespace corvane::test
