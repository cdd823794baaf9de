#pragma once

#include "foundation/Rights.h"

#include <QString>
#include <optional>

namespace tavrell::records {

/// The tabs of the investment account view, in the order they stand. Tabs 1
/// to 5 hold the account's dependent rows; "&Positions" is an empty page and
/// "Management" holds the account's flags.
enum class AccountTab : int {
    Account = 0,          ///< " Ac&count": notes, targets, values
    RelatedContacts = 1,  ///< "&Related Contacts": rows of `relpple`
    Activity = 2,         ///< " Acti&vity" (" Trade H&istory" once an account was shown): rows of `trans`
    Balance = 3,          ///< " &Balance": month-end rows of `balance`
    UserFields = 4,       ///< "User Fie&lds": the account's row of `acctudf`
    Documents = 5,        ///< " &Documents": rows of `reldocs`
    Positions = 6,        ///< "&Positions": an empty page
    Management = 7,       ///< "Management": the flags and comparison indexes
};
inline constexpr int AccountTabCount = 8;

/// The caption of a tab; the Activity tab is captioned " Trade H&istory" once
/// an account has been shown.
QString accountTabCaption(AccountTab tab, bool accountShown = false);

/// Whether a tab holds rows that New, Edit and Remove work on (tabs 1, 2, 4, 5).
bool accountTabHasRowButtons(AccountTab tab);

/// The right that lets the user change the rows of a tab for an account
/// whose client has the person type "Client" (`client`) or not; none where
/// the tab's rows cannot be changed (Balance) or the tab has no rows.
std::optional<Right> accountTabRight(AccountTab tab, bool client);

/// What changed the trades of the account during one visit of the Activity
/// tab (the trades grid's add, edit and delete flags).
struct TradeChanges {
    bool added = false;
    bool edited = false;
    bool deleted = false;
    bool any() const { return added || edited || deleted; }
};

/// The question asked when the account's trades changed and the stored
/// values may be stale: the first change that happened, tested in the order
/// posted, edited, deleted, then whether to recalculate. Empty when nothing
/// changed.
QString recalculationQuestion(const TradeChanges& changes);

/// The title of that question.
inline constexpr const char* RecalculationTitle = "Changes Made";

/// Shown when the user-field tab is chosen for an account without a client.
inline constexpr const char* NoContactForUserFields = "You cannot view user fields with no contact selected.";

} // namespace tavrell::records
