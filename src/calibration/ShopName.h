// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace corvane {

class Dialogs;
class RegisterConnection;

// The shop's name that heads every certificate: one setting of the whole register.

// Asks for it with the input box (current as its default) and stores it: the name now stored, or nothing (Cancel,
// an empty name, or a problem, told).
std::optional<QString> askShopName(Dialogs& dialogs, const RegisterConnection& connection, const QString& current);

// "Shop Name..." of the Calibration menu: the register at the home folder's location opened (its problems told),
// the name stored there shown in the input box and changed.
void changeShopName(Dialogs& dialogs, const QString& homeFolder);

} // namespace corvane
