#pragma once

#include "foundation/Currency.h"
#include "trading/PortfolioCodes.h"
#include "trading/PostingResult.h"
#include "trading/TransAmounts.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::trading {

// The rules of the posting dialog, apart from its widgets: which fields a
// trade shows, how a product change turns the type, how the chosen amount is
// solved, the checks of an entry in their order, how the trade is built from
// the entries, and who may save it. frmPosting wires its boxes to them.

/// A date box: empty, or holding a text that is (value valid) or is not a date.
struct DateEntry {
    bool empty = true;
    QDateTime value;

    static DateEntry of(const QDateTime& date) { return {false, date}; }
    static DateEntry notADate() { return {false, {}}; }
};

/// How a close chooses the lots it relieves.
enum class LotChoice { Fifo, Lifo, Select };

/// What the boxes of the posting dialog hold, as exact values: money as
/// Currency, prices as Price, quantities and ratios as doubles. The quantity
/// of an option is in contracts of 100.
struct PostingEntries {
    TransType type = TransType::Purchase;
    DateEntry date;
    qint32 accountId = 0;        ///< of the account field, or of the chosen entry of the what-if account list
    qint32 productId = 0;
    int productTypeCode = 0;     ///< the product's type code ("prodtypes"), kept in the trade's sectype
    SecurityType productType = SecurityType::None; ///< its base security type
    double quantity = 0;
    Price price;
    Currency netValue;
    Currency commission;
    Currency fees;
    Currency secFees;
    Price carryPrice;
    DateEntry carryDate;
    double mortgageFactor = 1.0;
    double ytm = 0;
    double ytc = 0;
    Currency accruedInterest;
    AmountSolve solve = AmountSolve::NetValue;
    LotChoice lots = LotChoice::Fifo;
    qint32 selectedLot = 0;      ///< the lot chosen in the list; 0 for none
};

/// Which of the dialog's optional fields a trade shows.
struct PostingLayout {
    bool mortgageFactor = false; ///< mortgage-backed products
    bool yields = false;         ///< yield to maturity, yield to call and accrued interest: fixed income
    bool carry = true;           ///< carry price and date: the deliveries in
    bool product = true;         ///< hidden for the cash types, whose product is the cash fund
    bool lotChoice = false;      ///< FIFO, LIFO or a chosen lot: the closes
};

/// The fields of a security type and a transaction type together.
PostingLayout postingLayout(SecurityType product, TransType type);

/// What choosing a transaction type does to the price box.
enum class PriceOnTypeChange { Keep, Zero, One };
PriceOnTypeChange priceOnTypeChange(TransType type);

/// The types posted against the account's cash fund: funds in and out,
/// taxes, expenses, fees and margin interest (18 to 23, 29 to 37).
bool isCashPostingType(TransType type);

/// The type a trade takes when a product of security type `product` is
/// chosen: an option turns the stock types into their option forms (or
/// Purchase), any other product turns the option types back.
TransType typeForProduct(SecurityType product, TransType type);

/// Solves the figure `entries.solve` names from the two others and writes it
/// into its box; option events (14 to 16) have price and net value 0. The
/// trade receives type, fees (SEC fees from their box too), the mortgage
/// factor when shown, and the solved values. Throws AmountOutOfRange when
/// the solved figure cannot be held; `trade` may then be partly set.
void calcPostingAmount(Transaction& trade, PostingEntries& entries, const PostingLayout& layout);

/// The field a refused entry sends the focus to.
enum class PostingField { None, Date, Account, Product, MortgageFactor, CarryDate, TransactionType };

/// A refused entry: the message, its title and buttons (AppMsgBox style), and where the focus goes.
struct PostingRefusal {
    QString text;
    int style = 0;
    QString title;
    PostingField focus = PostingField::None;
};

/// The nine checks of an entry in their order; the first that fails.
/// `accountShown` is whether the account is asked for at all (a what-if
/// account list always names one).
std::optional<PostingRefusal> checkPostingEntries(const PostingEntries& entries, const PostingLayout& layout,
                                                  bool accountShown, const QDate& today = QDate::currentDate());

/// Builds the trade to store from entries that passed the checks: carry
/// price and date, type and quantity (options in shares, their stock types
/// turned into option types, option events at price 0, which `entries`
/// receives too), dates, account, the cash fund as the product of a cash
/// type, prices, fees, factors, yields and the lot a close names. Choosing
/// FIFO or LIFO names no lot. Returns the refusal of an option rule, of a
/// missing cash fund or of a close without its chosen lot; `trade` is then
/// partly built. Throws DbError when the cash fund cannot be read.
std::optional<PostingRefusal> buildPostingTrade(DBase& db, PostingEntries& entries, const PostingLayout& layout,
                                                Transaction& trade, const QDateTime& now = QDateTime::currentDateTime());

/// Whether a saved trade brings its accrued interest as a second row: the
/// box is shown and not 0, and the product is a bond, Treasury, CD or mortgage.
bool postsAccruedInterest(const PostingEntries& entries, const PostingLayout& layout);

/// Why the user may not save a trade to `accountId`, empty when they may:
/// posting needs "Access to Posting of Transactions", the right to post to
/// the accounts of the account's contact (a client's or another's) and an
/// account the user may see. Throws DbError when a read fails.
std::optional<QString> postingRightsRefusal(DBase& db, const shell::RecordAccess& access, qint32 accountId);

/// The message of an engine result that the dialog tells the user; empty for the others.
QString postingResultMessage(PostingResult result, const QString& accountText, const QString& productText);

} // namespace tavrell::trading
