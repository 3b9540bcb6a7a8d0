// SPDX-License-Identifier: MIT
#pragma once

#include "history/HistoryModel.h"
#include "platform/ListWindow.h"
#include "platform/WindowKit.h"
#include "records/HistoryQuery.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace corvane {

class Dialogs;
class PagePrinter;
class RecordView;
class Shell;

// The history of stored changes of gauge sets and jigs, newest first: who changed, used, added or deleted what and
// when, filtered by identity, table, field, clock number, gauge reference and time span; "who used this gauge since
// its last calibration" and "which gauges did this clock number use between these days" are two filters of it.
// Printed and exported. It only reads: no lock is taken and nothing is written to the register.
class ChangeHistory : public QWidget {
    Q_OBJECT
public:
    // shownIdentities gives the identities the register windows show now: they are offered first in the identity
    // list.
    ChangeHistory(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer,
                  std::function<QStringList()> shownIdentities, QWidget* parent = nullptr);
    ~ChangeHistory() override;

    // The activation sequence: the register opened at the resolved location, the identity list offered again and
    // the entries read again (the entry selected stays selected).
    void activate();

    // The filter as the controls set it.
    HistoryFilter filter() const;

    void cboIdentity_Change();
    void filter_Change();
    void chkFrom_Click();
    void chkTo_Click();
    void cmdRefresh_Click();
    void cmdPrint_Click();
    void cmdExport_Click();
    void cmdClose_Click();
    void lblHelp_Click();

    QComboBox* cboIdentity;
    QComboBox* cboTable;
    QComboBox* cboField;
    QLineEdit* txtClockNo;
    QLineEdit* txtGaugeRef;
    QCheckBox* chkUsesOnly;
    QCheckBox* chkSinceCalibration;
    QCheckBox* chkFrom;
    QDateEdit* datFrom;
    QCheckBox* chkTo;
    QDateEdit* datTo;
    QLabel* lblCount;
    QTableView* tblHistory;
    QPushButton* cmdRefresh;
    QPushButton* cmdPrint;
    QPushButton* cmdExport;
    QPushButton* cmdClose;
    HelpLabel* lblHelp;
    // Invisible: the view over the History table the entries are read through.
    RecordView* datHistory;

    HistoryModel& model() { return *m_model; }

private:
    // The constructor's steps: the filters and commands, the view with the list's model and table, the handlers,
    // and the layout with its tab order.
    void makeControls();
    void makeList();
    void connectControls();
    void layOut();
    // Reads the first page with the filter as the controls set it. With keepSelection the entry selected stays
    // selected where it is still among the entries (pages are read up to it, as far as were shown before).
    void readList(bool keepSelection = false);
    void fillIdentities();
    void showCount();
    // What the filter picks, in words: the printed pages' heading.
    QString filterText() const;
    QString calibrationText() const;
    // Every entry the filter picks, each made into a line by texts: what Print and Export write.
    ListLines pickedLines(const std::function<void(const HistoryEntry&, QStringList&)>& texts) const;

    Shell& m_shell;
    Dialogs& m_dialogs;
    std::unique_ptr<PagePrinter> m_printer;
    std::function<QStringList()> m_shownIdentities;
    HistoryModel* m_model;
    QTimer* m_filterDelay;
    bool m_usable = false;
    bool m_pageProblemTold = false;
    // The filter read last, made ready; nothing while the register cannot be read.
    std::optional<HistoryQuery> m_query;
    std::optional<HistoryFilter> m_applied;
};

} // namespace corvane
