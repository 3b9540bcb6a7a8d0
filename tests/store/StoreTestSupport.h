// SPDX-License-Identifier: MIT
#pragma once

#include "common/RawDb.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "store/RegisterPrompt.h"
#include "store/RegisterViews.h"

#include <QByteArray>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QVariant>
#include <memory>

namespace corvane::test {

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
