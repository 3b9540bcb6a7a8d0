// SPDX-License-Identifier: MIT
// The CalibrationRecords window driven as a user drives it, on a real register: a gauge's records newest first with
// the superseded ones marked, one opened read-only, its certificate opened through the viewer from a read-only copy
// and attached later, the chain of masters above the gauge, the records calibrated with it, and the export.
#include "calibration/CalibrationRecords.h"
#include "calibration/CertificateViewer.h"
#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "platform/HelpTopics.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "records/CalibrationRecords.h"
#include "records/RecordView.h"
#include "store/Register.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RegisterFile;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;
using corvane::test::Workstation;

namespace {

// Every date in these tests is counted back from the day the test runs, so the expected texts stay
// right whichever day it runs; it is read afresh on each call.
QDate today() {
    return QDate::currentDate();
}

// Formats the day daysAgo before today through localetext, the formatting the window's texts are
// expected to use; date(20) is today minus 20 days, so it matches record a3's Date cell.
QString date(int daysAgo) {
    return localetext::formatDate(today().addDays(-daysAgo));
}

// The viewer of a desktop that only notes what it was handed.
class NotingViewer final : public CertificateViewer {
public:
    // Notes the path and reports success, so no real program is launched; the tests then read the
    // noted path to check the copy the window handed over.
    bool show(const QString& path) override {
        shown << path;
        return true;
    }
    // Kept in call order: one entry per Open Certificate click, which the certificate tests count
    // and index into.
    QStringList shown;
};

// A small file that is a PDF by its first bytes.
QByteArray pdfBytes() {
    // The header makes the file a PDF by its first bytes. The 3000 filler bytes that follow are
    // computed from the loop index, so the file has a body whose SHA-256 the tests can compare
    // against.
    QByteArray bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    return bytes;
}

TestPoint point(const QString& measured, double found, std::optional<double> left = std::nullopt) {
    TestPoint p;
    p.measured = measured;
    p.nominal = 10.0;
    p.lower = 9.99;
    p.upper = 10.01;
    p.unit = QStringLiteral("mm");
    p.asFound = found;
    p.asLeft = left;
    return p;
}

// Carries only the gauge number of a gauge in this register. The window is expected to resolve it
// to that gauge's counting record, so M1 resolves to its record of 60 days ago.
MasterUse registerMaster(const QString& reference) {
    MasterUse master;
    master.reference = reference;
    return master;
}

// Marked outside, with its own certificate number and a due day 200 days ahead. The chain is
// expected to end on it and show these fields instead of a record of the register.
MasterUse outsideStandard() {
    MasterUse master;
    master.reference = QStringLiteral("Gauge block set NIST-7");
    master.outside = true;
    master.certificateNo = QStringLiteral("N-77");
    master.due = today().addDays(200);
    return master;
}

// A CalibrationRecords window on workstation "A" for one gauge; printing goes into a PDF, the certificate to a viewer
// that only notes it.
struct Desk {
    // ws is built before shell because shell takes ws.home.path(); members are built in
    // declaration order, so swapping the two fields would break this. The viewer's raw pointer is
    // kept before ownership moves into the window, and printing goes to records.pdf in the
    // temporary directory out.
    Desk(const QString& db, qint64 set, int slot) : ws(QStringLiteral("A"), db), shell(ws.home.path()) {
        auto noting = std::make_unique<NotingViewer>();
        viewer = noting.get();
        window = std::make_unique<CalibrationRecords>(
            shell, dialogs, std::make_unique<PdfPagePrinter>(out.filePath(QStringLiteral("records.pdf"))),
            std::move(noting), set, slot);
    }
    // Closes the window before the members it uses are destroyed.
    ~Desk() { window->close(); }

    // Waits until the window is active so that clicks and focus reach it; a failed QVERIFY here
    // returns from open only, while QtTest still records the failure against the test.
    void open() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // A row shorter than c gives an empty text through value(c) instead of failing.
    static QStringList column(const LinesModel& model, int c) {
        QStringList texts;
        for (const LinesModel::Line& line : model.lines())
            texts << line.texts.value(c);
        return texts;
    }
    // The row's texts, the empty ones left out, joined by "|".
    static QString line(const LinesModel& model, int row) {
        // Because empty cells vanish, an expected line names only the filled columns: record a3
        // has no certificate number, no Supersedes and no Superseded By, so eight of its eleven
        // cells remain.
        QStringList texts = model.lines().at(row).texts;
        texts.removeAll(QString());
        return texts.join(u'|');
    }
    // The current index is set first, so the window sees the clicked row as selected. The signal
    // is then emitted directly instead of sending mouse events, so the row's position on screen
    // does not matter.
    void doubleClick(QTableView* table, int row) {
        const QModelIndex index = table->model()->index(row, 0);
        table->setCurrentIndex(index);
        emit table->doubleClicked(index);
    }

    Workstation ws;
    FakeShell shell;
    ScriptedDialogs dialogs;
    QTemporaryDir out;
    // Not owned: the window owns the viewer, so this pointer is valid only while window lives.
    NotingViewer* viewer = nullptr;
    // Declared last so it is destroyed first, before out, whose directory holds the printer's PDF,
    // and before dialogs and shell, which it was built with.
    std::unique_ptr<CalibrationRecords> window;
};

} // namespace

// QtTest runs each private slot as one scenario, calling init before it and cleanup after it.
class TestCalibrationRecordsWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void list_newestFirstSupersededMarked();
    void open_showsFieldsPointsAndMasters();
    void supersede_askedOfTheShellOnlyForTheRecordThatCounts();
    void certificate_openedFromReadOnlyCopyWithTheProgramsName();
    void certificate_attachedLater_onceAndOnlyACertificate();
    void masters_chainTwoDeepToTheOutsideStandard();
    void calibratedWith_fromTheMastersLastPassingRecordOrADayPicked();
    void export_writesTheRecordsLines();
    void gaugeWithoutRecords_emptyListsAndNoDay();
    void readFailure_toldOnceAndNothingShown();

private:
    // The register of these tests, on a view of its own whose workstation "T" stores the records:
    //   set "M" slot 1 "M1" (12 months) and slot 2 "M2" (2 months, overdue now); sets "G-A" slot 1 "A1" and "G-B"
    //   slot 1 "B1". M2 calibrated 90 days ago against an outside standard; M1 80 and 60 days ago against M2; B1 70
    //   days ago against M1; A1 40 days ago (failed as found, adjusted), 30 days ago correcting that one (with a
    //   certificate file) and 20 days ago (no points, Fail), each against M1.
    void addTraceability();
    // Reads the set row's RowKey straight from the register file by GaugeID. An unknown identity
    // gives an invalid value, which toLongLong turns into 0.
    qint64 keyOf(const QString& identity);
    // Any failure ends the whole run with qFatal, since every scenario stands on these records.
    qint64 save(CalibrationRecord record, const QString& certificate = {});
    // The set key is looked up by identity, so the set's row must already be in the register.
    CalibrationRecord recordOf(const QString& identity, int slot, const QString& gaugeRef, int daysAgo,
                               const QList<MasterUse>& masters);

    // Holds the register file and the scan file copied in as a certificate.
    std::unique_ptr<TestHome> m_shared;
    QString m_db;
    // A record view on workstation "T", through whose connection the fixture records are saved.
    std::unique_ptr<RecordView> m_writer;
    // The attached scan's bytes, kept so the tests can compare hashes and contents.
    QByteArray m_certificate;
    qint64 m_setM = 0, m_setA = 0, m_setB = 0;
    qint64 m_m2 = 0, m_m1a = 0, m_m1b = 0, m_b1 = 0, m_a1 = 0, m_a2 = 0, m_a3 = 0;
};

// A fresh home and register for each scenario, so records saved in one never show in another. The
// writer's lock name "T" is what the open test expects to find in the Recorded text.
void TestCalibrationRecordsWindow::init() {
    m_shared = std::make_unique<TestHome>();
    m_db = corvane::test::newRegister(*m_shared);
    m_writer = std::make_unique<RecordView>(gaugesTable());
    m_writer->setThisLock(QStringLiteral("T"));
    m_writer->setDatabaseName(m_db);
    QVERIFY(m_writer->Refresh());
}

// Windows are closed before the writer and the home they read are released.
void TestCalibrationRecordsWindow::cleanup() {
    QApplication::closeAllWindows();
    m_writer.reset();
    m_shared.reset();
}

qint64 TestCalibrationRecordsWindow::keyOf(const QString& identity) {
    RegisterFile file(m_db);
    return file.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = ?"), {identity}).toLongLong();
}

CalibrationRecord TestCalibrationRecordsWindow::recordOf(const QString& identity, int slot, const QString& gaugeRef,
                                                         int daysAgo, const QList<MasterUse>& masters) {
    CalibrationRecord record;
    record.set = keyOf(identity);
    record.slot = slot;
    record.identity = identity;
    record.gaugeRef = gaugeRef;
    record.calibrated = today().addDays(-daysAgo);
    record.technician = QStringLiteral("R. Okafor");
    record.masters = masters;
    return record;
}

// An attached file goes through checkCertificateFile first; a file it refuses ends the run. The
// key returned is the one the tests compare against the Record column and openedRecord.
qint64 TestCalibrationRecordsWindow::save(CalibrationRecord record, const QString& certificate) {
    std::optional<CertificateFile> file;
    if (!certificate.isEmpty()) {
        Result<CertificateFile> checked = checkCertificateFile(certificate);
        if (!checked.ok())
            qFatal("%s", qPrintable(checked.problem().text));
        file = *checked;
    }
    // The record's recording day is today; its calibration day comes from recordOf.
    const Outcome saved = saveRecord(m_writer->registerConnection(), record, file, today());
    if (!saved.ok())
        qFatal("record of %s not saved: %s", qPrintable(record.gaugeRef), qPrintable(saved.problem().text));
    return record.key;
}

// The order of saves matters. m1a is saved before m1b, so that m1b, 60 days ago, is M1's latest
// passing record. a1 must be saved before a2, because a2 names a1's key in supersedes.
void TestCalibrationRecordsWindow::addTraceability() {
    RegisterFile file(m_db);
    // Set M holds two gauges; slot columns 0 and 1 are the ones the window labels slot 1 and slot
    // 2.
    file.addRow({{QStringLiteral("GaugeID"), QStringLiteral("M")},
                 {gaugeSlotColumn("GaugeNo", 0), QStringLiteral("M1")},
                 {gaugeSlotColumn("Loc", 0), QStringLiteral("Lab")},
                 {gaugeSlotColumn(kIntervalMonths, 0), 12},
                 {gaugeSlotColumn("GaugeNo", 1), QStringLiteral("M2")},
                 {gaugeSlotColumn("Loc", 1), QStringLiteral("Lab")},
                 {gaugeSlotColumn(kIntervalMonths, 1), 2}});
    // Both ordinary sets get one gauge each at Bay 1 with a 12-month interval.
    for (const auto& [identity, gaugeNo] : {std::pair{"G-A", "A1"}, std::pair{"G-B", "B1"}})
        file.addRow({{QStringLiteral("GaugeID"), QString::fromLatin1(identity)},
                     {gaugeSlotColumn("GaugeNo", 0), QString::fromLatin1(gaugeNo)},
                     {gaugeSlotColumn("Loc", 0), QStringLiteral("Bay 1")},
                     {gaugeSlotColumn(kIntervalMonths, 0), 12}});
    // The keys are read only after the rows exist; keyOf would give 0 before.
    m_setM = keyOf(QStringLiteral("M"));
    m_setA = keyOf(QStringLiteral("G-A"));
    m_setB = keyOf(QStringLiteral("G-B"));

    const QString m1 = QStringLiteral("M1");
    // M2 has no points, so its Pass is chosen by hand; its only master is the outside standard,
    // which ends every chain.
    CalibrationRecord m2 = recordOf(QStringLiteral("M"), 1, QStringLiteral("M2"), 90, {outsideStandard()});
    m2.laboratory = QStringLiteral("Metrology Ltd");
    m2.certificateNo = QStringLiteral("ML-2");
    m2.chosen = CalResult::Pass;
    m_m2 = save(m2);
    CalibrationRecord m1a = recordOf(QStringLiteral("M"), 0, m1, 80, {registerMaster(QStringLiteral("M2"))});
    m1a.points = {point(QStringLiteral("Length"), 10.0)};
    m_m1a = save(m1a);
    // B1, 70 days ago, is older than M1's last passing record of 60 days ago. It is therefore
    // listed under "Calibrated with this gauge" only when the From box is cleared.
    CalibrationRecord b1 = recordOf(QStringLiteral("G-B"), 0, QStringLiteral("B1"), 70, {registerMaster(m1)});
    b1.points = {point(QStringLiteral("Bore"), 10.005)};
    m_b1 = save(b1);
    // This later passing record is the one that counts for M1: IH-60, 60 days ago, due 60 days ago
    // plus 12 months.
    CalibrationRecord m1b = recordOf(QStringLiteral("M"), 0, m1, 60, {registerMaster(QStringLiteral("M2"))});
    m1b.points = {point(QStringLiteral("Length"), 10.001)};
    m1b.certificateNo = QStringLiteral("IH-60");
    m_m1b = save(m1b);

    // Go end found at 10.02 fails as found and was left at 10.004, which passes, so the record
    // reads Fail, adjusted, Pass.
    CalibrationRecord a1 = recordOf(QStringLiteral("G-A"), 0, QStringLiteral("A1"), 40, {registerMaster(m1)});
    a1.points = {point(QStringLiteral("Go end"), 10.02, 10.004), point(QStringLiteral("No-go end"), 10.0)};
    a1.certificateNo = QStringLiteral("IH-40");
    m_a1 = save(a1);
    CalibrationRecord a2 = recordOf(QStringLiteral("G-A"), 0, QStringLiteral("A1"), 30, {registerMaster(m1)});
    a2.points = {point(QStringLiteral("Go end"), 10.003), point(QStringLiteral("No-go end"), 9.998)};
    a2.laboratory = QStringLiteral("Metrology Ltd");
    a2.certificateNo = QStringLiteral("ML-30");
    a2.procedure = QStringLiteral("WI-12 rev C");
    a2.temperature = 20.5;
    a2.notes = QStringLiteral("Corrects the readings of record 40 days ago");
    // Taken from the key a1 got when saved, so a1 becomes the superseded record of the list.
    a2.supersedes = m_a1;
    // The scan is written into the home and attached when a2 is saved; m_certificate keeps its
    // bytes for the hash checks.
    m_certificate = pdfBytes();
    m_shared->write(QStringLiteral("scan.pdf"), m_certificate);
    m_a2 = save(a2, m_shared->filePath(QStringLiteral("scan.pdf")));
    // No points, so the result is chosen: Fail as found and as left, not adjusted.
    CalibrationRecord a3 = recordOf(QStringLiteral("G-A"), 0, QStringLiteral("A1"), 20, {registerMaster(m1)});
    a3.chosen = CalResult::Fail;
    m_a3 = save(a3);
}

void TestCalibrationRecordsWindow::list_newestFirstSupersededMarked() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    QCOMPARE(w.objectName(), QStringLiteral("CalibrationRecords"));
    a.open();
    QCOMPARE(w.windowTitle(), QStringLiteral("Calibration Records - A1"));
    QCOMPARE(w.lblGauge->text(), QStringLiteral("Calibration records of gauge A1 of set G-A, at Bay 1"));
    QCOMPARE(w.records().headings(),
             (QStringList{"Record", "Date", "As Found", "Adjusted", "As Left", "Technician", "Laboratory",
                          "Certificate No", "Attached", "Supersedes", "Superseded By"}));
    const LinesModel& list = w.records();
    // Only set G-A's three records are expected, newest first: a3, then a2, then a1.
    QCOMPARE(list.rowCount(), 3);
    const QString n1 = QString::number(m_a1), n2 = QString::number(m_a2), n3 = QString::number(m_a3);
    // An empty laboratory is expected to read "In house", and a record without a file "No" under
    // Attached.
    QCOMPARE(Desk::line(list, 0),
             QStringList({n3, date(20), "Fail", "No", "Fail", "R. Okafor", "In house", "No"}).join(u'|'));
    QCOMPARE(
        Desk::line(list, 1),
        QStringList({n2, date(30), "Pass", "No", "Pass", "R. Okafor", "Metrology Ltd", "ML-30", "Yes", n1}).join(u'|'));
    // a1's row carries a2's key under Superseded By, while a2's row carries a1's key under
    // Supersedes.
    QCOMPARE(Desk::line(list, 2),
             QStringList({n1, date(40), "Fail", "Yes", "Pass", "R. Okafor", "In house", "IH-40", "No", n2}).join(u'|'));
    // The superseded record stays listed, drawn apart; the others are not.
    QList<LinesModel::Mark> marks;
    for (const LinesModel::Line& line : list.lines())
        marks << line.mark;
    // Only the superseded a1 is marked; a2, which does the correcting, is not.
    QCOMPARE(marks,
             (QList<LinesModel::Mark>{LinesModel::Mark::None, LinesModel::Mark::None, LinesModel::Mark::Superseded}));
    // The Superseded mark is expected to show as an italic font in the model's FontRole.
    QVERIFY(list.index(2, 0).data(Qt::FontRole).value<QFont>().italic());

    // Nothing opened yet: the record's commands wait for one.
    for (QPushButton* command : {w.cmdOpenCertificate, w.cmdAttachCertificate, w.cmdSupersede})
        QVERIFY(!command->isEnabled());
    // The help label hands its topic to the shell rather than opening help itself.
    QTest::mouseClick(w.lblHelp, Qt::LeftButton);
    QCOMPARE(a.shell.helpTopics, QStringList{helptopic::kCalibrationRecords});
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::open_showsFieldsPointsAndMasters() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    // The correcting record, by double-click; then the one it corrected, by selection and Open.
    a.doubleClick(w.tblRecords, 1);
    QCOMPARE(w.openedRecord(), std::optional<qint64>(m_a2));
    // Opening a record is expected to show the first details tab.
    QCOMPARE(w.tabDetails->currentIndex(), 0);
    QCOMPARE(w.lblRecord->text(), QStringLiteral("Record %1: gauge A1 of set G-A, slot 1").arg(m_a2));
    QCOMPARE(w.txtCalibrated->text(), date(30));
    QVERIFY2(w.txtRecorded->text().contains(QStringLiteral("at workstation T")), qPrintable(w.txtRecorded->text()));
    QCOMPARE(w.txtLaboratory->text(), QStringLiteral("Metrology Ltd"));
    QCOMPARE(w.txtCertificateNo->text(), QStringLiteral("ML-30"));
    QCOMPARE(w.txtProcedure->text(), QStringLiteral("WI-12 rev C"));
    // The temperature is formatted by localetext, so the decimal separator follows the locale.
    QCOMPARE(w.txtEnvironment->text(), QStringLiteral("%1 °C").arg(localetext::formatNumber(20.5)));
    QCOMPARE(w.txtResults->text(), QStringLiteral("As found Pass, not adjusted, as left Pass"));
    QCOMPARE(w.txtSupersedes->text(), QStringLiteral("Supersedes record %1").arg(m_a1));
    // The certificate text is expected to begin with the file's kind and end with the SHA-256 hex
    // of the stored bytes.
    QVERIFY2(w.txtCertificate->text().startsWith(QStringLiteral("PDF file of ")), qPrintable(w.txtCertificate->text()));
    QVERIFY(w.txtCertificate->text().endsWith(
        QString::fromLatin1(QCryptographicHash::hash(m_certificate, QCryptographicHash::Sha256).toHex())));
    QCOMPARE(w.txtNotes->toPlainText(), QStringLiteral("Corrects the readings of record 40 days ago"));
    for (QLineEdit* field : {w.txtCalibrated, w.txtTechnician, w.txtCertificateNo})
        QVERIFY(field->isReadOnly());
    QVERIFY(w.txtNotes->isReadOnly());
    // The limits are formatted the same way the window formats them, so the comparison holds in
    // any locale.
    const QString nominal = localetext::formatNumber(10), lower = localetext::formatNumber(9.99),
                  upper = localetext::formatNumber(10.01);
    // No-go end, found at 9.998, is inside 9.99 to 10.01; with no as-left value, the as-left
    // result repeats Pass.
    QCOMPARE(Desk::line(w.points(), 1), QStringList({"2", "No-go end", nominal, lower, upper, "mm",
                                                     localetext::formatNumber(9.998), "Pass", "Pass"})
                                            .join(u'|'));
    // Used master M1 resolves to its counting record of 60 days ago: certificate IH-60, due 12
    // months after that day.
    QCOMPARE(Desk::line(w.usedMasters(), 0), QStringLiteral("M1|Gauge of this register|IH-60|%1")
                                                 .arg(localetext::formatDate(today().addDays(-60).addMonths(12))));
    QVERIFY(w.cmdOpenCertificate->isEnabled());
    QVERIFY(!w.cmdAttachCertificate->isEnabled());

    // Selection plus the Open button opens the same record a double-click would.
    w.tblRecords->setCurrentIndex(w.records().index(2, 0));
    QTest::mouseClick(w.cmdOpen, Qt::LeftButton);
    QCOMPARE(w.openedRecord(), std::optional<qint64>(m_a1));
    QCOMPARE(w.txtResults->text(), QStringLiteral("As found Fail, adjusted, as left Pass"));
    QCOMPARE(w.txtSupersedes->text(), QStringLiteral("Superseded by record %1").arg(m_a2));
    QCOMPARE(w.txtCertificate->text(), QStringLiteral("No certificate file attached"));
    // The point found out of its limits and adjusted: failed as found, passed as left, and so not marked.
    QCOMPARE(Desk::line(w.points(), 0),
             QStringList({"1", "Go end", nominal, lower, upper, "mm", localetext::formatNumber(10.02), "Fail",
                          localetext::formatNumber(10.004), "Pass"})
                 .join(u'|'));
    // The point failed as found but was brought back within limits, so the row is not marked.
    QCOMPARE(w.points().lines().at(0).mark, LinesModel::Mark::None);

    // A master used opens the record that counted for it then.
    a.doubleClick(w.tblUsedMasters, 0);
    QCOMPARE(w.openedRecord(), std::optional<qint64>(m_m1b));
    QCOMPARE(w.lblRecord->text(), QStringLiteral("Record %1: gauge M1 of set M, slot 1").arg(m_m1b));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::supersede_askedOfTheShellOnlyForTheRecordThatCounts() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    // Row 2 is a1, already superseded; the OK is queued for the refusal message.
    a.doubleClick(w.tblRecords, 2);
    a.dialogs.answerOk();
    QTest::mouseClick(w.cmdSupersede, Qt::LeftButton);
    QCOMPARE(a.dialogs.lastMessage().text,
             QStringLiteral("Record %1 has been superseded by record %2 already. Only the record that counts can be "
                            "corrected: open record %2 to supersede it.")
                 .arg(m_a1)
                 .arg(m_a2));
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Supersede"));
    // The shell is not asked for any calibration window when the record no longer counts.
    QVERIFY(a.shell.calibrationWindows.isEmpty());
    // Row 0 is a3, which no record supersedes, so the shell is asked to supersede it by key.
    a.doubleClick(w.tblRecords, 0);
    QTest::mouseClick(w.cmdSupersede, Qt::LeftButton);
    QCOMPARE(a.shell.calibrationWindows, QStringList{QStringLiteral("supersede %1").arg(m_a3)});
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::certificate_openedFromReadOnlyCopyWithTheProgramsName() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    // Row 1 is a2, the only record with a file attached.
    a.doubleClick(w.tblRecords, 1);
    // Twice: the second copy takes the place of the first, which was left readable only.
    for (int time = 1; time <= 2; ++time) {
        QTest::mouseClick(w.cmdOpenCertificate, Qt::LeftButton);
        QCOMPARE(a.viewer->shown.size(), time);
        const QString path = a.viewer->shown.last();
        const QFileInfo copy(path);
        // The copy is named from the record key, whatever the attached file was called.
        QCOMPARE(copy.fileName(), QStringLiteral("certificate-%1.pdf").arg(m_a2));
        // The file's own mode (what a user's permissions add, root's above all, is not the file's).
        QVERIFY(!(copy.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
        QVERIFY(!(copy.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        QFile read(path);
        QVERIFY(read.open(QIODevice::ReadOnly));
        // The copy holds the same bytes as the scan stored with the record.
        QCOMPARE(QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(m_certificate, QCryptographicHash::Sha256));
    }
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::certificate_attachedLater_onceAndOnlyACertificate() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    // Row 0 is a3, which has no file, so only Attach is enabled.
    a.doubleClick(w.tblRecords, 0);
    QVERIFY(w.cmdAttachCertificate->isEnabled());
    QVERIFY(!w.cmdOpenCertificate->isEnabled());

    // A file that is no PDF or image, whatever its name says, is refused and nothing stored.
    m_shared->write(QStringLiteral("notes.pdf"), QByteArray("MZ not a certificate at all"));
    // The OK answers the refusal message titled Attach Certificate.
    a.dialogs.answerFile(m_shared->filePath(QStringLiteral("notes.pdf"))).answerOk();
    QTest::mouseClick(w.cmdAttachCertificate, Qt::LeftButton);
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Attach Certificate"));
    QCOMPARE(w.records().lines().at(0).texts.at(recordlist::Attached), QStringLiteral("No"));
    // Cancelled in the file dialog, and declined when asked: nothing either.
    a.dialogs.answerFile(QString());
    QTest::mouseClick(w.cmdAttachCertificate, Qt::LeftButton);
    const QByteArray scan = pdfBytes() + "another scan";
    m_shared->write(QStringLiteral("later.pdf"), scan);
    // The confirmation is answered No, so the Attached cell stays "No".
    a.dialogs.answerFile(m_shared->filePath(QStringLiteral("later.pdf"))).answer(Answer::No);
    QTest::mouseClick(w.cmdAttachCertificate, Qt::LeftButton);
    QCOMPARE(a.dialogs.lastMessage().text,
             QStringLiteral("Attach \"later.pdf\" to record %1? A certificate attached stays with the record for "
                            "good.")
                 .arg(m_a3));
    QCOMPARE(w.records().lines().at(0).texts.at(recordlist::Attached), QStringLiteral("No"));

    // Answered Yes: the file is stored, a3 stays opened, and Attach is disabled, since a record
    // takes one certificate.
    a.dialogs.answerFile(m_shared->filePath(QStringLiteral("later.pdf"))).answer(Answer::Yes);
    QTest::mouseClick(w.cmdAttachCertificate, Qt::LeftButton);
    QCOMPARE(w.records().lines().at(0).texts.at(recordlist::Attached), QStringLiteral("Yes"));
    QCOMPARE(w.openedRecord(), std::optional<qint64>(m_a3));
    QVERIFY(!w.cmdAttachCertificate->isEnabled());
    QTest::mouseClick(w.cmdOpenCertificate, Qt::LeftButton);
    // The first path the viewer noted in this scenario, read back to compare with the new scan.
    QFile read(a.viewer->shown.value(0));
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), scan);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::masters_chainTwoDeepToTheOutsideStandard() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    QCOMPARE(w.tabDetails->tabText(1), QStringLiteral("Masters"));
    QCOMPARE(w.masters().headings(),
             (QStringList{"Master", "Gauge Set", "Certificate No", "Last Calibrated", "Result", "Due", "Status"}));
    const LinesModel& chain = w.masters();
    // The chain goes M1, then M2, then the outside standard; the leading spaces, two per level,
    // show the depth.
    QCOMPARE(chain.rowCount(), 3);
    QCOMPARE(Desk::line(chain, 0), QStringList({"M1", "M", "IH-60", date(60), "Pass",
                                                localetext::formatDate(today().addDays(-60).addMonths(12))})
                                       .join(u'|'));
    // M2's two months have run out: it is marked, though it was in its plan when M1 was measured against it.
    QCOMPARE(Desk::line(chain, 1), QStringList({"  M2", "M", "ML-2", date(90), "Pass",
                                                localetext::formatDate(today().addDays(-90).addMonths(2)), "Overdue"})
                                       .join(u'|'));
    QCOMPARE(chain.lines().at(1).mark, LinesModel::Mark::Warning);
    // The outside standard has no set, date or result, so only its name, certificate, due day and
    // status remain.
    QCOMPARE(Desk::line(chain, 2), QStringList({"    Gauge block set NIST-7", "N-77",
                                                localetext::formatDate(today().addDays(200)), "Outside standard"})
                                       .join(u'|'));
    QCOMPARE(chain.lines().at(0).mark, LinesModel::Mark::None);
    // A master opens its own counting record.
    w.tabDetails->setCurrentIndex(1);
    // Row 1 of the chain is M2; opening it is expected to switch back to the first tab.
    a.doubleClick(w.tblMasters, 1);
    QCOMPARE(w.openedRecord(), std::optional<qint64>(m_m2));
    QCOMPARE(w.tabDetails->currentIndex(), 0);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::calibratedWith_fromTheMastersLastPassingRecordOrADayPicked() {
    addTraceability();
    // Slot 0 of set M is gauge M1.
    Desk a(m_db, m_setM, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    QCOMPARE(w.tabDetails->tabText(2), QStringLiteral("Calibrated with this gauge"));
    // From M1's own last passing record: what it vouched for since.
    QVERIFY(w.chkFrom->isChecked());
    // The default From day is M1's last passing record, m1b, 60 days ago.
    QCOMPARE(w.datFrom->date(), today().addDays(-60));
    // Each line is summed up as set/gauge@date, from columns 1, 2 and 0.
    const auto gauges = [&w] {
        QStringList shown;
        for (const LinesModel::Line& line : w.calibratedWith().lines())
            shown << line.texts.at(1) + u'/' + line.texts.at(2) + u'@' + line.texts.at(0);
        return shown;
    };
    // A1's three records fall on or after day 60; B1's, 70 days ago, is left out.
    QCOMPARE(gauges(), (QStringList{"G-A/A1@" + date(20), "G-A/A1@" + date(30), "G-A/A1@" + date(40)}));
    QCOMPARE(w.lblCalibratedCount->text(), QStringLiteral("3 records"));
    QCOMPARE(w.calibratedWith().lines().at(2).mark, LinesModel::Mark::Superseded);

    // Every record, then from a day picked.
    w.tabDetails->setCurrentIndex(2);
    // Clearing From lists every record and disables the day picker; B1 then appears last.
    QTest::mouseClick(w.chkFrom, Qt::LeftButton);
    QVERIFY(!w.datFrom->isEnabled());
    QCOMPARE(gauges(),
             (QStringList{"G-A/A1@" + date(20), "G-A/A1@" + date(30), "G-A/A1@" + date(40), "G-B/B1@" + date(70)}));
    QTest::mouseClick(w.chkFrom, Qt::LeftButton);
    w.datFrom->setFocus();
    w.datFrom->setDate(today().addDays(-30));
    // Emitted explicitly so the window reacts as if the user had picked the day.
    emit w.datFrom->userDateChanged(w.datFrom->date());
    // From 30 days ago, the records of 20 and 30 days ago remain: the day picked counts, and the
    // one of 40 days is dropped.
    QCOMPARE(gauges(), (QStringList{"G-A/A1@" + date(20), "G-A/A1@" + date(30)}));
    // The day picked stays when the records are read again.
    QTest::mouseClick(w.cmdRefresh, Qt::LeftButton);
    // A refresh keeps the picked day instead of going back to the default.
    QCOMPARE(w.datFrom->date(), today().addDays(-30));
    QCOMPARE(gauges().size(), 2);
    a.doubleClick(w.tblCalibratedWith, 1);
    QCOMPARE(w.openedRecord(), std::optional<qint64>(m_a2));

    // The outside-calibrated master M2: its chain ends at once, and M1's records name it.
    Desk b(m_db, m_setM, 1);
    b.open();
    QCOMPARE(b.window->masters().rowCount(), 1);
    QCOMPARE(b.window->calibratedWith().rowCount(), 2);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::export_writesTheRecordsLines() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    const QString path = a.out.filePath(QStringLiteral("records.csv"));
    // The save dialog is answered with a path in the temporary directory.
    a.dialogs.answerSaveFile(path);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    // The name the window suggests in the save dialog.
    QCOMPARE(a.dialogs.shown().last().file.fileName, QStringLiteral("CalibrationRecords.csv"));
    const QString n1 = QString::number(m_a1), n2 = QString::number(m_a2), n3 = QString::number(m_a3);
    // Unlike Desk::line, the CSV keeps empty cells; each line ends in a comma and CRLF.
    const QByteArray expected =
        ("Record,Date,As Found,Adjusted,As Left,Technician,Laboratory,Certificate No,Attached,Supersedes,"
         "Superseded By,\r\n" +
         n3 + "," + date(20) + ",Fail,No,Fail,R. Okafor,In house,,No,,,\r\n" + n2 + "," + date(30) +
         ",Pass,No,Pass,R. Okafor,Metrology Ltd,ML-30,Yes," + n1 + ",,\r\n" + n1 + "," + date(40) +
         ",Fail,Yes,Pass,R. Okafor,In house,IH-40,No,," + n2 + ",\r\n")
            .toLatin1();
    QCOMPARE(corvane::test::fileBytes(path), expected);

    // Printed too, one page with every line.
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    QVERIFY(QFileInfo(a.out.filePath(QStringLiteral("records.pdf"))).size() > 0);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::gaugeWithoutRecords_emptyListsAndNoDay() {
    addTraceability();
    RegisterFile file(m_db);
    // A new set, G-C, with gauge C1 and no records at all.
    file.addGaugeSet(QStringLiteral("G-C"), QStringLiteral("C1"));
    Desk a(m_db, keyOf(QStringLiteral("G-C")), 0);
    CalibrationRecords& w = *a.window;
    a.open();
    QCOMPARE(w.records().rowCount(), 0);
    QCOMPARE(w.masters().rowCount(), 0);
    QCOMPARE(w.calibratedWith().rowCount(), 0);
    // With no passing record there is no From day, so the box starts cleared.
    QVERIFY(!w.chkFrom->isChecked());
    QCOMPARE(w.lblRecord->text(), QStringLiteral("Open a record of the list to see it whole."));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestCalibrationRecordsWindow::readFailure_toldOnceAndNothingShown() {
    addTraceability();
    Desk a(m_db, m_setA, 0);
    CalibrationRecords& w = *a.window;
    a.open();
    a.doubleClick(w.tblRecords, 0);
    QCOMPARE(w.records().rowCount(), 3);
    // The records can no longer be read: told once, and nothing of the gauge's records is left shown.
    RegisterFile file(m_db);
    // Renaming the records table makes every read of records fail until it is renamed back.
    const QString table = calRecordsTable().table;
    file.exec(QStringLiteral("ALTER TABLE %1 RENAME TO Aside").arg(table));
    a.dialogs.answerOk();
    QTest::mouseClick(w.cmdRefresh, Qt::LeftButton);
    // One message for the failed refresh, though four lists read from the table.
    QCOMPARE(a.dialogs.messageTexts().size(), 1);
    for (const LinesModel* list : {&w.records(), &w.masters(), &w.calibratedWith(), &w.points()})
        QCOMPARE(list->rowCount(), 0);
    QVERIFY(!w.openedRecord());
    for (QPushButton* command : {w.cmdOpen, w.cmdOpenCertificate, w.cmdAttachCertificate, w.cmdSupersede})
        QVERIFY(!command->isEnabled());
    // With the table restored, a refresh shows the three records again.
    file.exec(QStringLiteral("ALTER TABLE Aside RENAME TO %1").arg(table));
    QTest::mouseClick(w.cmdRefresh, Qt::LeftButton);
    QCOMPARE(w.records().rowCount(), 3);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Provides main and the application object the widgets need, then runs the test slots.
QTEST_MAIN(TestCalibrationRecordsWindow)
#include "tst_calibration_records.moc"
