// SPDX-License-Identifier: MIT
// When a window's activation sequence runs.
#include "platform/WindowKit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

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
    }
};

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
