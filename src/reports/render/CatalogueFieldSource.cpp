/*
 * Answers questions about a report field by first finding the map for its alias and then the field
 * in that map, and turns cell values into the text a report prints. An unknown alias or field
 * gives an empty answer, except for pictures, where it raises an error. The identifier flag set
 * while describing a field later decides whether its value is printed as a bare whole number or
 * with the usual formatting.
 */
#include "reports/render/CatalogueFieldSource.h"

#include "catalog/CatalogError.h"
#include "catalog/DataDictionary.h"
#include "catalog/FieldMap.h"
#include "foundation/DecimalNumber.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"

namespace tavrell::reports {

std::optional<ReportFieldInfo> CatalogueFieldSource::field(const QString& alias, const QString& name) const
{
    const catalog::FieldMap* map = m_maps.map(alias);
    if (!map || name.isEmpty())
        return std::nullopt;
    const auto f = map->GetField(QVariant(name));
    if (!f)
        return std::nullopt;
    const FieldTypeCode type = FieldTypeCode(f->DataType());
    return ReportFieldInfo{.type = type, .decimals = f->NumberDecimals, .isLink = f->IsLink,
                           .recordType = map->RecordType, .isIdentifier = namesARecord(type, name)};
}

// Goes by the type and the end of the name alone, in any letter case: "id" and "ContactID" count
// when the type is Number, but not when it is text.
bool namesARecord(FieldTypeCode type, const QString& fieldName)
{
    return type == FieldType::Number && fieldName.endsWith(QLatin1String("id"), Qt::CaseInsensitive);
}

QString shownFieldText(const QVariant& value, const ReportFieldInfo& info, bool showZero)
{
    if (!info.isIdentifier)
        return FormatFieldValue(value, info.type, info.decimals, showZero);
    if (!value.isValid() || value.isNull())
        return {};
    // An identifier that cannot be read as a number is still shown, as its plain text.
    const auto number = DecimalNumber::fromVariant(value);
    if (!number)
        return VariantText(value);
    if (number->isZero() && !showZero)
        return {};
    // Rounding to no decimals ignores the field's own setting, so 12.00 prints as 12.
    return number->rounded(0).toPlain();
}

QList<ReportFieldColumn> CatalogueFieldSource::reportFields() const
{
    QList<ReportFieldColumn> columns;
    const catalog::FieldMap* map = m_maps.map(QStringLiteral("reportfields"));
    if (!map)
        return columns;
    for (int i = 1; i <= map->ItemCount(); ++i) {
        const auto f = map->GetField(i);
        columns.append({map->TableAlias() + u'.' + f->FieldName, FieldTypeCode(f->DataType())});
    }
    return columns;
}

QString CatalogueFieldSource::codeText(const QString& alias, const QString& name, const QVariant& code) const
{
    const catalog::FieldMap* map = m_maps.map(alias);
    if (!map || !map->GetField(QVariant(name)))
        return {};
    return catalog::GetMapValueText(*map, code, name);
}

QString CatalogueFieldSource::description(const QString& alias, const QString& name) const
{
    const catalog::FieldMap* map = m_maps.map(alias);
    return map ? map->FieldDesc(QVariant(name)) : QString();
}

QImage CatalogueFieldSource::codeImage(const QString& alias, const QString& name, int position) const
{
    const catalog::FieldMap* map = m_maps.map(alias);
    const auto images = map && map->GetField(QVariant(name)) ? map->GetMapImages(name) : nullptr;
    // Positions count from 1 and the list from 0, so three pictures accept 1 to 3. A missing map
    // or field leaves no list and ends in the same error.
    if (!images || position < 1 || position > images->size())
        throw ReportError(QStringLiteral("The field %1.%2 has no picture %3.").arg(alias, name, QString::number(position)));
    return images->at(position - 1);
}

} // namespace tavrell::reports
