// SPDX-License-Identifier: MIT
// Feeds every file of a fuzz target's seed corpus and regressions to the target, in name order. A target that
// finds a broken promise aborts, and the test fails on the input named last.

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main() {
    int replayed = 0;
    for (const QString& folder : {QStringLiteral(CORVANE_FUZZ_CORPUS), QStringLiteral(CORVANE_FUZZ_REGRESSIONS)}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::printf("%s\n", qPrintable(file.fileName()));
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<size_t>(bytes.size()));
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    // The seed corpus is never empty: no input means the folders were not found.
    return replayed > 0 ? 0 : 1;
}
