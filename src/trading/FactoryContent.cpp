#include "trading/FactoryContent.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/OfficeContent.h"
#include "trading/PortfolioCodes.h"

#include <QDateTime>

namespace tavrell::trading {

namespace {

FactoryChoice typeOf(const char* text, SecurityType base)
{
    return {QString::fromLatin1(text), qint32(base)};
}

// The office's product types: every base type the portfolio code values
// differently has one, so that a bond is priced per hundred of nominal and a
// fund carries its asset mix from the first product on.
QList<FactoryChoice> productTypes()
{
    using S = SecurityType;
    return {typeOf("Stock", S::CommonStock), typeOf("Preferred Stock", S::PreferredStock),
        typeOf("Corporate Bond", S::CorporateBond), typeOf("Municipal Bond", S::MuniBond),
        typeOf("Government Bond", S::Treasury), typeOf("Treasury Bill", S::Treasury), typeOf("CD", S::CD),
        typeOf("Mortgage-Backed", S::Mortgage), typeOf("Mutual Fund", S::MutualFund),
        typeOf("Exchange-Traded Fund", S::MutualFund), typeOf("Money Market", S::MoneyMarket),
        typeOf("Option", S::Option), typeOf("Unit Investment Trust", S::UIT), typeOf("Annuity", S::Annuity),
        typeOf("Real Estate", S::RealEstate), typeOf("Cash", S::MoneyMarket), typeOf("Other", S::Other)};
}

// Our own outline: ten sectors, each with its industries one level below.
// The code is shown at the end of the text, as the code-list editor writes it.
QList<FactoryChoice> industrySectors()
{
    const std::pair<qint32, const char*> outline[] = {{10000, "Consumer"}, {11000, "Consumer Goods"}, {12000, "Retail"},
        {13000, "Leisure and Travel"}, {20000, "Energy"}, {21000, "Oil and Gas"}, {22000, "Utilities"},
        {30000, "Financial"}, {31000, "Banking"}, {32000, "Insurance"}, {33000, "Real Estate"}, {40000, "Health Care"},
        {41000, "Pharmaceuticals"}, {42000, "Medical Devices"}, {43000, "Health Services"}, {50000, "Industrial"},
        {51000, "Manufacturing"}, {52000, "Transportation"}, {53000, "Construction"}, {60000, "Materials"},
        {61000, "Chemicals"}, {62000, "Metals and Mining"}, {70000, "Technology"}, {71000, "Software"},
        {72000, "Hardware"}, {73000, "Telecommunications"}, {80000, "Government"}, {81000, "Federal"},
        {82000, "State and Local"}, {90000, "Other"}};
    QList<FactoryChoice> out;
    for (const auto& [code, name] : outline)
        out.append({QStringLiteral("%1 (%2)").arg(QLatin1String(name)).arg(code, 5, 10, QLatin1Char('0')), code});
    return out;
}

// The first scale carries its risk category ("A" safest to "H") in the text
// and in the map, as the code-list editor writes it.
QList<FactoryChoice> firstRatings()
{
    const char* grades[] = {"AAA", "AA", "A", "BBB", "BB", "B", "CCC and Below", "Not Rated"};
    QList<FactoryChoice> out;
    for (int k = 0; k < RiskCategoryCount; ++k)
        out.append({QStringLiteral("%1 (%2)").arg(QLatin1String(grades[k]), riskCategoryLetters().at(k)), k + 1});
    return out;
}

QList<FactoryChoice> secondRatings()
{
    return {{QStringLiteral("Low Risk")}, {QStringLiteral("Below Average Risk")}, {QStringLiteral("Average Risk")},
        {QStringLiteral("Above Average Risk")}, {QStringLiteral("High Risk")}};
}

/// Adds a pseudo product when no product has its symbol: a cash position
/// priced at 1 in the "Cash" product type (0 when the office's product types
/// have no such entry).
void addPseudoProduct(DBase& db, const QString& symbol, const QString& name)
{
    if (db.scalar(QStringLiteral("SELECT id FROM products WHERE symbol = ?"), {symbol}).isValid())
        return;
    const QVariant cashType
        = db.scalar(QStringLiteral("SELECT idx FROM choices WHERE tag = ? AND Descrpn = ? ORDER BY idx"),
            {QStringLiteral("prodtypes"), QStringLiteral("Cash")});
    const QDateTime now = QDateTime::currentDateTime();
    db.Execute(QStringLiteral("INSERT INTO products (symbol, secname, upper_secname, "
                              "prod_cat_asset, prod_cat_sectype, "
                              "price, factor, price_date, autoprice, beensplit, "
                              "addedon, addedby, lastedit, lastmodby) "
                              "VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, ?, 0)"),
        {symbol, name, name.toUpper(), int(AssetClass::Cash), cashType.isValid() ? cashType.toInt() : 0,
            QVariant::fromValue(*Price::parse(QStringLiteral("1"))), now, false, false, now, now});
}

} // namespace

void writeFactoryContent(DBase& db)
{
    addFactoryChoices(db, QStringLiteral("prodtypes"), productTypes());
    addFactoryChoices(db, QStringLiteral("indsecs"), industrySectors());
    addFactoryChoices(db, QStringLiteral("rating1"), firstRatings());
    addFactoryChoices(db, QStringLiteral("rating2"), secondRatings());
    addPseudoProduct(db, QStringLiteral("***CASH***"), QStringLiteral("Cash"));
    addPseudoProduct(db, QStringLiteral("***DEBT***"), QStringLiteral("Debt"));
}

} // namespace tavrell::trading
