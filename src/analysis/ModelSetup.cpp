/*
 * Holds one user's model for one objective in memory, applies edits to it and writes it back to
 * the modeling table. Nothing works before load, which fills the levels and sets the objective
 * that save uses as its key. Item 0 of a level is derived: a changed target or a removed product
 * is followed by settleUnspecified, which sets it to 100 less the other targets. save therefore
 * skips item 0 and replaces the stored rows inside one transaction.
 */
#include "analysis/ModelSetup.h"

#include "analysis/ModelComparison.h"
#include "foundation/DBase.h"
#include "foundation/RowHolds.h"
#include "trading/PortfolioLookups.h"

#include <QSet>

namespace tavrell::analysis {

using trading::ModelItem;
using trading::ModelLevel;

ModelSetup::ModelSetup(DBase& db, qint32 userId, ChoiceCache& choices)
    : m_db(db), m_userId(userId), m_choices(choices)
{
}

void ModelSetup::load(int objective)
{
    // The code lists are filled first because LoadModel is handed the same m_choices.
    trading::LoadIndustrySectors(m_choices);
    trading::LoadProductTypes(m_choices);
    trading::ModelTargets model =
        trading::LoadModel(m_db, {.userId = m_userId, .objective = objective, .includeZero = true}, m_choices);
    // An office an older version kept may list a product twice: the first
    // row's target is the one every reader takes.
    QList<ModelItem>& products = model.level(ModelLevel::Product);
    QSet<QString> seen;
    QList<ModelItem> kept;
    for (qsizetype i = 0; i < products.size(); ++i) {
        const QString key = products[i].key.toString();
        // Item 0 stays whatever its key. Product keys 5, 7, 5 after it leave 5 and 7, with the
        // first target of 5.
        if (i == 0 || !seen.contains(key)) {
            seen.insert(key);
            kept.append(products[i]);
        }
    }
    products = kept;
    // The members change only after the loading calls, so an error thrown there leaves the
    // previous model and objective in place.
    m_model = model;
    m_objective = objective;
    // Settled after the duplicates are gone, or a product listed twice would be taken from item 0
    // twice.
    for (int level = 0; level < trading::ModelLevelCount; ++level)
        settleUnspecified(ModelLevel(level));
    m_changed = false;
}

void ModelSetup::settleUnspecified(ModelLevel level)
{
    QList<ModelItem>& items = m_model.level(level);
    if (items.isEmpty())
        return;
    // Targets of 33.3333 and 50 leave 16.6667. Subtracting in Currency keeps the four decimals
    // exact, and stored targets that exceed 100 in sum make the rest negative.
    Currency rest = Currency::fromUnits(100);
    for (qsizetype i = 1; i < items.size(); ++i)
        rest -= targetPercent(items[i].target);
    items.first().target = rest.toDouble();
}

Currency ModelSetup::upperLimit(ModelLevel level, int index) const
{
    const QList<ModelItem>& items = m_model.level(level);
    if (index < 1 || index >= items.size())
        return Currency();
    const Currency own = targetPercent(items[index].target);
    const Currency left = targetPercent(items.first().target);
    // With 20 of its own and 15 left, an item may go up to 35. With -5 left the limit stays 20, so
    // an overdrawn level can only be lowered.
    return left > Currency() ? own + left : own;
}

ModelEdit ModelSetup::setTarget(ModelLevel level, int index, Currency percent)
{
    QList<ModelItem>& items = m_model.level(level);
    if (index == 0)
        return ModelEdit::Unspecified;
    if (index < 0 || index >= items.size())
        return ModelEdit::NoSuchItem;
    if (percent < Currency() || percent > upperLimit(level, index))
        return ModelEdit::OutOfRange;
    // Entering the value an item already has leaves the model unchanged, so it does not count as
    // an edit.
    if (targetPercent(items[index].target) == percent)
        return ModelEdit::Done;
    items[index].target = percent.toDouble();
    settleUnspecified(level);
    m_changed = true;
    return ModelEdit::Done;
}

int ModelSetup::addProduct(qint32 productId, const QString& symbol)
{
    QList<ModelItem>& items = m_model.level(ModelLevel::Product);
    for (qsizetype i = 1; i < items.size(); ++i)
        if (items[i].key.toString() == QString::number(productId))
            return int(i);
    // A target of 0 takes nothing from item 0, so the level needs no settling here.
    items.append({symbol, QString::number(productId), 0});
    m_changed = true;
    return int(items.size() - 1);
}

ModelEdit ModelSetup::removeProduct(int index)
{
    QList<ModelItem>& items = m_model.level(ModelLevel::Product);
    if (index == 0)
        return ModelEdit::Unspecified;
    if (index < 0 || index >= items.size())
        return ModelEdit::NoSuchItem;
    items.removeAt(index);
    // Must follow the removal, since the rest is summed anew from the items still listed.
    settleUnspecified(ModelLevel::Product);
    m_changed = true;
    return ModelEdit::Done;
}

bool ModelSetup::save()
{
    const QString tag = QString::number(m_objective);
    DBase::Transaction tx(m_db);
    const QVariant objective = m_db.scalar(QStringLiteral("SELECT id FROM choices WHERE tag = ? AND idx = ?"),
                                           {QStringLiteral("invobj"), m_objective});
    // Tested ahead of the delete, so that a missing objective returns with the stored rows
    // untouched.
    if (!objective.isValid() || !HoldRowNow(m_db, "choices", objective.toInt())) {
        m_changed = false;
        return false;
    }
    // A product deleted at another workstation while the dialog was open
    // took its rows with it: written again, its target would stay in the
    // model with nothing to name it, taken from "Unspecified" by every
    // comparison. The products are read, and held, inside the save.
    QList<qint32> productIds;
    for (const ModelItem& item : m_model.level(ModelLevel::Product).mid(1))
        productIds << item.key.toInt();
    const QSet<qint32> products = HoldRowsNow(m_db, "products", productIds);
    QList<QVariantList> rows;
    for (int level = 0; level < trading::ModelLevelCount; ++level) {
        const QList<ModelItem>& items = m_model.level(ModelLevel(level));
        for (qsizetype i = 1; i < items.size(); ++i) {
            const Currency percent = targetPercent(items[i].target);
            // Items at 0 get no row; load lists them again because it asks for includeZero.
            if (percent <= Currency())
                continue;
            if (ModelLevel(level) == ModelLevel::Product && !products.contains(items[i].key.toInt()))
                continue;
            rows.append({m_userId, tag, items[i].key.toString(), level, percent.toDouble()});
        }
    }
    m_db.Execute(QStringLiteral("DELETE FROM modeling WHERE userid = ? AND modeltag = ?"), {m_userId, tag});
    if (!rows.isEmpty())
        m_db.bulkInsert(QStringLiteral("modeling"),
                        {QStringLiteral("userid"), QStringLiteral("modeltag"), QStringLiteral("Field"),
                         QStringLiteral("FieldType"), QStringLiteral("Value")},
                        rows);
    tx.commit();
    // Cleared after the commit, so an error thrown earlier leaves the edits marked as unsaved.
    m_changed = false;
    return true;
}

} // namespace tavrell::analysis
