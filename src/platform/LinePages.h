// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {

class PagePrinter;

// A column of printed lines: its width in characters, and whether its text stands right.
struct PrintColumn {
    int width;
    bool right = false;
};

// A list printed as lines of columns in a fixed-pitch font, across the page (landscape): each page begins with its
// heading line, an empty line and the column headings. The font is 9 points, smaller only where the page is too
// narrow for every column; a text longer than its column is cut. Each line is painted as it comes, so a long list
// costs no more memory than a short one. The list windows (Calibration, History) print through it.
class LinePages {
public:
    // heading gives the heading line of each page, numbered from 1.
    LinePages(PagePrinter& printer, QList<PrintColumn> columns, QStringList headings,
              std::function<QString(int page)> heading);

    // Starts the job; the failure as the user is told it (no printer, a job refused).
    Outcome begin(const QString& jobName);
    // One line, its columns' texts in order. False once the job has failed: what comes after is not printed.
    bool addLine(const QStringList& texts);
    // Ends the job (an empty list prints one page with its headings); the job's first failure.
    Outcome end();

private:
    bool startPage();
    void drawLine(qreal y, const QStringList& texts);

    PagePrinter& m_printer;
    QList<PrintColumn> m_columns;
    QStringList m_headings;
    std::function<QString(int)> m_heading;
    QFont m_font;
    qreal m_lineHeight = 0;
    qreal m_charWidth = 0;
    qreal m_ascent = 0;
    int m_linesPerPage = 1;
    int m_page = 0;
    int m_onPage = 0;
    Outcome m_failure; // a page that could not be started ends the run
};

} // namespace corvane
