// SPDX-License-Identifier: MIT
#include "platform/ListWindow.h"

#include "platform/WindowKit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane {

void setUpListTable(QTableView* table, const QList<PrintColumn>& columns) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    const QFontMetrics metrics = table->fontMetrics();
    for (qsizetype c = 0; c < columns.size(); ++c) {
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

} // namespace corvane
