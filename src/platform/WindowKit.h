// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <functional>
#include <vector>

class QEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

// The "Help" link that the register, report, settings, maintenance and list windows carry; a click asks for the
// window's help topic.
class HelpLabel : public QLabel {
    Q_OBJECT
public:
    explicit HelpLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label that shows its text as plain text, never as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent);

// Calls action when the user clicks the widget (text fields have no click signal of their own).
void onClick(QWidget* widget, std::function<void()> action);
// Calls action when keyboard focus leaves the widget: the field's validation. A popup opened over the widget (its
// context menu) is no leaving.
void onFocusOut(QWidget* widget, std::function<void()> action);
// Ends the onClick and onFocusOut actions of window's widgets. A window whose actions call its own members does this
// first thing in its destructor: QWidget's destructor closes the window, which takes the focus out of its field after
// the window's own part is gone, and the field's validation must not run then.
void dropWidgetActions(QWidget* window);

// Controls as the windows build them: named (array members as "txtUse(0)"), with their tooltips.
QString arrayName(const char* name, int index);
QLineEdit* lineField(QWidget* parent, const QString& name, const QString& tip = {});
QLineEdit* hiddenField(QWidget* parent, const QString& name);
QPushButton* commandButton(QWidget* parent, const QString& text, const QString& name, const QString& tip = {});

// Makes button the window's default, as in a dialog: drawn as the default, and pressed by Return or Enter typed in a
// single-line field of the window (which passes the key on). Enter on another focused button presses that one.
// Call once the window's buttons are made.
void setDefaultButton(QWidget* window, QPushButton* button);

// A multi-line field that takes at most maxLength characters, as a single-line field's maxLength does: typed or
// pasted text beyond it is cut off.
void limitLength(QPlainTextEdit* field, int maxLength);

// Runs activate whenever the window's activation sequence is due (see ActivationGate): the first time the window
// becomes active and each time the user comes back to it. The window keeps the hook as a child.
void onActivation(QWidget* window, std::function<void()> activate);

// Decides whether a window's activation sequence runs. It runs when the window becomes active for the first time
// whenever it becomes active again, except when it comes back from one of the program's own message boxes or
// dialogs: that is not a return to the window (otherwise a message shown during activation would bring itself back
// for ever). A window the program brings forward always runs it.
class ActivationGate {
public:
    // Call with each event the window receives; true when the activation sequence should run now.
    bool shouldActivate(const QWidget* window, const QEvent* event);

private:
    bool m_skipNext = false;
};

// Shows the window, or brings it forward and makes it the active window when it is open already; its activation
// sequence then runs whatever window was active before.
void bringForward(QWidget* window);

// Calls action when Escape reaches the widget: pressed in it or in a control of it that did not take the key (an
// open drop-down or an editor in a table takes it first, to close itself). A window's own way to close goes there.
void onEscape(QWidget* window, std::function<void()> action);

// Puts a window not yet shown beside anchor (the main window), not over it: under it, else to its right, above or
// left of it, on anchor's screen; where none has room, under it as far as the screen allows.
void placeBeside(QWidget* window, const QWidget* anchor);

enum class Frame {
    TitleOnly,        // a caption and no control box at all
    CloseOnly,        // a caption and a close button, no minimize or maximize
    CloseAndMinimize, // a caption, close and minimize, no maximize
};
void setFrame(QWidget* window, Frame frame);

// A fixed-pitch font of the given family and size, falling back to the system's fixed font.
QFont fixedFont(const QString& family, qreal pointSize, bool bold = false);

// The width a window needs for its caption to show whole in the title bar: the caption in a bold system font
// with room for the title bar's icon and buttons.
int captionWidth(const QString& caption);
// Makes the window at least captionWidth() wide; its layout (a vertical box or a grid) keeps that minimum.
void fitCaption(QWidget* window);

// Two controls that take turns in one place (an identity field and the list that replaces it): one width and one
// height for both, so that switching between them moves nothing.
QWidget* sharedPlace(QWidget* first, QWidget* second, int width, QWidget* parent);

// Rows of controls under a heading label whose words name the columns: each column's left edge stands under its
// word, measured in the label's own font, so the heading stays true at any window or font size. The rows keep
// their natural height; extra space is left to the enclosing layout (nothing opens up between rows).
class ColumnsUnderHeading : public QLayout {
public:
    // words: the column names in the order they stand in the heading's text. The last column, which has no word
    // after it to end it, is lastColumnChars average characters of the label's font wide.
    ColumnsUnderHeading(QLabel* heading, QStringList words, int lastColumnChars);
    ~ColumnsUnderHeading() override;

    // One row: a control per word, then an optional trailing control after the last column.
    void addRow(const QList<QWidget*>& cells, QWidget* trailing = nullptr);
    // The left edge of word i in the heading, relative to the heading label's left edge.
    int wordOffset(int i) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    // Where an item goes: row -1 is the heading; column == number of words is a row's trailing control.
    struct Entry {
        QLayoutItem* item;
        int row;
        int column;
    };
    QSize measure(QList<int>* lefts = nullptr, int* rowHeight = nullptr) const;

    QLabel* m_heading;
    QStringList m_words;
    int m_lastColumnChars;
    int m_rows = 0;
    QList<Entry> m_entries;
};

} // namespace corvane
