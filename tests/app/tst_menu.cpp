// SPDX-License-Identifier: MIT
// The main menu, its exit rule and About box, and the two settings windows.
#include "app/CorvaneControlMenu.h"
#include "app/SettingsWindows.h"
#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "help/CorvaneHelp.h"
#include "history/ChangeHistory.h"
#include "platform/WindowKit.h"
#include "store/Register.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RegisterFile;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;

namespace {

struct MenuFixture {
    TestHome home;
    ScriptedDialogs dialogs;
    int quits = 0;
    CorvaneControlMenu menu{dialogs, home.path(), [this] { ++quits; }};

    MenuFixture() {
        if (!createRegister(home.filePath(homefile::kDefaultDatabase)).ok())
            qFatal("cannot create the register");
        menu.show();
        QApplication::setActiveWindow(&menu);
    }
    template <typename T = QWidget> T* window(const QString& name) const { return menu.findChild<T*>(name); }
    // Opens a title of the menu bar with the mouse, as a user does.
    void clickTitle(QAction* title) {
        QMenuBar* bar = menu.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        if (title->menu())
            title->menu()->hide();
    }
};

QStringList texts(const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* a : actions)
        list << a->text();
    return list;
}

QStringList names(const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* a : actions)
        list << a->objectName();
    return list;
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::closeAllWindows(); }

    void menu_hasItsTitlesAndItemsInOrder();
    void gaugesTitle_opensWindowDisabledUntilClosed();
    void jigsTitle_opensWindowDisabledUntilClosed();
    void calibrationTitle_opensDueListWhileGaugesOpenAndHoldsNoExit();
    void exitRule_data();
    void exitRule();
    void windowSystemClose_appliesExitRule();
    void aboutBox_data();
    void aboutBox();
    void aboutBox_missingFileNamesProgramAndVersion();
    void homeFileNotAFile_toldNeverOpened_data();
    void homeFileNotAFile_toldNeverOpened();
    void helpItem_recordsMarkerAndOpensViewerThere();
    void utilityItems_openTheirWindows();
    void recordCalibration_opensAWindowForEachRecordBegun();
    void shopName_storedInTheRegisterAndOfferedAgain();
    void listAndHelpWindows_closeOnEscape_data();
    void listAndHelpWindows_closeOnEscape();
    void calibrationRecords_aWindowForEachGauge();
    void historyItem_offersIdentitiesTheRegisterWindowsShow();
    void helpEditor_outlivesClosedViewer();
    void activation_copiesHomeFolder();

    void databasePath_activationShowsStoredLine();
    void databasePath_defaultWritesExactBytes();
    void databasePath_changeWritesChosenPath();
    void databasePath_serverLine_shownUnchangedAndChangeOffersHomeFile();
    void databasePath_cancelWritesNothing();
    void databasePath_serverLineTyped_data();
    void databasePath_serverLineTyped();
    void databasePath_serverLineTypedAsFileName_refusedNotJoinedToFolder();
    void settingsWindows_enterPressesTheirAction_data();
    void settingsWindows_enterPressesTheirAction();
    void lockNumber_change_data();
    void lockNumber_change();
    void settings_writeFailureIsReported();
    void settings_helpLabelAsksForTopic();
};

void TestMenu::menu_hasItsTitlesAndItemsInOrder() {
    MenuFixture f;
    const QList<QAction*> titles = f.menu.menuBar()->actions();
    QCOMPARE(texts(titles), (QStringList{"Gauges", "Jigs", "Calibration", "Utilities", "Exit"}));
    QCOMPARE(names(titles), (QStringList{"mnuGauges", "mnuJigs", "mnuCalibrationTitle", "mnuUtilities", "mnuExit"}));
    QCOMPARE(texts(f.menu.mnuGaugesMenu->actions()), (QStringList{"Gauges Use Report"}));
    QCOMPARE(names(f.menu.mnuGaugesMenu->actions()), (QStringList{"mnuGaugesUseReport"}));
    QCOMPARE(f.menu.findChild<QMenu*>(QStringLiteral("mnuCalibration")), f.menu.mnuCalibrationMenu);
    QCOMPARE(texts(f.menu.mnuCalibrationMenu->actions()), (QStringList{"Due List", "Shop Name..."}));
    QCOMPARE(f.menu.findChildren<QAction*>(QStringLiteral("mnuCalibration")), QList<QAction*>{f.menu.mnuCalibration});
    QCOMPARE(texts(f.menu.mnuUtilities->actions()),
             (QStringList{"Help", "About", "Set Database Path", "Repair Database", "Set Lock Characters", "Clear Locks",
                          "History"}));
    QCOMPARE(names(f.menu.mnuUtilities->actions()),
             (QStringList{"mnuHelp", "mnuAbout", "mnuSetDatabasePath", "mnuRepairDatabase", "mnuSetLockCharacters",
                          "mnuClearLocks", "mnuHistory"}));
    QCOMPARE(f.menu.windowTitle(), QStringLiteral("Corvane Control"));
    QCOMPARE(f.menu.objectName(), QStringLiteral("CorvaneControlMenu"));
    QVERIFY(!(f.menu.windowFlags() & Qt::WindowCloseButtonHint));
}

void TestMenu::gaugesTitle_opensWindowDisabledUntilClosed() {
    MenuFixture f;
    f.clickTitle(f.menu.mnuGauges);
    QVERIFY(!f.menu.mnuGauges->isEnabled());
    QWidget* gauges = f.window(QStringLiteral("Gauges"));
    QVERIFY(gauges && gauges->isVisible());
    QCOMPARE(gauges->windowTitle(), QStringLiteral("Gauges"));

    QTest::mouseClick(gauges->findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    QVERIFY(f.menu.mnuGauges->isEnabled());
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::jigsTitle_opensWindowDisabledUntilClosed() {
    MenuFixture f;
    f.clickTitle(f.menu.mnuJigs);
    QVERIFY(!f.menu.mnuJigs->isEnabled());
    QWidget* jigs = f.window(QStringLiteral("Jigs"));
    QVERIFY(jigs && jigs->isVisible());
    // A window the window system closes behaves as its "Close".
    jigs->close();
    QVERIFY(f.menu.mnuJigs->isEnabled());
}

void TestMenu::calibrationTitle_opensDueListWhileGaugesOpenAndHoldsNoExit() {
    MenuFixture f;
    f.clickTitle(f.menu.mnuGauges);
    QVERIFY(!f.menu.mnuGauges->isEnabled());
    // The due list is reached through its own title, with the mouse, while the Gauges window is open.
    QAction* title = f.menu.mnuCalibrationMenu->menuAction();
    QVERIFY(title->isEnabled());
    QMenuBar* bar = f.menu.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QTRY_VERIFY(f.menu.mnuCalibrationMenu->isVisible());
    QTest::mouseClick(f.menu.mnuCalibrationMenu, Qt::LeftButton, {},
                      f.menu.mnuCalibrationMenu->actionGeometry(f.menu.mnuCalibration).center());
    QWidget* due = f.window(QStringLiteral("Calibration"));
    QVERIFY(due && due->isVisible());
    // Opening the title changes nothing else: the Gauges title stays as the Gauges window has it.
    QVERIFY(!f.menu.mnuGauges->isEnabled());
    QVERIFY(title->isEnabled());

    // Only the register windows hold up Exit: with Gauges closed, the due list goes with the program.
    QTest::mouseClick(f.window(QStringLiteral("Gauges"))->findChild<QPushButton*>(QStringLiteral("cmdClose")),
                      Qt::LeftButton);
    f.clickTitle(f.menu.mnuExit);
    QCOMPARE(f.quits, 1);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::exitRule_data() {
    QTest::addColumn<bool>("gaugesOpen");
    QTest::addColumn<bool>("jigsOpen");
    QTest::addColumn<QString>("message");
    QTest::newRow("both closed: ends without a question") << false << false << "";
    QTest::newRow("gauges open") << true << false << "Please close Gauges";
    QTest::newRow("jigs open") << false << true << "Please close Jigs";
    QTest::newRow("both open names gauges only") << true << true << "Please close Gauges";
}

void TestMenu::exitRule() {
    QFETCH(bool, gaugesOpen);
    QFETCH(bool, jigsOpen);
    QFETCH(QString, message);
    MenuFixture f;
    if (gaugesOpen)
        f.clickTitle(f.menu.mnuGauges);
    if (jigsOpen)
        f.clickTitle(f.menu.mnuJigs);
    if (!message.isEmpty())
        f.dialogs.answerOk();
    f.clickTitle(f.menu.mnuExit);
    QCOMPARE(f.quits, message.isEmpty() ? 1 : 0);
    if (!message.isEmpty()) {
        QCOMPARE(f.dialogs.messageTexts(), QStringList{message});
        QCOMPARE(f.dialogs.lastMessage().title, QStringLiteral("Open Application"));
        QCOMPARE(f.dialogs.lastMessage().buttons, Buttons::Ok);
    }
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::windowSystemClose_appliesExitRule() {
    MenuFixture f;
    f.clickTitle(f.menu.mnuJigs);
    f.dialogs.answerOk();
    QVERIFY(!f.menu.close());
    QVERIFY(f.menu.isVisible());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Please close Jigs"});
    QCOMPARE(f.quits, 0);
    f.window(QStringLiteral("Jigs"))->close();
    f.menu.close();
    QCOMPARE(f.quits, 1);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::aboutBox_data() {
    QTest::addColumn<QByteArray>("vbp");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("keys in file order, other lines left out")
        << QByteArray("Type=Exe\r\nTitle=\"CorvaneControl\"\r\nMajorVer=2\r\nMinorVer=10\r\nStartup=\"Main\"\r\n"
                      "VersionCompanyName=\"Shop & Co\"\r\n")
        << "MajorVer=2\n\rMinorVer=10\n\rVersionCompanyName=\"Shop & Co\"\n\r"
        << "This Software Title=\"CorvaneControl\"";
    QTest::newRow("a line with two keys is shown twice")
        << QByteArray("VersionComments=\"see VersionDescription\"\r\n")
        << "VersionComments=\"see VersionDescription\"\n\rVersionComments=\"see VersionDescription\"\n\r"
        << "";
    QTest::newRow("keys are case-sensitive") << QByteArray("majorver=1\r\nTITLE=x\r\n") << ""
                                             << "";
    QTest::newRow("a later title line wins")
        << QByteArray("Title=\"A\"\r\nVersionProductName=\"P\"\r\nTitle=\"B\"\r\n") << "VersionProductName=\"P\"\n\r"
        << "This Software Title=\"B\"";
}

void TestMenu::aboutBox() {
    QFETCH(QByteArray, vbp);
    QFETCH(QString, text);
    QFETCH(QString, title);
    MenuFixture f;
    f.home.write(homefile::kDescription, vbp);
    f.dialogs.answerOk();
    f.menu.mnuAbout->trigger();
    QCOMPARE(f.dialogs.lastMessage().text, text);
    QCOMPARE(f.dialogs.lastMessage().title, title);
    QCOMPARE(f.dialogs.lastMessage().buttons, Buttons::Ok);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::aboutBox_missingFileNamesProgramAndVersion() {
    MenuFixture f;
    f.dialogs.answerOk();
    f.menu.mnuAbout->trigger();
    QCOMPARE(f.dialogs.lastMessage().text, QStringLiteral("Corvane Control\nVersion " CORVANE_VERSION));
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

// A named pipe where a home file belongs would hold the window for ever, waiting for a writer: the About box and the
// settings windows say why they show nothing from it. (The fixture answers a reader with "fed".)
void TestMenu::homeFileNotAFile_toldNeverOpened_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("told");
    QTest::newRow("About") << homefile::kDescription << "was not read: it is a named pipe";
    QTest::newRow("Set Database Path") << homefile::kDatabaseLocation << "The register's location cannot be read";
    QTest::newRow("Set Lock Characters") << homefile::kLockReference << "The lock reference cannot be read";
}

void TestMenu::homeFileNotAFile_toldNeverOpened() {
    QFETCH(QString, file);
    QFETCH(QString, told);
    MenuFixture f;
    const corvane::test::NamedPipe pipe(f.home.filePath(file));
    f.dialogs.answerOk();
    QString shown;
    if (file == homefile::kDescription) {
        f.menu.mnuAbout->trigger();
        QVERIFY(f.dialogs.lastMessage().text.startsWith(QStringLiteral("Corvane Control\nVersion " CORVANE_VERSION)));
    } else if (file == homefile::kDatabaseLocation) {
        SetCorvaneDatabasePath window(f.menu, f.dialogs);
        window.activate();
        shown = window.txtDatabasePath->text();
    } else {
        SetCorvaneControlLockNumber window(f.menu, f.dialogs);
        window.activate();
        shown = window.txtLock->text();
    }
    CORVANE_VERIFY_DIALOGS(f.dialogs);
    const QString text = f.dialogs.lastMessage().text;
    QVERIFY2(text.contains(told) && text.contains(f.home.filePath(file)), qPrintable(text));
    QCOMPARE(shown, QString());
    QVERIFY(pipe.isThere());
}

void TestMenu::helpItem_recordsMarkerAndOpensViewerThere() {
    MenuFixture f;
    QByteArray help;
    for (int i = 0; i < 200; ++i)
        help += (i == 90 ? QByteArray("** Corvane Program Guide **") : "text " + QByteArray::number(i)) + "\r\n";
    f.home.write(homefile::kHelpText, help);
    f.menu.mnuHelp->trigger();
    QCOMPARE(f.home.read(homefile::kHelpMarker), QByteArray("** Corvane Program Guide **\r\n"));
    auto* viewer = f.window<CorvaneHelp>(QStringLiteral("CorvaneHelp"));
    QVERIFY(viewer && viewer->isActiveWindow());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Corvane Help"));
    QCOMPARE(viewer->topLine(), 90);
    QCOMPARE(viewer->lstHelp->indexAt(QPoint(2, 2)).row(), 90);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::utilityItems_openTheirWindows() {
    MenuFixture f;
    const QList<QPair<QAction*, QString>> items = {
        {f.menu.mnuSetDatabasePath, "SetCorvaneDatabasePath"},
        {f.menu.mnuSetLockCharacters, "SetCorvaneControlLockNumber"},
        {f.menu.mnuRepairDatabase, "CorvaneDatabaseRepair"},
        {f.menu.mnuClearLocks, "CorvaneControlClearLocks"},
        {f.menu.mnuGaugesUseReport, "GaugeInspectionReport"},
        {f.menu.mnuCalibration, "Calibration"},
        {f.menu.mnuHistory, "ChangeHistory"},
    };
    for (const auto& [action, name] : items) {
        action->trigger();
        QWidget* window = f.window(name);
        QVERIFY2(window && window->isVisible(), qPrintable(name));
        // Wide enough to show its caption whole.
        QVERIFY2(captionWidth(window->windowTitle()) <= window->width(),
                 qPrintable(QStringLiteral("%1: %2 wide").arg(name).arg(window->width())));
        // Beside the main window, not over its menu.
        QVERIFY2(!window->frameGeometry().intersects(f.menu.frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(name).arg(window->x()).arg(window->y())));
        // Opening it again brings the same window forward.
        action->trigger();
        QCOMPARE(f.menu.findChildren<QWidget*>(name).size(), 1);
    }
    QVERIFY(f.menu.mnuGauges->isEnabled());
}

void TestMenu::recordCalibration_opensAWindowForEachRecordBegun() {
    MenuFixture f;
    RegisterFile reg(f.home.filePath(homefile::kDefaultDatabase));
    reg.addGaugeSet(QStringLiteral("MIC-SET"), QStringLiteral("MIC-1"));
    const qint64 set = reg.scalar(QStringLiteral("SELECT RowKey FROM Gauges")).toLongLong();
    Shell& shell = f.menu;
    shell.recordCalibration(set, 0);
    shell.recordCalibration(set, 0);
    const QList<QWidget*> windows = f.menu.findChildren<QWidget*>(QStringLiteral("CalibrationRecord"));
    QCOMPARE(windows.size(), 2);
    for (QWidget* window : windows) {
        QVERIFY(window->isVisible());
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lblGauge"))->text(),
                 QStringLiteral("Gauge MIC-1, slot 1 of gauge set MIC-SET"));
        QVERIFY(!window->frameGeometry().intersects(f.menu.frameGeometry()));
    }
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::shopName_storedInTheRegisterAndOfferedAgain() {
    MenuFixture f;
    f.dialogs.answerInput(QStringLiteral("Harbour Precision Ltd"));
    f.menu.mnuShopName->trigger();
    QCOMPARE(f.dialogs.shown().constLast().defaultText, QString());
    // Cancel (an empty answer) keeps what is stored.
    f.dialogs.answerInput(QString());
    f.menu.mnuShopName->trigger();
    QCOMPARE(f.dialogs.shown().constLast().defaultText, QStringLiteral("Harbour Precision Ltd"));
    f.dialogs.answerInput(QString());
    f.menu.mnuShopName->trigger();
    QCOMPARE(f.dialogs.shown().constLast().defaultText, QStringLiteral("Harbour Precision Ltd"));
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::listAndHelpWindows_closeOnEscape_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::newRow("History") << "mnuHistory"
                             << "ChangeHistory";
    QTest::newRow("Calibration") << "mnuCalibration"
                                 << "Calibration";
    QTest::newRow("Help") << "mnuHelp"
                          << "CorvaneHelp";
}

void TestMenu::listAndHelpWindows_closeOnEscape() {
    QFETCH(QString, item);
    QFETCH(QString, name);
    MenuFixture f;
    f.menu.findChild<QAction*>(item)->trigger();
    QWidget* window = f.window(name);
    QVERIFY(window && window->isVisible());
    // Pressed where the keyboard is, as a user does: a field of the window, or the window itself.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && focused->window() == window ? focused : window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::calibrationRecords_aWindowForEachGauge() {
    MenuFixture f;
    RegisterFile reg(f.home.filePath(homefile::kDefaultDatabase));
    reg.addGaugeSet(QStringLiteral("G-7"), QStringLiteral("R-7"));
    const qint64 set = reg.scalar(QStringLiteral("SELECT RowKey FROM Gauges")).toLongLong();
    f.menu.showCalibrationRecords(set, 0);
    const auto windows = [&f] { return f.menu.findChildren<QWidget*>(QStringLiteral("CalibrationRecords")); };
    QCOMPARE(windows().size(), 1);
    QWidget* first = windows().at(0);
    QVERIFY(first->isVisible() && first->isActiveWindow());
    QCOMPARE(first->windowTitle(), QStringLiteral("Calibration Records - R-7"));
    QVERIFY(!first->frameGeometry().intersects(f.menu.frameGeometry()));
    // The same gauge again brings its window forward; another gauge has a window of its own beside it.
    f.menu.showCalibrationRecords(set, 0);
    QCOMPARE(windows().size(), 1);
    f.menu.showCalibrationRecords(set, 1);
    QCOMPARE(windows().size(), 2);
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_COMPARE(windows().size(), 1);
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::historyItem_offersIdentitiesTheRegisterWindowsShow() {
    MenuFixture f;
    RegisterFile(f.home.filePath(homefile::kDefaultDatabase)).addGaugeSet(QStringLiteral("G-7"), QStringLiteral("R-7"));
    RegisterFile(f.home.filePath(homefile::kDefaultDatabase), jigsTable()).addRows({QStringLiteral("J-3")});
    // Without register windows open, nothing is offered (the register has no history yet).
    f.menu.mnuHistory->trigger();
    auto* history = f.window<ChangeHistory>(QStringLiteral("ChangeHistory"));
    QVERIFY(history);
    QCOMPARE(history->cboIdentity->count(), 0);
    history->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Each window shows its first record when it opens.
    f.clickTitle(f.menu.mnuGauges);
    f.menu.mnuJigs->trigger();
    f.menu.mnuHistory->trigger();
    history = f.window<ChangeHistory>(QStringLiteral("ChangeHistory"));
    QVERIFY(history && history->isActiveWindow());
    QVERIFY(history->cboIdentity->count() >= 2);
    QCOMPARE(history->cboIdentity->itemText(0), QStringLiteral("G-7"));
    QCOMPARE(history->cboIdentity->itemText(1), QStringLiteral("J-3"));
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::helpEditor_outlivesClosedViewer() {
    MenuFixture f;
    f.home.write(homefile::kHelpText, "old\r\n");
    f.menu.mnuHelp->trigger();
    auto* viewer = f.window<CorvaneHelp>(QStringLiteral("CorvaneHelp"));
    QTest::mouseClick(viewer->cmdEditHelp, Qt::LeftButton);
    auto* editor = f.window<QWidget>(QStringLiteral("CorvaneControlHelpEdit"));
    QVERIFY(editor && editor->isVisible());
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("TextDisplay"));
    text->setPlainText(QStringLiteral("new text"));
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.window(QStringLiteral("CorvaneControlHelpEdit")));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    QCOMPARE(f.home.read(homefile::kHelpText), QByteArray("new text\r\n"));
    CORVANE_VERIFY_DIALOGS(f.dialogs);
}

void TestMenu::activation_copiesHomeFolder() {
    MenuFixture f;
    QCOMPARE(f.menu.txtThisPath->text(), f.home.path());
    QCOMPARE(f.menu.homeFolder(), f.home.path());
}

void TestMenu::databasePath_activationShowsStoredLine() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.activate();
    QCOMPARE(window.txtDatabasePath->text(), QStringLiteral("Corvane.mdb")); // missing file: the default
    home.write(homefile::kDatabaseLocation, "Shop\\Register.mdb\r\nignored\r\n");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.txtDatabasePath->text(), QStringLiteral("Shop\\Register.mdb"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Set Database Path"));
}

void TestMenu::databasePath_defaultWritesExactBytes() {
    TestHome home;
    home.write(homefile::kDatabaseLocation, "C:\\Elsewhere\\Corvane.mdb\r\n");
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.activate();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdDefaultCorvaneDatabase")), Qt::LeftButton);
    QCOMPARE(window.txtDatabasePath->text(), QStringLiteral("Corvane.mdb"));
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("Corvane.mdb\r\n"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestMenu::databasePath_changeWritesChosenPath() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.activate();
    dialogs.answerFile(QStringLiteral("/srv/shop/Corvane.mdb"));
    QTest::mouseClick(window.cmdChange, Qt::LeftButton);
    const FileRequest asked = dialogs.shown().last().file;
    QCOMPARE(asked.fileName, QStringLiteral("Corvane.mdb"));
    QCOMPARE(asked.filterLabel, QStringLiteral("Corvane.mdb "));
    QCOMPARE(asked.filterPattern, QStringLiteral("Corvane.mdb"));
    QCOMPARE(asked.initialFolder, home.filePath(QStringLiteral("Corvane.mdb")));
    QCOMPARE(window.txtDatabasePath->text(), QStringLiteral("/srv/shop/Corvane.mdb"));
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("/srv/shop/Corvane.mdb\r\n"));
    QCOMPARE(home.files().ResolveDatabasePath(), QStringLiteral("/srv/shop/Corvane.mdb"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestMenu::databasePath_serverLine_shownUnchangedAndChangeOffersHomeFile() {
    TestHome home;
    const QByteArray line = "postgresql://shop@db.example:5432/register?sslmode=require\r\n";
    home.write(homefile::kDatabaseLocation, line);
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.activate();
    QCOMPARE(window.txtDatabasePath->text(),
             QStringLiteral("postgresql://shop@db.example:5432/register?sslmode=require"));
    QCOMPARE(home.files().ResolveDatabasePath(), window.txtDatabasePath->text());
    dialogs.answerFile(QString());
    QTest::mouseClick(window.cmdChange, Qt::LeftButton);
    const FileRequest asked = dialogs.shown().last().file;
    QCOMPARE(asked.fileName, QStringLiteral("Corvane.mdb"));
    QCOMPARE(asked.initialFolder, home.filePath(QStringLiteral("Corvane.mdb")));
    QCOMPARE(home.read(homefile::kDatabaseLocation), line);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestMenu::databasePath_cancelWritesNothing() {
    TestHome home;
    home.write(homefile::kDatabaseLocation, "Shop.mdb\r\nsecond\r\n");
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.activate();
    dialogs.answerFile(QString());
    window.cmdChange->click();
    QCOMPARE(window.txtDatabasePath->text(), QStringLiteral("Shop.mdb"));
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("Shop.mdb\r\nsecond\r\n"));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// A connection line is typed into the field and taken with "Change"; the store checks it as every register window
// does (no password, a form the server engine can use), and a line it refuses is not stored.
void TestMenu::databasePath_serverLineTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told"); // empty: stored as typed
    // clang-format off
    QTest::newRow("usable line: stored as typed")
        << "postgresql://shop@db.example:5432/register?sslmode=require" << "";
    QTest::newRow("blanks around it: stored without them") << "  postgres://shop@db.example/register " << "";
    QTest::newRow("password in the user part") << "postgresql://shop:s3cret@db.example/register" << "holds a password";
    QTest::newRow("password as an option") << "postgresql://shop@db.example/register?password=s3cret"
                                           << "holds a password";
    QTest::newRow("not a URL") << "postgresql://shop@db example/register" << "is not a valid connection line";
    QTest::newRow("option the driver cannot take") << "postgresql://shop@db.example/register?a=1;b=2"
                                                   << "has an option Corvane Control cannot pass on";
    // clang-format on
}

void TestMenu::databasePath_serverLineTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, told);
    TestHome home;
    home.write(homefile::kDatabaseLocation, "Shop.mdb\r\n");
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.txtDatabasePath->selectAll();
    QTest::keyClicks(window.txtDatabasePath, typed);
    if (!told.isEmpty())
        dialogs.answerOk();
    QTest::mouseClick(window.cmdChange, Qt::LeftButton);
    CORVANE_VERIFY_DIALOGS(dialogs);
    if (told.isEmpty()) {
        QCOMPARE(home.read(homefile::kDatabaseLocation), typed.trimmed().toUtf8() + "\r\n");
        QCOMPARE(home.files().ResolveDatabasePath(), typed.trimmed());
        QCOMPARE(window.txtDatabasePath->text(), typed.trimmed());
        return;
    }
    const QString text = dialogs.lastMessage().text;
    QVERIFY2(text.contains(told), qPrintable(text));
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("Shop.mdb\r\n"));
    // A password is shown nowhere, not even in the field left to be put right.
    QVERIFY2(!text.contains(QStringLiteral("s3cret")), qPrintable(text));
    QVERIFY(!window.txtDatabasePath->text().contains(QStringLiteral("s3cret")));
}

// The file dialog joins a typed name to its folder: a connection line typed there must not become a file path.
void TestMenu::databasePath_serverLineTypedAsFileName_refusedNotJoinedToFolder() {
    TestHome home;
    home.write(homefile::kDatabaseLocation, "Shop.mdb\r\n");
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath window(shell, dialogs);
    window.activate();
    dialogs.answerFile(home.filePath(QStringLiteral("postgresql://shop@db.example/register")));
    dialogs.answerOk();
    QTest::mouseClick(window.cmdChange, Qt::LeftButton);
    CORVANE_VERIFY_DIALOGS(dialogs);
    QVERIFY2(dialogs.lastMessage().text.contains(QStringLiteral("Type the line into the field")),
             qPrintable(dialogs.lastMessage().text));
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("Shop.mdb\r\n"));
    QCOMPARE(window.txtDatabasePath->text(), QStringLiteral("Shop.mdb"));
}

// Return typed in a settings window's field presses its action button, as in a dialog; on another focused button
// it presses that one.
void TestMenu::settingsWindows_enterPressesTheirAction_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("Set Lock Characters") << "SetCorvaneControlLockNumber";
    QTest::newRow("Set Database Path") << "SetCorvaneDatabasePath";
}

void TestMenu::settingsWindows_enterPressesTheirAction() {
    QFETCH(QString, window);
    TestHome home;
    home.write(homefile::kDatabaseLocation, "Shop.mdb\r\n");
    home.write(homefile::kLockReference, "9\r\n");
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    if (window == QLatin1String("SetCorvaneControlLockNumber")) {
        SetCorvaneControlLockNumber lock(shell, dialogs);
        lock.show();
        QVERIFY(QTest::qWaitForWindowActive(&lock));
        QVERIFY(lock.cmdChangeLock->isDefault());
        lock.txtLock->selectAll();
        QTest::keyClicks(lock.txtLock, QStringLiteral("B"));
        QTest::keyClick(lock.txtLock, Qt::Key_Return);
        QCOMPARE(home.read(homefile::kLockReference), QByteArray("B\r\n"));
        CORVANE_VERIFY_DIALOGS(dialogs);
        return;
    }
    SetCorvaneDatabasePath path(shell, dialogs);
    path.show();
    QVERIFY(QTest::qWaitForWindowActive(&path));
    QVERIFY(path.cmdChange->isDefault());
    path.txtDatabasePath->selectAll();
    QTest::keyClicks(path.txtDatabasePath, QStringLiteral("Other.mdb"));
    dialogs.answerFile(QString());
    QTest::keyClick(path.txtDatabasePath, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().last().file.fileName, QStringLiteral("Other.mdb"));
    path.cmdDefaultCorvaneDatabase->setFocus();
    QTest::keyClick(path.cmdDefaultCorvaneDatabase, Qt::Key_Return);
    QCOMPARE(home.read(homefile::kDatabaseLocation), QByteArray("Corvane.mdb\r\n"));
    QCOMPARE(dialogs.shown().size(), 1);
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestMenu::lockNumber_change_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: stored
    // clang-format off
    QTest::newRow("one character") << "7" << "";
    QTest::newRow("three characters") << "A12" << "";
    QTest::newRow("four characters") << "A123" << "Lock Must be less than 4 characters";
    QTest::newRow("empty") << "" << "Lock Must at least 1 character";
    // clang-format on
}

void TestMenu::lockNumber_change() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TestHome home;
    home.write(homefile::kLockReference, "9\r\n");
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneControlLockNumber window(shell, dialogs);
    QCOMPARE(window.txtLock->text(), QStringLiteral("1"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.txtLock->text(), QStringLiteral("9"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Set this Computer Lock Reference Number"));

    window.txtLock->clear();
    QTest::keyClicks(window.txtLock, typed);
    if (!message.isEmpty())
        dialogs.answer(Answer::Cancel);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdChangeLock")), Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(home.read(homefile::kLockReference), typed.toLatin1() + "\r\n");
    } else {
        QCOMPARE(dialogs.lastMessage().text, message);
        QCOMPARE(dialogs.lastMessage().title, QStringLiteral("Continue"));
        QCOMPARE(dialogs.lastMessage().buttons, Buttons::OkCancel);
        QCOMPARE(home.read(homefile::kLockReference), QByteArray("9\r\n"));
        QVERIFY(window.isVisible());
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestMenu::settings_writeFailureIsReported() {
    TestHome home;
    QVERIFY(QDir(home.path()).mkdir(homefile::kLockReference));
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneControlLockNumber window(shell, dialogs);
    window.txtLock->setText(QStringLiteral("5"));
    dialogs.answerOk();
    window.cmdChangeLock->click();
    QVERIFY(dialogs.lastMessage().text.contains(home.filePath(homefile::kLockReference)));
    CORVANE_VERIFY_DIALOGS(dialogs);
}

void TestMenu::settings_helpLabelAsksForTopic() {
    TestHome home;
    FakeShell shell(home.path());
    ScriptedDialogs dialogs;
    SetCorvaneDatabasePath path(shell, dialogs);
    SetCorvaneControlLockNumber lock(shell, dialogs);
    path.show();
    lock.show();
    QTest::mouseClick(path.findChild<QLabel*>(QStringLiteral("lblHelp")), Qt::LeftButton);
    QTest::mouseClick(lock.findChild<QLabel*>(QStringLiteral("lblHelp")), Qt::LeftButton);
    QCOMPARE(shell.helpTopics, (QStringList{"** Set Database Path **", "** Set Database Lock Characters **"}));
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
