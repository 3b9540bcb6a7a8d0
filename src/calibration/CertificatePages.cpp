// SPDX-License-Identifier: MIT
#include "calibration/CertificatePages.h"

#include "calibration/PointsModel.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

namespace corvane {

namespace {

// Gives the free functions of this file a tr that translates in the "CalibrationCertificate"
// context.
QString tr(const char* text) {
    return QCoreApplication::translate("CalibrationCertificate", text);
}

// Any result other than Pass prints as "Fail".
QString resultWord(CalResult result) {
    return result == CalResult::Pass ? tr("Pass") : tr("Fail");
}

// An unset value becomes an empty string, so its table cell stays blank.
QString number(const std::optional<double>& value) {
    return value ? localetext::formatNumber(*value) : QString();
}

// Invalid dates are treated like missing ones. field() then leaves out their line, and table cells
// stay blank.
QString date(const std::optional<QDate>& day) {
    return day && day->isValid() ? localetext::formatDate(*day) : QString();
}

// A table's column: its share of the page's width and whether its text stands right.
struct Column {
    QString heading;
    // Share is a fraction of the page area's width. Each table below has shares that add up to
    // 1.0, for example 0.35 + 0.2 + 0.27 + 0.18 for the masters.
    qreal share;
    bool right = false;
};

// The pages of one certificate: lines of text and tables of columns, going on to a new page where the page ends.
class Pages {
public:
    // m_y is the top of the next line to draw, in the page area's coordinates. Each drawing call
    // moves it down.
    explicit Pages(PagePrinter& printer) : m_printer(printer) {}

    Outcome begin(const QString& jobName) {
        // The orientation is set before begin(), since the job is begun with it.
        m_printer.setOrientation(PageOrientation::Portrait);
        if (const Outcome begun = m_printer.begin(jobName); !begun.ok())
            return begun;
        m_y = m_printer.pageArea().top();
        setFont(10);
        return Outcome::success();
    }
    Outcome end() {
        const Outcome ended = m_printer.end();
        // The printer is ended even after a failure. A failure kept from newPage takes precedence
        // over end()'s own outcome.
        return m_failure.ok() ? ended : m_failure;
    }

    void setFont(qreal points, bool bold = false) {
        // The SansSerif hint lets the platform pick a sans font when Helvetica isn't installed.
        QFont font(QStringLiteral("Helvetica"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(points);
        font.setBold(bold);
        m_printer.painter().setFont(font);
    }
    // Gaps are measured in the current font's line spacing. Setting the font first changes how far
    // a gap goes.
    void gap(qreal lines = 0.5) { m_y += metrics().lineSpacing() * lines; }

    // One line of text, cut where the page ends.
    void line(const QString& text) {
        if (!room())
            return;
        const QFontMetricsF m = metrics();
        const QRectF area = m_printer.pageArea();
        // The text is drawn at m_y plus the ascent, so m_y stays the line's top. Text wider than
        // the page area is elided at the right.
        m_printer.painter().drawText(QPointF(area.left(), m_y + m.ascent()),
                                     m.elidedText(text, Qt::ElideRight, area.width()));
        m_y += m.lineSpacing();
    }
    // "Label: value" lines; those without a value are left out.
    void field(const QString& label, const QString& value) {
        if (!value.isEmpty())
            line(label + QStringLiteral(": ") + value);
    }

    // A table's heading row, underlined; repeated at the top of each page the table goes on to.
    void tableHeading(const QList<Column>& columns) {
        m_columns = columns;
        // Two lines are required so the heading never ends a page without a row under it.
        if (!room(2))
            return;
        drawRow(headings(), true);
    }
    void row(const QStringList& texts) {
        // row checks the space itself rather than calling room(). A new page here must repeat the
        // heading, which room() would not do.
        if (m_y + metrics().lineSpacing() > m_printer.pageArea().bottom()) {
            if (!nextPage())
                return;
            drawRow(headings(), true);
        }
        drawRow(texts, false);
    }
    // A line to sign on, with its label under it.
    void signatureLine(const QString& label) {
        // Three lines cover the gap of 1.5 lines, the rule and the label. The signature line and
        // its label therefore never split across pages.
        if (!room(3))
            return;
        gap(1.5);
        const QRectF area = m_printer.pageArea();
        QPainter& painter = m_printer.painter();
        painter.drawLine(QPointF(area.left(), m_y), QPointF(area.left() + area.width() * 0.6, m_y));
        line(label);
    }

private:
    // The metrics are taken on the painter's device, so they match the printer's resolution rather
    // than the screen's.
    QFontMetricsF metrics() const { return QFontMetricsF(m_printer.painter().font(), m_printer.painter().device()); }
    QStringList headings() const {
        QStringList texts;
        for (const Column& column : m_columns)
            texts << column.heading;
        return texts;
    }
    // Whether lines more lines fit; a new page is begun when they do not.
    bool room(int lines = 1) {
        // After one failed page every drawing call stops here, and end() reports that failure.
        if (!m_failure.ok())
            return false;
        if (m_y + metrics().lineSpacing() * lines <= m_printer.pageArea().bottom())
            return true;
        return nextPage();
    }
    bool nextPage() {
        if (!m_failure.ok())
            return false;
        if (const Outcome next = m_printer.newPage(); !next.ok()) {
            m_failure = next;
            return false;
        }
        // A new page starts drawing again at its area's top.
        m_y = m_printer.pageArea().top();
        return true;
    }
    void drawRow(const QStringList& texts, bool underline) {
        if (!m_failure.ok())
            return;
        const QFontMetricsF m = metrics();
        const QRectF area = m_printer.pageArea();
        QPainter& painter = m_printer.painter();
        qreal x = area.left();
        // Two blanks between a number standing right and the text after it, so neither reads into the other.
        const qreal pad = m.horizontalAdvance(u' ') * 2;
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const qreal width = area.width() * m_columns.at(c).share;
            // Elided to width minus pad, so no cell runs into the next one. value(c) gives an
            // empty string when fewer texts than columns are passed.
            const QString text = m.elidedText(texts.value(c), Qt::ElideRight, width - pad);
            // Right-aligned text ends pad before the column's edge. In a column 100 wide with a
            // pad of 6, a text 20 wide starts at x + 74.
            const qreal at = m_columns.at(c).right ? x + width - pad - m.horizontalAdvance(text) : x;
            painter.drawText(QPointF(at, m_y + m.ascent()), text);
            x += width;
        }
        m_y += m.lineSpacing();
        // m_y has already moved past the row, so the rule is drawn under it across the page area's
        // whole width.
        if (underline)
            painter.drawLine(QPointF(area.left(), m_y), QPointF(area.right(), m_y));
    }

    PagePrinter& m_printer;
    qreal m_y = 0;
    QList<Column> m_columns;
    // Holds the first failed new page. Once set, it is never cleared.
    Outcome m_failure = Outcome::success();
};

void printHeader(Pages& pages, const CertificateContent& content) {
    const CalibrationRecord& r = content.record;
    pages.setFont(16, true);
    pages.line(content.shop);
    pages.setFont(13, true);
    pages.line(tr("Calibration Certificate"));
    pages.setFont(10);
    pages.gap();
    // field() drops empty values, so a record without a certificate number prints no line for it.
    pages.field(tr("Certificate No"), r.certificateNo);
    pages.field(tr("Gauge"), r.gaugeRef);
    pages.field(tr("Gauge set"), tr("%1, slot %2").arg(r.identity).arg(r.slot + 1));
    pages.field(tr("Location"), content.location);
    pages.field(tr("Calibrated"), date(r.calibrated));
    pages.field(tr("Next due"), date(content.nextDue));
    // An empty laboratory means the calibration was done in house.
    pages.field(tr("Calibrated at"), r.laboratory.isEmpty() ? tr("In house") : r.laboratory);
    pages.field(tr("Procedure"), r.procedure);
    QStringList environment;
    if (r.temperature)
        environment << tr("%1 °C").arg(number(r.temperature));
    if (r.humidity)
        environment << tr("%1 % relative humidity").arg(number(r.humidity));
    pages.field(tr("Environment"), environment.join(QStringLiteral(", ")));
    if (r.supersedes)
        pages.field(tr("Corrects"), tr("record %1, which this record supersedes").arg(*r.supersedes));
    // The notes are put onto one line because line() draws a single line and cuts it at the page's
    // edge.
    pages.field(tr("Notes"), localetext::oneLine(r.notes));
}

void printMasters(Pages& pages, const CalibrationRecord& r) {
    pages.gap();
    pages.setFont(11, true);
    pages.line(tr("Masters"));
    pages.setFont(9);
    if (r.masters.isEmpty()) {
        pages.line(tr("None named."));
        return;
    }
    pages.tableHeading(
        {{tr("Master"), 0.35}, {tr("Kept in"), 0.2}, {tr("Certificate No"), 0.27}, {tr("Due Date"), 0.18, true}});
    // A master kept outside the register is labelled as an outside standard. Any other master is
    // labelled as kept in this register.
    for (const MasterUse& master : r.masters)
        pages.row({master.reference, master.outside ? tr("Outside standard") : tr("This register"),
                   master.certificateNo, date(master.due)});
}

void printPoints(Pages& pages, const CalibrationRecord& r) {
    pages.gap();
    pages.setFont(11, true);
    pages.line(tr("Test Points"));
    pages.setFont(9);
    if (r.points.isEmpty()) {
        pages.line(tr("None: the result was given by the technician."));
        return;
    }
    // The shares add up to 1.0, with the numeric columns right-aligned.
    pages.tableHeading({{tr("Measured"), 0.2},
                        {tr("Nominal"), 0.1, true},
                        {tr("Lower"), 0.1, true},
                        {tr("Upper"), 0.1, true},
                        {tr("Unit"), 0.07},
                        {tr("As Found"), 0.1, true},
                        {tr("As Left"), 0.1, true},
                        {tr("Result"), 0.23}});
    for (const TestPoint& point : r.points)
        pages.row({point.measured, number(point.nominal), number(point.lower), number(point.upper), point.unit,
                   number(point.asFound), number(point.asLeft), PointsModel::resultText(point)});
}

void printResults(Pages& pages, const CalibrationRecord& r) {
    pages.gap();
    pages.setFont(11, true);
    pages.line(tr("Results"));
    pages.setFont(10);
    // The three results share one line, spaced apart with runs of blanks.
    pages.line(tr("As found: %1     Adjusted: %2     As left: %3")
                   .arg(resultWord(r.results.asFound), r.results.adjusted ? tr("Yes") : tr("No"),
                        resultWord(r.results.asLeft)));
    pages.gap();
    pages.field(tr("Technician"), r.technician);
    pages.field(tr("Recorded by"), tr("%1 at %2").arg(r.login, r.station));
    pages.signatureLine(tr("Technician's signature"));
    pages.signatureLine(tr("Approved by (name, signature, date)"));
}

} // namespace

// The sections print in a fixed order on the one Pages object. Each section continues from where
// the last one left m_y.
Outcome printCertificate(PagePrinter& printer, const CertificateContent& content) {
    Pages pages(printer);
    // The print job is named after the certificate number when there is one.
    const QString job = content.record.certificateNo.isEmpty()
                            ? tr("Calibration Certificate")
                            : tr("Calibration Certificate %1").arg(content.record.certificateNo);
    if (const Outcome begun = pages.begin(job); !begun.ok())
        return begun;
    printHeader(pages, content);
    printMasters(pages, content.record);
    printPoints(pages, content.record);
    printResults(pages, content.record);
    return pages.end();
}

} // namespace corvane
