// The session's data dictionary and the report field catalogue, as a logon
// builds them, with 200 user fields defined across the five user-field
// tables: goal under 50 ms for both together (the user waits for it at
// logon). The whole catalogue (65 maps) alone: goal under 20 ms, as the
// report window and the report selection build it when they open; it is
// also rebuilt whenever a user field is defined.
// Yardstick in the same run: the dictionary without any user field.
// No database is read: the sources are in memory, so there is one engine.
#include "OfficeDictionary.h"
#include "reports/model/ReportFieldMaps.h"

#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::reports;

namespace {

/// 200 user fields: 80 personal, 40 financial, 30 project, 30 account, 20 product.
class ManyUserFields : public UserFieldSource {
public:
    explicit ManyUserFields(int scale)
    {
        const std::pair<const char*, int> tables[] = {
            {"clntudf", 80}, {"clntudf2", 40}, {"projudf", 30}, {"acctudf", 30}, {"produdf", 20}};
        for (const auto& [table, count] : tables) {
            QList<UserFieldDefinition>& list = m_fields[QString::fromLatin1(table)];
            for (int i = 1; i <= count * scale / 200; ++i)
                list.append({QStringLiteral("udf%1").arg(i), QStringLiteral("%1 field %2").arg(table).arg(i),
                             i % 5 == 0 ? FieldType::Date : FieldType::Text});
        }
    }
    int GetNumUDFs(const QString& table, qint32) const override { return int(m_fields.value(table).size()); }
    bool FillUDF(const QString& table, qint32, int row, UserFieldDefinition& d) const override
    {
        const auto& list = m_fields[table];
        if (row < 1 || row > list.size())
            return false;
        d = list.at(row - 1);
        return true;
    }

private:
    QHash<QString, QList<UserFieldDefinition>> m_fields;
};

struct LogonSources : bench::OfficeDictionary {
    struct CodeLists : ChoiceListSource {
        ValueList GetChoiceArrays(const QString&) const override
        {
            return {{"Unspecified", "First", "Second", "Third"}, {0, 1, 2, 3}};
        }
    } codeLists;
    ManyUserFields many;

    explicit LogonSources(int userFields) : many(userFields)
    {
        sources.choices = &codeLists;
        sources.userFields = &many;
        sources.listKindImages = std::make_shared<const ImageList>(5, QImage(16, 16, QImage::Format_ARGB32));
    }
};

void BM_DictionaryAndCatalogue(benchmark::State& state)
{
    LogonSources session(int(state.range(0)));
    for (auto _ : state) {
        DataDictionary dictionary;
        dictionary.BuildFieldMaps(session.sources);
        ReportFieldMaps maps;
        maps.build(dictionary, session.sources);
        benchmark::DoNotOptimize(maps.count());
    }
}
BENCHMARK(BM_DictionaryAndCatalogue)->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WholeCatalogue(benchmark::State& state)
{
    LogonSources session(int(state.range(0)));
    DataDictionary dictionary;
    dictionary.BuildFieldMaps(session.sources);
    for (auto _ : state) {
        ReportFieldMaps maps;
        maps.build(dictionary, session.sources);
        benchmark::DoNotOptimize(maps.count());
    }
    ReportFieldMaps maps;
    maps.build(dictionary, session.sources);
    int fields = 0;
    for (const QString& key : maps.keys())
        fields += maps.map(key)->ItemCount();
    state.counters["maps"] = maps.count();
    state.counters["fields"] = fields;
}
BENCHMARK(BM_WholeCatalogue)->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_CatalogueAfterAUserFieldChange(benchmark::State& state)
{
    LogonSources session(200);
    DataDictionary dictionary;
    dictionary.BuildFieldMaps(session.sources);
    ReportFieldMaps maps;
    for (auto _ : state) {
        dictionary.RebuildUserFieldMap(QStringLiteral("clntudf"), session.sources);
        maps.build(dictionary, session.sources);
        benchmark::DoNotOptimize(maps.count());
    }
}
BENCHMARK(BM_CatalogueAfterAUserFieldChange)->Unit(benchmark::kMillisecond);

void BM_Yardstick_DictionaryWithoutUserFields(benchmark::State& state)
{
    LogonSources session(0);
    for (auto _ : state) {
        DataDictionary dictionary;
        dictionary.BuildFieldMaps(session.sources);
        benchmark::DoNotOptimize(dictionary.ContactFieldMap().ItemCount());
    }
}
BENCHMARK(BM_Yardstick_DictionaryWithoutUserFields)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
