// SPDX-License-Identifier: MIT
#include "platform/PagePrinter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::PagePrinter", text);
}

} // namespace

// What both printers share once the QPrinter is set up: the painter on it and the page breaks.
struct PrintJob {
    // The high resolution gives the painter fine device pixels, so text and rules keep their shape
    // on paper and in a PDF.
    explicit PrintJob(const QPrinterInfo& info) : printer(info, QPrinter::HighResolution) {}
    explicit PrintJob() : printer(QPrinter::HighResolution) {}

    // setFullPage(false) puts the painter's origin at the margin, so area() is the printable
    // rectangle inside the margins. A painter that cannot begin is told with the printer's name or
    // PDF file.
    Outcome begin(const QString& jobName) {
        printer.setDocName(jobName);
        printer.setFullPage(false);
        if (!painter.begin(&printer))
            return Outcome::failure(tr("The printer \"%1\" could not start the print job.").arg(where()));
        return Outcome::success();
    }
    Outcome newPage() {
        if (!printer.newPage())
            return Outcome::failure(tr("The printer \"%1\" could not start a new page.").arg(where()));
        return Outcome::success();
    }
    Outcome end() {
        if (!painter.end())
            return Outcome::failure(tr("The printer \"%1\" could not finish the print job.").arg(where()));
        return Outcome::success();
    }
    // In device pixels at the printer's resolution: the coordinates the painter draws in.
    QRectF area() const { return printer.pageLayout().paintRectPixels(printer.resolution()).toRectF(); }
    QString where() const {
        return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    }

    QPrinter printer;
    QPainter painter;
};

QPrinterPagePrinter::QPrinterPagePrinter() = default;

// A job left without end() still has an active painter, which is ended here.
QPrinterPagePrinter::~QPrinterPagePrinter() {
    if (m_job && m_job->painter.isActive())
        m_job->painter.end();
}

// The orientation is set before the painter begins, because beginning starts the first page. A
// failed begin drops the job, so a later begin() starts from nothing.
Outcome QPrinterPagePrinter::start(std::unique_ptr<PrintJob> job, const QString& jobName) {
    m_job = std::move(job);
    m_job->printer.setPageOrientation(orientation() == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
    Outcome begun = m_job->begin(jobName);
    if (!begun.ok())
        m_job.reset();
    return begun;
}

Outcome QPrinterPagePrinter::newPage() {
    return m_job->newPage();
}

// The job is dropped even when ending fails, so each begin() makes its own QPrinter.
Outcome QPrinterPagePrinter::end() {
    Outcome ended = m_job->end();
    m_job.reset();
    return ended;
}

QPainter& QPrinterPagePrinter::painter() {
    return m_job->painter;
}

QRectF QPrinterPagePrinter::pageArea() const {
    return m_job->area();
}

Outcome SystemPagePrinter::begin(const QString& jobName) {
    // With no printer installed QPrinter quietly turns into a PDF printer without a file: ask the print system.
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (QPrinterInfo::availablePrinters().isEmpty() || defaultPrinter.isNull())
        return Outcome::failure(
            tr("There is no printer to print on. Install a printer, make it the default printer and print again."));
    return start(std::make_unique<PrintJob>(defaultPrinter), jobName);
}

PdfPagePrinter::PdfPagePrinter(QString fileName) : m_fileName(std::move(fileName)) {}

Outcome PdfPagePrinter::begin(const QString& jobName) {
    // Every PDF job prints on A4, whatever the system's default paper.
    auto job = std::make_unique<PrintJob>();
    job->printer.setOutputFormat(QPrinter::PdfFormat);
    job->printer.setOutputFileName(m_fileName);
    job->printer.setPageSize(QPageSize(QPageSize::A4));
    // Counted before start(), so a job whose painter could not begin counts as well.
    ++m_jobsBegun;
    return start(std::move(job), jobName);
}

} // namespace corvane
