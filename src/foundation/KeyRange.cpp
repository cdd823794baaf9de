/*
 * Rewrites INSERT statements so that new rows take their keys from this database's own range.
 * keyedInsert splits the statement with a regular expression, returns an empty string where it
 * cannot or need not act, and otherwise puts the key column first and fills it from nextKeySelect.
 * A single row gets a subquery among its values; several rows are numbered over their wrapped
 * source. The key is worked out by the SQL when the statement runs, not while the text is built.
 */
#include "foundation/KeyRange.h"

#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QRegularExpression>

namespace tavrell {

namespace {

/// Where the values group that opens at `open` closes, quotes skipped; -1 when it does not.
qsizetype closingParen(const QString& text, qsizetype open)
{
    // A doubled quote inside a text closes it and at once reopens it, so the parenthesis in
    // 'it''s)' is still skipped.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i;
    }
    return -1;
}

QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'`' || name.front() == u'['))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

QString KeyRange::nextKeySelect(const QString& table, const QString& key)
{
    const QString t = table.toLower();
    const QString k = SqlDialect::identifier(key);
    // Keys outside the range are ignored, and a range without rows counts as key_start - 1. With a
    // range of 1000 to 1999, a highest row of 1004 and a last_key of 1007 give 1008; with neither,
    // the result is 1000.
    return QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(%2) FROM %1 WHERE %2 BETWEEN r.key_start AND r.key_end), "
                          "r.key_start - 1), COALESCE((SELECT last_key FROM sync_keys WHERE s_table = '%1'), 0)) + 1 "
                          "AS n, r.key_end AS e FROM sync_replica r")
        .arg(t, k);
}

QString KeyRange::exhaustedText()
{
    return QStringLiteral("This database has no record numbers left for new records.  Ask for a new replica of the "
                          "main database.");
}

QString KeyRange::keyedInsert(const QString& sql, const Schema& schema, const KeyRange& range)
{
    static const QRegularExpression insert(
        QStringLiteral(R"(^\s*(INSERT(?:\s+OR\s+\w+)?\s+INTO)\s+("?)(\w+)\2\s*(?:\(([^()]*)\))?\s*(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = insert.match(sql);
    if (!m.hasMatch() || !range.covers(m.captured(3)))
        return {};
    const TableDef* t = schema.table(m.captured(3));
    if (!t || !t->autoKey())
        return {};
    const QString head = m.captured(1) + u' ' + t->name.toLower();
    const QString key = SqlDialect::identifier(t->key);
    const QString columns = m.captured(4);
    const QString body = m.captured(5).trimmed();
    // A value past the range's end is no integer: the key column refuses it.
    const QString oneKey =
        QStringLiteral("(SELECT CASE WHEN n <= e THEN n ELSE 'no keys left' END FROM (%1))").arg(nextKeySelect(t->name, t->key));

    if (!m.hasCaptured(4) || columns.trimmed().isEmpty()) {
        static const QRegularExpression defaults(QStringLiteral(R"(^DEFAULT\s+VALUES\b(.*)$)"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch d = defaults.match(body);
        if (!d.hasMatch())
            return {};  // every column by position, the key among them
        return QStringLiteral("%1 (%2) VALUES (%3)%4").arg(head, key, oneKey, d.captured(1));
    }
    // A statement that names the key itself keeps its own value; "ID" and [id] both count as id.
    for (const QString& c : columns.split(u','))
        if (unquoted(c).compare(t->key, Qt::CaseInsensitive) == 0)
            return {};
    static const QRegularExpression clause(QStringLiteral(R"(\b(ON\s+CONFLICT|RETURNING)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (body.startsWith(QLatin1String("VALUES"), Qt::CaseInsensitive)) {
        const qsizetype open = body.indexOf(u'(');
        const qsizetype close = open < 0 ? -1 : closingParen(body, open);
        if (close < 0)
            return {};
        const QString rest = body.mid(close + 1);
        // The key goes in front of both the columns and the values and brings no placeholder, so
        // bound values keep their order. What follows the row, such as RETURNING, stays at the
        // end.
        if (!rest.trimmed().startsWith(u','))
            return QStringLiteral("%1 (%2, %3) VALUES (%4, %5)%6")
                .arg(head, key, columns, oneKey, body.mid(open + 1, close - open - 1), rest);
        // Several rows become a subquery below, where a trailing ON CONFLICT or RETURNING cannot
        // stand. Each row is checked against the end: from 1998 with an end of 1999, the third row
        // gets the text instead of a key.
        if (clause.match(rest).hasMatch())
            return {};
    } else if (clause.match(body).hasMatch()) {
        return {};
    }
    // Several rows: numbered in the order they come, from the next key on.
    return QStringLiteral("%1 (%2, %3) SELECT CASE WHEN b.n - 1 + row_number() OVER () <= b.e "
                          "THEN b.n - 1 + row_number() OVER () ELSE 'no keys left' END, q.* FROM (%4) q, (%5) b")
        .arg(head, key, columns, body, nextKeySelect(t->name, t->key));
}

} // namespace tavrell
