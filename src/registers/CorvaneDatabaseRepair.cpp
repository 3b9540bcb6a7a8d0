// SPDX-License-Identifier: MIT
#include "registers/CorvaneDatabaseRepair.h"

#include "import/RegisterImport.h"
#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/Shell.h"
#include "store/Engine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

// Builds the widgets once; the location is not read here but in activate(), which the window's
// activation runs, so m_location is empty until that first runs.
CorvaneDatabaseRepair::CorvaneDatabaseRepair(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("CorvaneDatabaseRepair"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Repair DataBases"));
    setFrame(this, Frame::CloseOnly);

    // The label has a fixed width of 300 and wraps its words, so the warning's line count, and
    // with it the window's height, follows the text and its translation.
    lblWarning = new QLabel(tr("IT IS IMPORTANT TO CREATE A    BACKUP COPY OF THE LIVE VERSION OF CORVANE.MDB "
                               "BEFORE RUNNING THIS PROCEDURE "),
                            this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setTextFormat(Qt::PlainText);
    lblWarning->setAlignment(Qt::AlignCenter);
    lblWarning->setWordWrap(true);
    lblWarning->setFrameShape(QFrame::Box);
    lblWarning->setAutoFillBackground(true);
    lblWarning->setStyleSheet(QStringLiteral("QLabel { background-color: white; padding: 6px; }"));
    lblWarning->setFixedWidth(300);

    cmdActionRepair = new QPushButton(tr("Action Repair"), this);
    cmdActionRepair->setObjectName(QStringLiteral("cmdActionRepair"));
    lblHelp = new HelpLabel(this);
    // Hidden; activate() writes the resolved location here as well as into m_location, which is
    // the value the repair actually uses.
    txtDatabase = new QLineEdit(this);
    txtDatabase->setObjectName(QStringLiteral("txtDatabase"));
    txtDatabase->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblHelp);
    buttons->addStretch();
    buttons->addWidget(cmdActionRepair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWarning);
    layout->addLayout(buttons);
    // A fixed border: the window keeps the size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitCaption(this);

    connect(cmdActionRepair, &QPushButton::clicked, this, &CorvaneDatabaseRepair::cmdActionRepair_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &CorvaneDatabaseRepair::lblHelp_Click);
}

// Resolves the register's location from the home folder on each activation; when it cannot be
// read, m_location is emptied and the problem is told with the stop icon, so a stale location from
// an earlier activation is never repaired.
void CorvaneDatabaseRepair::activate() {
    const Result<QString> location = HomeFiles(m_shell.homeFolder()).checkedDatabasePath();
    m_location = location.ok() ? *location : QString();
    txtDatabase->setText(m_location);
    if (!location.ok())
        m_dialogs.tell(location.problem(), tr("Repair DataBases"), Icon::Stop);
}

void CorvaneDatabaseRepair::cmdActionRepair_Click() {
    // An empty path means the last activation failed; calling activate() again retries the lookup
    // and tells the problem once more.
    const QString path = m_location;
    // No location could be read: told again, and nothing is repaired.
    if (path.isEmpty()) {
        activate();
        return;
    }
    // The History entries of the rows a rebuild lost name this workstation.
    const RepairReport report = engineFor(path).repair(path, HomeFiles(m_shell.homeFolder()).lockReference());
    // A refusal ends the click here: neither the closing message nor any repair problem is shown.
    if (report.refusal) {
        // A register file of the older format: what the import can make of it comes with the refusal.
        Problem told = *report.refusal;
        if (report.olderFormat)
            told.text += QLatin1Char('\n') + olderRegisterAdvice(path);
        m_dialogs.tell(told, tr("Repair DataBases"), Icon::Stop);
        return;
    }
    // What the repair found out follows the closing line: where the backup is, and what came back.
    const QString closing = report.summary.isEmpty()
                                ? tr("%1 End of repair procedure!").arg(path)
                                : tr("%1 End of repair procedure!\n\n%2").arg(path, report.summary);
    // The closing message comes first, then one message for each reported problem, in report
    // order; with an empty problems list only the closing message appears, e.g. "reg.mdb End of
    // repair procedure!" when the summary is empty.
    m_dialogs.message(Message{closing, Buttons::Ok, Icon::None, std::nullopt, {}});
    for (const RepairProblem& problem : report.problems) {
        m_dialogs.message(Message{
            tr("Repair unsuccessful!\rError number: %1\r%2").arg(QString::number(problem.number), problem.description),
            Buttons::Ok,
            Icon::None,
            std::nullopt,
            {}});
    }
}

// Opens the help topic for this window through the shell; nothing else is changed.
void CorvaneDatabaseRepair::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kRepairDatabases);
}

} // namespace corvane
