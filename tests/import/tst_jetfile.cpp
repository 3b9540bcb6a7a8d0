// SPDX-License-Identifier: MIT
// The Jet file reader against mdbtools' own export of the same tables, the file left as it was, and the files it
// cannot read.

#include "common/JetTestFiles.h"
#include "common/TestHome.h"
#include "import/JetFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

using namespace corvane;

namespace {

// One field of mdb-export's CSV: its text, and whether it was quoted (an unquoted empty field is a null).
struct CsvField {
    QString text;
    bool quoted = false;
    // An unquoted empty field is a null, while a quoted empty field ("") is an empty text: in
    // `a,,"",b` the second field is null and the third is not.
    bool isNull() const { return !quoted && text.isEmpty(); }
};
using CsvRow = QList<CsvField>;

// mdb-export's CSV: commas, text in double quotes (a quote doubled), rows ending at a line feed outside quotes.
QList<CsvRow> parseCsv(const QString& text) {
    QList<CsvRow> rows;
    CsvRow row;
    CsvField field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // Inside quotes a doubled quote stands for one quote character; `++i` skips its second
            // half so it does not close the field.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field.text += u'"';
                ++i;
            } else if (c == u'"') {
                // After a closing quote the field stays open: any characters before the next comma
                // or line feed fall to the last branch and are appended to the same text.
                inQuotes = false;
            } else {
                field.text += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            // `quoted` is set as soon as a quote opens, so a field written as "" keeps `quoted`
            // true and does not read as null.
            field.quoted = true;
        } else if (c == u',') {
            row << field;
            field = {};
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field = {};
        } else {
            field.text += c;
        }
    }
    // Takes in a last row that has no final line feed. Text ending in "\n" adds nothing here, so
    // "a,b\n" and "a,b" both give the single row [a, b], and "a," gives [a, empty].
    if (!row.isEmpty() || !field.text.isEmpty() || field.quoted) {
        row << field;
        rows << row;
    }
    return rows;
}

// Runs one of mdbtools' programs; its standard output as UTF-8.
QString runMdbTool(const QString& program, const QStringList& arguments) {
    // Searches PATH, and an empty result means the program is not installed.
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        // `qFail` marks the running test as failed, and the empty string returned lets the
        // caller's own checks (an empty table list, an empty export) end the test.
        QTest::qFail(qPrintable(program + QStringLiteral(" is missing: install mdbtools (scripts/setup does)")),
                     __FILE__, __LINE__);
        return {};
    }
    QProcess process;
    // Its arguments (a table's name) and its output in UTF-8, whatever locale the test runs under.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(found, arguments);
    // A timeout after 60 seconds and a nonzero exit code both count as failure, and the message
    // carries the tool's standard error.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        QTest::qFail(qPrintable(program + u' ' + arguments.join(u' ') + QStringLiteral(" failed: ") +
                                QString::fromUtf8(process.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each column's type as mdb-schema names it ("Long Integer", "Currency", "Text", ...), by table and column.
QMap<QString, QMap<QString, QString>> schemaTypes(const QString& file) {
    QMap<QString, QMap<QString, QString>> types;
    const QString schema = runMdbTool(QStringLiteral("mdb-schema"), {file});
    // Matches only a whole `CREATE TABLE [name]` line; the name it captures sets the table that
    // the column lines that follow belong to.
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE \\[(.*)\\]$"));
    // "\t[Quantity]\t\t\tInteger NOT NULL, ", "\t[ShipName]\t\t\tText (40), ": the type without its size and
    // constraint.
    static const QRegularExpression column(
        QStringLiteral("^\\t\\[(.*)\\]\\t+([A-Za-z/ ]*?)( \\(\\d+\\))?( NOT NULL)?,? *$"));
    // Column lines found before any `CREATE TABLE` line go under the empty table name.
    QString current;
    for (const QString& line : schema.split(u'\n')) {
        if (const auto m = table.match(line); m.hasMatch())
            current = m.captured(1);
        else if (const auto c = column.match(line); c.hasMatch())
            types[current][c.captured(1)] = c.captured(2);
    }
    return types;
}

QString cString(const char* format, double value) {
    // The value is formatted with a C printf format, so the digits come out exactly as a printf of
    // the same format prints them.
    return QString::asprintf(format, value);
}

// A value of the reader as mdb-export prints a value of a column of the type, and whether its Qt type is the
// one the reader promises for the column's type.
QString asExported(const QVariant& value, const QString& type, bool dateOnly, bool* typeRight) {
    const int id = value.metaType().id();
    if (type == u"Boolean") {
        *typeRight = id == QMetaType::Bool;
        // A Boolean prints as 1 or 0, the way mdb-export prints it.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (type == u"Byte" || type == u"Integer" || type == u"Long Integer") {
        *typeRight = id == QMetaType::LongLong;
        return QString::number(value.toLongLong());
    }
    if (type == u"Single") {
        *typeRight = id == QMetaType::Double;
        // The value is first narrowed to float so that a float widened to double prints with a
        // float's digits. For example, 0.1f is 0.100000001490116 as a double, which "%.8g" turns
        // back into "0.1".
        return cString("%.8g", double(float(value.toDouble())));
    }
    if (type == u"Double") {
        *typeRight = id == QMetaType::Double;
        return cString("%.16g", value.toDouble());
    }
    if (type == u"Currency") {
        *typeRight = id == QMetaType::Double;
        // Currency always has four decimals, so 32.38 prints as "32.3800".
        return cString("%.4f", value.toDouble());
    }
    if (type == u"DateTime") {
        *typeRight = id == QMetaType::QDateTime && value.toDateTime().timeSpec() == Qt::UTC;
        // The caller sets `dateOnly` when mdb-export's text is 10 characters long ("1996-07-04"),
        // and prints with the time otherwise ("1996-07-04 00:00:00").
        return value.toDateTime().toString(dateOnly ? QStringLiteral("yyyy-MM-dd")
                                                    : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (type == u"Text" || type == u"Memo/Hyperlink") {
        *typeRight = id == QMetaType::QString;
        return value.toString();
    }
    if (type == u"OLE") {
        *typeRight = id == QMetaType::QByteArray;
        // Binary data goes out as upper-case hex, to match mdb-export run with "-b hex".
        return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    }
    *typeRight = false;
    // A type not listed above (or an empty one, for a column mdb-schema did not show) leaves
    // `typeRight` false, so the caller reports it.
    return QStringLiteral("(a column of type %1 the test does not know)").arg(type);
}

QByteArray fingerprint(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SHA-256 of the whole content; a file that cannot be opened gives an empty hash.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every row of every table of source, counted; the first failure, if any.
Outcome readEverything(const RegisterSource& source, qint64* rows = nullptr) {
    // Stops at the first table whose reading fails and returns that outcome, leaving `*rows`
    // untouched; the count is stored only after every table has read through.
    qint64 count = 0;
    for (const QString& table : source.tables()) {
        if (Outcome read = source.forEachRow(table,
                                             [&](const QVariantList&) {
                                                 ++count;
                                                 return true;
                                             });
            !read.ok())
            return read;
    }
    if (rows)
        *rows = count;
    return Outcome::success();
}

// How the file is open in this process: the access mode of every descriptor on it.
QList<int> accessModesOf(const QString& path) {
    QList<int> modes;
    // Symlink targets under /proc are canonical paths, so the file's path is made canonical before
    // it is compared.
    const QString target = QFileInfo(path).canonicalFilePath();
    // `QDir::System` also lists descriptors whose links do not point at plain files, such as
    // sockets, so that every descriptor is looked at.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                modes << (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE);
        }
    }
    // Empty when no descriptor of this process refers to the file.
    return modes;
}

} // namespace

class TestJetFile : public QObject {
    Q_OBJECT

private:
    // The test's folder: every copy and made-up file of these tests is written here.
    test::TestHome m_home;

    // A writable copy of a test file in the test's folder (a write would change it, so the tests see one).
    QString copyOf(const QString& name) {
        const QString source = test::jetTestFile(name);
        if (!QFileInfo::exists(source)) {
            QTest::qFail(qPrintable(QStringLiteral("The Jet test file %1 is missing").arg(source)), __FILE__, __LINE__);
            return {};
        }
        const QString copy = m_home.filePath(name);
        // `QFile::copy` does not replace an existing file, so a copy left by an earlier row is
        // removed first.
        QFile::remove(copy);
        if (!QFile::copy(source, copy))
            return {};
        // The copy is made writable, so a read-only descriptor seen later is the reader's own
        // choice and not forced by the file's permissions.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::WriteOwner);
        return copy;
    }

private slots:
    // Every test here reads the Jet test files.
    void initTestCase() { CORVANE_NEED_JET_TEST_FILES(); }

    void everyTableAgreesWithMdbExport_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 3: nwind.mdb") << QStringLiteral("nwind.mdb");
        QTest::newRow("Jet 4: DateTestDatabase.mdb") << QStringLiteral("DateTestDatabase.mdb");
    }

    void everyTableAgreesWithMdbExport() {
        QFETCH(QString, file);
        const QString path = copyOf(file);
        QVERIFY(!path.isEmpty());
        // The test's one reader: each check below goes through `source`, which owns the open file
        // until it goes out of scope.
        const Result<std::unique_ptr<RegisterSource>> opened = openJetFile(path);
        QVERIFY2(opened.ok(), qPrintable(opened.problem().text));
        const std::unique_ptr<RegisterSource>& source = *opened;
        // The location reported is the path with native separators.
        QCOMPARE(source->location(), QDir::toNativeSeparators(path));

        // With "-1", mdb-tables puts one table name on each line; the final line feed leaves an
        // empty last entry, which the next line removes.
        QStringList listed = runMdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}).split(u'\n');
        listed.removeAll(QString());
        QVERIFY(!listed.isEmpty());
        // The reader's tables must be listed in the same order as mdb-tables lists them, not just
        // be the same set.
        QCOMPARE(source->tables(), listed);
        const auto types = schemaTypes(path);

        // mdb-export prints a date outside the years it can show (before 1900, after about 2700) as "1900-01-00";
        // such rows say in their text which year they hold.
        int farDatesSeen = 0;
        for (const QString& table : listed) {
            // "-D" and "-T" give the date and date-time forms that `asExported` prints, and "-b
            // hex" gives binary as hex.
            const QList<CsvRow> exported = parseCsv(
                runMdbTool(QStringLiteral("mdb-export"), {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d"),
                                                          QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                                          QStringLiteral("-b"), QStringLiteral("hex"), path, table}));
            QVERIFY(!exported.isEmpty());
            QStringList header;
            for (const CsvField& f : exported.first())
                header << f.text;
            QCOMPARE(source->columns(table), header);
            // The row count excludes the header, which is the first row of the export.
            QCOMPARE(source->rowCount(table), qint64(exported.size() - 1));

            // Index into `exported` of the row the reader should deliver next; it starts at 1,
            // past the header.
            qint64 at = 1;
            QString mismatch;
            // The callback returns false at the first mismatch, which stops the reading, and
            // leaves the reason in `mismatch`.
            const auto failure = source->forEachRow(table, [&](const QVariantList& row) {
                if (at >= exported.size()) {
                    mismatch = QStringLiteral("more rows than mdb-export");
                    return false;
                }
                const CsvRow& expected = exported.at(at);
                if (row.size() != header.size() || expected.size() != header.size()) {
                    mismatch = QStringLiteral("row %1 has %2 values").arg(at).arg(row.size());
                    return false;
                }
                for (qsizetype c = 0; c < header.size(); ++c) {
                    const QString type = types.value(table).value(header.at(c));
                    const QVariant& value = row.at(c);
                    const CsvField& want = expected.at(c);
                    const QString where =
                        QStringLiteral("%1, row %2, %3 (%4): ").arg(table).arg(at).arg(header.at(c), type);
                    // Null must agree in both directions before any value is compared; a null on
                    // both sides counts as equal.
                    if (want.isNull() != value.isNull()) {
                        mismatch = where + QStringLiteral("null %1 against %2").arg(value.isNull()).arg(want.isNull());
                        return false;
                    }
                    if (value.isNull())
                        continue;
                    bool typeRight = false;
                    // The reader's value gets the same form as the export's text. When its Qt type
                    // is wrong, that is reported before the text is compared.
                    const QString got = asExported(value, type, want.text.size() == 10, &typeRight);
                    if (!typeRight) {
                        mismatch = where + QStringLiteral("comes as %1").arg(QString::fromLatin1(value.typeName()));
                        return false;
                    }
                    if (type == u"DateTime" && want.text.startsWith(u"1900-01-00")) {
                        const int year = value.toDateTime().date().year();
                        const QString says = row.at(header.indexOf(QStringLiteral("LongTextCol"))).toString();
                        // The order matters: a year before 1000 is also before 1900, so "Pre-1000"
                        // must be tested first. A row whose text has none of the marks fails.
                        const bool right = says.contains(u"9999")       ? year == 9999
                                           : says.contains(u"Pre-1000") ? year < 1000
                                           : says.contains(u"Pre-1900") ? year < 1900
                                                                        : false;
                        if (!right) {
                            mismatch = where + QStringLiteral("%1 where the row says \"%2\"").arg(got, says);
                            return false;
                        }
                        ++farDatesSeen;
                        continue;
                    }
                    // Only the first 200 characters of each side go into the message, which keeps
                    // long memo texts short.
                    if (got != want.text) {
                        mismatch = where + QStringLiteral("\"%1\" against mdb-export's \"%2\"")
                                               .arg(got.left(200), want.text.left(200));
                        return false;
                    }
                }
                // Moves on to the next export row only once every column of this row has matched.
                ++at;
                return true;
            });
            QVERIFY2(failure.ok(), qPrintable(failure.problem().text));
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            // Fails if the reader stopped with rows of the export still left over.
            QCOMPARE(at, qint64(exported.size()));
        }
        if (file == u"DateTestDatabase.mdb")
            QVERIFY(farDatesSeen >= 3);
    }

    // The library's texts and mdb-export's come from the same decoding: the letters themselves, once.
    void textsKeepTheirLetters() {
        const QString path = copyOf(QStringLiteral("nwind.mdb"));
        const Result<std::unique_ptr<RegisterSource>> opened = openJetFile(path);
        QVERIFY2(opened.ok(), qPrintable(opened.problem().text));
        const std::unique_ptr<RegisterSource>& source = *opened;
        QVERIFY(source->tables().contains(QStringLiteral("Ums\u00e4tze")));
        const qsizetype name = source->columns(QStringLiteral("Customers")).indexOf(QStringLiteral("CompanyName"));
        QVERIFY(name >= 0);
        QStringList names;
        QVERIFY(source
                    ->forEachRow(QStringLiteral("Customers"),
                                 [&](const QVariantList& row) {
                                     names << row.at(name).toString();
                                     return true;
                                 })
                    .ok());
        // A second decoding would turn each accented letter into two characters, and this name
        // would then not be found.
        QVERIFY(names.contains(QStringLiteral("Oc\u00e9ano Atl\u00e1ntico Ltda.")));
    }

    void datesAsJetStoresThem_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("expected");
        // Day zero of a Jet date is 1899-12-30 at midnight.
        QTest::newRow("day zero") << 0.0 << "1899-12-30 00:00:00";
        QTest::newRow("noon the next day") << 1.5 << "1899-12-31 12:00:00";
        // The whole part counts days back from day zero, while the fraction always counts forward
        // from that day's midnight: -1.25 is day -1 (1899-12-29) plus 0.25 of a day, giving 06:00.
        QTest::newRow("before day zero, the time still forward") << -1.25 << "1899-12-29 06:00:00";
        // -0.5 has whole part zero, so it stays on day zero, with half a day forward making 12:00.
        QTest::newRow("a time alone below zero") << -0.5 << "1899-12-30 12:00:00";
        QTest::newRow("a second short of midnight") << 36525.0 + 86399.0 / 86400.0 << "1999-12-31 23:59:59";
        // 0.0000001 of a day is 8.64 ms short of midnight; since the result is the next day, the
        // time is rounded, not cut off.
        QTest::newRow("rounded into the next day") << 36525.9999999 << "2000-01-01 00:00:00";
        QTest::newRow("the last day Jet keeps") << 2958465.0 + 86399.0 / 86400.0 << "9999-12-31 23:59:59";
        QTest::newRow("the first day Jet keeps") << -657434.0 << "0100-01-01 00:00:00";
        // One day past the last day that can be kept, and NaN below, must both give an invalid
        // QDateTime rather than a clamped date.
        QTest::newRow("after the last day Jet keeps") << 2958466.0 << "";
        QTest::newRow("before the first day Jet keeps") << -657435.0 << "";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
    }

    void datesAsJetStoresThem() {
        QFETCH(double, stored);
        QFETCH(QString, expected);
        const QDateTime when = jetDateTime(stored);
        if (expected.isEmpty()) {
            QVERIFY(!when.isValid());
            return;
        }
        // Every valid result is in UTC, the same rule `asExported` checks for rows read from a
        // file.
        QCOMPARE(when.timeSpec(), Qt::UTC);
        QCOMPARE(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected);
    }

    // Every table read through, and the file is the same bytes with the same time; while open it is open for
    // reading only.
    void readingLeavesTheFileAsItWas() {
        for (const QString& name : {QStringLiteral("nwind.mdb"), QStringLiteral("DateTestDatabase.mdb")}) {
            const QString path = copyOf(name);
            QVERIFY(!path.isEmpty());
            const QFileInfo before(path);
            // The time and the hash are taken before opening, to be compared after the reader has
            // been closed.
            const QDateTime modified = before.lastModified();
            const QByteArray bytes = fingerprint(path);
            // The time a write would leave differs from the copy's.
            QTest::qWait(20);
            {
                const Result<std::unique_ptr<RegisterSource>> opened = openJetFile(path);
                QVERIFY2(opened.ok(), qPrintable(opened.problem().text));
                const std::unique_ptr<RegisterSource>& source = *opened;
                qint64 rows = 0;
                const auto failure = readEverything(*source, &rows);
                QVERIFY2(failure.ok(), qPrintable(failure.problem().text));
                QVERIFY(rows > 0);
                // Taken while the source is still open and after every row has been read, so
                // descriptors opened on demand are included too.
                const QList<int> modes = accessModesOf(path);
                QVERIFY(!modes.isEmpty());
                for (int mode : modes)
                    QCOMPARE(mode, O_RDONLY);
            }
            // Nothing may remain open on the file once the source has been destroyed.
            QVERIFY(accessModesOf(path).isEmpty());
            const QFileInfo after(path);
            QCOMPARE(after.lastModified(), modified);
            QCOMPARE(after.size(), before.size());
            QCOMPARE(fingerprint(path), bytes);
        }
    }

    void readingStopsWhenAsked() {
        const QString path = copyOf(QStringLiteral("nwind.mdb"));
        const Result<std::unique_ptr<RegisterSource>> opened = openJetFile(path);
        QVERIFY2(opened.ok(), qPrintable(opened.problem().text));
        const std::unique_ptr<RegisterSource>& source = *opened;
        int visits = 0;
        // The callback returns true, true, then false, so reading stops after exactly three rows,
        // and stopping on request still counts as success.
        QVERIFY(source->forEachRow(QStringLiteral("Orders"), [&](const QVariantList&) { return ++visits < 3; }).ok());
        QCOMPARE(visits, 3);

        // Asking for a table that does not exist must fail with a message that names both the
        // table and the file.
        const auto unknown = source->forEachRow(QStringLiteral("Gauges"), [](const QVariantList&) { return true; });
        QVERIFY(!unknown.ok());
        const QString told = unknown.problem().text;
        QVERIFY2(told.contains(QStringLiteral("Gauges")) && told.contains(QDir::toNativeSeparators(path)),
                 qPrintable(told));
        QVERIFY(source->columns(QStringLiteral("Gauges")).isEmpty());
        // An unknown table has no columns and a row count of -1.
        QCOMPARE(source->rowCount(QStringLiteral("Gauges")), qint64(-1));
    }

    // Files it cannot read: a message naming the file (and the table, where one table fails), never a crash.
    void filesItCannotRead_data() {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("no such file");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("folder");
        // An empty expected text is contained in any message, so for this row only the file's name
        // is checked.
        QTest::newRow("not readable") << QStringLiteral("unreadable") << QStringLiteral("");
        QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("not a Jet");
        QTest::newRow("a text file") << QStringLiteral("text") << QStringLiteral("not a Jet");
        QTest::newRow("the first page alone") << QStringLiteral("firstPage") << QStringLiteral("damaged");
        QTest::newRow("cut within a page") << QStringLiteral("cutWithin") << QStringLiteral("damaged");
        QTest::newRow("cut where the catalogue is") << QStringLiteral("cutInCatalogue") << QStringLiteral("damaged");
        QTest::newRow("cut at a page boundary") << QStringLiteral("cutAtPage") << QStringLiteral("709 of its 830 rows");
        QTest::newRow("pages overwritten") << QStringLiteral("scrambled") << QStringLiteral("");
        QTest::newRow("texts asked in another character set")
            << QStringLiteral("otherCharset") << QStringLiteral("MDBICONV");
    }

    void filesItCannotRead() {
        QFETCH(QString, make);
        QFETCH(QString, says);
        QString path = m_home.filePath(make + QStringLiteral(".mdb"));
        // The intact bytes of nwind.mdb, taken from a fresh copy, from which the broken files
        // below are cut or altered.
        const QByteArray nwind = [&] {
            QFile f(copyOf(QStringLiteral("nwind.mdb")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // More than 100 pages, read here as 2048 bytes each, so that a cut at a page count falls
        // inside the file.
        QVERIFY(nwind.size() > 100 * 2048);
        if (make == u"folder") {
            // A folder named like the file, so the path exists but is not a file.
            QVERIFY(QDir(m_home.path()).mkpath(make + QStringLiteral(".mdb")));
        } else if (make == u"unreadable") {
            if (geteuid() == 0)
                QSKIP("root reads a file without read permission");
            m_home.write(make + QStringLiteral(".mdb"), nwind);
            // Leaves only the owner's write permission, so the file exists but cannot be read.
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        } else if (make == u"empty") {
            m_home.write(make + QStringLiteral(".mdb"), {});
        } else if (make == u"text") {
            m_home.write(make + QStringLiteral(".mdb"), "GaugeID,Location\r\nG1,Shelf 2\r\n");
        } else if (make == u"firstPage") {
            // Keeps only the first 2048 bytes, so the file's header is there but none of its pages
            // are.
            m_home.write(make + QStringLiteral(".mdb"), nwind.left(2048));
        } else if (make == u"cutWithin") {
            // Half the file plus 1000 bytes.
            m_home.write(make + QStringLiteral(".mdb"), nwind.left(nwind.size() / 2 + 1000));
        } else if (make == u"cutInCatalogue") {
            // The catalogue's rows run past page 20: the library reads what it finds before, the catalogue's count
            // tells (the file read as one without tables before).
            m_home.write(make + QStringLiteral(".mdb"), nwind.left(20 * 2048));
        } else if (make == u"cutAtPage") {
            // The data pages of the table Umsätze run past page 800: the library ends the table there as if it
            // were the table's end, and the table's own count tells.
            m_home.write(make + QStringLiteral(".mdb"), nwind.left(800 * 2048));
        } else if (make == u"scrambled") {
            // Every seventh byte from page 40 on: the library's reading of the catalogue's object properties read
            // past its buffer on this file (seen under the address sanitizer).
            QByteArray bytes = nwind;
            // The fixed seed makes every run overwrite the same bytes with the same values, so a
            // failure can be repeated.
            quint32 state = 12345;
            for (qsizetype i = 40 * 2048; i < bytes.size(); i += 7) {
                state = state * 1103515245u + 12345u;
                // The top byte of the running state is written into each seventh byte, starting at
                // byte 40 × 2048.
                bytes[i] = char(state >> 24);
            }
            m_home.write(make + QStringLiteral(".mdb"), bytes);
        } else if (make == u"otherCharset") {
            // An intact copy: what the reader must refuse is the character set asked for in
            // MDBICONV, not anything in the file.
            path = copyOf(QStringLiteral("nwind.mdb"));
            qputenv("MDBICONV", "ISO-8859-1");
        }
        // Messages give the path with native separators, so that form is what is searched for.
        const QString shown = QDir::toNativeSeparators(path);

        const Result<std::unique_ptr<RegisterSource>> opened = openJetFile(path);
        // Unset right after opening, so the later rows of this test and the tests that follow run
        // without it.
        qunsetenv("MDBICONV");
        std::optional<QString> failure;
        if (opened.ok()) {
            QVERIFY(*opened);
            const std::unique_ptr<RegisterSource>& source = *opened;
            // After a successful open, the first table that fails to read gives the message, and
            // that message must name the table.
            for (const QString& table : source->tables()) {
                const Outcome read = source->forEachRow(table, [](const QVariantList&) { return true; });
                if (!read.ok()) {
                    failure = read.problem().text;
                    QVERIFY2(failure->contains(table), qPrintable(*failure));
                    break;
                }
            }
        } else {
            failure = opened.problem().text;
        }
        if (make == u"scrambled" && !failure)
            return; // overwritten pages may still read as rows; what matters is that nothing crashed
        QVERIFY2(failure, "the file read as a whole");
        // Every message must name the file, and must hold the row's expected text as well.
        QVERIFY2(failure->contains(shown), qPrintable(*failure));
        QVERIFY2(failure->contains(says), qPrintable(*failure));
    }
};

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestJetFile)
#include "tst_jetfile.moc"
