// SPDX-License-Identifier: MIT
#include "report/GaugeUseReport.h"

#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "platform/Shell.h"
#include "registers/FieldBinding.h"
#include "registers/RegisterPrompt.h"
#include "report/Reports.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kDefaultCutOff = QStringLiteral("10");
// Detail lines on one page, under its column heading.
constexpr int kDetailLinesPerPage = 40;

} // namespace

// Fills a page window line by line and hands each full page to output, with the counters of the report: the page
// counter from 1, the row counter (the page's detail lines plus one) from 1.
class GaugeInspectionReport::Pager {
public:
    // output(pageNumber, last) puts the page out; false stops the run (the rest of the lines are dropped).
    Pager(GaugeInspectionReport& report, Reports& page, QString cutOff, QString today,
          std::function<bool(int, bool)> output)
        : m_report(report), m_page(page), m_cutOff(std::move(cutOff)), m_today(std::move(today)),
          m_output(std::move(output)) {
        m_page.lstReportLines->clear();
        startPage();
    }

    void add(const QString& line) {
        if (m_stopped)
            return;
        m_page.lstReportLines->addItem(line);
        if (++m_row > kDetailLinesPerPage) {
            if (!m_output(m_pageNumber, false)) {
                m_stopped = true;
                return;
            }
            m_page.lstReportLines->clear();
            ++m_pageNumber;
            startPage();
        }
    }

    void finish() {
        if (!m_stopped)
            m_output(m_pageNumber, true);
    }

private:
    void startPage() {
        m_row = 1;
        m_page.lblHeading->setText(tr("Page %1   Gauges with Use Equal or Greater than  %2     %3")
                                       .arg(QString::number(m_pageNumber), m_cutOff, m_today));
        m_report.PrintHeaderDetail(m_page);
    }

    GaugeInspectionReport& m_report;
    Reports& m_page;
    QString m_cutOff;
    QString m_today;
    std::function<bool(int, bool)> m_output;
    int m_pageNumber = 1;
    int m_row = 1;
    bool m_stopped = false;
};

GaugeInspectionReport::GaugeInspectionReport(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer,
                                             QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_printer(std::move(printer)) {
    setObjectName(QStringLiteral("GaugeInspectionReport"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Gauge Inspection Report"));
    setFrame(this, Frame::CloseAndMinimize);

    auto* usesLabel = plainLabel(tr("Number of Uses"), this);
    txtUse = lineField(this, QStringLiteral("txtUse"), tr("Number of uses for report cut off point"));
    cmdPrtToScreen = commandButton(this, tr("Print to Screen"), QStringLiteral("cmdPrtToScreen"));
    cmdPrtToPrinter = commandButton(this, tr("Print to Printer"), QStringLiteral("cmdPrtToPrinter"));
    lblHelp = new HelpLabel(this);

    txtGaugeID = hiddenField(this, QStringLiteral("txtGaugeID"));
    for (int i = 0; i < kGaugeSlots; ++i) {
        txtLocation[i] = hiddenField(this, arrayName("txtLocation", i));
        txtThisUse[i] = hiddenField(this, arrayName("txtThisUse", i));
    }

    auto* cutOff = new QHBoxLayout;
    cutOff->addWidget(usesLabel);
    cutOff->addWidget(txtUse);
    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
    commands->addStretch();
    commands->addWidget(cmdPrtToScreen);
    commands->addWidget(cmdPrtToPrinter);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(cutOff);
    layout->addLayout(commands);
    fitCaption(this);

    // The report source only shows rows: its fields are read-only, so nothing the view could store ever changes.
    datGauges = new RecordView(gaugesTable(), this);
    datGauges->setObjectName(QStringLiteral("datGauges"));
    datGauges->setProblemHandler(problemTeller(m_dialogs));
    txtGaugeID->setReadOnly(true);
    auto* fields = new FieldBinding(*datGauges, this);
    fields->bind(txtGaugeID, gaugesTable().idField);
    for (int i = 0; i < kGaugeSlots; ++i) {
        txtLocation[i]->setReadOnly(true);
        txtThisUse[i]->setReadOnly(true);
        fields->bind(txtLocation[i], gaugeSlotColumn("Loc", i));
        fields->bind(txtThisUse[i], gaugeSlotColumn("Use", i));
    }

    onFocusOut(txtUse, [this] { txtUse_Validate(); });
    connect(cmdPrtToScreen, &QPushButton::clicked, this, &GaugeInspectionReport::cmdPrtToScreen_Click);
    connect(cmdPrtToPrinter, &QPushButton::clicked, this, &GaugeInspectionReport::cmdPrtToPrinter_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &GaugeInspectionReport::lblHelp_Click);
}

GaugeInspectionReport::~GaugeInspectionReport() {
    dropWidgetActions(this);
}

void GaugeInspectionReport::activate() {
    // An unusable location is told here, once; the report then has no rows until the next activation.
    const Result<QString> location = prepareHomeRegister(HomeFiles(m_shell.homeFolder()), m_dialogs);
    m_usable = location.ok();
    if (m_usable) {
        datGauges->setDatabaseName(*location);
        m_usable = datGauges->Refresh();
    } else {
        datGauges->close();
    }
    txtUse->setText(kDefaultCutOff);
}

void GaugeInspectionReport::txtUse_Validate() {
    if (localetext::parseNumber(txtUse->text()))
        return;
    txtUse->setText(kDefaultCutOff);
    m_dialogs.message(Message{tr("Non Numeric data entered 10 Used"), Buttons::Ok, Icon::None, std::nullopt, {}});
}

void GaugeInspectionReport::cmdPrtToScreen_Click() {
    txtUse_Validate();
    CompileReportDetail(Destination::Screen);
}

void GaugeInspectionReport::cmdPrtToPrinter_Click() {
    txtUse_Validate();
    CompileReportDetail(Destination::Printer);
}

void GaugeInspectionReport::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kGaugesReport);
}

QString GaugeInspectionReport::pad(const QString& text, int width) {
    return QString(text + QString(width, u' ')).left(width);
}

QString GaugeInspectionReport::columnHeading() {
    return detailLine(QStringLiteral("GaugeID"), QStringLiteral("Location"), QStringLiteral("Use"));
}

QString GaugeInspectionReport::detailLine(const QString& id, const QString& location, const QString& use) {
    return pad(id, 20) + u' ' + pad(location, 10) + u' ' + pad(use, 10);
}

void GaugeInspectionReport::PrintHeaderDetail(Reports& page) {
    page.lstReportLines->addItem(columnHeading());
}

bool GaugeInspectionReport::readDetail(double cutOff, const std::function<void(const QString&)>& line) {
    if (!m_usable)
        return false;
    if (!datGauges->Refresh())
        return false;
    QStringList columns{gaugesTable().idField};
    for (int i = 0; i < kGaugeSlots; ++i)
        columns << gaugeSlotColumn("Loc", i);
    for (int i = 0; i < kGaugeSlots; ++i)
        columns << gaugeSlotColumn("Use", i);
    // One query for the whole table, rows in stored order, slots 0 to 5 within a row.
    ShownText shown;
    return datGauges->walk(columns, [&](const QVariantList& row) {
        for (int i = 0; i < kGaugeSlots; ++i) {
            const QVariant& use = row.at(1 + kGaugeSlots + i);
            // A count is stored as a number; a text another program stored there counts if it reads as one.
            const std::optional<double> count = use.typeId() == QMetaType::Double
                                                    ? std::optional<double>(use.toDouble())
                                                    : localetext::parseNumber(use.toString());
            if (!count || !(*count + 1 > cutOff))
                continue;
            line(detailLine(row.at(0).toString(), row.at(1 + i).toString(), shown(use)));
        }
    });
}

void GaugeInspectionReport::CompileReportDetail(Destination destination) {
    const QString cutOffText = txtUse->text();
    const double cutOff = localetext::parseNumber(cutOffText).value_or(10.0);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yy"));
    if (destination == Destination::Screen)
        runOnScreen(cutOff, cutOffText, today);
    else
        runOnPrinter(cutOff, cutOffText, today);
}

void GaugeInspectionReport::runOnScreen(double cutOff, const QString& cutOffText, const QString& today) {
    // The lines are read first and the pages shown after: a read left open while the user looks at a page would
    // hold up every other workstation's writes until the user answers.
    QStringList lines;
    readDetail(cutOff, [&lines](const QString& line) { lines << line; });

    if (!m_screenPage)
        m_screenPage = new Reports(this);
    Reports& page = *m_screenPage;
    // Escape, or closing the box or the page window, ends the report at the page shown: a large register makes
    // thousands of pages, and Return is not the only way out.
    Pager pager(*this, page, cutOffText, today, [this, &page](int, bool last) {
        page.showPage();
        if (last)
            return true;
        return m_dialogs.pause(tr("Please press <Ret> to continue"), &page, page.textArea()) == PauseAnswer::Continue;
    });
    for (const QString& line : std::as_const(lines))
        pager.add(line);
    pager.finish();
}

void GaugeInspectionReport::runOnPrinter(double cutOff, const QString& cutOffText, const QString& today) {
    const Outcome begun = m_printer->begin(tr("Gauge Inspection Report"));
    if (!begun.ok()) {
        m_dialogs.tell(begun.problem());
        return;
    }
    // Each page is printed as soon as it is full; the page window is never shown.
    Reports page(this);
    Outcome failure;
    Pager pager(*this, page, cutOffText, today, [this, &page, &failure](int pageNumber, bool) {
        if (pageNumber > 1) {
            const Outcome next = m_printer->newPage();
            if (!next.ok()) {
                failure = next;
                return false;
            }
        }
        page.paintPage(m_printer->painter(), m_printer->pageArea());
        return true;
    });
    readDetail(cutOff, [&pager](const QString& line) { pager.add(line); });
    pager.finish();
    const Outcome ended = m_printer->end();
    if (failure.ok() && !ended.ok())
        failure = ended;
    if (!failure.ok())
        m_dialogs.tell(failure.problem());
}

} // namespace corvane
