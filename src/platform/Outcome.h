// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace corvane {

// The result of an operation that either succeeds or fails with a text the window can show.
struct [[nodiscard]] Outcome {
    QString error;

    static Outcome success() { return {}; }
    static Outcome failure(QString text) { return {std::move(text)}; }
    bool ok() const { return error.isEmpty(); }
};

} // namespace corvane
