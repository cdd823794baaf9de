/*
 * Turns the steps of `CatalogueSteps` into the report maps and keeps them for look-up by key. A
 * `Builder` runs the steps in table order: a map starts empty, as a copy of a dictionary map or as
 * a copy of a report map made earlier in the run, and then takes the step's own fields. The maps
 * collect in a separate `Registry`, which `build` moves into the catalogue once the whole run has
 * succeeded. `BuildReportFieldMaps` does this for the one shared catalogue from the session's
 * dictionary and sources; until a build has succeeded, look-ups find nothing.
 */
#include "reports/model/ReportFieldMaps.h"

#include "catalog/CatalogError.h"
#include "catalog/DataDictionary.h"
#include "catalog/SessionDictionary.h"
#include "reports/model/ReportFieldSql.h"
#include "reports/model/ReportFieldTables.h"
#include "reports/model/ReportText.h"

namespace tavrell::reports {

using namespace catalog;
using namespace fieldmaps;

namespace {

/// The transaction type codes 0 to 46 that the audit trail names.
constexpr int TransTypeNameCount = 47;

/// One build in progress: the maps registered so far, by key.
struct Registry {
    // Registration order. `byKey` stores positions in this list, so maps are appended and must not
    // be moved or taken out.
    std::vector<std::shared_ptr<FieldMap>> maps;
    QHash<QString, int> byKey;

    // Null for a key not registered so far, which is how `makeMap` notices a copy placed ahead of
    // its source.
    FieldMap* find(const QString& key) const
    {
        const auto it = byKey.constFind(key.toLower());
        return it == byKey.cend() ? nullptr : maps[size_t(*it)].get();
    }
    // Files the map under its alias, so the alias must be set before. The position is read before
    // the push: with two maps present, the third is stored under 2.
    void add(std::shared_ptr<FieldMap> map)
    {
        const QString key = map->TableAlias().toLower();
        if (byKey.contains(key))
            throw CatalogError(CatalogError::Kind::DuplicateKey,
                               QStringLiteral("The report field map %1 is registered twice").arg(map->TableAlias()));
        byKey.insert(key, int(maps.size()));
        maps.push_back(std::move(map));
    }
};

// Keeps references to the dictionary and the sources, so it must not outlive the `build` call that
// creates it.
class Builder {
public:
    Builder(DataDictionary& dictionary, const DictionarySources& sources)
        : m_dictionary(dictionary), m_sources(sources)
    {
    }

    // Hands the half-filled registry to `makeMap`, so a step can copy an earlier one: `closedpos`
    // copies `openpos`, and `closedposamort` then copies `closedpos`.
    Registry run()
    {
        Registry registry;
        for (const MapStep& step : CatalogueSteps)
            registry.add(makeMap(step, registry));
        return registry;
    }

private:
    // Throws instead of returning null, because both users, the copies and the "{desc:...}"
    // captions, dereference the result at once.
    FieldMap& dictionaryMap(const char* key) const
    {
        FieldMap* map = m_dictionary.GetFieldMap(QString::fromLatin1(key));
        if (!map)
            throw CatalogError(CatalogError::Kind::OutOfRange,
                               QStringLiteral("The data dictionary has no map %1").arg(QString::fromLatin1(key)));
        return *map;
    }

    std::shared_ptr<FieldMap> makeMap(const MapStep& step, const Registry& registry) const
    {
        auto map = std::make_shared<FieldMap>();
        const QString key = QString::fromLatin1(step.key);
        // Leading rows go in ahead of the copied fields. The map has no alias yet, so the key is
        // passed as their table, and an expression that needs the alias does not belong in such a
        // row.
        for (const FieldRow& row : step.leading)
            addField(*map, row, key);
        switch (step.made) {
        case Made::DictionaryCopy:
            CopyFieldMap(*map, dictionaryMap(step.source));
            break;
        case Made::ReportCopy: {
            const FieldMap* source = registry.find(QString::fromLatin1(step.source));
            if (!source)
                throw CatalogError(CatalogError::Kind::OutOfRange,
                                   QStringLiteral("The report field map %1 is copied before %2 is registered")
                                       .arg(key, QString::fromLatin1(step.source)));
            CopyFieldMap(*map, *source);
            break;
        }
        case Made::New:
            break;
        }
        // A null name leaves the table as it is, so `feeallocation` goes on reading the `invoice`
        // table of its source.
        if (step.tableName)
            map->TableName = QString::fromLatin1(step.tableName);
        // Must come before the step's own fields: `addField` writes the alias into their SQL, as
        // in "disburse.invoiceid = feeallocation.id".
        if (map->TableAlias() != key)
            map->setTableAlias(key);
        if (step.description)
            map->TableDesc = QString::fromUtf8(step.description);
        // Removal precedes the own fields, so a step can drop a copied field and add its own under
        // the same name.
        for (const char* removed : step.removed)
            map->RemoveField(QString::fromLatin1(removed));
        for (const FieldRow& row : step.fields)
            addField(*map, row);
        if (step.generated)
            step.generated(*map);
        return map;
    }

    /// `table` names the field's table where the map has no key yet.
    void addField(FieldMap& map, const FieldRow& row, const QString& table = {}) const
    {
        const QString name = QString::fromLatin1(row.name);
        FieldOptions options;
        options.table = table;
        options.numberDecimals = row.decimals;
        options.hidden = (row.flags & Hidden) != 0;
        options.isUDF = (row.flags & IsUDF) != 0;
        // The flag can stand without an order here, as for `phases.ID`; an order given in the row
        // implies the flag.
        options.customSort = (row.flags & CustomSort) != 0 || !row.sortOrder.empty();
        options.isDefault = (row.flags & IsDefault) != 0;
        options.sqlExpression = expression(row.expression, map.TableAlias());
        // The field has to be added first, since the steps below reach it by its name.
        map.AddField(name, caption(row.caption), row.type, options);
        if (!row.sortOrder.empty()) {
            const QList<qint32> order(row.sortOrder.begin(), row.sortOrder.end());
            map.GetField(name)->SetSortOrder(order, int(order.size()));
        }
        // Names are separated by blanks: "HCity HState HZip" makes three dependencies.
        if (row.needs) {
            for (const QString& needed : QString::fromLatin1(row.needs).split(u' ', Qt::SkipEmptyParts))
                map.AddFieldDependency(name, needed);
        }
        // Texts and ids run in parallel, so a code need not equal its position in the list.
        if (!row.values.empty()) {
            ValueList values;
            for (const ValueEntry& entry : row.values) {
                values.texts.append(caption(entry.text));
                values.ids.append(entry.id);
            }
            map.AddMapValues(name, values);
        }
        if (row.codeList) {
            if (!m_sources.choices)
                throw CatalogError(CatalogError::Kind::NotAvailable,
                                   QStringLiteral("The report field catalogue needs the code lists"));
            map.AddMapValues(name, m_sources.choices->GetChoiceArrays(QString::fromLatin1(row.codeList)));
        }
        // Fewer than 47 names stop the build, since a code would be left without a text; names
        // beyond code 46 are cut off.
        if (row.transTypeNames) {
            if (m_sources.transTypeNames.size() < TransTypeNameCount)
                throw CatalogError(CatalogError::Kind::NotAvailable,
                                   QStringLiteral("The report field catalogue needs the %1 transaction type names")
                                       .arg(TransTypeNameCount));
            const QStringList texts = m_sources.transTypeNames.mid(0, TransTypeNameCount);
            QList<qint32> ids;
            for (qint32 code = 0; code < TransTypeNameCount; ++code)
                ids.append(code);
            map.AddMapValues(name, texts, TransTypeNameCount, ids);
        }
        if (row.listKindImages)
            map.AddMapImages(name, m_sources.listKindImages);
    }

    /// Fills in the terms set at start-up and the descriptions of dictionary maps.
    QString caption(const char* pattern) const
    {
        QString text = QString::fromUtf8(pattern);
        if (!text.contains(u'{'))
            return text;
        // The prefix is six characters long and the brace one: "{desc:projudf}" becomes `projudf`,
        // and the caption is that dictionary map's description.
        if (text.startsWith(QLatin1String("{desc:")) && text.endsWith(u'}'))
            return dictionaryMap(text.mid(6).chopped(1).toLatin1().constData()).TableDesc;
        text.replace(QLatin1String("{P}"), m_sources.projectTerm);
        text.replace(QLatin1String("{C}"), m_sources.classTerm);
        return text;
    }

    // The alias ties a subquery or column to the map's own row. `totalTax` and `totalPaid` use
    // bare column names and need none.
    static QString expression(Expression e, const QString& alias)
    {
        switch (e) {
        case Expression::None: return {};
        case Expression::TotalTax: return ReportFieldSql::totalTax();
        case Expression::ServicesPaid: return ReportFieldSql::servicesPaid(alias);
        case Expression::FeeShare1: return ReportFieldSql::feeShare(alias, 1);
        case Expression::FeeShare2: return ReportFieldSql::feeShare(alias, 2);
        case Expression::FeeShare3: return ReportFieldSql::feeShare(alias, 3);
        case Expression::UnspecifiedFee: return ReportFieldSql::unspecifiedFee(alias);
        case Expression::PaidToDate: return ReportFieldSql::paidToDate(alias);
        case Expression::TotalPaid: return ReportFieldSql::totalPaid();
        case Expression::InterestPaid: return ReportFieldSql::interestPaid(alias);
        case Expression::DividendsPaid: return ReportFieldSql::dividendsPaid(alias);
        }
        return {};
    }

    DataDictionary& m_dictionary;
    const DictionarySources& m_sources;
};

} // namespace

void ReportFieldMaps::build(DataDictionary& dictionary, const DictionarySources& sources)
{
    // The address and the generation must both match; another dictionary or a changed generation
    // leads to a new build.
    if (m_built && m_dictionary == &dictionary && m_generation == dictionary.generation())
        return;
    // Read before the run, so a generation that changes while the maps are made causes another
    // build at the next call.
    const quint64 generation = dictionary.generation();
    // Built aside and registered whole: a failure leaves the catalogue as it was.
    Registry registry = Builder(dictionary, sources).run();
    // Drops the catalogue's hold on the previous maps. Pointers from `map` may dangle from here
    // on, while holders of a `sharedMap` keep theirs.
    m_maps = std::move(registry.maps);
    m_byKey = std::move(registry.byKey);
    m_dictionary = &dictionary;
    m_generation = generation;
    m_built = true;
}

QStringList ReportFieldMaps::keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_maps.size()));
    for (const auto& map : m_maps)
        keys.append(map->TableAlias());
    return keys;
}

FieldMap* ReportFieldMaps::map(const QString& key) const
{
    const auto it = m_byKey.constFind(key.toLower());
    return it == m_byKey.cend() ? nullptr : m_maps[size_t(*it)].get();
}

std::shared_ptr<FieldMap> ReportFieldMaps::sharedMap(const QString& key) const
{
    const auto it = m_byKey.constFind(key.toLower());
    return it == m_byKey.cend() ? nullptr : m_maps[size_t(*it)];
}

// True means that the field exists, not that it has an order; `ids` is left untouched when the map
// or field is unknown.
bool ReportFieldMaps::sortOrder(const QString& alias, const QString& field, QList<qint32>& ids) const
{
    const FieldMap* m = map(alias);
    if (!m)
        return false;
    const std::shared_ptr<DataField> f = m->GetField(field);
    if (!f)
        return false;
    f->GetSortOrder(ids);
    return true;
}

// Created empty at the first call and kept for the rest of the program, so all callers share one
// catalogue.
ReportFieldMaps& sessionReportFieldMaps()
{
    static ReportFieldMaps maps;
    return maps;
}

// Cheap to repeat: `build` returns at once while the dictionary's generation is unchanged.
void BuildReportFieldMaps()
{
    SessionDictionary& session = sessionDictionary();
    sessionReportFieldMaps().build(session.dictionary(), session.sources());
}

} // namespace tavrell::reports
