// SPDX-License-Identifier: MIT
#include "app/SettingsWindows.h"

#include "help/CorvaneHelp.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "store/Engine.h"
#include "store/Register.h"

#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace corvane {

SetCorvaneDatabasePath::SetCorvaneDatabasePath(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_home(shell.homeFolder()) {
    setObjectName(QStringLiteral("SetCorvaneDatabasePath"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Set Database Path"));
    setFrame(this, Frame::CloseOnly);

    txtDatabasePath = new QLineEdit(this);
    txtDatabasePath->setObjectName(QStringLiteral("txtDatabasePath"));
    txtDatabasePath->setMinimumWidth(420);
    txtDatabasePath->setToolTip(tr("The register file (\"Change\" chooses one), or a connection line to a PostgreSQL "
                                   "server typed here (postgresql://user@host/database) and taken with \"Change\""));
    cmdChange = new QPushButton(tr("Change"), this);
    cmdChange->setObjectName(QStringLiteral("cmdChange"));
    cmdDefaultCorvaneDatabase = new QPushButton(tr("Default"), this);
    cmdDefaultCorvaneDatabase->setObjectName(QStringLiteral("cmdDefaultCorvaneDatabase"));
    lblHelp = new HelpLabel(this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(plainLabel(tr("Path for Corvane"), this), 0, 0);
    layout->addWidget(txtDatabasePath, 0, 1, 1, 3);
    layout->addWidget(lblHelp, 1, 0);
    layout->addWidget(cmdChange, 1, 2);
    layout->addWidget(cmdDefaultCorvaneDatabase, 1, 3);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitCaption(this);
    setDefaultButton(this, cmdChange);

    connect(cmdChange, &QPushButton::clicked, this, &SetCorvaneDatabasePath::cmdChange_Click);
    connect(cmdDefaultCorvaneDatabase, &QPushButton::clicked, this,
            &SetCorvaneDatabasePath::cmdDefaultCorvaneDatabase_Click);
    connect(lblHelp, &HelpLabel::clicked, this, [this] { m_shell.showHelpTopic(helptopic::kSetDatabasePath); });
}

void SetCorvaneDatabasePath::activate() {
    // A settings file that cannot be read shows no location: the default would be taken for the one stored.
    if (const std::optional<QString> problem = m_home.unreadableSetting(homefile::kDatabaseLocation)) {
        txtDatabasePath->clear();
        m_dialogs.tell(*problem);
        return;
    }
    txtDatabasePath->setText(m_home.databaseLocationLine());
}

void SetCorvaneDatabasePath::store(const QString& location) {
    const Outcome written = m_home.WriteSingleLine(homefile::kDatabaseLocation, location);
    if (!written.ok())
        m_dialogs.tell(written.problem());
}

void SetCorvaneDatabasePath::cmdDefaultCorvaneDatabase_Click() {
    txtDatabasePath->setText(homefile::kDefaultDatabase);
    store(homefile::kDefaultDatabase);
}

void SetCorvaneDatabasePath::cmdChange_Click() {
    // A connection line names no file: one typed into the field is taken from there, and the file dialog is only for
    // files.
    const QString typed = txtDatabasePath->text().trimmed();
    if (txtDatabasePath->isModified() && onDatabaseServer(typed)) {
        takeServerLine(typed);
        return;
    }
    QString current = txtDatabasePath->text();
    // The stored connection line names no file either: the dialog offers the default file of the home folder.
    if (onDatabaseServer(current))
        current = homefile::kDefaultDatabase;
    // A relative location names a file in the home folder: start the dialog there, not in the working directory.
    const QString folder = HomeFiles::isAbsoluteLocation(current) ? current : m_home.pathOf(current);
    const QString chosen = m_dialogs.openFile(
        FileRequest{current, folder, QStringLiteral("Corvane.mdb "), QStringLiteral("Corvane.mdb"), windowTitle()});
    if (chosen.isEmpty())
        return;
    // The dialog joins whatever is typed as a name to its folder: a connection line would become a file that no
    // register window could ever find.
    if (joinsServerConnection(chosen)) {
        m_dialogs.tell(tr("A connection line to a database server is not a file, and the file dialog takes only "
                          "files. Type the line into the field \"Path for Corvane\" and press \"Change\". The "
                          "database path stays as it was."),
                       windowTitle());
        return;
    }
    txtDatabasePath->setText(chosen);
    store(chosen);
}

bool SetCorvaneDatabasePath::joinsServerConnection(const QString& path) {
    const QStringList parts = QDir::fromNativeSeparators(path).split(u'/');
    return std::any_of(parts.cbegin(), parts.cend(),
                       [](const QString& part) { return onDatabaseServer(part + QStringLiteral("//")); });
}

void SetCorvaneDatabasePath::takeServerLine(const QString& line) {
    // Checked as every register window checks it, without reaching the server: a line the store refuses is not
    // stored, and a password is never written to the settings file.
    if (const std::optional<QString> problem = locationLineProblem(line)) {
        // The field keeps the line to be put right, but without any password it held.
        txtDatabasePath->setText(shownLocation(line));
        txtDatabasePath->setModified(true);
        m_dialogs.tell(*problem, windowTitle());
        return;
    }
    txtDatabasePath->setText(line);
    store(line);
}

SetCorvaneControlLockNumber::SetCorvaneControlLockNumber(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_home(shell.homeFolder()) {
    setObjectName(QStringLiteral("SetCorvaneControlLockNumber"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Set this Computer Lock Reference Number"));
    setFrame(this, Frame::CloseOnly);

    txtLock = new QLineEdit(homefile::kDefaultLockReference, this);
    txtLock->setObjectName(QStringLiteral("txtLock"));
    cmdChangeLock = new QPushButton(tr("Change"), this);
    cmdChangeLock->setObjectName(QStringLiteral("cmdChangeLock"));
    lblHelp = new HelpLabel(this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(plainLabel(tr("Lock Number"), this), 0, 0);
    layout->addWidget(txtLock, 0, 1);
    layout->addWidget(cmdChangeLock, 0, 2);
    layout->addWidget(lblHelp, 1, 0);
    layout->setColumnMinimumWidth(1, 120);
    fitCaption(this);
    setDefaultButton(this, cmdChangeLock);

    connect(cmdChangeLock, &QPushButton::clicked, this, &SetCorvaneControlLockNumber::cmdChangeLock_Click);
    connect(lblHelp, &HelpLabel::clicked, this, [this] { m_shell.showHelpTopic(helptopic::kSetLockCharacters); });
}

void SetCorvaneControlLockNumber::activate() {
    if (const std::optional<QString> problem = m_home.unreadableSetting(homefile::kLockReference)) {
        txtLock->clear();
        m_dialogs.tell(*problem);
        return;
    }
    txtLock->setText(m_home.lockReference());
}

void SetCorvaneControlLockNumber::cmdChangeLock_Click() {
    const QString value = txtLock->text();
    if (value.isEmpty()) {
        m_dialogs.message(
            Message{tr("Lock Must at least 1 character"), Buttons::OkCancel, Icon::None, std::nullopt, tr("Continue")});
        return;
    }
    if (value.size() > HomeFiles::kMaxLockReference) {
        m_dialogs.message(Message{tr("Lock Must be less than 4 characters"), Buttons::OkCancel, Icon::None,
                                  std::nullopt, tr("Continue")});
        return;
    }
    const Outcome written = m_home.WriteSingleLine(homefile::kLockReference, value);
    if (!written.ok())
        m_dialogs.tell(written.problem());
}

} // namespace corvane
