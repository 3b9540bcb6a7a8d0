// SPDX-License-Identifier: MIT
#include "store/Register.h"

namespace corvane {

namespace {

// The columns run GaugeID, then every slot of one stem before the next stem (all GaugeNo slots,
// then all Loc slots, and so on), then the lock field, then the plan columns; only the plan
// columns carry kPlanVersion.
TableInfo makeGauges() {
    // The fields are table, index name, identity field and columns; for Gauges the index name and
    // the identity field are both GaugeID.
    TableInfo info{QStringLiteral("Gauges"), QStringLiteral("GaugeID"), QStringLiteral("GaugeID"), {}};
    info.columns << Column{QStringLiteral("GaugeID"), ColumnKind::Text};
    // CalDate is the one Date kind and Use the one Number kind among the slot fields; every other
    // slot field is text.
    const std::pair<const char*, ColumnKind> slotFields[] = {{"GaugeNo", ColumnKind::Text},
                                                             {"Loc", ColumnKind::Text},
                                                             {"CalDate", ColumnKind::Date},
                                                             {"Use", ColumnKind::Number},
                                                             {"ClockNo", ColumnKind::Text}};
    for (const auto& [stem, kind] : slotFields) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            info.columns << Column{gaugeSlotColumn(stem, slot), kind};
    }
    // The lock field comes after the slot columns and before the plan columns, so a lookup by
    // position relies on this order.
    info.columns << Column{kLockField, ColumnKind::Text};
    for (const char* stem : {kIntervalMonths, kIntervalUses, kUseAtCal}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            info.columns << Column{gaugeSlotColumn(stem, slot), ColumnKind::Number, 0, kPlanVersion};
    }
    return info;
}

// A length of 0, as for Comments, gives the column no limit, and length() returns the same 0 for a
// name the table does not have.
TableInfo makeJigs() {
    TableInfo info{QStringLiteral("Jigs"), QStringLiteral("JigID"), QStringLiteral("JigID"), {}};
    // The lengths are those the Jigs window's fields take.
    const std::pair<const char*, int> fields[] = {
        {"JigID", 20}, {"Location", 20}, {"Description", 50}, {"PartNumber", 150}, {"Comments", 0}};
    for (const auto& [name, length] : fields)
        info.columns << Column{QLatin1String(name), ColumnKind::Text, length};
    info.columns << Column{kLockField, ColumnKind::Text};
    return info;
}

// The index name is HistoryIdentity and the identity is the Identity column; every column is
// tagged kHistoryVersion, and Slot is the only number among them.
TableInfo makeHistory() {
    TableInfo info{QStringLiteral("History"), QStringLiteral("HistoryIdentity"), QStringLiteral("Identity"), {}};
    for (const char* name :
         {"Identity", "At", "Station", "Login", "TableName", "Action", "Field", "OldValue", "NewValue", "ClockNo"})
        info.columns << Column{QLatin1String(name), ColumnKind::Text, 0, kHistoryVersion};
    info.columns << Column{QStringLiteral("Slot"), ColumnKind::Number, 0, kHistoryVersion};
    info.columns << Column{QStringLiteral("GaugeRef"), ColumnKind::Text, 0, kHistoryVersion};
    return info;
}

// Every column made here has length 0 and is tagged kCalibrationRecordsVersion, including those of
// RegisterSettings.
TableInfo makeTable(const char* name, const char* indexName, const char* idField,
                    std::initializer_list<std::pair<const char*, ColumnKind>> columns) {
    TableInfo info{QLatin1String(name), QLatin1String(indexName), QLatin1String(idField), {}};
    for (const auto& [column, kind] : columns)
        info.columns << Column{QLatin1String(column), kind, 0, kCalibrationRecordsVersion};
    return info;
}

constexpr ColumnKind kText = ColumnKind::Text;
constexpr ColumnKind kNumber = ColumnKind::Number;
constexpr ColumnKind kDate = ColumnKind::Date;

// The default is 10 seconds; setBusyTimeout replaces it for the whole process, and every later
// busyTimeout() call sees the new value.
std::chrono::milliseconds g_busyTimeout{10000};

} // namespace

// Like every table getter here, it builds its TableInfo once on the first call and returns a
// reference that stays valid for the life of the program.
const TableInfo& calRecordsTable() {
    static const TableInfo info =
        makeTable("CalRecords", "CalRecordsGauge", "Identity",
                  {{"SetKey", kNumber},      {"Slot", kNumber},     {"Identity", kText},      {"GaugeRef", kText},
                   {"Calibrated", kDate},    {"RecordedAt", kText}, {"Station", kText},       {"Login", kText},
                   {"Technician", kText},    {"Laboratory", kText}, {"CertificateNo", kText}, {"Procedure", kText},
                   {"Temperature", kNumber}, {"Humidity", kNumber}, {"Notes", kText},         {"AsFound", kText},
                   {"Adjusted", kNumber},    {"AsLeft", kText},     {"Supersedes", kNumber},  {"UseAtCal", kNumber}});
    return info;
}

const TableInfo& calPointsTable() {
    static const TableInfo info = makeTable("CalPoints", "CalPointsRecord", "Measured",
                                            {{"Record", kNumber},
                                             {"Position", kNumber},
                                             {"Measured", kText},
                                             {"Nominal", kNumber},
                                             {"Lower", kNumber},
                                             {"Upper", kNumber},
                                             {"Unit", kText},
                                             {"AsFound", kNumber},
                                             {"AsLeft", kNumber},
                                             {"Result", kText}});
    return info;
}

const TableInfo& calMastersTable() {
    static const TableInfo info = makeTable("CalMasters", "CalMastersRecord", "Reference",
                                            {{"Record", kNumber},
                                             {"Position", kNumber},
                                             {"Reference", kText},
                                             {"Outside", kNumber},
                                             {"MasterSet", kNumber},
                                             {"MasterSlot", kNumber},
                                             {"MasterRecord", kNumber},
                                             {"CertificateNo", kText},
                                             {"DueDate", kDate}});
    return info;
}

const TableInfo& calCertificatesTable() {
    static const TableInfo info =
        makeTable("CalCertificates", "CalCertificatesRecord", "Kind",
                  {{"Record", kNumber}, {"Kind", kText}, {"Size", kNumber}, {"Sha256", kText}, {"AddedAt", kText}});
    return info;
}

const TableInfo& certificatePartsTable() {
    static const TableInfo info = makeTable("CertificateParts", "CertificatePartsRecord", "Part",
                                            {{"Record", kNumber}, {"Part", kNumber}, {"Bytes", ColumnKind::Bytes}});
    return info;
}

const TableInfo& registerSettingsTable() {
    static const TableInfo info =
        makeTable("RegisterSettings", "RegisterSettingsName", "Name", {{"Name", kText}, {"Value", kText}});
    return info;
}

// Records come first, then points, masters, certificates, certificate parts and settings.
QList<const TableInfo*> calibrationTables() {
    return {&calRecordsTable(),      &calPointsTable(),        &calMastersTable(),
            &calCertificatesTable(), &certificatePartsTable(), &registerSettingsTable()};
}

// Slots count from 0 while names count from 1: ("Use", 0) gives "Use1" and ("Use", 9) gives
// "Use10".
QString gaugeSlotColumn(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot + 1);
}

// The match ignores case and returns the first hit, so "gaugeid" finds index 0 in Gauges; -1 means
// no such column.
int TableInfo::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// For example, Description in Jigs gives 50, while both Comments and an unknown name give 0.
int TableInfo::length(const QString& name) const {
    const int index = columnIndex(name);
    return index < 0 ? 0 : columns.at(index).length;
}

// The names are joined with ", " in column order, so the list lines up with values given in the
// same order.
QString TableInfo::columnList() const {
    QStringList names;
    for (const Column& column : columns)
        names << column.name;
    return names.join(QStringLiteral(", "));
}

const TableInfo& gaugesTable() {
    static const TableInfo info = makeGauges();
    return info;
}

const TableInfo& jigsTable() {
    static const TableInfo info = makeJigs();
    return info;
}

const TableInfo& historyTable() {
    static const TableInfo info = makeHistory();
    return info;
}

// Only A to Z are folded, matching lower() under the "C" collation on the server; "Ab-É" gives
// "ab-É".
QString foldedIdentity(const QString& identity) {
    QString folded = identity;
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

void setBusyTimeout(std::chrono::milliseconds timeout) {
    g_busyTimeout = timeout;
}

std::chrono::milliseconds busyTimeout() {
    return g_busyTimeout;
}

} // namespace corvane
