// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WindowKit.h"
#include "report/Reports.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace corvane {

class Dialogs;
class PagePrinter;
class RecordView;
class Shell;

// The gauge use report: every individual gauge whose use count has reached the cut-off in txtUse, page by page on
// the screen (the Reports window) or on the printer. It only reads the register: it takes no lock and stores
// nothing.
class GaugeInspectionReport : public QWidget {
    Q_OBJECT
public:
    enum class Destination { Screen, Printer };

    GaugeInspectionReport(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer,
                          QWidget* parent = nullptr);
    ~GaugeInspectionReport() override;

    // The activation sequence: the view re-opened at the resolved database location; the cut-off back to "10".
    void activate();

    void txtUse_Validate();
    void cmdPrtToScreen_Click();
    void cmdPrtToPrinter_Click();
    void lblHelp_Click();

    void CompileReportDetail(Destination destination);

    // pad(text, w): the text left-aligned in a column of exactly w characters, cut to w when longer.
    static QString pad(const QString& text, int width);
    static QString columnHeading();
    static QString detailLine(const QString& id, const QString& location, const QString& use);

    // The page window of the screen report; null until the first screen report.
    Reports* screenPage() const { return m_screenPage; }

    QLineEdit* txtUse;
    QPushButton* cmdPrtToScreen;
    QPushButton* cmdPrtToPrinter;
    HelpLabel* lblHelp;
    // Invisible: the report source's bound fields.
    QLineEdit* txtGaugeID;
    std::array<QLineEdit*, 6> txtLocation;
    std::array<QLineEdit*, 6> txtThisUse;
    RecordView* datGauges;

private:
    class Pager;
    void PrintHeaderDetail(Reports& page);
    // Every qualifying slot's detail line, in stored order, to line; false when the register could not be read.
    bool readDetail(double cutOff, const std::function<void(const QString&)>& line);
    // The report's pages, headed with the cut-off as typed and today's date.
    void runOnScreen(double cutOff, const QString& cutOffText, const QString& today);
    void runOnPrinter(double cutOff, const QString& cutOffText, const QString& today);

    Shell& m_shell;
    Dialogs& m_dialogs;
    std::unique_ptr<PagePrinter> m_printer;
    QPointer<Reports> m_screenPage;
    bool m_usable = false; // whether the last activation found a register the view could open
};

} // namespace corvane
