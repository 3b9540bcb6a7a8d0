// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace corvane {

class Engine;

// The connection a record view is open on, as the reads and writes beside the view use it (the History's reads, the
// due list's reads and interval store): its name, the register's location, the engine, and the reference whose
// stamp does not stop a write. It is what those take instead of the view, which they needed for nothing else; it
// does not own the connection and is used in the thread that opened it.
class RegisterConnection {
public:
    RegisterConnection(QString name, QString location, const Engine& engine, QString thisLock = {});

    // The connection (not valid while it is not open).
    QSqlDatabase db() const;
    const QString& location() const { return m_location; }
    const Engine& engine() const { return *m_engine; }
    const QString& thisLock() const { return m_thisLock; }

    bool isOpen() const;
    // Why a read or write could not be made while the connection is not open.
    Problem notOpen() const;
    // The engine's error as the user is told it, naming the location.
    Problem problem(const QSqlError& error) const;

private:
    QString m_name;
    QString m_location;
    const Engine* m_engine;
    QString m_thisLock;
};

} // namespace corvane
