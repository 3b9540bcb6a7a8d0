// SPDX-License-Identifier: MIT
#include "registers/CorvaneControlClearLocks.h"

#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/Shell.h"
#include "registers/FieldBinding.h"
#include "registers/RegisterPrompt.h"
#include "records/RecordView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

CorvaneControlClearLocks::CorvaneControlClearLocks(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("CorvaneControlClearLocks"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Corvane Control Clear All Locks"));
    setFrame(this, Frame::CloseOnly);

    Command1 = new QPushButton(tr("Clear Locks"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    lblHelp = new HelpLabel(this);
    // The lock fields are bound to hidden edits: the window shows only the button and the help
    // label.
    txtGaugesLock = new QLineEdit(this);
    txtGaugesLock->setObjectName(QStringLiteral("txtGaugesLock"));
    txtGaugesLock->hide();
    txtJigsLock = new QLineEdit(this);
    txtJigsLock->setObjectName(QStringLiteral("txtJigsLock"));
    txtJigsLock->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(lblHelp);
    row->addStretch();
    row->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    fitCaption(this);

    // The views get no database here. activate sets it each time the window is activated.
    datGauges = new RecordView(gaugesTable(), this);
    datGauges->setObjectName(QStringLiteral("datGauges"));
    (new FieldBinding(*datGauges, this))->bind(txtGaugesLock, kLockField);
    datJigs = new RecordView(jigsTable(), this);
    datJigs->setObjectName(QStringLiteral("datJigs"));
    (new FieldBinding(*datJigs, this))->bind(txtJigsLock, kLockField);
    for (RecordView* view : {datGauges, datJigs})
        view->setProblemHandler(problemTeller(m_dialogs));

    connect(Command1, &QPushButton::clicked, this, &CorvaneControlClearLocks::Command1_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &CorvaneControlClearLocks::lblHelp_Click);
}

CorvaneControlClearLocks::~CorvaneControlClearLocks() = default;

void CorvaneControlClearLocks::activate() {
    // If the home register cannot be prepared, both views are closed. Command1_Click then finds
    // them not open and only closes the window.
    const Result<QString> location = prepareHomeRegister(HomeFiles(m_shell.homeFolder()), m_dialogs);
    if (!location.ok()) {
        datGauges->close();
        datJigs->close();
        return;
    }
    for (RecordView* view : {datGauges, datJigs}) {
        view->setDatabaseName(*location);
        view->Refresh();
    }
}

std::optional<qint64> CorvaneControlClearLocks::ClearTableLocks(RecordView& view) {
    // A table with no rows counts as 0 cleared without a write. Otherwise clearAllLocks gives the
    // count, or nothing when saving, clearing or moving to the first row failed.
    if (view.eof())
        return 0;
    return view.clearAllLocks();
}

void CorvaneControlClearLocks::Command1_Click() {
    // Nothing to clear without a register (its problem was told at activation).
    if (datGauges->isOpen() && datJigs->isOpen()) {
        // Stamps are blanked whoever set them: this workstation's own Gauges and Jigs windows hold their rows no
        // more either, which a user clearing a crashed workstation's stamps may not think of.
        const Answer answer = m_dialogs.message(
            Message{tr("Clear every lock stamp of the Gauges and Jigs registers?\n\nWindows open at this workstation "
                       "lose their stamps too, as do those of every other workstation: the rows they show are then "
                       "held by nobody, and another workstation may change them."),
                    Buttons::YesNo, Icon::Exclamation, Answer::No, windowTitle()});
        // Any answer but Yes (No is the default) returns before close(), so the window stays open
        // and nothing is cleared.
        if (answer != Answer::Yes)
            return;
        // Jigs are cleared before gauges. Each runs in its own transaction, so one can succeed
        // while the other fails.
        const std::optional<qint64> jigs = ClearTableLocks(*datJigs);
        const std::optional<qint64> gauges = ClearTableLocks(*datGauges);
        // A table that failed has told why; what the other one cleared is still said.
        const qint64 cleared = jigs.value_or(0) + gauges.value_or(0);
        // A summary is shown if at least one table succeeded. For example, jigs 2 and gauges
        // failed gives "Cleared 2 lock stamps." If both failed, no summary is shown.
        if (jigs || gauges) {
            const QString text = cleared == 0   ? tr("There were no lock stamps to clear.")
                                 : cleared == 1 ? tr("Cleared 1 lock stamp.")
                                                : tr("Cleared %1 lock stamps.").arg(cleared);
            m_dialogs.message(Message{text, Buttons::Ok, Icon::None, std::nullopt, windowTitle()});
        }
    }
    // Reached when either view is not open or after clearing, but not after the user declines.
    close();
}

void CorvaneControlClearLocks::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kClearLocks);
}

} // namespace corvane
