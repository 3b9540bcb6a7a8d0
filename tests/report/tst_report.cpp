// SPDX-License-Identifier: MIT
// The gauge use report on real register files: what it lists, how it pages, what it prints, and that it only reads.

#include "common/PdfText.h"
#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "platform/PagePrinter.h"
#include "report/GaugeUseReport.h"
#include "report/Reports.h"
#include "records/RecordView.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::pdfPages;
using namespace corvane::test;

namespace {

// Exercises the gauge use report window against a fresh register built by ReportFixture for each
// test, with a fake shell, scripted dialogs and, unless another printer is passed in, a PDF
// printer writing into a temporary folder. Each test fills the register through addSet or
// addQualifying, activates or shows the window, sets the cut-off, clicks a print command, then
// reads the screen page's list and heading, the PDF's text or the dialogs shown. Expected lines
// are built from heading, kColumnHeading and detailLine. Where the PDF's text extraction loses
// spacing, blanks are trimmed or run together before comparing. initTestCase must run first so no
// test reaches a real printer.
const QString kContinue = QStringLiteral("Please press <Ret> to continue");
// The message for letters in the cut-off field, after which the report runs with a cut-off of 10.
const QString kNonNumeric = QStringLiteral("Non Numeric data entered 10 Used");

// Read at each call, so an expected heading carries the date on which it is compared.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yy"));
}

// For example heading(2, "10") gives "Page 2", three blanks, the title, two blanks, "10", five
// blanks and today's date; passing cutOff and the date in one arg call fills %2 and %3 in one
// pass, so a cut-off holding "%3" is not expanded again.
QString heading(int page, const QString& cutOff) {
    return QStringLiteral("Page %1   Gauges with Use Equal or Greater than  %2     %3").arg(page).arg(cutOff, today());
}

// Three columns of 21, 11 and 10 characters ("GaugeID" plus 14 blanks, "Location" plus 3, "Use"
// plus 7), 42 in all, the width every detail line is checked against.
const QString kColumnHeading = QStringLiteral("GaugeID              Location   Use       ");

// Pages are numbered from 1, as the printer tests count them.
QStringList pdfPage(const QString& file, int page) {
    return test::pdfPageLines(file, page);
}

// Drops trailing blanks only, so the left-aligned columns are still compared character by
// character while the padding after the last column is not; a line of blanks becomes empty.
QStringList trimmedEnds(QStringList lines) {
    for (QString& line : lines) {
        while (line.endsWith(u' '))
            line.chop(1);
    }
    return lines;
}

// Runs inner blanks together and trims both ends, for PDF text whose spacing pdftotext decides.
QStringList simplified(QStringList lines) {
    for (QString& line : lines)
        line = line.simplified();
    return lines;
}

// Members are set up in declaration order (home, path, reg, shell, dialogs, out, pdf, window)
// before either constructor body runs, so out exists when the PDF file is named, and window,
// declared last, is destroyed first while shell and dialogs still exist.
struct ReportFixture {
    ReportFixture() : ReportFixture(nullptr) {}
    explicit ReportFixture(std::unique_ptr<PagePrinter> printer) {
        // Only the default constructor makes the PDF printer; pdf keeps a non-owning pointer once
        // the window owns it, and stays null when a printer is passed in, so tests reading f.pdf
        // must use the default constructor.
        if (!printer) {
            auto pdf = std::make_unique<PdfPagePrinter>(out.filePath(QStringLiteral("report.pdf")));
            this->pdf = pdf.get();
            printer = std::move(pdf);
        }
        window = std::make_unique<GaugeInspectionReport>(shell, dialogs, std::move(printer));
    }

    // One gauge set with these uses in slots 0.. (null for an empty slot), its locations "L<id>-<slot>".
    void addSet(const QString& id, const QVariantList& uses) {
        // A null QVariant in uses is stored as it is, which gives an empty slot; locations are
        // named by slot index alone, L0, L1 and so on, whatever the id.
        QVariantMap values{{QStringLiteral("GaugeID"), id}};
        for (int i = 0; i < uses.size(); ++i) {
            values[gaugeSlotColumn("Loc", i)] = QStringLiteral("L%1").arg(i);
            values[gaugeSlotColumn("Use", i)] = uses.at(i);
        }
        reg.addRow(values);
    }
    // Sets "G000", "G001", .. whose slots, six to a set, hold count uses of 10 in all.
    void addQualifying(int count) {
        // For example count 85 gives sets G000 to G013 with six uses each (84 slots) and G014 with
        // one; a count of 0 adds no set.
        for (int set = 0; count > 0; ++set) {
            QVariantList uses;
            for (int i = 0; i < 6 && count > 0; ++i, --count)
                uses << 10;
            addSet(QStringLiteral("G%1").arg(set, 3, 10, QLatin1Char('0')), uses);
        }
    }

    // Valid only after Print to Screen, since screenPage() is dereferenced without a check.
    QStringList pageLines() const {
        QStringList lines;
        QListWidget* list = window->screenPage()->lstReportLines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    TestHome home;
    // newRegister makes the register inside home; reg opens that same path to fill it.
    QString path = newRegister(home);
    RegisterFile reg{path};
    FakeShell shell{home.path()};
    ScriptedDialogs dialogs;
    QTemporaryDir out;
    // Not owning: the window owns the printer.
    PdfPagePrinter* pdf = nullptr;
    std::unique_ptr<GaugeInspectionReport> window;
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void window_hasItsControls();
    void detail_listsSlotsAtOrAboveCutOff_data();
    void detail_listsSlotsAtOrAboveCutOff();
    void screen_fortyQualifyingSlotsGiveFullPageThenHeadingOnly();
    void screen_emptyRegisterGivesOnePage();
    void screen_pausedPageContinuesOrEndsTheReport_data();
    void screen_pausedPageContinuesOrEndsTheReport();
    void screen_closingThePageWindowGivesTheKeyboardBackToTheReportWindow_data();
    void screen_closingThePageWindowGivesTheKeyboardBackToTheReportWindow();
    void cutOff_lettersBecomeTenWithMessage_data();
    void cutOff_lettersBecomeTenWithMessage();
    void cutOff_backToTenWhenComingBackFromPageWindow();
    void cutOff_lettersLeftInFieldWhenWindowGoesAwayTellNothing();
    void unusableRegister_toldOnceAndReportHasNoRows();
    void report_takesNoLockAndWritesNothing();
    void printer_pdfHoldsEachPageAsText();
    void printer_emptyRegisterPrintsOnePage();
    void printer_noPrinterIsToldOnceAndNothingElse();
};

// CUPS_SERVER points at a socket path in the temporary folder that nothing listens on; the setting
// lasts for the whole process, so it also holds for printer_noPrinterIsToldOnceAndNothingElse.
void TestReport::initTestCase() {
    // No test here prints on a printer of the machine it runs on.
    qputenv("CUPS_SERVER", QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-no-cups.sock")).toUtf8());
}

// Children are found by object name, so renaming one breaks this test; the help label click is
// checked through the topic the fake shell records.
void TestReport::window_hasItsControls() {
    ReportFixture f;
    QCOMPARE(f.window->objectName(), QStringLiteral("GaugeInspectionReport"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Gauge Inspection Report"));
    QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.window->findChild<QLineEdit*>(QStringLiteral("txtUse"))->toolTip(),
             QStringLiteral("Number of uses for report cut off point"));
    QCOMPARE(f.window->findChild<QPushButton*>(QStringLiteral("cmdPrtToScreen"))->text(),
             QStringLiteral("Print to Screen"));
    QCOMPARE(f.window->findChild<QPushButton*>(QStringLiteral("cmdPrtToPrinter"))->text(),
             QStringLiteral("Print to Printer"));
    QTest::mouseClick(f.window->findChild<QLabel*>(QStringLiteral("lblHelp")), Qt::LeftButton);
    QCOMPARE(f.shell.helpTopics, QStringList{QStringLiteral("** Gauges Report **")});
}

void TestReport::detail_listsSlotsAtOrAboveCutOff_data() {
    QTest::addColumn<QString>("cutOff");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariantList>("uses");
    QTest::addColumn<QStringList>("lines");
    const QVariant empty;
    QTest::newRow("ten lists 10 and 11, not 9 nor empty")
        << "10"
        << "G1" << QVariantList{10, 9, empty, 11}
        << QStringList{"G1                   L0         10", "G1                   L3         11"};
    // A slot is listed when its use plus 1 is greater than the cut-off.
    QTest::newRow("fractions above cut-off less one")
        << "10"
        << "G1" << QVariantList{9.5, 9, 9.01}
        << QStringList{"G1                   L0         9.5", "G1                   L2         9.01"};
    QTest::newRow("identity of 25 characters cut to 20")
        << "10"
        << "ABCDEFGHIJKLMNOPQRSTUVWXY" << QVariantList{12} << QStringList{"ABCDEFGHIJKLMNOPQRST L0         12"};
    // With cut-off 0 a use of 0 gives 0 + 1 = 1, greater than 0, so it is listed; the empty slot
    // is not.
    QTest::newRow("cut-off 0 lists a use of 0")
        << "0"
        << "G1" << QVariantList{0, empty} << QStringList{"G1                   L0         0"};
    // 99 + 1 = 100 is not greater than 100, so only the column heading is shown.
    QTest::newRow("no slot reaches the cut-off") << "100"
                                                 << "G1" << QVariantList{99} << QStringList{};
}

// Lines are compared with trailing blanks trimmed, then each untrimmed line is checked to be
// exactly 42 characters, so the padding is still held to 21, 11 and 10.
void TestReport::detail_listsSlotsAtOrAboveCutOff() {
    QFETCH(QString, cutOff);
    QFETCH(QString, id);
    QFETCH(QVariantList, uses);
    QFETCH(QStringList, lines);
    ReportFixture f;
    f.addSet(id, uses);
    f.window->activate();
    f.window->txtUse->setText(cutOff);
    f.window->cmdPrtToScreen->click();
    Reports* page = f.window->screenPage();
    QVERIFY(page && page->isVisible());
    QCOMPARE(page->lblHeading->text(), heading(1, cutOff));
    QCOMPARE(trimmedEnds(f.pageLines()), trimmedEnds(QStringList{kColumnHeading} + lines));
    // Every line is exactly its three columns wide.
    for (const QString& line : f.pageLines())
        QCOMPARE(line.size(), 42);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

// Forty slots fill page 1 exactly, yet the report still pauses once and shows a page 2 holding
// only the column heading.
void TestReport::screen_fortyQualifyingSlotsGiveFullPageThenHeadingOnly() {
    ReportFixture f;
    f.addQualifying(40);
    f.window->activate();
    f.dialogs.answerPause(PauseAnswer::Continue);
    f.window->cmdPrtToScreen->click();
    QCOMPARE(f.dialogs.messageTexts(), QStringList{kContinue});
    QCOMPARE(f.dialogs.shown().first().kind, ScriptedDialogs::Kind::Pause);
    QCOMPARE(f.window->screenPage()->lblHeading->text(), heading(2, QStringLiteral("10")));
    QCOMPARE(f.pageLines(), QStringList{kColumnHeading});
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

// With no rows there is no pause, one page, and an empty second heading.
void TestReport::screen_emptyRegisterGivesOnePage() {
    ReportFixture f;
    f.window->activate();
    f.window->cmdPrtToScreen->click();
    QVERIFY(f.dialogs.shown().isEmpty());
    QCOMPARE(f.window->screenPage()->lblHeading->text(), heading(1, QStringLiteral("10")));
    QCOMPARE(f.window->screenPage()->lblHeading2->text(), QString());
    QCOMPARE(f.pageLines(), QStringList{kColumnHeading});
}

void TestReport::screen_pausedPageContinuesOrEndsTheReport_data() {
    QTest::addColumn<QList<PauseAnswer>>("answers");
    QTest::addColumn<int>("lastPage");    // the page the window shows when the report is over
    QTest::addColumn<int>("detailLines"); // and its detail lines
    const PauseAnswer go = PauseAnswer::Continue;
    const PauseAnswer stop = PauseAnswer::Stop;
    // 85 qualifying slots: pages of 40, 40 and 5 detail lines.
    QTest::newRow("Return at each page runs to the end") << QList<PauseAnswer>{go, go} << 3 << 5;
    QTest::newRow("stopped at the first page") << QList<PauseAnswer>{stop} << 1 << 40;
    QTest::newRow("stopped at the second page") << QList<PauseAnswer>{go, stop} << 2 << 40;
}

void TestReport::screen_pausedPageContinuesOrEndsTheReport() {
    QFETCH(QList<PauseAnswer>, answers);
    QFETCH(int, lastPage);
    QFETCH(int, detailLines);
    ReportFixture f;
    f.addQualifying(85);
    f.window->activate();
    for (PauseAnswer answer : answers)
        f.dialogs.answerPause(answer);
    f.window->cmdPrtToScreen->click();

    Reports* page = f.window->screenPage();
    // Each pause takes one scripted answer, so the boxes shown match the answers queued.
    QCOMPARE(f.dialogs.shown().size(), answers.size());
    for (const ScriptedDialogs::Shown& box : f.dialogs.shown()) {
        QCOMPARE(box.message.text, kContinue);
        // The box belongs to the page being read, and knows where its text stands.
        QCOMPARE(box.window, page);
        QVERIFY(!box.keepClear.isEmpty());
    }
    QCOMPARE(page->lblHeading->text(), heading(lastPage, QStringLiteral("10")));
    QCOMPARE(f.pageLines().size(), 1 + detailLines);
    QVERIFY(page->isVisible());
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestReport::screen_closingThePageWindowGivesTheKeyboardBackToTheReportWindow_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("its close button") << false;
    QTest::newRow("Escape") << true;
}

void TestReport::screen_closingThePageWindowGivesTheKeyboardBackToTheReportWindow() {
    QFETCH(bool, byEscape);
    ReportFixture f;
    f.addSet(QStringLiteral("G1"), {12});
    // The window is shown and made active so that returning to it later is a real activation.
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->txtUse->setText(QStringLiteral("3"));
    f.window->cmdPrtToScreen->click();
    Reports* page = f.window->screenPage();
    QTRY_COMPARE(QApplication::activeWindow(), page);

    if (byEscape)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
    else
        page->close();
    QVERIFY(!page->isVisible());
    // The report window is active again, and has run its activation as any return to it does.
    QTRY_COMPARE(QApplication::activeWindow(), f.window.get());
    // Activation puts the cut-off back to 10, overwriting the 3 typed before printing.
    QCOMPARE(f.window->txtUse->text(), QStringLiteral("10"));
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestReport::cutOff_lettersBecomeTenWithMessage_data() {
    QTest::addColumn<bool>("byFocus");
    QTest::newRow("when the field is left") << true;
    QTest::newRow("when a command is given") << false;
}

void TestReport::cutOff_lettersBecomeTenWithMessage() {
    QFETCH(bool, byFocus);
    ReportFixture f;
    f.addSet(QStringLiteral("G1"), {10, 3});
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->txtUse->setFocus();
    f.window->txtUse->setText(QStringLiteral("abc"));
    // The OK answer is queued before the field check shows its message.
    f.dialogs.answerOk();
    if (byFocus) {
        // Leaving the field runs the check at once and sets 10; without this the check runs when
        // the command is given, and either way exactly one message is shown.
        f.window->cmdPrtToScreen->setFocus();
        QCOMPARE(f.window->txtUse->text(), QStringLiteral("10"));
    }
    f.window->cmdPrtToScreen_Click();
    QCOMPARE(f.dialogs.messageTexts(), QStringList{kNonNumeric});
    QCOMPARE(f.dialogs.lastMessage().buttons, Buttons::Ok);
    QCOMPARE(f.window->screenPage()->lblHeading->text(), heading(1, QStringLiteral("10")));
    // The column heading and G1's use of 10; a use of 3 gives 3 + 1 = 4, not above 10.
    QCOMPARE(f.pageLines().size(), 2);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestReport::cutOff_backToTenWhenComingBackFromPageWindow() {
    ReportFixture f;
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->txtUse->setText(QStringLiteral("3"));
    f.window->cmdPrtToScreen->click();
    QCOMPARE(f.window->screenPage()->lblHeading->text(), heading(1, QStringLiteral("3")));
    // Making the page window active does not reset the cut-off; only returning to the report
    // window does.
    QApplication::setActiveWindow(f.window->screenPage());
    QVERIFY(QTest::qWaitForWindowActive(f.window->screenPage()));
    QCOMPARE(f.window->txtUse->text(), QStringLiteral("3"));
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QCOMPARE(f.window->txtUse->text(), QStringLiteral("10"));
}

void TestReport::cutOff_lettersLeftInFieldWhenWindowGoesAwayTellNothing() {
    // The program ends (or the menu goes) with the report window active and letters in the focused field: taking the
    // focus out as the window is destroyed must not run the field's check on what is left of the window.
    ReportFixture f;
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->txtUse->setFocus();
    QVERIFY(f.window->txtUse->hasFocus());
    f.window->txtUse->setText(QStringLiteral("abc"));
    // Destroys the window while the field holds letters and the focus; no message may result.
    f.window.reset();
    QCOMPARE(f.dialogs.messageTexts(), QStringList{});
}

void TestReport::unusableRegister_toldOnceAndReportHasNoRows() {
    ReportFixture f;
    f.addSet(QStringLiteral("G1"), {10});
    // The register's connection is closed before the file is overwritten with 4096 bytes of 'x'.
    f.reg.db().close();
    QFile file(f.path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x')); // no register any more
    file.close();
    const QByteArray before = fileBytes(f.path);

    f.dialogs.answerOk();
    f.window->activate();
    QCOMPARE(f.dialogs.shown().size(), 1);
    // Activation tells once, naming the file in native separators; the two print commands that
    // follow add no message.
    QVERIFY(f.dialogs.lastMessage().text.contains(QDir::toNativeSeparators(f.path)));
    f.window->cmdPrtToScreen->click();
    f.window->cmdPrtToPrinter->click();
    QCOMPARE(f.dialogs.shown().size(), 1);
    QCOMPARE(f.pageLines(), QStringList{kColumnHeading});
    // The printer still gives one page, with the headings only, and the file is left byte for byte
    // as it was.
    QCOMPARE(pdfPages(f.pdf->fileName()), 1);
    QCOMPARE(fileBytes(f.path), before);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestReport::report_takesNoLockAndWritesNothing() {
    ReportFixture f;
    f.addQualifying(45);
    // The lock is set before the bytes are taken, so the report must neither take nor clear locks;
    // 45 slots give pages of 40 and 5, hence one pause answered.
    f.reg.setLock(QStringLiteral("G001"), QStringLiteral("X"));
    const QByteArray before = fileBytes(f.path);
    f.window->activate();
    f.dialogs.answerPause(PauseAnswer::Continue);
    f.window->cmdPrtToScreen->click();
    f.window->cmdPrtToPrinter->click();
    f.window.reset(); // a view stores what is pending when it goes
    QCOMPARE(fileBytes(f.path), before);
    QCOMPARE(f.dialogs.messageTexts(), QStringList{kContinue});
}

void TestReport::printer_pdfHoldsEachPageAsText() {
    ReportFixture f;
    f.addQualifying(85); // 40, 40 and 5 detail lines
    f.window->activate();
    f.window->txtUse->setText(QStringLiteral("10"));
    f.window->cmdPrtToPrinter->click();
    QVERIFY(f.dialogs.shown().isEmpty());
    // One job for three pages, and no screen page is made.
    QVERIFY(!f.window->screenPage()); // the page window is never shown
    const QString file = f.pdf->fileName();
    QCOMPARE(f.pdf->jobsBegun(), 1);
    QCOMPARE(pdfPages(file), 3);

    // pdftotext sets the text out by its own reading of the glyph positions, so runs of blanks do not come back
    // as drawn: lines are compared with their blanks run together (the screen tests check the columns).
    const QList<int> details{40, 40, 5};
    int slot = 0;
    for (int page = 1; page <= 3; ++page) {
        const QStringList lines = pdfPage(file, page);
        QVERIFY2(!lines.isEmpty(), qPrintable(QStringLiteral("page %1 has no text").arg(page)));
        QCOMPARE(lines.first().simplified(), heading(page, QStringLiteral("10")).simplified());
        QStringList expected{kColumnHeading};
        // For example slot 40, the first on page 2, is G006 at L4 (40 / 6 = 6, 40 % 6 = 4).
        for (int i = 0; i < details.at(page - 1); ++i, ++slot)
            expected << GaugeInspectionReport::detailLine(QStringLiteral("G%1").arg(slot / 6, 3, 10, QLatin1Char('0')),
                                                          QStringLiteral("L%1").arg(slot % 6), QStringLiteral("10"));
        QCOMPARE(simplified(lines.mid(1)), simplified(expected));
    }
}

void TestReport::printer_emptyRegisterPrintsOnePage() {
    ReportFixture f;
    f.window->activate();
    f.window->cmdPrtToPrinter->click();
    QCOMPARE(pdfPages(f.pdf->fileName()), 1);
    const QStringList lines = pdfPage(f.pdf->fileName(), 1);
    // An empty register prints only the page heading and the column heading.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).simplified(), heading(1, QStringLiteral("10")).simplified());
    QCOMPARE(lines.at(1).simplified(), kColumnHeading.simplified());
}

void TestReport::printer_noPrinterIsToldOnceAndNothingElse() {
    // initTestCase points the print system at a scheduler that is not there: no printer at all.
    ReportFixture f(std::make_unique<SystemPagePrinter>());
    // 100 slots would print pages of 40, 40 and 20, yet only one message is expected.
    f.addQualifying(100); // three pages, one message
    f.window->activate();
    f.dialogs.answerOk();
    f.window->cmdPrtToPrinter->click();
    QCOMPARE(f.dialogs.messageTexts(),
             QStringList{"There is no printer to print on. Install a printer, make it the default printer and print "
                         "again."});
    QVERIFY(!f.window->screenPage());
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
