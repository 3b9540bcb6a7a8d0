// SPDX-License-Identifier: MIT
#include "report/Reports.h"

#include "platform/WindowKit.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace corvane {

namespace {

// MS Sans Serif 8.25, or the nearest sans-serif font the system has.
QFont headingFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

} // namespace

Reports::Reports(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Reports"));
    setWindowTitle(tr("Reports"));
    // Fixed border, no minimize or maximize button; it opens maximized.
    setFrame(this, Frame::CloseOnly);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    lblHeading = plainLabel(QString(), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setFont(headingFont());
    lblHeading2 = plainLabel(QString(), this);
    lblHeading2->setObjectName(QStringLiteral("lblHeading2"));
    lblHeading2->setFont(headingFont());
    lstReportLines = new QListWidget(this);
    lstReportLines->setObjectName(QStringLiteral("lstReportLines"));
    lstReportLines->setFont(fixedFont(QStringLiteral("Courier New"), 6.75, true));
    lstReportLines->setFrameShape(QFrame::NoFrame);
    lstReportLines->setSelectionMode(QAbstractItemView::NoSelection);
    lstReportLines->setUniformItemSizes(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblHeading2);
    layout->addWidget(lstReportLines, 1);
    fitCaption(this);
    // The page closes by its close button, and so by Escape; while a box waits over it, Escape answers the box.
    onEscape(this, [this] { close(); });
}

void Reports::showPage() {
    if (!isVisible())
        showMaximized();
    // Above the window that asked for the page, and the one the keyboard goes to.
    bringForward(this);
}

QRect Reports::textArea() const {
    const QRect heading = lblHeading->contentsRect();
    QRect area(lblHeading->mapTo(this, heading.topLeft()),
               QSize(lblHeading->fontMetrics().horizontalAdvance(lblHeading->text()), heading.height()));
    // Each line as far as its text goes, with the margin the list keeps on either side of an item's text.
    const int margin = lstReportLines->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lstReportLines) + 1;
    const QFontMetrics metrics = lstReportLines->fontMetrics();
    QRect lines;
    for (int i = 0; i < lstReportLines->count(); ++i) {
        QRect line = lstReportLines->visualItemRect(lstReportLines->item(i));
        line.setWidth(metrics.horizontalAdvance(lstReportLines->item(i)->text()) + 2 * margin);
        lines |= line;
    }
    // All the page's lines, also those a window not yet maximized has no room for.
    return area | lines.translated(lstReportLines->viewport()->mapTo(this, QPoint(0, 0)));
}

void Reports::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The window system gives the keyboard to no window when this one goes: the window that opened it takes it
    // back, once this one is gone.
    if (QWidget* opener = parentWidget()) {
        QMetaObject::invokeMethod(
            opener,
            [opener] {
                if (opener->isVisible())
                    bringForward(opener->window());
            },
            Qt::QueuedConnection);
    }
}

void Reports::paintPage(QPainter& painter, const QRectF& area) const {
    QPaintDevice* device = painter.device();
    const QFont heading = lblHeading->font();
    const QFont lines = lstReportLines->font();
    const QFontMetricsF headingMetrics(heading, device);
    const QFontMetricsF lineMetrics(lines, device);

    // The page at the window's font sizes: the heading, the strip (one heading line high) and a full page of list
    // lines; one scale for every page of a job, whatever its lines.
    const qreal width = lineMetrics.horizontalAdvance(QString(kPrintColumns, u'M'));
    const int fullPage = 41;
    const qreal height = 2 * headingMetrics.lineSpacing() + fullPage * lineMetrics.lineSpacing();
    const qreal scale = std::min(area.width() / width, area.height() / height);

    painter.save();
    painter.translate(area.topLeft());
    painter.scale(scale, scale);
    painter.setPen(Qt::black);
    const qreal pageWidth = area.width() / scale;
    painter.setFont(heading);
    painter.drawText(QRectF(0, 0, pageWidth, headingMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                     lblHeading->text());
    painter.setFont(lines);
    qreal y = 2 * headingMetrics.lineSpacing() + lineMetrics.ascent();
    for (int i = 0; i < lstReportLines->count(); ++i) {
        painter.drawText(QPointF(0, y), lstReportLines->item(i)->text());
        y += lineMetrics.lineSpacing();
    }
    painter.restore();
}

} // namespace corvane
