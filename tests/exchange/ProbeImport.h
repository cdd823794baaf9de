/*
 * Supplies import tests with a small table and a record writer that passes a whole batch to the
 * database in a single bulk insert.
 */
#pragma once

#include "exchange/ImportDriver.h"
#include "foundation/DBase.h"
#include "foundation/Schema.h"

namespace tavrell::test {

inline TableDef importProbeTable()
{
    TableDef t;
    t.name = QStringLiteral("impprobe");
    t.columns = {{QStringLiteral("id"), ColumnType::AutoId},
                 {QStringLiteral("name"), ColumnType::Text, 20, true}};
    return t;
}

/// Writes each record's first value into impprobe; "NULL" is refused by the database.
class ProbeWriter : public exchange::ImportRecordWriter {
public:
    // Raised before the insert, so a batch that the database refuses still counts as a call.
    int calls = 0;
    QStringList write(DBase& db, const QList<exchange::ImportRecord>& records, const exchange::FieldMap&) override
    {
        ++calls;
        QList<QVariantList> rows;
        QStringList lines;
        for (const exchange::ImportRecord& r : records) {
            const QString v = r.values.value(0);
            rows.append({v == QLatin1String("NULL") ? QVariant() : QVariant(v)});
            lines.append(QString::number(r.number) + QStringLiteral(".  Added ") + v);
        }
        // The status lines are built beforehand but returned only after this call, so an insert
        // that throws yields no lines.
        db.bulkInsert(QStringLiteral("impprobe"), {QStringLiteral("name")}, rows);
        return lines;
    }
};

} // namespace tavrell::test
