// SPDX-License-Identifier: MIT
// corvane-bench-generate PATH [SETS]: writes a new register of SETS gauge sets and SETS jigs (100,000 by default).

#include "BenchData.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: corvane-bench-generate PATH [SETS]\n");
        return 2;
    }
    const QString path = args.at(1);
    const int sets = args.size() == 3 ? args.at(2).toInt() : 100000;
    if (QFile::exists(path)) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(path));
        return 2;
    }
    const corvane::Outcome made = corvane::bench::generateRegister(path, sets);
    if (!made.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(made.error));
        return 1;
    }
    std::printf("%s: %d gauge sets, %d jigs\n", qPrintable(path), sets, sets);
    return 0;
}
