// SPDX-License-Identifier: MIT
// The Jigs window and its usage list, driven as a user drives them, on a real register file with two workstations.
#include "common/RegisterFile.h"
#include "common/RegisterStation.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "jigs/Jigs.h"
#include "jigs/UsageList.h"
#include "store/Register.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RegisterFile;
using corvane::test::RegisterStation;
using corvane::test::ScriptedDialogs;
using corvane::test::TestHome;
using corvane::test::Workstation;

namespace {

// The Jigs table as another program sees it, with the jigs these tests need.
class JigsFile : public RegisterFile {
public:
    explicit JigsFile(const QString& path) : RegisterFile(path, jigsTable()) {}
    void add(const QString& id, const QString& parts = {}, const QString& lock = {}) {
        addRow({{QStringLiteral("JigID"), id},
                {QStringLiteral("Location"), QStringLiteral("Rack 2")},
                {QStringLiteral("PartNumber"), parts.isNull() ? QVariant() : QVariant(parts)},
                {QStringLiteral("Lock"), lock}});
    }
};

struct Station : RegisterStation<Jigs> {
    using RegisterStation::RegisterStation;
    // Clicks the usage list's line that names this part and jig.
    void clickUsage(const QString& line) {
        const int row = static_cast<int>(window->usageLines().indexOf(line));
        QVERIFY2(row >= 0, qPrintable(line));
        QListView* list = window->lstParts;
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
};

QString usage(const QString& part, const QString& jig) {
    return QString(10 - part.size(), u' ') + part + QStringLiteral(" | ") + jig;
}

} // namespace

class TestJigs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newerRegister_toldOnceInItsOwnWords();

    void window_hasItsControlsCaptionsAndTips();
    void usageLines_data();
    void usageLines();
    void usageSort_ordersByCharacterCodes_data();
    void usageSort_ordersByCharacterCodes();
    void activation_listsIdentitiesAndSortedUsageLines();
    void choosing_matchesTrimmedEntryOrTheJigStoredWithBlanks();
    void choosing_jigDeletedElsewhereIsToldAndChangesNothing();
    void addFind_listsEveryAnswerWhateverHappens();
    void addFind_blanksAroundTheIdentityAreDropped();
    void addFind_longerThanTwentyIsRefusedAndAddsNothing();
    void delete_okAndCancelBothMoveToFirstFreeJig_data();
    void delete_okAndCancelBothMoveToFirstFreeJig();
    void delete_jigHeldElsewhereIsRefused();
    void delete_lastJigLeavesEmptyFieldsAndStoresNothing();
    void usageClick_showsJigWithoutTouchingStamps();
    void usageClick_missingJigLeavesNoRowAndStoresNothing_data();
    void usageClick_missingJigLeavesNoRowAndStoresNothing();
    void usageClick_jigHeldElsewhereTakesNoInput_saveStaysGuarded();
    void identity_lineBreakIsABlank_controlCharacterIsRefused();
    void usageLine_lineBreakInPartsShowsAsMarkAndTheLineOpensItsJig();
    void refreshList_rebuildsBothListsAndShowsFirstJig();
    void refreshList_rebuildsBothListsWhereverTheFormStood_data();
    void refreshList_rebuildsBothListsWhereverTheFormStood();
    void close_releasesStampAndEnablesTitle();
    void helpLabel_asksForJigsTopic();

private:
    std::unique_ptr<TestHome> m_shared;
    QString m_db;
};

void TestJigs::init() {
    m_shared = std::make_unique<TestHome>();
    // A register file, or a register on the test server when the run has one.
    m_db = corvane::test::newRegister(*m_shared);
}

void TestJigs::cleanup() {
    QApplication::closeAllWindows();
    m_shared.reset();
}

// A register this version cannot open is told as that, at activation and by each command that would read it; never
// as a register without a location.
void TestJigs::newerRegister_toldOnceInItsOwnWords() {
    CORVANE_FILE_ONLY();
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(registerVersion() + 1));
    Station a(QStringLiteral("A"), m_db);
    a.dialogs.answerOk();
    a.open();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    a.dialogs.answerOk();
    a.window->cmdRefreshList->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    a.dialogs.answerOk();
    a.window->cmdAddFind->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.shown().size(), 3);
    for (const auto& told : a.dialogs.shown())
        QVERIFY2(told.message.text.contains(QLatin1String("newer version")), qPrintable(told.message.text));
}

void TestJigs::window_hasItsControlsCaptionsAndTips() {
    Station a(QStringLiteral("A"), m_db);
    Jigs& w = *a.window;
    QCOMPARE(w.objectName(), QStringLiteral("Jigs"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Jigs"));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    const QList<QPair<QString, QString>> tips = {
        {"txtJigID", "Jig Id Click to display list"},
        {"comJigs", "Jig Id Click to display list"},
        {"txtLocation", "Jig Location"},
        {"txtDescription", "Jig Description"},
        {"txtParts", "Parts for which jig is used must be entered with space between these appear on the usage list "
                     "by clicking \"Refresh List\""},
        {"txtComments", "Comments Field"},
        {"lstParts", "Usage list listing Part ID against Jig ID click line to display jig"},
        {"cmdAddFind", "Add New Jig or Find Existing"},
        {"cmdDelete", "Delete Current record"},
        {"cmdRefreshList", "Refresh data in Usage List"},
    };
    for (const auto& [name, tip] : tips) {
        QWidget* control = w.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->toolTip(), tip);
    }
    const QList<QPair<QString, QString>> buttons = {{"cmdAddFind", "Add Find"},
                                                    {"cmdDelete", "Delete"},
                                                    {"cmdOutputToFile", "Transfer Data"},
                                                    {"cmdClose", "Close"},
                                                    {"cmdRefreshList", "Refresh List"}};
    for (const auto& [name, text] : buttons)
        QCOMPARE(w.findChild<QPushButton*>(name)->text(), text);
    QCOMPARE(w.txtJigID->maxLength(), 20);
    QCOMPARE(w.txtLocation->maxLength(), 20);
    QCOMPARE(w.txtDescription->maxLength(), 50);
    QCOMPARE(w.lblHeading->text(), QStringLiteral("  Part No     Jig ID"));
    // The font the lists are drawn in is a fixed-pitch one, whatever fonts the machine has.
    for (const QWidget* fixed :
         {static_cast<QWidget*>(w.lstParts), static_cast<QWidget*>(w.comJigs), static_cast<QWidget*>(w.lblHeading)})
        QVERIFY2(QFontInfo(fixed->font()).fixedPitch(), qPrintable(fixed->objectName()));
    QVERIFY(!w.comJigs->isVisible() && w.comJigs->count() == 0);
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblHelp")));
    for (const char* name : {"datJigs", "datJigsFind", "datJigsLock"})
        QVERIFY2(w.findChild<QObject*>(QLatin1String(name)), name);

    // The parts field takes at most 150 characters, typed or pasted.
    a.type(w.txtParts, QString(160, u'P'));
    QCOMPARE(w.txtParts->toPlainText().size(), 150);
}

void TestJigs::usageLines_data() {
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two four-character parts") << "AB12 CD34" << QStringList{"      AB12 | J-1", "      CD34 | J-1"};
    QTest::newRow("twelve characters keep their last ten") << "123456789012" << QStringList{"3456789012 | J-1"};
    QTest::newRow("empty: no line") << "" << QStringList{};
    QTest::newRow("leading, trailing and double blanks give blank part columns")
        << " P1  P2 "
        << QStringList{"           | J-1", "        P1 | J-1", "           | J-1", "        P2 | J-1",
                       "           | J-1"};
    // Only blanks separate parts; a line break (CR LF, or CR or LF alone) shows as one pilcrow, counted in the
    // part column's ten characters, so the line never breaks before the jig's identity.
    QTest::newRow("LF inside a part") << "P1\nP2 P3" << QStringList{"     P1\u00b6P2 | J-1", "        P3 | J-1"};
    QTest::newRow("CR LF and CR alone") << "A\r\nB\rC" << QStringList{"     A\u00b6B\u00b6C | J-1"};
    QTest::newRow("breaks at either end, last ten kept") << "\nABCDEFGHIJ\r\n" << QStringList{"BCDEFGHIJ\u00b6 | J-1"};
}

void TestJigs::usageLines() {
    QFETCH(QString, parts);
    QFETCH(QStringList, lines);
    QStringList built;
    usagelist::appendLines(built, parts, QStringLiteral("J-1"));
    QCOMPARE(built, lines);
}

void TestJigs::usageSort_ordersByCharacterCodes_data() {
    // Jigs with their parts; the lines of all of them sorted as plain text comparison sorts them.
    QTest::addColumn<QStringList>("jigsAndParts");
    QTest::newRow("same part, jigs differ after the part column")
        << QStringList{"J-10", "P7 P8", "J-2", "P7", "J-1", "P7 p7"};
    QTest::newRow("capitals before small letters, short parts first")
        << QStringList{"a", "abc ABC Abc", "B", "x X 1234567890 12"};
    QTest::newRow("characters beyond Latin-1 and beyond the 16-bit range")
        << QStringList{"J\u00e9", "\u03a9 \U0001F600 \u00e9t\u00e9", "J\U0001F600", "\uffff \u03a9"};
    QTest::newRow("blank parts and identities of every length")
        << QStringList{"", " P1  P2 ", "J-12345678901234567890", "P1", "J", "  "};
}

void TestJigs::usageSort_ordersByCharacterCodes() {
    QFETCH(QStringList, jigsAndParts);
    QStringList expected;
    usagelist::Lines lines;
    for (qsizetype i = 0; i + 1 < jigsAndParts.size(); i += 2) {
        usagelist::appendLines(expected, jigsAndParts[i + 1], jigsAndParts[i]);
        lines.add(jigsAndParts[i + 1], jigsAndParts[i]);
    }
    lines.sort();
    std::sort(expected.begin(), expected.end());
    QCOMPARE(lines.texts(), expected);
}

void TestJigs::activation_listsIdentitiesAndSortedUsageLines() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-2"), QStringLiteral("LONGPART1 P7"));
    db.add(QStringLiteral("J-1"), QStringLiteral("P7 "));
    db.add(QStringLiteral("J-3"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    QCOMPARE(a.listed(), (QStringList{"J-1", "J-2", "J-3"}));
    // The display view stands on the first jig in stored order; nothing is stamped.
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-2"));
    QCOMPARE(a.window->txtParts->toPlainText(), QStringLiteral("LONGPART1 P7"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Jigs WHERE Lock <> ''")).toInt(), 0);
    // Sorted by the whole line: the all-blank part column first, then shorter parts before longer ones.
    QCOMPARE(a.window->usageLines(),
             (QStringList{usage({}, "J-1"), usage("P7", "J-1"), usage("P7", "J-2"), usage("LONGPART1", "J-2")}));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::choosing_matchesTrimmedEntryOrTheJigStoredWithBlanks() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    db.add(QStringLiteral("J-2"));
    // Stored with blanks around them (by another program, or before "Add Find" dropped them).
    db.add(QStringLiteral("  J-2 "));
    db.add(QStringLiteral(" J-7 "));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    // An entry with blanks matches the jig without them...
    a.choose(QStringLiteral("  J-2 "));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-2"));
    QCOMPARE(db.value(QStringLiteral("J-2"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(db.value(QStringLiteral("  J-2 "), QStringLiteral("Lock")).toString(), QString());
    // ...and where there is none, the jig as it is stored: no jig is out of the list's reach.
    a.choose(QStringLiteral(" J-7 "));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral(" J-7 "));
    QCOMPARE(db.value(QStringLiteral(" J-7 "), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(db.count(), 4);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::choosing_jigDeletedElsewhereIsToldAndChangesNothing() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    db.add(QStringLiteral("J-2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-1"));
    db.exec(QStringLiteral("DELETE FROM Jigs WHERE JigID = 'J-2'"));
    a.dialogs.answer(Answer::Yes);
    a.choose(QStringLiteral("J-2"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    const Message& told = a.dialogs.lastMessage();
    QCOMPARE(told.text, QStringLiteral("Record J-2 no longer exists please refresh list of Jigs"));
    QCOMPARE(told.title, QStringLiteral("Jig Deleted"));
    QCOMPARE(told.buttons, Buttons::YesNo);
    QCOMPARE(told.icon, Icon::Stop);
    QCOMPARE(told.defaultButton, std::optional<Answer>(Answer::No));
    // Nothing changed: J-1 still shown and held, no row added back.
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-1"));
    QCOMPARE(db.value(QStringLiteral("J-1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(db.count(), 1);
}

void TestJigs::addFind_listsEveryAnswerWhateverHappens() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    db.add(QStringLiteral("J-5"), {}, QStringLiteral("B"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    const auto addFind = [&a](const QString& answer) {
        a.dialogs.answerInput(answer);
        a.window->cmdAddFind->click();
    };
    addFind(QStringLiteral("J-3")); // new: added and listed at once
    // Shown and held: what is typed next goes into it.
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-3"));
    a.type(a.window->txtLocation, QStringLiteral("Shelf 3"));
    addFind(QStringLiteral("J-1")); // existing: listed a second time
    a.dialogs.answerInput(QStringLiteral("J-5")).answerOk();
    a.window->cmdAddFind->click(); // held by B: refused, listed all the same
    addFind(QString());            // Cancel: an empty entry
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.lastMessage().text, QStringLiteral("Record In Use by B Please try Later "));
    QCOMPARE(a.listed(), (QStringList{"", "J-1", "J-1", "J-3", "J-5", "J-5"}));
    QCOMPARE(db.count(), 3);
    QCOMPARE(db.value(QStringLiteral("J-3"), QStringLiteral("Lock")).toString(), QString());
    QCOMPARE(db.value(QStringLiteral("J-3"), QStringLiteral("Location")).toString(), QStringLiteral("Shelf 3"));
    QVERIFY(db.value(QStringLiteral("J-1"), QStringLiteral("Location")).toString() != QLatin1String("Shelf 3"));
    QCOMPARE(db.value(QStringLiteral("J-1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    // Until the list is next filled.
    a.window->cmdRefreshList->click();
    QCOMPARE(a.listed(), (QStringList{"J-1", "J-3", "J-5"}));
}

void TestJigs::addFind_blanksAroundTheIdentityAreDropped() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J1"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    const auto addFind = [&a](const QString& answer) {
        a.dialogs.answerInput(answer);
        a.window->cmdAddFind->click();
    };
    // The existing jig is found, not another added that the list could not tell from it.
    addFind(QStringLiteral(" j1 "));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J1"));
    QCOMPARE(db.value(QStringLiteral("J1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(db.count(), 1);
    // A new one is stored and listed without them; blanks alone are no identity, like Cancel.
    addFind(QStringLiteral("\tJ-9  "));
    addFind(QStringLiteral("   "));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(db.identities(), (QStringList{"J1", "J-9"}));
    QCOMPARE(db.value(QStringLiteral("J-9"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(a.listed(), (QStringList{"", "J-9", "J1", "j1"}));
}

void TestJigs::addFind_longerThanTwentyIsRefusedAndAddsNothing() {
    JigsFile db(m_db);
    db.add(QStringLiteral("JIG-0000000000000001"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    // Cut to twenty characters it would be the existing jig.
    a.dialogs.answerInput(QStringLiteral("JIG-0000000000000001-B"));
    a.dialogs.answerOk();
    a.window->cmdAddFind->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QVERIFY(a.dialogs.lastMessage().text.contains(QStringLiteral("at most 20 characters")));
    QCOMPARE(db.count(), 1);
    QCOMPARE(db.value(QStringLiteral("JIG-0000000000000001"), QStringLiteral("Lock")).toString(), QString());
    QCOMPARE(a.listed(), QStringList{"JIG-0000000000000001"});
}

void TestJigs::delete_okAndCancelBothMoveToFirstFreeJig_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK deletes the shown jig") << true;
    QTest::newRow("Cancel keeps it") << false;
}

void TestJigs::delete_okAndCancelBothMoveToFirstFreeJig() {
    QFETCH(bool, ok);
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), {}, QStringLiteral("B"));
    db.add(QStringLiteral("J-2"));
    db.add(QStringLiteral("J-3"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-2"));
    a.dialogs.answer(ok ? Answer::Ok : Answer::Cancel);
    a.window->cmdDelete->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.lastMessage().text, QStringLiteral("Do you really want to Delete this Record"));
    QCOMPARE(db.count(), ok ? 2 : 3);
    // The first jig nobody holds: J-3 after a delete; after Cancel J-2 is this workstation's own, held, so J-3 too.
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-3"));
    QCOMPARE(db.value(QStringLiteral("J-3"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    if (!ok)
        QCOMPARE(db.value(QStringLiteral("J-2"), QStringLiteral("Lock")).toString(), QString());
    // Neither list is rebuilt.
    QCOMPARE(a.listed(), (QStringList{"J-1", "J-2", "J-3"}));
}

void TestJigs::delete_jigHeldElsewhereIsRefused() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), QStringLiteral("P1"));
    db.add(QStringLiteral("J-2"), QStringLiteral("P2"));
    Station b(QStringLiteral("B"), m_db);
    b.open();
    b.choose(QStringLiteral("J-2"));
    b.type(b.window->txtComments, QStringLiteral("being measured"));

    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.clickUsage(usage(QStringLiteral("P2"), QStringLiteral("J-2")));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-2"));
    a.dialogs.answer(Answer::Ok).answerOk();
    a.window->cmdDelete->click();
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QVERIFY(a.dialogs.messageTexts().contains(QStringLiteral("Record In Use by B Please try Later ")));
    QCOMPARE(db.count(), 2);
    // B's edit is stored when B closes.
    b.window->cmdClose->click();
    QCOMPARE(db.value(QStringLiteral("J-2"), QStringLiteral("Comments")).toString(), QStringLiteral("being measured"));
}

void TestJigs::delete_lastJigLeavesEmptyFieldsAndStoresNothing() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), QStringLiteral("P1"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-1"));
    a.dialogs.answer(Answer::Ok);
    a.window->cmdDelete->click();
    QCOMPARE(db.count(), 0);
    // No row, empty fields, the identity field shown, and no message beyond the question.
    QVERIFY(a.window->datJigs->eof());
    QCOMPARE(a.window->txtJigID->text(), QString());
    QCOMPARE(a.window->txtParts->toPlainText(), QString());
    QVERIFY(a.window->txtJigID->isVisible());
    a.type(a.window->txtDescription, QStringLiteral("Nowhere"));
    a.window->cmdClose->click();
    QCOMPARE(db.count(), 0);
}

void TestJigs::usageClick_showsJigWithoutTouchingStamps() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), QStringLiteral("P1"));
    db.add(QStringLiteral("J-2"), QStringLiteral("P2 P3"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-1"));
    a.clickUsage(usage(QStringLiteral("P3"), QStringLiteral("J-2")));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-2"));
    QCOMPARE(a.window->txtParts->toPlainText(), QStringLiteral("P2 P3"));
    QCOMPARE(db.value(QStringLiteral("J-1"), QStringLiteral("Lock")).toString(), QStringLiteral("A"));
    QCOMPARE(db.value(QStringLiteral("J-2"), QStringLiteral("Lock")).toString(), QString());
    // The line knows its jig: a part number holding the bar of the line's layout does not mislead it.
    db.add(QStringLiteral("J-3"), QStringLiteral("A|B"));
    a.window->cmdRefreshList->click();
    a.clickUsage(usage(QStringLiteral("A|B"), QStringLiteral("J-3")));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-3"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::usageClick_missingJigLeavesNoRowAndStoresNothing_data() {
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("deleteFirst");
    QTest::newRow("jig deleted meanwhile") << "P1" << usage("P1", "J-9") << true;
}

void TestJigs::usageClick_missingJigLeavesNoRowAndStoresNothing() {
    QFETCH(QString, parts);
    QFETCH(QString, line);
    QFETCH(bool, deleteFirst);
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    db.add(QStringLiteral("J-9"), parts);
    Station a(QStringLiteral("A"), m_db);
    a.open();
    if (deleteFirst)
        db.exec(QStringLiteral("DELETE FROM Jigs WHERE JigID = 'J-9'"));
    a.clickUsage(line);
    // Empty fields, no row, no message.
    QCOMPARE(a.window->txtJigID->text(), QString());
    QCOMPARE(a.window->txtLocation->text(), QString());
    QVERIFY(a.window->datJigs->eof());
    // What is typed there goes nowhere.
    a.type(a.window->txtLocation, QStringLiteral("Lost"));
    a.window->cmdRefreshList->click();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Jigs WHERE Location = 'Lost'")).toInt(), 0);
    QCOMPARE(db.count(), deleteFirst ? 1 : 2);
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::usageClick_jigHeldElsewhereTakesNoInput_saveStaysGuarded() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), QStringLiteral("P1"));
    db.add(QStringLiteral("J-2"), QStringLiteral("P2"), QStringLiteral("B"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Jigs& w = *a.window;
    const auto* heldBy = w.findChild<QLabel*>(QStringLiteral("lblHeldBy"));
    QVERIFY(heldBy && !heldBy->isVisible());
    a.clickUsage(usage(QStringLiteral("P2"), QStringLiteral("J-2")));
    QVERIFY(heldBy->isVisible());
    QCOMPARE(heldBy->text(), QStringLiteral("Held by B"));
    for (QLineEdit* field : {w.txtJigID, w.txtLocation, w.txtDescription, w.txtComments})
        QVERIFY2(field->isReadOnly(), qPrintable(field->objectName()));
    QVERIFY(w.txtParts->isReadOnly());
    a.type(w.txtDescription, QStringLiteral("Changed at A"));
    QCOMPARE(w.txtDescription->text(), QString());
    a.clickUsage(usage(QStringLiteral("P1"), QStringLiteral("J-1")));
    QVERIFY(!heldBy->isVisible());
    QVERIFY(!w.txtDescription->isReadOnly());

    // Taken by B after it was shown here free: the save is refused all the same.
    db.setLock(QStringLiteral("J-1"), QStringLiteral("B"));
    a.type(w.txtDescription, QStringLiteral("Changed at A"));
    a.dialogs.answerOk();
    a.clickUsage(usage(QStringLiteral("P2"), QStringLiteral("J-2")));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
    QCOMPARE(a.dialogs.lastMessage().text, QStringLiteral("Record In Use by B Please try Later "));
    QVERIFY(db.value(QStringLiteral("J-1"), QStringLiteral("Description")).isNull());
    QVERIFY(db.value(QStringLiteral("J-2"), QStringLiteral("Description")).isNull());
    QCOMPARE(corvane::test::historyEntries(m_db), QStringList());
}

void TestJigs::identity_lineBreakIsABlank_controlCharacterIsRefused() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    Jigs& w = *a.window;
    // "Add Find" with a cell copied from a spreadsheet, which brings its line break along: a blank, then dropped.
    a.dialogs.answerInput(QStringLiteral("J-2\r\n"));
    w.cmdAddFind->click();
    QCOMPARE(db.identities(), (QStringList{"J-1", "J-2"}));
    // A control character is refused and named by its code: nothing is added, opened or listed.
    a.dialogs.answerInput(QStringLiteral("J\t3")).answerOk();
    w.cmdAddFind->click();
    Message told = a.dialogs.lastMessage();
    QCOMPARE(told.title, QStringLiteral("Jig ID Reference Add/Find"));
    QVERIFY2(told.text.contains(QStringLiteral("J<U+0009>3")), qPrintable(told.text));
    QCOMPARE(db.count(), 2);
    QVERIFY(!a.listed().contains(QStringLiteral("J\t3")));

    // Pasted into the identity field: told when the field is left, which shows the identity again.
    a.choose(QStringLiteral("J-1"));
    QApplication::clipboard()->setText(QStringLiteral("J\u001b9"));
    w.txtJigID->setFocus();
    w.txtJigID->selectAll();
    QTest::keyClick(w.txtJigID, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.txtJigID->text(), QStringLiteral("J\u001b9"));
    a.dialogs.answerOk();
    QTest::keyClick(w.txtJigID, Qt::Key_Tab);
    told = a.dialogs.lastMessage();
    QCOMPARE(told.title, QStringLiteral("Record Identity"));
    QVERIFY2(told.text.contains(QStringLiteral("J<U+001B>9")), qPrintable(told.text));
    QCOMPARE(w.txtJigID->text(), QStringLiteral("J-1"));
    // A line break pasted there is a blank like anywhere else, and stored as one.
    QApplication::clipboard()->setText(QStringLiteral("J\n1"));
    w.txtJigID->setFocus();
    w.txtJigID->selectAll();
    QTest::keyClick(w.txtJigID, Qt::Key_V, Qt::ControlModifier);
    w.cmdRefreshList->click();
    QCOMPARE(db.identities(), (QStringList{"J 1", "J-2"}));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::usageLine_lineBreakInPartsShowsAsMarkAndTheLineOpensItsJig() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    db.add(QStringLiteral("J-2"), QStringLiteral("P1\r\nP2"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-1"));
    // Typed with Return between two part numbers, as a user may.
    a.window->txtParts->setFocus();
    QTest::keyClicks(a.window->txtParts, QStringLiteral("P3"));
    QTest::keyClick(a.window->txtParts, Qt::Key_Return);
    QTest::keyClicks(a.window->txtParts, QStringLiteral("P4 P5"));
    a.window->cmdRefreshList->click();
    QCOMPARE(a.window->usageLines(),
             (QStringList{usage("P5", "J-1"), usage("P1\u00b6P2", "J-2"), usage("P3\u00b6P4", "J-1")}));
    a.clickUsage(usage(QStringLiteral("P1\u00b6P2"), QStringLiteral("J-2")));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-2"));
    QCOMPARE(a.window->txtParts->toPlainText(), QStringLiteral("P1\nP2"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::refreshList_rebuildsBothListsAndShowsFirstJig() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), QStringLiteral("P1"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-1"));
    a.type(a.window->txtParts, QStringLiteral("P1 P9"));
    db.add(QStringLiteral("J-0"), QStringLiteral("P0"));
    // The usage list follows an edit only when it is rebuilt.
    QCOMPARE(a.window->usageLines(), QStringList{usage("P1", "J-1")});
    a.window->cmdRefreshList->click();
    QCOMPARE(a.listed(), (QStringList{"J-0", "J-1"}));
    QCOMPARE(a.window->usageLines(), (QStringList{usage("P0", "J-0"), usage("P1", "J-1"), usage("P9", "J-1")}));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-1")); // the first in stored order
    QCOMPARE(db.value(QStringLiteral("J-1"), QStringLiteral("PartNumber")).toString(), QStringLiteral("P1 P9"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::refreshList_rebuildsBothListsWhereverTheFormStood_data() {
    // How the form came to stand on no row, or on a jig this workstation does not hold.
    QTest::addColumn<QString>("how");
    QTest::newRow("usage line of a jig deleted elsewhere") << "deleted";
    QTest::newRow("transfer ending on a jig held elsewhere") << "transfer";
}

void TestJigs::refreshList_rebuildsBothListsWhereverTheFormStood() {
    QFETCH(QString, how);
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"), QStringLiteral("P1 X|Y"));
    db.add(QStringLiteral("J-2"), QStringLiteral("P2"), QStringLiteral("B"));
    db.add(QStringLiteral("J-3"), QStringLiteral("P3"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-3"));
    if (how == QLatin1String("deleted")) {
        db.add(QStringLiteral("J-4"), QStringLiteral("P4"));
        a.window->cmdRefreshList->click();
        db.exec(QStringLiteral("DELETE FROM Jigs WHERE JigID = 'J-4'"));
        a.clickUsage(usage(QStringLiteral("P4"), QStringLiteral("J-4")));
        QCOMPARE(a.window->txtJigID->text(), QString());
    } else {
        a.clickUsage(usage(QStringLiteral("P2"), QStringLiteral("J-2")));
        a.dialogs.answerSaveFile(a.ws.home.filePath(QStringLiteral("Jigs.csv"))).answerOk();
        a.window->cmdOutputToFile->click();
        QCOMPARE(a.dialogs.lastMessage().text, QStringLiteral("Record In Use by B Please try Later "));
    }
    a.window->cmdRefreshList->click();
    QCOMPARE(a.listed(), (QStringList{"J-1", "J-2", "J-3"}));
    QCOMPARE(a.window->usageLines(),
             (QStringList{usage("P1", "J-1"), usage("P2", "J-2"), usage("P3", "J-3"), usage("X|Y", "J-1")}));
    QCOMPARE(a.window->txtJigID->text(), QStringLiteral("J-1"));
    QCOMPARE(a.window->txtLocation->text(), QStringLiteral("Rack 2"));
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::close_releasesStampAndEnablesTitle() {
    JigsFile db(m_db);
    db.add(QStringLiteral("J-1"));
    Station a(QStringLiteral("A"), m_db);
    a.open();
    a.choose(QStringLiteral("J-1"));
    a.type(a.window->txtDescription, QStringLiteral("Drill jig"));
    QVERIFY(!a.shell.isTitleEnabled(MenuTitle::Jigs));
    QTest::mouseClick(a.window->cmdClose, Qt::LeftButton);
    QVERIFY(a.shell.isTitleEnabled(MenuTitle::Jigs));
    QCOMPARE(db.value(QStringLiteral("J-1"), QStringLiteral("Lock")).toString(), QString());
    QCOMPARE(db.value(QStringLiteral("J-1"), QStringLiteral("Description")).toString(), QStringLiteral("Drill jig"));
    // The save is kept in the history; the stamp and its release are not.
    QCOMPARE(corvane::test::historyEntries(m_db),
             QStringList{QStringLiteral("Change|Jigs|J-1|Description|~|Drill jig|~|~|~")});
    CORVANE_VERIFY_DIALOGS(a.dialogs);
}

void TestJigs::helpLabel_asksForJigsTopic() {
    Station a(QStringLiteral("A"), m_db);
    QTest::mouseClick(a.window->lblHelp, Qt::LeftButton);
    QCOMPARE(a.shell.helpTopics, QStringList{QStringLiteral("** Jigs **")});
}

QTEST_MAIN(TestJigs)
#include "tst_jigs.moc"
