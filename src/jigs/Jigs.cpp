// SPDX-License-Identifier: MIT
#include "jigs/Jigs.h"

#include "jigs/UsageList.h"
#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "registers/RegisterTransfer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane {

namespace {

QFont listFont() {
    return fixedFont(QStringLiteral("Courier New"), 8.25);
}

int identityLength() {
    return jigsTable().length(jigsTable().idField);
}

} // namespace

Jigs::Jigs(Shell& shell, Dialogs& dialogs, QWidget* parent)
    : RegisterWindow(shell, dialogs,
                     {jigsTable(), tr("Jigs"), tr("Jig Id Click to display list"), tr("Add New Jig or Find Existing"),
                      tr("Delete Current record"), tr("Please Enter Jig ID Reference to Add or Find."),
                      tr("Jig ID Reference Add/Find"), helptopic::kJigs, MenuTitle::Jigs},
                     parent) {
    txtJigID = identityField;
    comJigs = identityList;
    comJigs->setFont(listFont());
    datJigs = display;
    datJigsFind = finder;
    datJigsLock = lockView;

    makeControls();
    layOut();

    // Each field takes the most characters its column takes.
    fields->bind(txtLocation, QStringLiteral("Location"));
    fields->bind(txtDescription, QStringLiteral("Description"));
    fields->bind(txtParts, QStringLiteral("PartNumber"));
    fields->bind(txtComments, QStringLiteral("Comments"));

    connect(cmdRefreshList, &QPushButton::clicked, this, &Jigs::cmdRefreshList_Click);
    connect(lstParts, &QListView::clicked, this, [this](const QModelIndex& index) { lstParts_Click(index.row()); });
}

void Jigs::makeControls() {
    txtLocation = lineField(this, QStringLiteral("txtLocation"), tr("Jig Location"));
    txtDescription = lineField(this, QStringLiteral("txtDescription"), tr("Jig Description"));
    txtParts = new QPlainTextEdit(this);
    txtParts->setObjectName(QStringLiteral("txtParts"));
    txtParts->setToolTip(tr("Parts for which jig is used must be entered with space between these appear on the "
                            "usage list by clicking \"Refresh List\""));
    txtParts->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtParts->setTabChangesFocus(true);
    txtParts->setFixedHeight(txtParts->fontMetrics().lineSpacing() * 4 + 12);
    txtComments = lineField(this, QStringLiteral("txtComments"), tr("Comments Field"));

    lblHeading = plainLabel(tr("  Part No     Jig ID"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setFont(listFont());
    m_usage = new usagelist::Model(this);
    lstParts = new QListView(this);
    lstParts->setObjectName(QStringLiteral("lstParts"));
    lstParts->setToolTip(tr("Usage list listing Part ID against Jig ID click line to display jig"));
    lstParts->setFont(listFont());
    lstParts->setModel(m_usage);
    // Hundreds of thousands of lines: one height for all, nothing measured line by line, nothing to edit.
    lstParts->setUniformItemSizes(true);
    lstParts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstParts->setSelectionMode(QAbstractItemView::SingleSelection);
    lstParts->setMinimumWidth(QFontMetrics(listFont()).horizontalAdvance(QString(38, u'M')));
    // The heading's words over the list's columns: the list's text starts inside its frame and item margin.
    lblHeading->setIndent(lstParts->frameWidth() +
                          style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lstParts) + 1);
    cmdRefreshList =
        commandButton(this, tr("Refresh List"), QStringLiteral("cmdRefreshList"), tr("Refresh data in Usage List"));
}

void Jigs::layOut() {
    auto* grid = new QGridLayout;
    grid->addWidget(plainLabel(tr("Jig ID "), this), 0, 0);
    auto* identityRow = new QHBoxLayout;
    identityRow->addWidget(identityPlace(txtJigID->fontMetrics().averageCharWidth() * (identityLength() + 4)));
    identityRow->addWidget(plainLabel(tr("<<<< Click For List"), this));
    identityRow->addStretch();
    grid->addLayout(identityRow, 0, 1);
    const QList<QPair<QString, QWidget*>> rows = {{tr("Location"), txtLocation},
                                                  {tr("Description"), txtDescription},
                                                  {tr("Parts"), txtParts},
                                                  {tr("Comments"), txtComments}};
    for (int i = 0; i < rows.size(); ++i) {
        // Each label beside its field's first line.
        const Qt::Alignment align = rows[i].second == txtParts ? Qt::AlignTop : Qt::AlignVCenter;
        QLabel* label = plainLabel(rows[i].first, this);
        if (rows[i].second == txtParts)
            label->setContentsMargins(0, txtParts->frameWidth() + 2, 0, 0);
        grid->addWidget(label, i + 1, 0, align);
        grid->addWidget(rows[i].second, i + 1, 1);
    }
    txtDescription->setMinimumWidth(txtDescription->fontMetrics().averageCharWidth() *
                                    (jigsTable().length(QStringLiteral("Description")) + 2));
    grid->setRowStretch(rows.size() + 1, 1);

    auto* usage = new QVBoxLayout;
    usage->addWidget(plainLabel(tr("Usage List"), this));
    usage->addWidget(lblHeading);
    usage->addWidget(lstParts, 1);
    usage->setSpacing(2);

    auto* sides = new QHBoxLayout;
    sides->addLayout(grid, 3);
    sides->addSpacing(12);
    sides->addLayout(usage, 2);

    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
    // In the room the command row has to spare, so that the window keeps its size when the label shows.
    commands->addSpacing(12);
    commands->addWidget(lblHeldBy);
    commands->addStretch();
    for (QPushButton* b : {cmdAddFind, cmdDelete, cmdOutputToFile, cmdClose, cmdRefreshList})
        commands->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addLayout(commands);
    fitCaption(this);
    resize(sizeHint().width(), qMax(sizeHint().height(), 420));
}

Jigs::~Jigs() = default;

void Jigs::fillLists() {
    usagelist::Lines lines;
    // About as many lines as last time: no step by step growth of a list of hundreds of thousands.
    lines.reserve(m_usage->rowCount());
    fillIdentityList({QStringLiteral("PartNumber")},
                     [&lines](const QVariantList& row) { lines.add(row[1].toString(), row[0].toString()); });
    lines.sort();
    m_usage->setLines(std::move(lines));
}

QStringList Jigs::usageLines() const {
    return m_usage->lines().texts();
}

void Jigs::openChosen(const QString& entry) {
    QString identity = entry.trimmed();
    if (identity.isEmpty())
        return;
    datJigsFind->setIndex(jigsTable().indexName);
    // Listed entries are matched without their surrounding blanks; a jig stored with them ("Add Find" keeps what
    // was typed) is matched as listed, so that no jig is out of the list's reach.
    if (!datJigsFind->Seek(identity) && identity != entry && datJigsFind->Seek(entry))
        identity = entry;
    if (datJigsFind->eof()) {
        // Deleted at another workstation since the list was filled: nothing is added back.
        m_dialogs.message(Message{tr("Record %1 no longer exists please refresh list of Jigs").arg(identity),
                                  Buttons::YesNo, Icon::Stop, Answer::No, tr("Jig Deleted")});
        return;
    }
    locks().OpenWithLock(identity);
}

QString Jigs::refusedIdentity(const QString& answer) const {
    if (answer.size() <= identityLength())
        return {};
    // Cut to the field's length it could name another jig: nothing is added or opened.
    return tr("A jig identity has at most %1 characters; the one entered has %2. Nothing was added or opened.")
        .arg(identityLength())
        .arg(answer.size());
}

void Jigs::afterAddFind(const QString& answer) {
    if (refusedIdentity(answer).isEmpty())
        addToIdentityList(answer);
}

void Jigs::afterDeleting() {
    datJigs->MoveFirst();
}

void Jigs::transferData() {
    RegisterTransfer::run(*this, m_dialogs, RegisterTransfer::jigs());
}

void Jigs::cmdRefreshList_Click() {
    validateFocusedField();
    // Without a usable register the reason is told again, as the activation found it: the view has no location
    // to read from then, and would tell that instead.
    if (!m_views->ensureAvailable(m_dialogs))
        return;
    // The view is refreshed before the lists are read: it may stand on no row (a usage line whose jig is gone, a
    // transfer that ended refused), and lists read from there would come out empty. The read leaves the view on
    // the first jig in stored order.
    datJigs->Refresh();
    fillLists();
}

void Jigs::lstParts_Click(int row) {
    if (row < 0 || row >= m_usage->rowCount())
        return;
    // Only the shown jig moves: no stamp is taken or let go.
    datJigs->setIndex(jigsTable().indexName);
    datJigs->Seek(m_usage->lines().jig(row));
}

} // namespace corvane
