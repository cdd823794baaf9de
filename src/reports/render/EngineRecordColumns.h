#pragma once

#include "positions/TaxLotRows.h"
#include "reports/render/RecordCopy.h"

#include <QHash>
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
    /// Puts `rs` on the row of `id`; false when it holds none.
    static bool moveTo(RecSet& rs, const QHash<qint32, int>& rowOf, qint32 id);

    const positions::GetPortData& m_engine;
    const catalog::FieldMap& m_contacts;
    const catalog::FieldMap& m_accounts;
    const catalog::FieldMap& m_products;
    std::unique_ptr<RecSet> m_accountRows;
    std::unique_ptr<RecSet> m_productRows;
    QHash<qint32, int> m_accountRowOf; ///< account id to its row
    QHash<qint32, int> m_productRowOf; ///< product id to its row
    Currency m_marketValue;           ///< of the account being written
    RecordObjects m_accountObjects;
    RecordObjects m_productObjects;
};

} // namespace tavrell::reports
