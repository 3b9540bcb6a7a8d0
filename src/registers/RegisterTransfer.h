// SPDX-License-Identifier: MIT
#pragma once

#include "platform/CsvText.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace corvane {

class Dialogs;
class RegisterWindow;

// What differs between the transfers of the two registers; everything else is one procedure.
struct TransferTable {
    QString nothingText; // the register is empty
    QString title;       // of that message, and of what the transfer tells after the walk
    QString fileName;    // preset in the dialog, its filter pattern, and what the chosen path must end in
    QString filterLabel;
    QString dialogTitle; // the save dialog's caption
    QString question; // the chosen path ends otherwise
    QString questionTitle;
    CsvTable csv; // the file's layout; its slot stems are the Gauges table's slot columns ("Loc" is "Loc1".."Loc6")
};

class RegisterTransfer {
    Q_DECLARE_TR_FUNCTIONS(RegisterTransfer)
public:
    static TransferTable gauges();
    static TransferTable jigs();
    // The columns a walk reads for a file line: the table's columns, with every slot stem once per slot.
    static QStringList walkColumns(const TransferTable& table);

    // "Transfer Data": the whole register, in the display view's order, to a comma-separated file the user
    // chooses; then the window opens and holds the row it showed before (added back when it is gone).
    static void run(RegisterWindow& window, Dialogs& dialogs, const TransferTable& table);
};

} // namespace corvane
