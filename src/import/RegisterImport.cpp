// SPDX-License-Identifier: MIT
#include "import/RegisterImport.h"

#include "import/JetFile.h"
#include "platform/BuildFile.h"
#include "platform/CsvText.h"
#include "platform/TextFile.h"
#include "store/Engine.h"
#include "store/History.h"
#include "store/RegisterCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <memory>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::RegisterImport", text);
}

// A word for a POSIX shell: in single quotes, each single quote of it closed, escaped and opened again.
QString shellWord(const QString& word) {
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// How to bring an older register file's records into a new register beside it, ready to be copied into a shell.
QString importAdvice(const QString& location) {
    const QFileInfo old(location);
    const QString suffix = old.suffix().isEmpty() ? QString() : QLatin1Char('.') + old.suffix();
    QString target = old.absoluteDir().absoluteFilePath(old.completeBaseName() + QStringLiteral("-imported") + suffix);
    for (int n = 2; QFileInfo::exists(target) && n < 100; ++n)
        target = old.absoluteDir().absoluteFilePath(
            QStringLiteral("%1-imported-%2%3").arg(old.completeBaseName(), QString::number(n), suffix));
    return tr("To bring its records into a new register file beside it, run\n"
              "    corvane --copy-register %1 %2\n"
              "and then set the Database Path to %3")
        .arg(shellWord(old.absoluteFilePath()), shellWord(target), target);
}

// text as a sentence another follows: ending in a full stop (or its own mark), then a space.
QString sentence(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!trimmed.endsWith(QLatin1Char('.')) && !trimmed.endsWith(QLatin1Char('!')) &&
        !trimmed.endsWith(QLatin1Char('?')))
        trimmed += QLatin1Char('.');
    return trimmed + QLatin1Char(' ');
}

constexpr qint64 kProgressEvery = 10000;

bool isWholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isOtherNumber(const QVariant& value) {
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QString numberText(double number) {
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// A value of the source as a line of the set-aside file shows it: dates in ISO form (with the clock time when there
// is one), numbers in plain decimal form, yes/no as "Yes" or "No", binary data as hexadecimal digits after "0x".
QString shownValue(const QVariant& value) {
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        return when.time() == QTime(0, 0) ? when.date().toString(Qt::ISODate)
                                          : when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    default:
        return isOtherNumber(value) ? numberText(value.toDouble()) : value.toString();
    }
}

// A source value as a reason names it: a text or number as it is, any other by its kind.
QString kindOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return tr("a date");
    case QMetaType::Bool:
        return tr("a yes/no value");
    case QMetaType::QByteArray:
        return tr("binary data");
    default:
        return shownValue(value);
    }
}

// The register's value for a source value in a column; the reason when the column cannot take it.
struct Converted {
    QVariant value;
    QString problem;
};

Converted toText(const Column& column, const QVariant& value) {
    QString text;
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    else if (isWholeNumber(value))
        text = value.toString();
    else if (isOtherNumber(value))
        text = numberText(value.toDouble());
    else
        return {{}, tr("%1 is no text: %2").arg(column.name, kindOf(value))};
    if (text.contains(QChar(0)))
        return {{}, tr("%1 holds a NUL character").arg(column.name)};
    if (column.length > 0 && text.size() > column.length)
        return {{},
                tr("%1 is %2 characters long, longer than the %3 it takes")
                    .arg(column.name, QString::number(text.size()), QString::number(column.length))};
    return {text, {}};
}

Converted toDate(const Column& column, const QVariant& value) {
    QDate date;
    if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QString)
        date = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
    const QString iso = date.isValid() ? date.toString(Qt::ISODate) : QString();
    // The register holds dates of four-digit years.
    if (iso.size() != 10)
        return {{}, tr("%1 is no date: %2").arg(column.name, kindOf(value))};
    return {iso, {}};
}

Converted toNumber(const Column& column, const QVariant& value) {
    double number = 0;
    bool ok = false;
    if (isWholeNumber(value) || isOtherNumber(value))
        number = value.toDouble(&ok);
    else if (value.typeId() == QMetaType::QString)
        number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return {{}, tr("%1 is no number: %2").arg(column.name, kindOf(value))};
    return {number, {}};
}

Converted convert(const Column& column, const QVariant& value) {
    if (value.isNull())
        return {};
    // An empty text in a date or number column is no value.
    if (column.kind != ColumnKind::Text && value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    switch (column.kind) {
    case ColumnKind::Text:
        return toText(column, value);
    case ColumnKind::Date:
        return toDate(column, value);
    case ColumnKind::Number:
        return toNumber(column, value);
    case ColumnKind::Bytes:
        return {};
    }
    return {};
}

// One table of the import: where each of the register's columns comes from, and what is set aside.
struct TableImport {
    const TableInfo* info = nullptr;
    QString sourceName;
    QStringList sourceColumns;
    QList<int> from; // per register column: its column in the source, -1 when the source lacks it
    int lockColumn = -1;
    ImportedTable result;
    CsvTable setAsideTable;
    std::unique_ptr<CsvText> setAside;  // made at the first row set aside
    QHash<QString, QString> identities; // folded identity -> as the first row written spells it

    // The register's row for a source row, or the reasons it cannot take it.
    QVariantList rowFor(const QVariantList& row, QStringList* problems) {
        QVariantList values;
        values.reserve(info->columns.size());
        bool identityRefused = false;
        for (int i = 0; i < info->columns.size(); ++i) {
            const Column& column = info->columns.at(i);
            const int source = from.at(i);
            if (i == lockColumn || source < 0 || source >= row.size()) {
                values << QVariant();
                continue;
            }
            Converted converted = convert(column, row.at(source));
            if (!converted.problem.isEmpty()) {
                *problems << converted.problem;
                identityRefused = identityRefused || i == 0;
            }
            values << std::move(converted.value);
        }
        // An identity the column cannot take has its reason already.
        if (identityRefused)
            return values;
        const QString identity = values.at(0).toString();
        const QString folded = foldedIdentity(identity);
        if (identity.trimmed().isEmpty())
            problems->prepend(tr("no identity (%1 is empty)").arg(info->idField));
        else if (const auto earlier = identities.constFind(folded); earlier != identities.cend())
            problems->prepend(tr("the identity %1 repeats that of an earlier row, %2").arg(identity, *earlier));
        else if (problems->isEmpty())
            identities.insert(folded, identity);
        return values;
    }

    void putAside(const QVariantList& row, const QStringList& problems) {
        if (!setAside) {
            setAsideTable.header = sourceColumns;
            setAsideTable.header << tr("Reason");
            setAsideTable.columns = setAsideTable.header;
            setAside = std::make_unique<CsvText>(setAsideTable);
        }
        QStringList fields;
        fields.reserve(sourceColumns.size() + 1);
        for (int i = 0; i < sourceColumns.size(); ++i)
            fields << shownValue(i < row.size() ? row.at(i) : QVariant());
        fields << problems.join(QStringLiteral("; "));
        setAside->addRow(fields);
        ++result.setAside;
    }
};

// The source's table of that name, compared ignoring letter case; empty when it has none.
QString sourceTable(const RegisterSource& source, const QString& name) {
    for (const QString& table : source.tables()) {
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return {};
}

void prepare(TableImport& table, const RegisterSource& source) {
    const TableInfo& info = *table.info;
    table.sourceColumns = source.columns(table.sourceName);
    table.result.table = info.table;
    table.result.sourceName = table.sourceName;
    table.lockColumn = info.columnIndex(kLockField);
    QList<bool> used(table.sourceColumns.size(), false);
    for (const Column& column : info.columns) {
        int found = -1;
        for (int i = 0; i < table.sourceColumns.size() && found < 0; ++i) {
            if (!used.at(i) && table.sourceColumns.at(i).compare(column.name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        table.from << found;
        if (found >= 0)
            used[found] = true;
        // Every lock is cleared, and the older format has none of the columns later versions added (the
        // calibration plan): none of them is missed.
        else if (column.name != kLockField && column.since == 1)
            table.result.columnsMissing << column.name;
    }
    for (int i = 0; i < table.sourceColumns.size(); ++i) {
        if (!used.at(i))
            table.result.columnsLeftOut << table.sourceColumns.at(i);
    }
}

} // namespace

QStringList setAsideFiles(const QString& to, const QString& table) {
    const bool onServer = onDatabaseServer(to);
    const QFileInfo target(to);
    const QDir folder = onServer ? QDir::current() : target.absoluteDir();
    const QString base = onServer ? QStringLiteral("import") : target.completeBaseName();
    // The name stays within the file system's limit with the longest number after it.
    const QString ending = QStringLiteral("-%1-set-aside").arg(table);
    const QString stem =
        nameWithin(base, kMaxNameBytes - int(QFile::encodeName(ending).size()) - int(sizeof("-99.csv") - 1)) + ending;
    QStringList names{folder.absoluteFilePath(stem + QStringLiteral(".csv"))};
    for (int n = 2; n <= 99; ++n)
        names << folder.absoluteFilePath(QStringLiteral("%1-%2.csv").arg(stem).arg(n));
    return names;
}

QString setAsideFile(const QString& to, const QString& table) {
    return setAsideFiles(to, table).constFirst();
}

namespace {

// The register's two tables, each with the source's table it comes from and where each of its columns comes from.
std::vector<TableImport> planTables(const RegisterSource& source) {
    std::vector<TableImport> tables(2);
    tables[0].info = &gaugesTable();
    tables[1].info = &jigsTable();
    for (TableImport& table : tables)
        table.sourceName = sourceTable(source, table.info->table);
    for (TableImport& table : tables)
        prepare(table, source);
    return tables;
}

// Why the import cannot make a new register at to, ending in nothing; none when it can. A file is built under a
// temporary name beside the target and takes its place at the end, never over a file that appeared meanwhile; a
// server's register is written in one transaction.
std::optional<QString> targetRefusal(const QString& to, const QString& nothing) {
    if (!onDatabaseServer(to)) {
        const LocationCheck target = checkLocation(to);
        if (target.kind == Location::Register || target.kind == Location::NotARegister)
            return tr("A file exists at %1 already: an import makes a new register. %2").arg(to, nothing);
        if (target.kind != Location::Missing)
            return sentence(target.message) + nothing;
    }
    return std::nullopt;
}

// One import on its way: the source's rows fed to the new register table by table, and what goes into the target's
// transaction just before its commit.
class ImportRun {
public:
    ImportRun(const RegisterSource& source, const QString& to, const QString& station, std::vector<TableImport>& tables,
              const std::function<void(const QString& table, qint64 rows)>& progress, const std::atomic<bool>* stop,
              const QString& nothing)
        : m_source(source), m_to(to), m_station(station), m_tables(tables), m_progress(progress), m_stop(stop),
          m_nothing(nothing) {}

    // The rows of the register table info, converted, to put; those it cannot take set aside. The problem, ending in
    // m_nothing, when the source could not be read or the import was stopped.
    Outcome feed(const TableInfo& info, const std::function<bool(const QVariantList&)>& put);
    // The rows set aside are put in files of their own inside the target's transaction, just before the commit: a
    // failure there fails the import, and a failure of the commit removes them again (written). Each file is new
    // (never one that was there), and appears whole.
    Outcome writeSetAside(const QSqlDatabase& db);
    // The set-aside files this import wrote, which nobody has seen as an import's result yet.
    const QStringList& written() const { return m_written; }

private:
    bool stopped() const { return m_stop && m_stop->load(); }
    // The history begins with the import: one entry for each table, with the rows it brought in.
    Outcome writeImportEntries(const QSqlDatabase& db) const;

    const RegisterSource& m_source;
    const QString& m_to;
    // The importing workstation, which the import's History entries name.
    const QString& m_station;
    std::vector<TableImport>& m_tables;
    const std::function<void(const QString& table, qint64 rows)>& m_progress;
    const std::atomic<bool>* m_stop;
    const QString& m_nothing; // "Nothing was imported.", which ends every reason
    QStringList m_written;
};

Outcome ImportRun::feed(const TableInfo& info, const std::function<bool(const QVariantList&)>& put) {
    // The older format keeps no history (the import's own entries are written before the commit) and no
    // calibration records.
    if (&info != m_tables[0].info && &info != m_tables[1].info)
        return Outcome::success();
    TableImport& table = &info == m_tables[0].info ? m_tables[0] : m_tables[1];
    ImportedTable& result = table.result;
    bool writing = true;
    const Outcome read = m_source.forEachRow(table.sourceName, [&](const QVariantList& row) {
        if (stopped())
            return false;
        QStringList problems;
        const QVariantList values = table.rowFor(row, &problems);
        if (problems.isEmpty()) {
            writing = put(values);
            ++result.written;
        } else {
            table.putAside(row, problems);
        }
        if (++result.read % kProgressEvery == 0 && m_progress)
            m_progress(info.table, result.read);
        return writing;
    });
    if (!read.ok())
        return Outcome::failure(sentence(read.problem().text) + m_nothing);
    if (stopped())
        return Outcome::failure(tr("The import was stopped. %1").arg(m_nothing));
    if (m_progress && (result.read == 0 || result.read % kProgressEvery != 0))
        m_progress(info.table, result.read);
    return Outcome::success();
}

Outcome ImportRun::writeImportEntries(const QSqlDatabase& db) const {
    for (const TableImport& table : m_tables) {
        history::Entry entry;
        entry.action = history::Action::Imported;
        entry.newValue = double(table.result.written);
        if (const auto failed = history::write(db, m_station, table.info->table, {}, {entry}))
            return Outcome::failure(sentence(engineFor(m_to).problem(*failed, m_to).text) + m_nothing);
    }
    return Outcome::success();
}

Outcome ImportRun::writeSetAside(const QSqlDatabase& db) {
    if (Outcome entries = writeImportEntries(db); !entries.ok())
        return entries;
    for (TableImport& table : m_tables) {
        if (!table.setAside)
            continue;
        table.result.notHeldBySetAsideFile = table.setAside->identitiesNotHeld().size();
        const QStringList names = setAsideFiles(m_to, table.info->table);
        const Result<QString> file = writeNewFile(names, table.setAside->bytes());
        if (!file.ok())
            return Outcome::failure(
                tr("Could not write the rows set aside to \"%1\": %2. %3")
                    .arg(QDir::toNativeSeparators(names.constFirst()), file.problem().text, m_nothing));
        table.result.setAsideFile = *file;
        m_written << table.result.setAsideFile;
    }
    return Outcome::success();
}

} // namespace

QString ImportSummary::text() const {
    QStringList lines;
    for (const ImportedTable& table : tables) {
        QString line = tr("%1: %2 read, %3 written, %4 set aside")
                           .arg(table.table, rowCount(table.read), QString::number(table.written),
                                QString::number(table.setAside));
        if (table.setAside > 0)
            line += tr(" in %1").arg(QDir::toNativeSeparators(table.setAsideFile));
        lines << line + QLatin1Char('.');
        if (table.notHeldBySetAsideFile > 0)
            lines << tr("  %1 of the rows set aside hold characters the system code page cannot hold, written there "
                        "as \"?\".")
                         .arg(table.notHeldBySetAsideFile);
        if (!table.columnsLeftOut.isEmpty())
            lines << tr("  Columns left out (the register has no such column): %1.")
                         .arg(table.columnsLeftOut.join(QStringLiteral(", ")));
        if (!table.columnsMissing.isEmpty())
            lines << tr("  Columns missing from the source (left empty): %1.")
                         .arg(table.columnsMissing.join(QStringLiteral(", ")));
    }
    lines << tr("Time taken: %1 seconds.").arg(QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 1));
    return lines.join(QLatin1Char('\n'));
}

QStringList missingRegisterTables(const RegisterSource& source) {
    QStringList lacking;
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        if (sourceTable(source, table->table).isEmpty())
            lacking << table->table;
    }
    return lacking;
}

OlderRegisterLook lookIntoJetRegister(const QString& path) {
    OlderRegisterLook look;
    if (const Result<std::unique_ptr<RegisterSource>> source = openJetFile(path); source.ok())
        look.missingTables = missingRegisterTables(**source);
    else
        look.unreadable = source.problem();
    return look;
}

// What can be done with a file of the older format at a register location. Its records are brought in by the import
// command only when the file holds the register's tables: otherwise the command would fail, and the user is told what
// the file lacks instead.
QString olderRegisterAdvice(const QString& location) {
    const QString checkPath = tr("Check that the Database Path (\"Set Database Path\" on the Utilities menu) names "
                                 "the register's file.");
    const OlderRegisterLook look = lookIntoJetRegister(location);
    if (look.unreadable)
        return tr("Its records cannot be brought in either. %1\n%2").arg(look.unreadable->text, checkPath);
    if (!look.missingTables.isEmpty())
        return tr("It holds no register to bring in either: it has no table %1.\n%2")
            .arg(look.missingTables.join(tr(" and no table ")), checkPath);
    return importAdvice(location);
}

Outcome importRegister(const RegisterSource& source, const QString& to, const QString& station, ImportSummary* summary,
                       const std::function<void(const QString& table, qint64 rows)>& progress,
                       const std::atomic<bool>* stop) {
    QElapsedTimer clock;
    clock.start();
    const QString nothing = tr("Nothing was imported.");

    if (const QStringList lacking = missingRegisterTables(source); !lacking.isEmpty())
        return Outcome::failure(
            tr("%1 has no table %2. %3").arg(source.location(), lacking.join(tr(" and no table ")), nothing));
    std::vector<TableImport> tables = planTables(source);
    if (const std::optional<QString> refused = targetRefusal(to, nothing))
        return Outcome::failure(*refused);

    ImportRun run(source, to, station, tables, progress, stop, nothing);
    const auto feed = [&run](const TableInfo& info, const std::function<bool(const QVariantList&)>& put) {
        return run.feed(info, put);
    };
    const auto writeSetAside = [&run](const QSqlDatabase& db) { return run.writeSetAside(db); };
    // Set-aside files that a killed import left half made go first; one another import is making stays.
    removeAbandonedBuilds({setAsideFile(to, gaugesTable().table), setAsideFile(to, jigsTable().table)});
    const Outcome outcome = writeRegister(to, feed, {}, writeSetAside, FillTarget::NewRegister);
    if (!outcome.ok()) {
        // Only the files this import put there, which nobody has seen as an import's result.
        for (const QString& path : run.written())
            QFile::remove(path);
        Problem problem = outcome.problem();
        const QString text = problem.text.trimmed();
        problem.text = text.endsWith(nothing) ? text : sentence(text) + nothing;
        return problem;
    }
    if (summary) {
        summary->tables.clear();
        for (const TableImport& table : tables)
            summary->tables << table.result;
        summary->milliseconds = clock.elapsed();
    }
    return Outcome::success();
}

} // namespace corvane
