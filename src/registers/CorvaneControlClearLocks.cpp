// SPDX-License-Identifier: MIT
#include "registers/CorvaneControlClearLocks.h"

#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/Shell.h"
#include "registers/FieldBinding.h"
#include "registers/RegisterPrompt.h"
#include "store/RecordView.h"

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
    const std::optional<QString> location = prepareHomeRegister(HomeFiles(m_shell.homeFolder()), m_dialogs);
    if (!location) {
        datGauges->close();
        datJigs->close();
        return;
    }
    for (RecordView* view : {datGauges, datJigs}) {
        view->setDatabaseName(*location);
        view->Refresh();
    }
}

void CorvaneControlClearLocks::ClearTableLocks(RecordView& view) {
    if (view.eof())
        return;
    view.clearAllLocks();
}

void CorvaneControlClearLocks::Command1_Click() {
    ClearTableLocks(*datJigs);
    ClearTableLocks(*datGauges);
    close();
}

void CorvaneControlClearLocks::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kClearLocks);
}

} // namespace corvane
