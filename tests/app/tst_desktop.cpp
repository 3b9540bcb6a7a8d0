// SPDX-License-Identifier: MIT
// The program on a real X display with a window manager: what the offscreen platform cannot show (activation and
// focus while a drop-down menu is open, which window stands above which, where a box stands).
#include "app/CorvaneControlMenu.h"
#include "common/RawDb.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "platform/PagePrinter.h"
#include "platform/QtDialogs.h"
#include "report/GaugeUseReport.h"
#include "report/Reports.h"
#include "store/Register.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RawDb;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::closeAllWindows(); }
    void gaugesTitle_activatesItsWindowAtOnceWhileTheDropDownStaysOpen();
    void screenReport_pageOnTopBoxClearOfItsLinesAndAnswerable_data();
    void screenReport_pageOnTopBoxClearOfItsLinesAndAnswerable();
    void registerPrompt_standsCentredOverItsWindowBesideTheMenu();
    void clearLocks_bothBoxesStandOverTheWindow();
};

namespace {

QMessageBox* shownBox() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Where a user sees the window at this point of it: the window on top there.
QWidget* seenAt(QWidget* window, QPoint point) {
    return QApplication::topLevelAt(window->mapToGlobal(point));
}

} // namespace

void TestDesktop::gaugesTitle_activatesItsWindowAtOnceWhileTheDropDownStaysOpen() {
    TestHome home;
    const QString path = home.filePath(homefile::kDefaultDatabase);
    QVERIFY(createRegister(path).ok());
    RawDb(path).exec(QStringLiteral("INSERT INTO Gauges (GaugeID, Use1) VALUES ('G-1', 3), ('G-2', 4)"));
    ScriptedDialogs dialogs;
    CorvaneControlMenu menu(dialogs, home.path(), [] {});
    menu.show();
    QVERIFY(QTest::qWaitForWindowActive(&menu));

    QMenuBar* bar = menu.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu.mnuGauges).center());
    auto* gauges = menu.findChild<QWidget*>(QStringLiteral("Gauges"));
    QVERIFY(gauges);
    // The window is the active one and has run its activation: it shows the register's first set.
    QTRY_COMPARE(QApplication::activeWindow(), gauges);
    QCOMPARE(gauges->findChild<QLineEdit*>(QStringLiteral("txtGaugeID"))->text(), QStringLiteral("G-1"));
    // The title's drop-down still offers the report.
    QVERIFY(menu.mnuGaugesMenu->isVisible());

    // Closing the drop-down leaves the Gauges window active, ready for the keyboard.
    QTest::keyClick(menu.mnuGaugesMenu, Qt::Key_Escape);
    QTRY_VERIFY(!menu.mnuGaugesMenu->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), gauges);

    QTest::mouseClick(gauges->findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    QTRY_VERIFY(menu.mnuGauges->isEnabled());
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestDesktop::registerPrompt_standsCentredOverItsWindowBesideTheMenu() {
    TestHome home; // no register there: the Jigs window asks at its first activation
    QtDialogs dialogs;
    CorvaneControlMenu menu(dialogs, home.path(), [] {});
    menu.show();
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QRect box;
    QRect window;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QMessageBox* shown = shownBox();
        auto* jigs = menu.findChild<QWidget*>(QStringLiteral("Jigs"));
        if (!shown || !jigs || !shown->windowHandle()->isExposed())
            return;
        // Once the window system has placed it.
        if (box != shown->frameGeometry()) {
            box = shown->frameGeometry();
            return;
        }
        window = jigs->frameGeometry();
        look.stop();
        shown->button(QMessageBox::No)->click();
    });
    look.start(100);
    menu.mnuJigs->trigger();
    QVERIFY(!window.isEmpty());
    // The window beside the main window, not over it; the box over the window, about its centre (the window system
    // adds the box's own title bar above where Qt centres it).
    QVERIFY(!window.intersects(menu.frameGeometry()));
    const QPoint off = box.center() - window.center();
    QVERIFY2(std::abs(off.x()) <= 8 && std::abs(off.y()) <= 30,
             qPrintable(QStringLiteral("box centre %1,%2 from the window's").arg(off.x()).arg(off.y())));
    QVERIFY(window.contains(box.center()));
}

void TestDesktop::clearLocks_bothBoxesStandOverTheWindow() {
    TestHome home;
    QVERIFY(createRegister(home.filePath(homefile::kDefaultDatabase)).ok());
    QtDialogs dialogs;
    CorvaneControlMenu menu(dialogs, home.path(), [] {});
    menu.show();
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    menu.mnuClearLocks->trigger();
    auto* window = menu.findChild<QWidget*>(QStringLiteral("CorvaneControlClearLocks"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect place = window->frameGeometry();
    // The question, then the count: the second comes while the window system has not yet made the window under the
    // first one active again.
    QList<QRect> boxes;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QMessageBox* shown = shownBox();
        if (!shown || !shown->windowHandle()->isExposed())
            return;
        boxes << shown->frameGeometry();
        shown->button(boxes.size() == 1 ? QMessageBox::Yes : QMessageBox::Ok)->click();
        if (boxes.size() == 2)
            look.stop();
    });
    look.start(200);
    window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QCOMPARE(boxes.size(), 2);
    for (const QRect& box : std::as_const(boxes))
        QVERIFY2(box.intersects(place), qPrintable(QStringLiteral("box at %1,%2").arg(box.x()).arg(box.y())));
}

void TestDesktop::screenReport_pageOnTopBoxClearOfItsLinesAndAnswerable_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("lastPage"); // the page the window shows when the report is over
    QTest::newRow("Return shows the next page") << "Return" << 2;
    QTest::newRow("Escape ends the report") << "Escape" << 1;
    QTest::newRow("closing the box ends the report") << "close box" << 1;
    QTest::newRow("closing the page window ends the report") << "close page" << 1;
}

void TestDesktop::screenReport_pageOnTopBoxClearOfItsLinesAndAnswerable() {
    QFETCH(QString, answer);
    QFETCH(int, lastPage);
    TestHome home;
    const QString path = home.filePath(homefile::kDefaultDatabase);
    QVERIFY(createRegister(path).ok());
    // 48 slots of use 10: a full page, then 8 lines.
    RawDb db(path);
    for (int set = 0; set < 8; ++set)
        db.exec(QStringLiteral("INSERT INTO Gauges (GaugeID, Loc1, Use1, Use2, Use3, Use4, Use5, Use6) "
                               "VALUES ('G-%1', 'Bench', 10, 10, 10, 10, 10, 10)")
                    .arg(set));
    QtDialogs dialogs;
    FakeShell shell(home.path());
    GaugeInspectionReport report(shell, dialogs,
                                 std::make_unique<PdfPagePrinter>(home.filePath(QStringLiteral("report.pdf"))));
    report.show();
    QVERIFY(QTest::qWaitForWindowActive(&report));

    // What the user sees while the box waits, then the answer. The run holds the click below until the report is
    // over, so a timer watches from inside it; a box still there after its answer is answered with OK, so that a
    // fault never leaves the test waiting.
    int boxes = 0;
    QStringList seen;
    QPointer<QMessageBox> answered;
    QElapsedTimer since;
    since.start();
    QTimer watch;
    connect(&watch, &QTimer::timeout, &report, [&] {
        QMessageBox* box = shownBox();
        if (!box)
            return;
        if (box == answered) {
            if (since.elapsed() > 3000) {
                seen << QStringLiteral("the box still waits");
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        // The keyboard reaches a box just shown when the window system gets round to it.
        if (!box->isActiveWindow() && since.elapsed() < 5000)
            return;
        if (!box->isActiveWindow())
            seen << QStringLiteral("the box does not have the keyboard");
        ++boxes;
        Reports* page = report.screenPage();
        const QRect text = page->textArea();
        const QRect textOnScreen(page->mapToGlobal(text.topLeft()), text.size());
        if (box->frameGeometry().intersects(textOnScreen))
            seen << QStringLiteral("the box covers the page's text");
        if (seenAt(page, text.topLeft() + QPoint(2, 2)) != page)
            seen << QStringLiteral("the heading is hidden");
        if (seenAt(page, text.bottomLeft() + QPoint(2, -2)) != page)
            seen << QStringLiteral("the last line is hidden");
        if (seenAt(&report, report.rect().center()) != page)
            seen << QStringLiteral("the page is behind the report window");

        answered = box;
        since.restart();
        if (answer == QLatin1String("Return"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QLatin1String("close box"))
            box->close();
        else
            page->close();
    });
    watch.start(20);
    QTest::mouseClick(report.cmdPrtToScreen, Qt::LeftButton);
    watch.stop();
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QStringLiteral("; "))));
    QCOMPARE(boxes, 1);

    Reports* page = report.screenPage();
    QCOMPARE(page->lblHeading->text().section(QLatin1Char(' '), 0, 1), QStringLiteral("Page %1").arg(lastPage));
    if (answer != QLatin1String("close page")) {
        // The page stays on top for reading until the user closes it.
        QVERIFY(page->isVisible());
        QTRY_COMPARE(seenAt(page, page->textArea().topLeft() + QPoint(2, 2)), page);
        page->close();
    }
    // Closing the page window gives the keyboard back to the window that opened it.
    QTRY_COMPARE(QApplication::activeWindow(), &report);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
