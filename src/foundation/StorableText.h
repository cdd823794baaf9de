#pragma once

#include <QString>
#include <QVariantList>

namespace tavrell {

class Schema;

/// The one check every write of the data layer makes on its texts before they
/// are bound (the cursor's insert and update, `DBase::Execute`, the bulk
/// insert): a text neither engine can store as it was typed (a NUL character,
/// an unpaired surrogate) is refused in words rather than changed or passed
/// on to the engine, whose own message means nothing to a user.
namespace StorableText {

/// Throws DbError (TypeMismatch) for the first text among `params` that
/// cannot be stored; the message names the column the value goes to, as far
/// as `sql` shows it (see `boundColumn`). Values of other types pass.
void check(const QString& sql, const QVariantList& params, const Schema& schema);

/// Throws DbError (TypeMismatch) when `value` is a text that cannot be stored
/// in `column`; the message names the column.
void checkValue(const QVariant& value, const QString& column);

/// The column the bound value at `index` (counted from 0) of `sql` is
/// written to (a column of `schema` an INSERT's list or an UPDATE's SET
/// names, as `BoundColumns` plans it) or compared with (the name before
/// "= ?" and the other comparisons). Empty when the text does not show it.
QString boundColumn(const QString& sql, qsizetype index, const Schema& schema);

/// Cuts `value` to at most `size` UTF-16 units (as the program's text boxes
/// and the columns count them), at the end of a whole character: never
/// inside a pair of surrogates, nor inside a grapheme (a letter with its
/// accents, an emoji with its modifiers). True when something was cut.
bool cutToSize(QString& value, int size);

} // namespace StorableText

} // namespace tavrell
