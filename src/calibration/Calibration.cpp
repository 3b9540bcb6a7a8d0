// SPDX-License-Identifier: MIT
#include "calibration/Calibration.h"

#include "platform/CsvText.h"
#include "platform/Dialogs.h"
#include "platform/HelpTopics.h"
#include "platform/HomeFiles.h"
#include "platform/LocaleText.h"
#include "platform/PagePrinter.h"
#include "platform/Shell.h"
#include "platform/TextFile.h"
#include "registers/RegisterPrompt.h"
#include "store/RecordView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace corvane {

namespace {

constexpr int kDueWindowDays = 30;
// How long typing in the find field rests before the list is read again.
constexpr int kFindDelayMs = 300;

// The printed line's columns: width in characters, and whether the text stands right.
struct PrintColumn {
    int width;
    bool right;
};
// Each at least as wide as its heading, so the headings print whole.
constexpr PrintColumn kPrintColumns[DueListModel::ColumnCount] = {
    {20, false}, {16, false}, {12, false}, {16, false}, {15, true}, {13, true}, {11, false}, {10, true}, {9, false}};

const CsvTable& dueListCsv() {
    static const CsvTable table{{QStringLiteral("Gauge ID"), QStringLiteral("Gauge Number"), QStringLiteral("Location"),
                                 QStringLiteral("Calibration Date"), QStringLiteral("Interval Months"),
                                 QStringLiteral("Interval Uses"), QStringLiteral("Due Date"),
                                 QStringLiteral("Uses Since Calibration"), QStringLiteral("Status")},
                                {},
                                {}};
    return table;
}

} // namespace

Calibration::Calibration(Shell& shell, Dialogs& dialogs, std::unique_ptr<PagePrinter> printer, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_dialogs(dialogs), m_printer(std::move(printer)) {
    setObjectName(QStringLiteral("Calibration"));
    onActivation(this, [this] { activate(); });
    setWindowTitle(tr("Calibration"));
    setFrame(this, Frame::CloseAndMinimize);

    txtFind = lineField(this, QStringLiteral("txtFind"),
                        tr("Text in the gauge identity, gauge number or location; empty for every gauge"));
    chkDueBefore = new QCheckBox(tr("Due before"), this);
    chkDueBefore->setObjectName(QStringLiteral("chkDueBefore"));
    chkDueBefore->setToolTip(tr("Only the gauges overdue or due before this day"));
    chkDueBefore->setChecked(true);
    datDueBefore = new QDateEdit(QDate::currentDate().addDays(kDueWindowDays), this);
    datDueBefore->setObjectName(QStringLiteral("datDueBefore"));
    datDueBefore->setCalendarPopup(true);
    datDueBefore->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    lblCount = plainLabel(QString(), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    cmdRefresh = commandButton(this, tr("Refresh"), QStringLiteral("cmdRefresh"), tr("Read the list again"));
    cmdPrint = commandButton(this, tr("Print"), QStringLiteral("cmdPrint"), tr("Print the list shown"));
    cmdExport = commandButton(this, tr("Export"), QStringLiteral("cmdExport"),
                              tr("Write the list shown to a comma-separated file"));
    cmdClose = commandButton(this, tr("Close"), QStringLiteral("cmdClose"));
    lblHelp = new HelpLabel(this);

    datGauges = new RecordView(gaugesTable(), this);
    datGauges->setObjectName(QStringLiteral("datGauges"));
    datGauges->setProblemHandler(problemTeller(m_dialogs));

    m_model = new DueListModel(
        [this](const QList<qint64>& sets) {
            Result<QHash<qint64, SetTexts>> texts = readSetTexts(*datGauges, sets);
            if (texts.ok())
                return *texts;
            // Asked while the table paints: the problem is told once, after the painting.
            if (!m_textProblemTold) {
                m_textProblemTold = true;
                QTimer::singleShot(0, this, [this, problem = texts.problem()] { tellProblem(m_dialogs, problem); });
            }
            return QHash<qint64, SetTexts>();
        },
        [this](const PlannedGauge& gauge, const QString& identity, Interval interval, const QString& typed) {
            return storeInterval(gauge, identity, interval, typed);
        },
        this);
    m_model->setDueBefore(datDueBefore->date(), true);

    tblDue = new QTableView(this);
    tblDue->setObjectName(QStringLiteral("tblDue"));
    tblDue->setModel(m_model);
    tblDue->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblDue->setSelectionMode(QAbstractItemView::SingleSelection);
    tblDue->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    tblDue->setWordWrap(false);
    tblDue->verticalHeader()->hide();
    // Every row one height, and columns sized once: a list of hundreds of thousands is never measured row by row.
    tblDue->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblDue->verticalHeader()->setDefaultSectionSize(tblDue->fontMetrics().height() + 6);
    const QFontMetrics metrics = tblDue->fontMetrics();
    for (int c = 0; c < DueListModel::ColumnCount; ++c) {
        const int text = metrics.horizontalAdvance(QString(kPrintColumns[c].width, u'M')) * 2 / 3;
        const int heading =
            metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        tblDue->setColumnWidth(c, std::max(text, heading) + 16);
    }
    tblDue->horizontalHeader()->setStretchLastSection(true);

    // A stored interval takes its gauge to its new place in the order: the table stays where the user was, with
    // the gauge selected if it is still among the rows shown.
    connect(m_model, &DueListModel::intervalStored, this, [this](qint64 set, int slot) {
        showCount();
        if (const std::optional<int> row = m_model->rowOf(set, slot))
            tblDue->selectionModel()->setCurrentIndex(m_model->index(*row, DueListModel::Identity),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTimer::singleShot(0, this, [this, keep = m_keptScroll] { tblDue->verticalScrollBar()->setValue(keep); });
    });

    m_findDelay = new QTimer(this);
    m_findDelay->setSingleShot(true);
    m_findDelay->setInterval(kFindDelayMs);
    connect(m_findDelay, &QTimer::timeout, this, &Calibration::txtFind_Change);
    connect(txtFind, &QLineEdit::textEdited, m_findDelay, qOverload<>(&QTimer::start));
    connect(txtFind, &QLineEdit::returnPressed, this, &Calibration::txtFind_Change);
    connect(chkDueBefore, &QCheckBox::clicked, this, &Calibration::chkDueBefore_Click);
    connect(datDueBefore, &QDateEdit::dateChanged, this, &Calibration::chkDueBefore_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &Calibration::cmdRefresh_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &Calibration::cmdPrint_Click);
    connect(cmdExport, &QPushButton::clicked, this, &Calibration::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &Calibration::cmdClose_Click);
    connect(lblHelp, &HelpLabel::clicked, this, &Calibration::lblHelp_Click);

    auto* filters = new QHBoxLayout;
    filters->addWidget(plainLabel(tr("Find"), this));
    filters->addWidget(txtFind, 1);
    filters->addSpacing(12);
    filters->addWidget(chkDueBefore);
    filters->addWidget(datDueBefore);
    filters->addSpacing(12);
    filters->addWidget(lblCount);
    filters->addStretch();
    auto* commands = new QHBoxLayout;
    commands->addWidget(lblHelp);
    commands->addStretch();
    for (QPushButton* b : {cmdRefresh, cmdPrint, cmdExport, cmdClose})
        commands->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(tblDue, 1);
    layout->addLayout(commands);
    // Wide enough for every column beside the scroll bar, inside the table's frame and the window's margins.
    const QMargins margins = layout->contentsMargins();
    int width = margins.left() + margins.right() + 2 * tblDue->frameWidth() +
                tblDue->verticalScrollBar()->sizeHint().width() + 4;
    for (int c = 0; c < DueListModel::ColumnCount; ++c)
        width += tblDue->columnWidth(c);
    resize(width, 560);
    fitCaption(this);

    setTabOrder(txtFind, chkDueBefore);
    setTabOrder(chkDueBefore, datDueBefore);
    setTabOrder(datDueBefore, tblDue);
    setTabOrder(tblDue, cmdRefresh);
    setTabOrder(cmdRefresh, cmdPrint);
    setTabOrder(cmdPrint, cmdExport);
    setTabOrder(cmdExport, cmdClose);
}

Calibration::~Calibration() {
    dropWidgetActions(this);
}

void Calibration::activate() {
    const HomeFiles home(m_shell.homeFolder());
    // An unusable location is told here, once; the window then lists nothing until the next activation.
    const std::optional<QString> location = prepareHomeRegister(home, m_dialogs);
    m_usable = false;
    if (location) {
        const Result<QString> reference = home.checkedLockReference();
        if (!reference.ok()) {
            m_dialogs.tell(reference.problem().text, tr("Lock Reference"));
        } else {
            datGauges->setThisLock(*reference);
            datGauges->setDatabaseName(*location);
            m_usable = datGauges->Refresh();
        }
    }
    if (!m_usable)
        datGauges->close();
    readList();
}

void Calibration::readList() {
    std::optional<std::pair<qint64, int>> selected;
    if (const QModelIndex current = tblDue->currentIndex(); current.isValid() && current.row() < m_model->shownCount())
        selected = std::pair<qint64, int>(m_model->gauge(current.row()).set, m_model->gauge(current.row()).slot);
    m_textProblemTold = false;
    DueList list;
    const QDate today = QDate::currentDate();
    if (m_usable) {
        Result<DueList> read = readDueList(*datGauges, txtFind->text(), today);
        if (read.ok())
            list = std::move(*read);
        else
            tellProblem(m_dialogs, read.problem());
    }
    m_model->setList(std::move(list), today);
    showCount();
    if (selected) {
        if (const std::optional<int> row = m_model->rowOf(selected->first, selected->second)) {
            tblDue->setCurrentIndex(m_model->index(*row, 0));
            tblDue->scrollTo(m_model->index(*row, 0));
        }
    }
}

void Calibration::showCount() {
    const qsizetype shown = m_model->shownCount();
    const qsizetype all = static_cast<qsizetype>(m_model->list().size());
    const QString gauges = all == 1 ? tr("1 gauge") : tr("%1 gauges").arg(all);
    lblCount->setText(shown == all ? gauges : tr("%1 of %2").arg(shown).arg(gauges));
}

void Calibration::txtFind_Change() {
    m_findDelay->stop();
    readList();
}

void Calibration::chkDueBefore_Click() {
    m_model->setDueBefore(datDueBefore->date(), chkDueBefore->isChecked());
    datDueBefore->setEnabled(chkDueBefore->isChecked());
    showCount();
}

void Calibration::cmdRefresh_Click() {
    m_findDelay->stop();
    if (m_usable && !datGauges->Refresh())
        m_usable = false;
    readList();
}

void Calibration::cmdClose_Click() {
    close();
}

void Calibration::lblHelp_Click() {
    m_shell.showHelpTopic(helptopic::kCalibration);
}

DueListModel::StoredInterval Calibration::storeInterval(const PlannedGauge& gauge, const QString& identity,
                                                        Interval interval, const QString& typed) {
    const bool months = interval == Interval::Months;
    const double largest = months ? kLargestMonths : kLargestUses;
    std::optional<double> value;
    if (!typed.isEmpty()) {
        value = localetext::parseNumber(typed);
        if (!value || !(*value >= 1) || *value > largest || std::floor(*value) != *value) {
            m_dialogs.tell(months ? tr("The interval in months must be a whole number from 1 to %1, or empty for "
                                       "none. Nothing was stored.")
                                        .arg(kLargestMonths)
                                  : tr("The interval in uses must be a whole number from 1 to %1, or empty for "
                                       "none. Nothing was stored.")
                                        .arg(localetext::formatNumber(kLargestUses)),
                           tr("Calibration Interval"));
            return {};
        }
    }
    if (!m_usable)
        return {};
    m_keptScroll = tblDue->verticalScrollBar()->value();
    const Outcome stored = corvane::storeInterval(*datGauges, gauge.set, identity, gauge.slot, interval, value);
    if (!stored.ok()) {
        if (stored.kind == Problem::Kind::RowGone && identity.isEmpty())
            // Its texts were read after it went: there is no identity to name.
            m_dialogs.tell(tr("This gauge's set no longer exists: another workstation has deleted it. Nothing was "
                              "stored."),
                           stored.title);
        else
            tellProblem(m_dialogs, stored.problem());
        // A set gone from the register goes from the list too, once the editor has closed.
        if (stored.kind == Problem::Kind::RowGone)
            QTimer::singleShot(0, this, [this] { readList(); });
        return {};
    }
    return {true, value};
}

void Calibration::cmdPrint_Click() {
    m_findDelay->stop();
    // Across the page: the list's columns at a size that reads well.
    m_printer->setOrientation(PageOrientation::Landscape);
    const Outcome begun = m_printer->begin(tr("Calibration Due List"));
    if (!begun.ok()) {
        m_dialogs.tell(begun.error);
        return;
    }
    QPainter& painter = m_printer->painter();
    const QRectF area = m_printer->pageArea();
    // A fixed-pitch font, smaller only where the page is too narrow for every column.
    int lineWidth = 0;
    for (const PrintColumn& column : kPrintColumns)
        lineWidth += column.width + 1;
    QFont font = fixedFont(QStringLiteral("Courier New"), 9);
    const qreal wide = QFontMetricsF(font, painter.device()).horizontalAdvance(QString(lineWidth, u'M'));
    if (wide > area.width())
        font.setPointSizeF(std::max(5.0, font.pointSizeF() * area.width() / wide));
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const qreal lineHeight = metrics.lineSpacing();
    const qreal charWidth = metrics.horizontalAdvance(u'M');
    const int linesPerPage = std::max(1, static_cast<int>(area.height() / lineHeight) - 3);
    // Each column's text drawn where its column starts (no padding drawn: fewer glyphs, the same page).
    const auto drawLine = [&](qreal y, const std::function<QString(int)>& column) {
        int at = 0;
        for (int c = 0; c < DueListModel::ColumnCount; ++c) {
            const PrintColumn& format = kPrintColumns[c];
            const QString text = column(c).left(format.width);
            if (!text.isEmpty()) {
                const int start = format.right ? at + format.width - static_cast<int>(text.size()) : at;
                painter.drawText(QPointF(area.left() + start * charWidth, y), text);
            }
            at += format.width + 1;
        }
    };
    const QString today = localetext::formatDate(QDate::currentDate());
    QString scope = chkDueBefore->isChecked()
                        ? tr("Overdue or due before %1").arg(localetext::formatDate(datDueBefore->date()))
                        : tr("Every gauge");
    if (!txtFind->text().isEmpty())
        scope += tr(", holding \"%1\"").arg(txtFind->text());

    int page = 0;
    int onPage = linesPerPage;
    QString failure;
    const auto startPage = [&] {
        if (page > 0) {
            if (const Outcome next = m_printer->newPage(); !next.ok()) {
                failure = next.error;
                return false;
            }
        }
        ++page;
        onPage = 0;
        const qreal y = area.top() + metrics.ascent();
        painter.drawText(QPointF(area.left(), y),
                         tr("Calibration Due List   Page %1   %2   %3").arg(QString::number(page), today, scope));
        drawLine(y + lineHeight * 2,
                 [this](int c) { return m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); });
        return true;
    };
    const int rows = static_cast<int>(m_model->shownCount());
    for (int row = 0; row < rows && failure.isEmpty(); ++row) {
        if (onPage == linesPerPage && !startPage())
            break;
        drawLine(area.top() + metrics.ascent() + lineHeight * (3 + onPage),
                 [this, row](int c) { return m_model->text(row, c); });
        ++onPage;
    }
    if (rows == 0)
        startPage();
    const Outcome ended = m_printer->end();
    if (failure.isEmpty() && !ended.ok())
        failure = ended.error;
    if (!failure.isEmpty())
        m_dialogs.tell(failure);
}

void Calibration::cmdExport_Click() {
    m_findDelay->stop();
    const QString fileName = QStringLiteral("CalibrationDue.csv");
    const QString path =
        m_dialogs.openFile(FileRequest{fileName, m_shell.homeFolder(), fileName + u' ', QStringLiteral("*.csv")});
    if (path.isEmpty())
        return;
    const QString title = tr("Calibration Due List");
    // Written beside the old file and put in its place only when whole, as the register transfer does.
    textfile::FileReplacement out(path);
    if (const Outcome opened = out.open(); !opened.ok()) {
        m_dialogs.tell(opened.error, title);
        return;
    }
    CsvText file(dueListCsv());
    constexpr qsizetype kPiece = 256 * 1024;
    QStringList fields;
    const int rows = static_cast<int>(m_model->shownCount());
    for (int row = 0; row < rows; ++row) {
        fields.clear();
        for (int c = 0; c < DueListModel::ColumnCount; ++c)
            fields << m_model->text(row, c);
        file.addRow(fields);
        if (file.bytes().size() >= kPiece)
            out.write(file.takeBytes());
    }
    out.write(file.takeBytes());
    if (const QStringList& held = file.identitiesNotHeld(); !held.isEmpty()) {
        m_dialogs.tell(tr("Nothing was written to \"%1\": the system code page cannot hold some characters of these "
                          "gauges: %2")
                           .arg(QDir::toNativeSeparators(path),
                                held.first(std::min<qsizetype>(10, held.size())).join(QStringLiteral(", "))),
                       title);
        return;
    }
    if (const Outcome written = out.commit(); !written.ok())
        m_dialogs.tell(written.error, title);
}

} // namespace corvane
