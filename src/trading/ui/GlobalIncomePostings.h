#pragma once

namespace tavrell::trading {

class frmGlobalPosts;
class GlobalPostings;

/// Interest (tab 0), dividends (1) or a capital gains distribution (2) of the
/// tab's product to every holder on the record date, with reinvestment when
/// the tab's box is ticked.
void PostIncome(frmGlobalPosts& window, int tab);
/// A return of capital (tab 3); a mortgage product goes to the New Mortgage Factor tab.
void PostCapitalReturn(frmGlobalPosts& window);
/// A new mortgage factor: on the product and its lots, and the principal
/// repaid to every holder as a capital return.
void PostNewFactor(frmGlobalPosts& window);
/// Closes at 1.0 every open lot of the bonds, treasuries and CDs (or of any
/// product type) expiring between the two dates, on each product's own date.
void PostRedemptions(frmGlobalPosts& window);
/// Closes at 0 every open lot of the options expiring in the chosen month.
void PostOptionExpirations(frmGlobalPosts& window);

/// Offers the postings above on their tabs.
void addIncomePostings(GlobalPostings& postings);

} // namespace tavrell::trading
