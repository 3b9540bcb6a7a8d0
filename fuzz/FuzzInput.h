// SPDX-License-Identifier: MIT
#pragma once
// What the fuzz targets share: turning the fuzzer's bytes into texts, and a check that ends the run with a message.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvane::fuzz {

// Stops the run where a target finds that a reader broke its promise; libFuzzer keeps the input as a crasher.
#define CORVANE_FUZZ_CHECK(condition, what)                                                                            \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The bytes as UTF-16 code units, two bytes each (an odd last byte is dropped): any text, lone surrogates too.
inline QString utf16Text(const uint8_t* data, size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return text;
}

// The text cut at every U+0001 (which the fields never need), so that one input gives several fields.
inline QStringList fields(const QString& text) {
    return text.split(QChar(1));
}

} // namespace corvane::fuzz
