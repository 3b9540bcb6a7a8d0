// SPDX-License-Identifier: MIT
#include "app/CorvaneControlMenu.h"

#include "app/SettingsWindows.h"
#include "calibration/Calibration.h"
#include "calibration/CalibrationRecord.h"
#include "calibration/ShopName.h"
#include "calibration/CalibrationRecords.h"
#include "calibration/CertificateViewer.h"
#include "gauges/Gauges.h"
#include "help/CorvaneHelp.h"
#include "history/ChangeHistory.h"
#include "jigs/Jigs.h"
#include "platform/Dialogs.h"
#include "platform/PagePrinter.h"
#include "platform/TextFile.h"
#include "registers/CorvaneControlClearLocks.h"
#include "registers/CorvaneDatabaseRepair.h"
#include "report/GaugeUseReport.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace corvane {

namespace {
// Sets the object name and hands back the same action, so each item is created, named and stored
// in one statement, and a search by object name reaches it.
QAction* namedAction(QAction* action, const char* name) {
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

// Builds the menu bar, connects each item to its _Click handler and shapes the window into a strip
// at the top of the screen. m_home is made from homeFolder here, so homeFolder() and every window
// created later see the folder given at construction.
CorvaneControlMenu::CorvaneControlMenu(Dialogs& dialogs, const QString& homeFolder, std::function<void()> quit,
                                       QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_home(homeFolder), m_quit(std::move(quit)) {
    setObjectName(QStringLiteral("CorvaneControlMenu"));
    // activate runs on each activation, not only at start, so the hidden field follows m_home
    // whenever the window comes forward.
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Corvane Control"));
    // The frame has no close button, so the way out is Exit or a close from the window system,
    // which closeEvent sends to the same exit rule.
    setFrame(this, Frame::TitleOnly);

    QMenuBar* bar = menuBar();
    mnuGaugesMenu = bar->addMenu(tr("Gauges"));
    mnuGaugesMenu->setObjectName(QStringLiteral("mnuGauges"));
    // The menu's own action is kept in mnuGauges because its enabled state is what
    // setTitleEnabled, isTitleEnabled and the exit rule read and change.
    mnuGauges = namedAction(mnuGaugesMenu->menuAction(), "mnuGauges");
    mnuGaugesUseReport = namedAction(mnuGaugesMenu->addAction(tr("Gauges Use Report")), "mnuGaugesUseReport");
    // Jigs is a bare action on the bar with no menu, so one click acts and its action alone
    // carries the enabled state.
    mnuJigs = namedAction(bar->addAction(tr("Jigs")), "mnuJigs");
    // Calibration has a title of its own: the "Gauges" title is disabled while the Gauges window is open, and the
    // due list is wanted most just then. The title opens only its items and never holds up Exit. Its own action is
    // named apart from the due list's item, so a search for that item's name finds only the item.
    mnuCalibrationMenu = bar->addMenu(tr("Calibration"));
    mnuCalibrationMenu->setObjectName(QStringLiteral("mnuCalibration"));
    namedAction(mnuCalibrationMenu->menuAction(), "mnuCalibrationTitle");
    mnuCalibration = namedAction(mnuCalibrationMenu->addAction(tr("Due List")), "mnuCalibration");
    mnuShopName = namedAction(mnuCalibrationMenu->addAction(tr("Shop Name...")), "mnuShopName");
    mnuUtilities = bar->addMenu(tr("Utilities"));
    mnuUtilities->setObjectName(QStringLiteral("mnuUtilities"));
    mnuUtilities->menuAction()->setObjectName(QStringLiteral("mnuUtilities"));
    mnuHelp = namedAction(mnuUtilities->addAction(tr("Help")), "mnuHelp");
    mnuAbout = namedAction(mnuUtilities->addAction(tr("About")), "mnuAbout");
    mnuSetDatabasePath = namedAction(mnuUtilities->addAction(tr("Set Database Path")), "mnuSetDatabasePath");
    mnuRepairDatabase = namedAction(mnuUtilities->addAction(tr("Repair Database")), "mnuRepairDatabase");
    mnuSetLockCharacters = namedAction(mnuUtilities->addAction(tr("Set Lock Characters")), "mnuSetLockCharacters");
    mnuClearLocks = namedAction(mnuUtilities->addAction(tr("Clear Locks")), "mnuClearLocks");
    mnuHistory = namedAction(mnuUtilities->addAction(tr("History")), "mnuHistory");
    // Exit is also a bare bar action, reached in one click.
    mnuExit = namedAction(bar->addAction(tr("Exit")), "mnuExit");

    // The "Gauges" title acts whenever it is opened, even on the way to its own item.
    connect(mnuGaugesMenu, &QMenu::aboutToShow, this, &CorvaneControlMenu::mnuGauges_Click);
    connect(mnuGaugesUseReport, &QAction::triggered, this, &CorvaneControlMenu::mnuGaugesUseReport_Click);
    connect(mnuCalibration, &QAction::triggered, this, &CorvaneControlMenu::mnuCalibration_Click);
    connect(mnuShopName, &QAction::triggered, this, &CorvaneControlMenu::mnuShopName_Click);
    connect(mnuJigs, &QAction::triggered, this, &CorvaneControlMenu::mnuJigs_Click);
    connect(mnuHelp, &QAction::triggered, this, &CorvaneControlMenu::mnuHelp_Click);
    connect(mnuAbout, &QAction::triggered, this, &CorvaneControlMenu::mnuAbout_Click);
    connect(mnuSetDatabasePath, &QAction::triggered, this, &CorvaneControlMenu::mnuSetDatabasePath_Click);
    connect(mnuRepairDatabase, &QAction::triggered, this, &CorvaneControlMenu::mnuRepairDatabase_Click);
    connect(mnuSetLockCharacters, &QAction::triggered, this, &CorvaneControlMenu::mnuSetLockCharacters_Click);
    connect(mnuClearLocks, &QAction::triggered, this, &CorvaneControlMenu::mnuClearLocks_Click);
    connect(mnuHistory, &QAction::triggered, this, &CorvaneControlMenu::mnuHistory_Click);
    connect(mnuExit, &QAction::triggered, this, &CorvaneControlMenu::mnuExit_Click);

    // The client area is a narrow strip under the menu bar; the home folder field in it is never shown.
    auto* strip = new QWidget(this);
    // The strip's height of 8 is added again in resize below; the two numbers go together.
    strip->setFixedHeight(8);
    txtThisPath = new QLineEdit(strip);
    txtThisPath->setObjectName(QStringLiteral("txtThisPath"));
    txtThisPath->hide();
    setCentralWidget(strip);
    // The window is the menu bar plus the strip: a bar hint of 24 gives 480 by 32.
    resize(480, menuBar()->sizeHint().height() + 8);
    // A strip at the top of the screen, the other windows opening under it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
}

CorvaneControlMenu::~CorvaneControlMenu() = default;

void CorvaneControlMenu::activate() {
    txtThisPath->setText(m_home.homeFolder());
}

void CorvaneControlMenu::closeEvent(QCloseEvent* event) {
    // The event is ignored first so the window stays whatever the rule decides; when Exit is
    // allowed, m_quit ends the program rather than this event.
    event->ignore();
    mnuExit_Click();
}

// Only Gauges is told apart: any other MenuTitle value acts on the Jigs action.
void CorvaneControlMenu::setTitleEnabled(MenuTitle title, bool enabled) {
    (title == MenuTitle::Gauges ? mnuGauges : mnuJigs)->setEnabled(enabled);
}

bool CorvaneControlMenu::isTitleEnabled(MenuTitle title) const {
    return (title == MenuTitle::Gauges ? mnuGauges : mnuJigs)->isEnabled();
}

// slot is a QPointer, and with WA_DeleteOnClose a closed window is deleted and the pointer turns
// null, so the next call builds a new window instead of reaching a deleted one. An open window is
// only brought forward and make is not called, so what make passes in, such as a home folder, is
// what it was at the first opening.
template <typename Make> QWidget* CorvaneControlMenu::showWindow(QPointer<QWidget>& slot, Make make) {
    if (!slot) {
        slot = make();
        slot->setAttribute(Qt::WA_DeleteOnClose);
        slot->setWindowFlag(Qt::Window);
        // Beside the main window, not over it: its menu stays in reach.
        placeBeside(slot, this);
    }
    // Reached both for a new window and an open one, so a repeated click raises the existing
    // window.
    bringForward(slot);
    return slot;
}

// True once for each distinct string in a run: firstTime("x") gives true, then false on every
// later call with "x"; nothing here empties m_askedAbout.
bool CorvaneControlMenu::firstTime(const QString& what) {
    if (m_askedAbout.contains(what))
        return false;
    m_askedAbout.insert(what);
    return true;
}

void CorvaneControlMenu::showHelpTopic(const QString& marker) {
    // A failure to record the topic is told but does not keep the help window from opening; an
    // already open help window is raised, not built again.
    const Outcome recorded = recordHelpTopic(m_home, marker);
    if (!recorded.ok())
        m_dialogs.tell(recorded.problem());
    showWindow(m_help, [this] { return new CorvaneHelp(m_home.homeFolder(), m_dialogs, this); });
}

void CorvaneControlMenu::mnuGauges_Click() {
    // Disabled before the window is shown, so Exit refuses from here on. This handler runs on
    // every aboutToShow, so opening the menu again only raises the open Gauges window.
    setTitleEnabled(MenuTitle::Gauges, false);
    showWindow(m_gauges, [this] { return new Gauges(*this, m_dialogs, this); });
}

void CorvaneControlMenu::mnuGaugesUseReport_Click() {
    showWindow(m_report, [this] {
        return new GaugeInspectionReport(*this, m_dialogs, std::make_unique<SystemPagePrinter>(), this);
    });
}

void CorvaneControlMenu::mnuCalibration_Click() {
    showWindow(m_calibration,
               [this] { return new Calibration(*this, m_dialogs, std::make_unique<SystemPagePrinter>(), this); });
}

void CorvaneControlMenu::mnuJigs_Click() {
    // As with Gauges: the Jigs title is disabled first, and from then on Exit refuses while it
    // stays disabled.
    setTitleEnabled(MenuTitle::Jigs, false);
    showWindow(m_jigs, [this] { return new Jigs(*this, m_dialogs, this); });
}

void CorvaneControlMenu::mnuHelp_Click() {
    showHelpTopic(helptopic::kProgramGuide);
}

// With no lines read, the box says the program's name and CORVANE_VERSION with an empty title.
// Otherwise only lines containing one of the keys go into the text, in file order, each followed
// by the separator.
CorvaneControlMenu::AboutText CorvaneControlMenu::aboutText() const {
    const QString path = m_home.pathOf(homefile::kDescription);
    const auto lines = textfile::readLines(path);
    if (!lines) {
        AboutText about{tr("Corvane Control\nVersion %1").arg(QStringLiteral(CORVANE_VERSION)), QString()};
        // Something else than a file in the description's place is said, and never opened.
        if (const std::optional<QString> why = textfile::notARegularFile(path))
            about.text += tr("\n\nThe product description %1 was not read: %2.").arg(path, *why);
        return about;
    }
    static const QStringList keys = {QStringLiteral("VersionComments"),
                                     QStringLiteral("VersionCompanyName"),
                                     QStringLiteral("MajorVer"),
                                     QStringLiteral("MinorVer"),
                                     QStringLiteral("RevisionVer"),
                                     QStringLiteral("VersionDescription"),
                                     QStringLiteral("VersionLegalCopyright"),
                                     QStringLiteral("VersionLegalTrademarks"),
                                     QStringLiteral("VersionProductName"),
                                     QStringLiteral("VersionFileDescription")};
    const QString separator = QStringLiteral("\n\r");
    AboutText about;
    for (const QString& line : *lines) {
        // Any line containing "Title" becomes the title, and a later such line replaces an earlier
        // one. Example: lines "Title=A" and "MajorVer=2" give the title "This Software Title=A"
        // and the text "MajorVer=2" followed by the separator.
        if (line.contains(QStringLiteral("Title")))
            about.title = QStringLiteral("This Software ") + line;
        // A line is added once for each key it contains, so a line holding two keys appears twice;
        // a line with no key is left out.
        for (const QString& key : keys) {
            if (line.contains(key))
                about.text += line + separator;
        }
    }
    return about;
}

void CorvaneControlMenu::mnuAbout_Click() {
    const AboutText about = aboutText();
    // The title is empty when the file was not read or had no line containing "Title".
    m_dialogs.message(Message{about.text, Buttons::Ok, Icon::None, std::nullopt, about.title});
}

void CorvaneControlMenu::mnuSetDatabasePath_Click() {
    showWindow(m_databasePath, [this] { return new SetCorvaneDatabasePath(*this, m_dialogs, this); });
}

void CorvaneControlMenu::mnuRepairDatabase_Click() {
    showWindow(m_repair, [this] { return new CorvaneDatabaseRepair(*this, m_dialogs, this); });
}

void CorvaneControlMenu::mnuSetLockCharacters_Click() {
    showWindow(m_lockNumber, [this] { return new SetCorvaneControlLockNumber(*this, m_dialogs, this); });
}

void CorvaneControlMenu::mnuClearLocks_Click() {
    showWindow(m_clearLocks, [this] { return new CorvaneControlClearLocks(*this, m_dialogs, this); });
}

void CorvaneControlMenu::mnuHistory_Click() {
    showWindow(m_history, [this] {
        // The identities the register windows show when the history is read: offered first in its identity list.
        const auto shownIdentities = [this] {
            QStringList shown;
            for (const QWidget* open : {m_gauges.data(), m_jigs.data()}) {
                if (const auto* window = qobject_cast<const RegisterWindow*>(open)) {
                    if (const QString identity = window->shownIdentity(); !identity.isEmpty())
                        shown << identity;
                }
            }
            return shown;
        };
        return new ChangeHistory(*this, m_dialogs, std::make_unique<SystemPagePrinter>(), shownIdentities, this);
    });
}

void CorvaneControlMenu::mnuExit_Click() {
    // Each title is disabled by its _Click handler, and while either one is disabled a message is
    // shown and m_quit is not called. Gauges is checked first, so with both disabled only "Please
    // close Gauges" appears.
    if (!isTitleEnabled(MenuTitle::Gauges)) {
        m_dialogs.message(
            Message{tr("Please close Gauges"), Buttons::Ok, Icon::None, std::nullopt, tr("Open Application")});
        return;
    }
    if (!isTitleEnabled(MenuTitle::Jigs)) {
        m_dialogs.message(
            Message{tr("Please close Jigs"), Buttons::Ok, Icon::None, std::nullopt, tr("Open Application")});
        return;
    }
    m_quit();
}

void CorvaneControlMenu::mnuShopName_Click() {
    // homeFolder() is the Shell override, the folder m_home was made from.
    changeShopName(m_dialogs, homeFolder());
}

// A record window for each record begun: several may be open at once, each for its own gauge.
void CorvaneControlMenu::recordCalibration(qint64 set, int slot) {
    // A new null pointer on each call, so showWindow always builds a new window, and nothing here
    // keeps track of it afterwards.
    QPointer<QWidget> window;
    showWindow(window, [&] {
        return new windows::CalibrationRecord(*this, m_dialogs, std::make_unique<SystemPagePrinter>(),
                                              windows::CalibrationRecord::forGauge(set, slot), this);
    });
}

void CorvaneControlMenu::supersedeCalibration(qint64 record) {
    // Likewise each correction opens its own window, even twice for the same record.
    QPointer<QWidget> window;
    showWindow(window, [&] {
        return new windows::CalibrationRecord(*this, m_dialogs, std::make_unique<SystemPagePrinter>(),
                                              windows::CalibrationRecord::correcting(record), this);
    });
}


void CorvaneControlMenu::showCalibrationRecords(qint64 set, int slot) {
    // A window for each gauge: a gauge's records beside its master's are what an audit compares.
    showWindow(m_records[{set, slot}], [this, set, slot] {
        return new CalibrationRecords(*this, m_dialogs, std::make_unique<SystemPagePrinter>(),
                                      std::make_unique<DesktopCertificateViewer>(), set, slot, this);
    });
}

} // namespace corvane
