// SPDX-License-Identifier: MIT
#include "help/CorvaneControlHelpEdit.h"

#include "platform/Dialogs.h"
#include "platform/TextFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTime>
#include <QVBoxLayout>

namespace corvane {

CorvaneControlHelpEdit::CorvaneControlHelpEdit(const QString& homeFolder, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_home(homeFolder), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("CorvaneControlHelpEdit"));
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Help Edit"));

    TextDisplay = new QPlainTextEdit(this);
    TextDisplay->setObjectName(QStringLiteral("TextDisplay"));
    TextDisplay->setFont(fixedFont(QStringLiteral("Courier"), 9.75));
    TextDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The window may be resized; the text area keeps its size and place.
    TextDisplay->setFixedSize(720, 460);

    cmdSave = new QPushButton(tr("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdSave, &QPushButton::clicked, this, &CorvaneControlHelpEdit::cmdSave_Click);

    lblCurrentFile = new QLabel(this);
    lblCurrentFile->setObjectName(QStringLiteral("lblCurrentFile"));
    lblCurrentFile->setTextFormat(Qt::PlainText);
    lblCurrentFile->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextDisplay, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(cmdSave, 0, Qt::AlignLeft);
    layout->addStretch();
}

void CorvaneControlHelpEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_gate.shouldActivate(this, event))
        activate();
}

void CorvaneControlHelpEdit::keyPressEvent(QKeyEvent* event) {
    // "Save" is the window's cancel button: Escape saves.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdSave->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CorvaneControlHelpEdit::activate() {
    const QString path = m_home.pathOf(homefile::kHelpText);
    lblCurrentFile->setText(path);
    setWindowTitle(tr("Help Edit  ") + path);
    const QFileInfo info(path);
    if (info.exists() && info.size() > kMaxHelpBytes) {
        m_loadRefused = true;
        m_dialogs.tell(tr("The file is too large to open."), {}, Icon::None);
        return;
    }
    m_loadRefused = false;
    // Coming back to the editor keeps what the user typed and has not saved yet: a window switch must not lose it.
    if (TextDisplay->document()->isModified())
        return;
    // A missing help file starts the editor empty; "Save" then creates it.
    const QStringList lines = textfile::readLines(path).value_or(QStringList());
    TextDisplay->setPlainText(lines.join(QLatin1Char('\n')));
}

void CorvaneControlHelpEdit::cmdSave_Click() {
    const QString path = lblCurrentFile->text();
    if (path.isEmpty())
        return;
    if (m_loadRefused) {
        m_dialogs.tell(tr("The help file is larger than %1 bytes and was not loaded, so it was not saved: "
                          "the text here is not its content.")
                           .arg(kMaxHelpBytes));
        return;
    }
    const Outcome written = textfile::writeLines(path, TextDisplay->toPlainText().split(QLatin1Char('\n')));
    if (!written.ok()) {
        m_dialogs.tell(written.error);
        return;
    }
    TextDisplay->document()->setModified(false);
    const QString time = QLocale::c().toString(QTime::currentTime(), QStringLiteral("hh:mm AP"));
    setWindowTitle(tr("Help Edit ") + path + tr(" - Saved ") + time);
}

} // namespace corvane
