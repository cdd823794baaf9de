#pragma once

#include "foundation/Currency.h"
#include "foundation/Visibility.h"
#include "trading/GlobalPostingRows.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace tavrell {
class ChoiceCache;
class DBase;
}

namespace tavrell::trading {

// What the income, capital-return, factor, redemption and expiration
// postings work out before they write: dates, amounts and the holders.

/// The divisor that turns an annual interest in percent into an amount per
/// payment and per unit of price: 100 for "Annual" and "One Time", 400 for
/// "Quarterly" and so on; 0 for "None" and for a text that is no entry, so
/// that nothing is posted.
int frequencyDivisor(const QString& frequency);

/// The interest per unit: `percent` / `divisor` x `price`, worked out
/// exactly and rounded once (half away from zero) to a Price; nullopt for a
/// divisor of 0. Throws AmountOutOfRange when it is beyond any price.
std::optional<Price> interestPerUnit(Price percent, int divisor, Price price);

/// The record date on or before the distribution date, both on or before
/// today; equal dates pass, an invalid date fails.
bool incomeDatesInOrder(const QDate& recordDate, const QDate& distributionDate, const QDate& today);
/// The start date on or before the end date, which is on or before today.
bool redemptionDatesInOrder(const QDate& startDate, const QDate& endDate, const QDate& today);

/// Short lots: Short Sale, Deliver In (Short) and Option Write.
bool isShortLot(const Transaction& lot);

/// The opening lots of `productId` of the types Purchase to `lastType`
/// traded on or before `date`, of the accounts `visible` lets through, at
/// their positions on `date`, ordered by account and trade date. Throws DbError.
std::vector<Transaction> holdingLots(DBase& db, qint32 productId, const QDate& date, TransType lastType,
                                     const Visibility::Condition& visible);

/// The holders of `lots` (ordered by account) in their order, each with the
/// sum of its long and of its short lots.
QList<HolderPosition> holdersOf(const std::vector<Transaction>& lots);

/// The lots of one holder that carried the same mortgage factor before a
/// new one: the capital return of the group is its position times (that
/// factor - the new factor).
struct FactorGroup {
    double previousFactor = 0;
    double longQty = 0;
    double shortQty = 0;
};
/// The factor groups of `acctId`'s lots, in the order their factors first appear.
QList<FactorGroup> factorGroupsOf(const std::vector<Transaction>& lots, qint32 acctId);

/// The capital return per unit when the factor goes from `previous` to
/// `next`, each taken at the eight decimals of a price.
Price factorReturnPerUnit(double previous, double next);

/// The product-type codes of the given security types, in the order of the
/// "prodtypes" list.
QList<int> productTypeCodes(const ChoiceCache& choices, const QList<SecurityType>& types);

/// A product whose open lots a redemption or expiration closes, and the day it closes them.
struct ExpiringProduct {
    PostingProduct product;
    QDate date;
};

/// The products of the given type codes (all types when `typeCodes` is
/// nullopt) expiring from `startDate` to `endDate`, both included, each
/// with its own expiration date. Throws DbError.
QList<ExpiringProduct> productsExpiring(DBase& db, const ChoiceCache& choices, const QDate& startDate,
                                        const QDate& endDate, const std::optional<QList<int>>& typeCodes);

/// The products of the given type codes. Throws DbError.
QList<PostingProduct> productsOfTypes(DBase& db, const ChoiceCache& choices, const QList<int>& typeCodes);

/// The open lots of `products` of the type codes `lotTypes`, of the
/// accounts `visible` lets through, each at its position on its product's
/// date, ordered by account and trade date. Throws DbError.
std::vector<Transaction> expiringLots(DBase& db, const QList<ExpiringProduct>& products, const QList<int>& lotTypes,
                                      const Visibility::Condition& visible);

/// Stamps the factor on `productId` and on its opening lots (Purchase to
/// Deliver In To Client) traded on or before `date` of the accounts
/// `visible` lets through. Throws DbError.
void stampNewFactor(DBase& db, qint32 productId, double factor, const QDate& date, const Visibility::Condition& visible);

} // namespace tavrell::trading
