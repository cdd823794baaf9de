#include "trading/ui/GlobalIncomePostings.h"

#include "foundation/BusyRetry.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/TypedEntries.h"
#include "trading/GlobalIncome.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/PortfolioLookups.h"
#include "trading/ui/frmGlobalPosts.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

namespace tavrell::trading {

namespace {

const QString IncomeError = QStringLiteral("Error Globally Posting Interest, Dividends, or Capital Gains.");
const QString CapitalReturnError = QStringLiteral("Error Globally Posting Capital Returns.");
const QString RedemptionError = QStringLiteral("Error Globally Posting Bond Redemptions.");
const QString ExpirationError = QStringLiteral("Error Globally Posting Option Expirations.");

QDate globalDateIn(const controls::vText* field)
{
    return field->text().toDateTime().date();
}

/// The captions of the income tabs' amount fields, as refusals name them.
QString amountCaption(int tab)
{
    static const QString captions[] = {QStringLiteral("Annual Interest (%)"), QStringLiteral("Dividend (per unit)"),
                                       QStringLiteral("Gain (per unit)"), QStringLiteral("Return (per unit)")};
    return tab >= 0 && tab < 4 ? captions[tab] : QStringLiteral("Amount");
}

/// Whether a field may hold 0: an income of 0 would post a row of 0.00 to
/// every holder, while a reinvestment price of 0 only buys nothing.
enum class ZeroAmount { Refused, Allowed };

/// The amount typed in a field; an empty text is 0. A text that is no price
/// the office can hold, or a negative one (it would take income back from
/// every holder), or 0 where `zero` refuses it, is refused in words, with
/// the focus on the field: nullopt, and nothing is posted.
std::optional<Price> amountIn(controls::vText* field, const QString& caption, ZeroAmount zero = ZeroAmount::Refused)
{
    TypedEntries typed;
    const Price amount = typed.price(caption, field->displayText());
    std::optional<QString> refusal;
    if (const auto& refused = typed.refusal())
        refusal = refused->text;
    else if (amount.raw() < 0 || (amount.raw() == 0 && zero == ZeroAmount::Refused))
        refusal = QStringLiteral("Transactions can only be posted with positive values.");
    if (refusal) {
        AppMsgBox(*refusal, vbOKOnly | vbExclamation);
        field->field()->setFocus();
        return std::nullopt;
    }
    return amount;
}

void showError(const QString& errorText, const DbError& e)
{
    AppMsgBox(errorText + QChar(10) + e.text(), vbOKOnly);
}

/// The product types, read afresh for the run.
ChoiceCache productTypes(DBase& db)
{
    ChoiceCache choices(db);
    LoadProductTypes(choices);
    return choices;
}

/// The product chosen on tab `tab` (0 to 4, each with its product box), as
/// stored now; nullopt when there is none, told when none was chosen.
/// Throws DbError.
std::optional<PostingProduct> tabProduct(frmGlobalPosts& window, GlobalPostTab tab)
{
    if (window.refusedWithoutProduct(int(tab)))
        return std::nullopt;
    DBase& db = window.db();
    return readPostingProduct(db, window.LUTProducts[int(tab)]->id(), productTypes(db));
}

struct IncomeTypes {
    TransType longType;
    TransType shortType;
};

/// Posts `amount` per unit to the holders of the product on `recordDate`;
/// `reinvest` set: each holder is asked once more (with its account question,
/// before the run's transaction) and reinvests on Yes.
void postToHolders(frmGlobalPosts& window, const PostingProduct& product, const QDate& recordDate,
                   const QDate& distributionDate, Price amount, IncomeTypes types,
                   const std::optional<ReinvestTerms>& reinvest, const QString& errorText)
{
    GlobalPostingRun run = window.makeRun();
    const std::vector<Transaction> lots = holdingLots(window.db(), product.id, recordDate, TransType::OptionWrite,
                                                      run.holderCondition(u"acc_id"));
    if (lots.empty())
        return;
    if (reinvest)
        run.setFollowUpQuestion(
            [&window](const HolderPosition& holder, const QString& symbol) { return window.ConfirmAccount(holder, symbol); });
    const GlobalPostingOutcome outcome =
        run.post(product, holdersOf(lots), [&](GlobalPostingRows& rows, HolderPosition& holder) {
            const PostingResult r = rows.PostIncomeTrans(distributionDate, amount, types.longType, types.shortType);
            if (r != PostingResult::Done || !reinvest || !holder.followUpYes)
                return r;
            return rows.PostReinvestTrans(*reinvest, amount);
        });
    window.reportOutcome(outcome, errorText);
}

/// Refuses, with its message, a posting whose trades (or the holdings they
/// follow) would be dated before the first day a trade may carry.
bool refusedBeforeFirstTradeDay(std::initializer_list<QDate> dates)
{
    for (const QDate& date : dates)
        if (date.isValid() && date < firstTradeDay()) {
            AppMsgBox(beforeFirstTradeDayText(), vbOKOnly | vbExclamation);
            return true;
        }
    return false;
}

bool checkIncomeDates(frmGlobalPosts& window, int tab)
{
    if (refusedBeforeFirstTradeDay(
            {globalDateIn(window.vtxtRecordDate[tab]), globalDateIn(window.vtxtDistributionDate[tab])}))
        return false;
    if (incomeDatesInOrder(globalDateIn(window.vtxtRecordDate[tab]), globalDateIn(window.vtxtDistributionDate[tab]),
                           window.today()))
        return true;
    AppMsgBox(QStringLiteral("The Record Date must precede the distribution date and today's date while the "
                             "distribution date must precede today's."),
              vbOKOnly);
    return false;
}

/// Closes at `price`, each on its product's date, the open lots of the
/// kinds `lotTypes` in `products` that the user may see; `noLots` tells the
/// user when there is none.
void closeExpiringLots(frmGlobalPosts& window, const QList<ExpiringProduct>& products, const QList<int>& lotTypes,
                       const QString& noLots, Price price, const QString& errorText)
{
    GlobalPostingRun run = window.makeRun();
    const std::vector<Transaction> lots = expiringLots(window.db(), products, lotTypes, run.holderCondition(u"acc_id"));
    if (lots.empty()) {
        AppMsgBox(noLots, vbOKOnly);
        return;
    }
    QHash<qint32, PostingProduct> byId;
    QHash<qint32, QDate> dateOf;
    for (const ExpiringProduct& p : products) {
        byId.insert(p.product.id, p.product);
        dateOf.insert(p.product.id, p.date);
    }
    QHash<qint32, const Transaction*> lotOf;
    QList<HolderPosition> perLot;
    for (const Transaction& lot : lots) {
        lotOf.insert(lot.lPurchaseID, &lot);
        HolderPosition h{.acctId = lot.lAcctID, .productId = lot.lProdID, .lotId = lot.lPurchaseID};
        (isShortLot(lot) ? h.shortQty : h.longQty) = lot.fQuanOnHand;
        perLot.append(h);
    }
    // Lots that held nothing on their date (redeemed or expired already, sold,
    // or bought after it) leave nothing to post: the run would end without a word.
    if (std::none_of(perLot.begin(), perLot.end(), [](const HolderPosition& h) { return h.holdsAnything(); })) {
        AppMsgBox(noLots, vbOKOnly);
        return;
    }
    const GlobalPostingOutcome outcome = run.post(byId, perLot, [&](GlobalPostingRows& rows, HolderPosition& holder) {
        const Transaction& lot = *lotOf.value(holder.lotId);
        return rows.PostClosingTrans(lot, dateOf.value(lot.lProdID), price);
    });
    window.reportOutcome(outcome, errorText);
}

} // namespace

void PostIncome(frmGlobalPosts& window, int tab)
{
    if (!checkIncomeDates(window, tab))
        return;
    try {
        const std::optional<PostingProduct> product = tabProduct(window, GlobalPostTab(tab));
        if (!product)
            return;
        const std::optional<Price> typed = amountIn(window.vtxtAmount[tab], amountCaption(tab));
        if (!typed)
            return;
        Price amount = *typed;
        IncomeTypes types{TransType::DividendIncome, TransType::DividendShort};
        if (tab == int(GlobalPostTab::Interest)) {
            std::optional<Price> perUnit;
            try {
                perUnit = interestPerUnit(amount, frequencyDivisor(window.cmbFrequency->currentText()), product->price);
            } catch (const AmountOutOfRange&) {
                AppMsgBox(IncomeError + QChar(10)
                              + QStringLiteral("\"%1\" gives an interest per unit larger than the office can hold: "
                                               "the largest price is %2.")
                                    .arg(amountCaption(tab), largestPriceText())
                              + QChar(10) + QStringLiteral("Nothing was posted."),
                          vbOKOnly);
                window.vtxtAmount[tab]->field()->setFocus();
                return;
            }
            if (!perUnit)
                return; // "None": no interest is paid
            // An unpriced product (or a percent too small for its price) pays
            // nothing a unit: posted, it was a 0.00 row for every holder.
            if (perUnit->isZero()) {
                AppMsgBox(IncomeError + QChar(10)
                              + QStringLiteral("\"%1\" gives an interest per unit of 0 at the product's price of %2.")
                                    .arg(amountCaption(tab), product->price.toPlain())
                              + QChar(10) + QStringLiteral("Nothing was posted."),
                          vbOKOnly);
                window.vtxtAmount[tab]->field()->setFocus();
                return;
            }
            amount = *perUnit;
            types = {TransType::InterestIncome, TransType::InterestShort};
        } else if (tab == int(GlobalPostTab::CapitalGains)) {
            types = {TransType::CapGainsDist, TransType::CapGainsDist};
        }
        std::optional<ReinvestTerms> reinvest;
        if (window.reinvests(tab)) {
            const std::optional<Price> unitPrice = amountIn(window.vtxtUnitPrice[tab], QStringLiteral("Unit Price"), ZeroAmount::Allowed);
            if (!unitPrice)
                return;
            reinvest = window.reinvestTerms(tab);
            reinvest->unitPrice = *unitPrice;
        }
        postToHolders(window, *product, globalDateIn(window.vtxtRecordDate[tab]), globalDateIn(window.vtxtDistributionDate[tab]),
                      amount, types, reinvest, IncomeError);
    } catch (const DbError& e) {
        showError(IncomeError, e);
    }
}

void PostCapitalReturn(frmGlobalPosts& window)
{
    const int tab = int(GlobalPostTab::CapitalReturn);
    if (!checkIncomeDates(window, tab))
        return;
    try {
        const std::optional<PostingProduct> product = tabProduct(window, GlobalPostTab::CapitalReturn);
        if (!product)
            return;
        if (product->securityType == SecurityType::Mortgage) {
            // A mortgage's principal comes back through a new factor.
            window.showTab(GlobalPostTab::NewFactor);
            window.LUTProducts[int(GlobalPostTab::NewFactor)]->setId(product->id);
            window.vtxtFactorDate->setText(window.vtxtRecordDate[tab]->text());
            return;
        }
        const std::optional<Price> amount = amountIn(window.vtxtAmount[tab], amountCaption(tab));
        if (!amount)
            return;
        postToHolders(window, *product, globalDateIn(window.vtxtRecordDate[tab]), globalDateIn(window.vtxtDistributionDate[tab]),
                      *amount, {TransType::CapitalReturn, TransType::CapitalReturn},
                      std::nullopt, CapitalReturnError);
    } catch (const DbError& e) {
        showError(CapitalReturnError, e);
    }
}

void PostNewFactor(frmGlobalPosts& window)
{
    const QDate factorDate = globalDateIn(window.vtxtFactorDate);
    if (refusedBeforeFirstTradeDay({factorDate}))
        return;
    if (!factorDate.isValid() || factorDate > window.today()) {
        AppMsgBox(QStringLiteral("The Factor Date must precede today's date."), vbOKOnly);
        return;
    }
    const std::optional<double> newFactor = parseNewFactor(window.vtxtNewFactor->displayText());
    if (!newFactor)
        return; // Start has said so
    bool cancelled = false;
    try {
        DBase& db = window.db();
        std::optional<PostingProduct> product = tabProduct(window, GlobalPostTab::NewFactor);
        if (!product)
            return;
        GlobalPostingRun run = window.makeRun();
        const Visibility::Condition visible = run.holderCondition(u"acc_id");
        // The lots as they were, with the factors they carried before this one.
        const std::vector<Transaction> lots =
            holdingLots(db, product->id, factorDate, TransType::DeliverInToClient, visible);
        product->factor = *newFactor;
        const auto stamp = [&] { stampNewFactor(db, product->id, *newFactor, factorDate, visible); };
        GlobalPostingOutcome outcome;
        if (lots.empty()) {
            runRetryingBusy(db, [&] {
                DBase::Transaction factor(db);
                stamp();
                factor.commit();
            });
        } else {
            // The factor on the product and the lots lands with the holders'
            // returns or not at all: it is the run's first step, written once
            // the questions are answered.
            run.setFirstStep(stamp);
            // A cancel keeps none of it: the later holders' lots would carry the new factor without their return.
            run.setCancelKeepsNothing();
            outcome = run.post(*product, holdersOf(lots), [&](GlobalPostingRows& rows, HolderPosition& holder) {
                // Each group of lots returns the principal of its own previous factor.
                const HolderPosition whole = holder;
                PostingResult r = PostingResult::Done;
                for (const FactorGroup& group : factorGroupsOf(lots, holder.acctId)) {
                    holder.longQty = group.longQty;
                    holder.shortQty = group.shortQty;
                    const Price perUnit = factorReturnPerUnit(group.previousFactor, *newFactor);
                    if (perUnit.isZero() || !holder.holdsAnything())
                        continue;
                    r = rows.PostIncomeTrans(factorDate, perUnit, TransType::CapitalReturn, TransType::CapitalReturn,
                                             HolderSides::Both, GlobalPostingRows::MortgageQuantity::Original);
                    if (r != PostingResult::Done)
                        break;
                }
                holder = whole;
                return r;
            });
        }
        cancelled = outcome.end == GlobalPostingEnd::Cancelled;
        window.reportOutcome(outcome, CapitalReturnError);
    } catch (const DbError& e) {
        showError(CapitalReturnError, e);
    }
    if (cancelled)
        AppMsgBox(QStringLiteral("The new factor was cancelled. Nothing was posted."), vbOKOnly);
}

void PostRedemptions(frmGlobalPosts& window)
{
    const QDate startDate = globalDateIn(window.vtxtStartDate);
    const QDate endDate = globalDateIn(window.vtxtEndDate);
    if (refusedBeforeFirstTradeDay({startDate, endDate}))
        return;
    if (!redemptionDatesInOrder(startDate, endDate, window.today())) {
        AppMsgBox(QStringLiteral("The Start Date must precede the End date and today's date while the End date "
                                 "must precede today's."),
                  vbOKOnly);
        return;
    }
    try {
        DBase& db = window.db();
        ChoiceCache choices = productTypes(db);
        std::optional<QList<int>> typeCodes;
        if (!window.chkOtherTypes->isChecked()) {
            typeCodes = productTypeCodes(choices, {SecurityType::MuniBond, SecurityType::CorporateBond,
                                                   SecurityType::Treasury, SecurityType::CD});
            if (typeCodes->isEmpty()) {
                AppMsgBox(QStringLiteral("There are no product types in the database that meet the requirements."),
                          vbOKOnly);
                return;
            }
        }
        const QList<ExpiringProduct> products = productsExpiring(db, choices, startDate, endDate, typeCodes);
        if (products.isEmpty()) {
            AppMsgBox(QStringLiteral("There are no products in the database that meet the requirements."), vbOKOnly);
            return;
        }
        closeExpiringLots(window, products, {0, 1, 2, 3, 4},
                          QStringLiteral("There are no open positions in the database that meet the requirements."),
                          Price::fromRaw(Price::Scale), RedemptionError);
    } catch (const DbError& e) {
        showError(RedemptionError, e);
    }
}

void PostOptionExpirations(frmGlobalPosts& window)
{
    try {
        DBase& db = window.db();
        ChoiceCache choices = productTypes(db);
        const QList<int> optionTypes = productTypeCodes(choices, {SecurityType::Option});
        if (optionTypes.isEmpty()) {
            AppMsgBox(QStringLiteral("There is no product type of 'Option' in the database."), vbOKOnly);
            return;
        }
        const QList<PostingProduct> options = productsOfTypes(db, choices, optionTypes);
        if (options.isEmpty()) {
            AppMsgBox(QStringLiteral("There are no products in the database that have a product type of 'Option'."),
                      vbOKOnly);
            return;
        }
        const int monthIndex = window.cmbMonths->currentIndex();
        const QDate expiration = OptionExpirationDate(monthIndex + 1, window.today());
        QList<ExpiringProduct> expiring;
        for (const PostingProduct& option : options)
            if (IsOptionMonth(option.symbol, monthIndex))
                expiring.append({option, expiration});
        if (expiring.isEmpty()) {
            AppMsgBox(QStringLiteral("There are no Options in the database that expire in the selected month."),
                      vbOKOnly);
            return;
        }
        closeExpiringLots(window, expiring, {0, 1, 3, 4, 5},
                          QStringLiteral("There are no open positions of Options that expire in the selected month."),
                          Price(), ExpirationError);
    } catch (const DbError& e) {
        showError(ExpirationError, e);
    }
}

void addIncomePostings(GlobalPostings& postings)
{
    for (GlobalPostTab tab : {GlobalPostTab::Interest, GlobalPostTab::Dividends, GlobalPostTab::CapitalGains})
        postings.add(tab, [tab](frmGlobalPosts& w) { PostIncome(w, int(tab)); });
    postings.add(GlobalPostTab::CapitalReturn, PostCapitalReturn);
    postings.add(GlobalPostTab::NewFactor, PostNewFactor);
    postings.add(GlobalPostTab::BondRedemption, PostRedemptions);
    postings.add(GlobalPostTab::OptionExpiration, PostOptionExpirations);
}

} // namespace tavrell::trading
