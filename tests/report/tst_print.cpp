// SPDX-License-Identifier: MIT
// "Print to Printer" through a real print system: run by with-cups, which starts a CUPS scheduler whose default
// printer is a CUPS-PDF queue writing into CORVANE_PRINT_OUT.

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "platform/PagePrinter.h"
#include "report/GaugeUseReport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// The pages of a finished PDF file; -1 while pdfinfo cannot read it (not written, or not yet whole).
int pdfPages(const QString& file) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {file});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void printToPrinter_printsOneJobOfThreePages();
};

void TestPrint::printToPrinter_printsOneJobOfThreePages() {
    const QString out = qEnvironmentVariable("CORVANE_PRINT_OUT");
    QVERIFY2(!out.isEmpty(), "CORVANE_PRINT_OUT is not set: run this test through tests/report/with-cups (ctest does)");

    TestHome home;
    RegisterFile reg(newRegister(home));
    // 85 slots at or above the cut-off: pages of 40, 40 and 5 lines.
    for (int set = 0; set < 17; ++set) {
        QVariantMap values{{QStringLiteral("GaugeID"), QStringLiteral("G%1").arg(set)}};
        for (int i = 0; i < 5; ++i) {
            values[gaugeSlotColumn("Loc", i)] = QStringLiteral("Bay %1").arg(i);
            values[gaugeSlotColumn("Use", i)] = 20 + i;
        }
        reg.addRow(values);
    }
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    GaugeInspectionReport window(shell, dialogs, std::make_unique<SystemPagePrinter>());
    window.activate();
    window.txtUse->setText(QStringLiteral("15"));
    window.cmdPrtToPrinter->click();
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.messageTexts().join(u'\n')));

    // CUPS-PDF writes the job's PDF when the job has gone through the queue.
    QStringList files;
    int pages = -1;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        files = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (files.size() == 1 && (pages = pdfPages(QDir(out).filePath(files.first()))) > 0)
            break;
        QTest::qWait(200);
    }
    QVERIFY2(!files.isEmpty(), "no PDF from the CUPS-PDF queue within 60 seconds");
    QCOMPARE(files.size(), 1); // one job
    QCOMPARE(pages, 3);
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
