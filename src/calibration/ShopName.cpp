// SPDX-License-Identifier: MIT
#include "calibration/ShopName.h"

#include "platform/Dialogs.h"
#include "platform/HomeFiles.h"
#include "platform/LocaleText.h"
#include "records/CalibrationRecords.h"
#include "records/RecordView.h"
#include "registers/RegisterPrompt.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// Translations are looked up under the context "ShopName".
QString tr(const char* text) {
    return QCoreApplication::translate("ShopName", text);
}

} // namespace

// The typed text is made one line and then trimmed. Anything that trims to empty returns nothing
// and stores nothing, so the stored name is never blanked here.
std::optional<QString> askShopName(Dialogs& dialogs, const RegisterConnection& connection, const QString& current) {
    const QString name =
        localetext::oneLine(dialogs.input(tr("The shop's name, as every calibration certificate of this register "
                                             "is headed:"),
                                          tr("Shop Name"), current))
            .trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // A failed store is told through the dialogs and the name is not returned, so a caller never
    // shows a name the register does not hold.
    if (const Outcome stored = storeShopName(connection, name); !stored.ok()) {
        tellProblem(dialogs, stored.problem());
        return std::nullopt;
    }
    return name;
}

// Each early return leaves the stored name unchanged.
void changeShopName(Dialogs& dialogs, const QString& homeFolder) {
    const HomeFiles home(homeFolder);
    const Result<QString> location = prepareHomeRegister(home, dialogs);
    if (!location.ok())
        return;
    RecordView view(gaugesTable());
    // The problem handler is set before the database name and Refresh.
    view.setProblemHandler(problemTeller(dialogs));
    view.setDatabaseName(*location);
    if (!view.Refresh())
        return;
    // The current name becomes the input box's default. If it cannot be read, the problem is told
    // and no input box appears.
    const Result<QString> current = shopName(view.registerConnection());
    if (!current.ok()) {
        tellProblem(dialogs, current.problem());
        return;
    }
    // The result is dropped because askShopName has already stored the name or told its problem.
    askShopName(dialogs, view.registerConnection(), *current);
}

} // namespace corvane
