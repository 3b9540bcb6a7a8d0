// SPDX-License-Identifier: MIT
#pragma once

#include "Bench.h"
#include "platform/PagePrinter.h"

#include <QTemporaryDir>
#include <algorithm>

namespace corvane::bench {

// A PDF printer that notes the pages and, every few hundred pages, the resident memory.
class MeasuredPdf final : public PagePrinter {
public:
    explicit MeasuredPdf(const QString& file) : m_pdf(file) {}
    Outcome begin(const QString& jobName) override {
        pages = 1;
        before = residentMb();
        peak = before;
        m_pdf.setOrientation(orientation());
        return m_pdf.begin(jobName);
    }
    Outcome newPage() override {
        if (++pages % 500 == 0)
            peak = std::max(peak, residentMb());
        return m_pdf.newPage();
    }
    Outcome end() override {
        Outcome ended = m_pdf.end();
        peak = std::max(peak, residentMb());
        return ended;
    }
    QPainter& painter() override { return m_pdf.painter(); }
    QRectF pageArea() const override { return m_pdf.pageArea(); }

    int pages = 0;
    double before = 0.0;
    double peak = 0.0;

private:
    PdfPagePrinter m_pdf;
};

// Where the printed PDF files go: removed at the end of the run.
inline QTemporaryDir& pdfFolder() {
    static QTemporaryDir folder;
    return folder;
}

} // namespace corvane::bench
