// SPDX-License-Identifier: MIT
// The Gauges window driven as a user drives it, on a real register file, with two workstations for the locks.
#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "gauges/Gauges.h"
#include "platform/LocaleText.h"
#include "records/DueList.h"
#include "records/RecordView.h"
#include "store/Register.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RawDb;
using corvane::test::RegisterFile;
using corvane::test::RegisterStation;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;
using corvane::test::Workstation;

namespace {

struct Station : RegisterStation<Gauges> {
    using RegisterStation::RegisterStation;
    // Moves the focus away from the field being edited, as a user tabbing out of it.
    void leave(QLineEdit* field) {
        // Focus is set first so that the Tab leaves this very field. The focus-out is what runs a
        // field's check, and, for an emptied date field, its save.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
    }
};

QString heldText(const QString& ref) {
    // The held message as the window words it, trailing blank included; tests compare it whole.
    return QStringLiteral("Record In Use by ") + ref + QStringLiteral(" Please try Later ");
}

QString iso(const QDate& date) {
    // The form the register stores dates in, as the tests read them back through
    // RegisterFile::value().toString().
    return date.toString(Qt::ISODate);
}

// Gauge set G-1 with gauge M10 in slot 1, used 7 times and out with clock number 4711, and these values besides
// (a calibration plan).
void addPlannedSet(RegisterFile& db, const QVariantMap& values) {
    // The given values are inserted over these defaults, so a plan may replace Use1 or add
    // CalDate1, UseAtCal1 or interval columns. The use count of 7 is what the overdue and
    // calibration tests expect to become 8, or to be recorded at calibration.
    QVariantMap row{{QStringLiteral("GaugeID"), QStringLiteral("G-1")},
                    {QStringLiteral("GaugeNo1"), QStringLiteral("M10")},
                    {QStringLiteral("Use1"), 7},
                    {QStringLiteral("ClockNo1"), QStringLiteral("4711")}};
    row.insert(values);
    db.addRow(row);
}

} // namespace

// Each slot named *_data supplies the rows of the slot with the same name. That slot then runs
// once per row, with init and cleanup around each run.
class TestGauges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window_hasItsCaptionsNamesAndTips();
    void layout_columnsStandUnderTheirHeadingWords_data();
    void layout_columnsStandUnderTheirHeadingWords();
    void layout_identityListTakesTheFieldsPlaceAndShowsTheStartOfLongIdentities();
    void identityList_escapeBringsBackTheFieldWithTheShownIdentity_data();
    void identityList_escapeBringsBackTheFieldWithTheShownIdentity();
    void keyboard_tabGoesFromIdentityThroughSlotsRowByRowToButtons();
    void activation_showsFirstSetWithZerosThatAreStored();
    void choosing_opensAndStampsTheSet();
    void choosing_setHeldByOtherKeepsShownSet();
    void addFind_newIdentityIsAddedAndStamped();
    void newerRegister_toldOnceInItsOwnWords();
    void addFind_cancelOpensNothing();
    void addFind_blanksAroundTheIdentityAreDropped();
    void updateList_showsFirstSetWithoutZeros();
    void unheldShownSet_neverOverwritesNewerValuesOfAnotherWorkstation();
    void heldElsewhere_fieldsTakeNoInputAndSayByWhom();
    void delete_cancelMovesToFirstFreeSet();
    void delete_okRemovesShownSetAndShowsNextFreeOneWithoutZeros();
    void delete_refusedWhenAnotherWorkstationHoldsIt();
    void delete_allInUseClosesWindow();
    void increment_data();
    void increment();
    void increment_validatesUseFieldFirst_data();
    void increment_validatesUseFieldFirst();
    void increment_atTheLargestCountIsToldAndCountsNothing();
    void useField_notACountIsToldAndTheFieldKeepsItsValue_data();
    void useField_notACountIsToldAndTheFieldKeepsItsValue();
    void clockField_clickEmptiesIt();
    void dateField_clickStampsTodayOnlyWithReference();
    void dateField_emptiedIsStoredAsNullAtOnce();
    void dateField_emptiedGoesInTheSaveOfTheOtherChanges_refusedWithThem();
    void dateField_unreadableIsToldAndTheFieldKeepsItsValue_data();
    void dateField_unreadableIsToldAndTheFieldKeepsItsValue();
    void checkedFields_windowGoesAwayWithFocusInOne_data();
    void checkedFields_windowGoesAwayWithFocusInOne();
    void dateField_validDateIsStoredWithRow_data();
    void dateField_validDateIsStoredWithRow();
    void calibration_recordsTheUseCountShown_data();
    void calibration_recordsTheUseCountShown();
    void calibration_dateClearedRecordsNoUseCount_data();
    void calibration_dateClearedRecordsNoUseCount();
    void increment_overdueGaugeAsksFirst_data();
    void increment_overdueGaugeAsksFirst();
    void increment_overdueGaugeJustCalibrated_countsWithoutAsking_data();
    void increment_overdueGaugeJustCalibrated_countsWithoutAsking();
    void plan_storedOnlyWhileNoOtherWorkstationHoldsTheSet();
    void close_releasesStampAndEnablesTitle();
    void windowSystemClose_actsAsClose();
    void missingRegister_askedBeforeCreating();
    void unusableRegister_commandsSayWhyBeforeAskingAnything_data();
    void unusableRegister_commandsSayWhyBeforeAskingAnything();
    void lockReference_longerThanThreeIsToldAndNeverStamped_data();
    void lockReference_longerThanThreeIsToldAndNeverStamped();
    void identity_clearedIsRefusedAndTheSetKeepsItsIdentity();
    void locationChanged_storesShownSetAndLetsStampGoInOldRegister();
    void helpLabel_asksForGaugesTopic();
    void history_keepsEachChangeTheWindowStores();
    void history_givenUpDateKeepsTheStampsPlace();

private:
    // The shared home holds the register of a file run. Both are made anew for every test function
    // and every data row.
    std::unique_ptr<TestHome> m_shared;
    QString m_db;
};

// Every test starts from an empty register, so stored order is the order in which the test adds
// rows.
void TestGauges::init() {
    m_shared = std::make_unique<TestHome>();
    // A register file, or a register on the test server when the run has one.
    m_db = corvane::test::newRegister(*m_shared);
}

void TestGauges::cleanup() {
    // Windows a test left open are closed before the home folder, and any register file in it, is
    // removed.
    QApplication::closeAllWindows();
    m_shared.reset();
}

// The heading text is compared letter for letter because the layout test places each column under
// a word of it.
void TestGauges::window_hasItsCaptionsNamesAndTips() {
    Station a(QStringLiteral("A"), m_db);
    Gauges& w = *a.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Gauges"));
    // The window offers no close button in its title bar. windowSystemClose_actsAsClose shows that
    // a close from elsewhere still acts as Close.
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblHeading"))->text(),
             QStringLiteral("Gauge No           Location                Calibration Date    Use            Clock No"));
    QCOMPARE(w.txtGaugeID->toolTip(), QStringLiteral("Gauge ID, click to display list"));
    QCOMPARE(w.comGauges->toolTip(), QStringLiteral("Gauge ID, click to display list"));
    const QList<QPair<QString, QString>> tips = {
        {"txtGaugeNo(%1)", "Individual Gauge Reference"},
        {"txtLocation(%1)", "Individual Gauge Location"},
        {"txtCalibrationDate(%1)", "Individual Gauge Calibration Date"},
        {"txtUse(%1)", "Individual Gauge Use"},
        {"txtClockNo(%1)", "Individual Gauge Current User ID"},
        {"cmdIncrement(%1)", "Individual Gauge increment use by 1 sets asteresk against clock number to prevent "
                             "further increments"},
    };
    // The controls of each slot are named with the slot index in brackets, e.g. "txtUse(0)" for
    // the first slot.
    for (int i = 0; i < Gauges::kSlots; ++i) {
        for (const auto& [name, tip] : tips) {
            QWidget* control = w.findChild<QWidget*>(name.arg(i));
            QVERIFY2(control, qPrintable(name.arg(i)));
            QCOMPARE(control->toolTip(), tip);
        }
    }
    const QList<QPair<QString, QString>> buttons = {{"cmdUpdateList", "Update List"},
                                                    {"cmdAddFind", "Add Find"},
                                                    {"cmdDelete", "Delete"},
                                                    {"cmdClose", "Close"},
                                                    {"cmdOutputToFile", "Transfer Data"},
                                                    {"cmdIncrement(0)", "Increment use"}};
    // Of the increment buttons, only slot 0's caption is checked here.
    for (const auto& [name, text] : buttons)
        QCOMPARE(w.findChild<QPushButton*>(name)->text(), text);
    QCOMPARE(w.cmdAddFind->toolTip(), QStringLiteral("Add new Gauge Identity of find existing"));
    QCOMPARE(w.cmdDelete->toolTip(), QStringLiteral("Delete Current Record"));
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblHelp")));
}

void TestGauges::layout_columnsStandUnderTheirHeadingWords_data() {
    // 1.6 times the system point size stands in for a user with a larger font.
    QTest::addColumn<qreal>("fontScale");
    QTest::newRow("default font") << 1.0;
    QTest::newRow("larger font") << 1.6;
}

void TestGauges::layout_columnsStandUnderTheirHeadingWords() {
    QFETCH(qreal, fontScale);
    const QFont systemFont = QApplication::font();
    QFont font = systemFont;
    font.setPointSizeF(systemFont.pointSizeF() * fontScale);
    // The window is made while the larger font is the application's. The system font is put back
    // at once so later tests are not built with it.
    QApplication::setFont(font);
    Station a(QStringLiteral("A"), m_db);
    QApplication::setFont(systemFont);
    a.open();
    Gauges& w = *a.window;
    const QLabel* heading = w.lblHeading;
    const QString text = heading->text();
    const QFontMetricsF metrics(heading->font());
    // leftOf maps a control's origin into window coordinates, because the fields and the heading
    // have different parents. rowStep is the vertical distance between the first two rows.
    const auto leftOf = [&w](const QWidget* control) { return control->mapTo(&w, QPoint(0, 0)).x(); };
    const auto rowStep = [&w] { return w.txtGaugeNo[1]->y() - w.txtGaugeNo[0]->y(); };
    const int naturalStep = rowStep();

    // Checked at the natural size and at 500 by 400 pixels more, so that extra room is seen not to
    // move the columns off their words or spread the rows.
    for (const QSize grow : {QSize(0, 0), QSize(500, 400)}) {
        w.resize(w.sizeHint() + grow);
        w.layout()->activate();
        const QList<QPair<QString, std::array<QLineEdit*, Gauges::kSlots>*>> columns = {
            {QStringLiteral("Gauge No"), &w.txtGaugeNo},
            {QStringLiteral("Location"), &w.txtLocation},
            {QStringLiteral("Calibration Date"), &w.txtCalibrationDate},
            {QStringLiteral("Use"), &w.txtUse},
            {QStringLiteral("Clock No"), &w.txtClockNo}};
        for (const auto& [word, fields] : columns) {
            // A word's left edge is the heading's left plus the width of the heading text before
            // the word, measured in the heading's own font. Every field of that column must start
            // within 3 pixels of it.
            const int wordLeft = leftOf(heading) + qRound(metrics.horizontalAdvance(text.left(text.indexOf(word))));
            for (QLineEdit* field : *fields) {
                QVERIFY2(qAbs(leftOf(field) - wordLeft) <= 3,
                         qPrintable(QStringLiteral("%1 at %2, its word at %3 (window %4x%5)")
                                        .arg(field->objectName())
                                        .arg(leftOf(field))
                                        .arg(wordLeft)
                                        .arg(w.width())
                                        .arg(w.height())));
            }
        }
        // Each field ends before the next column begins; extra room never spreads the rows.
        for (int i = 0; i < Gauges::kSlots; ++i) {
            // Of the neighbouring columns, Gauge No before Location and Calibration Date before
            // Use are checked for overlap. The rows must keep the step they had at the natural
            // size.
            QVERIFY(leftOf(w.txtLocation[i]) >= leftOf(w.txtGaugeNo[i]) + w.txtGaugeNo[i]->width());
            QVERIFY(leftOf(w.txtUse[i]) >= leftOf(w.txtCalibrationDate[i]) + w.txtCalibrationDate[i]->width());
            if (i + 1 < Gauges::kSlots)
                QCOMPARE(w.txtGaugeNo[i + 1]->y() - w.txtGaugeNo[i]->y(), naturalStep);
        }
    }
}

// The list shown on a click takes exactly the field's geometry, leaving the window's size and the
// buttons where they were. ElideRight cuts a long identity at its end, so its start stays
// readable.
void TestGauges::layout_identityListTakesTheFieldsPlaceAndShowsTheStartOfLongIdentities() {
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    const QRect field = w.txtGaugeID->geometry();
    const QSize window = w.size();
    const QPoint label = w.findChild<QPushButton*>(QStringLiteral("cmdUpdateList"))->pos();
    QTest::mouseClick(w.txtGaugeID, Qt::LeftButton);
    QVERIFY(w.comGauges->isVisible());
    QCOMPARE(w.comGauges->geometry(), field);
    QCOMPARE(w.size(), window);
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("cmdUpdateList"))->pos(), label);
    QCOMPARE(w.comGauges->view()->textElideMode(), Qt::ElideRight);
    QVERIFY(captionWidth(w.windowTitle()) <= w.width());
}

void TestGauges::identityList_escapeBringsBackTheFieldWithTheShownIdentity_data() {
    QTest::addColumn<bool>("dropDownOpen");
    QTest::newRow("in the list") << false;
    QTest::newRow("in its drop-down") << true;
}

// Escape, pressed in the list or in its open drop-down, hides both and brings back the field with
// the set still shown. The stamp on G-2 stays, as nothing new was chosen.
void TestGauges::identityList_escapeBringsBackTheFieldWithTheShownIdentity() {
    QFETCH(bool, dropDownOpen);
    RegisterFile db(m_db);
    db.addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    a.choose(QStringLiteral("G-2"));
    QTest::mouseClick(w.txtGaugeID, Qt::LeftButton);
    QVERIFY(w.comGauges->isVisible());
    QWidget* pressedIn = w.comGauges;
    if (dropDownOpen) {
        w.comGauges->showPopup();
        QVERIFY(w.comGauges->view()->isVisible());
        pressedIn = w.comGauges->view();
    } else {
        // The keys go to the list once it shows.
        QCOMPARE(QApplication::focusWidget()->window(), &w);
        QVERIFY(w.comGauges->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.comGauges);
        pressedIn = QApplication::focusWidget();
    }
    QTest::keyClick(pressedIn, Qt::Key_Escape);
    QVERIFY(!w.comGauges->isVisible());
    QVERIFY(!w.comGauges->view()->isVisible());
    QVERIFY(w.txtGaugeID->isVisible());
    QCOMPARE(w.txtGaugeID->text(), QStringLiteral("G-2"));
    QCOMPARE(db.lockOf(QStringLiteral("G-2")), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// The expected order is the identity, then each slot's five fields and its button, then the five
// buttons: 1 + 6 × kSlots + 5 stops in all.
void TestGauges::keyboard_tabGoesFromIdentityThroughSlotsRowByRowToButtons() {
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    // Key clicks move the focus only within the active window, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QStringList expected{QStringLiteral("txtGaugeID")};
    for (int i = 0; i < Gauges::kSlots; ++i) {
        for (const char* name :
             {"txtGaugeNo", "txtLocation", "txtCalibrationDate", "txtUse", "txtClockNo", "cmdIncrement"})
            expected << arrayName(name, i);
    }
    expected << QStringLiteral("cmdUpdateList") << QStringLiteral("cmdAddFind") << QStringLiteral("cmdDelete")
             << QStringLiteral("cmdClose") << QStringLiteral("cmdOutputToFile");

    w.txtGaugeID->setFocus();
    QStringList visited;
    // One Tab per expected stop, recording where the focus is before each press. The last press
    // wraps back to the identity.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected);
    // Round again to the identity, and back from it to the last button.
    QCOMPARE(QApplication::focusWidget(), w.txtGaugeID);
    // Backtab from the identity goes to the last button, closing the round.
    QTest::keyClick(w.txtGaugeID, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.cmdOutputToFile);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// The list is in identity order, but activation shows the first set in stored order, here G-2. Its
// empty use fields show 0 and are written to the register at once.
void TestGauges::activation_showsFirstSetWithZerosThatAreStored() {
    RegisterFile db(m_db);
    // G-2 is stored first, with only a gauge reference; G-1 has a use count of 4 in slot 1.
    db.addGaugeSet(QStringLiteral("G-2"), QStringLiteral("M12"));
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 4);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    // The first set in stored order, with zeros in its empty use fields.
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-2"));
    for (QLineEdit* use : a.window->txtUse)
        QCOMPARE(use->text(), QStringLiteral("0"));
    QCOMPARE(a.listed(), (QStringList{"G-1", "G-2"}));
    QCOMPARE(a.window->txtThisLock->text(), QStringLiteral("A"));
    // The zeros are stored at once, into the fields that still hold nothing.
    QVERIFY(!db.isNull(QStringLiteral("G-2"), QStringLiteral("Use1")));
    // Stored as the number zero, not as null or an empty text.
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Use1")).toDouble(), 0.0);
    // Choosing G-1 shows its stored 4 in slot 1 and zeros in its empty slots.
    a.choose(QStringLiteral("G-1"));
    // The zeros reached every slot of G-2, Use6 being the last.
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Use6")).toDouble(), 0.0);
    QCOMPARE(a.window->txtUse[0]->text(), QStringLiteral("4"));
    QCOMPARE(a.window->txtUse[1]->text(), QStringLiteral("0"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Choosing stamps the chosen set with this workstation's lock reference, A, and clears the stamp
// of the set it leaves. A workstation therefore holds one set at a time.
void TestGauges::choosing_opensAndStampsTheSet() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-2"));
    QVERIFY(a.window->txtGaugeID->isVisible());
    QVERIFY(!a.window->comGauges->isVisible());
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-2"));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    // Choosing another set lets the first go.
    a.choose(QStringLiteral("G-1"));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QString());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// B holds G-2. A, on G-1, tries to choose G-2 and is told who holds it. Nothing moves: A keeps G-1
// and its stamp, and B's stamp stays.
void TestGauges::choosing_setHeldByOtherKeepsShownSet() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    Station b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-2"));
    a.open();
    a.choose(QStringLiteral("G-1"));
    // Queued before the choice, because the held message comes during it. An unanswered box would
    // fail the test.
    a.dialogs.answerOk();
    a.choose(QStringLiteral("G-2"));
    const Message told = a.dialogs.lastMessage();
    // Compared whole, trailing blank included, with the Record Lock title and the exclamation
    // icon.
    QCOMPARE(told.text, heldText(QStringLiteral("B")));
    QCOMPARE(told.title, QStringLiteral("Record Lock"));
    QCOMPARE(told.icon, Icon::Exclamation);
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-1"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("B"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    CORVANE_VERIFY_DIALOGS(b.dialogs);
}

// A register this version cannot open is told as that, at activation and by each command that would read it; never
// as a register without a location.
void TestGauges::newerRegister_toldOnceInItsOwnWords() {
    CORVANE_FILE_ONLY();
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(registerVersion() + 1));
    Station a(QStringLiteral("A"), m_db);
    a.dialogs.answerOk();
    // Activation tells once, using the one queued answer. CORVANE_VERIFY_DIALOGS right after it
    // proves the answer was used.
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    // Update List is clicked with no answer queued, so any box it showed would fail the test: it
    // tells nothing.
    a.window->cmdUpdateList->click();
    a.dialogs.answerOk();
    a.window->cmdAddFind->click();
    // Close is also clicked unanswered. Two boxes in all, both naming the newer version.
    a.window->cmdClose->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.shown().size(), 2);
    for (const auto& told : a.dialogs.shown())
        QVERIFY2(told.message.text.contains(QLatin1String("newer version")), qPrintable(told.message.text));
}

// Add Find asks for an identity through the input box, adds a row for a new one, stamps it and
// shows it.
void TestGauges::addFind_newIdentityIsAddedAndStamped() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    // Queued before the click, since the input box opens inside it.
    a.dialogs.answerInput(QStringLiteral("G-9"));
    QTest::mouseClick(a.window->cmdAddFind, Qt::LeftButton);
    // A reference into shown(), valid until the next prompt; the input box is the last thing
    // shown.
    const auto& asked = a.dialogs.shown().last();
    QCOMPARE(asked.prompt, QStringLiteral("Please Enter Gauge ID Reference to Add or Find."));
    QCOMPARE(asked.title, QStringLiteral("Gauge ID Reference Add/Find"));
    QCOMPARE(asked.defaultText, QString());
    // The new identity added exactly one row.
    QCOMPARE(db.count(), 2);
    QCOMPARE(db.value(QStringLiteral("G-9"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    // The window shows the set added, which it holds; it is listed only after "Update List".
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-9"));
    a.type(a.window->txtLocation[0], QStringLiteral("Bay 9"));
    // save() stores the typed location in G-9's row only; G-1 keeps the Bay 1 that addGaugeSet
    // gave it.
    a.window->display->save();
    QCOMPARE(db.value(QStringLiteral("G-9"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 9"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 1"));
    // The list still holds what it was filled with earlier; Update List reads the register again.
    QCOMPARE(a.listed(), QStringList{"G-1"});
    QTest::mouseClick(a.window->cmdUpdateList, Qt::LeftButton);
    QCOMPARE(a.listed(), (QStringList{"G-1", "G-9"}));
    // An identity in other letter case finds the same set.
    a.dialogs.answerInput(QStringLiteral("g-9"));
    a.window->cmdAddFind->click();
    // No third row is added, and the stored spelling G-9 is the one shown.
    QCOMPARE(db.count(), 2);
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-9"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// An empty answer, as from Cancel, adds no row and leaves the window on G-2, still stamped by A.
void TestGauges::addFind_cancelOpensNothing() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-2"));
    a.dialogs.answerInput(QString());
    a.window->cmdAddFind->click();
    QCOMPARE(db.count(), 2);
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-2"));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Identities typed into Add Find lose the blanks around them. Identities stored with blanks by
// other means stay as they are and stay reachable.
void TestGauges::addFind_blanksAroundTheIdentityAreDropped() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    // Stored with blanks around it (by another program, or before "Add Find" dropped them).
    db.addGaugeSet(QStringLiteral(" G-7 "));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    const auto addFind = [&a](const QString& answer) {
        a.dialogs.answerInput(answer);
        a.window->cmdAddFind->click();
    };
    // The existing set is found, not another added that the list could not tell from it.
    addFind(QStringLiteral(" g-1 "));
    // " g-1 ", with its blanks dropped and its letter case ignored, found G-1 and stamped it.
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-1"));
    QCOMPARE(db.lockOf(QStringLiteral("G-1")), QStringLiteral("A"));
    // A new one is stored without them; blanks alone are no identity, like Cancel.
    addFind(QStringLiteral("  G-9\t"));
    addFind(QStringLiteral("   "));
    // identities() shows stored order and spelling: G-9 without its blanks and tab, and no row for
    // the blanks-only answer.
    QCOMPARE(db.identities(), (QStringList{"G-1", " G-7 ", "G-9"}));
    QCOMPARE(db.lockOf(QStringLiteral("G-9")), QStringLiteral("A"));
    // The set stored with blanks is still reached through the list, as it is stored.
    a.window->cmdUpdateList->click();
    // The list entry is the stored text " G-7 ", blanks and all, and choosing it stamps that row.
    a.choose(QStringLiteral(" G-7 "));
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral(" G-7 "));
    QCOMPARE(db.lockOf(QStringLiteral(" G-7 ")), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Update List shows the first set in stored order, and, unlike activation, shows a nulled use
// field as empty rather than as zero.
void TestGauges::updateList_showsFirstSetWithoutZeros() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-2")); // stores the zeros of G-1, shown at activation
    // Use1 of G-1 is set back to null from outside, on RawDb's own connection. Only what Update
    // List then shows can tell whether it fills in zeros.
    db.exec(QStringLiteral("UPDATE Gauges SET Use1 = NULL WHERE GaugeID = 'G-1'"));
    QTest::mouseClick(a.window->cmdUpdateList, Qt::LeftButton);
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-1"));
    QCOMPARE(a.window->txtUse[0]->text(), QString());
    // The stamp stays on the set this workstation opened.
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// A edits G-1 without holding it while B changes the same row. When A's pending change is stored,
// the window finds the row changed and refuses, keeping B's values.
void TestGauges::unheldShownSet_neverOverwritesNewerValuesOfAnotherWorkstation() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    Station b(QStringLiteral("B"), m_db);
    // A shows G-1 after activation without holding it, and begins to edit it.
    a.open();
    a.type(a.window->txtLocation[0], QStringLiteral("Bay A"));
    // B opens G-1, counts a use and moves it, then lets it go.
    b.open();
    b.choose(QStringLiteral("G-1"));
    // setText changes the field without focus events. "Increment use" on slot 2 counts from the 0
    // that A's activation stored in Use2, giving 1 and marking the clock number as *4711.
    b.window->txtClockNo[1]->setText(QStringLiteral("4711"));
    b.window->cmdIncrement[1]->click();
    b.type(b.window->txtLocation[0], QStringLiteral("Bay B"));
    // Close stores B's changes and releases G-1.
    b.window->cmdClose->click();
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use2")).toDouble(), 1.0);

    // Coming back to A stores what A changed: A's older view of G-1 is not written over B's. A is told, and B's
    // values stay.
    a.dialogs.answerOk();
    // Making A active runs its activation, which tries to store A's pending location first.
    QApplication::setActiveWindow(a.window.get());
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Record Changed"));
    QVERIFY(a.dialogs.lastMessage().text.contains(QStringLiteral("G-1")));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay B"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use2")).toDouble(), 1.0);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("ClockNo2")).toString(), QStringLiteral("*4711"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    CORVANE_VERIFY_DIALOGS(b.dialogs);
}

// B holds G-1 and A shows it: every field of A is read-only, and a label names the holder. The
// state is worked out again whenever the shown set changes.
void TestGauges::heldElsewhere_fieldsTakeNoInputAndSayByWhom() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 7, QStringLiteral("4711"));
    db.addGaugeSet(QStringLiteral("G-2"), QStringLiteral("M12"));
    // Every row gets this date, so G-1 shows a date that a click would otherwise replace.
    db.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2020-01-31'"));
    Station a(QStringLiteral("A"), m_db);
    Station b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-1"));
    // A's activation shows G-1, the first set, which B holds.
    a.open();
    Gauges& w = *a.window;
    const auto* heldBy = w.findChild<QLabel*>(QStringLiteral("lblHeldBy"));
    QVERIFY(heldBy);
    // heldShown checks the label, the identity field and every slot field against one state.
    const auto heldShown = [&](bool held) {
        QCOMPARE(heldBy->isVisible(), held);
        if (held)
            QCOMPARE(heldBy->text(), QStringLiteral("Held by B"));
        QCOMPARE(w.txtGaugeID->isReadOnly(), held);
        for (int i = 0; i < Gauges::kSlots; ++i) {
            for (QLineEdit* field :
                 {w.txtGaugeNo[i], w.txtLocation[i], w.txtCalibrationDate[i], w.txtUse[i], w.txtClockNo[i]})
                QVERIFY2(field->isReadOnly() == held, qPrintable(field->objectName()));
        }
    };
    heldShown(true);
    // Typing, the date and clock number clicks and "Increment use" change nothing there.
    a.type(w.txtLocation[0], QStringLiteral("Bay 9"));
    QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    QTest::mouseClick(w.txtClockNo[0], Qt::LeftButton);
    QTest::mouseClick(w.cmdIncrement[0], Qt::LeftButton);
    QCOMPARE(w.txtLocation[0]->text(), QStringLiteral("Bay 1"));
    QCOMPARE(w.txtCalibrationDate[0]->text(), localetext::formatDate(QDate(2020, 1, 31)));
    QCOMPARE(w.txtClockNo[0]->text(), QStringLiteral("4711"));
    QCOMPARE(w.txtUse[0]->text(), QStringLiteral("7"));
    // None of the gestures left a change pending.
    QVERIFY(!w.datGauges->hasPendingChanges());

    // It follows the shown set: a set opened here, a refused opening (the set shown stays), "Update List".
    a.choose(QStringLiteral("G-2"));
    heldShown(false);
    a.dialogs.answerOk();
    // The refused choice shows Record Lock. The window stays on G-2, which no other workstation
    // holds.
    a.choose(QStringLiteral("G-1"));
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Record Lock"));
    QCOMPARE(w.txtGaugeID->text(), QStringLiteral("G-2"));
    heldShown(false);
    // Update List goes back to G-1, the first set, which B still holds.
    w.cmdUpdateList->click();
    QCOMPARE(w.txtGaugeID->text(), QStringLiteral("G-1"));
    heldShown(true);
    // B lets it go: A's next activation reads it free.
    QApplication::setActiveWindow(b.window.get());
    b.window->cmdClose->click();
    QApplication::setActiveWindow(a.window.get());
    QCOMPARE(w.txtGaugeID->text(), QStringLiteral("G-1"));
    heldShown(false);
    // A's attempts stored nothing: location, clock number and count are as they were added.
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 1"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("ClockNo1")).toString(), QStringLiteral("4711"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), 7.0);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    CORVANE_VERIFY_DIALOGS(b.dialogs);
}

// Delete asks first, with OK and Cancel. Cancel deletes nothing but moves the window to the first
// unstamped set, passing over this workstation's own stamp on G-1.
void TestGauges::delete_cancelMovesToFirstFreeSet() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    db.addGaugeSet(QStringLiteral("G-3"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    a.dialogs.answer(Answer::Cancel);
    QTest::mouseClick(a.window->cmdDelete, Qt::LeftButton);
    const Message asked = a.dialogs.shown().first().message;
    QCOMPARE(asked.text, QStringLiteral("Do you really want to Delete this Record"));
    QCOMPARE(asked.title, QStringLiteral("Delete Record"));
    QCOMPARE(asked.buttons, Buttons::OkCancel);
    QCOMPARE(db.count(), 3);
    // G-1 is held by this workstation itself, so the first free set is G-2.
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-2"));
    // The set moved to is stamped.
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// OK deletes G-1 and shows G-2. G-2's null use fields show empty, not as zeros.
void TestGauges::delete_okRemovesShownSetAndShowsNextFreeOneWithoutZeros() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), {}, 5);
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    a.dialogs.answer(Answer::Ok);
    a.window->cmdDelete->click();
    QCOMPARE(db.count(), 1);
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-2"));
    QCOMPARE(a.window->txtUse[0]->text(), QString());
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    // The last set deleted: nothing further happens and the identity field is the one shown.
    a.dialogs.answer(Answer::Ok);
    a.window->cmdDelete->click();
    QCOMPARE(db.count(), 0);
    QVERIFY(a.window->isVisible());
    QVERIFY(a.window->txtGaugeID->isVisible());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// B's stamp is put on G-1 from outside after A's activation showed it unstamped. The window finds
// it only when it tries to delete.
void TestGauges::delete_refusedWhenAnotherWorkstationHoldsIt() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    // Activation shows G-1 without taking it; then workstation B takes it.
    db.exec(QStringLiteral("UPDATE Gauges SET Lock = 'B' WHERE GaugeID = 'G-1'"));
    // Two OK answers, one for the deletion question and one for the held message, which must be
    // among the texts shown.
    a.dialogs.answer(Answer::Ok).answerOk();
    a.window->cmdDelete->click();
    QCOMPARE(db.count(), 2);
    QVERIFY(a.dialogs.messageTexts().contains(heldText(QStringLiteral("B"))));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QStringLiteral("B"));
    // The window moves on to G-2, the first free set.
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// G-1 is held by B and G-2 by A itself, so after Cancel no set is free. The window says so,
// closes, enables its menu title and lets its own stamp go.
void TestGauges::delete_allInUseClosesWindow() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), {}, {}, {}, QStringLiteral("B"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-2"));
    // Cancel answers the deletion question; Ok answers the "All records currently in use" box that
    // follows.
    a.dialogs.answer(Answer::Cancel).answer(Answer::Ok);
    a.window->cmdDelete->click();
    const Message told = a.dialogs.lastMessage();
    QCOMPARE(told.text, QStringLiteral("All records currently in use please try later"));
    QCOMPARE(told.title, QStringLiteral("Continue"));
    QCOMPARE(told.buttons, Buttons::OkCancel);
    QVERIFY(!a.window->isVisible());
    QVERIFY(a.shell.isTitleEnabled(MenuTitle::Gauges));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QStringLiteral("B"));
    // This workstation's own stamp does not outlive the window: it could not open the set again otherwise.
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QString());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Each row sets slot 3's clock number and, unless the use column is null, its use field, then
// clicks that slot's "Increment use".
void TestGauges::increment_data() {
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("stored"); // the slot's stored count, in SQL
    QTest::addColumn<QString>("use");    // the count set into the field, pending; null: the field as shown
    QTest::addColumn<QString>("clockAfter");
    QTest::addColumn<QString>("useAfter");
    // A null QString leaves the field as activation filled it. The "" of the "empty use" row is an
    // empty but not null string, which empties the field.
    const QString asShown;
    // clang-format off
    QTest::newRow("counts once and marks the clock number") << "4711"  << "NULL" << "7"     << "*4711" << "8";
    QTest::newRow("already counted")                        << "*4711" << "NULL" << "8"     << "*4711" << "8";
    // A clock number with * anywhere in it counts as already counted; an empty one counts nothing.
    QTest::newRow("mark anywhere")                          << "47*11" << "NULL" << "8"     << "47*11" << "8";
    QTest::newRow("nobody has the gauge")                   << ""      << "NULL" << "7"     << ""      << "7";
    QTest::newRow("empty use counts from 0")                << "4711"  << "NULL" << ""      << "*4711" << "1";
    // A pending 7 typed into the field wins over the stored 20. A field left as shown counts from
    // the stored value: 20 becomes 21, and another program's 7.5 becomes 8.5.
    QTest::newRow("a pending count, not the stored one")    << "4711"  << "20"   << "7"     << "*4711" << "8";
    QTest::newRow("stored count")                           << "4711"  << "20"   << asShown << "*4711" << "21";
    QTest::newRow("fractional use another program stored")  << "4711"  << "7.5"  << asShown << "*4711" << "8.5";
    // clang-format on
}

void TestGauges::increment() {
    QFETCH(QString, clock);
    QFETCH(QString, stored);
    QFETCH(QString, use);
    QFETCH(QString, clockAfter);
    QFETCH(QString, useAfter);
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3);
    // The stored literal goes into the SQL as it is, NULL included.
    db.exec(QStringLiteral("UPDATE Gauges SET Use3 = %1").arg(stored));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    // setText fills the fields without focus events, so no field check runs before the click.
    w.txtClockNo[2]->setText(clock);
    if (!use.isNull())
        w.txtUse[2]->setText(use);
    QTest::mouseClick(w.cmdIncrement[2], Qt::LeftButton);
    QCOMPARE(w.txtClockNo[2]->text(), clockAfter);
    QCOMPARE(w.txtUse[2]->text(), useAfter);
    // A second click changes nothing.
    QTest::mouseClick(w.cmdIncrement[2], Qt::LeftButton);
    QCOMPARE(w.txtUse[2]->text(), useAfter);
    // Stored with the row at the next save.
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("ClockNo3")).toString(), clockAfter);
    // Compared in the locale's number form, so 8.5 reads as the window shows it.
    QCOMPARE(localetext::formatNumber(db.value(QStringLiteral("G-1"), QStringLiteral("Use3")).toDouble()),
             useAfter.isEmpty() ? QStringLiteral("0") : useAfter);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Text that is no count is told and dropped, and counting goes on from the stored 3. " 41 " is a
// count once its blanks go, and is counted on from 41.
void TestGauges::increment_validatesUseFieldFirst_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("told");
    QTest::addColumn<QString>("useAfter");
    QTest::newRow("not a count: told, and counted on from the stored count") << "abc" << true << "4";
    QTest::newRow("a count: counted on from it, stored or not") << " 41 " << false << "42";
}

void TestGauges::increment_validatesUseFieldFirst() {
    QFETCH(QString, typed);
    QFETCH(bool, told);
    QFETCH(QString, useAfter);
    RegisterFile db(m_db);
    // Stored count 3 and clock number 12 in slot 1.
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3, QStringLiteral("12"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    a.type(w.txtUse[0], typed);
    // The button is clicked while the focus is still in the use field: the field is read first.
    if (told)
        a.dialogs.answerOk();
    w.cmdIncrement[0]->click();
    if (told)
        QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Gauge Use"));
    QCOMPARE(w.txtUse[0]->text(), useAfter);
    // The clock number is marked in both rows, so the use was counted.
    QCOMPARE(w.txtClockNo[0]->text(), QStringLiteral("*12"));
    // After Refresh() the stored count must equal what the field shows.
    QVERIFY(w.datGauges->Refresh());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), useAfter.toDouble());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// 9007199254740991 is 2^53 - 1. A double holds every whole number up to 2^53, but 2^53 + 1 rounds
// back to 2^53, so a count at 2^53 could not go up.
void TestGauges::increment_atTheLargestCountIsToldAndCountsNothing() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 9007199254740991.0, QStringLiteral("12"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    Gauges& w = *a.window;
    // One below the largest: counted.
    w.cmdIncrement[0]->click();
    // One below the largest was counted, so the field now shows 2^53.
    QCOMPARE(w.txtUse[0]->text(), QStringLiteral("9007199254740992"));
    // At the largest: told, and nothing changes (one more would be stored as the same count).
    QTest::mouseClick(w.txtClockNo[0], Qt::LeftButton);
    // The click emptied *12, and 13 is typed, so the refusal that follows comes from the count,
    // not from a marked clock number.
    QTest::keyClicks(w.txtClockNo[0], QStringLiteral("13"));
    a.dialogs.answerOk();
    w.cmdIncrement[0]->click();
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Gauge Use"));
    QVERIFY(a.dialogs.lastMessage().text.contains(QStringLiteral("9007199254740992")));
    QCOMPARE(w.txtUse[0]->text(), QStringLiteral("9007199254740992"));
    QCOMPARE(w.txtClockNo[0]->text(), QStringLiteral("13"));
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), 9007199254740992.0);
    // One Use entry in the history, from the one count that was made.
    QCOMPARE(corvane::test::historyEntries(m_db, QStringLiteral("Action = 'Use'")).size(), 1);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Use counts are whole numbers from 0 to 2^53. Each refused text leaves the field at the stored 3.
void TestGauges::useField_notACountIsToldAndTheFieldKeepsItsValue_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // and stored
    QTest::addColumn<bool>("told");
    // clang-format off
    QTest::newRow("letters")                   << "abc"                  << "3"  << true;
    // 2^53 + 1 would round to 2^53 if it were read as a double, so it is refused as text.
    QTest::newRow("beyond any count")          << "99999999999999999999" << "3"  << true;
    QTest::newRow("one more than the largest") << "9007199254740993"     << "3"  << true;
    QTest::newRow("negative")                  << "-2"                   << "3"  << true;
    QTest::newRow("decimal point")             << "2.5"                  << "3"  << true;
    QTest::newRow("decimal comma")             << "2,5"                  << "3"  << true;
    QTest::newRow("the largest")               << "9007199254740992"     << "9007199254740992" << false;
    // Blanks and a plus sign are dropped; an emptied field means no uses and shows 0.
    QTest::newRow("blanks and plus sign")      << " +12 "                << "12" << false;
    QTest::newRow("emptied: no uses")          << ""                     << "0"  << false;
    // clang-format on
}

// Any answer is queued before the typing, as the check runs only when leave() takes the focus out
// of the field.
void TestGauges::useField_notACountIsToldAndTheFieldKeepsItsValue() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, told);
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    if (told)
        a.dialogs.answerOk();
    a.type(a.window->txtUse[0], typed);
    a.leave(a.window->txtUse[0]);
    if (told) {
        const Message message = a.dialogs.lastMessage();
        QCOMPARE(message.title, QStringLiteral("Gauge Use"));
        // The text repeats what was typed and states the whole range.
        QCOMPARE(message.text, typed + QStringLiteral(" is not a use count: a use count is a whole number from 0 to "
                                                      "9007199254740992."));
    }
    QCOMPARE(a.window->txtUse[0]->text(), shown);
    QVERIFY(a.window->datGauges->save());
    // After save(), the row holds what the field shows.
    QCOMPARE(localetext::formatNumber(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble()), shown);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// A click on the clock number field empties it, whether it holds the marked *12 or freshly typed
// text; nothing is saved here.
void TestGauges::clockField_clickEmptiesIt() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3, QStringLiteral("*12"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    QCOMPARE(a.window->txtClockNo[0]->text(), QStringLiteral("*12"));
    QTest::mouseClick(a.window->txtClockNo[0], Qt::LeftButton);
    QCOMPARE(a.window->txtClockNo[0]->text(), QString());
    QTest::keyClicks(a.window->txtClockNo[0], QStringLiteral("77"));
    QTest::mouseClick(a.window->txtClockNo[0], Qt::LeftButton);
    QCOMPARE(a.window->txtClockNo[0]->text(), QString());
}

// A click on a calibration date puts in today only where the slot has a gauge reference. Slot 1
// has M10; slot 2 has none and keeps its old date.
void TestGauges::dateField_clickStampsTodayOnlyWithReference() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    db.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2020-01-31', CalDate2 = '2020-01-31'"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    // Dates show in the locale's short form and are stored in ISO form.
    const QString old = localetext::formatDate(QDate(2020, 1, 31));
    QCOMPARE(w.txtCalibrationDate[0]->text(), old);
    QTest::mouseClick(w.txtCalibrationDate[1], Qt::LeftButton); // slot 1 has no reference
    QCOMPARE(w.txtCalibrationDate[1]->text(), old);
    QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    QCOMPARE(w.txtCalibrationDate[0]->text(), localetext::formatDate(QDate::currentDate()));
    // The stamp stays pending until save().
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(),
             QDate::currentDate().toString(Qt::ISODate));
}

// An emptied date is stored as null as soon as the focus leaves the field, not at the next save;
// until then the old date is still stored.
void TestGauges::dateField_emptiedIsStoredAsNullAtOnce() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    db.exec(QStringLiteral("UPDATE Gauges SET CalDate1 = '2020-01-31', CalDate2 = '2020-01-31'"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    a.type(w.txtLocation[0], QStringLiteral("Bay 7")); // a pending change of another field
    a.type(w.txtCalibrationDate[1], QString());
    QVERIFY(!db.isNull(QStringLiteral("G-1"), QStringLiteral("CalDate2")));
    a.leave(w.txtCalibrationDate[1]);
    QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("CalDate2")));
    // The other pending changes were stored with it.
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 7"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2020-01-31"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// The emptied date goes into the same save as the pending location. The row changed underneath, so
// the whole save is refused: the register keeps Bay 9 and the old date, and no CalDate2 history
// entry is written.
void TestGauges::dateField_emptiedGoesInTheSaveOfTheOtherChanges_refusedWithThem() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    db.exec(QStringLiteral("UPDATE Gauges SET CalDate2 = '2020-01-31'"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    a.type(w.txtLocation[0], QStringLiteral("Bay 7"));
    // Another program moves the gauge meanwhile: the save that stores the location is refused, and the cleared
    // date, stored in that same save, is refused with it.
    db.exec(QStringLiteral("UPDATE Gauges SET Loc1 = 'Bay 9'"));
    a.type(w.txtCalibrationDate[1], QString());
    a.dialogs.answerOk();
    a.leave(w.txtCalibrationDate[1]);
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Record Changed"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 9"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate2")).toString(), QStringLiteral("2020-01-31"));
    QVERIFY(corvane::test::historyEntries(m_db).filter(QStringLiteral("|CalDate2|")).isEmpty());
    // The window shows the row as stored.
    QCOMPARE(w.txtCalibrationDate[1]->text(), localetext::formatDate(QDate(2020, 1, 31)));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestGauges::dateField_unreadableIsToldAndTheFieldKeepsItsValue_data() {
    // The system locale's short date form decides the order of day and month; 31 February and 31
    // November exist in neither order.
    QTest::addColumn<bool>("stampedFirst"); // false: the field shows the stored date when the typing begins
    QTest::addColumn<QString>("typed");
    // A short format starting with 'd' reads the day first.
    const bool dayFirst = QLocale::system().dateFormat(QLocale::ShortFormat).startsWith(u'd');
    const QString noSuchDay = dayFirst ? QStringLiteral("31/02/2026") : QStringLiteral("2/31/2026");
    QTest::newRow("no such day") << false << noSuchDay;
    QTest::newRow("31 November") << false << (dayFirst ? QStringLiteral("31/11/2026") : QStringLiteral("11/31/2026"));
    // Dots and words match no accepted form.
    QTest::newRow("another form") << false << QStringLiteral("2026.02.01");
    QTest::newRow("words") << false << QStringLiteral("next week");
    QTest::newRow("over a date stamped by a click") << true << noSuchDay;
}

// A date that cannot be read is told, and the field goes back to what it held before the typing:
// the stored date, or today's stamp made by a click.
void TestGauges::dateField_unreadableIsToldAndTheFieldKeepsItsValue() {
    QFETCH(bool, stampedFirst);
    QFETCH(QString, typed);
    RegisterFile db(m_db);
    addPlannedSet(db, {{QStringLiteral("CalDate1"), QStringLiteral("2020-01-31")}});
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    Gauges& w = *a.window;
    if (stampedFirst)
        QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    const QDate held = stampedFirst ? QDate::currentDate() : QDate(2020, 1, 31);
    a.type(w.txtCalibrationDate[0], typed);
    a.dialogs.answerOk();
    a.leave(w.txtCalibrationDate[0]);
    const Message told = a.dialogs.lastMessage();
    QCOMPARE(told.title, QStringLiteral("Calibration Date"));
    QVERIFY2(told.text.startsWith(typed + QStringLiteral(" is not a date.")), qPrintable(told.text));
    // The field shows what it held, and the row keeps it: the stored date, or the stamp with the count it recorded.
    QCOMPARE(w.txtCalibrationDate[0]->text(), localetext::formatDate(held));
    // Nothing is stored on refusal: the register still has the old date.
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2020-01-31"));
    // Choosing the set again saves its pending row. A stamp is stored with the count 7 shown at
    // stamping; a field that went back to the stored date records no count.
    a.choose(QStringLiteral("G-1"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), iso(held));
    if (stampedFirst)
        QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")).toDouble(), 7.0);
    else
        QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestGauges::checkedFields_windowGoesAwayWithFocusInOne_data() {
    QTest::addColumn<bool>("useField");
    QTest::newRow("use") << true;
    QTest::newRow("calibration date") << false;
}

// No answer is queued, so a check that showed its box while the window is being destroyed would
// fail the test through the scripted dialogs.
void TestGauges::checkedFields_windowGoesAwayWithFocusInOne() {
    // The program ends (the main window takes its windows with it) while a checked field holds the focus: taking
    // the focus out as the window is destroyed must not run the field's check on what is left of the window. Only
    // the sanitizer run (ctest --preset asan) sees such a call; the record view still stores the pending edits.
    QFETCH(bool, useField);
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    QVERIFY(QTest::qWaitForWindowActive(a.window.get()));
    QLineEdit* field = useField ? a.window->txtUse[0] : a.window->txtCalibrationDate[0];
    a.type(field, QStringLiteral("abc"));
    QVERIFY(field->hasFocus());
    // Destroying the window takes the focus out of a field still holding "abc".
    a.window.reset();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Each typed text comes with the date it means in a day-first and in a month-first locale. ISO and
// the locale's own short form mean one date in both.
void TestGauges::dateField_validDateIsStoredWithRow_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("dayFirst");   // as a day-month locale reads it
    QTest::addColumn<QDate>("monthFirst"); // as a month-day locale reads it
    QTest::newRow("short form") << localetext::formatDate(QDate(2027, 1, 9)) << QDate(2027, 1, 9) << QDate(2027, 1, 9);
    QTest::newRow("one-digit day and month, four-digit year")
        << QStringLiteral("1/2/2025") << QDate(2025, 2, 1) << QDate(2025, 1, 2);
    QTest::newRow("one-digit day and month, two-digit year")
        << QStringLiteral("1/2/25") << QDate(2025, 2, 1) << QDate(2025, 1, 2);
    // A two-digit year of 30 is taken as 1930, and 25 as 2025.
    QTest::newRow("two-digit year 30 is 1930") << QStringLiteral("7/7/30") << QDate(1930, 7, 7) << QDate(1930, 7, 7);
    QTest::newRow("ISO") << QStringLiteral("2025-03-04") << QDate(2025, 3, 4) << QDate(2025, 3, 4);
}

void TestGauges::dateField_validDateIsStoredWithRow() {
    QFETCH(QString, typed);
    QFETCH(QDate, dayFirst);
    QFETCH(QDate, monthFirst);
    // Day first when 'd' comes before 'M' in the short format.
    const bool dayFirstLocale = QLocale::system().dateFormat(QLocale::ShortFormat).indexOf(u'd') <
                                QLocale::system().dateFormat(QLocale::ShortFormat).indexOf(u'M');
    const QDate expected = dayFirstLocale ? dayFirst : monthFirst;
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    // Slot 4, stored as CalDate4. leave() runs the field's check, which rewrites the date in short
    // form at once.
    a.type(a.window->txtCalibrationDate[3], typed);
    a.leave(a.window->txtCalibrationDate[3]);
    // What will be stored shows at once, in the short form.
    QCOMPARE(a.window->txtCalibrationDate[3]->text(), localetext::formatDate(expected));
    // Choosing G-2 saves G-1's row, with the date in ISO form.
    a.choose(QStringLiteral("G-2"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate4")).toString(), expected.toString(Qt::ISODate));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestGauges::calibration_recordsTheUseCountShown_data() {
    QTest::addColumn<bool>("typed");
    QTest::newRow("stamped by a click") << false;
    QTest::newRow("typed") << true;
}

// A calibration date records the use count the field shows at that moment, even before that count
// is stored. The 12 typed over the stored 7 becomes UseAtCal1, replacing the 2 stored before.
void TestGauges::calibration_recordsTheUseCountShown() {
    QFETCH(bool, typed);
    RegisterFile db(m_db);
    addPlannedSet(db, {{QStringLiteral("CalDate1"), QStringLiteral("2020-01-31")},
                       {QStringLiteral("UseAtCal1"), 2},
                       {QStringLiteral("CalDate2"), QStringLiteral("2020-01-31")}});
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    Gauges& w = *a.window;
    // The count as the field shows it, not yet stored.
    a.type(w.txtUse[0], QStringLiteral("12"));
    const QDate calibrated = typed ? QDate(2025, 3, 4) : QDate::currentDate();
    if (typed) {
        a.type(w.txtCalibrationDate[0], localetext::formatDate(calibrated));
        a.leave(w.txtCalibrationDate[0]);
    } else {
        QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    }
    // A slot without a gauge reference is not stamped, so no count is recorded for it.
    QTest::mouseClick(w.txtCalibrationDate[1], Qt::LeftButton);
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), iso(calibrated));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")).toDouble(), 12.0);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), 12.0);
    // The click on slot 2 changed nothing.
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate2")).toString(), QStringLiteral("2020-01-31"));
    QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("UseAtCal2")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestGauges::calibration_dateClearedRecordsNoUseCount_data() {
    QTest::addColumn<bool>("stamped"); // false: a date typed first
    QTest::addColumn<QString>("replaced");
    QTest::newRow("typed, then emptied") << false << QString();
    QTest::newRow("stamped, then emptied") << true << QString();
}

// Emptying a typed or stamped date stores null at once and drops the count that the date would
// have recorded. A later save of another field therefore writes no UseAtCal1.
void TestGauges::calibration_dateClearedRecordsNoUseCount() {
    QFETCH(bool, stamped);
    QFETCH(QString, replaced);
    RegisterFile db(m_db);
    addPlannedSet(db, {{QStringLiteral("CalDate1"), QStringLiteral("2020-01-31")}});
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    Gauges& w = *a.window;
    if (stamped)
        QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    else
        a.type(w.txtCalibrationDate[0], localetext::formatDate(QDate(2025, 3, 4)));
    // replaced is empty in both rows.
    a.type(w.txtCalibrationDate[0], replaced);
    a.leave(w.txtCalibrationDate[0]);
    QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("CalDate1")));
    // Another change of the set is stored later, without a count for a calibration that was not made.
    a.type(w.txtLocation[0], QStringLiteral("Bay 2"));
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 2"));
    QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("CalDate1")));
    QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Each row gives slot 1's plan as column values; the gauge has been used 7 times. The gauge counts
// as overdue once its months since CalDate1 have passed, or once its uses since UseAtCal1 reach
// IntervalUses1.
void TestGauges::increment_overdueGaugeAsksFirst_data() {
    QTest::addColumn<QVariantMap>("plan"); // slot 1's, stored with the set; it has been used 7 times
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    const QDate today = QDate::currentDate();
    using Value = std::pair<QString, QVariant>;
    const auto calibrated = [](const QDate& day) { return Value(QStringLiteral("CalDate1"), iso(day)); };
    const auto months = [](int n) { return Value(QStringLiteral("IntervalMonths1"), n); };
    const auto uses = [](int n) { return Value(QStringLiteral("IntervalUses1"), n); };
    const auto atCal = [](int n) { return Value(QStringLiteral("UseAtCal1"), n); };
    // clang-format off
    QTest::newRow("no plan, calibrated years ago")
        << QVariantMap{calibrated(today.addYears(-5))} << false << false;
    QTest::newRow("within its months")
        << QVariantMap{calibrated(today.addMonths(-11)), months(12)} << false << false;
    // 7 - 5 = 2 uses since calibration, fewer than 3.
    QTest::newRow("within its uses")
        << QVariantMap{calibrated(today), atCal(5), uses(3)} << false << false;
    // Calibrated 12 months and one day ago, with a 12-month interval.
    QTest::newRow("months ran out, No")
        << QVariantMap{calibrated(today.addMonths(-12).addDays(-1)), months(12)} << true << false;
    QTest::newRow("months ran out, Yes")
        << QVariantMap{calibrated(today.addMonths(-12).addDays(-1)), months(12)} << true << true;
    // 7 - 2 = 5 uses since calibration, reaching 5. With no UseAtCal1, as in the next row, all 7
    // uses count, reaching 7.
    QTest::newRow("uses reached, No")
        << QVariantMap{calibrated(today), atCal(2), uses(5)} << true << false;
    QTest::newRow("uses reached, count at calibration unknown, Yes")
        << QVariantMap{calibrated(today), uses(7)} << true << true;
    // A plan with no calibration date counts as overdue.
    QTest::newRow("a plan and no calibration date, No")
        << QVariantMap{months(6)} << true << false;
    // clang-format on
}

// When asked, only Yes counts the use. No leaves the count, the clock number and the pending state
// as they were.
void TestGauges::increment_overdueGaugeAsksFirst() {
    QFETCH(QVariantMap, plan);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    RegisterFile db(m_db);
    addPlannedSet(db, plan);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    Gauges& w = *a.window;
    if (asked)
        a.dialogs.answer(yes ? Answer::Yes : Answer::No);
    w.cmdIncrement[0]->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.shown().size(), asked ? 1 : 0);
    if (asked) {
        const Message question = a.dialogs.lastMessage();
        QCOMPARE(question.title, QStringLiteral("Calibration Overdue"));
        QCOMPARE(question.buttons, Buttons::YesNo);
        // value_or(Yes) makes a box with no default button fail the check: the default must be No.
        QCOMPARE(question.defaultButton.value_or(Answer::Yes), Answer::No);
        QVERIFY2(question.text.contains(QStringLiteral("M10")), qPrintable(question.text));
    }
    const bool counted = !asked || yes;
    QCOMPARE(w.txtUse[0]->text(), counted ? QStringLiteral("8") : QStringLiteral("7"));
    QCOMPARE(w.txtClockNo[0]->text(), counted ? QStringLiteral("*4711") : QStringLiteral("4711"));
    // A refused use leaves nothing pending.
    QCOMPARE(w.datGauges->hasPendingChanges(), counted);
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), counted ? 8.0 : 7.0);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("ClockNo1")).toString(),
             counted ? QStringLiteral("*4711") : QStringLiteral("4711"));
    // A use counted is no calibration: the count at calibration stays as it was.
    QCOMPARE(db.isNull(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")),
             !plan.contains(QStringLiteral("UseAtCal1")));
}

void TestGauges::increment_overdueGaugeJustCalibrated_countsWithoutAsking_data() {
    QTest::addColumn<QVariantMap>("plan");
    const QDate today = QDate::currentDate();
    QTest::newRow("months ran out") << QVariantMap{{QStringLiteral("CalDate1"), QStringLiteral("2000-01-01")},
                                                   {QStringLiteral("IntervalMonths1"), 12}};
    QTest::newRow("uses reached") << QVariantMap{{QStringLiteral("CalDate1"), iso(today.addDays(-10))},
                                                 {QStringLiteral("UseAtCal1"), 0},
                                                 {QStringLiteral("IntervalUses1"), 5}};
    QTest::newRow("never calibrated") << QVariantMap{{QStringLiteral("IntervalMonths1"), 6},
                                                     {QStringLiteral("IntervalUses1"), 100}};
}

// The click stamps today in the field without storing it, and the overdue check reads the shown
// date. In each row the stored plan is overdue, yet the use is counted with no question.
void TestGauges::increment_overdueGaugeJustCalibrated_countsWithoutAsking() {
    QFETCH(QVariantMap, plan);
    RegisterFile db(m_db);
    addPlannedSet(db, plan);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    Gauges& w = *a.window;
    // Calibrated today, as the window shows it: not stored yet, and no question.
    QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    w.cmdIncrement[0]->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QVERIFY(a.dialogs.shown().isEmpty());
    QCOMPARE(w.txtUse[0]->text(), QStringLiteral("8"));
    QVERIFY(w.datGauges->save());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), iso(QDate::currentDate()));
    // The count recorded with the stamp is 7, the one shown before the use; the use then makes 8.
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")).toDouble(), 7.0);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Use1")).toDouble(), 8.0);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("ClockNo1")).toString(), QStringLiteral("*4711"));
}

// The plan is stored through RecordView connections of their own, one under lock A and one under
// lock B, while B's window holds G-1. key is the row's RowKey, which storeInterval needs.
void TestGauges::plan_storedOnlyWhileNoOtherWorkstationHoldsTheSet() {
    RegisterFile db(m_db);
    addPlannedSet(db, {{QStringLiteral("CalDate1"), QStringLiteral("2000-01-01")}});
    const qint64 key = db.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = 'G-1'")).toLongLong();
    const auto planView = [this](const QString& lock) {
        auto view = std::make_unique<RecordView>(gaugesTable());
        view->setThisLock(lock);
        view->setDatabaseName(m_db);
        // Any problem told through a view fails the test, so a refusal has to come back as an
        // Outcome.
        view->setProblemHandler([](const Problem& problem) { QFAIL(qPrintable(problem.text)); });
        return view;
    };
    const auto yearly = [&](RecordView& view) {
        // Slot index 0, every twelve months.
        return storeInterval(view.registerConnection(), key, QStringLiteral("G-1"), 0, Interval::Months, 12.0);
    };
    Station b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-1"));
    const std::unique_ptr<RecordView> atA = planView(QStringLiteral("A"));
    const std::unique_ptr<RecordView> atB = planView(QStringLiteral("B"));
    QVERIFY(atA->Refresh() && atB->Refresh());

    // Workstation A may not plan the set B has open; B itself may, and B's window keeps the plan when it stores.
    const Outcome refused = yearly(*atA);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.problem().text, heldText(QStringLiteral("B")));
    QVERIFY(db.isNull(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")));
    // Stored through B's own view; the stamp stays B's.
    const Outcome stored =
        storeInterval(atB->registerConnection(), key, QStringLiteral("G-1"), 0, Interval::Uses, 50.0);
    QVERIFY2(stored.ok(), qPrintable(stored.problem().text));
    QCOMPARE(db.lockOf(QStringLiteral("G-1")), QStringLiteral("B"));
    // On Close, B's window stores its own change without writing over the IntervalUses1 stored
    // meanwhile, and releases the set.
    b.type(b.window->txtLocation[0], QStringLiteral("Bay 5"));
    b.window->cmdClose->click();
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 5"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("IntervalUses1")).toDouble(), 50.0);
    QCOMPARE(db.lockOf(QStringLiteral("G-1")), QString());

    // Let go, the set takes A's plan; A's window then asks before counting a use of the gauge now overdue.
    const Outcome later = yearly(*atA);
    QVERIFY2(later.ok(), qPrintable(later.problem().text));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 12.0);
    Station a(QStringLiteral("A"), m_db);
    // With CalDate1 in 2000 and a 12-month plan the gauge is overdue; answering No keeps the count
    // at 7.
    a.open();
    a.choose(QStringLiteral("G-1"));
    a.dialogs.answer(Answer::No);
    a.window->cmdIncrement[0]->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Calibration Overdue"));
    QCOMPARE(a.window->txtUse[0]->text(), QStringLiteral("7"));
    CORVANE_VERIFY_DIALOGS(b.dialogs);
}

// Switching away and back re-activates the window. Its pending change to G-2 is stored and the
// first set, G-1, is shown, while G-2 keeps A's stamp.
void TestGauges::close_releasesStampAndEnablesTitle() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-2"));
    a.type(a.window->txtLocation[0], QStringLiteral("Cabinet 3"));
    // Coming back to the window re-opens the views; the stamp is still released on the set it is on.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(a.window.get());
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-1"));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Loc1")).toString(), QStringLiteral("Cabinet 3"));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    // Close releases every stamp of this workstation, including the G-2 stamp left from before
    // re-activation, and enables the menu title.
    QTest::mouseClick(a.window->cmdClose, Qt::LeftButton);
    QVERIFY(!a.window->isVisible());
    QVERIFY(a.shell.isTitleEnabled(MenuTitle::Gauges));
    QCOMPARE(db.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QString());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QString());
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// close() from the window system runs what Close runs: pending changes are stored while the set is
// held, the stamp is released and the title enabled.
void TestGauges::windowSystemClose_actsAsClose() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    // setText bypasses focus events; the clock number is just a pending value.
    a.window->txtClockNo[0]->setText(QStringLiteral("88"));
    // A calibration date typed and still in its field when the window goes: stored with the count it was made at,
    // in the same save, while the set is still held.
    a.type(a.window->txtCalibrationDate[0], localetext::formatDate(QDate(2025, 3, 4)));
    a.window->close();
    QVERIFY(a.shell.isTitleEnabled(MenuTitle::Gauges));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QString());
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("ClockNo1")).toString(), QStringLiteral("88"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2025-03-04"));
    // The count recorded with the date is 3, the use shown in the field.
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("UseAtCal1")).toDouble(), 3.0);
}

// A stamp, a use and a retyped date that is given up, all saved together, write history in the
// order of the gestures.
void TestGauges::history_givenUpDateKeepsTheStampsPlace() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    // The entries already written: the zeros that activation stored.
    const int zeros = corvane::test::historyEntries(m_db).size();
    // A calibration stamped, then a use counted, then a date mistyped over the stamp and given up: the stamp keeps
    // its place before the use, so the use counts as made since the calibration.
    QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    a.type(w.txtClockNo[0], QStringLiteral("47"));
    QTest::mouseClick(w.cmdIncrement[0], Qt::LeftButton);
    a.type(w.txtCalibrationDate[0], QStringLiteral("next week"));
    a.dialogs.answerOk();
    a.leave(w.txtCalibrationDate[0]);
    QVERIFY(w.datGauges->save());
    // Fields are action, table, identity, field, old, new, clock number, slot counted from 1, and
    // gauge reference; ~ is null. UseAtCal1 records 3, the count before the use, and the Use entry
    // carries the typed 47.
    QCOMPARE(corvane::test::historyEntries(m_db).mid(zeros),
             (QStringList{QStringLiteral("Change|Gauges|G-1|CalDate1|~|%1|~|~|~").arg(iso(QDate::currentDate())),
                          QStringLiteral("Change|Gauges|G-1|UseAtCal1|~|3|~|~|~"),
                          QStringLiteral("Use|Gauges|G-1|Use1|3|4|47|1|M10")}));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestGauges::missingRegister_askedBeforeCreating() {
    TestHome elsewhere;
    const QString missing = elsewhere.filePath(QStringLiteral("New.mdb"));
    Station a(QStringLiteral("A"), missing);
    a.dialogs.answer(Answer::No);
    a.open();
    QVERIFY(a.dialogs.lastMessage().text.contains(missing));
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(a.window->txtGaugeID->text(), QString());
    QVERIFY(a.listed().isEmpty());
    // Answered Yes on the next activation: an empty register, ready for "Add Find".
    a.dialogs.answer(Answer::Yes);
    // activate() runs the activation directly, as making the window active would.
    a.window->activate();
    QVERIFY(QFile::exists(missing));
    a.dialogs.answerInput(QStringLiteral("G-1"));
    a.window->cmdAddFind->click();
    // RegisterFile opens the register that the window created.
    RegisterFile db(missing);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Each setup with words its message must hold: creation declined, a folder that is not there, and
// a file of 4096 'x' bytes that is not a register.
void TestGauges::unusableRegister_commandsSayWhyBeforeAskingAnything_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("creation declined") << "declined"
                                       << "does not exist";
    QTest::newRow("folder missing") << "nofolder"
                                    << "folder does not exist";
    QTest::newRow("not a register") << "foreign"
                                    << "not a Corvane Control register";
}

void TestGauges::unusableRegister_commandsSayWhyBeforeAskingAnything() {
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    TestHome elsewhere;
    // "nofolder" puts the file under a folder that does not exist.
    QString location = elsewhere.filePath(QStringLiteral("Shop.mdb"));
    if (setup == QLatin1String("nofolder"))
        location = elsewhere.path() + QStringLiteral("/gone/Shop.mdb");
    else if (setup == QLatin1String("foreign"))
        elsewhere.write(QStringLiteral("Shop.mdb"), QByteArray(4096, 'x'));
    Station a(QStringLiteral("A"), location);
    if (setup == QLatin1String("declined"))
        a.dialogs.answer(Answer::No);
    else
        a.dialogs.answerOk();
    // Activation tells once: either the creation question, answered No, or the reason, answered
    // OK.
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    // shown() is emptied so that each command's boxes are counted on their own.
    a.dialogs.clearShown();

    // The real reason, naming the location, and no question first.
    for (QPushButton* command : {a.window->cmdAddFind, a.window->cmdDelete}) {
        // Each command shows exactly one box, with the Stop icon, naming the location and the
        // reason, and asks nothing before it.
        a.dialogs.answerOk();
        command->click();
        CORVANE_VERIFY_DIALOGS(a.dialogs);
        QCOMPARE(a.dialogs.shown().size(), 1);
        const Message& told = a.dialogs.lastMessage();
        QVERIFY2(told.text.contains(location) && told.text.contains(reason), qPrintable(told.text));
        QCOMPARE(told.icon, Icon::Stop);
        a.dialogs.clearShown();
    }
    // Only the foreign file, which the test wrote itself, exists afterwards.
    QVERIFY(!QFile::exists(location) || setup == QLatin1String("foreign"));
}

void TestGauges::lockReference_longerThanThreeIsToldAndNeverStamped_data() {
    QTest::addColumn<QString>("reference");
    QTest::newRow("four characters") << "ABCD";
    QTest::newRow("a 100,000-character line") << QString(100000, u'Z');
}

// A lock reference over three characters is refused at activation. The message names the path of
// the lock reference file and the rule, never the line itself, and nothing is listed or stamped.
void TestGauges::lockReference_longerThanThreeIsToldAndNeverStamped() {
    QFETCH(QString, reference);
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"));
    Station a(reference, m_db);
    a.dialogs.answerOk();
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    const Message& told = a.dialogs.lastMessage();
    QVERIFY2(told.text.contains(a.ws.home.filePath(QStringLiteral("CorvaneLock.ini"))), qPrintable(told.text));
    QVERIFY(told.text.contains(QStringLiteral("longer than 3 characters")));
    // Under 1000 characters, so the 100,000-character line is not in it.
    QVERIFY(told.text.size() < 1000); // the line itself is never shown
    // No rows, nothing stamped, and Add Find says why before asking for an identity.
    QCOMPARE(a.window->txtGaugeID->text(), QString());
    QVERIFY(a.listed().isEmpty());
    a.dialogs.answerOk();
    a.window->cmdAddFind->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.lastMessage().text, told.text);
    // A fresh RawDb counts the rows with a non-empty Lock: there are none.
    QCOMPARE(RawDb(m_db).scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock <> ''")).toInt(), 0);

    // Set right, the next activation works as usual.
    a.ws.home.write(QStringLiteral("CorvaneLock.ini"), "ABC\r\n");
    // Three characters with CR LF were written; the next activation reads the home file again and
    // works.
    a.window->activate();
    a.choose(QStringLiteral("G-1"));
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Lock")).toString(), QStringLiteral("ABC"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// Emptying the identity is refused when the set is stored on choosing G-2. The set keeps G-1, but
// its other pending change, Bay 9, is stored.
void TestGauges::identity_clearedIsRefusedAndTheSetKeepsItsIdentity() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"));
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-1"));
    a.type(a.window->txtGaugeID, QString());
    a.type(a.window->txtLocation[0], QStringLiteral("Bay 9"));
    a.dialogs.answerOk();
    // Queued for the Record Identity box that the choice brings up.
    a.choose(QStringLiteral("G-2"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.lastMessage().title, QStringLiteral("Record Identity"));
    QVERIFY(a.dialogs.lastMessage().text.contains(QStringLiteral("G-1")));
    QCOMPARE(a.dialogs.lastMessage().icon, Icon::Exclamation);
    // The set keeps its identity, takes its other changes, and can be chosen again.
    QCOMPARE(db.count(), 2);
    QCOMPARE(db.value(QStringLiteral("G-1"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 9"));
    a.window->cmdUpdateList->click();
    QCOMPARE(a.listed(), (QStringList{QStringLiteral("G-1"), QStringLiteral("G-2")}));
    a.choose(QStringLiteral("G-1"));
    QCOMPARE(a.window->txtGaugeID->text(), QStringLiteral("G-1"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// The home's location file is changed to name a missing register. Re-activation first stores the
// shown set in the old register and releases its stamp there, then asks about the new one;
// declining leaves the window with no sets.
void TestGauges::locationChanged_storesShownSetAndLetsStampGoInOldRegister() {
    RegisterFile one(m_db);
    one.addGaugeSet(QStringLiteral("G-1"));
    one.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("G-2"));
    a.type(a.window->txtLocation[0], QStringLiteral("Bay 9"));
    QCOMPARE(one.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));

    // The location now names a register that is not there, and the user declines to create it.
    const QString missing = m_shared->filePath(QStringLiteral("Other.mdb"));
    // WriteSingleLine writes the location as the program would; the test checks that it succeeded.
    QVERIFY(a.ws.files().WriteSingleLine(homefile::kDatabaseLocation, missing).ok());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    a.dialogs.answer(Answer::No);
    QApplication::setActiveWindow(a.window.get());
    QCOMPARE(one.value(QStringLiteral("G-2"), QStringLiteral("Loc1")).toString(), QStringLiteral("Bay 9"));
    QCOMPARE(one.value(QStringLiteral("G-2"), QStringLiteral("Lock")).toString(), QString());
    QVERIFY(!QFile::exists(missing));
    QVERIFY(a.listed().isEmpty());
    // "Close" with no usable register still closes and enables the title.
    a.window->cmdClose->click();
    QVERIFY(a.shell.isTitleEnabled(MenuTitle::Gauges));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

// A click on the help label asks the main window for the topic "** Gauges **".
void TestGauges::helpLabel_asksForGaugesTopic() {
    Station a(QStringLiteral("A"), m_db);
    a.open();
    QTest::mouseClick(a.window->findChild<QLabel*>(QStringLiteral("lblHelp")), Qt::LeftButton);
    QCOMPARE(a.shell.helpTopics, QStringList{"** Gauges **"});
}

// Each stored change writes one history entry per field. At activation G-1's null Use2 to Use6
// become zeros; Use1 already holds 3.
void TestGauges::history_keepsEachChangeTheWindowStores() {
    RegisterFile db(m_db);
    db.addGaugeSet(QStringLiteral("G-1"), QStringLiteral("M10"), 3);
    db.addGaugeSet(QStringLiteral("G-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Gauges& w = *a.window;
    const QString today = iso(QDate::currentDate());
    const auto entries = [&] { return corvane::test::historyEntries(m_db); };
    // Shown, the set's empty use fields are stored as zeros: a change like any other.
    QStringList expected;
    for (int n = 2; n <= 6; ++n)
        expected << QStringLiteral("Change|Gauges|G-1|Use%1|~|0|~|~|~").arg(n);
    QCOMPARE(entries(), expected);

    // A use counted against clock number 47, and a calibration stamped on the same gauge, stored by one save.
    a.type(w.txtClockNo[0], QStringLiteral("47"));
    // The use comes before the stamp, so UseAtCal1 records 4, the count after the use. Both go in
    // by one save, in the order of the gestures.
    QTest::mouseClick(w.cmdIncrement[0], Qt::LeftButton);
    QTest::mouseClick(w.txtCalibrationDate[0], Qt::LeftButton);
    QVERIFY(w.datGauges->save());
    expected << QStringLiteral("Use|Gauges|G-1|Use1|3|4|47|1|M10")
             << QStringLiteral("Change|Gauges|G-1|CalDate1|~|%1|~|~|~").arg(today)
             << QStringLiteral("Change|Gauges|G-1|UseAtCal1|~|4|~|~|~");
    QCOMPARE(entries(), expected);

    // The date cleared again: stored at once.
    a.type(w.txtCalibrationDate[0], QString());
    a.leave(w.txtCalibrationDate[0]);
    // Clearing is stored at once: old value today, new value null.
    expected << QStringLiteral("Change|Gauges|G-1|CalDate1|%1|~|~|~|~").arg(today);
    QCOMPARE(entries(), expected);

    // Add Find of a new set, then its deletion: whole rows.
    a.dialogs.answerInput(QStringLiteral("G-9"));
    // Add Find writes one Add entry for the identity, and showing the new set writes its six
    // zeros.
    QTest::mouseClick(w.cmdAddFind, Qt::LeftButton);
    expected << QStringLiteral("Add|Gauges|G-9|GaugeID|~|G-9|~|~|~");
    // Shown, it gets its zeros; it goes with them.
    for (int n = 1; n <= 6; ++n)
        expected << QStringLiteral("Change|Gauges|G-9|Use%1|~|0|~|~|~").arg(n);
    QCOMPARE(entries(), expected);
    // Update List puts G-9 in the list so it can be chosen; choosing and stamping it write no
    // entry.
    QTest::mouseClick(w.cmdUpdateList, Qt::LeftButton);
    a.choose(QStringLiteral("G-9"));
    a.dialogs.answer(Answer::Ok);
    w.cmdDelete->click();
    // A deletion writes one entry per field that held a value, with the old value kept and the new
    // one null.
    expected << QStringLiteral("Delete|Gauges|G-9|GaugeID|G-9|~|~|~|~");
    for (int n = 1; n <= 6; ++n)
        expected << QStringLiteral("Delete|Gauges|G-9|Use%1|0|~|~|~|~").arg(n);
    QCOMPARE(entries(), expected);
    QCOMPARE(db.count(), 2);
    // A workstation of its own keeps its entries under its own reference.
    Station b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("G-2"));
    b.type(b.window->txtLocation[1], QStringLiteral("Bay 2"));
    QVERIFY(b.window->datGauges->save());
    // History.Station holds each workstation's lock reference, so A's and B's entries are told
    // apart.
    QCOMPARE(RawDb(m_db).column(QStringLiteral("SELECT DISTINCT Station FROM History ORDER BY Station")),
             (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Slot 2's location is stored as Loc2.
    QCOMPARE(entries().last(), QStringLiteral("Change|Gauges|G-2|Loc2|~|Bay 2|~|~|~"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    CORVANE_VERIFY_DIALOGS(b.dialogs);
}

// QTEST_MAIN makes the QApplication that the windows need and runs every private slot. The moc
// file is included because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestGauges)
#include "tst_gauges.moc"
