#pragma once

#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "positions/GetPortData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace tavrell::test {

/// The working lot of `id` in `engine`; a test failure (and an empty lot) when there is none.
inline const trading::Transaction& workingLot(const positions::GetPortData& engine, qint32 id)
{
    for (const trading::Transaction& lot : engine.lots())
        if (lot.lPurchaseID == id)
            return lot;
    static const trading::Transaction none;
    ADD_FAILURE() << "no lot " << id;
    return none;
}

/// Product types that read as the security types of the same number.
inline std::unique_ptr<ChoiceCache> securityTypeChoices(DBase& db, std::initializer_list<int> types)
{
    for (int type : types)
        db.Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                   {QStringLiteral("type %1").arg(type), type, type});
    auto choices = std::make_unique<ChoiceCache>(db);
    choices->LoadChoices(QStringLiteral("prodtypes"));
    return choices;
}

/// A new investment account of `contact`.
inline qint32 addInvestmentAccount(DBase& db, qint32 contact)
{
    return qint32(db.insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
}

/// Writes the account id and the product symbol where the container has
/// those columns, so written rows can be told apart.
class SymbolColumns : public positions::ReportRecordColumns {
public:
    explicit SymbolColumns(const positions::GetPortData& engine) : m_engine(engine) {}
    void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency) override
    {
        if (rc.columnIndex(QStringLiteral("accounts.id")) >= 0)
            rc.setCols(QStringLiteral("accounts.id"), m_engine.accounts().at(size_t(accountIndex)).id);
    }
    void writeProduct(catalog::RptContainer& rc, qint32 productIndex) override
    {
        rc.setCols(QStringLiteral("products.symbol"), m_engine.products().at(size_t(productIndex)).symbol);
    }
    QString productsAlias() const override { return QStringLiteral("products"); }

private:
    const positions::GetPortData& m_engine;
};

} // namespace tavrell::test
