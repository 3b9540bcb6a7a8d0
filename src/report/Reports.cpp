// SPDX-License-Identifier: MIT
#include "report/Reports.h"

#include "platform/WindowKit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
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
}

void Reports::showPage() {
    if (isVisible()) {
        bringForward(this);
        return;
    }
    showMaximized();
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
