#pragma once

#include "foundation/Currency.h"
#include "foundation/Visibility.h"
#include "positions/EngineMessages.h"
#include "positions/EngineRecords.h"
#include "positions/HistoryLotReader.h"
#include "positions/IncomeRates.h"
#include "positions/LoadedLot.h"
#include "positions/LotBook.h"
#include "positions/LotMemory.h"
#include "positions/MissingPriceList.h"
#include "positions/TaxLotRows.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell {
class ChoiceCache;
class DBase;
class OptionsStore;
}

namespace tavrell::positions {

/// The lot sets the working lots can hold.
enum class LotSet : int {
    None = 0,
    Positions = 1,        ///< opening and closing trades (0 to 16) and capital returns
    HoldingPositions = 9, ///< the same rows, held for the holdings selectors
    AllTransactions = 3,  ///< every row of the accounts
    ClosedLots = 8,       ///< closing trades of the range and every lot a close names
    OpenLots = 6,         ///< opening trades with a stored quantity on hand
    Chosen = 10,          ///< the rows a selector of another subsystem chose (LoadChosenLots)
};

/// The order LoadChosenLots reads its rows in.
enum class ChosenLotOrder : int {
    ByProduct = 0, ///< account, product, carry date, type, id: the lots of one product together
    ByDate = 1,    ///< account, trade date, id: an account's trades as they happened
};

/// What a selector asks LoadTransactions for.
enum class LotRequest : int {
    CapitalReturns = 1,
    CapitalGains = 2,
    IncomeExpense = 3,
    Positions = 4,
    HoldingPositions = 5,
    AllTransactions = 6,
    ClosedLots = 7,
    OpenLots = 8,
};

/// Which trades nFirstTransactions selects.
enum class TransactionSelection : int {
    Summary = 0,      ///< every trade of the period
    Capital = 1,      ///< the capital transactions of the period
    AccountValue = 2, ///< every trade, opening lots valued at the end
};

/// An account's values as the lots of its whole history give them.
struct AccountValueSummary {
    Currency marketValue;    ///< long plus short
    Currency longValue;
    Currency shortValue;     ///< 0 or negative
    Currency moneyFundValue; ///< also in the market value
    Currency cash;           ///< the cash every trade moved
    Currency debt;           ///< left as the caller gave it
};

/// What a set-up is asked: the accounts, the period and whose accounts.
struct SetupRequest {
    /// Account ids; empty for every investment account the user may see.
    QList<qint32> accounts;
    QDate start; ///< null for no lower bound
    QDate end;
    /// The employee whose contacts' accounts are loaded; 0 for every employee the user may see.
    qint32 userId = 0;
    /// Whose accounts the user may see: an account whose contact is not visible is never loaded.
    Visibility visibility;
    /// The office's shared settings the rates are read from; defaults when
    /// null. The set-up reads their shared row afresh (once), so a rate
    /// another workstation stored since the logon counts from this set-up on.
    OptionsStore* options = nullptr;
};

/// Which prices the engine's products hold.
enum class PriceState : int {
    Own = 0,        ///< their products rows' own prices (as loaded, or after a products reload)
    EndDate = 1,    ///< the price rows of the period end
    OtherDate = -1, ///< the price rows of another date; stay until a caller sets Own again
};

/// The position engine: the one object through which portfolio reports,
/// account value calculations and month-end history learn what a set of
/// investment accounts holds over a period.
///
/// Use: create one per caller, set it up (which fixes the accounts, the
/// period and whether the end is today), then run selectors, each followed
/// by its writer, and let it go. It reads the database and never writes to
/// it. Single-threaded: an engine belongs to the caller that made it.
///
/// Products are held in the order they were loaded; a product's position in
/// `products()` is the `nProdIndex` of its lots, so that order never
/// changes while the products are loaded. Routines that read the database
/// throw DbError; the selectors and set-ups that call them report it. The
/// selectors, the appraisal, the lot requests and the what-if trades show
/// nothing: what they have to tell the user waits in `messages()` for the
/// caller to show (showEngineMessages).
class GetPortData {
public:
    /// An engine on `db`; product types resolve to security types through `choices`.
    explicit GetPortData(DBase& db, const ChoiceCache& choices);
    explicit GetPortData(DBase& db);
    GetPortData(const GetPortData&) = delete;
    GetPortData& operator=(const GetPortData&) = delete;

    // --- Set-ups ----------------------------------------------------------

    /// The full set-up of a report or an account value calculation: the
    /// period, the accounts, the products they traded (up to the end unless
    /// it is today) with the end date's prices, the rates, the asset targets
    /// of the first account, and the cash and debt positions (today's cash
    /// and debt from the accounts; otherwise each account's whole-account
    /// month-end cash of the end date, and no debt). A run-time error shows
    /// "An error has occurred while preparing to create the report." and
    /// gives SetupResult::Error.
    SetupResult SetUp(const SetupRequest& request);
    /// The set-up of one account for month-end history: period, the first
    /// account of `request`, the products it traded, its opening cash (the
    /// whole-account month-end cash before the start, unless `readCash` says
    /// the caller gives it), its lots (with a known opening cash everything
    /// in the period, the capital returns before it and the trades 0 to 16
    /// before it of the lots still holding something at the start by their
    /// stored quantity on hand or closed from the start on; otherwise
    /// everything up to the end) and the splits. No product: NoProduct, and the rest is
    /// still loaded. Needs a start date.
    SetupResult GetPortData2(const SetupRequest& request, bool readCash);
    /// Lets a set-up go: accounts, products, splits, lots (the saved ones
    /// and what-if trades too) and the missing-prices list. The period
    /// stays. What needs them fails until the engine is set up again.
    void TearDown();
    Currency openingCash() const { return m_openingCash; }
    bool openingCashKnown() const { return m_openingCashKnown; }

    /// The set-up of month-end history for many accounts at once, what
    /// GetPortData2 does for one account, read set-wise: the period, the
    /// accounts of `request` the user may see, every product of the office
    /// (one read), each account's opening cash (unless `readCash`; one read
    /// for all) and the splits. The lots follow a slice of accounts at a
    /// time (LoadHistoryLots). No account: NoAccount; no product:
    /// NoProduct, the rest still loaded. Needs both dates. Throws DbError.
    SetupResult SetUpHistoryOfAccounts(const SetupRequest& request, bool readCash);
    /// After SetUpHistoryOfAccounts: lets the lots held go and reads the
    /// lots of the `count` loaded accounts from position `first`, each as
    /// GetPortData2 selects them for that account alone, in one forward
    /// pass in account order, so that each account's lots lie together
    /// (lotsOfAccount). Throws DbError, also for a row the engine could
    /// not place.
    void LoadHistoryLots(qint32 first, qint32 count);
    /// After SetUpHistoryOfAccounts: has up to `readers` connections of
    /// their own read the lots of the slices of `count` accounts (from
    /// position 0, `count` by `count`) ahead, a few slices at a time, for
    /// LoadHistoryLots to take in that order; each slice the same rows as
    /// read on the engine's own connection, which reads any slice no reader
    /// could. 0 readers: none, and any reading ahead stops.
    void ReadHistoryLotsAhead(qint32 count, int readers);
    /// The trans columns a lot is read from, in the order readLotRows reads them.
    static const QString& lotColumns();
    /// The opening cash of a loaded account of SetUpHistoryOfAccounts: its
    /// whole-account month-end cash before the start; none when it has no
    /// such row (always 0 with the read-cash flag).
    std::optional<Currency> openingCashOf(qint32 account) const;
    /// The lots of the loaded account at position `accountIndex` after
    /// LoadHistoryLots, as read, in the engine's order; none for an account
    /// outside the slice read last. A history values copies of them
    /// (`LoadedLot::toTransaction`), so they stay as read.
    std::span<const LoadedLot> lotsOfAccount(qint32 accountIndex) const;

    /// A product's price as held: prices read for a day can be kept and put
    /// back instead of read again.
    struct HeldPrice {
        Price price;
        Price factor;
        QDate priceDate;
    };
    /// The prices every loaded product holds now, in products() order.
    std::vector<HeldPrice> heldPrices() const;
    /// Puts back prices heldPrices gave for the same products, and the
    /// state they were held in.
    void restorePrices(const std::vector<HeldPrice>& prices, PriceState state);

    /// The light set-up of the advisor-group reports: period and accounts
    /// only; SetupResult::LightSetupFailed for a blank end or no account.
    SetupResult GetPortDataQVH(const SetupRequest& request);

    /// Loads the investment accounts of `request` that the user may see,
    /// after those already loaded. A failure shows "An error has occurred
    /// while accessing the account information" and loads none. Returns
    /// whether any account is loaded.
    bool LoadAccounts(const SetupRequest& request);
    /// Loads the products the accounts traded (with `reload`, again the
    /// products already loaded and `extraProductIds`, with the end date's
    /// prices and the splits). Returns whether any product is loaded.
    /// Throws DbError.
    bool LoadProducts(bool reload, const QList<qint32>& extraProductIds = {});

    bool accountsLoaded() const { return m_accountsLoaded; }
    const std::vector<Account>& accounts() const { return m_accounts; }
    /// The loaded account of `id`, or null.
    const Account* account(qint32 id) const;
    /// The position of the account of `id` in `accounts()`, or -1.
    qint32 accountIndex(qint32 id) const { return m_accountIndex.value(id, -1); }

    // --- Period ---------------------------------------------------------

    /// Clears the period state and stores the dates: the start moves to the
    /// first of its month (a null start stays null, no lower bound), the end
    /// is today when it has today's date, the missing-prices list starts
    /// empty and the price state is Own. The lots and the what-if trades go
    /// and what-if ids start again. Loaded products stay loaded.
    void ResetPeriod(const QDate& start, const QDate& end);

    const QDate& givenStart() const { return m_givenStart; }
    const QDate& start() const { return m_start; }
    const QDate& end() const { return m_end; }
    bool endIsToday() const { return m_endIsToday; }
    /// Month-by-month valuations say whether the month they price ends
    /// today (current prices) or earlier (the price rows of its date).
    void setEndIsToday(bool today) { m_endIsToday = today; }
    /// The product types the engine resolves security types through.
    const ChoiceCache& choices() const { return m_choices; }

    // --- Products ---------------------------------------------------------

    /// Loads the products of `ids` (in ascending id order) after those
    /// already loaded, skipping ids already held; each keeps its products
    /// row's own price, factor and price date. Returns the number of
    /// products loaded. Throws DbError.
    int OpenProducts(const QList<qint32>& ids);
    /// Loads every product of the office after those already loaded, in one
    /// read: for the accounts of a whole office cheaper than finding the
    /// products they traded, which visits every trade. Throws DbError.
    int OpenEveryProduct();
    /// Lets every product go.
    void CloseProducts();

    bool productsLoaded() const { return !m_products.empty(); }
    const std::vector<Product>& products() const { return m_products; }
    /// The loaded product of `id`, or null.
    const Product* product(qint32 id) const;
    /// The position of the product of `id` in `products()`, or -1.
    qint32 productIndex(qint32 id) const { return m_productIndex.value(id, -1); }

    // --- Prices and splits --------------------------------------------------

    /// Gives every loaded product except the pseudo products its price row
    /// of `date` (a null date stands for the period end): price, factor and
    /// price date; a product without a row on that very day gets price 0,
    /// factor 1 and a null price date. Of two rows of one product on the
    /// date, the one with the higher id counts. Does nothing when the end is
    /// today, when no product is loaded, when the end date's prices are held
    /// already and a null date is asked, or while another date's prices are
    /// held and a date is given (see PriceState). One query per call.
    /// Throws DbError.
    void LoadPricesForDate(const QDate& date = {});
    /// Gives every loaded product except the pseudo products the price,
    /// factor and price date of its products row (a blank date stays null).
    /// Leaves the price state as it is. Throws DbError.
    void LoadCurrentPrices();
    /// Reads the splits of the loaded products that have been split (not
    /// the pseudo products) dated before the period end, ordered by product
    /// and date. Without such a product nothing is read and no split is
    /// held. Throws DbError.
    void LoadSplits();

    PriceState priceState() const { return m_priceState; }
    /// Callers that price month by month set the state back to Own.
    void setPriceState(PriceState state) { m_priceState = state; }
    bool splitsLoaded() const { return m_splitsLoaded; }
    /// The loaded splits, by product, date and id.
    const std::vector<trading::SplitRow>& splits() const { return m_splits; }
    /// The loaded splits of one product, by date.
    std::span<const trading::SplitRow> splitsOf(qint32 prodId) const;

    // --- Lots ---------------------------------------------------------------

    /// Makes the working lots hold the rows `request` needs, dated from
    /// `start` (null: no lower bound) to the period end, on the carry date or
    /// the trade date: served from the set held when it contains them,
    /// otherwise cleared and read in one ordered query, or (capital returns,
    /// gains, income) added to what is held. What-if trades follow the lots.
    /// Returns false after a failure, which leaves no set held and
    /// "Setting Transaction values" with the reason in messages().
    bool LoadTransactions(LotRequest request, const QDate& start, bool useCarryDate);
    /// Lets the lots held go and reads the rows of the loaded accounts that
    /// `condition` (" AND ..." over trans columns, its values bound by
    /// `params`) selects, in `order`: the read of a selector that needs only
    /// some products or dates. The next lot request reads its own rows
    /// again. Returns false after a failure, as LoadTransactions does.
    bool LoadChosenLots(const QString& condition, const QVariantList& params,
                        ChosenLotOrder order = ChosenLotOrder::ByProduct);
    /// Puts the lots as loaded back and the what-if trades behind them.
    void RestoreLots();
    /// Writes the what-if trades behind the saved lots.
    void ReapplyWhatIfs();

    /// The number of working lots: the loaded rows, then the what-if trades.
    qint32 lotCount() const { return qint32(m_savedLots.size() + m_whatIfLots.size()); }
    /// The compact record of working lot `i`: a loaded row as read, a
    /// what-if trade's kept fields. Its keys, type, dates and flags are the
    /// lot's; what a selector changed since lives in the lot's full record.
    const LoadedLot& compactLot(qint32 i) const
    {
        return size_t(i) < m_savedLots.size() ? m_savedLots[size_t(i)] : m_whatIfCompact[size_t(i) - m_savedLots.size()];
    }
    /// Working lot `i` as a whole Transaction: its full record where a
    /// selector made one, otherwise made from its compact record. A copy,
    /// for reading; nothing is kept.
    trading::Transaction workingLot(qint32 i) const;
    /// The full record of working lot `i`, made from its compact record on
    /// first use and kept until the lots change: what a selector positions
    /// and writes its values into in place, and what its rows are written
    /// from. The reference stays valid while the lot set does; the
    /// aggregated rows no longer match.
    trading::Transaction& fullLot(qint32 i);
    /// Positions working lot `i` (an opening lot) fully through `through`
    /// for a selector that takes the lots still held: in place when it has
    /// a full record, otherwise on a copy kept as its full record only when
    /// it holds more than 0.00001 then. Returns that full record, or null
    /// when the lot holds nothing (left as it was, unless it had one).
    trading::Transaction* positionHeldLot(qint32 i, const QDate& through);
    /// Every working lot as a whole Transaction, in order: a copy of them
    /// all, made when asked after the lots changed, for inspecting a small
    /// engine. The engine and its callers work lot by lot (compactLot,
    /// workingLot, fullLot) and never need it.
    const std::vector<trading::Transaction>& lots() const;
    /// The bytes the working lots take: their compact records, the what-if
    /// trades and the full records selectors made.
    std::size_t lotBytes() const
    {
        return m_savedLots.size() * sizeof(LoadedLot)
             + m_whatIfLots.size() * (sizeof(trading::Transaction) + sizeof(LoadedLot))
             + m_fullLots.size() * sizeof(trading::Transaction);
    }
    LotSet lotSet() const { return m_lotSet; }
    LotSet lotSetKind() const { return m_lotSetKind; }
    bool capReturnsLoaded() const { return m_capReturnsLoaded; }
    bool capGainsLoaded() const { return m_capGainsLoaded; }
    bool incomeLoaded() const { return m_incomeLoaded; }
    /// Adds a what-if trade as it stands (kept apart, written behind the
    /// lots): no checks, no cash effect. vAddWhatIf is the checked way.
    void addWhatIfLot(const trading::Transaction& lot)
    {
        appendWhatIfLot(lot);
        lotsChanged();
    }

    // --- What-if trades ---------------------------------------------------

    /// Adds the hypothetical trade `trade` to the working lots and the cash
    /// position; it never reaches the database. A trade without a date adds
    /// nothing and gives true. Otherwise it must lie on or before the period
    /// end and name a loaded account and a product of the database (loaded
    /// now when no loaded account holds it); it becomes a what-if entry with
    /// an id of its own and its product's values. A close naming its lot is
    /// checked against what that lot has left after the what-if closes
    /// already naming it; a close by FIFO (`nSubTypeOfTrans` 0) or LIFO
    /// without a lot is split into one piece per lot it reaches, the fees
    /// shared by quantity, each piece an entry; the lots it reaches are
    /// relieved and valued again. The cash position moves by each entry's
    /// net amount (or its fees alone) and its income is projected again;
    /// the debt position never changes. Gives true when added; false after
    /// a refusal or a failure, with the message (title "What If") in
    /// messages(), and then the engine and `trade` are as they were. On
    /// success `trade` holds the entry as added (for a split close, the
    /// last piece).
    bool vAddWhatIf(trading::Transaction& trade);
    /// Removes every what-if entry: the working lots become the lots as
    /// loaded, the cash and debt positions those of the set-up. Ids are not
    /// given again, and products loaded for what-if trades stay loaded.
    void vRemoveWhatIfs();
    /// The what-if entries in the order added.
    const std::vector<trading::Transaction>& whatIfLots() const { return m_whatIfLots; }
    /// The id the next what-if entry takes. What-if ids are negative, so
    /// they never meet a stored trade's id, and only grow until the set-up.
    qint32 nextWhatIfId() const { return m_nextWhatIfId; }
    /// Runs on each entry of a what-if trade before any is kept; what it
    /// throws fails the trade as a database error would. Lets tests fail a
    /// split close between two pieces.
    void setWhatIfEntryCheck(std::function<void(const trading::Transaction&)> check)
    {
        m_whatIfEntryCheck = std::move(check);
    }

    // --- Lot position -------------------------------------------------------

    /// Positions `lot` (an opening lot's full record, or a copy of a lot) as of
    /// `through` and returns the closed amount: the sum of the closes taken,
    /// each price times quantity rounded once, added for sales and
    /// deliveries out and taken off for covers. `Full` starts the lot again
    /// from its trade values, takes the closes naming it (what-if closes
    /// too, which mark it a what-if lot), the capital returns of its account
    /// and product dated after it and its product's splits, in date order,
    /// through `through`, closes it (`dtClosed`, nothing on hand) once it
    /// holds at most 0.00001, and values it at the period end (ValueLot).
    /// `SplitsOnly` resets and splits it and returns 0. A lot can be
    /// positioned through one date after another: each call starts afresh.
    Currency CalcLotPosition(trading::Transaction& lot, LotPositionMode mode, const QDate& through);
    /// Works out the closing trade `close` (at working position `closeIndex`, or
    /// -1 for anywhere) against the lot it names, as loaded: the lot's carry
    /// date, the net proceeds, the cost of the part sold (with the splits
    /// up to the sale and the capital returns the lot took in its account),
    /// the gain or loss, the annualised simple appreciation and the holding
    /// period (deliveries out in their own classes). The lot itself is not
    /// changed. See ClosedLotResult for what the caller reports.
    ClosedLotResult CalcClosedLot(trading::Transaction& close, qint32 closeIndex = -1);

    // --- Lot valuation ---------------------------------------------------

    /// Values a lot at the period end with its loaded product (see
    /// positions/LotValuation.h); a lot whose product is not loaded (the cash
    /// and debt positions) is taxable with yields of 0.
    void ValueLot(trading::Transaction& lot) const;
    /// The lot's yield to maturity at its current price (fixed income only).
    void CalcFixedIncomeYTM(trading::Transaction& lot) const;
    /// The lot's income over the next calendar months by its product's frequency.
    void ProjectMonthlyIncome(trading::Transaction& lot) const;

    // --- Cash and debt positions -------------------------------------------

    /// Reads the money-fund and call money rates and the margin tiers from
    /// the office's shared settings. Throws RateSettingError for a setting
    /// that is not a number, DbError when the settings cannot be read.
    void LoadRates(const OptionsStore& options);
    const IncomeRates& rates() const { return m_rates; }

    /// Builds the two pseudo products ("***CASH***" and "***DEBT***", or
    /// ids 2000000000 and 2000000001 at price 1 and product type 20 when the
    /// office has no such row) and the two positions anew, at a market value
    /// of 0. Throws DbError.
    void SetCashDebtPositions();
    /// Gives the positions their values from the accounts' totals: the cash
    /// +cash, the debt minus `debt` (a debt is kept positive).
    void SetCashDebtTotals(Currency cash, Currency debt);
    /// Projects a month's money-fund interest on the cash and margin
    /// interest on the debt into every month of both positions.
    void ProjectCashDebtIncome();
    /// The monthly margin interest of a debt balance, with its sign.
    Currency CalcMarginInterest(Currency balance) const { return positions::CalcMarginInterest(m_rates, balance); }
    /// Keeps a copy of both positions (nothing while they do not exist).
    void SaveCashDebtPositions();

    bool hasCashDebtPositions() const { return m_cashDebt.has_value(); }
    /// 0 the cash position, 1 the debt position; only while they exist.
    const std::array<trading::Transaction, 2>& cashDebt() const { return *m_cashDebt; }
    const std::array<Product, 2>& cashDebtProducts() const { return m_cashDebtProducts; }
    const std::optional<std::array<trading::Transaction, 2>>& savedCashDebt() const { return m_savedCashDebt; }
    Currency cashTotal() const { return m_cashTotal; }
    Currency debtTotal() const { return m_debtTotal; }
    /// The asset-class targets of the first loaded account (equity, fixed, cash, direct).
    const std::array<qint32, 4>& assetTargets() const { return m_assetTargets; }

    // --- Selection -------------------------------------------------------------

    /// Appends a selected lot to the report rows; returns the new number of
    /// rows. The aggregated rows no longer match the selection.
    qint32 AddReportRow(qint32 purchaseId);
    /// Starts the selection of a selector of another subsystem: no
    /// messages, nothing selected, nothing aggregated.
    void BeginSelection() { startSelection(); }
    const QList<qint32>& reportRows() const { return m_reportRows; }
    qint32 reportRowCount() const { return qint32(m_reportRows.size()); }
    bool aggregatedCurrent() const { return m_aggregatedCurrent; }
    /// Each loaded account's cash, moved by its what-if trades, plus the
    /// market values of its selected lots.
    std::vector<Currency> selectedAccountValues() const;

    // --- Appraisal and tax-lot rows --------------------------------------

    /// Selects the open lots of `type` at the period end: loads the open
    /// lots (end today: valued from their stored adjusted prices) or the
    /// positions (positioned through the end once per lot set), gives each
    /// qualifying lot its account's asset and risk targets, and selects
    /// those holding more than 0.00001 (or what-if trades) with their
    /// income projection, duration, amortised cost (`amortize`) and accrued
    /// interest (`accrue`). A past end lists the products without a price
    /// that day in missingPrices() for the caller to show. Returns the
    /// number of selected rows; 0 without accounts or products, and after
    /// an error, which leaves "An error has occurred while creating the open
    /// position type of report." and the reason in messages() and nothing
    /// selected.
    qint32 nFirstAppraisal(AppraisalType type, bool amortize, bool accrue);
    bool lotsPositioned() const { return m_lotsPositioned; }

    /// Writes the selected lots into `rc` (cleared first): one row per lot
    /// in lot order, or one per aggregate, then on request the cash and the
    /// debt position. `records` writes the contact, account and product
    /// columns; an account's market value column shows its cash plus the
    /// market values of its selected lots. Without a selection `rc` is left
    /// as it is. Throws what `records` and the container throw.
    bool AssignTaxLotData(catalog::RptContainer& rc, ReportRecordColumns& records, const TaxLotRowsRequest& request);
    /// Folds the selected lots into one Transaction per run of consecutive
    /// lots of one account, product, short flag and held-at-home flag (the
    /// opening trades of a run fold into the first of them; every other
    /// selected trade keeps a row of its own); `out` is erased first.
    /// Returns the number of aggregates. aggregated() holds them too, current
    /// until the selection changes. With `runMark`, a lot whose mark differs
    /// from the lot before it starts a run of its own.
    qint32 AggregateLots(std::vector<trading::Transaction>& out,
                         const std::function<qint32(const trading::Transaction&)>& runMark = {});
    const std::vector<trading::Transaction>& aggregated() const { return m_aggregated; }
    /// Writes the products columns (`productsAlias`) of the current row of
    /// `rc` from a pseudo product: price, factor, codes, symbol and title;
    /// every other products column becomes an empty text.
    static void CopyProductToContainer(catalog::RptContainer& rc, const Product& product, const QString& productsAlias);

    // --- Realised results ------------------------------------------------

    /// Selects the closing trades of the period (carry date from the start;
    /// sales, deliveries out, covers and option expiries, not exercises or
    /// assignments, not of money-market products), each valued and worked
    /// out against the lot it names (CalcClosedLot). With `amortize` each
    /// also gets its product's duration and its carry price amortised to
    /// par at the period end (`fAdjUnitCost`, `fAdjBasisCost`; without a
    /// maturity the carry price and the cost). A close whose lot a split
    /// left without quantity is listed at cost 0 and named in one message.
    /// Returns the number of selected rows; 0 after an error, which leaves
    /// "An error has occurred while creating the closed position type of
    /// report." and the reason in messages() and nothing selected.
    qint32 nFirstClosedRec(bool amortize);
    /// Selects the dividends and interest received in the period, each with
    /// the amount received in `fMarketVal`. Errors as nFirstClosedRec's,
    /// with "An error has occurred while creating the Actual Income Report."
    qint32 nFirstIncomeExpense();
    /// Selects the capital gains distributions of the period ("An error has
    /// occurred while creating the Capital Gains Report." on failure).
    qint32 nFirstCapGainsRec();
    /// Selects the capital returns of the period ("An error has occurred
    /// while creating the Capital Returns Report." on failure).
    qint32 nFirstCapReturnRec();

    // --- Maturities ---------------------------------------------------------

    /// Selects the opening lots still held at the period end (more than
    /// 0.00001) of products that mature, are called or expire, each with the
    /// year of that date in `nMaturityYear`: bonds, treasuries and CDs by
    /// their expiration date, or when prerefunded by their call date, else
    /// their par call date (neither: not listed); every other product by its
    /// expiration date. Stock, options, mortgages and products without a
    /// type are never listed. Positions the lots through the end once per
    /// lot set. `firstYear` and `lastYear` get the earliest and the latest
    /// year, 3000 and 0 when nothing is selected. A past end lists the
    /// products without a price that day in missingPrices() for the caller
    /// to show. Returns the number of selected lots; 0 without accounts or
    /// products, and after an error, which leaves "An error has occurred
    /// while creating the Maturity Schedule." and the reason in messages(),
    /// nothing selected and the years as they were.
    qint32 nFirstMaturityRec(qint32& firstYear, qint32& lastYear);

    // --- Cash accounting ------------------------------------------------------

    /// Selects every opening lot the accounts hold at the period end (more
    /// than 0.00001; what-if trades too) with two views of its gain. Every
    /// lot set held is let go first and the lots are positioned afresh
    /// through the end. `fSoldQuant` ("Original Sells") is the lot's closed
    /// amount, `fTaxCost` its cost, `fGainLoss` market value less cost plus
    /// what was sold, `fTaxGL` market value less tax cost plus what was
    /// sold, each with its percentage of the cost (0 for no cost). A
    /// reinvestment lot (a purchase flagged as reinvested) counts its cost
    /// as gain: `fStartQuant` ("Dividends Reinvested") and `fTaxCost` hold
    /// its cost, `fBasisCost` and `fSoldQuant` 0, `fEndQuant` ("Reinvestment
    /// Sells") its closed amount. The three money amounts are written as
    /// exact Currency values by AssignTaxLotData. A past end lists the
    /// products without a price that day in missingPrices(). Returns the
    /// number of selected lots; 0 without accounts or products (quietly),
    /// and after an error, which leaves "An error has occurred while creating
    /// the 'Gain/Loss w/ Reinvestment' report." and the reason in messages()
    /// and nothing selected.
    qint32 nFirstCashAccounting();

    // --- Holdings -------------------------------------------------------------

    /// Builds the holdings list (`fixedOnly`: only lots of asset class
    /// "Fixed" or of fixed-income products): each opening lot positioned
    /// through the end, on a copy, so the working lots stay as they were. A
    /// lot without sales or capital returns gives one row (none when it
    /// bought 0.00001 or less); otherwise one row per sale (proceeds in
    /// `fPurchCost`, negated for short covers, realised gain in `fRealGL`,
    /// quantity in `fSoldQuant`, price in `fMarketVal`, its carry date in
    /// `sDateBought`) and per capital return of the lot's own account (the
    /// amount returned on the shares still held), in lot order, with the
    /// purchase's net amount in `fBasisCost` and its unit cost in
    /// `fOrigPrice`; the quantity bought only on the first. Options in
    /// contracts. Returns the number of rows; 0 without accounts or
    /// products, and after an error, which leaves "An error has occurred
    /// while creating the Holdings report." with the reason in messages()
    /// and no rows.
    qint32 nFirstHoldings(bool fixedOnly);
    /// Writes the holdings list into `rc` (cleared first; left alone without
    /// rows): the account columns and "sTitleForSort" (the product's title)
    /// on every row, the product columns on a purchase's first row only;
    /// later rows show no trade or carry date, unit price, cost or quantity
    /// on hand.
    bool AssignHoldingsData(catalog::RptContainer& rc, ReportRecordColumns& records) const;
    const std::vector<trading::Transaction>& holdings() const { return m_holdings; }

    // --- Transaction summaries and account values -------------------------

    /// Selects the trades of the period by trade date, each with its net
    /// amount in `fBasisCost`: every trade (`Summary`), the capital
    /// transactions (`Capital`: purchases, sales, short sales and covers,
    /// option writes and covers, capital returns) or, for an account's value
    /// (`AccountValue`), every trade with the opening lots valued at the
    /// end. Returns the number of selected rows; 0 after an error, which
    /// leaves "An error has occurred while creating a transaction report."
    /// and the reason in messages() and nothing selected.
    qint32 nFirstTransactions(TransactionSelection selection);
    /// Sums the lots selected by nFirstTransactions with `AccountValue` (on
    /// an engine set up for one account) into `summary`: market, long,
    /// short and money-market values of the opening lots, and the cash all
    /// of them moved. Lots other reports loaded into the engine never
    /// count. Without such a selection `summary` is left as it is. The debt
    /// is never changed: trades carry no debt balance.
    bool AssignAccountRecordData(AccountValueSummary& summary) const;
    /// The same sums for every account of the selection at once, by account
    /// id, on an engine set up for many accounts: each account's lots count
    /// for it alone. An account without selected lots has no entry (it is
    /// worth 0). Empty without an `AccountValue` selection. The debts are 0.
    QHash<qint32, AccountValueSummary> accountValuesByAccount() const;

    // --- Messages ------------------------------------------------------------

    /// What the last selector, appraisal, lot request or what-if change has
    /// to tell the user, in the order it arose; each of them starts with
    /// none. An error is here with the text the user reads while the call
    /// returns what its callers rely on (0 selected, false).
    const EngineMessages& messages() const { return m_messages; }
    /// Hands the messages to the caller and keeps none.
    EngineMessages takeMessages() { return std::exchange(m_messages, {}); }

    /// The products found without a price on a date of this period. The
    /// selectors add to it and hand it back; they never show it.
    MissingPriceList& missingPrices() { return m_missingPrices; }
    const MissingPriceList& missingPrices() const { return m_missingPrices; }

private:
    /// Starts a selector: no messages, no selection, nothing aggregated.
    void startSelection();
    /// Keeps a message for the caller.
    void tell(const QString& text, const QString& title = {}) { m_messages.append({text, title}); }
    void clearLots();
    /// The book of the working lots, built when first asked after they changed.
    const LotBook& lotBook() const;
    void lotsChanged()
    {
        m_lotBook.reset();
        m_aggregatedCurrent = false;
        ++m_lotsGeneration;
    }
    /// Keeps a what-if trade as entered and as a working lot (its full
    /// record made at once: what-if trades are few and relieved in place).
    void appendWhatIfLot(const trading::Transaction& lot);
    /// The working position of the full record `lot`; -1 for any other Transaction (a copy).
    qint32 fullLotPosition(const trading::Transaction& lot) const;
    bool hasFullLot(qint32 i) const { return m_fullLots.contains(i); }
    /// Keeps `lot`, a copy of working lot `i` a selector positioned and
    /// valued, as the lot's full record: as if positioned in place (through
    /// `positionedThrough`, or not positioned when null).
    void keepLot(qint32 i, trading::Transaction&& lot, const QDate& positionedThrough);
    /// The lot to position of working lot `i`: its full record when it has
    /// one, otherwise `copy` made from its compact record.
    trading::Transaction& lotToPosition(qint32 i, trading::Transaction& copy);
    /// Working lot `i` to read: its full record when it has one, otherwise
    /// `copy` made from its compact record (workingLot without a copy of a full record).
    const trading::Transaction& lotToRead(qint32 i, trading::Transaction& copy) const;
    /// Lets the full records at working positions `from` on go.
    void dropFullLots(size_t from);
    /// Brings a lot to the period end for the appraisal (`fresh`: a copy
    /// not positioned before); true when it positioned it through the end.
    bool positionForAppraisal(trading::Transaction& lot, bool fresh);
    /// The appraisal of an opening lot of the appraisal's type brought to
    /// the end: its targets, and when it is selected (true) what its row shows.
    bool appraiseLot(trading::Transaction& lot, bool amortize, bool accrue);
    /// Completes a selected lot: income, duration, amortised cost, accrual.
    void completeAppraisedLot(trading::Transaction& lot, bool amortize, bool accrue) const;
    /// The Macaulay duration of a product at its price (0 unless a bond).
    static double durationOf(const Product& p, trading::SecurityType security);
    /// Whether a lot's carry date (or trade date) is on or after the period
    /// start (any, without one).
    bool inPeriod(const LoadedLot& lot, bool useCarryDate) const;
    /// The selector pattern: loads `request` from the period start on the
    /// carry date or the trade date (and the splits), walks the working lots
    /// in order and selects those `takes` takes (given the lot's compact
    /// record), each after `complete` wrote its values into its full record
    /// (given with its position); a lot `writes` says `complete` leaves
    /// alone is selected as it stands, without one. A failure keeps
    /// `failureText` with the reason for the caller and selects nothing.
    qint32 selectPeriodLots(LotRequest request, bool useCarryDate, bool splits, const QString& failureText,
                            const std::function<bool(const LoadedLot&)>& takes,
                            const std::function<void(trading::Transaction&, qint32)>& complete,
                            const std::function<bool(const LoadedLot&)>& writes = {});
    /// Runs a selection; after an error it empties the selection, keeps
    /// `failurePrefix` followed by the reason for the caller, and gives 0.
    qint32 guardedSelection(const QString& failurePrefix, const std::function<qint32()>& select);
    /// Gives a lot its carry price amortised to par from `from` to the
    /// period end, and that times its quantity on hand; without a maturity
    /// the carry price and `undatedCost`.
    void amortizeToPar(trading::Transaction& lot, const Product& p, const QDate& from, Currency undatedCost) const;
    /// Gives a selected close its duration and its amortised cost.
    void amortizeClose(trading::Transaction& lot) const;
    /// Writes the money a cash-accounting selection keeps in quantity
    /// fields into the row's columns as Currency (nothing for other selections).
    void writeCashAccountingAmounts(catalog::RptContainer& rc, const trading::Transaction& lot) const;
    /// The working positions of the sales and capital returns that reduced
    /// `lot`, in lot order.
    std::vector<qint32> holdingChildren(const trading::Transaction& lot) const;
    /// Appends the holdings rows of a lot positioned at the end.
    void appendHoldingRows(const trading::Transaction& held, trading::SecurityType type);
    /// How many units of its product each unit of `purchase` (as entered)
    /// had become by `day` through the splits since; 1 without any.
    double splitUnitsOf(const trading::Transaction& purchase, const QDate& day);
    /// A bond's yields at its trade, accrued interest at the end and duration, on a held lot.
    void describeFixedIncome(trading::Transaction& held, trading::SecurityType type) const;
    /// Adds each lot of the account-value selection to the summary
    /// `summaryOf` gives for its account.
    void sumAccountValues(const std::function<AccountValueSummary&(qint32)>& summaryOf) const;
    /// Gives a new lot (a loaded row or a what-if trade) its account's and
    /// product's positions and the product's classes and current price.
    /// Throws when the account or the product is not loaded.
    template <typename Lot>
    void placeLot(Lot& lot) const
    {
        placeLot(lot, accountIndex(lot.lAcctID), productIndex(lot.lProdID));
    }
    /// The same with the positions found already (-1: not loaded).
    template <typename Lot>
    void placeLot(Lot& lot, qint32 accountAt, qint32 productAt) const;
    /// Places the lots read behind position `from` on the engine's accounts
    /// and products; with `rowsMayRepeat` a row held before (same id) keeps
    /// its place and the new one goes. Throws DbError for a row whose
    /// account or product is not loaded.
    void placeReadLots(size_t from, bool rowsMayRepeat);
    /// The working lots follow the loaded ones read behind `loaded`.
    void finishReadLots(size_t loaded);
    /// Accounts to a lot query: a few bound values each, well inside both
    /// engines' limits.
    static constexpr qsizetype AccountsPerStatement = 500;
    /// The statements that read the lots of the loaded accounts at
    /// positions [from, to) for a month-end history (LoadHistoryLots).
    std::vector<LotStatement> historySliceStatements(size_t from, size_t to) const;
    /// Reads the rows of `sql` into lots after those held; false on a failure (told in messages()).
    /// `sql` holds "%1" where the bound ids of a slice of the accounts go;
    /// `paramsOf` gives a slice's values. A row read before (same id) keeps
    /// its place; `rowsMayRepeat` false says `sql` gives each row once, so
    /// only the rows held before need that check.
    bool SetTransactionValues(const QString& sql, const std::function<QVariantList(const QVariantList&)>& paramsOf,
                              const QList<qint32>& accounts, bool rowsMayRepeat = true);
    /// The quantity on hand working lot `i` shows now.
    double workingQuantity(qint32 i) const;
    /// What working lot `i` has left for a what-if close: its quantity less
    /// the what-if closes naming it that it does not show yet.
    double whatIfQuantityLeft(qint32 i) const;
    /// Positions through a past end, and keeps, each working lot the
    /// what-if close `close` may relieve that has no full record yet.
    void bringClosableLotsToTheEnd(const trading::Transaction& close);
    /// How much a what-if entry moves its account's cash.
    Currency whatIfCashChange(const trading::Transaction& entry) const;
    /// The cash and the debt position of one loaded account, as the set-up's
    /// pair of the whole selection shows them for all: its own cash of the
    /// end moved by its what-if entries, its own debt, its own cash target and
    /// the income of those amounts. Only while the positions exist.
    std::array<trading::Transaction, 2> accountCashDebt(qint32 accountIndex) const;
    /// Gives a cash and debt pair their values: +cash, minus `debt`.
    static void setCashDebtValues(std::array<trading::Transaction, 2>& positions, Currency cash, Currency debt);
    /// Projects a month's interest on each of a cash and debt pair into every month.
    void projectCashDebtIncome(std::array<trading::Transaction, 2>& positions) const;
    /// Moves the cash position by a what-if entry's cash effect.
    void applyWhatIfCash(const trading::Transaction& entry);
    /// Makes sure the product of `id` is loaded (reloading the products
    /// with it and pointing every lot at its new position); false when the
    /// database has no such product. Throws DbError, leaving the products
    /// as they were.
    bool loadWhatIfProduct(qint32 id);
    /// vAddWhatIf after its date check; throws what reading a product throws.
    bool addWhatIf(trading::Transaction& trade);
    /// The quantity the what-if closes naming lot `lotId` take (those dated
    /// up to `through`, or all).
    double whatIfClosedOf(qint32 lotId, const QDate& through = {}) const;
    /// Keeps track of which what-if closes a working lot positioned in place shows.
    void noteLotPositioned(const trading::Transaction& lot, LotPositionMode mode, const QDate& through);
    /// The working lots were written again from their entered copies: all
    /// of them, or only the what-if entries.
    void forgetWhatIfRelief(bool loadedLotsToo);
    /// Reads the lots of one account that `condition` (" AND ...", bound by `params`) selects.
    bool loadAccountLots(qint32 account, const QString& condition, const QVariantList& params);
    /// The read of the lots of a month-end history whose opening cash is
    /// known: the period's rows, and of the years before only the capital
    /// returns, the lots holding something at the start and the closes
    /// naming them (these with only what positioning a lot takes of them,
    /// so that the index of closes serves them); "%1" where a slice of the accounts' bound ids goes
    /// (historyLotsParams). `ordered`: in the engine's order; otherwise in no order at all,
    /// which spares the database sorting every column of every row.
    QString historyLotsSql(bool ordered = true) const;
    /// Puts the lots read in the engine's order (account, product, trade
    /// date, type, id), the order the reads without ORDER BY leave to it;
    /// before their working copies are made.
    void sortLotsInEngineOrder();
    QVariantList historyLotsParams(const QVariantList& ids) const;
    trading::SecurityType baseTypeOf(const trading::Transaction& lot) const;
    trading::SecurityType baseTypeOf(const LoadedLot& lot) const;
    SetupResult runSetUp(const SetupRequest& request);
    SetupResult runHistorySetUp(const SetupRequest& request, bool readCash);
    /// The ids of the products the loaded accounts traded (up to the end unless it is today).
    QList<qint32> tradedProducts();
    QList<qint32> accountIds() const;
    static QDateTime midnightOf(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
    /// Each loaded account's whole-account month-end cash of the end date.
    QHash<qint32, Currency> monthEndCash();

    DBase& m_db;
    const ChoiceCache& m_choices;

    bool m_endIsToday = false;
    bool m_accountsLoaded = false;
    std::vector<Account> m_accounts;
    QHash<qint32, qint32> m_accountIndex; ///< account id to its position in m_accounts
    PriceState m_priceState = PriceState::Own;
    bool m_splitsLoaded = false;
    QDate m_givenStart;
    QDate m_start;
    QDate m_end;

    std::vector<Product> m_products;
    QHash<qint32, qint32> m_productIndex; ///< product id to its position in m_products
    std::vector<trading::SplitRow> m_splits;

    QList<qint32> m_reportRows;
    bool m_aggregatedCurrent = false;
    bool m_lotsPositioned = false;
    /// The selection is nFirstTransactions' account-value selection.
    bool m_accountValueSelected = false;
    /// The selection is nFirstCashAccounting's: three quantity fields hold money.
    bool m_cashAccountingSelected = false;
    std::vector<trading::Transaction> m_aggregated;
    std::vector<trading::Transaction> m_holdings;
    MissingPriceList m_missingPrices;
    /// The accounts a past end found no month-end cash row for (their cash is 0).
    int m_cashUnsavedAccounts = 0;
    EngineMessages m_messages;

    /// The lots as read, in the working lots' order (without the what-if
    /// trades): the compact records the engine works on.
    std::vector<LoadedLot, LotAllocator<LoadedLot>> m_savedLots;
    std::vector<trading::Transaction> m_whatIfLots;
    /// The compact records of the what-if trades, in m_whatIfLots' order.
    std::vector<LoadedLot> m_whatIfCompact;
    /// The full records selectors made, by working position: a lot that has
    /// one is that record. A node map, so that a record keeps its address.
    std::unordered_map<qint32, trading::Transaction> m_fullLots;
    /// Counts changes of the working lots, so that lots() copies them again only after one.
    quint64 m_lotsGeneration = 0;
    mutable quint64 m_lotsCopyGeneration = ~quint64(0);
    mutable std::vector<trading::Transaction> m_lotsCopy;
    /// The first what-if id: far below every stored id, with room for more
    /// what-if trades than an engine can hold.
    static constexpr qint32 FirstWhatIfId = std::numeric_limits<qint32>::min() + 1;
    qint32 m_nextWhatIfId = FirstWhatIfId;
    std::function<void(const trading::Transaction&)> m_whatIfEntryCheck;
    /// Purchase id to the quantity of what-if closes its working lot shows
    /// (relieved by them or positioned with them); missing for none.
    QHash<qint32, double> m_whatIfShown;
    mutable std::optional<LotBook> m_lotBook;
    /// The last price day placed on a lot, made once: most products of a set share it.
    mutable QDate m_placedPriceDate;
    mutable QDateTime m_placedPriceDay;
    LotSet m_lotSet = LotSet::None;
    LotSet m_lotSetKind = LotSet::None;
    /// The start of the range a position or all-transactions set was read
    /// from; null when it holds every row up to the end.
    QDate m_lotSetStart;
    bool m_capReturnsLoaded = false;     ///< some capital returns are among the lots
    bool m_allCapReturnsLoaded = false;  ///< every capital return up to the end is
    bool m_capGainsLoaded = false;
    bool m_incomeLoaded = false;

    Currency m_openingCash;
    bool m_openingCashKnown = false;
    /// SetUpHistoryOfAccounts: the accounts' opening cash, and the lots of
    /// the slice of accounts LoadHistoryLots read last, from the account at
    /// m_lotsFirstAccount on, as [first, last) positions of the working lots.
    QHash<qint32, Currency> m_openingCashOf;
    std::vector<std::pair<size_t, size_t>> m_lotsOfAccount;
    size_t m_lotsFirstAccount = 0;
    /// The slices of ReadHistoryLotsAhead, `m_lotReaderSlice` accounts each.
    std::unique_ptr<HistoryLotReader> m_lotReader;
    qint32 m_lotReaderSlice = 0;

    IncomeRates m_rates;
    std::array<qint32, 4> m_assetTargets{};
    Currency m_cashTotal;
    Currency m_debtTotal;
    std::array<Product, 2> m_cashDebtProducts;
    std::optional<std::array<trading::Transaction, 2>> m_cashDebt;
    std::optional<std::array<trading::Transaction, 2>> m_savedCashDebt;
};

} // namespace tavrell::positions
