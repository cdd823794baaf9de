#pragma once

#include "foundation/CodeLists.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <array>

namespace tavrell {
class RecSet;
}
namespace tavrell::records {

/// The target boxes of an account: four asset classes and the eight risk
/// categories "A" to "H".
constexpr int AssetTargetCount = 4;
constexpr int RiskTargetCount = 8;
constexpr int ComparisonIndexCount = 4;

/// What the investment account view's controls hold, one member per control:
/// texts as typed, the target boxes as their text, dates as a QDateTime or
/// Null (blank), the two code boxes as the chosen entry's code, the lookups
/// as the record id, the values as exact amounts. `readAccountRow` and
/// `writeAccountRow` move it to and from an investment account's row of
/// `files`, so the binding is tested without widgets.
struct AccountFields {
    QString number;        ///< `AccNum`
    QString title;         ///< `Title`
    QString title2;        ///< `Name2`
    int ownerId = 0;       ///< `OwnerID`, the client
    QString notes;         ///< `Notes`; empty is stored as Null
    QVariant dateOpen;     ///< `DateOpen`
    QVariant dateClose;    ///< `DateClose`
    int type = 0;          ///< `Type`, a code of "acctypes"
    int objective = 0;     ///< `investobj`, a code of "invobj"
    bool performance = true;  ///< `Performance`
    bool closedCash = true;   ///< `closedcash`
    bool margin = false;      ///< `ffrep`

    Currency marketValue;     ///< `market_val`, net of shorts
    Currency longValue;       ///< `LongMarketVal`
    Currency shortValue;      ///< `ShortMarketVal`, a positive amount
    Currency moneyFundValue;  ///< `cashbal1`
    Currency freeCash;        ///< `cashbal`
    Currency debt;            ///< `debtbal`
    int cashFund = 0;         ///< `cash_fund`, a product id
    QVariant valuesDate;      ///< `ValSaveDate`, the day of the last value calculation

    std::array<QString, AssetTargetCount> assetTargets;  ///< "Equity", "Fixed", "Cash", "Direct"
    std::array<QString, RiskTargetCount> riskTargets;    ///< "A" .. "H"
    std::array<int, ComparisonIndexCount> indexes{};     ///< product ids of `index1` .. `index4`
};

/// The fields a new account starts with: opened `today`, owned by
/// `ownerId` (0 for none yet), both flags of cash and performance set, the
/// targets "0", everything else empty.
AccountFields newAccountFields(const QDate& today, int ownerId = 0);

/// Writes the fields into the cursor's current row (the caller has called
/// Edit or AddNew and calls Update after). Empty notes store Null; the
/// targets store their entered decimals (a box that is not a number stores
/// 0: the save refuses such a box first). Errors of a column write reach
/// the caller.
void writeAccountRow(const AccountFields& fields, RecSet& rs);

/// Fills the fields from the cursor's current row. Null reads as an empty
/// text, 0 or unticked; a code that its list no longer has reads as 0
/// ("Unspecified"), as the combo box shows it.
void readAccountRow(const RecSet& rs, AccountFields& fields, ChoiceCache& choices = sessionChoices());

} // namespace tavrell::records
