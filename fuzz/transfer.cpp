// SPDX-License-Identifier: MIT
// The transfer file's lines: rows of any text written as comma-separated fields. Read back by a plain CSV reader,
// every line gives the fields it was written from, each line break in them as the file's CR LF.

#include "FuzzInput.h"
#include "registers/RegisterTransfer.h"
#include "store/Register.h"

#include <QList>
#include <optional>

using namespace corvane;

namespace {

// Fields end at a comma or a line end (CR LF); a field in double quotes holds anything, its double quotes doubled.
// Nothing when the text is no such file: a quote left open, or text after the last line end.
std::optional<QList<QStringList>> readCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (inQuotes) {
            if (c != u'"') {
                field += c;
            } else if (next == u'"') {
                field += c;
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && next == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            if (wasQuoted)
                return std::nullopt; // text after a closing quote
            field += c;
        }
    }
    if (inQuotes || !field.isEmpty() || !record.isEmpty())
        return std::nullopt;
    return records;
}

// A field as it reads back: every line break (CR LF, CR or LF) is written as the file's CR LF.
QString asWritten(QString field) {
    return field.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(u'\n', QStringLiteral("\r\n"));
}

const TransferTable& table(bool gauges) {
    static const TransferTable gaugeTable = RegisterTransfer::gauges();
    static const TransferTable jigTable = RegisterTransfer::jigs();
    return gauges ? gaugeTable : jigTable;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool gauges = data[0] & 1;
    const TransferTable& chosen = table(gauges);
    const QStringList columns = RegisterTransfer::walkColumns(chosen);
    // Typed text, as the fields hold it: UTF-8, which the system code page holds whole.
    const QStringList values =
        fuzz::fields(QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));

    CsvText file(chosen.csv);
    QList<QStringList> expected{chosen.csv.header + QStringList{QString()}};
    for (qsizetype at = 0; at < values.size(); at += columns.size()) {
        QStringList row = values.mid(at, columns.size());
        while (row.size() < columns.size())
            row << QString();
        file.addRow(row);
        for (QString& field : row)
            field = asWritten(field);
        if (!gauges) {
            expected << row + QStringList{QString()};
            continue;
        }
        // A line for each located slot; a set with none, its bare identity.
        const qsizetype stems = chosen.csv.columns.size() - 1;
        const qsizetype location = chosen.csv.columns.indexOf(chosen.csv.slotLocation) - 1;
        bool located = false;
        for (int slot = 0; slot < kGaugeSlots; ++slot) {
            const qsizetype first = 1 + slot * stems;
            if (row.at(first + location).isEmpty())
                continue;
            located = true;
            expected << QStringList{row.at(0)} + row.mid(first, stems) + QStringList{QString()};
        }
        if (!located)
            expected << QStringList{row.at(0)};
    }
    CORVANE_FUZZ_CHECK(file.identitiesNotHeld().isEmpty(), "UTF-8 holds every character");
    const std::optional<QList<QStringList>> read = readCsv(QString::fromUtf8(file.bytes()));
    CORVANE_FUZZ_CHECK(read.has_value(), "the file reads as CSV");
    CORVANE_FUZZ_CHECK(*read == expected, "every line reads back as the fields it was written from");
    return 0;
}
