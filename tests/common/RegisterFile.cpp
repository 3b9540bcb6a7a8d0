// SPDX-License-Identifier: MIT
#include "common/RegisterFile.h"

#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <atomic>

namespace corvane::test {

namespace {

QString serverLine() {
    return qEnvironmentVariable("CORVANE_TEST_POSTGRES");
}

} // namespace

bool onServer() {
    return !serverLine().isEmpty();
}

QString newLocation(const TestHome& home) {
    if (!onServer())
        return home.files().ResolveDatabasePath();
    // A schema of its own for each register: names unique across the processes of a run.
    static std::atomic<int> counter{0};
    const QString schema = QStringLiteral("register_%1_%2_%3")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QDateTime::currentMSecsSinceEpoch())
                               .arg(++counter);
    RawDb(serverLine()).exec(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    const QString line = serverLine() + QStringLiteral("?options=-c%20search_path%3D") + schema;
    home.write(homefile::kDatabaseLocation, textfile::encode(line) + "\r\n");
    return line;
}

QString newRegister(const TestHome& home) {
    const QString path = newLocation(home);
    const Outcome created = createRegister(path);
    if (!created.ok())
        qFatal("cannot create a register: %s", qPrintable(created.error));
    return path;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RegisterFile::RegisterFile(const QString& path, const TableInfo& table) : RawDb(path), m_table(table) {}

void RegisterFile::addRows(const QStringList& ids, const QStringList& locks) {
    exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < ids.size(); ++i) {
        exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(m_table.table, m_table.idField, kLockField),
             {ids.at(i), i < locks.size() ? QVariant(locks.at(i)) : QVariant()});
    }
    exec(QStringLiteral("COMMIT"));
}

void RegisterFile::addRow(const QVariantMap& values) {
    QStringList marks;
    marks.fill(QStringLiteral("?"), values.size());
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
             .arg(m_table.table, values.keys().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
         values.values());
}

void RegisterFile::addGaugeSet(const QString& id, const QVariant& gaugeNo1, const QVariant& use1,
                               const QVariant& clock1, const QString& lock) {
    if (&m_table != &gaugesTable())
        qFatal("addGaugeSet on the %s table", qPrintable(m_table.table));
    addRow({{QStringLiteral("GaugeID"), id},
            {gaugeSlotColumn("GaugeNo", 0), gaugeNo1},
            {gaugeSlotColumn("Use", 0), use1},
            {gaugeSlotColumn("ClockNo", 0), clock1},
            {gaugeSlotColumn("Loc", 0), QStringLiteral("Bay 1")},
            {kLockField, lock}});
}

QVariant RegisterFile::value(const QString& id, const QString& column) {
    return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, m_table.table, m_table.idField), {id});
}

bool RegisterFile::isNull(const QString& id, const QString& column) {
    return scalar(QStringLiteral("SELECT %1 IS NULL FROM %2 WHERE %3 = ?").arg(column, m_table.table, m_table.idField),
                  {id})
        .toBool();
}

QString RegisterFile::lockOf(const QString& id) {
    return value(id, kLockField).toString();
}

void RegisterFile::setLock(const QString& id, const QVariant& lock) {
    exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(m_table.table, kLockField, m_table.idField),
         {lock, id});
}

void RegisterFile::clearLocks() {
    exec(QStringLiteral("UPDATE %1 SET %2 = ''").arg(m_table.table, kLockField));
}

int RegisterFile::count() {
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(m_table.table)).toInt();
}

QStringList RegisterFile::identities() {
    return column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(m_table.idField, m_table.table, kRowKey));
}

QStringList historyEntries(const QString& location, const QString& where) {
    const QStringList columns{QStringLiteral("Action"),   QStringLiteral("TableName"), QStringLiteral("Identity"),
                              QStringLiteral("Field"),    QStringLiteral("OldValue"),  QStringLiteral("NewValue"),
                              QStringLiteral("ClockNo"),  QStringLiteral("Slot"),      QStringLiteral("GaugeRef")};
    QStringList shown;
    for (const QString& column : columns)
        shown << QStringLiteral("coalesce(CAST(%1 AS text), '~')").arg(column);
    return RawDb(location).column(QStringLiteral("SELECT %1 FROM History %2 ORDER BY RowKey")
                                      .arg(shown.join(QStringLiteral(" || '|' || ")),
                                           where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where));
}

} // namespace corvane::test
