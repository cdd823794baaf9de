/*
 * Refuses texts that cannot be stored, with an error naming the column where the SQL shows one,
 * and shortens texts without splitting a character. Each text is tested by itself first, so only a
 * refused one costs a look at the SQL. Its column then comes from the BoundColumns plan or,
 * failing that, from the name written before its mark.
 */
#include "foundation/StorableText.h"

#include "foundation/BoundColumns.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace tavrell {

namespace {

// The positions of the `?` marks of `sql` outside quoted texts and names.
QList<qsizetype> markPositions(const QString& sql)
{
    QList<qsizetype> marks;
    // A doubled quote closes and reopens the text, so `'it''s ?'` stays quoted to its end. In `a =
    // '?' AND b = ?` only the mark at position 16 counts.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'?') {
            marks << i;
        }
    }
    return marks;
}

QString bareName(QString name)
{
    name.remove(u'"');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.mid(dot + 1) : name;
}

// "name = ?", "name <> ?", "name LIKE ?": the name before the comparison.
QString comparedColumn(const QString& sql, qsizetype at)
{
    // Anchored at the mark, so only the comparison right before it counts. A `lower(` may stand
    // between: `t."Name" = lower(?` gives Name.
    static const QRegularExpression before(
        QStringLiteral("([\\w.\"]+)\\s*(?:=|<>|!=|<=|>=|<|>|\\bLIKE|\\bILIKE)\\s*(?:lower\\s*\\(\\s*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = before.match(QStringView(sql).left(at));
    if (!m.hasMatch())
        return {};
    const QString name = bareName(m.captured(1));
    // A name starting with a digit is a number, as in `1 = ?`, not a column.
    return !name.isEmpty() && !name.front().isDigit() ? name : QString();
}

} // namespace

QString StorableText::boundColumn(const QString& sql, qsizetype index, const Schema& schema)
{
    const BoundColumns plan = BoundColumns::plan(schema, sql);
    if (index >= 0 && index < plan.columns.size() && plan.columns.at(index))
        return plan.columns.at(index)->name;
    // Reached when the plan gives the mark no column. An index beyond the marks yields an empty
    // name.
    const QList<qsizetype> marks = markPositions(sql);
    if (index < 0 || index >= marks.size())
        return {};
    return comparedColumn(sql, marks.at(index));
}

void StorableText::checkValue(const QVariant& value, const QString& column)
{
    if (value.typeId() != QMetaType::QString)
        return;
    // The field's name goes into the message only when there is one: a bulk
    // load checks every value it writes.
    const QString& text = *static_cast<const QString*>(value.constData());
    if (SqlDialect::plainText(text) || SqlDialect::unstorableText(text, {}).isEmpty())
        return;
    throw DbError(DbError::Kind::TypeMismatch, SqlDialect::unstorableText(text, QStringLiteral("The field %1").arg(column)));
}

void StorableText::check(const QString& sql, const QVariantList& params, const Schema& schema)
{
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        if (SqlDialect::unstorableText(text, {}).isEmpty())
            continue;
        // Planned only now: the usual write has nothing to refuse.
        const QString column = boundColumn(sql, i, schema);
        // Counted from 1 for the reader: index 2 is reported as Value 3.
        const QString what = column.isEmpty() ? QStringLiteral("Value %1 of the statement").arg(i + 1)
                                              : QStringLiteral("The field %1").arg(column);
        throw DbError(DbError::Kind::TypeMismatch, SqlDialect::unstorableText(text, what), sql);
    }
}

// A size of 0 or less sets no limit. "ab" followed by an emoji of two units, cut to 3, becomes
// "ab": position 3 is inside the emoji, so the end moves back to 2. A first grapheme longer than
// `size` leaves the text empty.
bool StorableText::cutToSize(QString& value, int size)
{
    if (size <= 0 || value.size() <= size)
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
    qsizetype end = size;
    if (graphemes.isValid()) {
        graphemes.setPosition(size);
        if (!graphemes.isAtBoundary())
            end = qMax<qsizetype>(0, graphemes.toPreviousBoundary());
    }
    // Whatever the boundaries said, a character is never cut in two.
    if (end > 0 && value.at(end - 1).isHighSurrogate())
        --end;
    value.truncate(end);
    return true;
}

} // namespace tavrell
