/*
 * Answers questions about codes, products and cash funds from two sources: the lists the choice
 * cache publishes and direct database queries. A list has to be loaded before its lookups can find
 * anything; until then they give the same default as for an unknown code, with no error. The
 * product and cash fund functions query on each call and keep no result between calls.
 */
#include "trading/PortfolioLookups.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"

namespace tavrell::trading {

namespace {

/// The index of the first entry of a published copy with the code; -1 for none.
int entryOf(const ChoiceList& list, int code)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.codes.value(i) == code)
            return i;
    return -1;
}

qint32 firstId(DBase& db, const QString& sql, const QVariantList& params)
{
    auto rs = db.OpenRecordset(sql, params);
    // Zero stands for no row, so callers can test the id alone.
    const qint32 id = rs->eof() ? 0 : rs->Cols(QStringLiteral("id")).toInt();
    rs->CloseRS();
    return id;
}

} // namespace

void LoadProductTypes(ChoiceCache& choices)
{
    choices.LoadChoices(QStringLiteral("prodtypes"));
}

void LoadIndustrySectors(ChoiceCache& choices)
{
    choices.LoadChoices(QStringLiteral("indsecs"));
}

SecurityType GetBaseSecyType(int productType, const ChoiceCache& choices)
{
    const ChoiceList& list = choices.productTypes();
    const int i = entryOf(list, productType);
    // The entry's map value is cast straight to the enum, so the list's numbers must match
    // SecurityType's.
    return i < 0 ? SecurityType::None : SecurityType(list.maps.value(i));
}

QString GetProductTypeName(int productType, const ChoiceCache& choices)
{
    const ChoiceList& list = choices.productTypes();
    const int i = entryOf(list, productType);
    return i < 0 ? QStringLiteral("Non Assigned") : list.texts.value(i);
}

int GetRatingRiskCat(int rating, const ChoiceCache& choices)
{
    const ChoiceList& list = choices.firstRatingScale();
    const int i = entryOf(list, rating);
    return i < 0 ? 0 : list.maps.value(i);
}

QString GetIndustryCode(int sector, const ChoiceCache& choices)
{
    const ChoiceList& list = choices.industrySectors();
    const int i = entryOf(list, sector);
    // Pads with zeros to five places: a map value of 42 gives "00042", and a longer number is not
    // cut.
    return QStringLiteral("%1").arg(i < 0 ? 0 : list.maps.value(i), 5, 10, QLatin1Char('0'));
}

std::optional<ProductInfo> GetProductInfo(DBase& db, qint32 productId)
{
    if (productId == 0)
        return std::nullopt;
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT symbol, prod_cat_sectype, prod_cat_asset, ind_cat FROM products WHERE id = ?"), {productId});
    std::optional<ProductInfo> info;
    if (!rs->eof())
        info = ProductInfo{rs->Cols(QStringLiteral("symbol")).toString(),
                           rs->Cols(QStringLiteral("prod_cat_sectype")).toInt(),
                           rs->Cols(QStringLiteral("ind_cat")).toInt(),
                           rs->Cols(QStringLiteral("prod_cat_asset")).toInt()};
    rs->CloseRS();
    return info;
}

qint32 GetCashFundId(DBase& db, qint32 accountId)
{
    if (accountId != 0) {
        // The join yields no row when cash_fund is unset or names a product that no longer exists,
        // so both cases fall through to the symbol search below.
        const qint32 fund = firstId(db,
                                    QStringLiteral("SELECT products.id FROM products, files "
                                                   "WHERE products.id = files.cash_fund AND files.id = ?"),
                                    {accountId});
        if (fund != 0)
            return fund;
    }
    return firstId(db, QStringLiteral("SELECT products.id FROM products WHERE symbol = ?"),
                   {QStringLiteral("***CASH***")});
}

} // namespace tavrell::trading
