#pragma once

#include "foundation/CodeLists.h"

#include <QString>
#include <QVariant>

namespace tavrell {
class RecSet;
}
namespace tavrell::records {

/// How the record views' fields move to and from a row: the column kinds a
/// box holds (numbers as their text, dates as a QDateTime or Null, flags,
/// codes of a code list). Shared by the product and account bindings, so a
/// box reads and writes the same way on every record view.
namespace rowvalues {

/// A number box's text into the column's own exact type (`Price`,
/// `Currency`, whole numbers, doubles); what is not a number is 0.
void setNumber(RecSet& rs, const QString& column, const QString& text);
/// A column's value as a number box shows it: the plain number, full value;
/// Null reads as "0".
QString numberText(const RecSet& rs, const QString& column);
/// A date box's value as stored: a valid date-time, else Null.
QVariant dateValue(const QVariant& boxValue);
void setDate(RecSet& rs, const QString& column, const QVariant& boxValue);
QVariant dateOf(const RecSet& rs, const QString& column);
/// A Boolean column; Null is unticked.
bool flagOf(const RecSet& rs, const QString& column);

} // namespace rowvalues
} // namespace tavrell::records
