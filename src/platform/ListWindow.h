// SPDX-License-Identifier: MIT
#pragma once

#include "platform/LinePages.h"

#include <QList>

class QLayout;
class QPushButton;
class QTableView;
class QWidget;

namespace corvane {

class HelpLabel;

// What the list windows (Calibration, History) share around their table.

// The table as a list shows it: rows chosen whole, one at a time, without row numbers or word wrap, every row one
// height, and each column as wide as its printed width (two thirds of an "M" a character) or its heading, whichever
// is wider; the last column takes what room is left. Rows are never measured one by one, so a list of hundreds of
// thousands opens at once. The table has its model already.
void setUpListTable(QTableView* table, const QList<PrintColumn>& columns);

// The window's layout: the filters above the table, the help label and the commands under it. The window is made
// wide enough for every column beside the scroll bar, as far as the screen allows, and for its caption.
void layOutListWindow(QWidget* window, QLayout* filters, QTableView* table, HelpLabel* help,
                      const QList<QPushButton*>& commands);

} // namespace corvane
