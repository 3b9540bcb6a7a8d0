// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace corvane::test {

// The text lines of one page of a PDF as pdftotext lays them out, blanks at their ends trimmed, empty lines left
// out; nothing when pdftotext fails.
QStringList pdfPageLines(const QString& file, int page);
// The pages of a PDF as pdfinfo counts them; -1 when it fails.
int pdfPages(const QString& file);

} // namespace corvane::test
