#include "reports/render/RecordCopy.h"

#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "controls/RecordLookups.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/FieldFormat.h"
#include "foundation/TransFlags.h"
#include "positions/EngineRecords.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldValues.h"
#include "reports/model/ReportText.h"
#include "trading/TransAmounts.h"

#include <QHash>
#include <exception>

namespace tavrell::reports {

namespace {

/// The codes whose value is a look-up in other tables (names, numbers) or
/// a sum over them: made by whoever reads the rows, for all rows at once.
bool isLookupCode(int code)
{
    switch (code) {
    case FieldType::ContactName: case FieldType::ProductSymbol: case FieldType::EmployeeName:
    case FieldType::AccountNumber: case FieldType::BillingTotal: case FieldType::BillingTotal2:
    case FieldType::BudgetEmployee: case FieldType::EmployeeOrNone: case FieldType::InvoiceNumber:
    case FieldType::AccountList:
        return true;
    default:
        return false;
    }
}

/// An amount as read: exact when the cursor typed it, else from its digits.
Currency amountOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    if (value.isNull() || !value.isValid())
        return {};
    return Currency::parse(value.toString()).value_or(Currency{});
}

/// A day as read: an empty text or Null is no day.
QDate dayOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().date();
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    return QDate::fromString(value.toString(), Qt::ISODate);
}

QString text(const QVariant& value)
{
    return value.isValid() ? value.toString() : QString();
}

/// "City, State Zip" of the parts that are there, as the address box and the
/// merges write it: a contact without an address has no lone comma.
QString cityStateZip(const QString& city, const QString& state, const QString& zip)
{
    const bool hasCity = !city.trimmed().isEmpty();
    const bool hasState = !state.trimmed().isEmpty();
    const bool hasZip = !zip.trimmed().isEmpty();
    QString line = hasCity ? city : QString();
    if (hasCity && (hasState || hasZip))
        line += QStringLiteral(", ");
    if (hasState)
        line += state;
    if (hasState && hasZip)
        line += u' ';
    if (hasZip)
        line += zip;
    return line;
}

/// The cursor's column names by their lower-case form, for the cursors met
/// last: a report copies tens of thousands of rows from a few cursors, and a
/// scan of a hundred columns for every value would cost more than the copy.
/// A kept copy of the cursor's column list holds its storage, so another
/// cursor can never be taken for one of these.
const QHash<QString, QString>& columnIndexOf(const RecSet& rs)
{
    struct Entry {
        QList<FieldInfo> fields;
        QHash<QString, QString> names;
    };
    thread_local QList<Entry> entries;
    const QList<FieldInfo> fields = rs.fields();
    for (const Entry& e : entries)
        if (e.fields.constData() == fields.constData() && e.fields.size() == fields.size())
            return e.names;
    if (entries.size() >= 8)
        entries.removeFirst();
    Entry entry{fields, {}};
    for (const FieldInfo& f : fields)
        entry.names.insert(f.name.toLower(), f.name);
    entries.append(std::move(entry));
    return entries.last().names;
}

class RowReader {
public:
    RowReader(const RecSet& rs, const QString& alias) : m_rs(rs), m_alias(alias), m_names(columnIndexOf(rs)) {}
    QVariant operator()(const QString& column) const { return valueOf(resolve(column)); }
    /// The cursor's name of the column, in the order the copy looks; empty when it has none.
    QString resolve(const QString& column) const
    {
        const QString* name = find(m_alias.isEmpty() ? column : m_alias + column);
        if (!name && !m_alias.isEmpty())
            name = find(m_alias + u'.' + column);
        if (!name)
            name = find(column);
        return name ? *name : QString();
    }
    QVariant valueOf(const QString& name) const
    {
        if (name.isEmpty())
            return {};
        try {
            return m_rs.ColsWithNull(name).isNull() ? QVariant(QString()) : m_rs.Cols(name);
        } catch (const DbError&) {
            return {};
        }
    }
    const RecSet& recordset() const { return m_rs; }
    qint32 id() const { return (*this)(QStringLiteral("id")).toInt(); }

private:
    const QString* find(const QString& name) const
    {
        const auto it = m_names.constFind(name.toLower());
        return it == m_names.constEnd() ? nullptr : &*it;
    }

    const RecSet& m_rs;
    const QString& m_alias;
    const QHash<QString, QString>& m_names;
};

/// The converted value of `field`; nothing when the cell keeps what it holds.
std::optional<QVariant> convertedValue(const catalog::DataField& field, const QVariant& value, const RowReader& row,
                                       const RecordObjects* objects, bool paymentsMap)
{
    switch (field.DataType()) {
    case FieldType::Rate:
        if (row(QStringLiteral("type")).toInt() == 2) // contingency: a share of the amount
            return FormatFieldValue(value, FieldType::Number, 2, true) + QStringLiteral(" %");
        return FormatFieldValue(value, FieldType::Currency, -1, true);
    case FieldType::QuantityTotal:
        if (row(QStringLiteral("type")).toInt() == 2)
            return FormatFieldValue(value, FieldType::Currency, -1, true);
        return FormatFieldValue(value, FieldType::Number, 2, true);
    case FieldType::NetPrice:
        return trading::GetTransDisplayValue(row.recordset(), true);
    case FieldType::SixDecimals: // price times factor
        return ReportFieldValues::priceTimesFactor(row(QStringLiteral("price")), row(QStringLiteral("factor")));
    case FieldType::BillableText:
        return row(QStringLiteral("billable")).toInt() == 0 ? QStringLiteral("Billable") : QStringLiteral("Unbillable");
    case FieldType::TransactionFlags:
        return GetTransFlagsText(row(QStringLiteral("flags")).toInt());
    case FieldType::AddressLine:
        return text(row(QStringLiteral("HAddress"))) + QStringLiteral("  ") + text(row(QStringLiteral("HApt")));
    case FieldType::CityStateZip:
        return cityStateZip(text(row(QStringLiteral("HCity"))), text(row(QStringLiteral("HState"))),
                            text(row(QStringLiteral("HZip"))));
    case FieldType::ChargeDescription:
        return row(QStringLiteral("billable")).toInt() == 2 ? text(value) + QStringLiteral(" - No Charge") : value;
    case FieldType::BudgetTotal: { // a retainer entry, signed by its funds type
        const int type = row(QStringLiteral("type")).toInt();
        if (type == 1 || type == 2 || type == 4)
            return QVariant::fromValue(-amountOf(value));
        if (type == 0 || type == 3 || type == 5)
            return QVariant::fromValue(amountOf(value));
        return std::nullopt;
    }
    case FieldType::RemainingBalance: { // a billing row, signed by its invoice type
        if (paymentsMap)
            return QVariant::fromValue(amountOf(value));
        switch (row(QStringLiteral("type")).toInt()) {
        case 0: case 6: case 7: case 9: case 10:
            return QVariant::fromValue(amountOf(value));
        case 1: case 2: case 3: case 4: case 5: case 8:
            return QVariant::fromValue(-amountOf(value));
        default:
            return std::nullopt;
        }
    }
    case FieldType::AdjustedTotal: // what is left to pay: the total less the payments
        return QVariant::fromValue(amountOf(row(QStringLiteral("Total")))
                                   - amountOf(row.recordset().Cols(QStringLiteral("paid"))));
    case FieldType::AdjustedTotal2:
        return QVariant::fromValue(row(QStringLiteral("Billable")).toInt() != 0 ? Currency{}
                                                                                : amountOf(row(QStringLiteral("total"))));
    case FieldType::BillingTotal: // budget sums, by billing account or by employee
    case FieldType::BillingTotal2:
        if (objects && objects->budgetSum) {
            if (const std::optional<Currency> sum =
                    objects->budgetSum(field.DataType(), field.FieldName, row(QStringLiteral("parentid")).toInt(),
                                       dayOf(row(QStringLiteral("start"))), dayOf(row(QStringLiteral("end")))))
                return QVariant::fromValue(*sum);
        }
        throw ReportError(QStringLiteral("The field %1 is a budget sum these rows do not make.").arg(field.FieldName));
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
        if (!isLookupCode(field.DataType()))
            return value;
        if (objects && objects->lookup) {
            // The budget's employee is its parent row's.
            const QVariant key = field.DataType() == FieldType::BudgetEmployee ? row(QStringLiteral("parentid")) : value;
            if (std::optional<QVariant> made = objects->lookup(field, key))
                return *made;
        }
        throw ReportError(
            QStringLiteral("The field %1 is a look-up these rows do not make.").arg(field.FieldName));
    }
}

} // namespace

QVariant RecordFieldValue(const RecSet& rs, const QString& field, const QString& alias)
{
    return RowReader(rs, alias)(field);
}

QString RecordFieldName(const RecSet& rs, const QString& field, const QString& alias)
{
    return RowReader(rs, alias).resolve(field);
}

RecordCopyPlan::RecordCopyPlan(const catalog::FieldMap& map, const catalog::RptContainer& rc, const QString& alias)
    : m_alias(alias.isEmpty() ? map.TableAlias() : alias)
{
    for (int column = 0; column < rc.FieldCount(); ++column) {
        QString field;
        QString table;
        SplitTableField(rc.fields(column), field, table);
        if (table != m_alias)
            continue;
        std::shared_ptr<catalog::DataField> f = map.GetField(field);
        if (f && !f->IsUDF)
            m_columns.append({column, std::move(f)});
    }
}

void RecordCopyPlan::copy(catalog::RptContainer& rc, const RecSet& rs, const RecordObjects* objects) const
{
    const RowReader row(rs, m_alias);
    const bool payments = m_alias == QLatin1String("payments");
    // Where each field's value is in the cursor, found once per cursor: a
    // kept copy of its column list holds their storage, so another cursor is
    // never taken for this one.
    const QList<FieldInfo> fields = rs.fields();
    if (fields.constData() != m_cursorFields.constData() || fields.size() != m_cursorFields.size()) {
        m_cursorFields = fields;
        m_valueNames.clear();
        for (const Column& c : m_columns)
            m_valueNames << row.resolve(c.field->FieldName);
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns.at(i);
        std::optional<QVariant> converted;
        try {
            converted = convertedValue(*c.field, row.valueOf(m_valueNames.at(i)), row, objects, payments);
        } catch (const std::exception& e) {
            if (!objects || !objects->failed)
                throw;
            // One faulty column leaves its cell as it was; the rest of the row is copied.
            const auto* reportError = dynamic_cast<const ReportError*>(&e);
            objects->failed(rc.fields(c.column), reportError ? reportError->text() : QString::fromUtf8(e.what()));
            continue;
        }
        if (converted)
            rc.setCols(c.column, *converted);
    }
}

void AssignRecordToContainer(const catalog::FieldMap& map, catalog::RptContainer& rc, const RecSet& rs,
                             const RecordObjects* objects, const QString& alias)
{
    RecordCopyPlan(map, rc, alias).copy(rc, rs, objects);
}

void DeclareMapColumnTypes(RecSet& rs, const catalog::FieldMap& map)
{
    const TableDef* table = Schema::office().table(map.TableName);
    if (!table)
        return;
    const QString alias = map.TableAlias();
    for (int i = 1; i <= map.ItemCount(); ++i) {
        const auto field = map.GetField(i);
        if (!field || field->Hidden || field->IsUDF)
            continue;
        // A computed amount is a stored amount or a whole-number sum of them,
        // selected under the field's own name.
        if (!field->SQLExpression.isEmpty()) {
            if (field->DataType() == FieldType::Currency)
                rs.setColumnType(field->FieldName, ColumnType::Currency);
            continue;
        }
        if (const ColumnDef* column = table->column(field->FieldName))
            rs.setColumnType(alias + field->FieldName, column->type);
    }
}

} // namespace tavrell::reports
