// SPDX-License-Identifier: MIT
#include "registers/FieldBinding.h"

#include "platform/LocaleText.h"
#include "platform/WindowKit.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QValidator>
#include <utility>

namespace corvane {

namespace {

QString fieldText(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}

void setFieldText(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(text);
        // A value longer than its field shows its start, as it is read.
        line->setCursorPosition(0);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setPlainText(text);
    }
}

} // namespace

FieldBinding::FieldBinding(RecordView& view, QObject* parent) : QObject(parent), m_view(view) {
    connect(&m_view, &RecordView::rowShown, this, &FieldBinding::showRow);
    connect(&m_view, &RecordView::storedShown, this, &FieldBinding::showStored);
}

std::optional<QVariant> FieldBinding::typedValue(ColumnKind kind, const QString& text) {
    if (kind == ColumnKind::Text)
        return QVariant(text);
    if (text.trimmed().isEmpty())
        return QVariant();
    if (kind == ColumnKind::Date) {
        if (const auto date = localetext::parseDate(text))
            return QVariant(*date);
    } else if (const auto number = localetext::parseNumber(text)) {
        return QVariant(*number);
    }
    return std::nullopt;
}

std::optional<QVariant> FieldBinding::identityValue(const QString& text) {
    if (localetext::hasControlCharacters(text))
        return std::nullopt;
    return QVariant(text);
}

FieldBinding::Bound* FieldBinding::bindField(QWidget* field, const QString& column, int* length) {
    const TableInfo& table = m_view.tableInfo();
    const int index = table.columnIndex(column);
    *length = -1;
    if (index < 0) {
        qWarning("FieldBinding: table %s has no column for field %s", qPrintable(table.table),
                 qPrintable(field->objectName()));
        return nullptr;
    }
    for (Bound& bound : m_bound) {
        if (bound.field == field) {
            bound.column = index;
            return &bound; // connected already
        }
    }
    Bound added;
    added.field = field;
    added.column = index;
    m_bound.push_back(std::move(added));
    *length = table.columns.at(index).length;
    return &m_bound.back();
}

namespace {

// A one-line field shows a line break as a blank; one pasted or dropped into it is stored as the blank it shows,
// never as a line break nobody sees or can type to find.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override {
        const QString line = localetext::oneLine(input);
        if (line.size() != input.size()) {
            // CR LF became one blank: the cursor moves back by those before it.
            position -= static_cast<int>(input.left(position).count(QStringLiteral("\r\n")));
        }
        input = line;
        return Acceptable;
    }
};

} // namespace

void FieldBinding::bind(QLineEdit* field, const QString& column, FieldReader reader) {
    int length = -1;
    Bound* bound = bindField(field, column, &length);
    if (bound == nullptr)
        return;
    bound->reader = std::move(reader);
    if (length < 0)
        return;
    if (length > 0)
        field->setMaxLength(length);
    field->setValidator(new OneLineValidator(field));
    connect(field, &QLineEdit::textEdited, this, [this, field] { userEdited(field); });
    connect(field, &QLineEdit::textChanged, this, [this, field] { edited(field); });
}

void FieldBinding::bind(QPlainTextEdit* field, const QString& column) {
    int length = -1;
    if (bindField(field, column, &length) == nullptr || length < 0)
        return;
    if (length > 0)
        limitLength(field, length);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] { edited(field); });
}

FieldBinding::Bound* FieldBinding::boundOf(const QWidget* field) {
    for (Bound& bound : m_bound) {
        if (bound.field == field)
            return &bound;
    }
    return nullptr;
}

const FieldBinding::Bound* FieldBinding::boundOf(const QWidget* field) const {
    return const_cast<FieldBinding*>(this)->boundOf(field);
}

std::optional<QVariant> FieldBinding::read(const Bound& bound, const QString& text) const {
    if (bound.reader)
        return bound.reader(text);
    return typedValue(m_view.tableInfo().columns.at(bound.column).kind, text);
}

void FieldBinding::userEdited(QWidget* field) {
    Bound* bound = boundOf(field);
    if (bound == nullptr || m_filling)
        return;
    // The first change of an edit: what the field held is kept, to come back to.
    if (!bound->editing) {
        bound->editing = true;
        bound->heldPending = m_view.isPending(bound->column);
        bound->held = m_view.valueWithPending(bound->column);
        bound->heldAt = m_view.pendingMoment(bound->column);
    }
    m_userEdit = true;
}

void FieldBinding::edited(QWidget* field) {
    const bool byUser = std::exchange(m_userEdit, false);
    Bound* bound = boundOf(field);
    if (bound == nullptr || m_filling)
        return;
    // A text the program sets is whole: it is what the field holds from now on.
    if (!byUser)
        bound->editing = false;
    setChanged(field, true);
}

void FieldBinding::restoreHeld(const Bound& bound) {
    if (bound.heldPending && bound.heldAt)
        m_view.restorePending(bound.column, bound.held, *bound.heldAt);
    else if (bound.heldPending)
        m_view.setPending(bound.column, bound.held);
    else
        m_view.dropPending(bound.column);
}

void FieldBinding::setChanged(QWidget* field, bool changed) {
    Bound* bound = boundOf(field);
    if (bound == nullptr)
        return;
    if (!changed) {
        m_view.dropPending(bound->column);
        return;
    }
    if (const std::optional<QVariant> value = read(*bound, fieldText(field)))
        m_view.setPending(bound->column, *value);
    else if (bound->editing)
        restoreHeld(*bound); // a text half typed, or mistyped, erases nothing
}

bool FieldBinding::isChanged(QWidget* field) const {
    const Bound* bound = boundOf(field);
    return bound != nullptr && m_view.isPending(bound->column);
}

bool FieldBinding::isEditing(const QWidget* field) const {
    const Bound* bound = boundOf(field);
    return bound != nullptr && bound->editing;
}

void FieldBinding::endEdit(QWidget* field) {
    if (Bound* bound = boundOf(field))
        bound->editing = false;
}

void FieldBinding::revert(QWidget* field) {
    Bound* bound = boundOf(field);
    if (bound == nullptr || !bound->editing)
        return;
    restoreHeld(*bound);
    showValue(*bound, bound->heldPending ? bound->held : m_view.value(bound->column));
}

void FieldBinding::setReadOnly(bool readOnly) {
    for (const Bound& bound : m_bound) {
        if (auto* line = qobject_cast<QLineEdit*>(bound.field))
            line->setReadOnly(readOnly);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(bound.field))
            plain->setReadOnly(readOnly);
        else
            continue;
        // A read-only field looks like one (the styles draw it as white as any other): it takes the window's
        // colour, and the palette it inherits again when it can be typed in.
        if (readOnly) {
            QPalette greyed = bound.field->palette();
            greyed.setBrush(QPalette::Base, greyed.brush(QPalette::Window));
            bound.field->setPalette(greyed);
        } else {
            bound.field->setPalette(QPalette());
        }
    }
}

void FieldBinding::showValue(Bound& bound, const QVariant& value) {
    bound.editing = false;
    if (!bound.field)
        return;
    m_filling = true;
    setFieldText(bound.field, m_shown(value));
    m_filling = false;
}

void FieldBinding::showRow() {
    // A new row shows empty until it is stored (value() gives null without a row).
    const bool adding = m_view.adding();
    for (Bound& bound : m_bound)
        showValue(bound, adding ? QVariant() : m_view.value(bound.column));
}

void FieldBinding::showStored(int column) {
    for (Bound& bound : m_bound) {
        if (bound.column == column)
            showValue(bound, m_view.value(column));
    }
}

} // namespace corvane
