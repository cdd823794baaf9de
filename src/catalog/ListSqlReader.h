#pragma once

#include "foundation/Kinds.h"

#include <QList>
#include <QString>

namespace tavrell::catalog {

/// One condition as a stored list text holds it, split into its parts.
struct StoredCondition {
    QString qualifier;   ///< the table qualifier before the "."
    QString fieldName;
    QString op;          ///< "NOT LIKE" and "IS NOT" kept whole
    QString valueText;   ///< the rest up to the closing parenthesis, trimmed
    QString binding;     ///< "And", "Or"; empty for the first
    QString text;        ///< the whole condition without its outer parentheses
};

struct StoredSortItem {
    QString qualifier;
    QString fieldName;
    bool descending = false;
};

/// The parts of a stored list text (column sql of lists): its conditions in
/// order and its sort items. `complete` is false when a condition could not
/// be read (no "table.field" in it): then no condition counts.
struct StoredListSql {
    QList<StoredCondition> conditions;
    QList<StoredSortItem> sort;
    bool complete = true;
    /// The kind of file row named in the FROM part ("intype = n"); Contact when none is named.
    RecordKind recordKind = RecordKind::Contact;
};

/// The kind of records a stored list text queries, read from its head and
/// FROM part with quoted literals skipped, so that no value of a condition
/// is taken for a table or a file kind.
struct StoredListHead {
    QString head;        ///< the text before WHERE, each quoted literal emptied, in lower case
    /// The kind of file row right after WHERE ("intype = n"); Contact when none is named.
    RecordKind recordKind = RecordKind::Contact;
};
StoredListHead ReadListHead(const QString& sql);

/// One part of a stored choice condition: "q.f LIKE '*choice*'" or "q.f NOT LIKE '*choice*'".
struct StoredChoicePart {
    bool negated = false;
    QString literal;     ///< the quoted value read back, quotes single again
};
/// The parts of a stored choice condition and the word that joins them
/// ("AND", "OR"; empty for one part), read with a tokenizer that keeps
/// quoted literals whole. False when the text is not such a condition.
bool ReadChoiceParts(const QString& text, QList<StoredChoicePart>* parts, QString* joiner);

/// Reads a stored list text, the older forms included: a text cut at ";" or
/// at "union all", unaliased heads, values holding quotes, parentheses and
/// the words of the query, CDATE calls, two-word operators.
StoredListSql ReadListSql(const QString& sql);

} // namespace tavrell::catalog
