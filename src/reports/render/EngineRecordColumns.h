#pragma once

#include "positions/TaxLotRows.h"
#include "reports/render/RecordCopy.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>
#include <memory>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::catalog {
class FieldMap;
}
namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::reports {

class ReportFieldMaps;

/// The contact, account and product columns of the position engine's
/// result rows, as the report catalogue's "clients", "accounts" and
/// "products" maps describe them: one query over the engine's loaded
/// accounts with their contacts and one over its products, read when made,
/// each row copied through AssignRecordToContainer. An account's market
/// value is the one the engine hands over; a product's unit price and
/// factor are the engine's, as of the report date.
///
/// Make one after the engine's set-up and keep it for the report run; the
/// engine and the catalogue must outlive it.
class EngineRecordColumns : public positions::ReportRecordColumns {
public:
    /// Reads the rows. Throws DbError; CatalogError when the catalogue lacks one of the maps.
    EngineRecordColumns(DBase& db, const positions::GetPortData& engine, const ReportFieldMaps& maps);
    ~EngineRecordColumns() override;

    void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency marketValue) override;
    void writeProduct(catalog::RptContainer& rc, qint32 productIndex) override;
    QString productsAlias() const override;

private:
    /// Puts `rs` on the row of `id`, stepping on from `at` (its row now)
    /// when the row lies ahead; false when it holds none.
    static bool moveTo(RecSet& rs, const QHash<qint32, int>& rowOf, qint32 id, int& at);

    const positions::GetPortData& m_engine;
    const catalog::FieldMap& m_contacts;
    const catalog::FieldMap& m_accounts;
    const catalog::FieldMap& m_products;
    std::unique_ptr<RecSet> m_accountRows;
    std::unique_ptr<RecSet> m_productRows;
    QHash<qint32, int> m_accountRowOf; ///< account id to its row
    QHash<qint32, int> m_productRowOf; ///< product id to its row
    int m_accountAt = -1;              ///< the row m_accountRows is on
    int m_productAt = -1;              ///< the row m_productRows is on
    /// The columns written for each account or product index (the rows of a
    /// report name few accounts and products many times), for the result
    /// table they were written to while its columns stay as they were.
    struct WrittenColumns {
        const catalog::RptContainer* of = nullptr;
        int columnCount = -1;
        QHash<qint32, QList<QPair<int, QVariant>>> values;
        QHash<qint32, Currency> marketValues; ///< accounts: the market value written
        /// Whether the values kept for `index` (and `marketValue`) were written again into `rc`.
        bool rewrite(catalog::RptContainer& rc, qint32 index, const Currency& marketValue = {});
    };
    WrittenColumns m_accountValues;
    WrittenColumns m_productValues;
    /// Keeps the values of the columns of `rc` that copies through `maps` wrote.
    static void keep(WrittenColumns& kept, const catalog::RptContainer& rc, qint32 index,
                     std::initializer_list<const catalog::FieldMap*> maps, const Currency& marketValue = {});
    Currency m_marketValue;           ///< of the account being written
    RecordObjects m_accountObjects;
    RecordObjects m_productObjects;
};

} // namespace tavrell::reports
