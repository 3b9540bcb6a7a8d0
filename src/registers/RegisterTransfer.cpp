// SPDX-License-Identifier: MIT
#include "registers/RegisterTransfer.h"

#include "platform/Dialogs.h"
#include "platform/LocaleText.h"
#include "platform/TextFile.h"
#include "registers/RegisterWindow.h"

#include <QDir>
#include <optional>

namespace corvane {

namespace {

// How many identities a message names before it only counts the rest.
constexpr qsizetype kNamed = 10;

} // namespace

QStringList RegisterTransfer::walkColumns(const TransferTable& table) {
    const CsvTable& csv = table.csv;
    if (csv.slotLocation.isEmpty())
        return csv.columns;
    QStringList columns{csv.columns.first()};
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        for (qsizetype i = 1; i < csv.columns.size(); ++i)
            columns << gaugeSlotColumn(qPrintable(csv.columns.at(i)), slot);
    }
    return columns;
}

TransferTable RegisterTransfer::gauges() {
    return {tr("No Gauge Records to transfer"),
            tr("Gauge Record data transfer"),
            QStringLiteral("Gauges.csv"),
            QStringLiteral("Gauges.csv "),
            tr("Transfer Gauge Records"),
            tr("File Name not Gauges.csv Do you want to continue ?"),
            tr("Stock data transfer"),
            {{QStringLiteral("Gauge ID"), QStringLiteral("Clock Number"), QStringLiteral("Location"),
              QStringLiteral("Calabration Date"), QStringLiteral("Gauge Number"), QStringLiteral("Use")},
             {QStringLiteral("GaugeID"), QStringLiteral("ClockNo"), QStringLiteral("Loc"), QStringLiteral("CalDate"),
              QStringLiteral("GaugeNo"), QStringLiteral("Use")},
             QStringLiteral("Loc")}};
}

TransferTable RegisterTransfer::jigs() {
    return {tr("No Jig Records to transfer"),
            tr("Jig Records data transfer"),
            QStringLiteral("Jigs.csv"),
            QStringLiteral("Jigs.csv "),
            tr("Transfer Jig Records"),
            tr("File Name not Jigs.csv Do you want to continue ?"),
            tr("Jigs data transfer"),
            {{QStringLiteral("Jig ID"), QStringLiteral("Location"), QStringLiteral("Description"),
              QStringLiteral("Part Number"), QStringLiteral("Comment")},
             {QStringLiteral("JigID"), QStringLiteral("Location"), QStringLiteral("Description"),
              QStringLiteral("PartNumber"), QStringLiteral("Comments")},
             {}}};
}

void RegisterTransfer::run(RegisterWindow& window, Dialogs& dialogs, const TransferTable& table) {
    RecordView& display = *window.display;
    // The shown row as the user left it: a pending change of its identity is what the window opens again.
    const QString identity = window.shownIdentity();
    const std::optional<qint64> shown = display.currentKey();
    if (display.eof()) {
        dialogs.message(Message{table.nothingText, Buttons::Ok, Icon::Exclamation, std::nullopt, table.title});
        return;
    }
    // The home folder first, whatever folder another file dialog was left in; a file that exists is replaced only
    // when the user says so in the dialog.
    const QString path = dialogs.saveFile(
        FileRequest{table.fileName, window.homeFolder(), table.filterLabel, table.fileName, table.dialogTitle});
    if (path.isEmpty())
        return;
    if (!path.endsWith(table.fileName, Qt::CaseSensitive) &&
        dialogs.message(Message{table.question, Buttons::YesNo, Icon::Stop, Answer::No, table.questionTitle}) !=
            Answer::Yes)
        return;

    // The file is written as the walk reads the rows, beside the old one, and replaces it in one step only when
    // everything is in: a transfer that fails leaves no half file behind, and an existing file stays as it was. A
    // pending change of the shown row is stored first (a refused save is told and the transfer goes on, as a move
    // would); a walk that cannot read the table has told why, and nothing is written.
    textfile::FileReplacement out(path);
    if (const Outcome opened = out.open(); !opened.ok()) {
        dialogs.tell(opened.problem(), table.title);
    } else {
        CsvText file(table.csv);
        display.save();
        constexpr qsizetype kPiece = 256 * 1024;
        // Every value as the window shows it.
        ShownText shownText;
        const bool walked = display.walk(walkColumns(table), [&](const QVariantList& row) {
            file.addRow(row, shownText);
            if (file.bytes().size() >= kPiece)
                out.write(file.takeBytes());
        });
        out.write(file.takeBytes());
        // Text the file's code page cannot hold is never written as "?" without a word: the rows are named and
        // nothing is written.
        if (const QStringList& held = file.identitiesNotHeld(); walked && !held.isEmpty()) {
            const QString name = QDir::toNativeSeparators(path);
            const qsizetype more = held.size() - kNamed;
            if (more <= 0)
                dialogs.tell(tr("Nothing was written to \"%1\": the system code page cannot hold some characters of "
                                "these records: %2")
                                 .arg(name, held.join(QStringLiteral(", "))),
                             table.title);
            else
                dialogs.tell(tr("Nothing was written to \"%1\": the system code page cannot hold some characters of "
                                "these records: %2 and %n more",
                                nullptr, static_cast<int>(more))
                                 .arg(name, held.first(kNamed).join(QStringLiteral(", "))),
                             table.title);
        } else if (walked) {
            if (const Outcome written = out.commit(); !written.ok())
                dialogs.tell(written.problem(), table.title);
        }
    }
    // The walk left the display view at the end. It goes back onto the row it showed (none when the row is gone),
    // held or not, so that OpenWithLock finds the window as the user left it: the window then shows and holds that
    // row again, and where another workstation holds it, the refusal leaves the window showing it, not empty
    // fields.
    if (shown)
        display.seekKey(*shown);
    window.locks().OpenWithLock(identity);
}

} // namespace corvane
