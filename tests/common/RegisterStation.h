// SPDX-License-Identifier: MIT
#pragma once

#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "registers/RegisterWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <memory>

namespace corvane::test {

// One workstation with a register window on a shared register file: its own home folder and lock reference, the
// main window as the windows see it, strict scripted dialogs, and the user's gestures on the window.
template <class Window> struct RegisterStation {
    using Make = std::function<std::unique_ptr<Window>(Shell&, Dialogs&)>;

    RegisterStation(
        const QString& lock, const QString& db,
        const Make& make = [](Shell& s, Dialogs& d) { return std::make_unique<Window>(s, d); })
        : ws(lock, db), shell(ws.home.path()), window(make(shell, dialogs)) {}
    ~RegisterStation() {
        // A test may close the window itself; closing twice is harmless.
        if (window)
            window->close();
    }

    // Opened from the main menu: its title disabled, the window shown and active.
    void open() {
        shell.setTitleEnabled(window->menuTitle(), false);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    // Clicks the identity field and chooses the entry at this row of the list that takes its place.
    void chooseRow(int row) {
        QTest::mouseClick(window->identityField, Qt::LeftButton);
        QVERIFY(window->identityList->isVisible());
        QVERIFY(row < window->identityList->count());
        window->identityList->setCurrentIndex(row);
        emit window->identityList->activated(row);
    }
    void choose(const QString& identity) {
        const int row = window->identityList->findText(identity);
        QVERIFY2(row >= 0, qPrintable(identity));
        chooseRow(row);
    }
    QStringList listed() const {
        QStringList list;
        for (int i = 0; i < window->identityList->count(); ++i)
            list << window->identityList->itemText(i);
        return list;
    }
    // Replaces what the field holds by typing, as a user does.
    void type(QWidget* field, const QString& text) {
        field->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->selectAll();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            plain->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Key presses carry ASCII characters; others come as a keyboard's input method gives them, committed.
        for (qsizetype at = 0; at < text.size();) {
            const bool latin = text.at(at).unicode() < 0x80;
            qsizetype end = at;
            while (end < text.size() && (text.at(end).unicode() < 0x80) == latin)
                ++end;
            if (latin) {
                QTest::keyClicks(field, text.mid(at, end - at));
            } else {
                QInputMethodEvent typed;
                typed.setCommitString(text.mid(at, end - at));
                QApplication::sendEvent(field, &typed);
            }
            at = end;
        }
    }

    Workstation ws;
    FakeShell shell;
    ScriptedDialogs dialogs;
    std::unique_ptr<Window> window;
};

} // namespace corvane::test
