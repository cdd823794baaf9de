/*
 * Takes apart the expressions kept in report definitions and supplies id conditions, unit
 * conversion, field map copying and the tree order of plan rows. The expression readers rest on
 * private scanners for braced texts, matching parentheses and blanks. A malformed text yields
 * nullopt, or empty parts from ParseSummaryExpr, not an exception. The cursor form of
 * BuildTreeOrder only gathers rows; the list form does the ordering. The functions share no
 * mutable state.
 */
#include "reports/model/ReportText.h"

#include "catalog/FieldMap.h"
#include "foundation/RecSet.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tavrell::reports {

namespace {

// The text between the first "{" at or after `from` and the first "}" after it.
QString braced(const QString& text, int from)
{
    const int open = text.indexOf(u'{', from);
    if (open < 0)
        return {};
    const int close = text.indexOf(u'}', open + 1);
    if (close < 0)
        return {};
    return text.mid(open + 1, close - open - 1);
}

// The index of the ")" that closes the "(" at `open`; -1 when it is never closed.
int closingParen(const QString& text, int open)
{
    // `open` has to point at a "(" so that the count starts at one. In "(a*(b))" the depth runs 1,
    // 2, 1, 0 and the result is 6, the outer parenthesis.
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')' && --depth == 0)
            return i;
    }
    return -1;
}

int skipBlanks(const QString& text, int i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

} // namespace

bool ParseSummaryExpr(const QString& expression, QString& field, QString& group)
{
    const bool isPercent = expression.contains(QStringLiteral("PERCENT"));
    field = braced(expression, 0);
    // Searching for the group after the comma keeps the field's own braces from being found again:
    // "SUM({a.x},{g})" gives "a.x" and "g".
    const int comma = expression.indexOf(u',');
    group = comma < 0 ? QString() : braced(expression, comma + 1);
    return isPercent;
}

bool IsSummaryExpr(const QString& expression)
{
    const QString head = expression.left(7).toUpper();
    return head.startsWith(QLatin1String("SUM")) || head == QLatin1String("PERCENT")
           || head.startsWith(QLatin1String("COUNT")) || head.startsWith(QLatin1String("SHARE"));
}

std::optional<SummaryExpr> ReadSummaryExpr(const QString& expression)
{
    const QString text = expression.trimmed();
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    // The name is everything before the first parenthesis and has to match in full, so "SUMMARY("
    // is refused here although IsSummaryExpr, a mere prefix test, accepts it.
    const QString name = text.left(open).trimmed().toUpper();
    SummaryExpr e;
    if (name == QLatin1String("SUM"))
        e.function = SummaryFunction::Sum;
    else if (name == QLatin1String("PERCENT"))
        e.function = SummaryFunction::Percent;
    else if (name == QLatin1String("COUNT"))
        e.function = SummaryFunction::Count;
    else if (name == QLatin1String("SHARE"))
        e.function = SummaryFunction::Share;
    else
        return std::nullopt;
    e.field = braced(text, int(open));
    const int comma = text.indexOf(u',');
    e.group = comma < 0 ? QString() : braced(text, comma + 1);
    // A share of no group would be a share of the grand total: that is PERCENT's, so SHARE names its group.
    if (e.field.isEmpty() || (e.function == SummaryFunction::Share && e.group.isEmpty()))
        return std::nullopt;
    return e;
}

std::optional<MathExpr> ParseMathExpr(const QString& expression)
{
    MathExpr m;
    QString body = expression;
    static const QString percent = QStringLiteral("* 100");
    // The marker counts only as the very last characters and with one blank. It is cut off first
    // because the checks below expect a body ending in ")": "(a) / (b) * 100" goes on as "(a) /
    // (b)".
    if (body.endsWith(percent)) {
        m.isPercent = true;
        body.chop(percent.size());
    }
    body = body.trimmed();
    // The first operand is the parenthesised text at the start; the operator
    // follows its closing parenthesis, so operator characters inside either
    // operand never split the expression.
    if (!body.startsWith(u'(') || !body.endsWith(u')'))
        return std::nullopt;
    const int firstEnd = closingParen(body, 0);
    if (firstEnd < 0)
        return std::nullopt;
    const int opAt = skipBlanks(body, firstEnd + 1);
    if (opAt >= body.size() || !QStringLiteral("+-*/").contains(body[opAt]))
        return std::nullopt;
    const int secondStart = skipBlanks(body, opAt + 1);
    // The second operand has to close at the last character, which refuses a third operand as in
    // "(a)+(b)+(c)".
    if (secondStart >= body.size() || body[secondStart] != u'(' || closingParen(body, secondStart) != body.size() - 1)
        return std::nullopt;
    // For "(a+b) / (c)", 11 characters long, firstEnd is 4, opAt 6 and secondStart 8, giving
    // "a+b", "/" and "c".
    m.first = body.mid(1, firstEnd - 1);
    m.op = body[opAt];
    m.second = body.mid(secondStart + 1, body.size() - secondStart - 2);
    return m;
}

SqlCondition BuildIDInList(const QList<qint32>& ids, const QString& alias, const QString& field)
{
    if (ids.isEmpty())
        return {QStringLiteral("1 = 0"), {}};
    SqlCondition c;
    // Alias and field enter the SQL as they stand; only the ids are bound, one placeholder each,
    // so the marks stay in step with params.
    c.sql = alias + u'.' + (field.isEmpty() ? QStringLiteral("id") : field) + QStringLiteral(" IN (")
            + QStringList(ids.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    c.params.reserve(ids.size());
    for (qint32 id : ids)
        c.params.append(id);
    return c;
}

void SplitTableField(const QString& reference, QString& field, QString& alias)
{
    const int dot = reference.indexOf(u'.');
    if (dot < 0) {
        field = alias = reference;
        return;
    }
    // "a.b.c" gives alias "a" and field "b.c". The alias is written first, so `field` may be the
    // same string object as `reference`, but `alias` may not.
    alias = reference.left(dot);
    field = reference.mid(dot + 1);
}

QString RemoveSpaces(const QString& text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

qint32 InchesToTwips(double inches)
{
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const double twips = std::nearbyint(inches * 1440.0);
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    // Clamping cannot bring a NaN into range, and casting a NaN or an out-of-range double to an
    // integer is undefined, so both are handled before the cast.
    if (std::isnan(twips))
        return 0;
    return qint32(std::clamp(twips, lowest, highest));
}

double TwipsToInches(qint32 twips)
{
    return twips / 1440.0;
}

void CopyFieldMap(catalog::FieldMap& target, const catalog::FieldMap& source)
{
    target.setTableAlias(source.TableAlias());
    target.TableName = source.TableName;
    target.TableDesc = source.TableDesc;
    target.SubType = source.SubType;
    target.RecordType = source.RecordType;
    target.Filter = source.Filter;
    // Fields are numbered from 1. They come last, so when a name clash raises CatalogError the
    // target already holds the attributes copied above.
    for (int i = 1; i <= source.ItemCount(); ++i)
        target.AddFieldReference(source.GetField(i));
}

QList<qint32> BuildTreeOrder(const QList<PlanRow>& rows)
{
    const int n = int(rows.size());
    QHash<qint32, QList<int>> children;  // parent id -> row positions
    QHash<qint32, int> present;
    children.reserve(n);
    present.reserve(n);
    for (int i = 0; i < n; ++i) {
        children[rows[i].parent].append(i);
        present.insert(rows[i].id, i);
    }
    // Earlier start first; a row without a start after the dated ones; ties keep the given order.
    const auto earlier = [&rows](int a, int b) {
        const QDateTime& x = rows[a].start;
        const QDateTime& y = rows[b].start;
        if (x.isValid() != y.isValid())
            return x.isValid();
        return x.isValid() && x < y;
    };
    for (QList<int>& siblings : children)
        std::stable_sort(siblings.begin(), siblings.end(), earlier);

    QList<qint32> order;
    order.reserve(n);
    // Indexed by row position, not id. A parent loop leads back to a placed row, and repeated ids
    // can put a row on the stack twice; the flag lets each row into the order once.
    std::vector<bool> placed(std::size_t(n), false);
    std::vector<int> stack;
    const auto placeSubtree = [&](int root) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            if (placed[std::size_t(i)])
                continue;
            placed[std::size_t(i)] = true;
            order.append(rows[i].id);
            const auto it = children.constFind(rows[i].id);
            if (it == children.constEnd())
                continue;
            // The stack gives back the last push first, so siblings go on in reverse: of children
            // starting in January and March, March is pushed first and January's whole subtree
            // comes out before it.
            for (auto child = it->crbegin(); child != it->crend(); ++child)
                if (!placed[std::size_t(*child)])
                    stack.push_back(*child);
        }
    };
    const auto placeAll = [&](const QList<int>& roots) {
        for (int i : roots)
            if (!placed[std::size_t(i)])
                placeSubtree(i);
    };

    placeAll(children.value(0));
    if (order.size() < n) {
        QList<int> orphans, looped;
        for (int i = 0; i < n; ++i) {
            if (placed[std::size_t(i)])
                continue;
            (present.contains(rows[i].parent) ? looped : orphans).append(i);
        }
        std::stable_sort(orphans.begin(), orphans.end(), earlier);
        std::stable_sort(looped.begin(), looped.end(), earlier);
        // `looped` holds every unplaced row whose parent exists, including rows below an orphan.
        // With 5 under a missing 99 and 6 under 5, placing orphan 5 first also places 6, which is
        // then skipped among the looped.
        placeAll(orphans);
        placeAll(looped);
    }
    return order;
}

QList<qint32> BuildTreeOrder(RecSet& rows, const QString& parentColumn)
{
    QList<PlanRow> plan;
    // The cursor is left at its end. A null parent converts to 0, making the row top-level, and a
    // null start to an invalid date, which sorts last.
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext())
        plan.append({rows.Cols(QStringLiteral("id")).toInt(), rows.Cols(QStringLiteral("startd")).toDateTime(),
                     rows.Cols(parentColumn).toInt()});
    return BuildTreeOrder(plan);
}

} // namespace tavrell::reports
