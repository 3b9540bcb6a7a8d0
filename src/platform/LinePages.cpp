// SPDX-License-Identifier: MIT
#include "platform/LinePages.h"

#include "platform/PagePrinter.h"
#include "platform/WindowKit.h"

#include <QFontMetricsF>
#include <QPainter>

namespace corvane {

LinePages::LinePages(PagePrinter& printer, QList<PrintColumn> columns, QStringList headings,
                     std::function<QString(int page)> heading)
    : m_printer(printer), m_columns(std::move(columns)), m_headings(std::move(headings)),
      m_heading(std::move(heading)) {}

Outcome LinePages::begin(const QString& jobName) {
    // Across the page: the list's columns at a size that reads well.
    m_printer.setOrientation(PageOrientation::Landscape);
    const Outcome begun = m_printer.begin(jobName);
    if (!begun.ok())
        return begun;
    QPainter& painter = m_printer.painter();
    const QRectF area = m_printer.pageArea();
    // Each column counts its width plus one separating space, so columns of 10 and 20 characters
    // are measured as a line of 32 "M"s.
    int lineWidth = 0;
    for (const PrintColumn& column : std::as_const(m_columns))
        lineWidth += column.width + 1;
    m_font = fixedFont(QStringLiteral("Courier New"), 9);
    const qreal wide = QFontMetricsF(m_font, painter.device()).horizontalAdvance(QString(lineWidth, u'M'));
    if (wide > area.width())
        m_font.setPointSizeF(std::max(5.0, m_font.pointSizeF() * area.width() / wide));
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font, painter.device());
    m_lineHeight = metrics.lineSpacing();
    m_charWidth = metrics.horizontalAdvance(u'M');
    m_ascent = metrics.ascent();
    // Three lines go to the heading, the blank line and the column headings: a page 600 units high
    // with 12-unit lines holds 50 − 3 = 47 list lines.
    m_linesPerPage = std::max(1, static_cast<int>(area.height() / m_lineHeight) - 3);
    m_page = 0;
    // Set to a full page so that the first addLine() starts page 1; no page is drawn until a line,
    // or end(), asks for one.
    m_onPage = m_linesPerPage;
    m_failure = Outcome::success();
    return Outcome::success();
}

void LinePages::drawLine(qreal y, const QStringList& texts) {
    // Each column's text drawn where its column starts (no padding drawn: fewer glyphs, the same page).
    QPainter& painter = m_printer.painter();
    const qreal left = m_printer.pageArea().left();
    int at = 0;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const PrintColumn& format = m_columns.at(c);
        const QString text = texts.value(c).left(format.width);
        if (!text.isEmpty()) {
            // Right-aligned text ends at its column's last character: with width 8, "42" starts at
            // at + 6.
            const int start = format.right ? at + format.width - static_cast<int>(text.size()) : at;
            painter.drawText(QPointF(left + start * m_charWidth, y), text);
        }
        at += format.width + 1;
    }
}

bool LinePages::startPage() {
    if (m_page > 0) {
        // Only pages after the first need newPage(). A failure is kept so that every later
        // addLine() and end() report it.
        if (const Outcome next = m_printer.newPage(); !next.ok()) {
            m_failure = next;
            return false;
        }
    }
    ++m_page;
    m_onPage = 0;
    const QRectF area = m_printer.pageArea();
    const qreal y = area.top() + m_ascent;
    m_printer.painter().drawText(QPointF(area.left(), y), m_heading(m_page));
    drawLine(y + m_lineHeight * 2, m_headings);
    return true;
}

bool LinePages::addLine(const QStringList& texts) {
    if (!m_failure.ok())
        return false;
    if (m_onPage == m_linesPerPage && !startPage())
        return false;
    // List lines start three lines below the page top, under the heading, the blank line and the
    // column headings.
    drawLine(m_printer.pageArea().top() + m_ascent + m_lineHeight * (3 + m_onPage), texts);
    ++m_onPage;
    return true;
}

Outcome LinePages::end() {
    if (m_page == 0 && m_failure.ok())
        startPage();
    // The printer's end() runs even after a failure, and the kept failure is reported instead of
    // end()'s own outcome.
    const Outcome ended = m_printer.end();
    if (!m_failure.ok())
        return m_failure;
    return ended;
}

} // namespace corvane
