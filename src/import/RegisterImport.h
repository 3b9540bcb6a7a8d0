// SPDX-License-Identifier: MIT
#pragma once

// Bringing an older register in: the tables Gauges and Jigs of a source (a Jet file) written into a new register,
// column by column, with every row the new register cannot take set aside in a CSV file beside the target.

#include "platform/Outcome.h"
#include "store/RegisterSource.h"

#include <QString>
#include <functional>

namespace corvane {

// Imports source into a new register at to (a file location or a server line); the summary as the user is told it
// on success, the reason on failure (the target left as it was).
Outcome importRegister(const RegisterSource& source, const QString& to, QString* summary,
                       const std::function<void(const QString& table, qint64 rows)>& progress = {});

} // namespace corvane
