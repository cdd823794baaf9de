/*
 * Fills the contact, account and product columns of a result table from rows queried once, in the
 * constructor, and then looked up by id. The constructor builds two SELECTs from the catalogue
 * maps, limits them to the ids the engine holds at that moment, and indexes the rows read.
 * writeAccount and writeProduct first try to repeat values kept from an earlier write of the same
 * index; failing that, they move the record set to the right row, copy it through the maps and
 * keep the outcome. The kept values hold for one container with an unchanged column count, so
 * switching between containers discards them.
 */
#include "reports/render/EngineRecordColumns.h"

#include "catalog/CatalogError.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"
#include "catalog/DataField.h"

namespace tavrell::reports {

namespace {

/// More ids than this and the whole table is read instead of a list of
/// bound ids (both engines limit bound values per statement).
constexpr qsizetype MostBoundIds = 500;

const catalog::FieldMap& requireMap(const ReportFieldMaps& maps, const char* key)
{
    const catalog::FieldMap* map = maps.map(QString::fromLatin1(key));
    if (!map)
        throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                    QStringLiteral("The report catalogue has no map %1.").arg(QString::fromLatin1(key)));
    return *map;
}

/// The SELECT list of a map, without touching any result table.
QString selectListOf(const catalog::FieldMap& map)
{
    // The map adds its fields to a container while it builds the list, so a throwaway one takes
    // them here.
    catalog::RptContainer scratch;
    return map.AddFieldsFromMap(scratch);
}

/// Appends " AND <column> IN (?, ...)" for `ids` when they are few enough.
void restrictTo(QString& sql, QVariantList& params, const QString& column, const QList<qint32>& ids)
{
    // At 500 ids the list is still bound; at 501 the SQL stays as it is and rows of other ids are
    // read too, which does no harm because rows are found by id.
    if (ids.size() > MostBoundIds)
        return;
    // An engine without products (a light set-up) wants none, and an empty
    // IN list is no SQL on every engine.
    if (ids.isEmpty()) {
        sql += QStringLiteral(" AND 1 = 0");
        return;
    }
    sql += QStringLiteral(" AND %1 IN (%2)").arg(column, QStringList(ids.size(), QStringLiteral("?")).join(u','));
    for (qint32 id : ids)
        params << id;
}

// Numbers the rows from 0 in reading order. This leaves the record set past its last row, which is
// why the current row numbers stay at -1 until the first moveTo.
QHash<qint32, int> rowsById(RecSet& rs, const QString& idColumn)
{
    QHash<qint32, int> rows;
    int at = 0;
    for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
        rows.insert(rs.Cols(idColumn).toInt(), at++);
    return rows;
}

} // namespace

EngineRecordColumns::EngineRecordColumns(DBase& db, const positions::GetPortData& engine, const ReportFieldMaps& maps)
    : m_engine(engine)
    , m_contacts(requireMap(maps, "clients"))
    , m_accounts(requireMap(maps, "accounts"))
    , m_products(requireMap(maps, "products"))
{
    QList<qint32> accountIds;
    for (const positions::Account& a : engine.accounts())
        accountIds << a.id;
    QString sql = QStringLiteral("SELECT accounts.id AS engine_account_id, %1, %2 FROM files accounts "
                                 "INNER JOIN clients ON clients.id = accounts.ownerid WHERE accounts.intype = 2")
                      .arg(selectListOf(m_contacts), selectListOf(m_accounts));
    QVariantList params;
    restrictTo(sql, params, QStringLiteral("accounts.id"), accountIds);
    m_accountRows = db.OpenRecordset(sql, params);
    DeclareMapColumnTypes(*m_accountRows, m_contacts);
    DeclareMapColumnTypes(*m_accountRows, m_accounts);
    m_accountRowOf = rowsById(*m_accountRows, QStringLiteral("engine_account_id"));

    QList<qint32> productIds;
    for (const positions::Product& p : engine.products())
        productIds << p.id;
    // The condition that is true for every row gives restrictTo a WHERE to append its " AND ..."
    // to.
    sql = QStringLiteral("SELECT products.id AS engine_product_id, %1 FROM products WHERE 1 = 1")
              .arg(selectListOf(m_products));
    params.clear();
    restrictTo(sql, params, QStringLiteral("products.id"), productIds);
    m_productRows = db.OpenRecordset(sql, params);
    DeclareMapColumnTypes(*m_productRows, m_products);
    m_productRowOf = rowsById(*m_productRows, QStringLiteral("engine_product_id"));

    // The account id is ignored: the answer is whatever m_marketValue holds, so writeAccount has
    // to set it before copying the account's columns.
    m_accountObjects.marketValue = [this](qint32) { return std::optional<Currency>(m_marketValue); };
    m_productObjects.product = [this](qint32 id) { return m_engine.product(id); };
}

EngineRecordColumns::~EngineRecordColumns() = default;

// Moves only as far as needed: from row 4 to row 6 takes two MoveNext calls, from row 4 back to
// row 2 a Move(2), and staying on row 4 none. `at` must follow every move of `rs`, or later steps
// would land on the wrong row.
bool EngineRecordColumns::moveTo(RecSet& rs, const QHash<qint32, int>& rowOf, qint32 id, int& at)
{
    const auto found = rowOf.constFind(id);
    if (found == rowOf.cend())
        return false;
    // A move counts its rows from the first: rows ahead are reached by stepping on.
    if (at >= 0 && *found >= at) {
        for (; at < *found; ++at)
            rs.MoveNext();
    } else {
        rs.Move(*found);
        at = *found;
    }
    return true;
}

bool EngineRecordColumns::WrittenColumns::rewrite(catalog::RptContainer& rc, qint32 index, const Currency& marketValue)
{
    // Values are kept by column number, which means nothing in another container or after columns
    // were added. The cache is then emptied and tied to this container, ready for the keep that
    // follows a fresh copy.
    if (&rc != of || rc.FieldCount() != columnCount) {
        values.clear();
        marketValues.clear();
        of = &rc;
        columnCount = rc.FieldCount();
        return false;
    }
    const auto written = values.constFind(index);
    // An account written with a different market value is copied afresh, as columns drawn from
    // that value would be stale. Products leave the value at its default in both places, so for
    // them the index decides.
    if (written == values.cend() || marketValues.value(index) != marketValue)
        return false;
    for (const auto& [column, value] : *written)
        rc.setCols(column, value);
    return true;
}

void EngineRecordColumns::keep(WrittenColumns& kept, const catalog::RptContainer& rc, qint32 index,
                               std::initializer_list<const catalog::FieldMap*> maps, const Currency& marketValue)
{
    // Exactly the columns the copies wrote: the map's alias, a field of the map, no user field.
    QList<QPair<int, QVariant>> values;
    for (int column = 0; column < rc.FieldCount(); ++column) {
        QString field;
        QString table;
        SplitTableField(rc.fields(column), field, table);
        for (const catalog::FieldMap* map : maps) {
            if (table != map->TableAlias())
                continue;
            const auto f = map->GetField(field);
            if (f && !f->IsUDF) {
                values.append({column, rc.Cols(column)});
                break;
            }
        }
    }
    kept.values.insert(index, values);
    kept.marketValues.insert(index, marketValue);
}

void EngineRecordColumns::writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency marketValue)
{
    if (m_accountValues.rewrite(rc, accountIndex, marketValue))
        return;
    const auto& accounts = m_engine.accounts();
    // An index out of range or an id without a row leaves the container's columns untouched and
    // keeps nothing.
    if (accountIndex < 0 || size_t(accountIndex) >= accounts.size()
        || !moveTo(*m_accountRows, m_accountRowOf, accounts[size_t(accountIndex)].id, m_accountAt))
        return;
    m_marketValue = marketValue;
    AssignRecordToContainer(m_contacts, rc, *m_accountRows);
    AssignRecordToContainer(m_accounts, rc, *m_accountRows, &m_accountObjects, m_accounts.TableAlias());
    // Comes after both copies, since keep reads the finished values back out of the container.
    keep(m_accountValues, rc, accountIndex, {&m_contacts, &m_accounts}, marketValue);
}

void EngineRecordColumns::writeProduct(catalog::RptContainer& rc, qint32 productIndex)
{
    if (m_productValues.rewrite(rc, productIndex))
        return;
    const auto& products = m_engine.products();
    if (productIndex < 0 || size_t(productIndex) >= products.size()
        || !moveTo(*m_productRows, m_productRowOf, products[size_t(productIndex)].id, m_productAt))
        return;
    AssignRecordToContainer(m_products, rc, *m_productRows, &m_productObjects, m_products.TableAlias());
    keep(m_productValues, rc, productIndex, {&m_products});
}

QString EngineRecordColumns::productsAlias() const
{
    return m_products.TableAlias();
}

} // namespace tavrell::reports
