#include "catalog/ListHoldings.h"

#include "catalog/DataDictionary.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QSet>

namespace tavrell::catalog {

int GetOperatorCode(const QString& symbol)
{
    static const char* symbols[] = {"=", "<>", "<", "<=", "><"};
    for (int code = 0; code < 5; ++code)
        if (symbol.compare(QLatin1String(symbols[code]), Qt::CaseInsensitive) == 0)
            return code;
    return 0;
}

QList<qint32> GetHoldingsProductIDs(const QList<ListCondition>& conditions, DataDictionary& dictionary)
{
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
    FieldMap scratch;
    scratch.TableName = QStringLiteral("files");
    scratch.setTableAlias(QStringLiteral("accounts"));
    auto field = scratch.AddField(QStringLiteral("holdings"), QStringLiteral("Holdings"), FieldType::HoldingsCondition,
                                  {.subType = 2, .hidden = true});
    field->AddFieldOperators(QStringLiteral("Currently Holds"), QStringLiteral("="));
    field->AddFieldOperators(QStringLiteral("Formerly Held"), QStringLiteral("<"));
    field->AddFieldOperators(QStringLiteral("Ever Held"), QStringLiteral("<="));
    field->AddFieldOperators(QStringLiteral("Does Not Hold"), QStringLiteral("<>"));
    return field;
}

FieldMap AccountMapWithHoldings(const FieldMap& accounts)
{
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
    while (q.next())
        if (!q.value(0).isNull() && q.value(0).toLongLong() != 0)
            ids.append(q.value(0).toInt());
    return ids;
}

} // namespace

int ApplyHoldingsCriterion(DBase& db, const ListQueryBuilder& builder, const ListDefinition& definition,
                           ListQuery& result, const ListQuery* otherConditions, int code,
                           const QList<qint32>& productIds, HoldingsScreen& engine, const QDate& startDate,
                           const QDate& endDate)
{
    const QString accountId = QStringLiteral("files.id");
    QList<qint32> candidates;
    if (otherConditions) {
        candidates = readIds(db, QStringLiteral("SELECT DISTINCT q.filesid FROM (") + otherConditions->unordered()
                                     + QStringLiteral(") q"), otherConditions->params);
        // The other conditions narrow the holdings condition: when they
        // select no account, neither does the list.
        if (candidates.isEmpty()) {
            result = builder.renderForIds(definition, {}, accountId);
            return 0;
        }
    } else if (code != hcDoesNotHold && !productIds.isEmpty()) {
        QString marks = QStringLiteral("?");
        marks += QString(QStringLiteral(",?")).repeated(productIds.size() - 1);
        QVariantList params;
        for (qint32 id : productIds)
            params << id;
        candidates = readIds(db, QStringLiteral("SELECT DISTINCT acc_id FROM trans WHERE prod_id IN (") + marks + u')', params);
    }

    const QList<qint32> found = engine.screen(candidates, productIds, code,
                                              code == hcHeldBetweenDates ? startDate : QDate(),
                                              code == hcHeldBetweenDates ? endDate : QDate::currentDate());
    QList<qint32> accounts;
    QSet<qint32> seen;
    for (qint32 id : found)
        if (!seen.contains(id)) {
            seen.insert(id);
            accounts.append(id);
        }
    result = builder.renderForIds(definition, accounts, accountId);
    return static_cast<int>(accounts.size());
}

} // namespace tavrell
