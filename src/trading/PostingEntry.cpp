/*
 * Carries the rules behind posting a trade by hand, working on plain values instead of widgets. A
 * product and type first yield a PostingLayout, and the same layout then steers the amount
 * solving, the checks, the building of the trade and the accrued interest test, so it must be
 * recomputed when either changes. Entries are expected to pass checkPostingEntries before
 * buildPostingTrade copies them into a Transaction, because the builder does not repeat the date,
 * amount or factor checks. Refusals come back as values holding text, style and focus; nothing
 * here shows a message or stores a row.
 */
#include "trading/PostingEntry.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DateText.h"
#include "foundation/DBase.h"
#include "foundation/Kinds.h"
#include "foundation/Rights.h"
#include "shell/ChangeCheck.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransactionRows.h"

namespace tavrell::trading {

namespace {

using T = TransType;

// Compares the enum's numeric values, both ends included. The groups built on it (option events,
// cash types, closes) therefore depend on the order of TransType: a type inserted inside a range
// joins that group without any change here.
bool typeBetween(TransType type, T first, T last) { return int(type) >= int(first) && int(type) <= int(last); }

bool isOptionEvent(TransType type) { return typeBetween(type, T::OptionExercise, T::OptionExpire); }

// These types ask for a carry price and date of their own; for the others buildPostingTrade uses
// the trade's price and date.
bool isDeliveryIn(TransType type)
{
    return type == T::DeliverIn || type == T::DeliverInShort || type == T::DeliverInToClient;
}

PostingRefusal warning(const char* text, PostingField focus)
{
    return {QString::fromLatin1(text), vbOKOnly | vbExclamation, {}, focus};
}

QString noAccess(Right right)
{
    RightsTable names;
    names.DefineRights();
    return QStringLiteral("You do not have the proper access for requested operation (%1).").arg(names.RightNames(right));
}

} // namespace

// The security type decides the yield and factor fields, the transaction type the other three.
// carry and product default to true in the struct, so both are assigned outright and not just
// switched on.
PostingLayout postingLayout(SecurityType product, TransType type)
{
    PostingLayout layout;
    switch (product) {
    case SecurityType::MuniBond: case SecurityType::CorporateBond: case SecurityType::Treasury: case SecurityType::CD:
        layout.yields = true;
        break;
    case SecurityType::Mortgage:
        layout.yields = true;
        layout.mortgageFactor = true;
        break;
    default:
        break;
    }
    layout.carry = isDeliveryIn(type);
    layout.product = !isCashPostingType(type);
    layout.lotChoice = typeBetween(type, T::DeliverInToStreet, T::OptionExpire);
    return layout;
}

// Option events have price 0, and a cash type is priced at 1 so that its quantity is the amount of
// money.
PriceOnTypeChange priceOnTypeChange(TransType type)
{
    if (isOptionEvent(type))
        return PriceOnTypeChange::Zero;
    if (isCashPostingType(type))
        return PriceOnTypeChange::One;
    return PriceOnTypeChange::Keep;
}

// Two ranges are needed because the types numbered 24 to 28, between TaxLocal and Expense, are not
// posted against the cash fund and keep their product field.
bool isCashPostingType(TransType type)
{
    return typeBetween(type, T::FundsIn, T::TaxLocal) || typeBetween(type, T::Expense, T::MarginInterestPaid);
}

// The mapping does not round-trip: OptionExercise becomes Sale for a stock, and going back to an
// option leaves it Sale. For an option, a type without an option form, such as DeliverIn, falls
// back to Purchase, whereas buildPostingTrade refuses that pair instead of converting it.
TransType typeForProduct(SecurityType product, TransType type)
{
    if (product == SecurityType::Option) {
        switch (type) {
        case T::Purchase: case T::OptionWrite: case T::Sale: case T::OptionCover:
        case T::OptionExercise: case T::OptionAssignment: case T::OptionExpire:
            return type;
        case T::ShortSale:
            return T::OptionWrite;
        case T::ShortCover:
            return T::OptionCover;
        default:
            return T::Purchase;
        }
    }
    switch (type) {
    case T::OptionWrite:
        return T::ShortSale;
    case T::OptionCover:
        return T::ShortCover;
    case T::OptionExercise: case T::OptionAssignment: case T::OptionExpire:
        return T::Sale;
    default:
        return type;
    }
}

// Copies the two known figures into the trade, lets CalcTransAmount find the third and writes just
// that one back to the entries. The quantity goes in as the box holds it, so 3 option contracts
// are 3 here; buildPostingTrade later replaces this with 300.
void calcPostingAmount(Transaction& trade, PostingEntries& entries, const PostingLayout& layout)
{
    // An option event has nothing to solve, so it leaves before the type and fees reach the trade;
    // buildPostingTrade sets those itself.
    if (isOptionEvent(entries.type)) {
        entries.price = Price();
        entries.netValue = Currency();
        trade.fUnitPrice = Price();
        return;
    }
    // The net value travels beside the trade, as an argument of its own. It stays at its default
    // when it is the figure to be solved.
    Currency given;
    switch (entries.solve) {
    case AmountSolve::Quantity:
        given = entries.netValue;
        trade.fUnitPrice = entries.price;
        break;
    case AmountSolve::UnitPrice:
        trade.fBuySellQuant = entries.quantity;
        given = entries.netValue;
        break;
    case AmountSolve::NetValue:
        trade.fBuySellQuant = entries.quantity;
        trade.fUnitPrice = entries.price;
        break;
    }
    trade.nTypeOfTrans = int(entries.type);
    trade.fCommissions = entries.commission;
    trade.fMiscFees = entries.fees;
    // The SEC fees as the box holds them now, not as the last save left them.
    trade.fSecFees = entries.secFees;
    if (layout.mortgageFactor)
        trade.fOrigMortFactor = entries.mortgageFactor;
    const TransAmountResult r = CalcTransAmount(trade, AmountOptions::posting(entries.solve), entries.productType, given);
    // Without a solution the boxes keep what they held, though the trade has already taken the
    // inputs.
    if (!r.solved)
        return;
    switch (*r.solved) {
    case AmountSolve::Quantity: entries.quantity = r.quantity; break;
    case AmountSolve::UnitPrice: entries.price = r.unitPrice; break;
    case AmountSolve::NetValue: entries.netValue = r.netValue; break;
    }
}

// Returns at the first failure, so the order decides which message the user sees. A quantity of 0
// is refused but a price of 0 passes, which option events need.
std::optional<PostingRefusal> checkPostingEntries(const PostingEntries& e, const PostingLayout& layout,
                                                  bool accountShown, const QDate& today)
{
    // An empty entry also holds an invalid value, so this test has to come first for the user to
    // be told that the date is missing and not that it is wrong.
    if (e.date.empty)
        return warning("You must enter a date.", PostingField::Date);
    if (!e.date.value.isValid())
        return warning("You must enter a VALID date.", PostingField::Date);
    if (e.date.value.date() < firstTradeDay())
        return PostingRefusal{beforeFirstTradeDayText(), vbOKOnly | vbExclamation, {}, PostingField::Date};
    if (shell::CompareDates(e.date.value, today.startOfDay()) == 1)
        return warning("Trades canNOT be posted with a date into the future.", PostingField::Date);
    if (accountShown && e.accountId == 0)
        return warning("You must enter an account.", PostingField::Account);
    // A cash type passes without a product, since buildPostingTrade fills in the cash fund.
    if (layout.product && e.productId == 0)
        return warning("You must enter a product.", PostingField::Product);
    if (layout.mortgageFactor && (e.mortgageFactor <= 0 || e.mortgageFactor > 1))
        return PostingRefusal{QStringLiteral("Only values greater than 0.0 and less than or equal to 1.0 are acceptable"),
                              vbOKOnly, QStringLiteral("Mortgage Factor"), PostingField::MortgageFactor};
    // The fees and the net value may be negative (a rebate, a credit).
    if (e.quantity <= 0 || e.price < Price() || e.commission < Currency() || e.secFees < Currency()
        || (layout.carry && e.carryPrice < Price()))
        return warning("Transactions can only be posted with positive values.", PostingField::None);
    // Validity is settled before the next two checks read the date. A carry date equal to the
    // trade date is accepted.
    if (layout.carry && (e.carryDate.empty || !e.carryDate.value.isValid()))
        return warning("You must enter a VALID carry date.", PostingField::CarryDate);
    if (layout.carry && e.carryDate.value.date() < firstTradeDay())
        return PostingRefusal{QStringLiteral("The carry date canNOT be before %1.").arg(FormatShortDate(firstTradeDay())),
                              vbOKOnly | vbExclamation, {}, PostingField::CarryDate};
    if (layout.carry && shell::CompareDates(e.carryDate.value, e.date.value) == 1)
        return warning("The carry date must be 'before' or 'the same as' the transaction date.", PostingField::CarryDate);
    return std::nullopt;
}

// Works from a local copy of the type, so a conversion such as ShortSale to OptionWrite reaches
// the trade while `e.type` keeps the user's choice. What is written back to the entries is the
// zeroed price of an option event and the cash fund's product id.
std::optional<PostingRefusal> buildPostingTrade(DBase& db, PostingEntries& e, const PostingLayout& layout,
                                                Transaction& trade, const QDateTime& now)
{
    if (layout.carry) {
        trade.fCarryPrice = e.carryPrice;
        trade.sCarryDate = e.carryDate.value;
    } else {
        trade.fCarryPrice = e.price;
        trade.sCarryDate = e.date.value;
    }
    TransType type = e.type;
    if (e.productType == SecurityType::Option) {
        // The box counts contracts and the trade counts shares: 5 contracts are stored as 500.
        trade.fBuySellQuant = 100 * e.quantity;
        switch (type) {
        case T::Purchase: case T::OptionWrite: case T::Sale: case T::OptionCover:
            break;
        case T::ShortSale:
            type = T::OptionWrite;
            break;
        case T::ShortCover:
            type = T::OptionCover;
            break;
        case T::OptionExercise: case T::OptionAssignment: case T::OptionExpire:
            // The carry price was copied from the entered price above, so clearing `e.price` alone
            // would leave the old figure in the trade.
            trade.fCarryPrice = Price();
            e.price = Price();
            break;
        default:
            return warning("Only OPTION specific transactions may be posted with an option.",
                           PostingField::TransactionType);
        }
    } else {
        trade.fBuySellQuant = e.quantity;
        // OptionWrite lies outside the range from OptionCover to OptionExpire and needs its own
        // test.
        if (type == T::OptionWrite || typeBetween(type, T::OptionCover, T::OptionExpire))
            return warning("The transaction select is only applicable to a Product that is an Option.",
                           PostingField::TransactionType);
    }
    trade.nTypeOfTrans = int(type);
    trade.nSecyType = e.productTypeCode;
    trade.bSolicited = false;
    trade.nSourceDest = 0;
    trade.TransDate = e.date.value;
    trade.sOrigFactorDate = e.date.value;
    trade.sCurrFactorDate = e.date.value;
    trade.DateEntered = now;
    trade.lAcctID = e.accountId;
    if (isCashPostingType(type)) {
        // Must run before lProdID is assigned below, because the fund found here becomes the
        // trade's product. An id of 0 means the account has no fund to post against.
        e.productId = GetCashFundId(db, e.accountId);
        if (e.productId == 0)
            return warning("The designated Cash Fund for transactions is missing.  Can't Post this transaction.",
                           PostingField::None);
    }
    trade.lProdID = e.productId;
    trade.fUnitPrice = e.price;
    trade.fCommissions = e.commission;
    trade.fMiscFees = e.fees;
    trade.fSecFees = e.secFees;
    // Original and current factor start out equal; 1.0 leaves products without a factor unscaled.
    trade.fOrigMortFactor = trade.fCurrMortFactor = layout.mortgageFactor ? e.mortgageFactor : 1.0;
    if (layout.yields) {
        trade.fYTC = e.ytc;
        trade.fYTM = e.ytm;
    }
    // For types other than closes, nSubTypeOfTrans and lBuyID keep whatever the caller's trade
    // already held, and the same goes for the yields above when they are not shown.
    if (layout.lotChoice) {
        // Also stands for a selected lot, where lBuyID names the lot and the method stays Fifo.
        trade.nSubTypeOfTrans = int(CloseMethod::Fifo);
        switch (e.lots) {
        case LotChoice::Fifo:
            // The engine relieves a named lot ahead of any method: a close by
            // method names none, not the lot an earlier close named.
            trade.lBuyID = 0;
            break;
        case LotChoice::Lifo:
            trade.nSubTypeOfTrans = int(CloseMethod::Lifo);
            trade.lBuyID = 0;
            break;
        case LotChoice::Select:
            if (e.selectedLot == 0)
                return PostingRefusal{QStringLiteral("You need to select a lot from the listbox."), vbOKOnly, {},
                                      PostingField::None};
            trade.lBuyID = e.selectedLot;
            break;
        }
    }
    return std::nullopt;
}

// A negative amount counts as well, since only zero is excluded. The product types repeat those
// for which postingLayout shows yields, so a new fixed-income type has to be added in both places.
bool postsAccruedInterest(const PostingEntries& e, const PostingLayout& layout)
{
    if (!layout.yields || e.accruedInterest.isZero())
        return false;
    switch (e.productType) {
    case SecurityType::MuniBond: case SecurityType::CorporateBond: case SecurityType::Treasury:
    case SecurityType::CD: case SecurityType::Mortgage:
        return true;
    default:
        return false;
    }
}

// Checks from the general to the particular: the right to post at all, then access to this
// account, then the right for the kind of contact that owns it. The owner is looked up only once
// the account is known to be available to the user.
std::optional<QString> postingRightsRefusal(DBase& db, const shell::RecordAccess& access, qint32 accountId)
{
    if (!access.hasRight(Right::AccessToPostingOfTransactions))
        return noAccess(Right::AccessToPostingOfTransactions);
    if (!shell::FindSearch::recordAvailable(db, access, RecordKind::Account, accountId))
        return shell::FindSearch::recordUnavailableMessage();
    const QVariant persType = db.scalar(QStringLiteral("SELECT clients.PersType FROM files, clients"
                                                       " WHERE files.id = ? AND clients.id = files.ownerid"),
                                        {accountId});
    // Anything but the exact text "Client" requires the non-client right, including an empty
    // value.
    const Right right = persType.toString() == QLatin1String("Client") ? Right::ModifyClientAccountsTransactions
                                                                        : Right::ModifyNonClientAccountsTransactions;
    if (!access.hasRight(right))
        return noAccess(right);
    return std::nullopt;
}

// An empty string tells the caller there is nothing to show: either the posting is done or passed
// over, or the engine has already told the user. A new result code falls into that default until
// it is given a case here.
QString postingResultMessage(PostingResult result, const QString& accountText, const QString& productText)
{
    switch (result) {
    case PostingResult::LotTooSmall:
    case PostingResult::ExceedsOpenLots:
        return QStringLiteral("The quantity to sell exceeds the amount held.");
    case PostingResult::LotMissing:
        return QStringLiteral("Unable to access specific transaction record.  The transaction appears not to exist.");
    case PostingResult::NoOpenLots:
        return QStringLiteral("Account ") + accountText + QStringLiteral(" does not own any of ") + productText
               + QStringLiteral(".");
    case PostingResult::AccountMissing:
        return QStringLiteral("Unable to access account ") + accountText
               + QStringLiteral("'s record.  Account appears not to exist.");
    case PostingResult::ProductMissing:
        return QStringLiteral("Unable to access product ") + productText
               + QStringLiteral("'s record.  Product appears not to exist.");
    case PostingResult::EditNotSupported:
        return QStringLiteral("Editing this Transaction type is not supported at this time.  Delete original and Re-post.");
    case PostingResult::EditLeavesClosesShort:
        return QStringLiteral("This change is invalid since there is not enough quantity to support the already posted closes.");
    default:
        return {};
    }
}

} // namespace tavrell::trading
