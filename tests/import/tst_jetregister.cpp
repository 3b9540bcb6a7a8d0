// SPDX-License-Identifier: MIT
// A real Jet register file imported by the program itself (corvane --copy-register) into the run's kind of register
// (a file, or the test server): every value stored in both tables is compared with what mdb-export, mdbtools' own
// export, reads from the same file, and every source row that is not stored must be among the rows set aside, with
// a reason. The file is register.mdb of the Jet test files: 830 gauge sets whose columns are numbers, currency,
// dates and texts (line breaks, non-ASCII letters, nulls), plus a column the register does not have; 3 jigs.

#include "common/JetTestFiles.h"
#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "platform/TextFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

struct Field {
    QString text;
    bool quoted = false;
};
using Record = QList<Field>;

// The records of a CSV text as mdb-export and the set-aside file write them: a field in double quotes holds inner
// quotes doubled and line breaks as they are; a record ends at an LF or CR LF outside quotes.
QList<Record> parseCsv(const QString& text) {
    QList<Record> records;
    Record record;
    Field field;
    bool inQuotes = false;
    bool begun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c != u'"')
                field.text += c;
            else if (i + 1 < text.size() && text.at(i + 1) == u'"')
                field.text += text.at(++i);
            else
                inQuotes = false;
        } else if (c == u'"') {
            inQuotes = field.quoted = begun = true;
        } else if (c == u',') {
            record << std::exchange(field, {});
            begun = true;
        } else if (c == u'\n') {
            record << std::exchange(field, {});
            records << std::exchange(record, {});
            begun = false;
        } else if (c != u'\r' || i + 1 >= text.size() || text.at(i + 1) != u'\n') {
            field.text += c;
            begun = true;
        }
    }
    if (begun) {
        record << field;
        records << record;
    }
    return records;
}

// mdb-export's null: an empty field out of quotes. (It prints an empty text the same way, so a source that held
// one would show here as a null.)
bool isNull(const Field& field) {
    return !field.quoted && field.text.isEmpty();
}

// Dates with four-digit years: mdb-export's own form has two.
const QString kDateForm = QStringLiteral("%Y-%m-%d %H:%M:%S");

// A table of the Jet file as mdb-export reads it, its header first; in a UTF-8 locale, whose numbers have a point.
QList<Record> exported(const QString& file, const QString& table) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (program.isEmpty())
        qFatal("mdb-export is missing: run scripts/setup (package mdbtools)");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("MDBICONV"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("-D"), kDateForm, QStringLiteral("-T"), kDateForm, file, table});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("mdb-export of %s failed: %s", qPrintable(table), process.readAllStandardError().constData());
    return parseCsv(QString::fromUtf8(process.readAllStandardOutput()));
}

// A number as a text column holds it: plain digits, in its shortest form.
QString numberText(const QString& printed) {
    return QString::number(printed.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// How a stored value differs from the field mdb-export printed for a column of that kind; empty when it does not.
// Numbers are compared as doubles, exactly: the source's decimal and the stored value must be the same double, so
// no rounding happened on the way beyond the one a decimal takes to become a double. The register keeps a date
// without its time of day.
QString difference(const Column& column, const Field& field, const QVariant& stored, bool storedNull) {
    const auto shown = [&] {
        return storedNull ? QStringLiteral("null") : QLatin1Char('"') + stored.toString() + QLatin1Char('"');
    };
    if (isNull(field))
        return storedNull ? QString() : QStringLiteral("null in the source, stored %1").arg(shown());
    if (storedNull)
        return QStringLiteral("\"%1\" in the source, stored null").arg(field.text);
    switch (column.kind) {
    case ColumnKind::Text: {
        const QString expected = field.quoted ? field.text : numberText(field.text);
        return stored.toString() == expected ? QString()
                                             : QStringLiteral("\"%1\" in the source, stored %2").arg(expected, shown());
    }
    case ColumnKind::Number: {
        bool ok = false;
        const double expected = field.text.toDouble(&ok);
        if (!ok || field.quoted)
            return QStringLiteral("\"%1\" in the source is no number").arg(field.text);
        const double value = stored.toDouble(&ok);
        return ok && value == expected ? QString()
                                       : QStringLiteral("%1 in the source, stored %2")
                                             .arg(QString::number(expected, 'g', 17), QString::number(value, 'g', 17));
    }
    case ColumnKind::Date: {
        // Out of its range mdb-export prints this in place of a date.
        if (field.text.startsWith(QLatin1String("1900-01-00")))
            return QStringLiteral("mdb-export cannot show the source's date (%1)").arg(field.text);
        const QDate expected = QDate::fromString(field.text.left(10), Qt::ISODate);
        if (!expected.isValid())
            return QStringLiteral("\"%1\" in the source is no date").arg(field.text);
        return stored.toDate() == expected
                   ? QString()
                   : QStringLiteral("%1 in the source, stored %2").arg(expected.toString(Qt::ISODate), shown());
    }
    case ColumnKind::Bytes:
        return QStringLiteral("a Jet table has no bytes column");
    }
    return {};
}

struct TableSummary {
    qint64 read = -1;
    qint64 written = -1;
    qint64 setAside = -1;
    QString setAsideFile;
};

// "Gauges: 830 rows read, 830 written, 0 set aside[ in FILE]." of the program's summary.
TableSummary summaryOf(const QString& out, const QString& table) {
    const QRegularExpression line(
        QStringLiteral("^%1: (\\d+) rows read, (\\d+) written, (\\d+) set aside(?: in (.+))?\\.$").arg(table),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(out);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong(),
            match.captured(4)};
}

// Every source row stored with its values, or else set aside with a reason; in the source's order both. What is
// not so, one line each.
QStringList accountFor(const TableInfo& table, const QList<Record>& source, RawDb& db, const QList<Record>& setAside) {
    QStringList faults;
    const Record& header = source.first();
    QList<int> from; // per register column: its column in the source, -1 when the source has none
    for (const Column& column : table.columns) {
        int found = -1;
        for (int i = 0; i < header.size() && found < 0; ++i) {
            if (header.at(i).text.compare(column.name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        from << found;
    }
    const int idColumn = from.at(table.columnIndex(table.idField));
    if (idColumn < 0)
        return {QStringLiteral("the source has no column %1").arg(table.idField)};

    QSqlQuery stored(db.db());
    if (!stored.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table.table, kRowKey)))
        return {QStringLiteral("cannot read %1").arg(table.table)};
    bool storedLeft = stored.next();
    int setAsideAt = 1; // past the set-aside file's header
    // The set-aside file's columns are the source's, then the reason.
    int setAsideId = -1;
    for (int i = 0; !setAside.isEmpty() && i < setAside.first().size(); ++i) {
        if (setAside.first().at(i).text == header.at(idColumn).text)
            setAsideId = i;
    }
    for (qsizetype r = 1; r < source.size(); ++r) {
        const Record& row = source.at(r);
        if (row.size() != header.size()) {
            faults << QStringLiteral("source row %1 has %2 fields").arg(r).arg(row.size());
            continue;
        }
        const Field& id = row.at(idColumn);
        const QString identity = id.quoted ? id.text : numberText(id.text);
        if (storedLeft && stored.value(table.idField).toString() == identity) {
            for (int c = 0; c < table.columns.size(); ++c) {
                const Column& column = table.columns.at(c);
                const int field = stored.record().indexOf(column.name);
                if (column.name == kLockField) {
                    if (!stored.value(field).toString().isEmpty())
                        faults << QStringLiteral("%1 %2: stamped \"%3\"")
                                      .arg(table.table, identity, stored.value(field).toString());
                    continue;
                }
                const QString differs =
                    from.at(c) < 0
                        ? (stored.isNull(field) ? QString()
                                                : QStringLiteral("the source has no such column, stored \"%1\"")
                                                      .arg(stored.value(field).toString()))
                        : difference(column, row.at(from.at(c)), stored.value(field), stored.isNull(field));
                if (!differs.isEmpty())
                    faults << QStringLiteral("%1 %2 %3: %4").arg(table.table, identity, column.name, differs);
            }
            storedLeft = stored.next();
        } else if (setAsideAt < setAside.size() && setAside.at(setAsideAt).value(setAsideId).text == identity) {
            if (setAside.at(setAsideAt).constLast().text.isEmpty())
                faults << QStringLiteral("%1 %2: set aside without a reason").arg(table.table, identity);
            ++setAsideAt;
        } else {
            faults << QStringLiteral("%1 %2 (source row %3): neither stored nor set aside, or out of order")
                          .arg(table.table, identity)
                          .arg(r);
        }
    }
    if (storedLeft)
        faults << QStringLiteral("%1: %2 stored that is not in the source")
                      .arg(table.table, stored.value(table.idField).toString());
    if (setAsideAt < setAside.size())
        faults << QStringLiteral("%1: %2 rows set aside that are not in the source")
                      .arg(table.table)
                      .arg(setAside.size() - setAsideAt);
    return faults;
}

} // namespace

class JetRegisterTest : public QObject {
    Q_OBJECT
private slots:
    void importJetRegister_everyRowStoredAsMdbExportReadsItOrSetAside();
};

void JetRegisterTest::importJetRegister_everyRowStoredAsMdbExportReadsItOrSetAside() {
    CORVANE_NEED_JET_TEST_FILES();
    TestHome home;
    const QString old = home.filePath(QStringLiteral("Old.mdb"));
    QVERIFY(QFile::copy(jetTestFile(QStringLiteral("register.mdb")), old));
    QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray oldBytes = fileBytes(old);
    TestHome target;
    const QString to = newLocation(target);

    QProcess program;
    // The rows a server's register sets aside go to the working directory.
    program.setWorkingDirectory(target.path());
    program.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--home"), home.path(), QStringLiteral("--copy-register"), old, to});
    QVERIFY(program.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && err.isEmpty(),
             qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(program.exitCode()).arg(out, err)));
    QVERIFY2(out.contains(QLatin1String("Columns left out (the register has no such column): ShipPostalCode.")),
             qPrintable(out));
    QCOMPARE(fileBytes(old), oldBytes);

    QStringList faults;
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        const QList<Record> source = exported(old, table->table);
        QVERIFY2(source.size() > 1, qPrintable(table->table));
        const TableSummary summary = summaryOf(out, table->table);
        QVERIFY2(summary.read == source.size() - 1, qPrintable(out));
        RegisterFile stored(to, *table);
        QVERIFY2(summary.written == stored.count(), qPrintable(out));
        QVERIFY2(summary.read == summary.written + summary.setAside, qPrintable(out));
        QList<Record> setAside;
        if (summary.setAside > 0) {
            const QByteArray bytes = fileBytes(summary.setAsideFile);
            QVERIFY2(!bytes.isEmpty(), qPrintable(summary.setAsideFile));
            setAside = parseCsv(textfile::decode(bytes));
            QCOMPARE(setAside.size() - 1, summary.setAside);
        }
        faults << accountFor(*table, source, stored, setAside);
    }
    QVERIFY2(
        faults.isEmpty(),
        qPrintable(QStringLiteral("%1 faults:\n%2").arg(faults.size()).arg(faults.mid(0, 40).join(QLatin1Char('\n')))));
}

QTEST_MAIN(JetRegisterTest)
#include "tst_jetregister.moc"
