// SPDX-License-Identifier: MIT
#include "common/PdfText.h"

#include "common/ProgramRun.h"

namespace corvane::test {

namespace {

// What the program printed; empty when it failed.
QString output(const QString& program, const QStringList& arguments) {
    // A 30-second limit applies here, shorter than runCommand's default. Any nonzero exit code
    // gives an empty string, including -1 for a crash or a run that did not end, so the callers
    // below see no lines or -1 pages.
    const Run run = runCommand(program, arguments, {}, 30000);
    return run.exitCode == 0 ? run.out : QString();
}

} // namespace

QStringList pdfPageLines(const QString& file, int page) {
    const QString text = output(QStringLiteral("pdftotext"),
                                {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                 QString::number(page), QStringLiteral("-layout"), file, QStringLiteral("-")});
    QStringList lines;
    // Form feeds that pdftotext writes at page ends are removed and trailing spaces chopped before
    // the emptiness test. A line such as "\f   " therefore becomes empty and is dropped.
    for (QString line : text.split(u'\n')) {
        line.remove(u'\f');
        while (line.endsWith(u' '))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

int pdfPages(const QString& file) {
    for (const QString& line : output(QStringLiteral("pdfinfo"), {file}).split(u'\n')) {
        // A line "Pages:      12" gives "      12" after the six characters of the label, then 12
        // once trimmed. A rest that is not a number reads as 0.
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

} // namespace corvane::test
