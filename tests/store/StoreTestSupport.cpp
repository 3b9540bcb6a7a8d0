// SPDX-License-Identifier: MIT
#include "StoreTestSupport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <atomic>

namespace corvane::test {

// Resolves the register path from the home's settings and creates an empty register there. If
// creation fails, qFatal ends the whole test process, so a caller never receives a path without a
// register behind it.
QString newRegister(const TestHome& home) {
    const QString path = home.files().ResolveDatabasePath();
    const Outcome created = createRegister(path);
    if (!created.ok())
        qFatal("cannot create a register: %s", qPrintable(created.error));
    return path;
}

// A file that cannot be opened, including a missing one, gives an empty array, so a missing file
// and an empty file compare equal.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {
// Inserts one row per identity, all in one transaction, pairing each id with the lock at the same
// index; ids past the end of locks get a null Lock. For example, ids {J-2, J-1} with locks {A}
// store J-2 with A and J-1 with null. The table and id field are spliced into the SQL text, while
// the values are bound.
void addRows(const QString& path, const QString& table, const QString& idField, const QStringList& ids,
             const QStringList& locks) {
    RawDb raw(path);
    raw.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < ids.size(); ++i) {
        raw.exec(QStringLiteral("INSERT INTO %1 (%2, Lock) VALUES (?, ?)").arg(table, idField),
                 {ids.at(i), i < locks.size() ? QVariant(locks.at(i)) : QVariant()});
    }
    raw.exec(QStringLiteral("COMMIT"));
}
} // namespace

void addGauges(const QString& path, const QStringList& ids, const QStringList& locks) {
    addRows(path, QStringLiteral("Gauges"), QStringLiteral("GaugeID"), ids, locks);
}

void addJigs(const QString& path, const QStringList& ids, const QStringList& locks) {
    addRows(path, QStringLiteral("Jigs"), QStringLiteral("JigID"), ids, locks);
}

QString lockOf(const QString& path, const QString& table, const QString& id) {
    RawDb raw(path);
    // Any table name other than "Gauges" is read through JigID.
    const QString idField = table == QLatin1String("Gauges") ? QStringLiteral("GaugeID") : QStringLiteral("JigID");
    // A missing row or a null Lock both come back as an empty string.
    return raw.scalar(QStringLiteral("SELECT Lock FROM %1 WHERE %2 = ?").arg(table, idField), {id}).toString();
}

WindowViews::WindowViews(const TableInfo& table, const QString& path_, const QString& reference_, Dialogs& dialogs)
    : path(path_), reference(reference_), window(std::make_unique<QWidget>()) {
    // Both the field and the views are parented to window, so they are destroyed with the
    // unique_ptr and the raw pointers below are valid only while window lives.
    txtId = new QLineEdit(window.get());
    views = new RegisterViews(table, txtId, window.get(), problemTeller(dialogs));
    display = views->display;
    finder = views->finder;
    lock = views->lock;
    txtLock = views->txtLock;
    txtLockedRecordID = views->txtLockedRecordID;
    // Points at the object that views returns by reference, so it shares the views' lifetime.
    locks = &views->locks();
}

// Leaves the location first and then reopens it with the reference, in this order.
void WindowViews::activate() {
    views->leaveFor(path);
    views->reopen(path, reference);
}

} // namespace corvane::test
