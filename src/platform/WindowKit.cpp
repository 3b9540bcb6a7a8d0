// SPDX-License-Identifier: MIT
#include "platform/WindowKit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTextCursor>
#include <cmath>

namespace corvane {

// The label is plain text in bold 8.25-point MS Sans Serif with 2-pixel margins. Where the machine
// lacks that family, Qt's font matching picks another.
HelpLabel::HelpLabel(QWidget* parent) : QLabel(tr("Help"), parent) {
    setObjectName(QStringLiteral("lblHelp"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    // A link, as users know them: underlined, in the link colour, a pointing hand over it. White on grey, as the
    // older program drew it, read as a disabled control.
    font.setUnderline(true);
    setFont(font);
    // QLabel draws its text in the WindowText role. Copying the palette's Link colour into that
    // role gives the link colour and leaves the rest of the palette as inherited.
    QPalette link = palette();
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    setPalette(link);
    setContentsMargins(2, 2, 2, 2);
    setCursor(Qt::PointingHandCursor);
}

void HelpLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The base handling runs first. clicked fires only for the left button released inside the
    // label, so pressing and then dragging off before letting go does nothing, as with a button.
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    // The plain text format makes a text such as "<b>" show as written instead of being taken for
    // markup.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

// Runs an action on one event type of one widget. As the widget's child, the hook is deleted with
// it. Its filter never consumes the event, so the widget still handles the event after the action
// has run. For mouse releases only the left button counts; for other types, apart from the
// focus-out case, every event runs the action.
class EventHook : public QObject {
public:
    EventHook(QWidget* widget, QEvent::Type type, std::function<void()> action)
        : QObject(widget), m_type(type), m_action(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            const bool leftClick =
                m_type != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // A popup (the field's own context menu, with its "Paste") opened over the field is no leaving of it.
            const bool leaving =
                m_type != QEvent::FocusOut || static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
            if (leftClick && leaving)
                m_action();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

} // namespace

QString arrayName(const char* name, int index) {
    // For example, arrayName("edit", 3) gives "edit(3)".
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QLineEdit* lineField(QWidget* parent, const QString& name, const QString& tip) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    return edit;
}

QLineEdit* hiddenField(QWidget* parent, const QString& name) {
    // Made through lineField, so the field carries the name and is a child of parent; it is hidden
    // before it is ever shown.
    QLineEdit* edit = lineField(parent, name);
    edit->hide();
    return edit;
}

QPushButton* commandButton(QWidget* parent, const QString& text, const QString& name, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

namespace {

// Return and Enter that no control of the window took reach the window itself: they press its default button.
class DefaultButtonHook : public QObject {
public:
    // Watches only the window. A key press that a focused control accepts never gets here, since
    // Qt passes a key event on to the parent only when the child ignores it.
    DefaultButtonHook(QWidget* window, QPushButton* button) : QObject(window), m_window(window), m_button(button) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Return, and Enter on the number pad with its keypad flag masked out, press the
            // button only with no other modifier, so Shift+Return passes on. The key also passes
            // on when the button is hidden or disabled, or has been deleted, which the QPointer
            // turns to null. Returning true consumes the key.
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_button &&
                m_button->isVisible() && m_button->isEnabled()) {
                m_button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QPointer<QPushButton> m_button;
};

} // namespace

void setDefaultButton(QWidget* window, QPushButton* button) {
    // Only buttons that are children of window at the time of this call become auto-default, so
    // the call belongs after the last button is made.
    button->setDefault(true);
    // Outside a dialog a focused button lets Return pass on to the window; as in a dialog, it presses itself.
    for (QPushButton* other : window->findChildren<QPushButton*>()) {
        if (other != button)
            other->setAutoDefault(true);
    }
    new DefaultButtonHook(window, button);
}

void limitLength(QPlainTextEdit* field, int maxLength) {
    // Cutting the text here raises textChanged again, but the text then fits and the handler
    // returns at once. The cursor keeps its place where it can. With maxLength 10, a paste that
    // leaves 14 characters with the cursor at 12 keeps the first 10 characters and puts the cursor
    // at 10.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, maxLength] {
        const QString text = field->toPlainText();
        if (text.size() <= maxLength)
            return;
        QTextCursor cursor = field->textCursor();
        const int position = qMin(cursor.position(), maxLength);
        field->setPlainText(text.left(maxLength));
        cursor = field->textCursor();
        cursor.setPosition(position);
        field->setTextCursor(cursor);
    });
}

namespace {

// Each hook holds its own ActivationGate, so each window decides for itself whether to skip an
// activation. As the window's child, the hook lives as long as the window does.
class ActivationHook : public QObject {
public:
    ActivationHook(QWidget* window, std::function<void()> activate)
        : QObject(window), m_window(window), m_activate(std::move(activate)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && m_gate.shouldActivate(m_window, event))
            m_activate();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    std::function<void()> m_activate;
    ActivationGate m_gate;
};

} // namespace

void onActivation(QWidget* window, std::function<void()> activate) {
    new ActivationHook(window, std::move(activate));
}

void onClick(QWidget* widget, std::function<void()> action) {
    new EventHook(widget, QEvent::MouseButtonRelease, std::move(action));
}

void onFocusOut(QWidget* widget, std::function<void()> action) {
    new EventHook(widget, QEvent::FocusOut, std::move(action));
}

void dropWidgetActions(QWidget* window) {
    // findChildren searches the whole tree, so the click and focus-out actions of every control in
    // the window go, not just the window's own. Activation, Escape and default-button hooks stay,
    // since they are other classes. Deleting a filter object also takes it off the widget it
    // watched.
    for (QObject* child : window->findChildren<QObject*>()) {
        if (auto* hook = dynamic_cast<EventHook*>(child))
            delete hook;
    }
}

namespace {
// The window that the program itself has just brought forward: its next activation always runs.
QPointer<const QWidget> g_broughtForward;
} // namespace

// Three cases, worked for a window A. When A loses activation to a message box, which is a
// QDialog, m_skipNext is set and the activation after the box closes runs nothing. When A loses it
// to another main window, the flag is cleared and A's next activation runs. A window that
// bringForward() has just named always runs and clears both records. Events other than
// ActivationChange never run the action.
bool ActivationGate::shouldActivate(const QWidget* window, const QEvent* event) {
    if (event->type() != QEvent::ActivationChange)
        return false;
    if (window->isActiveWindow() && g_broughtForward == window) {
        g_broughtForward = nullptr;
        m_skipNext = false;
        return true;
    }
    if (!window->isActiveWindow()) {
        // Qt has already made the new window active when the old one hears of the change.
        const QWidget* now = QApplication::activeWindow();
        m_skipNext = qobject_cast<const QDialog*>(now) != nullptr;
        return false;
    }
    const bool run = !m_skipNext;
    m_skipNext = false;
    return run;
}

void bringForward(QWidget* window) {
    // The window is recorded before it is shown and activated, so an ActivationChange that the
    // calls below send at once already finds it in g_broughtForward. The QPointer empties itself
    // if the window is destroyed first.
    g_broughtForward = window;
    window->show();
    window->raise();
    window->activateWindow();
    // The window system activates a window when it gets round to it, and not at all while a menu of the program
    // holds the input (the "Gauges" title opens its window with its drop-down still open); offscreen it may do
    // nothing once another top-level has been active. The window is the active one from now on, and its
    // activation runs at once: when the window system catches up, nothing changes.
    if (!window->isActiveWindow())
        QApplication::setActiveWindow(window);
}

namespace {

// Unlike EventHook, this filter consumes the key. A plain Escape that no control took, keypad flag
// ignored, runs the action and goes no further; Escape with Shift or Ctrl passes on.
class EscapeHook : public QObject {
public:
    EscapeHook(QWidget* window, std::function<void()> action) : QObject(window), m_action(std::move(action)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onEscape(QWidget* window, std::function<void()> action) {
    new EscapeHook(window, std::move(action));
}

void placeBeside(QWidget* window, const QWidget* anchor) {
    // A window whose anchor is on no screen is left where it is.
    const QScreen* screen = anchor->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect beside = anchor->frameGeometry();
    // The size the window shows with; its frame is not known before it is shown: room for a title bar and borders.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // The frame is estimated on top of the client size: 8 pixels of border across, and a title bar
    // plus 8 pixels down.
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    const QSize outer = window->size() + QSize(8, titleBar);
    const int gap = 4;
    // within() clamps a start so that the length fits between low and low + room. With low 0, room
    // 1920 and length 400, a start of 1800 becomes 1520. A length longer than the room gives low.
    const auto within = [&](int value, int low, int length, int room) {
        return std::max(low, std::min(value, low + room - length));
    };
    // The places are tried in order: below, right of, above and left of the anchor, each 4 pixels
    // off it and slid along the other axis to lie within the screen. QRect's bottom() and right()
    // are the last pixel inside, hence the + 1.
    const QList<QPoint> places{
        {within(beside.left(), area.left(), outer.width(), area.width()), beside.bottom() + 1 + gap},
        {beside.right() + 1 + gap, within(beside.top(), area.top(), outer.height(), area.height())},
        {within(beside.left(), area.left(), outer.width(), area.width()), beside.top() - gap - outer.height()},
        {beside.left() - gap - outer.width(), within(beside.top(), area.top(), outer.height(), area.height())}};
    // The first place that lies wholly in the screen's available area without covering the anchor
    // wins. When none does, the window goes below the anchor, pushed up into the area, where it
    // may overlap the anchor.
    for (const QPoint& place : places) {
        const QRect rect(place, outer);
        if (area.contains(rect) && !rect.intersects(beside)) {
            window->move(place);
            return;
        }
    }
    window->move(places.first().x(), within(places.first().y(), area.top(), outer.height(), area.height()));
}

void setFrame(QWidget* window, Frame frame) {
    // CustomizeWindowHint turns off the window system's default title-bar buttons, so only the
    // hints added here appear; TitleOnly gets no close button at all. Qt hides a shown window
    // whose flags change, so this call belongs before the window is shown.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (frame) {
    case Frame::TitleOnly:
        break;
    case Frame::CloseOnly:
        flags |= Qt::WindowCloseButtonHint;
        break;
    case Frame::CloseAndMinimize:
        flags |= Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        break;
    }
    window->setWindowFlags(flags);
}

QFont fixedFont(const QString& family, qreal pointSize, bool bold) {
    // The family asked for where the machine has it, else the first font that really draws at a fixed pitch: the
    // system's fixed font is not always one (a platform without a font configuration answers with its default).
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    // exactMatch() is false when the machine has no font of that family, and that starts the
    // search through the fallbacks.
    if (!font.exactMatch()) {
        const QStringList fallbacks = {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                                       QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                       QStringLiteral("Monospace"), QStringLiteral("Courier")};
        // The system fixed font is the result when no name in the list draws at a fixed pitch.
        // Size, weight and a fixed pitch are then set on whichever font was chosen.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const QString& fallback : fallbacks) {
            QFont candidate(fallback);
            candidate.setStyleHint(QFont::TypeWriter);
            if (QFontInfo(candidate).fixedPitch()) {
                font = candidate;
                break;
            }
        }
    }
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

int captionWidth(const QString& caption) {
    // The caption is measured in the application font made bold, with its advance rounded up. A
    // caption 120.3 pixels wide with a 30-pixel title-bar height gives 121 + 4 * 30 + 32 = 273.
    QFont font = QApplication::font();
    font.setBold(true);
    // The title bar's icon, its buttons and the frame's margins: about four buttons' width in the usual themes.
    const int decoration = 4 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 32;
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(caption))) + decoration;
}

void fitCaption(QWidget* window) {
    // Adds an invisible fixed-width item so that the layout, and with it the window, cannot be
    // narrower than the caption. Its width is captionWidth() less the layout's left and right
    // margins, which the layout adds back.
    QLayout* layout = window->layout();
    if (!layout)
        return;
    const QMargins margins = layout->contentsMargins();
    const int width = captionWidth(window->windowTitle()) - margins.left() - margins.right();
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // In a grid the spacer takes a new row below the rest, spanning the columns the grid has
        // at the time of this call.
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
        return;
    }
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->addSpacerItem(spacer);
        return;
    }
    // A layout of any other kind never received the spacer, so no layout owns it and it is deleted
    // here.
    delete spacer;
    qWarning("fitCaption: %s needs a vertical box or a grid layout", qPrintable(window->objectName()));
}

QWidget* sharedPlace(QWidget* first, QWidget* second, int width, QWidget* parent) {
    // Both controls sit in one grid cell at the same fixed size, taking the taller size hint's
    // height, so one can stand in for the other in place. Keeping their size when hidden stops the
    // place from collapsing. The controls move into the new widget, which parent owns.
    auto* place = new QWidget(parent);
    auto* grid = new QGridLayout(place);
    grid->setContentsMargins(0, 0, 0, 0);
    const int height = qMax(first->sizeHint().height(), second->sizeHint().height());
    for (QWidget* control : {first, second}) {
        control->setParent(place);
        control->setFixedSize(width, height);
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
        grid->addWidget(control, 0, 0);
    }
    place->setFixedSize(width, height);
    return place;
}

// The heading is entry 0, with row -1 to mark it apart from the grid rows. measure() and
// setGeometry() read it as m_entries.first() and place it above row 0.
ColumnsUnderHeading::ColumnsUnderHeading(QLabel* heading, QStringList words, int lastColumnChars)
    : m_heading(heading), m_words(std::move(words)), m_lastColumnChars(lastColumnChars) {
    // The words are measured from the label's left edge: no indent or margin may move the text.
    heading->setIndent(0);
    heading->setMargin(0);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_entries.append({new QWidgetItem(heading), -1, 0});
}

ColumnsUnderHeading::~ColumnsUnderHeading() {
    // Deletes every layout item still held, the heading's wrapper included; a QWidgetItem does not
    // delete the widget it wraps.
    for (const Entry& entry : std::as_const(m_entries))
        delete entry.item;
}

void ColumnsUnderHeading::addRow(const QList<QWidget*>& cells, QWidget* trailing) {
    // Cell i lines up under the heading's word i, so the cell count must match the word count. The
    // trailing control gets column index m_words.size(), the place after the last column.
    // addChildWidget makes each one a child of the layout's widget, and invalidate() has the sizes
    // measured again.
    Q_ASSERT(cells.size() == m_words.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        addChildWidget(cells.at(i));
        m_entries.append({new QWidgetItem(cells.at(i)), m_rows, static_cast<int>(i)});
    }
    if (trailing) {
        addChildWidget(trailing);
        m_entries.append({new QWidgetItem(trailing), m_rows, static_cast<int>(m_words.size())});
    }
    ++m_rows;
    invalidate();
}

// Such an item gets row m_rows and column 0, and m_rows counts it, so a later addRow goes below
// it.
void ColumnsUnderHeading::addItem(QLayoutItem* item) {
    // Rows come through addRow; anything else goes below them as a row of its own.
    m_entries.append({item, m_rows++, 0});
}

QLayoutItem* ColumnsUnderHeading::itemAt(int index) const {
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem* ColumnsUnderHeading::takeAt(int index) {
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries.takeAt(index).item;
}

int ColumnsUnderHeading::count() const {
    return static_cast<int>(m_entries.size());
}

int ColumnsUnderHeading::wordOffset(int i) const {
    // Finds the words in their order in the heading, each search starting after the previous word,
    // so a word used twice maps to its later occurrence for the later column. With heading "Set
    // Slot  Due" and i = 1, "Set" is found at 0 and "Slot" at 5, and the result is the advance of
    // "Set  " plus the label's content left edge. A word that is not found puts its column at 0.
    const QString text = m_heading->text();
    qsizetype from = 0;
    qsizetype at = 0;
    for (int w = 0; w <= i && w < m_words.size(); ++w) {
        at = text.indexOf(m_words.at(w), from);
        if (at < 0)
            return 0;
        from = at + m_words.at(w).size();
    }
    const QFontMetricsF metrics(m_heading->font());
    return m_heading->contentsRect().left() + static_cast<int>(std::lround(metrics.horizontalAdvance(text.left(at))));
}

QSize ColumnsUnderHeading::measure(QList<int>* lefts, int* rowHeight) const {
    // lefts gets one entry per word plus one more, the end of the last column. With an average
    // character width of 6, lastColumnChars 10 and a last word 30 pixels wide, that end is the
    // last word's offset + max(60, 34) + 4. m_words must not be empty, since left.last() needs an
    // entry.
    const int columns = static_cast<int>(m_words.size());
    QList<int> left;
    for (int i = 0; i < columns; ++i)
        left << wordOffset(i);
    const int gap = 4;
    const QFontMetrics metrics(m_heading->font());
    // The last column ends where its own width ends; the trailing control follows it.
    left << left.last() +
                qMax(metrics.averageCharWidth() * m_lastColumnChars, metrics.horizontalAdvance(m_words.last()) + gap) +
                gap;
    // Every grid row takes the height of the tallest row item, leaving out empty items such as
    // hidden widgets. The total height is the heading's height plus m_rows times the row height
    // and spacing.
    int height = 0;
    int trailingWidth = 0;
    for (const Entry& entry : m_entries) {
        if (entry.row < 0 || entry.item->isEmpty())
            continue;
        height = qMax(height, entry.item->sizeHint().height());
        if (entry.column == columns)
            trailingWidth = qMax(trailingWidth, entry.item->sizeHint().width());
    }
    const QSize headingSize = m_entries.first().item->sizeHint();
    // A spacing() that is not set can come back negative; it counts as 0.
    const int spacing = qMax(0, this->spacing());
    if (lefts)
        *lefts = left;
    if (rowHeight)
        *rowHeight = height;
    const int width = qMax(headingSize.width(), left.last() + trailingWidth);
    return {width, headingSize.height() + m_rows * (height + spacing)};
}

QSize ColumnsUnderHeading::sizeHint() const {
    const QMargins margins = contentsMargins();
    return measure() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ColumnsUnderHeading::minimumSize() const {
    // The minimum is the preferred size, so the window cannot be made smaller than the columns
    // need.
    return sizeHint();
}

void ColumnsUnderHeading::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // The heading spans the whole width. Each row item starts at its column's offset and reaches
    // to the next column less the 4-pixel gap, while a trailing control keeps its size-hint width.
    // With a row height of 20 and spacing of 6, row 2 starts 52 pixels below row 0.
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<int> left;
    int rowHeight = 0;
    measure(&left, &rowHeight);
    const int spacing = qMax(0, this->spacing());
    const int gap = 4;
    const QSize headingSize = m_entries.first().item->sizeHint();
    m_entries.first().item->setGeometry(
        QRect(area.topLeft(), QSize(qMax(headingSize.width(), area.width()), headingSize.height())));
    const int top = area.top() + headingSize.height() + spacing;
    const int columns = static_cast<int>(m_words.size());
    for (const Entry& entry : m_entries) {
        if (entry.row < 0)
            continue;
        const int y = top + entry.row * (rowHeight + spacing);
        const int x = area.left() + left.at(entry.column);
        const int width = entry.column < columns ? left.at(entry.column + 1) - left.at(entry.column) - gap
                                                 : entry.item->sizeHint().width();
        entry.item->setGeometry(QRect(x, y, width, rowHeight));
    }
}

} // namespace corvane
