// SPDX-License-Identifier: MIT
#include "help/CorvaneHelp.h"

#include "help/BuiltInHelp.h"
#include "help/CorvaneControlHelpEdit.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

CorvaneHelp::CorvaneHelp(const QString& homeFolder, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_home(homeFolder), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("CorvaneHelp"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Corvane Help"));
    setFrame(this, Frame::CloseOnly);

    lstHelp = new QListWidget(this);
    lstHelp->setObjectName(QStringLiteral("lstHelp"));
    lstHelp->setFont(fixedFont(QStringLiteral("Courier"), 9.75));
    lstHelp->setUniformItemSizes(true);
    lstHelp->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lstHelp->setMinimumSize(640, 420);

    cmdEditHelp = new QPushButton(tr("Edit Help"), this);
    cmdEditHelp->setObjectName(QStringLiteral("cmdEditHelp"));
    connect(cmdEditHelp, &QPushButton::clicked, this, &CorvaneHelp::cmdEditHelp_Click);
    // The viewer closes by its close button, and so by Escape.
    onEscape(this, [this] { close(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstHelp);
    layout->addWidget(cmdEditHelp, 0, Qt::AlignLeft);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitCaption(this);
}

void CorvaneHelp::activate() {
    const QString marker = m_home.ReadFirstLine(homefile::kHelpMarker);
    lstHelp->clear();
    m_top = 0;
    // Without a help file of the home folder's own the program's help is shown; something else than a file in its
    // place is told, and not opened.
    const QString path = m_home.pathOf(homefile::kHelpText);
    if (const std::optional<QString> why = textfile::notARegularFile(path))
        m_dialogs.tell(tr("The help file %1 cannot be opened: %2.").arg(path, *why));
    const QStringList lines =
        QFileInfo::exists(path) ? textfile::readLines(path).value_or(QStringList()) : builtInHelp();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // No marker (the marker file missing or empty) matches no line: the list shows from its first line.
        if (!marker.isEmpty() && lines.at(i).contains(marker))
            m_top = static_cast<int>(i);
    }
    lstHelp->addItems(lines);
    if (lstHelp->count() == 0)
        return;
    // Lay the list out now so that the scroll range is known before the window is painted.
    lstHelp->doItemsLayout();
    lstHelp->scrollToItem(lstHelp->item(m_top), QAbstractItemView::PositionAtTop);
}

void CorvaneHelp::cmdEditHelp_Click() {
    // The editor belongs to the viewer's owner, not to the viewer: closing the viewer must not take the editor and
    // its unsaved text with it.
    if (!m_editor) {
        m_editor = new CorvaneControlHelpEdit(m_home.homeFolder(), m_dialogs, parentWidget() ? parentWidget() : this);
        placeBeside(m_editor, m_editor->parentWidget()->window());
    }
    bringForward(m_editor);
}

Outcome recordHelpTopic(const HomeFiles& home, const QString& marker) {
    return home.WriteSingleLine(homefile::kHelpMarker, marker);
}

} // namespace corvane
