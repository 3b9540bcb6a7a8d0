// SPDX-License-Identifier: MIT
// The program on a real X display with a window manager: what the offscreen platform cannot show (activation and
// focus while a drop-down menu is open).
#include "app/CorvaneControlMenu.h"
#include "common/RawDb.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "store/Register.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using corvane::test::RawDb;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::closeAllWindows(); }
    void gaugesTitle_activatesItsWindowAtOnceWhileTheDropDownStaysOpen();
};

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

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
