// SPDX-License-Identifier: MIT
#pragma once

#include "common/RawDb.h"
#include "common/TestHome.h"
#include "store/Register.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVariantMap>

namespace corvane::test {

// Where the registers of a test run live. Files by default; a run under tests/common/with-postgres (which sets
// CORVANE_TEST_POSTGRES) puts each on the test server instead, in a new schema of its own, so that one set of
// tests covers both engines.
bool onServer();
// For a test of what only a register file has (its bytes, its journal, its folder, its backup copies): skipped,
// saying why, when the registers of the run are on the test server.
#define CORVANE_FILE_ONLY()                                                                                            \
    do {                                                                                                               \
        if (corvane::test::onServer())                                                                                 \
            QSKIP("a register file's own behaviour; the registers of this run are on the test server");                \
    } while (false)

// A location for a register that holds nothing yet, which the settings file of home names: a file that does not
// exist in the home folder, or a new, empty schema on the test server.
QString newLocation(const TestHome& home);
// A new, empty register at newLocation(home).
QString newRegister(const TestHome& home);
// The statements that make a register of an older schema version (1 .. 4) at an empty location of the run's kind, as
// that version made it (frozen here: the tables of both engines and the marks that tell the version).
QStringList olderSchema(int version);
// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// One table of a register file as another program sees it: rows put in and values read back with SQL of its own,
// on a connection of its own in autocommit (see RawDb). Rows are named by their identity.
class RegisterFile : public RawDb {
public:
    explicit RegisterFile(const QString& path, const TableInfo& table = gaugesTable());

    const TableInfo& table() const { return m_table; }

    // Rows with these identities (and stamps, where given), stored in the order given, in one transaction.
    void addRows(const QStringList& ids, const QStringList& locks = {});
    // One row with these values by column name.
    void addRow(const QVariantMap& values);
    // One gauge set: its identity, and in slot 1 a reference, use count and clock number, at location "Bay 1".
    void addGaugeSet(const QString& id, const QVariant& gaugeNo1 = {}, const QVariant& use1 = {},
                     const QVariant& clock1 = {}, const QString& lock = {});

    QVariant value(const QString& id, const QString& column);
    // SQL's own test: a typed null and an empty text read alike through QVariant.
    bool isNull(const QString& id, const QString& column);
    QString lockOf(const QString& id);
    void setLock(const QString& id, const QVariant& lock);
    // Blanks every stamp, as Clear Locks would.
    void clearLocks();
    int count();
    // Every identity, in stored order.
    QStringList identities();

private:
    const TableInfo& m_table;
};

// The history of a register as another program reads it: each entry in stored order as
// "Action|TableName|Identity|Field|OldValue|NewValue|ClockNo|Slot|GaugeRef", a null shown as "~"; where, when given,
// is an SQL condition on the History table.
QStringList historyEntries(const QString& location, const QString& where = {});


} // namespace corvane::test
