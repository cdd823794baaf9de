#pragma once

#include "foundation/Currency.h"
#include "trading/ModelTargets.h"

#include <QString>

namespace tavrell {
class DBase;
}

namespace tavrell::analysis {

/// Why an edit of a model was refused.
enum class ModelEdit { Done, Unspecified, OutOfRange, NoSuchItem };

/// The model portfolio one user keeps for one investment objective while
/// "Portfolio Model Setup" is open: its four levels as `LoadModel` lists
/// them (every item, also those without a target), the edits the dialog
/// allows, and the save.
///
/// On each level item 0 is "Unspecified": what the level's targets leave of
/// 100, kept exact to four decimals, never stored and never edited. A
/// target may rise only by what "Unspecified" leaves, also when that is 0;
/// a product is listed once.
class ModelSetup {
public:
    ModelSetup(DBase& db, qint32 userId, ChoiceCache& choices);

    /// Loads the user's model of `objective` (an "invobj" code); unchanged
    /// afterwards. Throws DbError.
    void load(int objective);
    int objective() const { return m_objective; }
    const trading::ModelTargets& model() const { return m_model; }
    bool changed() const { return m_changed; }

    /// The highest target item `index` of `level` may take: its own plus
    /// what "Unspecified" leaves (never below its own).
    Currency upperLimit(trading::ModelLevel level, int index) const;
    /// Sets the target of item `index` (from 1) of `level` to `percent`,
    /// from 0 to its upper limit; "Unspecified" takes up the difference.
    ModelEdit setTarget(trading::ModelLevel level, int index, Currency percent);
    /// Adds a product to the product level at 0 %, or finds it when it is
    /// listed already; returns its index.
    int addProduct(qint32 productId, const QString& symbol);
    /// Removes product item `index` (from 1); its target goes back to "Unspecified".
    ModelEdit removeProduct(int index);

    /// Rewrites the stored model of the loaded objective in one transaction:
    /// every row of the user and objective goes, then one row per item
    /// after "Unspecified" with a target above 0, level by level in list
    /// order (the industry sectors too, which the dialog does not show).
    /// Returns false, with nothing written and the edits let go, when the
    /// objective was deleted at another workstation meanwhile: its code may
    /// be given to the next objective added, which would inherit the rows.
    /// Throws DbError, with nothing written.
    bool save();

private:
    void settleUnspecified(trading::ModelLevel level);

    DBase& m_db;
    qint32 m_userId;
    ChoiceCache& m_choices;
    int m_objective = -1;
    trading::ModelTargets m_model;
    bool m_changed = false;
};

} // namespace tavrell::analysis
