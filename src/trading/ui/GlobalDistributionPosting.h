#pragma once

namespace tavrell::trading {

class frmGlobalPosts;
class GlobalPostings;

/// The distribution of the Distribution tab (7): new lots of the breakdown's
/// products to every holder of the Original Product on the Distribution
/// Date, the Original Product's split, and the unassigned basis as income,
/// all posted as one whole.
void PostDistribution(frmGlobalPosts& window);

/// Offers the distribution on its tab.
void addDistributionPosting(GlobalPostings& postings);

} // namespace tavrell::trading
