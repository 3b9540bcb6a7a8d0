// SPDX-License-Identifier: MIT
#include "platform/ListWindow.h"

#include "platform/CsvText.h"
#include "platform/Dialogs.h"
#include "platform/LocaleText.h"
#include "platform/WindowKit.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Looks texts up under the "corvane::ListWindow" translation context.
QString tr(const char* text) {
    return QCoreApplication::translate("corvane::ListWindow", text);
}

} // namespace

void setUpListTable(QTableView* table, const QList<PrintColumn>& columns) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the same fixed height: the font's height plus six pixels.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    const QFontMetrics metrics = table->fontMetrics();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // A column is two-thirds of its width in "M"s, or its heading's width if that is wider,
        // plus 10. Width 10 with an "M" 12 pixels wide gives 80, and a heading of 95 pixels raises
        // that to 105.
        const int text = metrics.horizontalAdvance(QString(columns.at(c).width, u'M')) * 2 / 3;
        const int heading = metrics.horizontalAdvance(
            table->model()->headerData(static_cast<int>(c), Qt::Horizontal, Qt::DisplayRole).toString());
        // Room for the margins a cell keeps either side of its text, and no more: the History's twelve columns fit a
        // screen 1280 pixels wide.
        table->setColumnWidth(static_cast<int>(c), std::max(text, heading) + 10);
    }
    table->horizontalHeader()->setStretchLastSection(true);
}

void layOutListWindow(QWidget* window, QLayout* filters, QTableView* table, HelpLabel* help,
                      const QList<QPushButton*>& commands) {
    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch();
    for (QPushButton* command : commands)
        row->addWidget(command);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(filters);
    layout->addWidget(table, 1);
    layout->addLayout(row);
    // Every column beside the scroll bar, inside the table's frame and the window's margins.
    const QMargins margins = layout->contentsMargins();
    int width =
        margins.left() + margins.right() + 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width() + 4;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        width += table->columnWidth(c);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() * 19 / 20);
    window->resize(std::max(width, layout->minimumSize().width()), 560);
    fitCaption(window);
}

Outcome printList(PagePrinter& printer, Dialogs& dialogs, const PrintedList& list, const ListLines& lines) {
    const QString today = localetext::formatDate(QDate::currentDate());
    LinePages pages(printer, list.columns, list.headings, [&](int page) {
        // Each page's heading holds the list's title, the page number, today's date in the
        // locale's form and the list's scope.
        return tr("%1   Page %2   %3   %4").arg(list.title, QString::number(page), today, list.scope);
    });
    // A printer failure is told here and counts as done; only a failure to read the list goes back
    // to the caller.
    if (const Outcome begun = pages.begin(list.title); !begun.ok()) {
        dialogs.tell(begun.problem().text);
        return Outcome::success();
    }
    // Painted as they are read: a long list costs no more memory than a short one.
    const Outcome read = lines([&pages](const QStringList& texts) { return pages.addLine(texts); });
    const Outcome ended = pages.end();
    // An end failure is told only when the list was read; a read failure is returned instead.
    if (read.ok() && !ended.ok())
        dialogs.tell(ended.problem().text);
    return read;
}

Outcome exportList(Dialogs& dialogs, const ExportedList& list, const ListLines& lines) {
    const QString path = dialogs.saveFile(
        FileRequest{list.fileName, list.folder, list.fileName + u' ', QStringLiteral("*.csv"), list.dialogTitle});
    // Cancel writes nothing and is no failure.
    if (path.isEmpty())
        return Outcome::success();
    CsvFile file(path, list.table);
    if (const Outcome opened = file.open(); !opened.ok()) {
        dialogs.tell(opened.problem().text, list.title);
        return Outcome::success();
    }
    // Written as they are read.
    const Outcome read = lines([&file](const QStringList& fields) {
        file.addRow(fields);
        return true;
    });
    // The CsvFile is dropped here without commit(), so a failed read leaves any old file as it
    // was.
    if (!read.ok())
        return read;
    // Rows that the system code page cannot hold stop the export before commit(). The user is told
    // the path and at most the first ten identities, joined by commas, and the old file stays.
    if (const QStringList& held = file.notHeld(); !held.isEmpty()) {
        dialogs.tell(list.notHeld.arg(QDir::toNativeSeparators(path),
                                      held.first(std::min<qsizetype>(10, held.size())).join(QStringLiteral(", "))),
                     list.title);
        return Outcome::success();
    }
    // A commit failure is told under the list's title. The export still returns success, as it
    // does for every failure except a failure to read.
    if (const Outcome written = file.commit(); !written.ok())
        dialogs.tell(written.problem().text, list.title);
    return Outcome::success();
}

} // namespace corvane
