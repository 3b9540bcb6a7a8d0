// SPDX-License-Identifier: MIT
#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

namespace corvane::test {

// Direct SQL on a register (a file or a connection line), as another program would see it: for setting up rows and
// looking at what was stored. Its own connection, with the engine's settings, in autocommit, so that it never holds
// a lock between statements.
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

} // namespace corvane::test
