/*
 * Matches the placeholders of an SQL statement with the columns they are stored in, then converts
 * or refuses bound values by column type. BoundColumnPlans::of caches one plan for a statement's
 * text; plan cuts the text into tokens and follows INSERT column lists with VALUES rows and UPDATE
 * assignments; bindByColumn applies the plan to the parameters by position. A placeholder
 * elsewhere gets a null column, and its value passes unchanged unless it is a money amount in a
 * statement that names a price column. Plans point into the schema, which must outlive them.
 */
#include "foundation/BoundColumns.h"

#include "foundation/Currency.h"
#include "foundation/DbError.h"

#include <QSet>

namespace tavrell {

namespace {

/// A statement cut into words, `?`s and single punctuation; quoted texts are
/// one token each (a quoted identifier without its quotes), so that a `?`
/// inside a literal is not taken for a placeholder.
struct SqlToken {
    enum Kind { Word, Placeholder, Punct, Literal } kind;
    QString text;
};

QList<SqlToken> sqlTokens(const QString& sql)
{
    QList<SqlToken> tokens;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            // A doubled quote is skipped as a pair, so 'it''s ?' ends at its last quote and its ?
            // stays inside the literal; the pair remains doubled in the token. Without a closing
            // quote the token runs to the end of the text.
            while (j < n && !(sql.at(j) == c && (j + 1 >= n || sql.at(j + 1) != c)))
                j += sql.at(j) == c ? 2 : 1;
            const QString inside = sql.mid(i + 1, j - i - 1);
            tokens.append({c == u'"' ? SqlToken::Word : SqlToken::Literal, inside});
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype j = i;
            // Dots belong to the word, so a qualified name such as t.price is one token, and so is
            // a number such as 1.5.
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_' || sql.at(j) == u'.'))
                ++j;
            tokens.append({SqlToken::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c == u'?') {
            tokens.append({SqlToken::Placeholder, QStringLiteral("?")});
            ++i;
        } else {
            tokens.append({SqlToken::Punct, QString(c)});
            ++i;
        }
    }
    return tokens;
}

bool isSqlWord(const SqlToken& t, const char* word)
{
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool isSqlPunct(const SqlToken& t, char c) { return t.kind == SqlToken::Punct && t.text.at(0) == QLatin1Char(c); }

/// The items of a parenthesised list starting at `open` (the `(`), each as
/// its token range; `end` receives the index after the `)`.
QList<QPair<qsizetype, qsizetype>> sqlListItems(const QList<SqlToken>& tokens, qsizetype open, qsizetype* end)
{
    QList<QPair<qsizetype, qsizetype>> items;
    int depth = 0;
    qsizetype start = open + 1;
    // Only commas at depth 1 split: in (a, f(b, c)) with the opening parenthesis at token 0, the
    // items are [1, 2) and [3, 9), and end becomes 10. An empty list yields one empty range; a
    // list that never closes yields only the items already ended by a comma.
    for (qsizetype i = open; i < tokens.size(); ++i) {
        if (isSqlPunct(tokens[i], '(')) {
            ++depth;
        } else if (isSqlPunct(tokens[i], ')')) {
            if (--depth == 0) {
                items.append({start, i});
                *end = i + 1;
                return items;
            }
        } else if (depth == 1 && isSqlPunct(tokens[i], ',')) {
            items.append({start, i});
            start = i + 1;
        }
    }
    *end = tokens.size();
    return items;
}

/// The placeholders of tokens [from, to), each with its column when the range is a bare `?`.
void assignPlaceholder(const QList<SqlToken>& tokens, qsizetype from, qsizetype to, const ColumnDef* column,
            QHash<qsizetype, const ColumnDef*>& known)
{
    // In a value such as ? + 1 the parameter is an operand and not what the column receives, so
    // its column stays unknown. The key is the token index, not the placeholder's number.
    if (to - from == 1 && tokens[from].kind == SqlToken::Placeholder)
        known.insert(from, column);
}

QSet<QString> schemaPriceColumns(const Schema& schema)
{
    // Names from all tables go into one lower-case set, so a name that is a price in one table
    // counts as a price wherever it appears.
    QSet<QString> names;
    for (const TableDef& t : schema.tables())
        for (const ColumnDef& c : t.columns)
            if (c.type == ColumnType::Price)
                names.insert(c.name.toLower());
    return names;
}

QString boundKindName(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<Currency>())
        return QStringLiteral("a money amount");
    if (v.userType() == qMetaTypeId<Price>())
        return QStringLiteral("a price");
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("text");
    case QMetaType::QDate: case QMetaType::QDateTime: return QStringLiteral("a date");
    case QMetaType::Bool: return QStringLiteral("a Boolean");
    case QMetaType::QByteArray: return QStringLiteral("binary data");
    default: return QStringLiteral("a value of type %1").arg(QString::fromLatin1(v.typeName()));
    }
}

bool isBoundNumber(const QVariant& v)
{
    // Booleans are not listed, so bindByColumn refuses them for price and money columns.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void refuseBinding(const QString& what, const QString& table, const ColumnDef& column, const QString& holds,
                         const QString& sql)
{
    throw DbError(DbError::Kind::TypeMismatch,
                  QStringLiteral("Column %1.%2 holds %3; %4 cannot be stored in it.").arg(table, column.name, holds, what),
                  sql);
}

} // namespace

BoundColumns BoundColumns::plan(const Schema& schema, const QString& sql)
{
    const QSet<QString> prices = schemaPriceColumns(schema);
    BoundColumns plan;
    const QList<SqlToken> tokens = sqlTokens(sql);
    QHash<qsizetype, const ColumnDef*> known;
    // Only the part after the last dot is compared, so p.Price matches a price column named price.
    // The mark covers the whole statement and matters for placeholders whose column stays unknown.
    for (const SqlToken& t : tokens)
        if (t.kind == SqlToken::Word && prices.contains(t.text.section(u'.', -1).toLower()))
            plan.besidePrices = true;

    qsizetype at = 0;
    const auto tableAt = [&](qsizetype i) -> const TableDef* {
        return i < tokens.size() && tokens[i].kind == SqlToken::Word ? schema.table(tokens[i].text) : nullptr;
    };
    if (!tokens.isEmpty() && isSqlWord(tokens[0], "INSERT")) {
        // Skipping to INTO admits forms such as INSERT OR REPLACE INTO. If INTO is missing, the
        // index runs past the end and tableAt answers null.
        while (at < tokens.size() && !isSqlWord(tokens[at], "INTO"))
            ++at;
        const TableDef* table = tableAt(++at);
        if (table && at + 1 < tokens.size() && isSqlPunct(tokens[at + 1], '(')) {
            plan.table = table->name;
            qsizetype end = 0;
            QList<const ColumnDef*> columns;
            // An entry that is not a single token still adds a null, so that columns and values
            // stay in step by position.
            for (const auto& [from, to] : sqlListItems(tokens, at + 1, &end))
                columns << (to - from == 1 ? table->column(tokens[from].text) : nullptr);
            if (end < tokens.size() && isSqlWord(tokens[end], "VALUES")) {
                qsizetype i = end + 1;
                while (i < tokens.size() && isSqlPunct(tokens[i], '(')) {
                    // The start index is passed by value, so the same call can move i past the
                    // closing parenthesis. Further rows of a multi-row VALUES are matched with the
                    // same columns.
                    const auto items = sqlListItems(tokens, i, &i);
                    for (qsizetype k = 0; k < items.size() && k < columns.size(); ++k)
                        if (columns[k])
                            assignPlaceholder(tokens, items[k].first, items[k].second, columns[k], known);
                    if (i < tokens.size() && isSqlPunct(tokens[i], ','))
                        ++i;
                }
            }
        }
    } else if (!tokens.isEmpty() && isSqlWord(tokens[0], "UPDATE")) {
        const TableDef* table = tableAt(1);
        if (table && tokens.size() > 2 && isSqlWord(tokens[2], "SET")) {
            plan.table = table->name;
            qsizetype start = 3;
            int depth = 0;
            // Runs one step past the last token so that an assignment ending with the statement is
            // closed too. In UPDATE t SET a = ?, b = b + ? WHERE id = ? the value of a is the
            // range [5, 6), a bare placeholder, and gets its column; the value of b is [9, 12),
            // three tokens, and does not. The loop stops at WHERE, so the third placeholder stays
            // unknown as well.
            for (qsizetype i = 3; i <= tokens.size(); ++i) {
                const bool last = i == tokens.size();
                if (!last && isSqlPunct(tokens[i], '('))
                    ++depth;
                else if (!last && isSqlPunct(tokens[i], ')'))
                    --depth;
                const bool ends = last
                                  || (depth == 0
                                      && (isSqlPunct(tokens[i], ',') || isSqlWord(tokens[i], "WHERE") || isSqlWord(tokens[i], "FROM")
                                          || isSqlWord(tokens[i], "RETURNING")));
                if (!ends)
                    continue;
                // One assignment, tokens [start, i): column = value.
                if (i - start >= 3 && tokens[start].kind == SqlToken::Word && isSqlPunct(tokens[start + 1], '='))
                    if (const ColumnDef* column = table->column(tokens[start].text))
                        assignPlaceholder(tokens, start + 2, i, column, known);
                if (last || !isSqlPunct(tokens[i], ','))
                    break;
                start = i + 1;
            }
        }
    }
    // Adds one entry per placeholder in statement order, null where unknown, because bindByColumn
    // looks columns up by parameter index.
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == SqlToken::Placeholder)
            plan.columns << known.value(i, nullptr);
    return plan;
}

QVariantList bindByColumn(const BoundColumns& plan, const QVariantList& params, const QString& sql)
{
    QVariantList bound = params;
    for (qsizetype i = 0; i < bound.size(); ++i) {
        const QVariant& v = bound[i];
        if (!v.isValid() || v.isNull())
            continue;
        const bool money = v.userType() == qMetaTypeId<Currency>();
        const bool price = v.userType() == qMetaTypeId<Price>();
        const ColumnDef* column = i < plan.columns.size() ? plan.columns[i] : nullptr;
        if (!column) {
            // A price column would need the amount converted to a Price, and without a known
            // column that need cannot be decided, so the statement is refused instead of storing
            // the amount unconverted.
            if (money && plan.besidePrices)
                throw DbError(DbError::Kind::TypeMismatch,
                              QStringLiteral("A money amount is bound beside price columns where its column is not "
                                             "known; bind it as a price or as money into a money column."),
                              sql);
            continue;
        }
        switch (column->type) {
        case ColumnType::Price:
            // Integers and values that are already a Price stay as they are; text, dates, Booleans
            // and binary data are refused.
            if (money)
                bound[i] = QVariant::fromValue(Price::fromCurrency(v.value<Currency>()));
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                bound[i] = QVariant::fromValue(Price::fromDouble(v.toDouble()));
            else if (!price && !isBoundNumber(v))
                refuseBinding(boundKindName(v), plan.table, *column, QStringLiteral("prices"), sql);
            break;
        case ColumnType::Currency:
            // A Price is neither money nor a bound number, so it is refused here: conversion goes
            // only from money to price.
            if (!money && !isBoundNumber(v))
                refuseBinding(boundKindName(v), plan.table, *column, QStringLiteral("money"), sql);
            break;
        default:
            if (money || price)
                refuseBinding(boundKindName(v), plan.table, *column, QStringLiteral("no money or prices"), sql);
            break;
        }
    }
    return bound;
}

const BoundColumns& BoundColumnPlans::of(const Schema& schema, const QString& sql)
{
    // The key is the text alone, so one cache must serve a single schema.
    auto it = m_plans.find(sql);
    if (it != m_plans.end())
        return *it;
    // Statements with lists of ids take many texts: the plans stay few.
    constexpr int MaxPlans = 512;
    // The 513th distinct text empties the cache before its plan goes in, so a reference returned
    // earlier must not be kept across calls.
    if (m_plans.size() >= MaxPlans)
        m_plans.clear();
    return *m_plans.insert(sql, BoundColumns::plan(schema, sql));
}

} // namespace tavrell
