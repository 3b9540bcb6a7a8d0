// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"
#include "registers/RegisterViews.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <memory>

namespace corvane::test {

// A register window's views on one workstation, without the window's other controls; problems are told through
// dialogs.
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
