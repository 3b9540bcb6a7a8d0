// SPDX-License-Identifier: MIT
#pragma once

#include "platform/HomeFiles.h"
#include "platform/Shell.h"
#include "platform/WindowKit.h"
#include "registers/RegisterViews.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace corvane {

class Dialogs;

// What differs between the register windows in the parts they share: each window hands in its own.
struct RegisterSetup {
    const TableInfo& table;
    QString caption;
    QString identityTip;   // the identity field's and list's tooltip
    QString addFindTip;    // "Add Find"
    QString deleteTip;     // "Delete"
    QString addFindPrompt; // the input box of "Add Find"
    QString addFindTitle;
    QString helpTopic;
    MenuTitle title; // the main menu title that stands for this window being open
};

// What a register window is, whatever its fields: the identity field and the list that takes its place, the
// display, finder and lock views with the lock protocol, the activation, "Add Find", "Delete" then the first free
// row, "Close", "Help" and "Transfer Data". A register window (Gauges, Jigs) adds its fields and lists and says
// what differs through the hooks below.
class RegisterWindow : public QWidget {
    Q_OBJECT
public:
    ~RegisterWindow() override;

    // Runs each time the window becomes the active window, the first time when it opens.
    void activate();

    void cmdAddFind_Click();
    void cmdDelete_Click();
    void cmdClose_Click();
    void cmdOutputToFile_Click();
    void lblHelp_Click();

    // The controls every register window has, named after its table ("txtGaugeID", "comGauges", ...).
    QLineEdit* identityField = nullptr;
    QComboBox* identityList = nullptr;
    HelpLabel* lblHelp = nullptr;
    QPushButton* cmdAddFind = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdOutputToFile = nullptr;
    RecordView* display = nullptr;
    RecordView* finder = nullptr;
    RecordView* lockView = nullptr;
    // The display view's bound fields: the identity, and those the window binds.
    FieldBinding* fields = nullptr;
    QLineEdit* txtLock = nullptr;
    QLineEdit* txtLockedRecordID = nullptr;
    QLineEdit* txtThisLock = nullptr;
    // Says which workstation holds the shown row, while another one does; hidden otherwise.
    QLabel* lblHeldBy = nullptr;

    // The shown row's Lock, as last read, names another workstation: its fields take no input, and nothing the
    // window would change in it is done.
    bool heldElsewhere() const;

    // The identity of the set or jig the window shows, from its display view (a typed one while it is pending);
    // empty when it shows none.
    QString shownIdentity() const;

    RecordLocks& locks() { return m_views->locks(); }
    // The main menu title that stands for this window being open.
    MenuTitle menuTitle() const { return m_setup.title; }
    // The home folder of the workstation the window works for.
    const QString& homeFolder() const { return m_home.homeFolder(); }

protected:
    RegisterWindow(Shell& shell, Dialogs& dialogs, RegisterSetup setup, QWidget* parent);

    // The identity field and its list in one place, for the window's layout.
    QWidget* identityPlace(int width);

    // Identity field clicked: the list takes its place.
    void identityField_Click();
    // An entry chosen in the identity list: the field comes back, then openChosen.
    void identityList_Click(int index);
    // Escape in the identity list: the field comes back, nothing is opened.
    void identityList_Escape();
    // Fills the identity list from the display view, in the identity index's order; the display view ends on
    // its first row and no stamp changes. alsoVisit, when given, sees each row's identity and moreColumns, in
    // stored order, in the same read (the list of another column is built from it).
    void fillIdentityList(const QStringList& moreColumns = {},
                          const std::function<void(const QVariantList&)>& alsoVisit = {});
    // Adds one entry where the list's order puts it.
    void addToIdentityList(const QString& identity);
    void showIdentityField();

    // Hooks. A command first validates the field that holds the focus; a window's own checks come after the
    // identity field's.
    virtual void validateFocusedField();
    // The identity field left: an identity typed with a control character is told and the field shows what it held.
    void identityField_Validate();
    // A chosen entry: by default the row with that identity is opened under the lock, then afterOpening.
    virtual void openChosen(const QString& entry);
    // After a row was opened by a choice from the list or by "Add Find".
    virtual void afterOpening() {}
    // After "Add Find" has done its work, with the text the user gave without blanks around it (empty on Cancel).
    virtual void afterAddFind(const QString& /*answer*/) {}
    // "Add Find" refuses an identity the window cannot hold (said by the returned text); empty when it may go on.
    virtual QString refusedIdentity(const QString& /*answer*/) const { return {}; }
    // The activation's lists, after the views were re-opened (also when the register is unusable: the views then
    // have no rows and the lists come out empty). By default the identity list.
    virtual void fillLists() { fillIdentityList(); }
    // After the activation filled the lists.
    virtual void afterActivation() {}
    // Where the display view goes after "Delete" removed the shown row.
    virtual void afterDeleting() = 0;
    // "Transfer Data" on a usable register, after the focused field was validated: the register's transfer.
    virtual void transferData() = 0;

    Shell& m_shell;
    Dialogs& m_dialogs;
    HomeFiles m_home;
    RegisterViews* m_views = nullptr;

    // The window has no close button; if the window system closes it anyway, it closes as "Close" does.
    void closeEvent(QCloseEvent* event) override;

private:
    // Why an identity with control characters is not taken, naming it with their codes.
    static QString controlCharactersText(const QString& identity);
    // Stores the shown row, releases this workstation's stamp and enables the menu title; once.
    void leave();
    // The fields and lblHeldBy follow the shown row's Lock.
    void showHolder();

    RegisterSetup m_setup;
    QStringListModel* m_identities = nullptr;
    bool m_left = false;
};

} // namespace corvane
