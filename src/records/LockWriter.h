// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace corvane {

class RecordView;
enum class LockRule;

// What one conditional write of a row's Lock came to.
struct LockWrite {
    enum class Result { Written, Held, RowGone, Failed } result;
    QString holder; // the Lock found when the write was refused
};

// The writes of the Lock field that the lock protocol (RecordLocks) makes, on the connection of its lock view. The
// test and the write are one conditional statement, so no other workstation can come in between; a stamp and the
// release of the row held before commit together. When the view stands on a row written, it shows the Lock as
// stored afterwards (or, after a refusal, the holder's).
class LockWriter {
public:
    LockWriter(RecordView& view, std::function<void(const Problem&)> tell);

    // One conditional write of Lock on the row with this key.
    LockWrite write(qint64 key, const QString& value, LockRule rule, const QString& reference);
    // Stamps the row with this key with reference if its Lock is empty, and only then, in the same transaction,
    // blanks the stamp on releaseKey if that still is reference: a workstation moves its stamp in one commit.
    LockWrite take(qint64 key, const QString& reference, std::optional<qint64> releaseKey);

private:
    // After a write of value into the row with this key: a refusal is told by who holds the row now, and the view
    // shows the Lock the row holds.
    LockWrite settle(qint64 key, bool written, const QString& value);
    std::optional<QSqlQuery> run(const QString& sql, const QVariantList& values) const;
    void tellEngine(const QSqlError& error) const;

    RecordView& m_view;
    std::function<void(const Problem&)> m_tell;
};

} // namespace corvane
