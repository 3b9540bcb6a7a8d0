// SPDX-License-Identifier: MIT
#include "platform/CsvText.h"

namespace corvane {

CsvText::CsvText(const CsvTable& table, textfile::CodePage codePage) : m_encoder(codePage) {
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

namespace {
// Bytes held back before they are written: few writes, little memory.
constexpr qsizetype kPiece = 256 * 1024;
} // namespace

CsvFile::CsvFile(const QString& path, const CsvTable& table) : m_out(path), m_text(table) {}

Outcome CsvFile::open() {
    return m_out.open();
}

void CsvFile::addRow(const QStringList& fields) {
    m_text.addRow(fields);
    if (m_text.bytes().size() >= kPiece)
        m_out.write(m_text.takeBytes());
}

Outcome CsvFile::commit() {
    m_out.write(m_text.takeBytes());
    return m_out.commit();
}

} // namespace corvane
