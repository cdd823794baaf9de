#pragma once

#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace tavrell::reports::design {

/// The two texts every report control carries: `data`, which the report
/// engine evaluates, and `dataDesc`, what the canvas shows and what finds
/// the field again when the control is edited.
struct ControlExpression {
    QString data;
    QString dataDesc;
    friend bool operator==(const ControlExpression&, const ControlExpression&) = default;
};

/// What the control properties dialog chose for one control: the parts the
/// two texts are built from and read back into.
struct ExpressionChoice {
    QString alias;         ///< table alias of the chosen field group
    QString field;         ///< the chosen field's name
    QString description;   ///< the chosen field's description
    QString text;          ///< a label's text, a picture's path, a chart's data
    // A summary.
    bool percent = false;   ///< Percentage rather than Sum
    bool count = false;     ///< Count (the lines with a value) rather than Sum
    bool perGroup = false;  ///< per grouping rather than of the grand total
    bool withinGroup = false; ///< with `percent` and `perGroup`: each line's share of its grouping's total
    QString groupingData;   ///< "grouping.alias.field" of the chosen grouping
    QString groupingDesc;
    // A math result.
    QString first;
    QString second;
    QString op;             ///< "+", "-", "*" or "/"
    bool asPercent = false;
    friend bool operator==(const ExpressionChoice&, const ExpressionChoice&) = default;
};

/// The texts a control of `kind` stores for a choice. Kinds without texts
/// of their own (lines, several controls) give two empty texts.
ControlExpression buildExpression(ReportControlKind kind, const ExpressionChoice& choice);

/// The choice a stored pair of texts stands for; the inverse of
/// buildExpression for every text it writes. A summary's Sum, Count or
/// Percentage (of the grand total, or "Within" a grouping) and its grouping
/// come from the description (where an older "For" reads as
/// "By"); its field from `data`. The placeholders "Unbound", "Unselected" and
/// "{None}" read as no choice. A math text of another form reads as no
/// operands.
ExpressionChoice readExpression(ReportControlKind kind, const QString& data, const QString& dataDesc);

/// A group's grouping field as its summaries name it: "alias.field" and
/// the field's description.
struct Grouping {
    QString data;
    QString desc;
};

/// The texts of a summary once its group breaks on `to` instead of `from`:
/// the grouping of the expression and the " By ..." (or " Within ...") of
/// the description, as the designer writes them; nullopt for a summary of
/// another grouping or of the whole report.
std::optional<ControlExpression> regroupedSummary(const QString& data, const QString& dataDesc, const Grouping& from,
                                                  const Grouping& to);

/// A math result names its operands by the descriptions of their controls.
/// Its texts once controls were renamed (each pair an old description and
/// the new one; letters compared without case, as a run finds its
/// operands): each operand that names a renamed control takes the new
/// description. nullopt when the result names none of them.
std::optional<ControlExpression> mathWithRenamedOperands(const QString& data,
                                                         const QList<std::pair<QString, QString>>& renamed);

// ---- charts ------------------------------------------------------------------------------------

/// A chart's four titles: 0 left, 1 right, 2 top, 3 bottom.
using ChartTitles = std::array<QString, 4>;
inline constexpr int LeftTitle = 0;
inline constexpr int RightTitle = 1;
inline constexpr int TopTitle = 2;
inline constexpr int BottomTitle = 3;

/// The description of a field given as table alias and field name; empty
/// when the catalogue does not know it.
using DescribeField = std::function<QString(const QString& alias, const QString& field)>;

/// Whether a control of this description may be charted: percentages are not.
bool offeredAsChartField(const QString& description);
/// Whether a chart field of this description is a summary (it brings its own
/// grouping, so the chart takes no legend field).
bool isSummaryChartField(const QString& description);
/// The titles after the field to chart was chosen: a summary puts its own
/// description on top, its field's on the left and, when it is grouped, the
/// grouping field's at the bottom (else the bottom stays); a data field puts
/// its description on the left.
void chartFieldTitles(ChartTitles& titles, const QString& description, const QString& data,
                      const DescribeField& describe);
/// The titles after the legend field was chosen: its description at the
/// bottom, and for a data field "X By L" on top.
void legendFieldTitles(ChartTitles& titles, const QString& chartDescription, const QString& legendDescription);

} // namespace tavrell::reports::design
