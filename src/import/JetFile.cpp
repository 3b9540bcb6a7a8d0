// SPDX-License-Identifier: MIT
#include "import/JetFile.h"

#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <mdbtools.h>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::JetFile", text);
}

// The library's own mask of a row's offset on its page (the two high bits flag deleted and moved rows).
constexpr int rowOffsetMask = 0x1fff;

struct TableDefFree {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableDefFree>;

struct HandleClose {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleClose>;

struct GFree {
    void operator()(void* p) const { g_free(p); }
};

// What the layer knows of a table before its rows are read: its catalogue entry, its columns and its own count.
struct TableInfo {
    QString name;
    MdbCatalogEntry* entry = nullptr;
    QStringList columns;
    qint64 rows = -1;
    bool readable = false;
};

MdbColumn* columnAt(MdbTableDef* table, unsigned i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

// A library call's text (UTF-8, allocated by the library) as a QString, the text freed.
QString takeText(char* text) {
    std::unique_ptr<char, GFree> owned(text);
    return text ? QString::fromUtf8(text) : QString();
}

// The number a library call printed (a decimal with a point; a comma where the C library's number format puts one).
double takeNumber(char* text, bool* ok) {
    std::unique_ptr<char, GFree> owned(text);
    if (!text) {
        *ok = false;
        return 0.0;
    }
    return QByteArray(text).replace(',', '.').toDouble(ok);
}

// The smallest size of a fixed value of the column's type, 0 for values of any length.
int fixedSize(int type) {
    switch (type) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
        return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
        return 8;
    case MDB_REPID:
    case MDB_NUMERIC:
        return 16;
    default:
        return 0;
    }
}

using CatalogEntry = std::unique_ptr<MdbCatalogEntry, GFree>;

// The file's objects from its catalogue, the system table MSysObjects (its definition on page 2), read as
// mdb_read_catalog reads them but without each object's properties: nothing here needs them, and the library's
// reading of them trusts lengths stored in the file (a damaged catalogue made it read past its buffer). False when
// the catalogue cannot be read.
bool readCatalog(MdbHandle* mdb, std::vector<CatalogEntry>* entries) {
    MdbCatalogEntry catalog;
    std::memset(&catalog, 0, sizeof catalog);
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    std::strcpy(catalog.object_name, "MSysObjects");
    TableDef table(mdb_read_table(&catalog));
    if (!table || !mdb_read_columns(table.get()))
        return false;
    std::vector<char> id(MDB_BIND_SIZE), name(MDB_BIND_SIZE), type(MDB_BIND_SIZE), flags(MDB_BIND_SIZE);
    char idColumn[] = "Id", nameColumn[] = "Name", typeColumn[] = "Type", flagsColumn[] = "Flags";
    if (mdb_bind_column_by_name(table.get(), idColumn, id.data(), nullptr) < 0 ||
        mdb_bind_column_by_name(table.get(), nameColumn, name.data(), nullptr) < 0 ||
        mdb_bind_column_by_name(table.get(), typeColumn, type.data(), nullptr) < 0 ||
        mdb_bind_column_by_name(table.get(), flagsColumn, flags.data(), nullptr) < 0)
        return false;
    mdb_rewind_table(table.get());
    unsigned rows = 0;
    while (mdb_fetch_row(table.get())) {
        ++rows;
        CatalogEntry entry(static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry))));
        entry->mdb = mdb;
        std::snprintf(entry->object_name, sizeof entry->object_name, "%s", name.data());
        entry->object_type = std::atoi(type.data()) & 0x7f;
        entry->table_pg = std::strtol(id.data(), nullptr, 10) & 0x00ffffff;
        entry->flags = int(std::strtol(flags.data(), nullptr, 10));
        entries->push_back(std::move(entry));
    }
    // A page the library could not read ends the catalogue early.
    return rows == table->num_rows;
}

// The stored length of a memo or OLE value (in the first four of its bytes in the row, under two flags), 0 for a
// value too short to hold one.
quint32 longValueLength(const unsigned char* page, int at, int size) {
    return size >= MDB_MEMO_OVERHEAD ? qFromLittleEndian<quint32>(page + at) & 0x3fffffffu : 0;
}

class JetFile final : public RegisterSource {
public:
    JetFile(QString path, Handle mdb, std::vector<CatalogEntry> entries, std::vector<TableInfo> tables)
        : m_path(std::move(path)), m_mdb(std::move(mdb)), m_entries(std::move(entries)), m_tables(std::move(tables)) {}

    QString location() const override { return QDir::toNativeSeparators(m_path); }

    QStringList tables() const override {
        QStringList names;
        for (const TableInfo& table : m_tables)
            names << table.name;
        return names;
    }

    QStringList columns(const QString& table) const override {
        const TableInfo* info = find(table);
        return info ? info->columns : QStringList();
    }

    qint64 rowCount(const QString& table) const override {
        const TableInfo* info = find(table);
        return info ? info->rows : -1;
    }

    Outcome forEachRow(const QString& table, const std::function<bool(const QVariantList&)>& visit) const override;

private:
    const TableInfo* find(const QString& table) const {
        for (const TableInfo& info : m_tables) {
            if (info.name == table)
                return &info;
        }
        for (const TableInfo& info : m_tables) {
            if (info.name.compare(table, Qt::CaseInsensitive) == 0)
                return &info;
        }
        return nullptr;
    }

    Outcome tableProblem(const QString& table, const QString& why) const {
        return Outcome::failure(tr("Cannot read the table %1 of the Jet file %2: %3").arg(table, location(), why));
    }

    QString m_path;
    Handle m_mdb;
    std::vector<CatalogEntry> m_entries;
    std::vector<TableInfo> m_tables;
};

// Where the values of the row just read lie: the page in the library's buffer, and the bind size the library's
// conversions go back to.
struct RowPage {
    MdbHandle* mdb;
    int pageSize;
    size_t usualBindSize;
};

QString damagedWhy() {
    return tr("the file is damaged.");
}

// The library reads an OLE value from the value's first bytes it copied into the column's bound buffer, a page at a
// time: the buffers, bound, for as long as the table is read.
std::vector<std::vector<char>> bindOleColumns(MdbTableDef* table) {
    std::vector<std::vector<char>> oleBuffers;
    oleBuffers.reserve(table->num_cols);
    for (unsigned i = 0; i < table->num_cols; ++i) {
        if (columnAt(table, i)->col_type == MDB_OLE) {
            oleBuffers.emplace_back(std::max<size_t>(MDB_BIND_SIZE, 2 * MDB_PGSIZE));
            mdb_bind_column(table, int(i) + 1, oleBuffers.back().data(), nullptr);
        }
    }
    return oleBuffers;
}

// The row just read is still on the page: the library cracks it once more, for what its binding leaves out (which
// values are null, a yes/no's value, where each value lies). False when the file is damaged there.
bool crackCurrentRow(MdbHandle* mdb, MdbTableDef* table, std::vector<MdbField>& fields) {
    int start = 0;
    size_t length = 0;
    if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row) - 1, &start, &length) != 0)
        return false;
    start &= rowOffsetMask;
    return mdb_crack_row(table, start, length, fields.data()) >= 0;
}

// The library converts a memo into a buffer of its bind size: made large enough for the whole memo (a letter of it
// takes at most three bytes as UTF-8). It gives an empty text for a memo on a page it cannot read: nothing then.
std::optional<QString> memoText(const RowPage& row, int at, int size) {
    unsigned char* page = row.mdb->pg_buf;
    const quint32 stored = longValueLength(page, at, size);
    mdb_set_bind_size(row.mdb, std::max(row.usualBindSize, 3 * std::max<size_t>(stored, row.pageSize) + 16));
    const QString text = takeText(mdb_col_to_string(row.mdb, page, at, MDB_MEMO, size));
    mdb_set_bind_size(row.mdb, row.usualBindSize);
    if (stored > 0 && text.isEmpty())
        return std::nullopt;
    return text;
}

// A part on a page the library cannot read leaves the value short: nothing then.
std::optional<QByteArray> oleBytes(const RowPage& row, MdbColumn* column, int at, int size) {
    size_t olesize = 0;
    void* ole = mdb_ole_read_full(row.mdb, column, &olesize);
    const QByteArray bytes(static_cast<const char*>(ole), qsizetype(olesize));
    free(ole);
    if (olesize != longValueLength(row.mdb->pg_buf, at, size))
        return std::nullopt;
    return bytes;
}

// One value of the cracked row (rowNumber counts from 1), as stored; why it cannot be read when it cannot.
std::optional<QString> readValue(const RowPage& row, MdbColumn* column, const MdbField& field, qint64 rowNumber,
                                 QVariant& value) {
    if (column->col_type == MDB_BOOL) {
        // A yes/no is kept in the row's null mask: set is yes.
        value = !field.is_null;
        return std::nullopt;
    }
    if (field.is_null)
        return std::nullopt;
    const int at = field.start;
    const int size = field.siz;
    if (at < 0 || size < 0 || at + size > row.pageSize || size < fixedSize(column->col_type))
        return damagedWhy();
    MdbHandle* mdb = row.mdb;
    unsigned char* page = mdb->pg_buf;
    switch (column->col_type) {
    case MDB_BYTE:
        value = qint64(mdb_get_byte(page, at));
        break;
    case MDB_INT:
        value = qint64(qint16(mdb_get_int16(page, at)));
        break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        value = qint64(qint32(mdb_get_int32(page, at)));
        break;
    case MDB_FLOAT:
        value = double(mdb_get_single(page, at));
        break;
    case MDB_DOUBLE:
        value = mdb_get_double(page, at);
        break;
    case MDB_MONEY:
        // A whole number of ten-thousandths.
        value = double(qFromLittleEndian<qint64>(page + at)) / 10000.0;
        break;
    case MDB_NUMERIC: {
        bool ok = false;
        value = takeNumber(mdb_numeric_to_string(mdb, at, column->col_scale, column->col_prec), &ok);
        if (!ok)
            return damagedWhy();
        break;
    }
    case MDB_DATETIME: {
        const QDateTime when = jetDateTime(mdb_get_double(page, at));
        if (!when.isValid())
            return tr("the column %1 of its row %2 holds no date.").arg(QString::fromUtf8(column->name)).arg(rowNumber);
        value = when;
        break;
    }
    case MDB_TEXT:
        value = takeText(mdb_col_to_string(mdb, page, at, MDB_TEXT, size));
        break;
    case MDB_MEMO: {
        const std::optional<QString> text = memoText(row, at, size);
        if (!text)
            return damagedWhy();
        value = *text;
        break;
    }
    case MDB_OLE: {
        const std::optional<QByteArray> bytes = oleBytes(row, column, at, size);
        if (!bytes)
            return damagedWhy();
        value = *bytes;
        break;
    }
    default:
        // Binary, replication identities and what the library has no reading of: the bytes as stored.
        value = QByteArray(reinterpret_cast<const char*>(page + at), size);
        break;
    }
    return std::nullopt;
}

// The values of the cracked row by column; why they cannot be read when they cannot.
std::optional<QString> readRow(const RowPage& page, MdbTableDef* table, const std::vector<MdbField>& fields,
                               qint64 rowNumber, QVariantList& row) {
    const unsigned columnCount = table->num_cols;
    row = QVariantList(columnCount);
    for (unsigned i = 0; i < columnCount; ++i) {
        const MdbField& field = fields[i];
        if (field.colnum < 0 || unsigned(field.colnum) >= columnCount)
            return damagedWhy();
        MdbColumn* column = columnAt(table, unsigned(field.colnum));
        if (std::optional<QString> why = readValue(page, column, field, rowNumber, row[field.colnum]))
            return why;
    }
    return std::nullopt;
}

Outcome JetFile::forEachRow(const QString& tableName, const std::function<bool(const QVariantList&)>& visit) const {
    const TableInfo* info = find(tableName);
    if (!info)
        return tableProblem(tableName, tr("the file holds no such table."));
    const QString name = info->name;
    const QString damaged = damagedWhy();
    if (!info->readable)
        return tableProblem(name, damaged);
    TableDef table(mdb_read_table(info->entry));
    if (!table || !mdb_read_columns(table.get()) || table->num_cols != unsigned(info->columns.size()))
        return tableProblem(name, damaged);
    const std::vector<std::vector<char>> oleBuffers = bindOleColumns(table.get());

    MdbHandle* mdb = m_mdb.get();
    const RowPage page{mdb, int(mdb->fmt->pg_size), mdb->bind_size};
    std::vector<MdbField> fields(table->num_cols);
    QVariantList row;
    qint64 rowsRead = 0;
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (!crackCurrentRow(mdb, table.get(), fields))
            return tableProblem(name, damaged);
        if (std::optional<QString> why = readRow(page, table.get(), fields, rowsRead + 1, row))
            return tableProblem(name, *why);
        ++rowsRead;
        if (!visit(row))
            return Outcome::success();
    }
    // A page the library could not read ends the table early: the table's own count tells.
    if (rowsRead != qint64(table->num_rows)) {
        return tableProblem(
            name, tr("the file is damaged (%1 of its %2 rows could be read).").arg(rowsRead).arg(table->num_rows));
    }
    return Outcome::success();
}

} // namespace

bool isJetFile(const QString& path) {
    QFile file;
    if (!textfile::openForReading(file, path))
        return false;
    return isJetHeader(file.read(19));
}

QDateTime jetDateTime(double stored) {
    // 1 January 100 and the end of 31 December 9999, the first and the last days Jet keeps.
    if (!std::isfinite(stored) || stored <= -657435.0 || stored >= 2958466.0)
        return {};
    const double days = std::trunc(stored);
    const qint64 seconds = qRound64(std::fabs(stored - days) * 86400.0);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    return QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(seconds);
}

Result<std::unique_ptr<RegisterSource>> openJetFile(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    auto refuse = [](const QString& why) { return Result<std::unique_ptr<RegisterSource>>::failure(why); };
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(tr("Cannot read the Jet file %1: there is no such file.").arg(shown));
    // A named pipe would hold the program for ever, waiting for a writer: nothing but a regular file is opened.
    if (const std::optional<QString> why = textfile::notARegularFile(path))
        return refuse(tr("Cannot read the Jet file %1: %2.").arg(shown, *why));
    {
        QFile probe;
        if (!textfile::openForReading(probe, path))
            return refuse(tr("Cannot read the Jet file %1: %2").arg(shown, probe.errorString()));
    }
    if (!isJetFile(path))
        return refuse(tr("Cannot read %1: it is not a Jet register file (.mdb).").arg(shown));

    const QString damaged = tr("Cannot read the Jet file %1: the file is damaged.").arg(shown);
    // The library takes the name as given (it looks along $MDBPATH only for a file that is not there).
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    Handle mdb(mdb_open(name.constData(), MDB_NOFLAGS));
    if (!mdb)
        return refuse(damaged);
    // Texts come from the library converted to the character set MDBICONV names, UTF-8 when it names none.
    const QByteArray target = QByteArray(mdb_target_charset(mdb.get())).toUpper();
    if (target != "UTF-8" && target != "UTF8") {
        return refuse(tr("Cannot read the Jet file %1: the environment variable MDBICONV asks for texts in %2; "
                         "start the program without it.")
                          .arg(shown, QString::fromLatin1(target)));
    }
    // A file cut short ends within a page.
    if (mdb->fmt->pg_size <= 0 || info.size() % mdb->fmt->pg_size != 0)
        return refuse(damaged);
    std::vector<CatalogEntry> entries;
    if (!readCatalog(mdb.get(), &entries))
        return refuse(damaged);

    std::vector<TableInfo> tables;
    for (const CatalogEntry& owned : entries) {
        MdbCatalogEntry* entry = owned.get();
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        TableInfo table;
        table.name = QString::fromUtf8(entry->object_name);
        table.entry = entry;
        TableDef def(mdb_read_table(entry));
        if (def && mdb_read_columns(def.get())) {
            for (unsigned c = 0; c < def->num_cols; ++c)
                table.columns << QString::fromUtf8(columnAt(def.get(), c)->name);
            table.rows = def->num_rows;
            table.readable = true;
        }
        tables.push_back(std::move(table));
    }
    return std::make_unique<JetFile>(path, std::move(mdb), std::move(entries), std::move(tables));
}

} // namespace corvane
