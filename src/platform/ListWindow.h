// SPDX-License-Identifier: MIT
#pragma once

#include "platform/LinePages.h"
#include "platform/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QLayout;
class QPushButton;
class QTableView;
class QWidget;

namespace corvane {

class Dialogs;
class HelpLabel;
class PagePrinter;
struct CsvTable;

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

// The lines a list window prints or exports, handed one by one to line until it returns false (a job that failed).
// Success, or the problem of reading them: the window tells that one, in its own way.
using ListLines = std::function<Outcome(const std::function<bool(const QStringList&)>& line)>;

// A list printed by LinePages under the window's title.
struct PrintedList {
    QString title; // the job's name; each page's heading line begins with it, the page number, the day and scope
    QString scope; // what the lines are, in words
    QList<PrintColumn> columns;
    QStringList headings;
};

// Prints the lines; a printer's failure is told. What comes back is the read's outcome (the printer's failure is
// then left untold: the read's is the one to know).
Outcome printList(PagePrinter& printer, Dialogs& dialogs, const PrintedList& list, const ListLines& lines);

// A list exported as a comma-separated file the user chooses.
struct ExportedList {
    QString fileName;    // the file offered, in the home folder
    QString folder;      // the home folder
    QString dialogTitle; // the file dialog's caption
    QString title;       // the title of what the user is told
    const CsvTable& table;
    // Told, with the file (%1) and the first ten first fields (%2), when the code page cannot hold some characters
    // of these lines: nothing is written then.
    QString notHeld;
};

// Exports the lines into the file the user chooses (nothing on Cancel); a file that cannot be written, or lines the
// code page cannot hold, are told. What comes back is the read's outcome: nothing is written when it failed.
Outcome exportList(Dialogs& dialogs, const ExportedList& list, const ListLines& lines);

} // namespace corvane
