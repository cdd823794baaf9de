/*
 * Turns the choices made for a report control into its stored pair of texts and reads such a pair
 * back. `buildExpression` and `readExpression` mirror each other, so a change to the wording in
 * one has to be made in the other. `regroupedSummary` and `mathWithRenamedOperands` rewrite stored
 * texts when a grouping or a control's description changes, reusing that pair where plain text
 * replacement is not enough. The chart functions at the end derive titles from the same
 * descriptions, telling summaries by how these begin.
 */
#include "reports/designer/ControlExpressions.h"

#include "reports/model/ReportText.h"

namespace tavrell::reports::design {

namespace {

// Written into descriptions and searched for when they are read back, with letter case and spaces
// counting. Texts already stored stop being recognised if one of these changes.
const QString SumPrefix = QStringLiteral("Sum of ");
const QString PercentPrefix = QStringLiteral("Percent of ");
const QString CountPrefix = QStringLiteral("Count of ");
const QString WithinMarker = QStringLiteral(" Within ");
const QString GraphPrefix = QStringLiteral("Graph of ");
const QString PercentMark = QStringLiteral("* 100");

/// "alias.field" split at the first period; a text without one is a bare
/// field name.
void splitReference(const QString& reference, ExpressionChoice& choice)
{
    const qsizetype dot = reference.indexOf(u'.');
    if (dot < 0) {
        choice.field = reference;
        return;
    }
    choice.alias = reference.left(dot);
    choice.field = reference.mid(dot + 1);
}

// The operands are put in parentheses and the percent mark follows the last one without a space:
// Sales, Cost and "/" as a percentage give "(Sales) / (Cost)* 100".
QString math(const ExpressionChoice& c)
{
    QString text = QStringLiteral("(") + c.first + QStringLiteral(") ") + c.op + QStringLiteral(" (") + c.second + u')';
    if (c.asPercent)
        text += PercentMark;
    return text;
}

} // namespace

ControlExpression buildExpression(ReportControlKind kind, const ExpressionChoice& c)
{
    const QString reference = c.alias + u'.' + c.field;
    switch (kind) {
    case ReportControlKind::Label:
    case ReportControlKind::Picture:
        return {c.text, c.text};
    case ReportControlKind::DataField:
    case ReportControlKind::Section:
        return {reference, c.description};
    case ReportControlKind::Chart:
        return {c.text, GraphPrefix + c.description};
    case ReportControlKind::Summary: {
        // Tested first because a share needs all three flags; without `withinGroup` a grouped
        // percentage falls through to PERCENT below. For field o.Amount and grouping o.Region the
        // texts are "SHARE({o.Amount},{o.Region})" and "Percent of Amount Within Region".
        if (c.percent && c.perGroup && c.withinGroup)
            return {QStringLiteral("SHARE({") + reference + QStringLiteral("},{") + c.groupingData + QStringLiteral("})"),
                    PercentPrefix + c.description + WithinMarker + c.groupingDesc};
        const QString function = c.count ? QStringLiteral("COUNT({")
                               : c.percent ? QStringLiteral("PERCENT({") : QStringLiteral("SUM({");
        const QString prefix = c.count ? CountPrefix : c.percent ? PercentPrefix : SumPrefix;
        if (c.perGroup)
            return {function + reference + QStringLiteral("},{") + c.groupingData + QStringLiteral("})"),
                    prefix + c.description + QStringLiteral(" By ") + c.groupingDesc};
        return {function + reference + QStringLiteral("})"), prefix + c.description};
    }
    case ReportControlKind::ReportField:
        return {c.field, c.description};
    case ReportControlKind::MathResult: {
        const QString text = math(c);
        return {text, text};
    }
    default:
        return {};
    }
}

ExpressionChoice readExpression(ReportControlKind kind, const QString& data, const QString& dataDesc)
{
    ExpressionChoice c;
    switch (kind) {
    case ReportControlKind::Label:
        c.text = data;
        break;
    case ReportControlKind::Picture:
        if (data != QLatin1String("{None}"))
            c.text = data;
        break;
    case ReportControlKind::DataField:
    case ReportControlKind::Section:
        // A text without a period is no field reference, so alias, field and description all stay
        // empty.
        if (data.contains(u'.')) {
            splitReference(data, c);
            c.description = dataDesc;
        }
        break;
    case ReportControlKind::ReportField:
        if (dataDesc != QLatin1String("Unselected") && !data.isEmpty()) {
            c.field = data;
            c.description = dataDesc;
        }
        break;
    case ReportControlKind::Chart:
        c.text = data;
        if (dataDesc != QLatin1String("{None}"))
            c.description = dataDesc.startsWith(GraphPrefix) ? dataDesc.mid(GraphPrefix.size()) : dataDesc;
        break;
    case ReportControlKind::Summary: {
        if (dataDesc == QLatin1String("Unselected") || dataDesc.isEmpty())
            break;
        QString reference;
        QString grouping;
        ParseSummaryExpr(data, reference, grouping);
        splitReference(reference, c);
        // Tells a share from a plain percentage, which the start of the description cannot, as
        // both begin with "Percent of ". When nothing can be read here, the grouping found by
        // `ParseSummaryExpr` stays in use.
        const std::optional<SummaryExpr> read = ReadSummaryExpr(data);
        c.count = dataDesc.startsWith(CountPrefix);
        // Percentage is what remains: a description that starts with neither the Sum nor the Count
        // prefix is read as one.
        c.percent = !dataDesc.startsWith(SumPrefix) && !c.count;
        c.withinGroup = c.percent && read && read->function == SummaryFunction::Share;
        if (read)
            grouping = read->group;
        const qsizetype prefix = c.count ? CountPrefix.size() : c.percent ? PercentPrefix.size() : SumPrefix.size();
        // The grouping follows " Within " (a share of it), else the first "By ", or in older texts the first "For ".
        qsizetype marker = c.withinGroup ? dataDesc.indexOf(WithinMarker) + 1 : -1;
        qsizetype markerLength = WithinMarker.size() - 1;
        if (marker <= 0) {
            marker = dataDesc.indexOf(QLatin1String("By "));
            markerLength = 3;
        }
        if (marker < 0) {
            marker = dataDesc.indexOf(QLatin1String("For "));
            markerLength = 4;
        }
        if (marker >= 0) {
            c.perGroup = true;
            c.groupingDesc = dataDesc.mid(marker + markerLength);
            c.groupingData = grouping;
            // The 1 taken off is the space before the marker. In "Sum of Amount By Region" the
            // prefix is 7 long and the marker at 14, so 6 characters, "Amount", are kept and the
            // grouping starts at 17. The lower bound of 0 matters because `mid` takes a length of
            // -1 as everything to the end.
            c.description = dataDesc.mid(prefix, std::max<qsizetype>(0, marker - prefix - 1));
        } else {
            c.description = dataDesc.mid(prefix);
        }
        break;
    }
    case ReportControlKind::MathResult:
        if (const std::optional<MathExpr> parsed = ParseMathExpr(data)) {
            c.first = parsed->first;
            c.second = parsed->second;
            c.op = QString(parsed->op);
            c.asPercent = parsed->isPercent;
        }
        break;
    default:
        break;
    }
    return c;
}

std::optional<ControlExpression> regroupedSummary(const QString& data, const QString& dataDesc, const Grouping& from,
                                                  const Grouping& to)
{
    const std::optional<SummaryExpr> read = ReadSummaryExpr(data);
    if (!read || read->group.isEmpty() || read->group.compare(from.data, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The function and field stay exactly as stored; only the braces of the grouping change.
    const qsizetype open = data.indexOf(u'{', data.indexOf(u','));
    const qsizetype close = data.indexOf(u'}', open);
    if (open < 0 || close < 0)
        return std::nullopt;
    // Keeps everything up to the second opening brace and from its closing brace on:
    // "SUM({o.Amount},{o.Region})" regrouped to o.City becomes "SUM({o.Amount},{o.City})".
    ControlExpression regrouped{data.left(open + 1) + to.data + data.mid(close), dataDesc};
    // The group's description ends the summary's; found there, the field's
    // description before it stays whole even when it holds a "By " itself.
    for (const QString& marker : {QStringLiteral(" By "), QStringLiteral(" For "), WithinMarker}) {
        if (!from.desc.isEmpty() && dataDesc.endsWith(marker + from.desc)) {
            // An older " For " is written back as " By ", while " Within " is kept because it
            // marks a share.
            const QString written = marker == WithinMarker ? marker : QStringLiteral(" By ");
            regrouped.dataDesc = dataDesc.chopped(marker.size() + from.desc.size()) + written + to.desc;
            return regrouped;
        }
    }
    // Reached when the description does not end with the old group's text, for instance because
    // that is empty. Only the rebuilt description is used; the expression stays the one edited
    // above. Without a grouping in the description, it is left as it was.
    ExpressionChoice choice = readExpression(ReportControlKind::Summary, data, dataDesc);
    if (choice.perGroup) {
        choice.groupingDesc = to.desc;
        regrouped.dataDesc = buildExpression(ReportControlKind::Summary, choice).dataDesc;
    }
    return regrouped;
}

std::optional<ControlExpression> mathWithRenamedOperands(const QString& data,
                                                         const QList<std::pair<QString, QString>>& renamed)
{
    ExpressionChoice choice = readExpression(ReportControlKind::MathResult, data, data);
    if (choice.op.isEmpty())
        return std::nullopt;
    bool changed = false;
    for (QString* operand : {&choice.first, &choice.second})
        for (const auto& [from, to] : renamed)
            if (operand->compare(from, Qt::CaseInsensitive) == 0) {
                *operand = to;
                changed = true;
                // Each operand is renamed at most once, by the first pair that matches. With the
                // pairs A to B and B to A, "(A) + (B)" becomes "(B) + (A)" instead of being
                // renamed back.
                break;
            }
    if (!changed)
        return std::nullopt;
    return buildExpression(ReportControlKind::MathResult, choice);
}

bool offeredAsChartField(const QString& description)
{
    return !description.startsWith(QLatin1String("Percent")) && !description.startsWith(CountPrefix);
}

bool isSummaryChartField(const QString& description)
{
    return description.startsWith(QLatin1String("Sum"));
}

// An empty reference or an unset `describe` gives an empty title.
static QString describeReference(const QString& reference, const DescribeField& describe)
{
    if (reference.isEmpty())
        return {};
    QString field;
    QString alias;
    SplitTableField(reference, field, alias);
    return describe ? describe(alias, field) : QString();
}

void chartFieldTitles(ChartTitles& titles, const QString& description, const QString& data,
                      const DescribeField& describe)
{
    // A summary's expression holds both field and grouping, so "Sum of Amount By Region" fills
    // top, left and bottom at once. A data field sets only the left title; its top and bottom come
    // from `legendFieldTitles`.
    if (isSummaryChartField(description)) {
        titles[TopTitle] = description;
        QString field;
        QString grouping;
        ParseSummaryExpr(data, field, grouping);
        titles[LeftTitle] = describeReference(field, describe);
        if (!grouping.isEmpty())
            titles[BottomTitle] = describeReference(grouping, describe);
        return;
    }
    titles[LeftTitle] = describeReference(data, describe);
}

void legendFieldTitles(ChartTitles& titles, const QString& chartDescription, const QString& legendDescription)
{
    titles[BottomTitle] = legendDescription;
    // A summary keeps the top title `chartFieldTitles` gave it, as its description may already
    // name a grouping.
    if (!isSummaryChartField(chartDescription))
        titles[TopTitle] = chartDescription + QStringLiteral(" By ") + legendDescription;
}

} // namespace tavrell::reports::design
