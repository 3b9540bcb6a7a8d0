// SPDX-License-Identifier: MIT
#include "registers/RegisterWindow.h"

#include "platform/Dialogs.h"
#include "platform/LocaleText.h"
#include "registers/RegisterPrompt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <algorithm>

namespace corvane {

namespace {

// The identity index compares ignoring ASCII letter case; the list keeps that order.
bool identityBefore(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

RegisterWindow::RegisterWindow(Shell& shell, Dialogs& dialogs, RegisterSetup setup, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_home(shell.homeFolder()), m_setup(std::move(setup)) {
    const TableInfo& table = m_setup.table;
    setObjectName(table.table);
    setWindowTitle(m_setup.caption);
    setFrame(this, Frame::TitleOnly);

    identityField = lineField(this, QStringLiteral("txt") + table.idField, m_setup.identityTip);
    identityList = new QComboBox(this);
    identityList->setObjectName(QStringLiteral("com") + table.table);
    identityList->setToolTip(m_setup.identityTip);
    // Only choosing an entry has an effect: the text line above the list adds nothing.
    identityList->setEditable(true);
    identityList->setInsertPolicy(QComboBox::NoInsert);
    // Large registers: no measuring of every entry for the width, and a list of rows of one height. Long
    // identities show their start.
    identityList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    identityList->setMinimumContentsLength(16);
    m_identities = new QStringListModel(this);
    identityList->setModel(m_identities);
    if (auto* list = qobject_cast<QListView*>(identityList->view()))
        list->setUniformItemSizes(true);
    identityList->view()->setTextElideMode(Qt::ElideRight);
    identityList->hide();

    lblHelp = new HelpLabel(this);
    cmdAddFind = commandButton(this, tr("Add Find"), QStringLiteral("cmdAddFind"), m_setup.addFindTip);
    cmdDelete = commandButton(this, tr("Delete"), QStringLiteral("cmdDelete"), m_setup.deleteTip);
    cmdClose = commandButton(this, tr("Close"), QStringLiteral("cmdClose"));
    cmdOutputToFile = commandButton(this, tr("Transfer Data"), QStringLiteral("cmdOutputToFile"));

    m_views = new RegisterViews(table, identityField, this, problemTeller(m_dialogs));
    m_views->setFirstTime([this](const QString& what) { return m_shell.firstTime(what); });
    display = m_views->display;
    display->setObjectName(QStringLiteral("dat") + table.table);
    finder = m_views->finder;
    finder->setObjectName(QStringLiteral("dat") + table.table + QStringLiteral("Find"));
    lockView = m_views->lock;
    lockView->setObjectName(QStringLiteral("dat") + table.table + QStringLiteral("Lock"));
    fields = m_views->displayFields;
    txtLock = m_views->txtLock;
    txtLockedRecordID = m_views->txtLockedRecordID;
    txtThisLock = m_views->txtThisLock;
    lblHeldBy = plainLabel(QString(), this);
    lblHeldBy->setObjectName(QStringLiteral("lblHeldBy"));
    lblHeldBy->hide();
    // Every way the shown row changes (activation, a choice, Add Find, Delete, a refused opening, a move of the
    // display view by the window) ends in rowShown.
    connect(display, &RecordView::rowShown, this, &RegisterWindow::showHolder);

    onClick(identityField, [this] { identityField_Click(); });
    onFocusOut(identityField, [this] { identityField_Validate(); });
    // Escape in the list or its drop-down gives up choosing: the field comes back, showing the identity shown.
    for (QWidget* list : {static_cast<QWidget*>(identityList), static_cast<QWidget*>(identityList->view())})
        onEscape(list, [this] { identityList_Escape(); });
    connect(identityList, &QComboBox::activated, this, &RegisterWindow::identityList_Click);
    connect(cmdAddFind, &QPushButton::clicked, this, &RegisterWindow::cmdAddFind_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &RegisterWindow::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &RegisterWindow::cmdClose_Click);
    connect(cmdOutputToFile, &QPushButton::clicked, this, &RegisterWindow::cmdOutputToFile_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &RegisterWindow::lblHelp_Click);
    onActivation(this, [this] { activate(); });
}

RegisterWindow::~RegisterWindow() {
    dropWidgetActions(this);
}

QWidget* RegisterWindow::identityPlace(int width) {
    return sharedPlace(identityField, identityList, width, this);
}

void RegisterWindow::activate() {
    // An unusable register (told by the views) leaves the window without rows: the lists come out empty.
    m_views->activate(m_home, m_dialogs);
    // The lock reference may be another now.
    showHolder();
    fillLists();
    afterActivation();
}

QString RegisterWindow::shownIdentity() const {
    return display->valueWithPending(m_setup.table.columnIndex(m_setup.table.idField)).toString();
}

bool RegisterWindow::heldElsewhere() const {
    if (display->eof() || display->adding())
        return false;
    const QString lock = display->value(kLockField).toString();
    return !lock.isEmpty() && lock != display->thisLock();
}

void RegisterWindow::showHolder() {
    const bool held = heldElsewhere();
    // What was typed into the fields of the row before is shown afresh with the row, so none of it is lost here.
    fields->setReadOnly(held);
    lblHeldBy->setText(held ? tr("Held by %1").arg(display->value(kLockField).toString()) : QString());
    lblHeldBy->setVisible(held);
}

void RegisterWindow::validateFocusedField() {
    if (focusWidget() == identityField)
        identityField_Validate();
}

QString RegisterWindow::controlCharactersText(const QString& identity) {
    return tr("The identity %1 holds control characters (shown by their codes), which nobody could see or type to "
              "find it.")
        .arg(localetext::showingControlCodes(identity));
}

void RegisterWindow::identityField_Validate() {
    if (!fields->isEditing(identityField))
        return;
    const QString typed = identityField->text();
    if (!localetext::hasControlCharacters(typed)) {
        fields->endEdit(identityField);
        return;
    }
    fields->revert(identityField);
    m_dialogs.tell(controlCharactersText(typed) + u' ' + tr("It was not taken."), tr("Record Identity"));
}

void RegisterWindow::fillIdentityList(const QStringList& moreColumns,
                                      const std::function<void(const QVariantList&)>& alsoVisit) {
    // The list is kept sorted as the identity index compares (letter case aside), so the walk reads the rows in
    // that order and nothing needs sorting here.
    QStringList identities;
    if (!display->eof()) {
        const QString& idField = display->tableInfo().idField;
        if (alsoVisit) {
            // The other list does not need identity order: its rows come in stored order, from the same read.
            display->walkIdentitiesThenRows([&identities](const QString& identity) { identities << identity; },
                                            QStringList{idField} + moreColumns, alsoVisit);
        } else {
            display->walk(
                {idField}, [&identities](const QVariantList& row) { identities << row[0].toString(); },
                RecordView::WalkOrder::IdentityIndex);
        }
        display->MoveFirst();
    }
    // The list is in the order the completer's search by halves needs (case-insensitive), so choosing an entry
    // costs the same at any size instead of a filter over every entry.
    if (QCompleter* completer = identityList->completer())
        completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    m_identities->setStringList(identities);
    identityList->setCurrentIndex(-1);
}

void RegisterWindow::addToIdentityList(const QString& identity) {
    const QStringList& list = m_identities->stringList();
    const auto at = std::upper_bound(list.cbegin(), list.cend(), identity, identityBefore);
    const int row = static_cast<int>(at - list.cbegin());
    m_identities->insertRows(row, 1);
    m_identities->setData(m_identities->index(row), identity);
    identityList->setCurrentIndex(-1);
}

void RegisterWindow::showIdentityField() {
    identityField->show();
    identityList->hide();
}

void RegisterWindow::identityField_Click() {
    validateFocusedField();
    identityField->hide();
    identityList->show();
    // The keys go to the list: typing finds an entry, Escape gives up.
    identityList->setFocus();
}

void RegisterWindow::identityList_Escape() {
    identityList->hidePopup();
    showIdentityField();
    identityField->setFocus();
}

void RegisterWindow::identityList_Click(int index) {
    validateFocusedField();
    if (index < 0)
        return;
    const QString entry = identityList->itemText(index);
    showIdentityField();
    openChosen(entry);
}

void RegisterWindow::openChosen(const QString& entry) {
    m_views->locks().OpenWithLock(entry);
    afterOpening();
}

void RegisterWindow::cmdAddFind_Click() {
    validateFocusedField();
    showIdentityField();
    // Without a register there is nothing to add to or find in: the reason comes before any question.
    if (!m_views->ensureAvailable(m_dialogs))
        return;
    // Blanks typed around an identity are no part of it: kept, they would make a row of their own that the list
    // shows like the one the user meant. Rows stored with them stay reachable through the list.
    // A pasted line break is a blank, as in every one-line field.
    const QString answer =
        localetext::oneLine(m_dialogs.input(m_setup.addFindPrompt, m_setup.addFindTitle, QString())).trimmed();
    if (localetext::hasControlCharacters(answer)) {
        m_dialogs.tell(controlCharactersText(answer) + u' ' + tr("Nothing was added or opened."), m_setup.addFindTitle);
        return;
    }
    if (const QString refused = refusedIdentity(answer); !refused.isEmpty()) {
        m_dialogs.tell(refused, m_setup.addFindTitle);
    } else {
        m_views->locks().OpenWithLock(answer);
        afterOpening();
    }
    afterAddFind(answer);
}

void RegisterWindow::cmdDelete_Click() {
    validateFocusedField();
    if (!m_views->ensureAvailable(m_dialogs))
        return;
    if (!display->value(display->tableInfo().idField).toString().isEmpty()) {
        const Answer answer =
            m_dialogs.message(Message{tr("Do you really want to Delete this Record"), Buttons::OkCancel, Icon::None,
                                      std::nullopt, tr("Delete Record")});
        // A row another workstation holds is refused by the view with the holder's reference.
        if (answer == Answer::Ok && display->Delete())
            afterDeleting();
    }
    switch (m_views->locks().OpenFirstFreeRow()) {
    case FreeRow::Opened:
        break;
    case FreeRow::TableEmpty:
        showIdentityField();
        break;
    case FreeRow::AllInUse:
        m_dialogs.message(Message{tr("All records currently in use please try later"), Buttons::OkCancel, Icon::None,
                                  std::nullopt, tr("Continue")});
        close();
        break;
    }
}

void RegisterWindow::cmdClose_Click() {
    validateFocusedField();
    close();
}

void RegisterWindow::closeEvent(QCloseEvent* event) {
    leave();
    QWidget::closeEvent(event);
}

void RegisterWindow::leave() {
    if (m_left)
        return;
    m_left = true;
    // A close by the window system comes without a command handler's check of the field being typed in: what it
    // holds goes with the row (a typed calibration date with its use count), or is told and given up.
    validateFocusedField();
    // The shown row is stored while this workstation still holds it, then let go.
    m_views->locks().releaseOnClose();
    m_shell.setTitleEnabled(m_setup.title, true);
}

void RegisterWindow::cmdOutputToFile_Click() {
    validateFocusedField();
    // Without a register there is nothing to transfer: the reason is told, not an empty register.
    if (!m_views->ensureAvailable(m_dialogs))
        return;
    transferData();
}

void RegisterWindow::lblHelp_Click() {
    validateFocusedField();
    m_shell.showHelpTopic(m_setup.helpTopic);
}

} // namespace corvane
