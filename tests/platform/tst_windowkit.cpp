// SPDX-License-Identifier: MIT
// When a window's activation sequence runs.
#include "platform/QtDialogs.h"
#include "platform/WindowKit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace corvane;

namespace {
class CountingWindow : public QWidget {
public:
    int activations = 0;

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (m_gate.shouldActivate(this, event))
            ++activations;
    }

private:
    ActivationGate m_gate;
};
} // namespace

class TestWindowKit : public QObject {
    Q_OBJECT
private slots:
    void messageBox_isWideEnoughForItsCaption() {
        // The About box: a short text under a long caption.
        const QString caption =
            QStringLiteral("This Software Title=\"Corvane Control - Gauge and Jig Register of the Shop\"");
        QtDialogs dialogs;
        int width = 0;
        QTimer::singleShot(0, [&width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            box->accept();
        });
        dialogs.message(Message{QStringLiteral("MajorVer=1"), Buttons::Ok, Icon::None, std::nullopt, caption});
        QVERIFY2(width >= captionWidth(caption), qPrintable(QString::number(width)));
    }
    void fileDialogs_startInTheFolderAskedForAndSaveAsksBeforeReplacing() {
        // Qt's dialog, given no folder, starts where the last file dialog of the process was left, even a cancelled
        // one: a transfer after a refused "Set Database Path" was offered the register's folder.
        QTemporaryDir elsewhere;
        QTemporaryDir home;
        QtDialogs dialogs;
        QStringList folders;
        QStringList titles;
        QList<bool> saving;
        QList<bool> confirming;
        const auto look = [&] {
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                folders << dialog->directory().absolutePath();
                titles << dialog->windowTitle();
                saving << (dialog->acceptMode() == QFileDialog::AcceptSave);
                confirming << !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                dialog->reject();
            });
        };
        look();
        QCOMPARE(dialogs.openFile(FileRequest{QStringLiteral("Corvane.mdb"), elsewhere.path(),
                                              QStringLiteral("Corvane.mdb "), QStringLiteral("Corvane.mdb"),
                                              QStringLiteral("Set Database Path")}),
                 QString());
        look();
        QCOMPARE(dialogs.saveFile(FileRequest{QStringLiteral("Jigs.csv"), home.path(), QStringLiteral("Jigs.csv "),
                                              QStringLiteral("Jigs.csv"), QStringLiteral("Transfer Jig Records")}),
                 QString());
        look();
        dialogs.saveFile(FileRequest{QStringLiteral("History.csv"), QString(), QStringLiteral("History.csv "),
                                     QStringLiteral("*.csv"), QStringLiteral("Export History")});
        QCOMPARE(folders, (QStringList{QDir(elsewhere.path()).absolutePath(), QDir(home.path()).absolutePath(),
                                       QDir::currentPath()}));
        QCOMPARE(titles, (QStringList{"Set Database Path", "Transfer Jig Records", "Export History"}));
        QCOMPARE(saving, (QList<bool>{false, true, true}));
        // The save dialog asks itself before it takes a file that exists.
        QCOMPARE(confirming.mid(1), (QList<bool>{true, true}));
    }
    void helpLabel_looksLikeALink() {
        // Underlined, in the link colour, a pointing hand over it: not the grey of a disabled control.
        HelpLabel label;
        QVERIFY(label.font().underline());
        QCOMPARE(label.palette().color(QPalette::WindowText), label.palette().color(QPalette::Link));
        QVERIFY(!label.autoFillBackground());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(label.text(), QStringLiteral("Help"));
    }
    void dialogs_showOutsideTextAsPlainText() {
        // An identity, a lock reference or a file name that looks like markup is shown as the characters it holds.
        const QString markup = QStringLiteral("<b>G-1</b> <img src=\"x\"> &amp;");
        QtDialogs dialogs;
        QStringList formats;
        const auto look = [&formats, &markup](auto close) {
            QTimer::singleShot(0, [&formats, &markup, close] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                for (const QLabel* label : box->findChildren<QLabel*>()) {
                    if (label->text() == markup)
                        formats << (label->textFormat() == Qt::PlainText ? QStringLiteral("plain")
                                                                         : QStringLiteral("rich"));
                }
                close(box);
            });
        };
        look([](QWidget* box) { qobject_cast<QDialog*>(box)->accept(); });
        dialogs.message(Message{markup, Buttons::Ok, Icon::Stop, std::nullopt, QStringLiteral("Record Lock")});
        look([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
        dialogs.input(markup, QStringLiteral("Add Find"), QString());
        QCOMPARE(formats, (QStringList{"plain", "plain"}));
    }
    void activation_runsOnReturnFromWindowsNotFromDialogs() {
        CountingWindow window;
        QWidget other;
        QDialog dialog;
        window.show();
        other.show();
        QApplication::setActiveWindow(&window);
        QCOMPARE(window.activations, 1);

        // Back from another window of the program: runs again.
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(&window);
        QCOMPARE(window.activations, 2);

        // Back from one of the program's own dialogs (a message box): does not.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.hide();
        QApplication::setActiveWindow(&window);
        QCOMPARE(window.activations, 2);

        // Brought forward by the program: always runs.
        QApplication::setActiveWindow(&dialog);
        bringForward(&window);
        QCOMPARE(window.activations, 3);
    }

    void onClickAndFocusOut_callTheirActions() {
        QWidget window;
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        int clicks = 0;
        int focusOuts = 0;
        onClick(first, [&] { ++clicks; });
        onFocusOut(first, [&] { ++focusOuts; });
        window.show();
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::mouseClick(first, Qt::RightButton);
        QCOMPARE(clicks, 1);
        first->setFocus();
        second->setFocus();
        QCOMPARE(focusOuts, 1);
        // The field's context menu (its "Paste") takes the focus for a moment: the field is not left.
        first->setFocus();
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(first, &popup);
        QCOMPARE(focusOuts, 1);
    }
};

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
