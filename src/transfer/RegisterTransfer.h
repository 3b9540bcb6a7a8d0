// SPDX-License-Identifier: MIT
#pragma once

#include "platform/TextFile.h"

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
    QString question; // the chosen path ends otherwise
    QString questionTitle;
    QStringList header; // the first line's fields; file text, never translated (outside readers rely on it)
    // The columns of a data line, in line order. With slotLocation set, one line per located gauge slot: the
    // columns after the first are slot stems ("Loc" is "Loc1".."Loc6"), and a slot is located when its
    // slotLocation field is not empty; a set with no located slot gives its bare identity, without a comma.
    QStringList columns;
    QString slotLocation;
};

// The bytes of a transfer file in the code page: the header line, then the lines of each row as the walk reads it.
// Every field is followed by a comma; a field holding a comma, a double quote or a line break is written in double
// quotes with its double quotes doubled and each line break (CR LF, CR or LF) as CR LF, any other as it is. Lines
// end in CR LF.
class TransferText {
public:
    explicit TransferText(const TransferTable& table, textfile::CodePage codePage = textfile::CodePage::System);
    // The columns a walk reads for addRow: the table's columns, with every slot stem once per slot.
    static QStringList walkColumns(const TransferTable& table);

    // One row, its values in walkColumns order as the window shows them.
    void addRow(const QStringList& row);
    const QByteArray& bytes() const { return m_encoder.bytes(); }
    // The bytes added so far; the next ones follow them.
    QByteArray takeBytes() { return m_encoder.takeBytes(); }
    // The identities of the rows whose lines hold characters the code page cannot hold, in file order.
    const QStringList& identitiesNotHeld() const { return m_notHeld; }

private:
    void appendField(const QString& field);

    const TransferTable& m_table;
    qsizetype m_stems = 0;    // slot fields per slot
    qsizetype m_location = 0; // the slot field that says a slot is located
    textfile::Encoder m_encoder;
    QString m_lines; // the lines of the row being added
    QStringList m_notHeld;
};

class RegisterTransfer {
    Q_DECLARE_TR_FUNCTIONS(RegisterTransfer)
public:
    static TransferTable gauges();
    static TransferTable jigs();

    // "Transfer Data": the whole register, in the display view's order, to a comma-separated file the user
    // chooses; then the window opens and holds the row it showed before (added back when it is gone).
    static void run(RegisterWindow& window, Dialogs& dialogs, const TransferTable& table);
};

} // namespace corvane
