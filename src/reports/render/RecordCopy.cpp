#include "reports/render/RecordCopy.h"

#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "controls/RecordLookups.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/TransFlags.h"
#include "positions/EngineRecords.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldValues.h"
#include "reports/model/ReportText.h"

namespace tavrell::reports {

namespace {

/// The codes whose value is a look-up in other tables or a sum over them:
/// the report data loaders that need them make them.
bool isLookupCode(int code)
{
    switch (code) {
    case FieldType::Rate: case FieldType::ContactName: case FieldType::ProductSymbol: case FieldType::NetPrice:
    case FieldType::EmployeeName: case FieldType::AccountNumber: case FieldType::BudgetTotal:
    case FieldType::BillingTotal:
    case FieldType::BillingTotal2: case FieldType::BudgetEmployee: case FieldType::EmployeeOrNone:
    case FieldType::RemainingBalance: case FieldType::InvoiceNumber: case FieldType::AdjustedTotal:
    case FieldType::AdjustedTotal2: case FieldType::QuantityTotal: case FieldType::AccountList:
        return true;
    default:
        return false;
    }
}

QString text(const QVariant& value)
{
    return value.isValid() ? value.toString() : QString();
}

class RowReader {
public:
    RowReader(const RecSet& rs, const QString& alias) : m_rs(rs), m_alias(alias) {}
    QVariant operator()(const QString& column) const { return controls::GetFieldValue(m_rs, column, m_alias); }
    qint32 id() const { return (*this)(QStringLiteral("id")).toInt(); }

private:
    const RecSet& m_rs;
    const QString& m_alias;
};

QVariant convertedValue(const catalog::DataField& field, const RowReader& row, const RecordObjects* objects)
{
    const QVariant value = row(field.FieldName);
    switch (field.DataType()) {
    case FieldType::SixDecimals: // price times factor
        return ReportFieldValues::priceTimesFactor(row(QStringLiteral("price")), row(QStringLiteral("factor")));
    case FieldType::BillableText:
        return row(QStringLiteral("billable")).toInt() == 0 ? QStringLiteral("Billable") : QStringLiteral("Unbillable");
    case FieldType::TransactionFlags:
        return GetTransFlagsText(row(QStringLiteral("flags")).toInt());
    case FieldType::AddressLine:
        return text(row(QStringLiteral("HAddress"))) + QStringLiteral("  ") + text(row(QStringLiteral("HApt")));
    case FieldType::CityStateZip:
        return text(row(QStringLiteral("HCity"))) + QStringLiteral(", ") + text(row(QStringLiteral("HState")))
             + u' ' + text(row(QStringLiteral("HZip")));
    case FieldType::ChargeDescription:
        return row(QStringLiteral("billable")).toInt() == 2 ? text(value) + QStringLiteral(" - No Charge") : value;
    case FieldType::UnitPrice:
    case FieldType::MortgageFactor:
        if (objects && objects->product) {
            if (const positions::Product* p = objects->product(row.id()))
                return QVariant::fromValue(field.DataType() == FieldType::UnitPrice ? p->price : p->factor);
        }
        return value;
    case FieldType::MarketValue:
        if (objects && objects->marketValue) {
            if (const std::optional<Currency> v = objects->marketValue(row.id()))
                return QVariant::fromValue(*v);
        }
        return value;
    default:
        if (isLookupCode(field.DataType()) && objects && objects->lookup) {
            if (std::optional<QVariant> made = objects->lookup(field, value))
                return *made;
        }
        if (isLookupCode(field.DataType()))
            throw ReportError(
                QStringLiteral("The field %1 is a look-up the engine's rows do not make.").arg(field.FieldName));
        return value;
    }
}

} // namespace

void AssignRecordToContainer(const catalog::FieldMap& map, catalog::RptContainer& rc, const RecSet& rs,
                             const RecordObjects* objects, const QString& alias)
{
    const QString tableAlias = alias.isEmpty() ? map.TableAlias() : alias;
    const RowReader row(rs, tableAlias);
    for (int column = 0; column < rc.FieldCount(); ++column) {
        QString field;
        QString table;
        SplitTableField(rc.fields(column), field, table);
        if (table != tableAlias)
            continue;
        const std::shared_ptr<catalog::DataField> f = map.GetField(field);
        if (!f || f->IsUDF)
            continue;
        rc.setCols(column, convertedValue(*f, row, objects));
    }
}

void DeclareMapColumnTypes(RecSet& rs, const catalog::FieldMap& map)
{
    const TableDef* table = Schema::office().table(map.TableName);
    if (!table)
        return;
    const QString alias = map.TableAlias();
    for (int i = 1; i <= map.ItemCount(); ++i) {
        const auto field = map.GetField(i);
        if (!field || field->Hidden || field->IsUDF || !field->SQLExpression.isEmpty())
            continue;
        if (const ColumnDef* column = table->column(field->FieldName))
            rs.setColumnType(alias + field->FieldName, column->type);
    }
}

} // namespace tavrell::reports
