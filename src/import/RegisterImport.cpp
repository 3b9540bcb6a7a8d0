// SPDX-License-Identifier: MIT
#include "import/RegisterImport.h"

namespace corvane {

Outcome importRegister(const RegisterSource&, const QString&, QString*,
                       const std::function<void(const QString&, qint64)>&) {
    return Outcome::failure(QStringLiteral("not built yet"));
}

} // namespace corvane
