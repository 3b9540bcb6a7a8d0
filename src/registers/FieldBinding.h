// SPDX-License-Identifier: MIT
#pragma once

#include "store/RecordView.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace corvane {

// A stored value as a window shows it: null as empty, a date in the system's short date form, a number in plain
// decimal form, a text as it is. One object for a whole list or file: a register holds few distinct dates and
// shows each of them many times.
class ShownText {
public:
    // The text lives in value, or in this object until the next call: use it, or copy it, before asking again.
    const QString& operator()(const QVariant& value);

private:
    QHash<qint64, QString> m_dates; // Julian day -> as shown
    QString m_number;               // the last number shown
    const QString m_empty;
};

// Window fields bound to the columns of a record view. Each shows the view's current row as ShownText has it, and
// takes the column's length as its own. Setting a bound field's text, by the user or by the program, makes it the
// column's pending change (its changed mark); the binding filling the fields does not. The view knows nothing of
// the fields: it says when its row changed, and the binding shows it.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    explicit FieldBinding(RecordView& view, QObject* parent = nullptr);

    void bind(QLineEdit* field, const QString& column);
    void bind(QPlainTextEdit* field, const QString& column);
    // The changed mark: set, the field's text is the column's pending change; cleared, the column keeps what is
    // stored (the field keeps its text until the row is shown again).
    void setChanged(QWidget* field, bool changed);
    bool isChanged(QWidget* field) const;

    // The value a text typed into a field of the column stands for: a text as it is, a date or a number as the
    // system's locale reads it (null when it reads none).
    static QVariant typedValue(ColumnKind kind, const QString& text);

private:
    struct Bound {
        QPointer<QWidget> field;
        int column = -1;
    };
    int bindField(QWidget* field, const QString& column);
    void edited(QWidget* field);
    const Bound* boundOf(const QWidget* field) const;
    void showRow();
    void showStored(int column);
    void show(const Bound& bound, const QVariant& value);

    RecordView& m_view;
    std::vector<Bound> m_bound;
    ShownText m_shown;
    bool m_filling = false;
};

} // namespace corvane
