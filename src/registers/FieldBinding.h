// SPDX-License-Identifier: MIT
#pragma once

#include "platform/LocaleText.h"
#include "records/RecordView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace corvane {

// What a text typed into a field stands for: the value to store (null for none), or nothing when the text cannot
// be read as a value of the column.
using FieldReader = std::function<std::optional<QVariant>(const QString&)>;

// Window fields bound to the columns of a record view. Each shows the view's current row as ShownText has it, and
// takes the column's length as its own. Setting a bound field's text, by the user or by the program, makes what it
// reads as the column's pending change (its changed mark); the binding filling the fields does not. A text that
// cannot be read changes nothing: the column keeps what the field held before the user's edit, until the window
// puts the field back (revert) or the text reads. A one-line field takes a line break (pasted, or set) as a blank,
// as it shows it. The view knows nothing of the fields: it says when its row changed, and the binding shows it.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    explicit FieldBinding(RecordView& view, QObject* parent = nullptr);

    // reader: how the field's text is read; by default as the column's kind says (typedValue).
    void bind(QLineEdit* field, const QString& column, FieldReader reader = {});
    void bind(QPlainTextEdit* field, const QString& column);
    // The changed mark: set, the field's text is the column's pending change; cleared, the column keeps what is
    // stored (the field keeps its text until the row is shown again).
    void setChanged(QWidget* field, bool changed);
    bool isChanged(QWidget* field) const;

    // The user has changed the field since it was last shown, set by the program, taken or put back.
    bool isEditing(const QWidget* field) const;
    // The user's edit is taken as it reads: a later revert comes back to what the field shows now.
    void endEdit(QWidget* field);
    // The user's edit is dropped: the field shows again what it held before it (what is stored, or the pending
    // value it showed), and that is the column's pending change again, or none.
    void revert(QWidget* field);
    // While another workstation holds the row, nothing the user types could be stored: the fields take no input.
    void setReadOnly(bool readOnly);

    // The value a text typed into a field of the column stands for: a text as it is, a date or a number as the
    // system's locale reads it, null for the empty text; nothing when the text reads as no date or number.
    static std::optional<QVariant> typedValue(ColumnKind kind, const QString& text);
    // An identity: a text without control characters (a tab or a NUL would be a part of it nobody sees or types).
    static std::optional<QVariant> identityValue(const QString& text);

private:
    struct Bound {
        QPointer<QWidget> field;
        int column = -1;
        FieldReader reader;
        bool editing = false;
        // Before the user's edit: whether the column had a pending change, and which.
        bool heldPending = false;
        QVariant held;
        std::optional<history::Moment> heldAt; // when that pending change was made
    };
    Bound* bindField(QWidget* field, const QString& column, int* length);
    void userEdited(QWidget* field);
    void edited(QWidget* field);
    Bound* boundOf(const QWidget* field);
    const Bound* boundOf(const QWidget* field) const;
    std::optional<QVariant> read(const Bound& bound, const QString& text) const;
    void restoreHeld(const Bound& bound);
    void showRow();
    void showStored(int column);
    void showValue(Bound& bound, const QVariant& value);

    RecordView& m_view;
    std::vector<Bound> m_bound;
    ShownText m_shown;
    bool m_filling = false;
    // Set by a user's edit, which the field signals just before its text change.
    bool m_userEdit = false;
};

} // namespace corvane
