// SPDX-License-Identifier: MIT
// The maintenance windows, driven like a user: Clear Locks and Repair on real register files.

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "records/RecordView.h"
#include "registers/CorvaneControlClearLocks.h"
#include "registers/CorvaneDatabaseRepair.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

using namespace corvane;
using namespace corvane::test;

namespace {

QStringList backupsBeside(const QString& path) {
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".backup-*")}, QDir::Files);
}

QString besidePath(const QString& path, const QString& name) {
    return QFileInfo(path).absolutePath() + QLatin1Char('/') + name;
}

// The closing message of a repair: the counts of a rebuilt register, if any, and where the backup copy is.
QString closingText(const QString& path, const QString& backup, const QStringList& counts = {}) {
    QStringList lines = counts;
    lines << QStringLiteral("The register as it was before the repair is kept as %1.").arg(backup)
          << QStringLiteral("Only the newest 3 such copies are kept; older ones are removed.");
    return path + QStringLiteral(" End of repair procedure!\n\n") + lines.join(QLatin1Char('\n'));
}

QString problemText(const QString& description) {
    return QStringLiteral("Repair unsuccessful!\rError number: 11\r") + description;
}

void fillGauges(const QString& path, int rows) {
    RawDb raw(path);
    raw.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < rows; ++i) {
        raw.exec(QStringLiteral("INSERT INTO Gauges (GaugeID, GaugeNo1, Loc1, CalDate1, Use1, ClockNo1) "
                                "VALUES (?, ?, 'Stores B3', '2026-03-04', ?, '*1234')"),
                 {QStringLiteral("GS-%1").arg(i, 5, 10, QLatin1Char('0')),
                  QStringLiteral("PG-12.%1-A long enough reference text").arg(i), i % 40});
    }
    raw.exec(QStringLiteral("COMMIT"));
}

constexpr int kShopSets = 3000;
constexpr int kShopJigs = 40;

// A shop's register: the jigs first, so that they lie at the start of the file, then gauge sets with the first
// `filled` slots filled. With all six the Gauges table has interior pages below its root, with one it is a root over
// leaves. Ten more sets were added and deleted again, so the key sequence stands above the highest key.
void fillShop(const QString& path, int filled) {
    RawDb raw(path);
    raw.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < kShopJigs; ++i) {
        raw.exec(QStringLiteral("INSERT INTO Jigs (JigID, Location, Description, PartNumber, Comments, Lock) "
                                "VALUES (?, 'Tool Room', ?, ?, ?, ?)"),
                 {QStringLiteral("JIG-%1").arg(i, 3, 10, QLatin1Char('0')),
                  QStringLiteral("Drill jig for P%1-07").arg(40000 + i),
                  QStringLiteral("P%1-07 P%2-11").arg(40000 + i).arg(50000 + i),
                  i % 3 ? QVariant() : QVariant(QStringLiteral("Check clamps before use")),
                  i % 7 ? QVariant() : QVariant(QStringLiteral("2"))});
    }
    QStringList columns{QStringLiteral("GaugeID")};
    for (const char* prefix : {"GaugeNo", "Loc", "CalDate", "Use", "ClockNo"}) {
        for (int slot = 1; slot <= 6; ++slot)
            columns << QLatin1String(prefix) + QString::number(slot);
    }
    columns << QStringLiteral("Lock");
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    QSqlQuery insert(raw.db());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Gauges (%1) VALUES (%2)")
                               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))));
    for (int i = 1; i <= kShopSets + 10; ++i) {
        insert.addBindValue(QStringLiteral("GS-%1").arg(i, 5, 10, QLatin1Char('0')));
        for (int slot = 1; slot <= 6; ++slot)
            insert.addBindValue(slot > filled ? QVariant()
                                              : QVariant(QStringLiteral("PG-%1.%2-%3 thread plug gauge M%4 x 1.5 6H, "
                                                                        "go and no-go ends, for the drawing 4711-%1")
                                                             .arg(i)
                                                             .arg(slot)
                                                             .arg(QChar(u'A' + slot))
                                                             .arg(slot * 4)));
        for (int slot = 1; slot <= 6; ++slot)
            insert.addBindValue(slot > filled ? QVariant()
                                              : QVariant(QStringLiteral("Stores B%1").arg((i + slot) % 9)));
        for (int slot = 1; slot <= 6; ++slot)
            insert.addBindValue(slot > filled || (i + slot) % 5 == 0
                                    ? QVariant()
                                    : QVariant(QStringLiteral("2026-%1-%2")
                                                   .arg(slot, 2, 10, QLatin1Char('0'))
                                                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))));
        for (int slot = 1; slot <= 6; ++slot)
            insert.addBindValue(slot > filled || (i + slot) % 4 == 0 ? QVariant() : QVariant(i % 40 + slot * 0.25));
        for (int slot = 1; slot <= 6; ++slot)
            insert.addBindValue(slot > filled ? QVariant()
                                              : QVariant(QStringLiteral("*%1").arg(1000 + (i * slot) % 9000)));
        insert.addBindValue(i % 20 ? QVariant() : QVariant(QStringLiteral("1")));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    insert.finish();
    raw.exec(QStringLiteral("DELETE FROM Gauges WHERE RowKey > ?"), {kShopSets});
    raw.exec(QStringLiteral("COMMIT"));
}

// Every row of the table by its key, each value with its type, as the file holds it.
QMap<qint64, QString> rowsOf(const QString& path, const QString& table) {
    RawDb raw(path);
    QSqlQuery query(raw.db());
    query.exec(QStringLiteral("SELECT * FROM %1").arg(table));
    QMap<qint64, QString> rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            values << (value.isNull() ? QStringLiteral("null")
                                      : QLatin1String(value.typeName()) + QLatin1Char(':') + value.toString());
        }
        rows.insert(query.value(QStringLiteral("RowKey")).toLongLong(), values.join(QLatin1Char('|')));
    }
    return rows;
}

// A page of a table's or index's tree as SQLite's dbstat table shows it; path gives its place in the tree ("/" for
// the root, "/000/" for its first child, ...).
struct TreePage {
    qint64 number;
    QString path;
    QString type; // "internal" or "leaf"
    int cells;
};

QList<TreePage> treePages(const QString& file, const QString& name) {
    RawDb raw(file);
    QSqlQuery query(raw.db());
    query.prepare(QStringLiteral("SELECT pageno, path, pagetype, ncell FROM dbstat WHERE name = ? ORDER BY path"));
    query.addBindValue(name);
    query.exec();
    QList<TreePage> pages;
    while (query.next())
        pages << TreePage{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toInt()};
    return pages;
}

QList<TreePage> pagesOfType(const QList<TreePage>& pages, const QString& type) {
    QList<TreePage> found;
    for (const TreePage& page : pages) {
        if (page.type == type && page.path != QLatin1String("/"))
            found << page;
    }
    return found;
}

// The rows on leaves that can no longer be reached: the leaf itself or a page above it is damaged.
int rowsBelow(const QList<TreePage>& pages, const QSet<qint64>& damaged) {
    QStringList damagedPaths;
    for (const TreePage& page : pages) {
        if (damaged.contains(page.number))
            damagedPaths << page.path;
    }
    int rows = 0;
    for (const TreePage& page : pages) {
        if (page.type != QLatin1String("leaf"))
            continue;
        if (std::any_of(damagedPaths.begin(), damagedPaths.end(),
                        [&](const QString& path) { return page.path.startsWith(path); }))
            rows += page.cells;
    }
    return rows;
}

constexpr qint64 kPageSize = 4096;

// Garbage over whole pages; the header and the schema page stay readable.
void overwritePages(const QString& path, const QSet<qint64>& pages) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (qint64 page : pages) {
        QVERIFY(page > 1);
        QVERIFY(file.seek((page - 1) * kPageSize));
        QCOMPARE(file.write(QByteArray(kPageSize, '\xA5')), kPageSize);
    }
}

// How many of these rows the sqlite3 shell's .dump gets out of the file, by their keys (it also writes out rows of
// zeros where a page was cut short); -1 without the shell. It reads a copy, since the shell may write to the file
// it opens.
int dumpedRows(const QString& path, const QString& table, const QMap<qint64, QString>& rows) {
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.db"));
    if (!QFile::copy(path, copy))
        return -1;
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {copy, QStringLiteral(".dump")});
    if (!shell.waitForFinished(60000))
        return -1;
    const QRegularExpression insert(QStringLiteral("^INSERT INTO %1 VALUES\\((\\d+),").arg(table));
    QSet<qint64> keys;
    for (const QByteArray& line : shell.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch match = insert.match(QString::fromUtf8(line));
        if (match.hasMatch() && rows.contains(match.captured(1).toLongLong()))
            keys << match.captured(1).toLongLong();
    }
    return static_cast<int>(keys.size());
}

QString integrityOf(const QString& path) {
    return RawDb(path).column(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char(' '));
}

// A calibration record of slot 1 of the set with a certificate file of these parts, stored as the program stores
// them; its key.
qint64 addRecordWithCertificate(const QString& path, qint64 set, const QList<QByteArray>& parts) {
    RawDb raw(path);
    raw.exec(QStringLiteral("INSERT INTO CalRecords (SetKey, Slot, Identity, GaugeRef, Calibrated, AsFound, Adjusted, "
                            "AsLeft) VALUES (?, 1, 'G-1', 'R-1', '2026-03-01', 'Pass', 0, 'Pass')"),
             {set});
    const qint64 record = raw.scalar(QStringLiteral("SELECT max(RowKey) FROM CalRecords")).toLongLong();
    raw.exec(QStringLiteral("INSERT INTO CalPoints (Record, Position, Measured, Lower, Upper, AsFound, Result) VALUES "
                            "(?, 1, 'Bore', 9.99, 10.01, 10.0, 'Pass')"),
             {record});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    for (int part = 0; part < parts.size(); ++part) {
        raw.exec(QStringLiteral("INSERT INTO CertificateParts (Record, Part, Bytes) VALUES (?, ?, ?)"),
                 {record, part, parts.at(part)});
        hash.addData(parts.at(part));
        size += parts.at(part).size();
    }
    raw.exec(QStringLiteral("INSERT INTO CalCertificates (Record, Kind, Size, Sha256, AddedAt) VALUES (?, 'pdf', ?, ?, "
                            "'2026-03-01T09:00:00.000Z')"),
             {record, size, QString::fromLatin1(hash.result().toHex())});
    return record;
}

// A repair run from the window, answering each message it shows.
QStringList repairThroughWindow(const TestHome& home, int messages) {
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    dialogs.answerOk(messages);
    CorvaneDatabaseRepair window(shell, dialogs);
    window.activate();
    QTest::mouseClick(window.cmdActionRepair, Qt::LeftButton);
    // A message too many or too few shows in the texts the caller compares.
    const QStringList told = dialogs.messageTexts();
    dialogs.reset();
    return told;
}

QByteArray gaugeIdentity(qint64 key) {
    return QStringLiteral("GS-%1").arg(key, 5, 10, QLatin1Char('0')).toLatin1();
}

// The clock number of a set's first gauge, as fillShop writes it: the last value of a set with one slot filled (a
// set that reads with zeros in a date is refused by the new register's checks, so it could not show the damage).
QByteArray firstClockNo(qint64 key) {
    return "*" + QByteArray::number(1000 + key % 9000);
}

// A shop's register before its damage: its rows and the pages of its Gauges table, as they were.
struct Shop {
    explicit Shop(const QString& file)
        : path(file), gauges(rowsOf(file, QStringLiteral("Gauges"))), jigs(rowsOf(file, QStringLiteral("Jigs"))),
          pages(treePages(file, QStringLiteral("Gauges"))), leaves(pagesOfType(pages, QStringLiteral("leaf"))),
          interior(pagesOfType(pages, QStringLiteral("internal"))) {}
    QString path;
    QMap<qint64, QString> gauges;
    QMap<qint64, QString> jigs;
    QList<TreePage> pages;
    QList<TreePage> leaves;
    QList<TreePage> interior;
};

// What a damage did to a shop's register, for the checks of what a repair brings back.
struct Damaged {
    QSet<qint64> pages;               // the table's pages overwritten or cut off: the sets below them are lost
    int lostOnSoundPages = 0;         // sets lost although their leaf is sound (the end of their record is cut off)
    int mayComeBack = 0;              // sets on a page the cut runs through: those before the cut can be read
    QList<qint64> mustComeBack;       // sets of that page known to lie before the cut
    std::optional<qint64> cutThrough; // the set whose record the cut runs through, where known
    bool cutShort = false; // the file ends inside a set's record, which the sqlite3 shell writes out with zeros
    bool lostKnown = true; // the identity index still names every lost set
    QStringList onlyLost;  // where known, the identities of every set lost
};

// One kind of damage done to a shop's register; a failed check inside it fails the test.
using DamageFn = void (*)(const Shop&, Damaged&);

// The set that shares its key with a jig and, in the shop whose last set is made long, owns the file's last pages.
constexpr qint64 kLongKey = 17;

// The set gets a reference too long for its page, whose overflow pages are the last of the file: its cell first grows
// to nearly a page, which takes a leaf of its own, so that no leaf has to be split after them.
void giveSetOverflowPages(const QString& path, qint64 key) {
    const QString reference = QStringLiteral("Thread plug gauge, go and no-go ends. ");
    for (int repeats : {100, 300})
        RawDb(path).exec(QStringLiteral("UPDATE Gauges SET GaugeNo1 = ? WHERE RowKey = ?"),
                         {reference.repeated(repeats), key});
}

// Six leaves of the table, the last one among them.
void damageLeaves(const Shop& shop, Damaged& damaged) {
    const qsizetype n = shop.leaves.size();
    for (qsizetype i : {n / 8, 3 * n / 8, n / 2, n / 2 + 1, 7 * n / 8, n - 1})
        damaged.pages << shop.leaves.at(i).number;
    overwritePages(shop.path, damaged.pages);
}

// Two leaves of the identity index, which names the sets a repair could not read.
void overwriteIndexLeaves(const QString& path) {
    const QList<TreePage> index = pagesOfType(treePages(path, QStringLiteral("GaugeID")), QStringLiteral("leaf"));
    overwritePages(path, {index.at(index.size() / 3).number, index.at(2 * index.size() / 3).number});
}

void damageIndexPages(const Shop& shop, Damaged&) {
    overwriteIndexLeaves(shop.path);
}

void damageLeavesAndIndex(const Shop& shop, Damaged& damaged) {
    damageLeaves(shop, damaged);
    overwriteIndexLeaves(shop.path);
    damaged.lostKnown = false;
}

void damageInteriorPage(const Shop& shop, Damaged& damaged) {
    damaged.pages << shop.interior.at(shop.interior.size() / 2).number << shop.leaves.first().number;
    overwritePages(shop.path, damaged.pages);
}

// The file cut short at byte cut: the pages past it are lost, the sets of the leaf it runs through may come back.
void truncateAt(const Shop& shop, qint64 cut, Damaged& damaged) {
    QVERIFY(QFile::resize(shop.path, cut));
    for (const TreePage& page : shop.pages) {
        if (page.number * kPageSize > cut)
            damaged.pages << page.number;
        if (page.number * kPageSize > cut && (page.number - 1) * kPageSize < cut && page.type == QLatin1String("leaf"))
            damaged.mayComeBack = page.cells;
    }
    damaged.cutShort = true;
    damaged.lostKnown = false; // the identity index is cut short too
}

void truncateTwoThirds(const Shop& shop, Damaged& damaged) {
    truncateAt(shop, fileBytes(shop.path).size() * 2 / 3, damaged);
}

// The first leaf of the table holds the first sets, each cell with the set's identity near its start. The file is cut
// in the middle of one set's last value: that set's cell runs past the end, the cells before it in the file do not.
void cutThroughSet(const Shop& shop, Damaged& damaged) {
    const qint64 start = (shop.leaves.first().number - 1) * kPageSize;
    const QByteArray page = fileBytes(shop.path).mid(start, kPageSize);
    QMap<qsizetype, qint64> keyAt; // each set on the page by where its identity is
    for (auto row = shop.gauges.cbegin(); row != shop.gauges.cend(); ++row) {
        if (const qsizetype at = page.indexOf(gaugeIdentity(row.key())); at >= 0)
            keyAt.insert(at, row.key());
    }
    QCOMPARE(keyAt.size(), shop.leaves.first().cells);
    const auto middle = std::next(keyAt.cbegin(), keyAt.size() / 2);
    damaged.cutThrough = middle.value();
    QVERIFY(shop.jigs.contains(*damaged.cutThrough)); // the jig with that key must come back
    for (auto at = keyAt.cbegin(); at != middle; ++at)
        damaged.mustComeBack << at.value();
    const qsizetype last = page.indexOf(firstClockNo(*damaged.cutThrough), middle.key());
    QVERIFY(last > middle.key());
    truncateAt(shop, start + last + 3, damaged);
}

// The long set's record ends on the file's last page, an overflow page: the file is cut in the middle of its last
// value. The set lies on a sound leaf.
void cutThroughOverflow(const Shop& shop, Damaged& damaged) {
    const qint64 page = RawDb(shop.path)
                            .scalar(QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'Gauges' AND "
                                                   "pagetype = 'overflow'"))
                            .toLongLong();
    QCOMPARE(page, RawDb(shop.path).scalar(QStringLiteral("PRAGMA page_count")).toLongLong());
    const qint64 start = (page - 1) * kPageSize;
    const qsizetype at = fileBytes(shop.path).mid(start).indexOf(firstClockNo(kLongKey));
    QVERIFY2(at >= 4, qPrintable(QString::number(at))); // after the next page's number
    QVERIFY(QFile::resize(shop.path, start + at + 3));
    QVERIFY(shop.jigs.contains(kLongKey));
    damaged.cutThrough = kLongKey;
    damaged.cutShort = true;
    damaged.lostOnSoundPages = 1;
    damaged.onlyLost = {QString::fromLatin1(gaugeIdentity(kLongKey))};
}

} // namespace

Q_DECLARE_METATYPE(DamageFn)

class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void clearLocks_asksThenBlanksEveryStampOfBothTablesSaysHowManyAndCloses_data();
    void clearLocks_asksThenBlanksEveryStampOfBothTablesSaysHowManyAndCloses();
    void clearLocks_emptyTables_saysNoneAndCloses();
    void clearLocks_missingRegister_askedAndNothingCreatedOnNo();
    void clearLocks_captionAndHelp();
    void repair_goodFile_backupThenOnlyClosingMessage();
    void repair_damagedRegister_readableRowsRebuiltAndDamagedFileKept_data();
    void repair_damagedRegister_readableRowsRebuiltAndDamagedFileKept();
    void repair_damagedRegisterWithInterruptedCommit_commitRolledBackFirst();
    void repair_damagedRegisterWithStaleJournal_journalGoesWithBackup();
    void repair_repeated_keepsNewestThreeBackupsOnly();
    void repair_twoStationsInOneProcess_eachLossNamesItsOwn();
    void repair_damagedCertificate_setAsideRecordKeptLossNamed_data();
    void repair_damagedCertificate_setAsideRecordKeptLossNamed();
    void repair_notARegister_toldAndFileUntouched_data();
    void repair_notARegister_toldAndFileUntouched();
    void repair_onServer_reindexedInPlaceAndBackupLeftToPgDump();
    void repair_onServerByUserWhoMayNot_leftToAdministrator();
    void repair_captionWarningAndHelp();
};

void MaintenanceTest::clearLocks_asksThenBlanksEveryStampOfBothTablesSaysHowManyAndCloses_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Yes clears") << Answer::Yes;
    QTest::newRow("No clears nothing") << Answer::No;
}

void MaintenanceTest::clearLocks_asksThenBlanksEveryStampOfBothTablesSaysHowManyAndCloses() {
    QFETCH(Answer, answer);
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addRows(
        {QStringLiteral("G-1"), QStringLiteral("G-2"), QStringLiteral("G-3"), QStringLiteral("G-4")},
        {QStringLiteral("1"), QString(), QStringLiteral("ABC"), QStringLiteral("1")});
    RegisterFile(path, jigsTable())
        .addRows({QStringLiteral("J-1"), QStringLiteral("J-2")}, {QString(), QStringLiteral("2")});
    RawDb(path).exec(QStringLiteral("UPDATE Gauges SET Lock = NULL WHERE GaugeID = 'G-2'"));
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks window(shell, dialogs);
    bringForward(&window);
    QVERIFY(window.datGauges->isOpen() && window.datJigs->isOpen()); // activated

    dialogs.answer(answer);
    if (answer == Answer::Yes)
        dialogs.answerOk();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    // Asked first, default No, saying that this workstation's own windows lose their stamps too.
    const Message asked = dialogs.shown().first().message;
    QCOMPARE(asked.buttons, Buttons::YesNo);
    QCOMPARE(asked.defaultButton, std::optional<Answer>(Answer::No));
    QCOMPARE(asked.title, QStringLiteral("Corvane Control Clear All Locks"));
    QVERIFY2(asked.text.contains(QStringLiteral("Windows open at this workstation lose their stamps too")),
             qPrintable(asked.text));
    RawDb raw(path);
    const int stamped = raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock <> ''")).toInt() +
                        raw.scalar(QStringLiteral("SELECT count(*) FROM Jigs WHERE Lock <> ''")).toInt();
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 4);
    if (answer == Answer::No) {
        QCOMPARE(stamped, 4);
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY(window.isVisible());
    } else {
        QCOMPARE(stamped, 0);
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("Cleared 4 lock stamps."));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.datGauges->value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-1")); // first row
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void MaintenanceTest::clearLocks_emptyTables_saysNoneAndCloses() {
    TestHome home;
    const QString path = newRegister(home);
    const QByteArray before = fileBytes(path);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks window(shell, dialogs);
    bringForward(&window);
    dialogs.answer(Answer::Yes).answerOk();
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("There were no lock stamps to clear."));
    QVERIFY(!window.isVisible());
    QCOMPARE(fileBytes(path), before);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void MaintenanceTest::clearLocks_missingRegister_askedAndNothingCreatedOnNo() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    dialogs.answer(Answer::No);
    CorvaneControlClearLocks window(shell, dialogs);
    bringForward(&window);
    CORVANE_VERIFY_DIALOGS(dialogs);
    QVERIFY(dialogs.lastMessage().text.contains(home.filePath(QStringLiteral("Corvane.mdb"))));
    QVERIFY(!window.datGauges->isOpen());
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(!home.exists(QStringLiteral("Corvane.mdb")));
}

void MaintenanceTest::clearLocks_captionAndHelp() {
    TestHome home;
    newRegister(home);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks window(shell, dialogs);
    QCOMPARE(window.objectName(), QStringLiteral("CorvaneControlClearLocks"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvane Control Clear All Locks"));
    QCOMPARE(window.Command1->text(), QStringLiteral("Clear Locks"));
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    bringForward(&window);
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("lblHelp")), Qt::LeftButton);
    QCOMPARE(shell.helpTopics, QStringList{QStringLiteral("** Clear Locks **")});
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void MaintenanceTest::repair_goodFile_backupThenOnlyClosingMessage() {
    CORVANE_FILE_ONLY();
    TestHome home;
    const QString path = newRegister(home);
    fillGauges(path, 50);
    RawDb(path).exec(QStringLiteral("DELETE FROM Gauges WHERE Use1 < 20")); // free pages for the compaction
    const QByteArray before = fileBytes(path);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    dialogs.answerOk();
    CorvaneDatabaseRepair window(shell, dialogs);
    bringForward(&window);
    QCOMPARE(window.txtDatabase->text(), path);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdActionRepair")), Qt::LeftButton);
    CORVANE_VERIFY_DIALOGS(dialogs);

    const QStringList backups = backupsBeside(path);
    QCOMPARE(backups.size(), 1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Corvane\\.mdb\\.backup-\\d{8}-\\d{6}$")).match(backups.first()).hasMatch(),
        qPrintable(backups.first()));
    QCOMPARE(dialogs.messageTexts(), QStringList{closingText(path, besidePath(path, backups.first()))});
    QCOMPARE(dialogs.lastMessage().buttons, Buttons::Ok);
    QCOMPARE(fileBytes(besidePath(path, backups.first())), before);
    QVERIFY(fileBytes(path).size() <= before.size());
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 20);
    QCOMPARE(checkLocation(path).kind, Location::Register);
}

void MaintenanceTest::repair_damagedRegister_readableRowsRebuiltAndDamagedFileKept_data() {
    QTest::addColumn<DamageFn>("damage");
    QTest::addColumn<int>("filled");   // slots of each set
    QTest::addColumn<bool>("longSet"); // the set of kLongKey owns the last pages of the file
    // clang-format off
    QTest::newRow("six leaves of the table, the last one among them") << DamageFn(damageLeaves) << 6 << false;
    QTest::newRow("an interior page of the table and its first leaf") << DamageFn(damageInteriorPage) << 6 << false;
    // Where the table has interior pages below its root, they were added as it grew and lie past the cut.
    QTest::newRow("truncated to two thirds") << DamageFn(truncateTwoThirds) << 1 << false;
    QTest::newRow("truncated in the middle of a set's cell") << DamageFn(cutThroughSet) << 1 << false;
    QTest::newRow("truncated in the middle of a set's last overflow page") << DamageFn(cutThroughOverflow) << 1 << true;
    QTest::newRow("pages of the identity index only") << DamageFn(damageIndexPages) << 6 << false;
    QTest::newRow("six leaves of the table and pages of its identity index") << DamageFn(damageLeavesAndIndex) << 6 << false;
    // clang-format on
}

void MaintenanceTest::repair_damagedRegister_readableRowsRebuiltAndDamagedFileKept() {
    CORVANE_FILE_ONLY();
    QFETCH(DamageFn, damage);
    QFETCH(int, filled);
    QFETCH(bool, longSet);
    TestHome home;
    const QString path = newRegister(home);
    fillShop(path, filled);
    if (longSet)
        giveSetOverflowPages(path, kLongKey);
    const Shop shop(path);
    QCOMPARE(shop.gauges.size(), kShopSets);
    QCOMPARE(shop.interior.size() >= 2, filled == 6); // the fixture is as deep as meant

    Damaged damaged;
    damage(shop, damaged);
    if (QTest::currentTestFailed())
        return;
    const int unreachable = rowsBelow(shop.pages, damaged.pages) + damaged.lostOnSoundPages;
    const QByteArray damagedBytes = fileBytes(path);
    const int dumped = dumpedRows(path, QStringLiteral("Gauges"), shop.gauges);
    QVERIFY2(dumped >= 0, "the sqlite3 shell is needed (scripts/setup installs it)");

    const bool problem = unreachable > 0 || !damaged.lostKnown;
    const QStringList told = repairThroughWindow(home, problem ? 2 : 1);
    QVERIFY2(told.size() == (problem ? 2 : 1), qPrintable(told.join(QStringLiteral("\n--\n"))));

    // The new register: sound, every set not on a damaged page back with its values and key, every jig.
    QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    QCOMPARE(checkLocation(path).kind, Location::Register);
    const QMap<qint64, QString> recovered = rowsOf(path, QStringLiteral("Gauges"));
    for (auto row = recovered.cbegin(); row != recovered.cend(); ++row)
        QCOMPARE(row.value(), shop.gauges.value(row.key()));
    QVERIFY2(recovered.size() >= kShopSets - unreachable &&
                 recovered.size() <= kShopSets - unreachable + damaged.mayComeBack,
             qPrintable(QString::number(recovered.size())));
    // The shell also writes out the set the cut runs through, with zeros for the rest of its record.
    const int cutShort = damaged.cutShort ? 1 : 0;
    QVERIFY2(recovered.size() + cutShort >= dumped,
             qPrintable(QStringLiteral("%1 < %2").arg(recovered.size()).arg(dumped)));
    // That set is lost, never brought back damaged; the sets before the cut on its page do come back.
    if (damaged.cutThrough)
        QVERIFY(!recovered.contains(*damaged.cutThrough));
    for (const qint64 key : damaged.mustComeBack)
        QVERIFY2(recovered.contains(key), qPrintable(QString::number(key)));
    QCOMPARE(rowsOf(path, QStringLiteral("Jigs")), shop.jigs);
    QVERIFY(RawDb(path).scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Gauges'")).toInt() >=
            kShopSets + 10);

    // The damaged file, as it was, is the backup copy the closing message names; nothing else is left behind.
    const QStringList backups = backupsBeside(path);
    QVERIFY2(backups.size() == 1, qPrintable(backups.join(QLatin1Char(' '))));
    QCOMPARE(fileBytes(besidePath(path, backups.first())), damagedBytes);
    QCOMPARE(QDir(home.path()).entryList({QStringLiteral("Corvane.mdb*")}, QDir::Files),
             (QStringList{QStringLiteral("Corvane.mdb"), backups.first()}));

    const qint64 lost = kShopSets - recovered.size();
    QCOMPARE(told.first(),
             closingText(path, besidePath(path, backups.first()),
                         {QStringLiteral("Gauge sets recovered: %1, lost: %2.")
                              .arg(recovered.size())
                              .arg(damaged.lostKnown ? QString::number(lost) : QStringLiteral("not known")),
                          QStringLiteral("Jigs recovered: 40, lost: 0."),
                          QStringLiteral("History entries recovered: 0, lost: 0.")}));
    // Each lost set the identity index still named is a loss in the new register's history; none is made up.
    QSet<QString> lostIdentities;
    for (auto row = shop.gauges.cbegin(); row != shop.gauges.cend(); ++row) {
        if (!recovered.contains(row.key()))
            lostIdentities << row.value().section(u'|', 1, 1).section(u':', 1);
    }
    const QStringList losses = historyEntries(path);
    QSet<QString> named;
    for (const QString& entry : losses) {
        QVERIFY2(entry.startsWith(QStringLiteral("Lost|Gauges|")), qPrintable(entry));
        named << entry.section(u'|', 2, 2);
    }
    QCOMPARE(named.size(), losses.size());
    if (damaged.lostKnown)
        QCOMPARE(named, lostIdentities);
    else
        QVERIFY(named.size() <= lostIdentities.size() && lostIdentities.contains(named));
    if (!damaged.lostKnown)
        QCOMPARE(told.last(), problemText(QStringLiteral("Some gauge sets could not be read and are lost; how many "
                                                         "is not known.")));
    else if (problem)
        QCOMPARE(told.last(),
                 problemText(QStringLiteral("%1 of 3000 gauge sets could not be recovered and are lost.").arg(lost)));
    if (!damaged.onlyLost.isEmpty()) {
        QCOMPARE(RawDb(path).column(QStringLiteral("SELECT Identity FROM History WHERE Action = 'Lost'")),
                 damaged.onlyLost);
    }
}

void MaintenanceTest::repair_damagedRegisterWithInterruptedCommit_commitRolledBackFirst() {
    CORVANE_FILE_ONLY();
    TestHome workstation;
    const QString original = newRegister(workstation);
    fillGauges(original, 1500);
    const QMap<qint64, QString> gauges = rowsOf(original, QStringLiteral("Gauges"));
    const QList<TreePage> pages = treePages(original, QStringLiteral("Gauges"));

    // A workstation stops in the middle of a commit too large for its cache: the file holds changed pages, the
    // journal beside it the pages as they were.
    TestHome home;
    const QString path = home.files().ResolveDatabasePath();
    {
        RawDb raw(original);
        raw.exec(QStringLiteral("PRAGMA cache_size = 10"));
        raw.exec(QStringLiteral("BEGIN"));
        raw.exec(QStringLiteral("UPDATE Gauges SET Loc1 = 'Moved' WHERE RowKey <= 1000"));
        QVERIFY(QFile::copy(original + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
        QVERIFY(QFile::copy(original, path));
        raw.exec(QStringLiteral("ROLLBACK"));
    }
    QVERIFY2(fileBytes(path) != fileBytes(original), "the unfinished commit has reached the file");
    const TreePage lastLeaf = pagesOfType(pages, QStringLiteral("leaf")).last(); // not among the changed pages
    overwritePages(path, {lastLeaf.number});

    const QStringList told = repairThroughWindow(home, 2);
    QCOMPARE(told.size(), 2);
    QVERIFY2(told.first().startsWith(path + QStringLiteral(" End of repair procedure!\n\nGauge sets recovered: %1, "
                                                           "lost: %2.\n")
                                                .arg(1500 - lastLeaf.cells)
                                                .arg(lastLeaf.cells)),
             qPrintable(told.first()));
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    const QMap<qint64, QString> recovered = rowsOf(path, QStringLiteral("Gauges"));
    QCOMPARE(recovered.size(), 1500 - lastLeaf.cells);
    for (auto row = recovered.cbegin(); row != recovered.cend(); ++row)
        QCOMPARE(row.value(), gauges.value(row.key()));
}

void MaintenanceTest::repair_damagedRegisterWithStaleJournal_journalGoesWithBackup() {
    CORVANE_FILE_ONLY();
    TestHome home;
    const QString path = newRegister(home);
    fillGauges(path, 400);
    const TreePage leaf = pagesOfType(treePages(path, QStringLiteral("Gauges")), QStringLiteral("leaf")).at(3);
    overwritePages(path, {leaf.number});
    // A journal whose header was blanked: SQLite does not roll it back, and leaves it where it is.
    const QByteArray journal(1024, '\0');
    home.write(QStringLiteral("Corvane.mdb-journal"), journal);

    const QStringList told = repairThroughWindow(home, 2);
    QCOMPARE(told.size(), 2);
    const QStringList backups = backupsBeside(path).filter(QRegularExpression(QStringLiteral("\\d$")));
    QCOMPARE(backups.size(), 1);
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    QCOMPARE(fileBytes(besidePath(path, backups.first() + QStringLiteral("-journal"))), journal);
    QCOMPARE(integrityOf(path), QStringLiteral("ok"));
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 400 - leaf.cells);
}

void MaintenanceTest::repair_repeated_keepsNewestThreeBackupsOnly() {
    CORVANE_FILE_ONLY();
    TestHome home;
    const QString path = newRegister(home);
    fillGauges(path, 20);
    // An older copy of this register with its journal, and files that are not copies of this register.
    const QStringList old{QStringLiteral("Corvane.mdb.backup-20190101-000000"),
                          QStringLiteral("Corvane.mdb.backup-20190101-000000-journal")};
    const QStringList others{QStringLiteral("Corvane.mdb.backup-notes.txt"),
                             QStringLiteral("Other.mdb.backup-20190101-000000"),
                             QStringLiteral("corvane.mdb.backup-20190101-000001")};
    for (const QString& name : old + others)
        home.write(name, "x");

    QStringList named;
    for (int repair = 0; repair < 4; ++repair) {
        const QStringList told = repairThroughWindow(home, 1);
        QCOMPARE(told.size(), 1);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("kept as (.*/(Corvane\\.mdb\\.backup-[0-9-]+))\\.\\n"))
                .match(told.first());
        QVERIFY2(match.hasMatch(), qPrintable(told.first()));
        QVERIFY(QFile::exists(match.captured(1)));
        named << match.captured(2);
    }
    QCOMPARE(named.size(), 4);
    QCOMPARE(QSet<QString>(named.begin(), named.end()).size(), 4);
    const QStringList left = backupsBeside(path).filter(
        QRegularExpression(QStringLiteral("^Corvane\\.mdb\\.backup-\\d{8}-\\d{6}(-\\d+)?$")));
    QStringList newest = named.mid(1);
    newest.sort();
    QCOMPARE(left, newest);
    for (const QString& name : old)
        QVERIFY2(!home.exists(name), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(home.exists(name), qPrintable(name));
    QCOMPARE(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 20);
}

void MaintenanceTest::repair_twoStationsInOneProcess_eachLossNamesItsOwn() {
    CORVANE_FILE_ONLY();
    // Two workstations in one process (two homes, each with its own lock reference), each repairing a damaged
    // register of its own: the History entries of the rows each repair lost name that repair's workstation.
    TestHome first;
    TestHome second;
    const std::pair<const TestHome*, QString> stations[] = {{&first, QStringLiteral("A")},
                                                            {&second, QStringLiteral("B")}};
    for (const auto& [home, reference] : stations) {
        home->write(homefile::kLockReference, reference.toLatin1() + "\r\n");
        const QString path = newRegister(*home);
        fillGauges(path, 400);
        const QList<TreePage> leaves = pagesOfType(treePages(path, QStringLiteral("Gauges")), QStringLiteral("leaf"));
        overwritePages(path, {leaves.at(leaves.size() / 2).number});
    }
    for (const auto& [home, reference] : stations) {
        // The closing message and the count of sets lost.
        QCOMPARE(repairThroughWindow(*home, 2).size(), 2);
    }
    for (const auto& [home, reference] : stations) {
        QCOMPARE(RawDb(home->files().ResolveDatabasePath())
                     .column(QStringLiteral("SELECT DISTINCT Station FROM History WHERE Action = 'Lost'")),
                 QStringList{reference});
    }
}

// How a certificate file's parts come to differ from what was stored with it.
enum class CertificateDamage { BytesChanged, PartMissing, PageOverwritten };
Q_DECLARE_METATYPE(CertificateDamage)

void MaintenanceTest::repair_damagedCertificate_setAsideRecordKeptLossNamed_data() {
    QTest::addColumn<CertificateDamage>("damage");
    QTest::addColumn<bool>("fileOnly");
    // A file that is sound as SQLite sees it (or a server's register): the bytes are checked all the same.
    QTest::newRow("a part's bytes changed") << CertificateDamage::BytesChanged << false;
    QTest::newRow("a part missing") << CertificateDamage::PartMissing << false;
    // A damaged file is rebuilt: the part whose page is garbage is lost, and its file with it.
    QTest::newRow("a page of a part overwritten") << CertificateDamage::PageOverwritten << true;
}

void MaintenanceTest::repair_damagedCertificate_setAsideRecordKeptLossNamed() {
    QFETCH(CertificateDamage, damage);
    QFETCH(bool, fileOnly);
    if (fileOnly)
        CORVANE_FILE_ONLY();
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile(path).addGaugeSet(QStringLiteral("G-1"), QStringLiteral("R-1"));
    const qint64 set = RawDb(path).scalar(QStringLiteral("SELECT RowKey FROM Gauges")).toLongLong();
    QByteArray bytes(3 * 100000, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), int(bytes.size() / 4));
    const QList<QByteArray> parts{bytes.left(200000), bytes.mid(200000)};
    const qint64 kept = addRecordWithCertificate(path, set, parts);
    const qint64 damaged = addRecordWithCertificate(path, set, parts);
    switch (damage) {
    case CertificateDamage::BytesChanged: {
        QByteArray changed = parts.at(1);
        changed[5000] = char(changed.at(5000) ^ 0x01);
        RawDb(path).exec(QStringLiteral("UPDATE CertificateParts SET Bytes = ? WHERE Record = ? AND Part = 1"),
                         {changed, damaged});
        break;
    }
    case CertificateDamage::PartMissing:
        RawDb(path).exec(QStringLiteral("DELETE FROM CertificateParts WHERE Record = ? AND Part = 0"), {damaged});
        break;
    case CertificateDamage::PageOverwritten: {
        // An overflow page in the middle of the damaged record's second part.
        const QString pages = RawDb(path)
                                  .column(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'CertificateParts' "
                                                         "AND pagetype = 'overflow' ORDER BY pageno"))
                                  .join(u',');
        const QStringList overflow = pages.split(u',');
        QCOMPARE(overflow.size() > 100, true);
        overwritePages(path, {overflow.at(overflow.size() - 20).toLongLong()});
        break;
    }
    }

    const bool rebuilt = damage == CertificateDamage::PageOverwritten;
    // The closing message, a problem for the part lost in a rebuild, and one for the file set aside.
    const QStringList told = repairThroughWindow(home, rebuilt ? 3 : 2);
    QVERIFY2(told.size() == (rebuilt ? 3 : 2), qPrintable(told.join(QStringLiteral("\n--\n"))));
    const QString setAside =
        QStringLiteral("The certificate file of calibration record %1 (gauge R-1 in slot 1 of G-1, "
                       "calibrated 2026-03-01) is damaged (")
            .arg(damaged);
    QVERIFY2(told.first().contains(setAside), qPrintable(told.first()));
    QVERIFY2(told.last().contains(setAside) &&
                 told.last().contains(QStringLiteral("set aside, and the record is kept")),
             qPrintable(told.last()));
    if (rebuilt) {
        QVERIFY2(told.first().contains(QStringLiteral("Calibration records recovered: 2, lost: 0.")),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("Parts of certificate files recovered: 3, lost: 1.")),
                 qPrintable(told.first()));
    }

    // Both records and their points stay; only the damaged record's file is gone, the other one is whole.
    RawDb raw(path);
    QCOMPARE(raw.column(QStringLiteral("SELECT RowKey FROM CalRecords ORDER BY RowKey")),
             (QStringList{QString::number(kept), QString::number(damaged)}));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM CalPoints")).toInt(), 2);
    QCOMPARE(raw.column(QStringLiteral("SELECT Record FROM CalCertificates")), QStringList{QString::number(kept)});
    QCOMPARE(raw.column(QStringLiteral("SELECT DISTINCT Record FROM CertificateParts")),
             QStringList{QString::number(kept)});
    QByteArray back;
    for (const QString& part : raw.column(QStringLiteral("SELECT Part FROM CertificateParts ORDER BY Part")))
        back += raw.scalar(QStringLiteral("SELECT Bytes FROM CertificateParts WHERE Part = ?"), {part.toInt()})
                    .toByteArray();
    QVERIFY(back == bytes);
    // The loss is in the history, naming the record, the set, the slot and the gauge.
    QCOMPARE(historyEntries(path, QStringLiteral("TableName = 'CalCertificates'")),
             QStringList{QStringLiteral("Lost|CalCertificates|G-1|Record|%1|~|~|1|R-1").arg(damaged)});
    QCOMPARE(checkLocation(path).kind, Location::Register);
}

void MaintenanceTest::repair_notARegister_toldAndFileUntouched_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("says");
    QByteArray random(6000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 31 + 7) % 253);
    QTest::newRow("random bytes") << random << true << "not a Corvane Control register";
    QTest::newRow("missing") << QByteArray() << false << "does not exist";
    QTest::newRow("empty") << QByteArray() << true << "the file is empty";

    QByteArray jet(4096, '\0');
    jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    QTest::newRow("Jet database") << jet << true << "older format (Jet .mdb)";

    QTemporaryDir folder;
    const QString foreign = folder.filePath(QStringLiteral("foreign.db"));
    {
        RawDb raw(foreign);
        raw.exec(QStringLiteral("CREATE TABLE Gauges (GaugeID TEXT)"));
        raw.exec(QStringLiteral("INSERT INTO Gauges VALUES ('G-1')"));
    }
    QTest::newRow("another program's database") << fileBytes(foreign) << true << "a database of another program";

    const QString made = folder.filePath(QStringLiteral("register.mdb"));
    QVERIFY(createRegister(made).ok());
    fillGauges(made, 200);
    const QByteArray register_ = fileBytes(made);
    QTest::newRow("shorter than the header") << register_.left(60) << true << "truncated";
    QByteArray badPageSize = register_;
    qToBigEndian<quint16>(1000, badPageSize.data() + 16);
    QTest::newRow("register with a header SQLite cannot read") << badPageSize << true << "has not been changed";
    RawDb(made).exec(QStringLiteral("PRAGMA user_version = 99"));
    QTest::newRow("register of a newer version") << fileBytes(made) << true << "newer version";
}

void MaintenanceTest::repair_notARegister_toldAndFileUntouched() {
    CORVANE_FILE_ONLY();
    QFETCH(QByteArray, bytes);
    QFETCH(bool, present);
    QFETCH(QString, says);
    TestHome home;
    const QString path = home.files().ResolveDatabasePath();
    if (present)
        home.write(QStringLiteral("Corvane.mdb"), bytes);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    dialogs.answerOk();
    CorvaneDatabaseRepair window(shell, dialogs);
    window.activate();
    QTest::mouseClick(window.cmdActionRepair, Qt::LeftButton);
    CORVANE_VERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.messageTexts().size(), 1);
    QVERIFY(dialogs.lastMessage().text.contains(path));
    QVERIFY2(dialogs.lastMessage().text.contains(says), qPrintable(dialogs.lastMessage().text));
    QCOMPARE(dialogs.lastMessage().icon, Icon::Stop);
    QCOMPARE(fileBytes(path), bytes);
    QCOMPARE(QFile::exists(path), present);
    QCOMPARE(QDir(home.path()).entryList({QStringLiteral("Corvane.mdb?*")}, QDir::Files), QStringList());
}

void MaintenanceTest::repair_onServer_reindexedInPlaceAndBackupLeftToPgDump() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_maintenance_postgres");
    TestHome home;
    const QString line = newRegister(home);
    RegisterFile(line).addRows({QStringLiteral("G-2"), QStringLiteral("G-1")}, {QString(), QStringLiteral("7")});
    const QStringList told = repairThroughWindow(home, 1);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(line + QStringLiteral(" End of repair procedure!")), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("pg_dump")), qPrintable(told.first()));
    QCOMPARE(RegisterFile(line).identities(), (QStringList{QStringLiteral("G-2"), QStringLiteral("G-1")}));
    QCOMPARE(RegisterFile(line).lockOf(QStringLiteral("G-1")), QStringLiteral("7"));
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("CorvanePos.ini")});
}

void MaintenanceTest::repair_onServerByUserWhoMayNot_leftToAdministrator() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_maintenance_postgres");
    TestHome owner;
    const QString line = newRegister(owner);
    RegisterFile(line).addRows({QStringLiteral("G-1")});
    // A clerk who may read and write the register's rows but owns none of its tables.
    const QString admin = qEnvironmentVariable("CORVANE_TEST_POSTGRES_ADMIN");
    const QString schema = RawDb(line).scalar(QStringLiteral("SELECT current_schema()")).toString();
    const QString clerk = QStringLiteral("clerk_") + schema;
    RawDb(admin).exec(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA %2 TO %1; "
                                     "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %2 TO %1")
                          .arg(clerk, schema));
    const QUrl adminUrl(admin);
    const QString clerkLine =
        QStringLiteral("postgresql://%1@/%2?%3").arg(clerk, adminUrl.path().mid(1), adminUrl.query()) +
        QStringLiteral("&options=-c%20search_path%3D") + schema;
    const LocationCheck found = checkLocation(clerkLine);
    QVERIFY2(found.kind == Location::Register, qPrintable(found.message));

    TestHome workstation;
    workstation.write(homefile::kDatabaseLocation, clerkLine.toUtf8() + "\r\n");
    const QStringList messages = repairThroughWindow(workstation, 1);
    QCOMPARE(messages.size(), 1);
    const QString told = messages.first();
    QVERIFY2(told.contains(clerkLine) && told.contains(QStringLiteral("administrator")) &&
                 told.contains(QStringLiteral("pg_dump")),
             qPrintable(told));
    QCOMPARE(RegisterFile(line).identities(), QStringList{QStringLiteral("G-1")});
}

void MaintenanceTest::repair_captionWarningAndHelp() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    CorvaneDatabaseRepair window(shell, dialogs);
    QCOMPARE(window.objectName(), QStringLiteral("CorvaneDatabaseRepair"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Repair DataBases"));
    QCOMPARE(window.cmdActionRepair->text(), QStringLiteral("Action Repair"));
    QCOMPARE(window.lblWarning->text(),
             QStringLiteral("IT IS IMPORTANT TO CREATE A    BACKUP COPY OF THE LIVE VERSION OF "
                            "CORVANE.MDB BEFORE RUNNING THIS PROCEDURE "));
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window.txtDatabase->isHidden());
    bringForward(&window);
    QTest::mouseClick(window.lblHelp, Qt::LeftButton);
    QCOMPARE(shell.helpTopics, QStringList{QStringLiteral("** Repair Databases **")});
    CORVANE_VERIFY_DIALOGS(dialogs);
}

QTEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
