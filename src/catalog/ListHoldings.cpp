/*
 * Turns the holdings conditions of a list into a set of account ids and renders the list's query
 * for that set. `HoldingsTerms` picks the holdings conditions out of a condition list and
 * `ApplyHoldingsConditions` screens them in turn through a `HoldingsScreen`, while
 * `ApplyHoldingsCriterion` screens one code against a group of products. Both first run the query
 * of the other conditions, whose ids become the candidates, and both end in `renderForIds` on
 * files.id. The other functions supply the hidden holdings field, its operators and the text for a
 * list that is not run.
 */
#include "catalog/ListHoldings.h"

#include "catalog/DataDictionary.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QSet>
#include <optional>

namespace tavrell::catalog {

int GetOperatorCode(const QString& symbol)
{
    // The index is the code, so the order has to match `HoldingsCode`: "<=" at 3 is `hcEverHeld`,
    // "><" at 4 is `hcHeldBetweenDates`. The loop bound 5 is the length of this array.
    static const char* symbols[] = {"=", "<>", "<", "<=", "><"};
    for (int code = 0; code < 5; ++code)
        if (symbol.compare(QLatin1String(symbols[code]), Qt::CaseInsensitive) == 0)
            return code;
    return 0;
}

QList<qint32> GetHoldingsProductIDs(const QList<ListCondition>& conditions, DataDictionary& dictionary)
{
    // Ids are not made distinct: a product named in two holdings conditions appears twice.
    QList<qint32> ids;
    for (const ListCondition& c : conditions)
        if (IsHoldingsCondition(c, dictionary))
            ids.append(c.valueId);
    return ids;
}

QString HoldingsProductText(const QList<qint32>& productIds)
{
    QStringList parts;
    for (qint32 id : productIds)
        parts << QString::number(id);
    return parts.join(u',');
}

std::shared_ptr<DataField> MakeHoldingsField()
{
    // The map exists just to let `AddField` build the field. No table is passed in the options, so
    // the field takes the alias "accounts"; the shared pointer keeps it alive once the map is
    // gone.
    FieldMap scratch;
    scratch.TableName = QStringLiteral("files");
    scratch.setTableAlias(QStringLiteral("accounts"));
    auto field = scratch.AddField(QStringLiteral("holdings"), QStringLiteral("Holdings"), FieldType::HoldingsCondition,
                                  {.subType = 2, .hidden = true});
    // The symbols have to be ones `GetOperatorCode` knows, here codes 0, 2, 3 and 1 in that order;
    // "><" (4) is not among them.
    field->AddFieldOperators(QStringLiteral("Currently Holds"), QStringLiteral("="));
    field->AddFieldOperators(QStringLiteral("Formerly Held"), QStringLiteral("<"));
    field->AddFieldOperators(QStringLiteral("Ever Held"), QStringLiteral("<="));
    field->AddFieldOperators(QStringLiteral("Does Not Hold"), QStringLiteral("<>"));
    return field;
}

FieldMap AccountMapWithHoldings(const FieldMap& accounts)
{
    // Copying the map copies its shared pointers, not the fields: the new field goes into the copy
    // alone, but a change to an existing field through the copy shows in `accounts` too.
    FieldMap copy = accounts;
    if (!copy.GetField(QStringLiteral("holdings")))
        copy.AddFieldReference(MakeHoldingsField());
    return copy;
}

QString holdingsUnavailableMessage()
{
    return QStringLiteral("This list has a condition on holdings, which needs the portfolio engine. "
                          "The list was not run.");
}

namespace {

QList<qint32> readIds(DBase& db, const QString& sql, const QVariantList& params)
{
    QList<qint32> ids;
    QSqlQuery q = db.run(sql, params, /*forwardOnly*/ true);
    // Rows with a null or 0 id name no account and are dropped, so the list can be shorter than
    // the result.
    while (q.next())
        if (!q.value(0).isNull() && q.value(0).toLongLong() != 0)
            ids.append(q.value(0).toInt());
    return ids;
}

// The accounts that `otherConditions` selects; nullopt without it.
std::optional<QList<qint32>> candidatesOf(DBase& db, const ListQuery* otherConditions)
{
    // The callers depend on the difference between nullopt (no other conditions) and an empty list
    // (they select nothing). The engine reads empty candidates as every visible account, so an
    // empty list must end the work before the screening.
    if (!otherConditions)
        return std::nullopt;
    return readIds(db, QStringLiteral("SELECT DISTINCT q.filesid FROM (") + otherConditions->unordered() + QStringLiteral(") q"),
                   otherConditions->params);
}

// The accounts that meet one holdings code for `productIds`, each once, in
// the engine's order. Without other conditions the candidates are the
// accounts that traded the products (every visible one for "Does Not Hold").
QList<qint32> screenAccounts(DBase& db, const std::optional<QList<qint32>>& others, int code,
                             const QList<qint32>& productIds, HoldingsScreen& engine, const QDate& startDate,
                             const QDate& endDate)
{
    QList<qint32> candidates;
    if (others) {
        candidates = *others;
    } else if (code != hcDoesNotHold && !productIds.isEmpty()) {
        // An account that never traded a product does not hold it, so looking in trans would lose
        // accounts for "Does Not Hold"; the candidates then stay empty.
        QVariantList params;
        const QString in = IdListCondition(QStringLiteral("prod_id"), productIds, params);
        candidates = readIds(db, QStringLiteral("SELECT DISTINCT acc_id FROM trans WHERE ") + in, params);
    }
    // Dates given with a code other than 4 are ignored: the engine gets a null start and today as
    // the end.
    const QList<qint32> found = engine.screen(candidates, productIds, code,
                                              code == hcHeldBetweenDates ? startDate : QDate(),
                                              code == hcHeldBetweenDates ? endDate : QDate::currentDate());
    // The first occurrence decides the place: 5, 3, 5 becomes 5, 3.
    QList<qint32> accounts;
    QSet<qint32> seen;
    for (qint32 id : found)
        if (!seen.contains(id)) {
            seen.insert(id);
            accounts.append(id);
        }
    return accounts;
}

} // namespace

int ApplyHoldingsCriterion(DBase& db, const ListQueryBuilder& builder, const ListDefinition& definition,
                           ListQuery& result, const ListQuery* otherConditions, int code,
                           const QList<qint32>& productIds, HoldingsScreen& engine, const QDate& startDate,
                           const QDate& endDate)
{
    const QString accountId = QStringLiteral("files.id");
    const std::optional<QList<qint32>> others = candidatesOf(db, otherConditions);
    // The other conditions narrow the holdings condition: when they
    // select no account, neither does the list.
    if (others && others->isEmpty()) {
        result = builder.renderForIds(definition, {}, accountId);
        return 0;
    }
    const QList<qint32> accounts = screenAccounts(db, others, code, productIds, engine, startDate, endDate);
    result = builder.renderForIds(definition, accounts, accountId);
    return static_cast<int>(accounts.size());
}

QList<HoldingsTerm> HoldingsTerms(const QList<ListCondition>& conditions, DataDictionary& dictionary)
{
    QList<HoldingsTerm> terms;
    for (const ListCondition& c : conditions) {
        if (!IsHoldingsCondition(c, dictionary))
            continue;
        HoldingsTerm term;
        term.code = GetOperatorCode(c.op);
        term.productId = c.valueId;
        // For the other codes both dates stay null.
        if (term.code == hcHeldBetweenDates) {
            term.startDate = c.startDate;
            term.endDate = c.endDate;
        }
        // Any binding other than "Or", an empty one included, counts as "And".
        term.orWithPrevious = c.binding.compare(QLatin1String("Or"), Qt::CaseInsensitive) == 0;
        terms.append(term);
    }
    return terms;
}

int ApplyHoldingsConditions(DBase& db, const ListQueryBuilder& builder, const ListDefinition& definition,
                            ListQuery& result, const ListQuery* otherConditions, const QList<HoldingsTerm>& terms,
                            HoldingsScreen& engine)
{
    const QString accountId = QStringLiteral("files.id");
    const std::optional<QList<qint32>> others = candidatesOf(db, otherConditions);
    // Without terms the list selects nothing too, rather than falling back to the other conditions
    // alone.
    if (terms.isEmpty() || (others && others->isEmpty())) {
        result = builder.renderForIds(definition, {}, accountId);
        return 0;
    }
    QList<qint32> accounts;
    // Terms combine strictly from left to right, with no precedence of "And" over "Or". If they
    // find 1, 2, 3, then (And) 2, 3, then (Or) 7, 2, the accounts go from 1, 2, 3 to 2, 3 and end
    // as 2, 3, 7. Each term is screened against the same candidates, not the accounts left so far,
    // since an "Or" term may bring in accounts that earlier terms left out.
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const HoldingsTerm& term = terms.at(i);
        const QList<qint32> found =
            screenAccounts(db, others, term.code, {term.productId}, engine, term.startDate, term.endDate);
        // The first term's binding is ignored: there is nothing before it, and an "And" with the
        // empty start would leave no accounts.
        if (i == 0) {
            accounts = found;
        } else if (term.orWithPrevious) {
            QSet<qint32> have(accounts.begin(), accounts.end());
            for (qint32 id : found)
                if (!have.contains(id)) {
                    have.insert(id);
                    accounts.append(id);
                }
        } else {
            const QSet<qint32> both(found.begin(), found.end());
            accounts.removeIf([&both](qint32 id) { return !both.contains(id); });
        }
    }
    result = builder.renderForIds(definition, accounts, accountId);
    return static_cast<int>(accounts.size());
}

} // namespace tavrell::catalog
