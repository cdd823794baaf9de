#pragma once

namespace tavrell {
class DBase;
}
namespace tavrell::trading {

/// The portfolio side of a new office: the product types with their base
/// security types ("prodtypes"), the industry sectors as an outline with
/// their five-digit codes ("indsecs"), the two rating scales ("rating1" with
/// its risk categories, "rating2"), and the pseudo products "***CASH***" (the
/// free cash of every account whose cash fund is unset, the product that
/// `GetCashFundId` falls back to) and "***DEBT***". Adds only what the office
/// lacks: a list it holds any entry of, or a pseudo product it has, stays as
/// it is. Throws DbError.
void writeFactoryContent(DBase& db);

} // namespace tavrell::trading
