/*
 * Builds chart test data in memory, so a chart can be tested without running a report or a query.
 * One function fills a row container and another a collection of summary fields; both hand
 * ownership to the caller. The field lookups answer from hashes that the test fills beforehand,
 * under keys joined from alias and name, so a key spelled differently counts as absent.
 */
#include "ChartFixtures.h"

namespace tavrell::test {

using namespace reports;

std::unique_ptr<catalog::RptContainer> chartRows(const QStringList& columns, const QList<QVariantList>& rows)
{
    auto data = std::make_unique<catalog::RptContainer>();
    for (const QString& column : columns)
        data->AddField(column);
    for (const QVariantList& row : rows) {
        data->AddNew();
        for (int i = 0; i < columns.size(); ++i)
            data->setCols(columns[i], row.value(i));
    }
    data->MoveFirst();
    return data;
}

std::unique_ptr<FieldCollection> chartSummaries(const QList<ChartSummary>& summaries)
{
    auto collection = std::make_unique<FieldCollection>();
    for (const ChartSummary& s : summaries) {
        auto d = std::make_unique<ReportField>();
        d->ControlName = s.control;
        d->FieldName = s.field;
        d->SectionName = s.group;
        d->IsCalculated = s.calculated;
        d->IsPercentage = s.percentage;
        d->GrandTotal = ReportNumber::fromDouble(s.total);
        d->CalcValue = ReportNumber::fromDouble(s.total);
        // The amounts set the count: a missing label is stored as an empty string, a surplus one
        // is dropped.
        for (int i = 0; i < s.values.size(); ++i)
            d->StoreValue(s.values[i], s.labels.value(i));
        collection->add(std::move(d));
    }
    return collection;
}

std::optional<ReportFieldInfo> ChartFields::field(const QString& alias, const QString& name) const
{
    const auto it = types.constFind(alias + u'.' + name);
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

QString ChartFields::codeText(const QString& alias, const QString& name, const QVariant& code) const
{
    // The code is compared as text, so the number 2 and the string "2" find the same entry; an
    // unknown code gives an empty string.
    return codes.value(alias + u'.' + name + u'=' + code.toString());
}

QString ChartFields::description(const QString& alias, const QString& name) const
{
    return descriptions.value(alias + u'.' + name);
}

} // namespace tavrell::test
