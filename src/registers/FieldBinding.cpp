// SPDX-License-Identifier: MIT
#include "registers/FieldBinding.h"

#include "platform/LocaleText.h"
#include "platform/WindowKit.h"

#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>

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

const QString& ShownText::operator()(const QVariant& value) {
    // Texts first, without a copy: most of what a list or a file shows, hundreds of thousands at a time.
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    if (value.isNull())
        return m_empty;
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate date = *static_cast<const QDate*>(value.constData());
        const qint64 day = date.toJulianDay();
        if (const auto known = m_dates.constFind(day); known != m_dates.cend())
            return *known;
        if (m_dates.size() > 20000)
            m_dates.clear();
        return *m_dates.insert(day, localetext::formatDate(date));
    }
    case QMetaType::Double:
        m_number = localetext::formatNumber(value.toDouble());
        return m_number;
    default:
        m_number = value.toString();
        return m_number;
    }
}

FieldBinding::FieldBinding(RecordView& view, QObject* parent) : QObject(parent), m_view(view) {
    connect(&m_view, &RecordView::rowShown, this, &FieldBinding::showRow);
    connect(&m_view, &RecordView::storedShown, this, &FieldBinding::showStored);
}

QVariant FieldBinding::typedValue(ColumnKind kind, const QString& text) {
    switch (kind) {
    case ColumnKind::Text:
        return text;
    case ColumnKind::Date:
        if (const auto date = localetext::parseDate(text))
            return *date;
        return QVariant();
    case ColumnKind::Number:
        if (const auto number = localetext::parseNumber(text))
            return *number;
        return QVariant();
    }
    return QVariant();
}

int FieldBinding::bindField(QWidget* field, const QString& column) {
    const TableInfo& table = m_view.tableInfo();
    const int index = table.columnIndex(column);
    if (index < 0) {
        qWarning("FieldBinding: table %s has no column for field %s", qPrintable(table.table),
                 qPrintable(field->objectName()));
        return -1;
    }
    for (Bound& bound : m_bound) {
        if (bound.field == field) {
            bound.column = index;
            return -1; // connected already
        }
    }
    m_bound.push_back({field, index});
    return table.columns.at(index).length;
}

void FieldBinding::bind(QLineEdit* field, const QString& column) {
    const int length = bindField(field, column);
    if (length < 0)
        return;
    if (length > 0)
        field->setMaxLength(length);
    connect(field, &QLineEdit::textChanged, this, [this, field] { edited(field); });
}

void FieldBinding::bind(QPlainTextEdit* field, const QString& column) {
    const int length = bindField(field, column);
    if (length < 0)
        return;
    if (length > 0)
        limitLength(field, length);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] { edited(field); });
}

const FieldBinding::Bound* FieldBinding::boundOf(const QWidget* field) const {
    for (const Bound& bound : m_bound) {
        if (bound.field == field)
            return &bound;
    }
    return nullptr;
}

void FieldBinding::edited(QWidget* field) {
    if (!m_filling)
        setChanged(field, true);
}

void FieldBinding::setChanged(QWidget* field, bool changed) {
    const Bound* bound = boundOf(field);
    if (bound == nullptr)
        return;
    if (changed)
        m_view.setPending(bound->column,
                          typedValue(m_view.tableInfo().columns.at(bound->column).kind, fieldText(field)));
    else
        m_view.dropPending(bound->column);
}

bool FieldBinding::isChanged(QWidget* field) const {
    const Bound* bound = boundOf(field);
    return bound != nullptr && m_view.isPending(bound->column);
}

void FieldBinding::show(const Bound& bound, const QVariant& value) {
    if (!bound.field)
        return;
    m_filling = true;
    setFieldText(bound.field, m_shown(value));
    m_filling = false;
}

void FieldBinding::showRow() {
    // A new row shows empty until it is stored (value() gives null without a row).
    const bool adding = m_view.adding();
    for (const Bound& bound : m_bound)
        show(bound, adding ? QVariant() : m_view.value(bound.column));
}

void FieldBinding::showStored(int column) {
    for (const Bound& bound : m_bound) {
        if (bound.column == column)
            show(bound, m_view.value(column));
    }
}

} // namespace corvane
