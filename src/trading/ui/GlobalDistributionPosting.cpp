/*
 * Posts a distribution from the window's distribution tab to the holders of a product.
 * PostDistribution reads the fields into terms, has them checked and only then touches the
 * database, so a refusal up to that point leaves nothing to undo. The run then decides whether the
 * holders are read inside the posting or beforehand, and the outcome is reported through the
 * window. addDistributionPosting registers the routine for its tab.
 */
#include "trading/ui/GlobalDistributionPosting.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "trading/GlobalDistribution.h"
#include "trading/PortfolioLookups.h"
#include "trading/ui/frmGlobalPosts.h"

namespace tavrell::trading {

namespace {

const QString DistributionError = QStringLiteral("Error Globally Posting a Distribution.");

// Thrown by distributionNumberIn and caught in PostDistribution; carries the text as displayed, so
// the message can quote what the user sees.
struct NotANumber {
    QString text;
};

double distributionNumberIn(const controls::vText* field)
{
    const QString text = field->displayText();
    const std::optional<double> value = parseDistributionNumber(text);
    if (!value)
        throw NotANumber{text};
    return *value;
}

/// The tab's fields as terms; throws NotANumber for a breakdown value that
/// is no number.
DistributionTerms termsIn(const frmGlobalPosts& window)
{
    DistributionTerms terms;
    terms.originalProductId = window.LUTProducts[5]->id();
    terms.date = window.vtxtDistributionDate[4]->text().toDateTime().date();
    terms.roundDown = window.roundDown(3);
    for (int k = 0; k < DistributionRowCount; ++k) {
        DistributionShare& row = terms.rows[std::size_t(k)];
        // Row 0 always is the Original Product, whether or not its field was left.
        row.productId = k == 0 ? terms.originalProductId : window.LUTResultProd[std::size_t(k)]->id();
        // An unused row is skipped before its numbers are parsed, so leftover text in it cannot
        // stop the posting. Row 0 is exempt and is always read.
        if (row.productId == 0 && k != 0)
            continue;
        row.sharesPerShare = distributionNumberIn(window.vtxtNumOfShares[std::size_t(k)]);
        row.percentBasis = distributionNumberIn(window.vtxtPrecentBasis[std::size_t(k)]);
    }
    return terms;
}

} // namespace

void PostDistribution(frmGlobalPosts& window)
{
    // Must come first: termsIn takes the original product's id from this same field, index 5.
    if (window.refusedWithoutProduct(5))
        return;
    DistributionTerms terms;
    try {
        terms = termsIn(window);
    } catch (const NotANumber& e) {
        AppMsgBox(DistributionError + QChar(10) + QStringLiteral("\"%1\" is not a number.").arg(e.text), vbOKOnly);
        return;
    }
    // Problems found here end the posting, whereas a basis total that misses 100 is only a
    // question the user may answer with Yes.
    if (const QString problem = distributionTermsProblem(terms, window.today()); !problem.isEmpty()) {
        AppMsgBox(problem, vbOKOnly);
        return;
    }
    if (!percentBasisAddsUp(percentBasisTotal(terms))
        && AppMsgBox(QStringLiteral("The basis percentages do not add up to 100. Do you want to proceed with the "
                                    "distribution?"),
                     vbYesNo | vbQuestion, QStringLiteral("Percent Basis"))
               != vbYes)
        return;
    try {
        DBase& db = window.db();
        // Filled with the product types before readPostingProduct, which is handed it to read the
        // original product.
        ChoiceCache choices(db);
        LoadProductTypes(choices);
        const std::optional<PostingProduct> original = readPostingProduct(db, terms.originalProductId, choices);
        if (!original)
            return;
        const QString noHolders = QStringLiteral("There are no open positions of selected 'Original Product'.");
        GlobalPostingRun run = window.makeRun();
        GlobalPostingOutcome outcome;
        if (run.asksNothingOfEachAccount()) {
            // The holders are read in the run, so that they are known only after it.
            qsizetype holders = -1;
            // The count starts at -1, so a run that ends without setting it is not mistaken for
            // one that found no holders.
            outcome = distributeToHolders(db, run, *original, terms, &holders);
            if (holders == 0)
                AppMsgBox(noHolders, vbOKOnly);
        } else {
            // Here the holders are known before the run starts, so the notice comes first. It does
            // not end the posting: the run still follows and its outcome is reported.
            const DistributionHolding holding = readDistributionHolding(db, *original, distributionSplit(terms));
            if (holding.holders.isEmpty())
                AppMsgBox(noHolders, vbOKOnly);
            outcome = distributeToHolders(db, run, *original, terms, holding);
        }
        // Cancelling gets its own message; every other end, failures included, is left to
        // reportOutcome.
        if (outcome.end == GlobalPostingEnd::Cancelled)
            AppMsgBox(QStringLiteral("The distribution was cancelled. Nothing was posted."), vbOKOnly);
        else
            window.reportOutcome(outcome, DistributionError);
    } catch (const DbError& e) {
        // Catches database errors from any step of the try block, the product lookup as well as
        // the run.
        AppMsgBox(DistributionError + QChar(10) + e.text(), vbOKOnly);
    }
}

// Only hands over the function; nothing is posted until the tab's entry is called.
void addDistributionPosting(GlobalPostings& postings)
{
    postings.add(GlobalPostTab::Distribution, PostDistribution);
}

} // namespace tavrell::trading
