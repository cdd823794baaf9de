#pragma once

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class ActiveReport1;

/// Lays the maturity schedule out for the years of its run: one year
/// column ("Year" + year), one value column ("YearValue" + year) and, when
/// the report has a sum template, one sum column ("YearValueSum" + year) per
/// year from `firstYear` to `lastYear`, copies of the templates placed 20
/// twips apart to the right, the templates hidden. The page turns landscape
/// and the print width reaches the last column (at least the paper's width
/// less the margins); printing scales such a page to the paper. A chart of
/// the sum template charts the years' sums instead, one point per year
/// labelled with it.
///
/// The templates are the first data fields of "maturitypos.nMaturityYear"
/// and "maturitypos.fDispQuant" and the first summary of the latter. A
/// report without the year or the value template is refused: "The Maturity
/// Schedule report is not configure properly.  It MUST contain a data field
/// representing both maturity Year and Value!" is shown and false returned;
/// any other error is shown with its own text and gives false. A span of
/// more than 100 years after `firstYear` (a mistyped expiration date) is
/// refused the same way, before any column is added, with a message naming
/// `lastYear`.
bool ConfigureForMaturitySchedule(ActiveReport1& report, catalog::RptContainer& rc, int firstYear, int lastYear);

} // namespace tavrell::reports
