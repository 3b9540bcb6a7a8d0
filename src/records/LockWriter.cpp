// SPDX-License-Identifier: MIT
#include "records/LockWriter.h"

#include "store/Engine.h"
#include "records/RecordView.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace corvane {

// The view is held by reference and must outlive the writer. tell may be empty.
LockWriter::LockWriter(RecordView& view, std::function<void(const Problem&)> tell)
    : m_view(view), m_tell(std::move(tell)) {}

// Without a tell function, the problem goes to qWarning instead.
void LockWriter::tellEngine(const QSqlError& error) const {
    const Problem problem = engineFor(m_view.databaseName()).problem(error, m_view.databaseName());
    if (m_tell)
        m_tell(problem);
    else
        qWarning("LockWriter: %s", qPrintable(problem.text));
}

std::optional<QSqlQuery> LockWriter::run(const QString& sql, const QVariantList& values) const {
    // An engine error is reported through tellEngine, and an empty optional comes back.
    return runStatement(m_view.connection(), sql, values, [this](const QSqlError& error) { tellEngine(error); });
}

LockWrite LockWriter::write(qint64 key, const QString& value, LockRule rule, const QString& reference) {
    if (!m_view.isOpen())
        return {LockWrite::Result::Failed, {}};
    QVariantList values{nonNullText(value), key};
    // OnlyIfFree's condition needs only the value and key; the other rules bind reference as a
    // third placeholder for lockCondition.
    if (rule != LockRule::OnlyIfFree)
        values << nonNullText(reference);
    bool written = false;
    {
        // The query lives in its own scope, so it is finished before settle runs its own
        // statement.
        const std::optional<QSqlQuery> query = run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4")
                                                       .arg(m_view.tableInfo().table, kLockField, kRowKey,
                                                            engineFor(m_view.databaseName()).lockCondition(rule)),
                                                   values);
        if (!query)
            return {LockWrite::Result::Failed, {}};
        // Exactly one row affected means the condition held. Zero rows means the write was refused
        // or the row is gone, which settle tells apart.
        written = query->numRowsAffected() == 1;
    }
    return settle(key, written, value);
}

LockWrite LockWriter::take(qint64 key, const QString& reference, std::optional<qint64> releaseKey) {
    if (!m_view.isOpen())
        return {LockWrite::Result::Failed, {}};
    const Engine& engine = engineFor(m_view.databaseName());
    const QString& table = m_view.tableInfo().table;
    // Taking the row already held is no release, so its stamp is not blanked right after being
    // written.
    const bool releasing = releaseKey && *releaseKey != key;
    bool written = false;
    const bool committed = inWriteTransaction(
        m_view.connection(), engine,
        [&] {
            // The test and the stamp are this one statement: of two workstations only one can find the Lock empty.
            {
                const std::optional<QSqlQuery> stamp =
                    run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4")
                            .arg(table, kLockField, kRowKey, engine.lockCondition(LockRule::OnlyIfFree)),
                        {nonNullText(reference), key});
                if (!stamp)
                    return false;
                written = stamp->numRowsAffected() == 1;
            }
            // A refused stamp writes nothing, and no release is tried.
            if (!written || !releasing)
                return true;
            // The release blanks the row only while it still holds reference, so another
            // workstation's stamp is never cleared.
            return run(QStringLiteral("UPDATE %1 SET %2 = '' WHERE %3 = ? AND %4")
                           .arg(table, kLockField, kRowKey, engine.lockCondition(LockRule::OnlyIfHeldBy)),
                       {*releaseKey, nonNullText(reference)})
                .has_value();
        },
        [this](const QSqlError& error) { tellEngine(error); });
    if (!committed)
        return {LockWrite::Result::Failed, {}};
    // The view is updated only if it stands on the released row and still shows this reference.
    if (written && releasing && m_view.currentKey() == releaseKey && m_view.value(kLockField).toString() == reference)
        m_view.showStoredLock(*releaseKey, QStringLiteral(""));
    return settle(key, written, reference);
}

LockWrite LockWriter::settle(qint64 key, bool written, const QString& value) {
    if (written) {
        m_view.showStoredLock(key, nonNullText(value));
        return {LockWrite::Result::Written, {}};
    }
    // On a refusal, the Lock is read again to find out why.
    std::optional<QSqlQuery> query =
        run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(kLockField, m_view.tableInfo().table, kRowKey), {key});
    if (!query)
        return {LockWrite::Result::Failed, {}};
    // No row without an error means the row is gone. An error means the read itself failed.
    if (!query->next()) {
        if (query->lastError().isValid()) {
            tellEngine(query->lastError());
            return {LockWrite::Result::Failed, {}};
        }
        return {LockWrite::Result::RowGone, {}};
    }
    const QVariant holder = query->value(0);
    // The holder may be empty when the row was freed between the update and this read, yet it is
    // still reported as Held.
    m_view.showStoredLock(key, holder);
    return {LockWrite::Result::Held, holder.toString()};
}

} // namespace corvane
