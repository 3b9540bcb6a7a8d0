// SPDX-License-Identifier: MIT
// Bringing an older register in: a source of rows held in memory, shaped as an old register's tables, imported into a
// new register of the run's kind (a file, or the test server); the rows set aside and their file; a failure on the
// way; the store's advice when it finds an old register file at the register location.

#include "common/JetTestFiles.h"
#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "import/RegisterImport.h"
#include "platform/BuildFile.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

struct SourceTable {
    QString name;
    QStringList columns;
    QList<QVariantList> rows;
};

// An old register held in memory. Reading can be made to fail, or something made to happen, after so many rows.
class MemorySource final : public RegisterSource {
public:
    QList<SourceTable> held;
    qint64 failAfter = -1;                // rows handed over before reading fails; -1: never
    std::function<void(qint64)> afterRow; // told the rows handed over so far

    QString location() const override { return QStringLiteral("Old.mdb"); }
    QStringList tables() const override {
        QStringList names;
        for (const SourceTable& table : held)
            names << table.name;
        return names;
    }
    QStringList columns(const QString& table) const override {
        const SourceTable* found = find(table);
        return found ? found->columns : QStringList();
    }
    qint64 rowCount(const QString& table) const override {
        const SourceTable* found = find(table);
        return found ? found->rows.size() : 0;
    }
    Outcome forEachRow(const QString& table, const std::function<bool(const QVariantList&)>& visit) const override {
        const SourceTable* found = find(table);
        if (!found)
            return Outcome::failure(QStringLiteral("Old.mdb has no table %1.").arg(table));
        for (const QVariantList& row : found->rows) {
            if (m_handed == failAfter)
                return Outcome::failure(
                    QStringLiteral("Cannot read the table %1 of Old.mdb: page 7 is damaged.").arg(table));
            ++m_handed;
            if (!visit(row))
                return Outcome::success();
            if (afterRow)
                afterRow(m_handed);
        }
        return Outcome::success();
    }

private:
    const SourceTable* find(const QString& name) const {
        for (const SourceTable& table : held) {
            if (table.name == name)
                return &table;
        }
        return nullptr;
    }
    mutable qint64 m_handed = 0;
};

// The columns of the table as the older format has them: those of the first schema version (no plan).
QStringList columnNames(const TableInfo& table) {
    QStringList names;
    for (const Column& column : table.columns) {
        if (column.since == 1)
            names << column.name;
    }
    return names;
}

// A row of the table with these values by column name; every other column null.
QVariantList row(const QStringList& columns, const QVariantMap& values) {
    QVariantList row;
    for (const QString& column : columns)
        row << values.value(column);
    return row;
}

QDateTime at(int year, int month, int day, QTime time = QTime(0, 0)) {
    return QDateTime(QDate(year, month, day), time, Qt::UTC);
}

// The files of a folder, but for the settings files a test home holds anyway.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
}

// The lock reference the imports here keep their History entries under.
const QString kStation = QStringLiteral("IMPORT-WS");

const QStringList kGaugeCases{QStringLiteral("GaugeID"), QStringLiteral("Use1"), QStringLiteral("CalDate1"),
                              QStringLiteral("Loc1")};
const QStringList kJigCases{QStringLiteral("JigID"), QStringLiteral("Location"), QStringLiteral("Description"),
                            QStringLiteral("PartNumber"), QStringLiteral("Comments")};

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private slots:
    // The program hands the store the import's reader of older register files at start-up; so does this test.
    void init();
    void import_columnsMatchedIgnoringCase_valuesKeptLocksCleared();
    void import_rowTheRegisterCannotTake_setAsideWithReason_data();
    void import_rowTheRegisterCannotTake_setAsideWithReason();
    void import_failureOnTheWay_leavesNoRegisterAndNoFile_data();
    void import_failureOnTheWay_leavesNoRegisterAndNoFile();
    void import_sourceWithoutTableOrTargetTaken_refused();
    void import_setAsideFileOfThatNameThere_neverReplacedNorRemoved();
    void import_setAsideBuildsOfAKilledImport_removed();
    void import_twoStationsInOneProcess_eachEntryNamesItsOwn();
    void jetFileAtRegisterLocation_refusalTellsImportCommandForShell();
    void jetFileAtRegisterLocation_withoutRegister_toldWhatIsMissingNotTheCommand_data();
    void jetFileAtRegisterLocation_withoutRegister_toldWhatIsMissingNotTheCommand();

private:
    std::unique_ptr<TestHome> m_home;
};

void ImportTest::init() {
    // The files set aside for a server's register go to the working directory.
    m_home = std::make_unique<TestHome>();
    QVERIFY(QDir::setCurrent(m_home->path()));
}

void ImportTest::import_columnsMatchedIgnoringCase_valuesKeptLocksCleared() {
    // Gauges: every column but ClockNo6, some spelt in other case, and one the register does not have.
    SourceTable gauges{QStringLiteral("GAUGES"), columnNames(gaugesTable()), {}};
    gauges.columns.removeOne(gaugeSlotColumn("ClockNo", 5));
    gauges.columns[0] = QStringLiteral("gaugeid");
    gauges.columns[1] = QStringLiteral("GAUGENO1");
    gauges.columns.last() = QStringLiteral("lock");
    gauges.columns << QStringLiteral("Remarks");
    gauges.rows << row(gauges.columns, {{QStringLiteral("gaugeid"), QStringLiteral("G-1")},
                                        {QStringLiteral("GAUGENO1"), QStringLiteral("R-1")},
                                        {QStringLiteral("Loc1"), QStringLiteral("Bay 1")},
                                        {QStringLiteral("CalDate1"), at(2024, 2, 29)},
                                        {QStringLiteral("CalDate2"), at(1999, 12, 31, QTime(23, 59, 59))},
                                        {QStringLiteral("Use1"), qint64(12)},
                                        {QStringLiteral("Use2"), 2.5},
                                        {QStringLiteral("ClockNo1"), QStringLiteral("*C7")},
                                        {QStringLiteral("lock"), QStringLiteral("B")},
                                        {QStringLiteral("Remarks"), QStringLiteral("left out")}})
                << row(gauges.columns, {{QStringLiteral("gaugeid"), QStringLiteral("g-2")},
                                        {QStringLiteral("GAUGENO1"), QStringLiteral("Prüflehre Ø 12,5 mm")},
                                        {QStringLiteral("Use1"), QStringLiteral(" 7 ")},
                                        {QStringLiteral("GaugeNo2"), qint64(4711)},
                                        {QStringLiteral("Loc2"), QStringLiteral("")}});
    // Jigs: no Comments, an extra Owner.
    SourceTable jigs{QStringLiteral("jigs"),
                     {QStringLiteral("JIGID"), QStringLiteral("location"), QStringLiteral("Description"),
                      QStringLiteral("PartNumber"), QStringLiteral("Lock"), QStringLiteral("Owner")},
                     {}};
    jigs.rows << QVariantList{QStringLiteral("J-1"),     QStringLiteral("Rack 3"), QStringLiteral("Drill jig"),
                              QStringLiteral("P-1 P-2"), QStringLiteral("A"),      QStringLiteral("Tom")};
    MemorySource source;
    source.held = {SourceTable{QStringLiteral("Settings"), {QStringLiteral("Name")}, {}}, gauges, jigs};

    const QString to = newLocation(*m_home);
    const QStringList before = filesIn(m_home->path());
    ImportSummary summary;
    QStringList told;
    const Outcome out = importRegister(source, to, kStation, &summary, [&](const QString& table, qint64 rows) {
        told << QStringLiteral("%1 %2").arg(table).arg(rows);
    });
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    QCOMPARE(told, (QStringList{QStringLiteral("Gauges 2"), QStringLiteral("Jigs 1")}));

    RegisterFile register_(to);
    QCOMPARE(register_.identities(), (QStringList{QStringLiteral("G-1"), QStringLiteral("g-2")}));
    const QString g1 = QStringLiteral("G-1");
    const QString g2 = QStringLiteral("g-2");
    QCOMPARE(register_.value(g1, gaugeSlotColumn("GaugeNo", 0)).toString(), QStringLiteral("R-1"));
    QCOMPARE(register_.value(g1, gaugeSlotColumn("Loc", 0)).toString(), QStringLiteral("Bay 1"));
    QCOMPARE(register_.value(g1, gaugeSlotColumn("CalDate", 0)).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(register_.value(g1, gaugeSlotColumn("CalDate", 1)).toString(), QStringLiteral("1999-12-31"));
    QCOMPARE(register_.value(g1, gaugeSlotColumn("Use", 0)).toDouble(), 12.0);
    QCOMPARE(register_.value(g1, gaugeSlotColumn("Use", 1)).toDouble(), 2.5);
    QCOMPARE(register_.value(g1, gaugeSlotColumn("ClockNo", 0)).toString(), QStringLiteral("*C7"));
    QCOMPARE(register_.value(g2, gaugeSlotColumn("GaugeNo", 0)).toString(), QStringLiteral("Prüflehre Ø 12,5 mm"));
    QCOMPARE(register_.value(g2, gaugeSlotColumn("Use", 0)).toDouble(), 7.0);
    QCOMPARE(register_.value(g2, gaugeSlotColumn("GaugeNo", 1)).toString(), QStringLiteral("4711"));
    // Nulls stay null, an empty text stays empty text, and the missing column is null in every row.
    QVERIFY(register_.isNull(g2, gaugeSlotColumn("CalDate", 0)));
    QVERIFY(register_.isNull(g2, gaugeSlotColumn("Use", 1)));
    QVERIFY(!register_.isNull(g2, gaugeSlotColumn("Loc", 1)));
    QCOMPARE(register_.value(g2, gaugeSlotColumn("Loc", 1)).toString(), QString());
    QVERIFY(register_.isNull(g1, gaugeSlotColumn("ClockNo", 5)));
    QCOMPARE(register_.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock = ''")).toInt(), 2);

    RegisterFile jigsBack(to, jigsTable());
    QCOMPARE(jigsBack.identities(), QStringList{QStringLiteral("J-1")});
    QCOMPARE(jigsBack.value(QStringLiteral("J-1"), QStringLiteral("Location")).toString(), QStringLiteral("Rack 3"));
    QCOMPARE(jigsBack.value(QStringLiteral("J-1"), QStringLiteral("PartNumber")).toString(), QStringLiteral("P-1 P-2"));
    QVERIFY(jigsBack.isNull(QStringLiteral("J-1"), QStringLiteral("Comments")));
    QCOMPARE(jigsBack.lockOf(QStringLiteral("J-1")), QString());
    QVERIFY(!jigsBack.isNull(QStringLiteral("J-1"), kLockField));
    QCOMPARE(checkLocation(to).kind, Location::Register);
    // A register of this version, whose calibration records' tables are empty: the older format keeps none.
    QCOMPARE(register_
                 .scalar(onServer() ? QStringLiteral("SELECT max(Version) FROM CorvaneSchema")
                                    : QStringLiteral("PRAGMA user_version"))
                 .toInt(),
             kCalibrationRecordsVersion);
    for (const TableInfo* table : calibrationTables())
        QCOMPARE(register_.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table->table)).toInt(), 0);
    // The history begins with the import: one entry for each table with the rows it brought, none for each row.
    QCOMPARE(historyEntries(to), (QStringList{QStringLiteral("Import|Gauges||~|~|2|~|~|~"),
                                              QStringLiteral("Import|Jigs||~|~|1|~|~|~")}));

    QCOMPARE(summary.tables.size(), 2);
    const ImportedTable& gaugesDone = summary.tables.at(0);
    QCOMPARE(gaugesDone.sourceName, QStringLiteral("GAUGES"));
    QCOMPARE(gaugesDone.read, qint64(2));
    QCOMPARE(gaugesDone.written, qint64(2));
    QCOMPARE(gaugesDone.setAside, qint64(0));
    QCOMPARE(gaugesDone.columnsLeftOut, QStringList{QStringLiteral("Remarks")});
    QCOMPARE(gaugesDone.columnsMissing, QStringList{gaugeSlotColumn("ClockNo", 5)});
    const ImportedTable& jigsDone = summary.tables.at(1);
    QCOMPARE(jigsDone.columnsLeftOut, QStringList{QStringLiteral("Owner")});
    QCOMPARE(jigsDone.columnsMissing, QStringList{QStringLiteral("Comments")});
    const QString text = summary.text();
    for (const char* line :
         {"Gauges: 2 rows read, 2 written, 0 set aside.", "Jigs: 1 row read, 1 written, 0 set aside.",
          "left out (the register has no such column): Remarks.", "missing from the source (left empty): Comments.",
          "Time taken: "})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));

    // Nothing set aside, so no file for it; and nothing of the temporary register is left.
    QStringList after = filesIn(m_home->path());
    if (!onServer())
        after.removeOne(QFileInfo(to).fileName());
    QCOMPARE(after, before);
}

void ImportTest::import_rowTheRegisterCannotTake_setAsideWithReason_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("setAside"); // the lines of the set-aside file after its header line

    const QString fifty(50, u'd');
    QTest::newRow("no identity") << "Jigs"
                                 << QList<QVariantList>{{QVariant(), QStringLiteral("Rack")},
                                                        {QStringLiteral("  "), QStringLiteral("Shelf")},
                                                        {QStringLiteral("J-1")}}
                                 << QStringList{QStringLiteral("J-1")}
                                 << QStringList{QStringLiteral(",Rack,,,,no identity (JigID is empty),"),
                                                QStringLiteral("  ,Shelf,,,,no identity (JigID is empty),")};
    QTest::newRow("identity repeated in other ASCII case")
        << "Jigs" << QList<QVariantList>{{QStringLiteral("jig-1")}, {QStringLiteral("JIG-1"), QStringLiteral("Rack")}}
        << QStringList{QStringLiteral("jig-1")}
        << QStringList{QStringLiteral("JIG-1,Rack,,,,\"the identity JIG-1 repeats that of an earlier row, jig-1\",")};
    // The register folds ASCII letters only: these are two identities.
    QTest::newRow("identities differing in other letters' case")
        << "Jigs" << QList<QVariantList>{{QStringLiteral("É-1")}, {QStringLiteral("é-1")}}
        << QStringList{QStringLiteral("É-1"), QStringLiteral("é-1")} << QStringList{};
    QTest::newRow("longer than its field, and a row set aside leaves its identity free")
        << "Jigs"
        << QList<QVariantList>{{QStringLiteral("J-1"), QVariant(), QString(fifty + u'd')},
                               {QStringLiteral("j-1"), QVariant(), fifty},
                               {QStringLiteral("J-123456789012345678901")}}
        << QStringList{QStringLiteral("j-1")}
        << QStringList{QStringLiteral("J-1,,%1d,,,\"Description is 51 characters long, longer than the 50 it takes\",")
                           .arg(fifty),
                       QStringLiteral("J-123456789012345678901,,,,,\"JigID is 23 characters long, longer than the 20 "
                                      "it takes\",")};
    QTest::newRow("text that is no number")
        << "Gauges"
        << QList<QVariantList>{{QStringLiteral("G-1"), QStringLiteral("many")}, {QStringLiteral("G-2"), 3.75}}
        << QStringList{QStringLiteral("G-2")} << QStringList{QStringLiteral("G-1,many,,,Use1 is no number: many,")};
    QTest::newRow("no date, several reasons in one")
        << "Gauges"
        << QList<QVariantList>{{QStringLiteral("G-1"), true, QStringLiteral("31/12/2024"), QByteArray("\x01\xff")},
                               {QStringLiteral("G-2"), QVariant(), QStringLiteral("2024-12-31")}}
        << QStringList{QStringLiteral("G-2")}
        << QStringList{QStringLiteral("G-1,Yes,31/12/2024,0x01ff,Loc1 is no text: binary data; CalDate1 is no date: "
                                      "31/12/2024; Use1 is no number: a yes/no value,")};
    QTest::newRow("fields quoted as the transfer quotes them")
        << "Jigs"
        << QList<QVariantList>{{QStringLiteral("J-\"1\"")},
                               {QStringLiteral("J-\"1\""),
                                QStringLiteral("Rack 2, shelf 3"),
                                {},
                                {},
                                QStringLiteral("first line\r\nsecond")}}
        << QStringList{QStringLiteral("J-\"1\"")}
        << QStringList{QStringLiteral("\"J-\"\"1\"\"\",\"Rack 2, shelf 3\",,,\"first line\r\nsecond\",\"the identity "
                                      "J-\"\"1\"\" repeats that of an earlier row, J-\"\"1\"\"\",")};
}

void ImportTest::import_rowTheRegisterCannotTake_setAsideWithReason() {
    QFETCH(QString, table);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QStringList, written);
    QFETCH(QStringList, setAside);

    SourceTable gauges{QStringLiteral("Gauges"), kGaugeCases, {}};
    SourceTable jigs{QStringLiteral("Jigs"), kJigCases, {}};
    SourceTable& into = table == QLatin1String("Gauges") ? gauges : jigs;
    for (const QVariantList& given : rows) {
        QVariantList full = given;
        while (full.size() < into.columns.size())
            full << QVariant();
        into.rows << full.first(into.columns.size());
    }
    MemorySource source;
    source.held = {gauges, jigs};
    const QString to = newLocation(*m_home);
    ImportSummary summary;
    const Outcome out = importRegister(source, to, kStation, &summary);
    QVERIFY2(out.ok(), qPrintable(out.problem().text));

    const TableInfo& info = table == QLatin1String("Gauges") ? gaugesTable() : jigsTable();
    QCOMPARE(RegisterFile(to, info).identities(), written);
    const ImportedTable& done = summary.tables.at(&info == &gaugesTable() ? 0 : 1);
    QCOMPARE(done.read, qint64(rows.size()));
    QCOMPARE(done.written, qint64(written.size()));
    QCOMPARE(done.setAside, qint64(setAside.size()));
    // The rows set aside are not counted as imported.
    QCOMPARE(RegisterFile(to).scalar(QStringLiteral("SELECT NewValue FROM History WHERE TableName = ?"), {info.table})
                 .toString(),
             QString::number(written.size()));
    const QString file = setAsideFile(to, info.table);
    QCOMPARE(QFileInfo(file).absolutePath(),
             onServer() ? QDir::current().absolutePath() : QFileInfo(to).absolutePath());
    if (setAside.isEmpty()) {
        QVERIFY(!QFile::exists(file));
        QVERIFY(!summary.text().contains(QStringLiteral("set-aside")));
        return;
    }
    QCOMPARE(done.setAsideFile, file);
    QVERIFY2(summary.text().contains(QStringLiteral("%1 set aside in %2").arg(setAside.size()).arg(file)),
             qPrintable(summary.text()));
    // The whole source row, the reason last, read back as another program reads the file.
    QStringList expected{into.columns.join(u',') + QStringLiteral(",Reason,")};
    expected << setAside;
    QCOMPARE(fileBytes(file), textfile::encode(expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

void ImportTest::import_failureOnTheWay_leavesNoRegisterAndNoFile_data() {
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("setAsideBlocked");
    QTest::addColumn<QString>("told");
    // 30 gauge sets (one set aside) are read first, then the jigs.
    QTest::newRow("source fails half-way") << 35 << -1 << false << "page 7 is damaged. Nothing was imported.";
    QTest::newRow("stopped half-way") << -1 << 35 << false << "The import was stopped. Nothing was imported.";
    QTest::newRow("every name for the set-aside file taken") << -1 << -1 << true << "Nothing was imported.";
}

void ImportTest::import_failureOnTheWay_leavesNoRegisterAndNoFile() {
    QFETCH(int, failAfter);
    QFETCH(int, stopAfter);
    QFETCH(bool, setAsideBlocked);
    QFETCH(QString, told);

    SourceTable gauges{QStringLiteral("Gauges"), kGaugeCases, {}};
    for (int i = 0; i < 30; ++i)
        gauges.rows << QVariantList{QStringLiteral("G-%1").arg(i), i == 3 ? QVariant(QStringLiteral("x")) : QVariant(i),
                                    QVariant(), QVariant()};
    SourceTable jigs{QStringLiteral("Jigs"), kJigCases, {}};
    for (int i = 0; i < 10; ++i)
        jigs.rows << row(kJigCases, {{QStringLiteral("JigID"), QStringLiteral("J-%1").arg(i)}});
    MemorySource source;
    source.held = {gauges, jigs};
    source.failAfter = failAfter;
    std::atomic<bool> stop{false};
    source.afterRow = [&](qint64 rows) {
        if (rows == stopAfter)
            stop = true;
    };
    const QString to = newLocation(*m_home);
    const QString blocked = setAsideFile(to, gaugesTable().table);
    if (setAsideBlocked) {
        // A file of the name is never replaced: the import takes the next free one; none is free here.
        QVERIFY(QDir().mkdir(blocked));
        for (int n = 2; n <= 99; ++n)
            QVERIFY(QDir().mkdir(QString(blocked).replace(QStringLiteral(".csv"), QStringLiteral("-%1.csv").arg(n))));
    }
    const QStringList before = filesIn(m_home->path());

    const Outcome out = importRegister(source, to, kStation, nullptr, {}, &stop);
    QVERIFY(!out.ok());
    QVERIFY2(out.problem().text.contains(told), qPrintable(out.problem().text));
    if (setAsideBlocked)
        QVERIFY2(out.problem().text.contains(blocked), qPrintable(out.problem().text));
    // No register, no temporary file, no file of rows set aside.
    QCOMPARE(filesIn(m_home->path()), before);
    QCOMPARE(checkLocation(to).kind, Location::Missing);
}

void ImportTest::import_sourceWithoutTableOrTargetTaken_refused() {
    MemorySource source;
    source.held = {SourceTable{QStringLiteral("gauges"), kGaugeCases, {{QStringLiteral("G-1")}}},
                   SourceTable{QStringLiteral("JigList"), kJigCases, {}}};
    const QString to = newLocation(*m_home);
    const QStringList before = filesIn(m_home->path());
    const Outcome noJigs = importRegister(source, to, kStation);
    QCOMPARE(noJigs.problem().text, QStringLiteral("Old.mdb has no table Jigs. Nothing was imported."));
    QCOMPARE(filesIn(m_home->path()), before);
    QCOMPARE(checkLocation(to).kind, Location::Missing);

    // A target already there: a file of any kind (an import makes a new register), or a server's register with rows.
    source.held[1].name = QStringLiteral("JIGS");
    QVERIFY(createRegister(to).ok());
    if (onServer())
        RegisterFile(to, jigsTable()).addRows({QStringLiteral("J-9")});
    const QByteArray bytes = onServer() ? QByteArray() : fileBytes(to);
    const Outcome taken = importRegister(source, to, kStation);
    QVERIFY(!taken.ok());
    QVERIFY2(taken.problem().text.contains(onServer() ? QStringLiteral("already holds 1 row in its table Jigs")
                                                      : QStringLiteral("A file exists at %1 already").arg(to)),
             qPrintable(taken.problem().text));
    QCOMPARE(RegisterFile(to).count(), 0);
    if (onServer())
        QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-9")});
    else
        QCOMPARE(fileBytes(to), bytes);

    // Into an empty server register it goes; a file at the location is still refused.
    if (onServer()) {
        RegisterFile(to, jigsTable()).exec(QStringLiteral("DELETE FROM Jigs"));
        const Outcome empty = importRegister(source, to, kStation);
        QVERIFY2(empty.ok(), qPrintable(empty.problem().text));
        QCOMPARE(RegisterFile(to).identities(), QStringList{QStringLiteral("G-1")});
    }
}

void ImportTest::import_setAsideFileOfThatNameThere_neverReplacedNorRemoved() {
    // The second gauge set cannot be taken (its use count is a text).
    const SourceTable gauges{QStringLiteral("Gauges"),
                             kGaugeCases,
                             {{QStringLiteral("G-1"), 1, QVariant(), QVariant()},
                              {QStringLiteral("G-2"), QStringLiteral("x"), QVariant(), QVariant()}}};
    const SourceTable jigs{QStringLiteral("Jigs"), kJigCases, {}};
    MemorySource source;
    source.held = {gauges, jigs};
    const QString to = newLocation(*m_home);
    const QString first = setAsideFile(to, gaugesTable().table);
    const QString second = QString(first).replace(QStringLiteral(".csv"), QStringLiteral("-2.csv"));
    const QByteArray someones("someone's own\r\n");
    QVERIFY(textfile::writeBytes(first, someones).ok());

    ImportSummary summary;
    const Outcome out = importRegister(source, to, kStation, &summary);
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    QCOMPARE(fileBytes(first), someones);
    QCOMPARE(summary.tables.at(0).setAsideFile, second);
    QVERIFY2(summary.text().contains(QStringLiteral("1 set aside in %1").arg(second)), qPrintable(summary.text()));
    QVERIFY(fileBytes(second).contains("G-2"));

    // An import that fails at its very end, when a file has appeared at its target meanwhile, removes the file of
    // rows set aside it put there, and nothing else.
    if (onServer())
        return;
    const QString late = m_home->filePath(QStringLiteral("Late.mdb"));
    const QString lateFirst = setAsideFile(late, gaugesTable().table);
    QVERIFY(textfile::writeBytes(lateFirst, someones).ok());
    const QByteArray anothers("another program's\r\n");
    MemorySource again;
    again.held = {gauges, jigs};
    again.afterRow = [&](qint64 rows) {
        if (rows == 1)
            QVERIFY(textfile::writeBytes(late, anothers).ok());
    };
    QStringList before = filesIn(m_home->path()) << QFileInfo(late).fileName();
    before.sort();
    const Outcome lost = importRegister(again, late, kStation);
    QVERIFY(!lost.ok());
    QVERIFY2(lost.problem().text.contains(QStringLiteral("appeared there meanwhile")) &&
                 lost.problem().text.endsWith(QStringLiteral("Nothing was imported.")),
             qPrintable(lost.problem().text));
    QCOMPARE(fileBytes(late), anothers);
    QCOMPARE(fileBytes(lateFirst), someones);
    QCOMPARE(filesIn(m_home->path()), before);
}

void ImportTest::import_twoStationsInOneProcess_eachEntryNamesItsOwn() {
    SourceTable gauges{QStringLiteral("Gauges"), kGaugeCases, {{QStringLiteral("G-1"), qint64(1), {}, {}}}};
    SourceTable jigs{QStringLiteral("Jigs"), kJigCases, {}};
    MemorySource source;
    source.held = {gauges, jigs};
    // Two workstations (two homes) in one process, one import each.
    const TestHome otherHome;
    const QString first = newLocation(*m_home);
    const QString second = newLocation(otherHome);
    const Outcome one = importRegister(source, first, QStringLiteral("WS-A"));
    QVERIFY2(one.ok(), qPrintable(one.problem().text));
    const Outcome two = importRegister(source, second, QStringLiteral("WS-B"));
    QVERIFY2(two.ok(), qPrintable(two.problem().text));
    const QString stations = QStringLiteral("SELECT DISTINCT Station FROM History");
    QCOMPARE(RawDb(first).column(stations), QStringList{QStringLiteral("WS-A")});
    QCOMPARE(RawDb(second).column(stations), QStringList{QStringLiteral("WS-B")});
}

void ImportTest::import_setAsideBuildsOfAKilledImport_removed() {
    // What imports killed while they wrote their files of rows set aside left (nobody holds them), one that another
    // import is writing at this moment (it holds its lock), and a file of the user's named alike.
    const QString to = newLocation(*m_home);
    const QString gaugesFile = setAsideFile(to, gaugesTable().table);
    const QString jigsFile = setAsideFile(to, jigsTable().table);
    QVERIFY(textfile::writeBytes(gaugesFile + QStringLiteral(".corvane-new-0badf00d"), "half a file").ok());
    QVERIFY(textfile::writeBytes(jigsFile + QStringLiteral(".corvane-new-00c0ffee"), "half a file").ok());
    const Result<std::unique_ptr<BuildFile>> going = BuildFile::create(gaugesFile);
    QVERIFY2(going.ok(), qPrintable(going.problem().text));
    const QString users = gaugesFile + QStringLiteral(".corvane-new-mine");
    QVERIFY(textfile::writeBytes(users, "the user's").ok());

    MemorySource source;
    source.held = {{QStringLiteral("Gauges"), kGaugeCases, {{QStringLiteral("G-1"), 1, QVariant(), QVariant()}}},
                   {QStringLiteral("Jigs"), kJigCases, {}}};
    const Outcome out = importRegister(source, to, kStation);
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    const QDir folder = QFileInfo(gaugesFile).absoluteDir();
    QStringList left = folder.entryList({QStringLiteral("*.corvane-new-*")}, QDir::Files | QDir::Hidden);
    QStringList expected{QFileInfo((*going)->path()).fileName(), QFileInfo(users).fileName()};
    expected.sort();
    QCOMPARE(left, expected);
}

void ImportTest::jetFileAtRegisterLocation_refusalTellsImportCommandForShell() {
    CORVANE_FILE_ONLY();
    CORVANE_NEED_JET_TEST_FILES();
    const QString folder = m_home->filePath(QStringLiteral("Bob's registers $HOME"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/Corvane.mdb");
    QVERIFY(QFile::copy(jetTestFile(QStringLiteral("register.mdb")), old));
    // A file of the first name offered is there already: the next one is offered.
    QVERIFY(textfile::writeBytes(folder + QStringLiteral("/Corvane-imported.mdb"), "taken").ok());
    const QString target = folder + QStringLiteral("/Corvane-imported-2.mdb");

    const LocationCheck check = checkLocation(old);
    QCOMPARE(check.kind, Location::NotARegister);
    QVERIFY(check.olderFormat);
    QVERIFY2(check.message.contains(QStringLiteral("older format (Jet .mdb)")), qPrintable(check.message));
    // What a register window tells after the refusal.
    const QString advice = olderRegisterAdvice(old);
    QVERIFY2(advice.endsWith(QStringLiteral("set the Database Path to ") + target), qPrintable(advice));
    QString command;
    for (const QString& line : advice.split(u'\n')) {
        if (line.trimmed().startsWith(QStringLiteral("corvane --copy-register ")))
            command = line.trimmed().mid(QStringLiteral("corvane").size());
    }
    QVERIFY2(!command.isEmpty(), qPrintable(advice));
    // The words a POSIX shell makes of the command.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n'") + command});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("--copy-register"), old, target}));
}

// The import takes a Jet file only with both register tables: for any other the command would fail, so the refusal
// says what the file lacks (or why it cannot be read) and where the location is set.
void ImportTest::jetFileAtRegisterLocation_withoutRegister_toldWhatIsMissingNotTheCommand_data() {
    QTest::addColumn<QString>("source"); // a Jet test file; empty: a file that only begins as one
    QTest::addColumn<QString>("told");
    // clang-format off
    QTest::newRow("other tables only") << "nwind.mdb" << "it has no table Gauges and no table Jigs.";
    QTest::newRow("damaged") << "" << "Its records cannot be brought in either. Cannot read the Jet file";
    // clang-format on
}

void ImportTest::jetFileAtRegisterLocation_withoutRegister_toldWhatIsMissingNotTheCommand() {
    CORVANE_FILE_ONLY();
    QFETCH(QString, source);
    QFETCH(QString, told);
    const QString old = m_home->filePath(QStringLiteral("Corvane.mdb"));
    if (source.isEmpty()) {
        QByteArray jet(4096, '\0');
        jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
        QVERIFY(textfile::writeBytes(old, jet).ok());
    } else {
        CORVANE_NEED_JET_TEST_FILES();
        QVERIFY(QFile::copy(jetTestFile(source), old));
    }
    const QByteArray bytes = fileBytes(old);

    const LocationCheck check = checkLocation(old);
    QCOMPARE(check.kind, Location::NotARegister);
    QVERIFY(check.olderFormat);
    QVERIFY2(check.message.contains(QStringLiteral("older format (Jet .mdb)")), qPrintable(check.message));
    const QString advice = olderRegisterAdvice(old);
    QVERIFY2(advice.contains(told), qPrintable(advice));
    QVERIFY2(advice.contains(QStringLiteral("\"Set Database Path\" on the Utilities menu")), qPrintable(advice));
    QVERIFY2(!advice.contains(QStringLiteral("--copy-register")), qPrintable(advice));
    QCOMPARE(fileBytes(old), bytes);
}

QTEST_MAIN(ImportTest)
#include "tst_import.moc"
