#pragma once

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace tavrell::catalog {
class FieldMap;
}
namespace tavrell {
class RecSet;
} // namespace tavrell

namespace tavrell::reports {

// The short texts report definitions keep (field references, summary and
// math expressions), the id lists of report queries, and the small routines
// the designer, the renderer and the plan reports share. None of them shows
// anything.

/// Reads a summary expression, "SUM({alias.field})", "SUM({alias.field},{group})",
/// or the same with PERCENT: `field` receives the first braced text, `group`
/// the first braced text after the first comma (empty without a comma).
/// Returns true for a PERCENT form.
bool ParseSummaryExpr(const QString& expression, QString& field, QString& group);

/// True when the expression begins with SUM, PERCENT, COUNT or SHARE, in any capitals.
bool IsSummaryExpr(const QString& expression);

/// What a summary works out.
enum class SummaryFunction {
    Sum,      ///< SUM: the total of the column
    Percent,  ///< PERCENT: a share of the grand total
    Count,    ///< COUNT: the rows with a value in the column
    Share,    ///< SHARE: a share of the total of the group named (a line of its group, an inner group of it)
};

/// A summary expression read whole: "SUM({a.x})", "SUM({a.x},{g})", the same
/// with PERCENT or COUNT, and "SHARE({a.x},{g})", which always names its group.
struct SummaryExpr {
    SummaryFunction function = SummaryFunction::Sum;
    QString field;
    QString group;
};

/// Reads any summary form (function names in any capitals); nullopt for a
/// text that begins with none of them or names no field.
std::optional<SummaryExpr> ReadSummaryExpr(const QString& expression);

/// Whether the summary's value is a percentage (PERCENT, SHARE).
inline bool isPercentSummary(SummaryFunction f)
{
    return f == SummaryFunction::Percent || f == SummaryFunction::Share;
}

/// A math expression split into its parts.
struct MathExpr {
    QString first;           ///< the first operand, without its parentheses
    QString second;          ///< the second operand, without its parentheses
    QChar op;                ///< one of + - * /
    bool isPercent = false;  ///< the expression ends in "* 100"
};

/// Reads "(" first ") " op " (" second ")", optionally followed by "* 100".
/// The operator is the one between the two parenthesised operands, whatever
/// operator characters the operands hold. Returns nullopt for a text of
/// another form (no operator between two parenthesised operands); a caller
/// refuses the control with a message naming its report.
std::optional<MathExpr> ParseMathExpr(const QString& expression);

/// A condition of a query with its bound values.
struct SqlCondition {
    QString sql;
    QVariantList params;
};

/// "alias.id IN (?, ?, ...)" (or alias.field when `field` is given) with
/// the ids bound in order. Without ids the condition matches nothing.
SqlCondition BuildIDInList(const QList<qint32>& ids, const QString& alias, const QString& field = {});

/// Splits "alias.field" at the first period; without a period both parts
/// receive the whole reference.
void SplitTableField(const QString& reference, QString& field, QString& alias);

/// The text without its space characters ("Group Header 1" -> "GroupHeader1").
QString RemoveSpaces(const QString& text);

/// Inches to whole twips (1440 to the inch), a half to the even neighbour.
/// Lengths far beyond any page saturate at the 32-bit limits.
qint32 InchesToTwips(double inches);
double TwipsToInches(qint32 twips);

/// Gives `target` the alias, table name, description, sub-type, record type
/// and filter of `source` and appends source's field objects themselves
/// (shared, not duplicated), each keyed by its name. DefaultField,
/// JoinField and IsUDF are not copied. CatalogError when target already has
/// a field of one of the names.
void CopyFieldMap(catalog::FieldMap& target, const catalog::FieldMap& source);

/// One phase of a project or list plan.
struct PlanRow {
    qint32 id = 0;
    QDateTime start;      ///< an invalid date sorts after every date
    qint32 parent = 0;    ///< the parent phase; 0 for a top-level phase
};

/// The plan's ids in tree order: each phase followed by its whole subtree,
/// siblings by start date, ties in the given order. Rows whose parent is
/// missing, or whose parents form a loop, are not lost: they follow the
/// top level as top-level phases of their own (orphans first, then the
/// loops), with what hangs below them. O(n log n).
QList<qint32> BuildTreeOrder(const QList<PlanRow>& rows);

/// The same over a cursor of `reminder` rows (columns id, startd and the
/// parent column, "projpar" or "listpar"), read from its first row.
/// Throws DbError for a column the cursor does not have.
QList<qint32> BuildTreeOrder(RecSet& rows, const QString& parentColumn);

} // namespace tavrell::reports
