// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QListWidget;
class QPainter;

namespace corvane {

// The report's page window: the heading, an empty white strip and the page's lines, as one page shows them on
// the screen and on paper.
class Reports : public QWidget {
    Q_OBJECT
public:
    explicit Reports(QWidget* parent = nullptr);

    // Shows the window maximized, or brings it forward when it is open already: the page is on top and active.
    void showPage();
    // Where the page's text stands, heading and lines, in the window's coordinates: what a box shown over the page
    // must leave clear.
    QRect textArea() const;
    // Paints the page as the window shows it, heading and lines, as text in the window's fonts, scaled to fill
    // the width of area (the page's printable area) with the width of a line of kPrintColumns characters.
    void paintPage(QPainter& painter, const QRectF& area) const;

    // The list font's characters that span a printed page's width.
    static constexpr int kPrintColumns = 80;

    QLabel* lblHeading;
    QLabel* lblHeading2;
    QListWidget* lstReportLines;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace corvane
