// SPDX-License-Identifier: MIT
// Numbers and dates as the user types them: any text, read by the system locale's rules. What is read as a number
// or a date shows in a form that reads back as the same value, and a date is one the register can store.

#include "platform/LocaleText.h"
#include "FuzzInput.h"

#include <QDate>
#include <cmath>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Typed text: UTF-8 as a keyboard gives it, and the same bytes as UTF-16 for what no keyboard gives.
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text : {typed, fuzz::utf16Text(data, size)}) {
        if (const std::optional<double> number = localetext::parseNumber(text)) {
            CORVANE_FUZZ_CHECK(std::isfinite(*number), "a number is finite");
            const QString shown = localetext::formatNumber(*number);
            CORVANE_FUZZ_CHECK(!shown.contains(u'e') && !shown.contains(u'E'), "a number shows without exponent");
            const std::optional<double> again = localetext::parseNumber(shown);
            CORVANE_FUZZ_CHECK(again && *again == *number, "a shown number reads back as itself");
        }
        constexpr std::int64_t largest = std::int64_t{1} << 53;
        if (const std::optional<std::int64_t> count = localetext::parseCount(text, largest)) {
            CORVANE_FUZZ_CHECK(*count >= 0 && *count <= largest, "a count is within its bounds");
            CORVANE_FUZZ_CHECK(localetext::parseCount(QString::number(*count), largest) == count,
                               "a count's digits read back as itself");
        }
        if (const std::optional<QDate> date = localetext::parseDate(text)) {
            CORVANE_FUZZ_CHECK(date->isValid(), "a date is valid");
            // Stored as ISO "yyyy-MM-dd" text.
            const QString stored = date->toString(Qt::ISODate);
            CORVANE_FUZZ_CHECK(stored.size() == 10 && QDate::fromString(stored, Qt::ISODate) == *date,
                               "a date has an ISO form");
            const std::optional<QDate> again = localetext::parseDate(localetext::formatDate(*date));
            CORVANE_FUZZ_CHECK(again && *again == *date, "a shown date reads back as itself");
        }
    }
    return 0;
}
