// SPDX-License-Identifier: MIT
#pragma once

#include <QFileInfo>
#include <QString>
#include <QTest>

// The Jet test files (nwind.mdb, DateTestDatabase.mdb, register.mdb) are not part of the clone: they lie in a folder
// beside it, ../shared/mdb unless CMake's CORVANE_JET_TEST_FILES names another (tests/CMakeLists.txt hands it to each
// test that reads them), and the environment variable of that name names another for one run.
#ifndef CORVANE_JET_TEST_FILES
#error "a test that reads the Jet test files gets their folder from corvane_jet_test_files (tests/CMakeLists.txt)"
#endif

namespace corvane::test {

inline QString jetTestFolder() {
    return qEnvironmentVariable("CORVANE_JET_TEST_FILES", QStringLiteral(CORVANE_JET_TEST_FILES));
}

inline QString jetTestFile(const QString& name) {
    return jetTestFolder() + QLatin1Char('/') + name;
}

} // namespace corvane::test

// For a test that reads the Jet test files: skipped, saying where the files go, when their folder is absent (a clone
// without it). A folder that is there but lacks a file fails the test that reads it.
#define CORVANE_NEED_JET_TEST_FILES()                                                                                  \
    do {                                                                                                               \
        if (!QFileInfo(corvane::test::jetTestFolder()).isDir())                                                        \
            QSKIP(qPrintable(QStringLiteral("the Jet test files are not here: put nwind.mdb, DateTestDatabase.mdb "    \
                                            "and register.mdb in %1 (or name their folder in CORVANE_JET_TEST_FILES)") \
                                 .arg(corvane::test::jetTestFolder())));                                               \
    } while (false)
