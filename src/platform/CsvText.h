// SPDX-License-Identifier: MIT
#pragma once

#include "platform/TextFile.h"

#include <QString>
#include <QStringList>

namespace corvane {

// The layout of a comma-separated file of register rows.
struct CsvTable {
    QStringList header; // the first line's fields; file text, never translated (outside readers rely on it)
    // The columns of a data line, in line order. With slotLocation set, one line per located slot: the columns
    // after the first are slot stems ("Loc" stands for each slot's own Loc column), a row gives the identity then
    // each slot's stems in turn, and a slot is located when its slotLocation field is not empty; a row with no
    // located slot gives its bare identity, without a comma.
    QStringList columns;
    QString slotLocation;
};

// The bytes of a comma-separated file in the code page: the header line, then the lines of each row added. Every
// field is followed by a comma; a field holding a comma, a double quote or a line break is written in double quotes
// with its double quotes doubled and each line break (CR LF, CR or LF) as CR LF, any other as it is. Lines end in
// CR LF. The register transfer writes its files with it, and the import the rows it sets aside.
class CsvText {
public:
    explicit CsvText(const CsvTable& table, textfile::CodePage codePage = textfile::CodePage::System);

    // One row, its fields as the file shows them: the identity first, then (with slots) every slot's stems.
    void addRow(const QStringList& row) {
        addRow(row, [](const QString& field) -> const QString& { return field; });
    }
    // One row of values, each shown as shown(value) gives it: a walk's row is written without a list of texts made
    // for it first.
    template <typename Row, typename Shown> void addRow(const Row& row, Shown&& shown) {
        m_lines.resize(0); // keeps its room for the next row
        const auto size = static_cast<qsizetype>(row.size());
        if (m_stems == 0) {
            for (qsizetype i = 0; i < size; ++i)
                appendField(shown(row.at(i)));
            m_lines += kLineEnd;
        } else {
            for (qsizetype first = 1; first + m_stems <= size; first += m_stems) {
                if (shown(row.at(first + m_location)).isEmpty())
                    continue;
                appendField(shown(row.at(0)));
                for (qsizetype i = 0; i < m_stems; ++i)
                    appendField(shown(row.at(first + i)));
                m_lines += kLineEnd;
            }
            if (m_lines.isEmpty()) {
                appendField(shown(row.at(0)));
                m_lines.chop(1); // the bare identity has no comma
                m_lines += kLineEnd;
            }
        }
        if (!m_encoder.append(m_lines))
            m_notHeld << shown(row.at(0));
    }
    const QByteArray& bytes() const { return m_encoder.bytes(); }
    // The bytes added so far; the next ones follow them.
    QByteArray takeBytes() { return m_encoder.takeBytes(); }
    // The identities of the rows whose lines hold characters the code page cannot hold, in file order.
    const QStringList& identitiesNotHeld() const { return m_notHeld; }

private:
    static constexpr QLatin1StringView kLineEnd{"\r\n"};
    void appendField(const QString& field);

    qsizetype m_stems = 0;    // slot fields per slot
    qsizetype m_location = 0; // the slot field that says a slot is located
    textfile::Encoder m_encoder;
    QString m_lines; // the lines of the row being added
    QStringList m_notHeld;
};

// A list exported as a comma-separated file (the Calibration and History windows' Export): CsvText's lines in the
// system code page, written a piece at a time beside the file (textfile::FileReplacement), which takes the old file's
// place only at commit(). Dropped without commit(), nothing is written.
class CsvFile {
public:
    CsvFile(const QString& path, const CsvTable& table);

    // Refuses a file that cannot be written; the error names it.
    Outcome open();
    void addRow(const QStringList& fields);
    // The first fields of the rows holding characters the code page cannot hold, in file order: a file that has
    // any is not to be committed (it would hold "?" in their place).
    const QStringList& notHeld() const { return m_text.identitiesNotHeld(); }
    // Writes what is left and puts the file in place; the error names the file.
    Outcome commit();

private:
    textfile::FileReplacement m_out;
    CsvText m_text;
};

} // namespace corvane
