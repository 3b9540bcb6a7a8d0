// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HomeFiles.h"
#include "platform/Shell.h"
#include "platform/WindowKit.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;

namespace corvane {

class Dialogs;
class CorvaneHelp;

// The program's entry: the menu bar every window is reached from, the exit rule and the About box. It captures the
// home folder when it is created.
class CorvaneControlMenu : public QMainWindow, public Shell {
    Q_OBJECT
public:
    CorvaneControlMenu(Dialogs& dialogs, const QString& homeFolder, std::function<void()> quit,
                       QWidget* parent = nullptr);
    ~CorvaneControlMenu() override;

    // Shell
    QString homeFolder() const override { return m_home.homeFolder(); }
    void setTitleEnabled(MenuTitle title, bool enabled) override;
    bool isTitleEnabled(MenuTitle title) const override;
    void showHelpTopic(const QString& marker) override;
    bool firstTime(const QString& what) override;
    void recordCalibration(qint64 set, int slot) override;
    void supersedeCalibration(qint64 record) override;
    void showCalibrationRecords(qint64 set, int slot) override;

    // Activation: copy the home folder into txtThisPath.
    void activate();

    QMenu* mnuGaugesMenu = nullptr; // the "Gauges" title with its one item
    QAction* mnuGauges = nullptr;   // the "Gauges" title itself
    QAction* mnuGaugesUseReport = nullptr;
    QAction* mnuJigs = nullptr;
    QMenu* mnuCalibrationMenu = nullptr; // the "Calibration" title with its items
    QAction* mnuCalibration = nullptr;   // its "Due List"
    QAction* mnuShopName = nullptr;      // the shop's name on the certificates
    QMenu* mnuUtilities = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuSetDatabasePath = nullptr;
    QAction* mnuRepairDatabase = nullptr;
    QAction* mnuSetLockCharacters = nullptr;
    QAction* mnuClearLocks = nullptr;
    QAction* mnuHistory = nullptr;
    QAction* mnuExit = nullptr;
    QLineEdit* txtThisPath = nullptr;

    void mnuGauges_Click();
    void mnuGaugesUseReport_Click();
    void mnuCalibration_Click();
    void mnuShopName_Click();
    void mnuJigs_Click();
    void mnuHelp_Click();
    void mnuAbout_Click();
    void mnuSetDatabasePath_Click();
    void mnuRepairDatabase_Click();
    void mnuSetLockCharacters_Click();
    void mnuClearLocks_Click();
    void mnuHistory_Click();
    void mnuExit_Click();

    // The About box's text and title as read from the product description file.
    struct AboutText {
        QString text;
        QString title;
    };
    AboutText aboutText() const;

protected:
    // The window has no close button; if the window system closes it anyway, the exit rule decides.
    void closeEvent(QCloseEvent* event) override;

private:
    QSet<QString> m_askedAbout; // what firstTime has been asked about in this run
    // Shows the window kept in slot, creating it with make when it is not open.
    template <typename Make> QWidget* showWindow(QPointer<QWidget>& slot, Make make);

    Dialogs& m_dialogs;
    HomeFiles m_home;
    std::function<void()> m_quit;

    QPointer<QWidget> m_gauges;
    QPointer<QWidget> m_jigs;
    QPointer<QWidget> m_report;
    QPointer<QWidget> m_calibration;
    QHash<std::pair<qint64, int>, QPointer<QWidget>> m_records; // the records windows, by gauge (set and slot)
    QPointer<QWidget> m_databasePath;
    QPointer<QWidget> m_lockNumber;
    QPointer<QWidget> m_repair;
    QPointer<QWidget> m_clearLocks;
    QPointer<QWidget> m_history;
    QPointer<QWidget> m_help;
};

} // namespace corvane
