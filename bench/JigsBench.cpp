// SPDX-License-Identifier: MIT
// The Jigs window on a large register: activation (the identity list and the usage list built), "Refresh List",
// a click in the usage list and a choice from the identity list.

#include "Bench.h"
#include "jigs/Jigs.h"
#include "jigs/UsageList.h"
#include "records/RecordView.h"

#include <QComboBox>
#include <QLineEdit>

namespace corvane::bench {

namespace {

// The usage list's lines clicked, and the jigs they name.
QList<int> clickedRows;
QStringList clickedJigs;

// A fresh Jigs window on the register, its earlier stamps let go.
void newJigsWindow(Bench& b) {
    b.jigsWindow.reset();
    b.sql(QStringLiteral("UPDATE Jigs SET Lock = '' WHERE Lock = '1'"));
    b.jigsWindow = std::make_unique<Jigs>(*b.shell, b.dialogs);
}

void openJigsWindow(Bench& b) {
    newJigsWindow(b);
    b.jigsWindow->activate();
}

QString jigsAndParts(Bench&, int) {
    return QStringLiteral("SELECT JigID, PartNumber FROM Jigs;\n");
}

QString oneJig(const QString& identity) {
    return QStringLiteral("SELECT * FROM Jigs WHERE JigID = %1;\n").arg(quoted(identity));
}

// The location changed each time to the other of two.
QString otherLocation(const QString& shown) {
    return shown == QLatin1String("Cell 1") ? QStringLiteral("Cell 4") : QStringLiteral("Cell 1");
}

} // namespace

std::vector<Entry> jigsEntries() {
    return {
        {QStringLiteral("Jigs window activation"), 3, newJigsWindow, [](Bench& b, int) { b.jigsWindow->activate(); },
         jigsAndParts},
        {QStringLiteral("Jigs window, Refresh List"), 3, openJigsWindow,
         [](Bench& b, int) { b.jigsWindow->cmdRefreshList_Click(); }, jigsAndParts},
        {QStringLiteral("Jigs window, usage-list click"), 100,
         [](Bench& b) {
             openJigsWindow(b);
             // Lines spread over the whole list.
             const QStringList lines = b.jigsWindow->usageLines();
             clickedRows.clear();
             clickedJigs.clear();
             for (qsizetype i = 0; i < 100; ++i) {
                 const qsizetype row = (i * 7919 * 101) % lines.size();
                 clickedRows << static_cast<int>(row);
                 // The part column, the bar, then the jig identity.
                 clickedJigs << lines.at(row).mid(13);
             }
         },
         [](Bench& b, int i) { b.jigsWindow->lstParts_Click(clickedRows.at(i)); },
         [](Bench&, int i) { return oneJig(clickedJigs.at(i)); }},
        {QStringLiteral("Jigs window, choice from the list"), 100,
         [](Bench& b) {
             openJigsWindow(b);
             b.choices.clear();
             for (int i = 0; i < 100; ++i)
                 b.choices << b.jigsWindow->comJigs->findText(b.freeJigIds.at(i),
                                                              Qt::MatchExactly | Qt::MatchCaseSensitive);
         },
         [](Bench& b, int i) {
             QComboBox* list = b.jigsWindow->comJigs;
             list->setCurrentIndex(b.choices.at(i));
             emit list->activated(b.choices.at(i));
         },
         [](Bench& b, int i) { return oneJig(b.freeJigIds.at(i)); }},
        {QStringLiteral("Jigs window, save"), 100,
         [](Bench& b) {
             b.sql(QStringLiteral("UPDATE Jigs SET Location = 'Cell 1' WHERE JigID = %1")
                       .arg(quoted(b.freeJigIds.at(0))));
             openJigsWindow(b);
             const int choice =
                 b.jigsWindow->comJigs->findText(b.freeJigIds.at(0), Qt::MatchExactly | Qt::MatchCaseSensitive);
             b.jigsWindow->comJigs->setCurrentIndex(choice);
             emit b.jigsWindow->comJigs->activated(choice);
         },
         [](Bench& b, int) {
             // The location changed in its field and the jig stored, as leaving it or any command does.
             QLineEdit* location = b.jigsWindow->txtLocation;
             location->setText(otherLocation(location->text()));
             b.jigsWindow->datJigs->save();
         },
         [](Bench& b, int i) -> QString {
             const QString before = i % 2 == 0 ? QStringLiteral("Cell 1") : QStringLiteral("Cell 4");
             return QStringLiteral("UPDATE Jigs SET Location = %1 WHERE JigID = %2 AND (Lock IS NULL OR Lock = '' "
                                   "OR Lock = '1') AND Location IS %3;\n")
                 .arg(quoted(otherLocation(before)), quoted(b.freeJigIds.at(0)), quoted(before));
         }},
    };
}

} // namespace corvane::bench
