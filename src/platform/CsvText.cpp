// SPDX-License-Identifier: MIT
#include "platform/CsvText.h"

namespace corvane {

namespace {

constexpr QLatin1StringView kLineEnd("\r\n");

} // namespace

CsvText::CsvText(const CsvTable& table, textfile::CodePage codePage) : m_table(table), m_encoder(codePage) {
    if (!table.slotLocation.isEmpty()) {
        m_stems = table.columns.size() - 1;
        m_location = table.columns.indexOf(table.slotLocation) - 1;
    }
    for (const QString& name : table.header)
        appendField(name);
    m_lines += kLineEnd;
    m_encoder.append(m_lines);
}

void CsvText::appendField(const QString& field) {
    bool quoted = false;
    for (const QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        m_lines += field;
    } else {
        // Quotes doubled, and every line break (CR LF, or a CR or an LF alone, as a field may hold them) written as
        // the file's line end: a reader that takes CR LF for the line end finds no bare LF or CR inside a field.
        m_lines += u'"';
        m_lines += textfile::withLineBreaksAs(field, u"\r\n").replace(u'"', QStringLiteral("\"\""));
        m_lines += u'"';
    }
    m_lines += u',';
}

void CsvText::addRow(const QStringList& row) {
    m_lines.resize(0); // keeps its room for the next row
    if (m_table.slotLocation.isEmpty()) {
        for (const QString& field : row)
            appendField(field);
        m_lines += kLineEnd;
    } else {
        for (qsizetype first = 1; m_stems > 0 && first + m_stems <= row.size(); first += m_stems) {
            if (row.at(first + m_location).isEmpty())
                continue;
            appendField(row.at(0));
            for (qsizetype i = 0; i < m_stems; ++i)
                appendField(row.at(first + i));
            m_lines += kLineEnd;
        }
        if (m_lines.isEmpty()) {
            appendField(row.at(0));
            m_lines.chop(1); // the bare identity has no comma
            m_lines += kLineEnd;
        }
    }
    if (!m_encoder.append(m_lines))
        m_notHeld << row.at(0);
}

} // namespace corvane
