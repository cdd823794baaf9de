#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace tavrell {

/// A search condition in the form the callers of `RecSet::FindFirst` write:
/// "id = 12", "section = 'Reports' AND userid = 3", "name LIKE 'Sm*'".
/// It is parsed once and evaluated against a row with typed values, so that
/// no part of it ever becomes SQL text.
///
/// Understood: = <> != < > <= >=, [NOT] LIKE (with * ? or % _), IS [NOT] NULL,
/// [NOT] IN (...), BETWEEN ... AND ..., AND, OR, NOT and parentheses; operands
/// are column names (bare, [bracketed] or "quoted", with an optional table
/// prefix), numbers, 'texts' with doubled apostrophes, TRUE, FALSE, NULL,
/// #dates# and CDATE('date').
class Criteria {
public:
    /// Throws DbError (Kind::Other) for a text it cannot read.
    static Criteria parse(const QString& text);

    using ValueOf = std::function<QVariant(const QString& column)>;
    /// True when the row whose columns `valueOf` gives matches. Text compares
    /// without regard to case; Null matches nothing but IS NULL.
    bool matches(const ValueOf& valueOf) const;

    /// Compares two values as the criteria do: -2 when they cannot be compared
    /// (a Null), else -1, 0 or 1.
    static int compare(const QVariant& a, const QVariant& b);

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

} // namespace tavrell
