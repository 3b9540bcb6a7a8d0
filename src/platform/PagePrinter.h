// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

namespace corvane {

// One print job of whole pages, painted with QPainter calls (text stays text: sharp on paper, searchable in a PDF).
// A job is begin(), the first page, newPage() before each further page, end(); pages go out as they are finished,
// so a long job costs no more memory than a short one.
enum class PageOrientation { Portrait, Landscape };

class PagePrinter {
public:
    virtual ~PagePrinter() = default;

    // How the pages of the jobs begun after it stand (portrait until set): a wide table prints across the page.
    void setOrientation(PageOrientation orientation) { m_orientation = orientation; }
    PageOrientation orientation() const { return m_orientation; }

    // Starts a job on its first page. Fails, with the text to tell the user, when there is nothing to print on.
    virtual Outcome begin(const QString& jobName) = 0;
    // Finishes the current page and starts the next one.
    virtual Outcome newPage() = 0;
    // Finishes the last page and hands the job over.
    virtual Outcome end() = 0;

    // Between begin() and end(): the painter of the current page, and the printable area in its coordinates.
    virtual QPainter& painter() = 0;
    virtual QRectF pageArea() const = 0;

private:
    PageOrientation m_orientation = PageOrientation::Portrait;
};

struct PrintJob;

// What the printers below share: a QPrinter job with its painter and page breaks. A printer sets up the QPrinter in
// its begin() and hands the job to start().
class QPrinterPagePrinter : public PagePrinter {
public:
    ~QPrinterPagePrinter() override;
    Outcome newPage() override;
    Outcome end() override;
    QPainter& painter() override;
    QRectF pageArea() const override;

protected:
    QPrinterPagePrinter();
    Outcome start(std::unique_ptr<PrintJob> job, const QString& jobName);

private:
    std::unique_ptr<PrintJob> m_job;
};

// Prints on the system's default printer, without a print dialog. With no printer installed (or none made the
// default) begin() fails instead of writing a PDF nobody asked for.
class SystemPagePrinter final : public QPrinterPagePrinter {
public:
    Outcome begin(const QString& jobName) override;
};

// Prints into a PDF file (each job writes the file anew), for tests and benchmarks.
class PdfPagePrinter final : public QPrinterPagePrinter {
public:
    explicit PdfPagePrinter(QString fileName);
    Outcome begin(const QString& jobName) override;

    QString fileName() const { return m_fileName; }
    // How many jobs began: a run that was refused begins none.
    int jobsBegun() const { return m_jobsBegun; }

private:
    QString m_fileName;
    int m_jobsBegun = 0;
};

} // namespace corvane
