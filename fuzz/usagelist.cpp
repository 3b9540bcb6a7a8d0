// SPDX-License-Identifier: MIT
// The usage list: jigs' part numbers and identities of any text. The compact lines, sorted, are the lines
// appendLines gives, in the order of their texts' character codes; every line names its jig.

#include "jigs/UsageList.h"
#include "FuzzInput.h"

#include <algorithm>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fields in pairs: parts, then the jig identity.
    const QStringList fields = fuzz::fields(fuzz::utf16Text(data, size));
    QStringList expected;
    usagelist::Lines lines;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString& parts = fields.at(i);
        const QString& jig = fields.at(i + 1);
        const qsizetype before = expected.size();
        usagelist::appendLines(expected, parts, jig);
        lines.add(parts, jig);
        CORVANE_FUZZ_CHECK(lines.size() == expected.size(), "one compact line for every line");
        for (qsizetype row = before; row < expected.size(); ++row) {
            const QString& line = expected.at(row);
            CORVANE_FUZZ_CHECK(line.size() == 10 + 3 + jig.size(), "a 10-character part column, a bar, the jig");
            CORVANE_FUZZ_CHECK(lines.jig(row) == jig, "a line names its jig");
        }
    }
    CORVANE_FUZZ_CHECK(lines.texts() == expected, "the compact lines read as appendLines' lines");
    lines.sort();
    std::sort(expected.begin(), expected.end());
    CORVANE_FUZZ_CHECK(lines.texts() == expected, "sorted, the lines are appendLines' lines sorted");
    return 0;
}
