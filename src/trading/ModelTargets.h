#pragma once

#include "foundation/CodeLists.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <array>

namespace tavrell {
class DBase;
}

namespace tavrell::trading {

/// The four levels of a model portfolio, as modeling.FieldType stores them.
enum class ModelLevel : int { AssetClass = 0, ProductType = 1, IndustrySector = 2, Product = 3 };
inline constexpr int ModelLevelCount = 4;

/// One target of a model: what the user sees, the item's key (an asset class
/// name, a product type or sector code, a product id; -1 for "Unspecified")
/// and the target in percent.
struct ModelItem {
    QString name;
    QVariant key;
    double target = 0;
};

/// A model portfolio of one investment objective in memory: per level, its
/// items in order. The model set-up dialog keeps one while it is open; each
/// model report run fills its own.
struct ModelTargets {
    std::array<QList<ModelItem>, ModelLevelCount> levels;

    QList<ModelItem>& level(ModelLevel l) { return levels[static_cast<size_t>(l)]; }
    const QList<ModelItem>& level(ModelLevel l) const { return levels[static_cast<size_t>(l)]; }
    int count(ModelLevel l) const { return int(level(l).size()); }
};

/// Appends one item at the end of a level.
void AddModelItem(ModelTargets& model, ModelLevel level, const QString& name, const QVariant& key, double target);

/// The target of the first item of the level whose key, written as text,
/// equals `key` written as text (so a code saved as "7" matches the code 7);
/// 0 when none does.
double GetModelTarget(const ModelTargets& model, ModelLevel level, const QVariant& key);

/// Which model to load: the user's (the logged-on user's id) model of an
/// investment objective (an "invobj" code).
struct ModelRequest {
    qint32 userId = 0;
    int objective = 0;
    /// Also list the items without a target (both of the program's callers do).
    bool includeZero = true;
};

/// Builds a user's model of an objective from table `modeling` and the code
/// lists: each level starts with "Unspecified", whose target is what the
/// level's targets leave of 100 (negative when they exceed it), then asset
/// classes in code order, product types in the order of the published
/// "prodtypes" copy (those with a security type), sectors in outline order
/// (indented by outline depth, those with an outline code), and the model's
/// products by symbol in the order saved. A product that no longer exists
/// counts in its level's sum but is not listed. Rows of a level outside 0 to
/// 3 are ignored.
///
/// The code lists are read from their published copies; load them first
/// (LoadProductTypes, LoadIndustrySectors). Throws DbError when `modeling`
/// or the products cannot be read.
ModelTargets LoadModel(DBase& db, const ModelRequest& request, const ChoiceCache& choices = sessionChoices());

} // namespace tavrell::trading
