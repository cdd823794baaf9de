/*
 * Takes the SQL text stored with a list apart into conditions, sort items and the kind of file
 * row, without running it. ReadListSql cuts the text at the first semicolon, asks ReadListHead for
 * the record kind, then walks the parenthesised conditions after WHERE and the items after ORDER
 * BY. ReadChoiceParts works separately on the text of a single condition, through tokenize. No
 * parsed state is kept between calls. The common concern is quoting: a parenthesis, comma or
 * keyword inside a quoted value must not be taken for structure.
 */
#include "catalog/ListSqlReader.h"

#include "foundation/UserFilter.h"

#include <QRegularExpression>

namespace tavrell::catalog {

namespace {

// Position of `needle` at or after `from`, outside quoted literals; -1 when there is none.
qsizetype indexOutside(const QString& text, const QString& needle, qsizetype from = 0)
{
    return findKeyword(text, needle, false, from);
}

// The position of the parenthesis that closes the one at `open`; -1 when none does.
qsizetype matchingParen(const QString& text, qsizetype open)
{
    // Quotes are tracked along with the depth, so that a parenthesis inside a value does not
    // count. With open at 0, "(a.b = ')')" gives 10, the last character, and not 8.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();  // a doubled quote closes and opens again
            continue;
        }
        if (ch == u'\'' || ch == u'"')
            quote = ch;
        else if (ch == u'(')
            ++depth;
        else if (ch == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// Skips white space, returns the word that follows and leaves *pos just behind it, so that
// repeated calls walk the text. At the end of the text the result is empty.
QString nextWord(const QString& text, qsizetype* pos)
{
    while (*pos < text.size() && text.at(*pos).isSpace())
        ++*pos;
    const qsizetype start = *pos;
    while (*pos < text.size() && !text.at(*pos).isSpace())
        ++*pos;
    return text.mid(start, *pos - start);
}

// Splits by position: column, operator, and the rest as the value. "clients.Surname NOT LIKE 'A*'"
// gives the qualifier clients, the field Surname, the operator NOT LIKE and the value text 'A*'
// with its quotes. "x.y IS NOT NULL" gives the operator IS and the value text NOT NULL, the form
// LoadListCriteria tests for.
bool splitCondition(const QString& inner, StoredCondition& c)
{
    c.text = inner;
    const QString body = inner.trimmed();
    const qsizetype dot = indexOutside(body, QStringLiteral("."));
    qsizetype pos = 0;
    const QString column = nextWord(body, &pos);
    // The first dot outside quotes has to lie in the first word. In "Total > 1.5" it belongs to
    // the value, so the condition counts as unreadable.
    if (dot < 0 || dot > column.size())
        return false;
    c.qualifier = column.left(dot);
    c.fieldName = column.mid(dot + 1);
    c.op = nextWord(body, &pos);
    // The word after the operator is read ahead to recognise NOT LIKE. When it is anything else,
    // pos goes back, or the first word of the value would be lost.
    const qsizetype afterOp = pos;
    const QString following = nextWord(body, &pos).toUpper();
    if (c.op.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0 && following == QLatin1String("LIKE"))
        c.op = QStringLiteral("NOT LIKE");
    else
        pos = afterOp;
    c.valueText = body.mid(pos).trimmed();
    return true;
}

// A piece of a stored choice condition. The kind keeps a quoted 'AND' apart from the joining word
// AND.
struct Token {
    enum Kind { Word, Literal, Open, Close } kind = Word;
    QString text;
};

// The words, quoted literals (doubled quotes single again) and parentheses
// of a stored text. False for a literal that is never closed.
bool tokenize(const QString& text, QList<Token>* tokens)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text.at(i);
        if (ch.isSpace()) {
            ++i;
        } else if (ch == u'\'' || ch == u'"') {
            QString value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text.at(i) == ch) {
                    // A doubled quote stands for one quote in the value and does not end it:
                    // 'O''Neil' yields O'Neil.
                    if (i + 1 < text.size() && text.at(i + 1) == ch) {
                        value += ch;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text.at(i++);
            }
            if (!closed)
                return false;
            tokens->append({Token::Literal, value});
        } else if (ch == u'(' || ch == u')') {
            tokens->append({ch == u'(' ? Token::Open : Token::Close, QString(ch)});
            ++i;
        } else {
            const qsizetype start = i;
            // A word ends only at white space, a quote or a parenthesis, so an operator without
            // blanks stays attached: a.b='x' gives the word a.b= and the literal x.
            while (i < text.size() && !text.at(i).isSpace() && text.at(i) != u'\'' && text.at(i) != u'"'
                   && text.at(i) != u'(' && text.at(i) != u')')
                ++i;
            tokens->append({Token::Word, text.mid(start, i - start)});
        }
    }
    return true;
}

bool isWord(const Token& t, const char* word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// `text` with the content of every quoted literal removed.
QString withoutLiterals(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!quote.isNull()) {
            if (ch == quote) {
                // The literal goes on after a doubled quote, so both marks are dropped. Only the
                // outer pair stays: 'O''Neil' becomes ''.
                if (i + 1 < text.size() && text.at(i + 1) == quote) {
                    ++i;
                    continue;
                }
                out += ch;
                quote = QChar();
            }
            continue;
        }
        if (ch == u'\'' || ch == u'"')
            quote = ch;
        out += ch;
    }
    return out;
}

} // namespace

namespace {

// Only the three kinds of file rows stand in "intype"; any other number names none.
RecordKind fileKindOf(int intype)
{
    return isFileKind(RecordKind(intype)) ? RecordKind(intype) : RecordKind::Contact;
}

} // namespace

StoredListHead ReadListHead(const QString& sql)
{
    StoredListHead out;
    // Literals are emptied first, because the searches below for the semicolon, WHERE and intype
    // know nothing of quotes.
    QString text = withoutLiterals(sql);
    if (const qsizetype semi = text.indexOf(u';'); semi >= 0)
        text = text.left(semi);
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto m = where.match(text);
    out.head = (m.hasMatch() ? text.left(m.capturedStart()) : text).toLower();
    // The file kind stands in the joins or as the first condition after WHERE.
    static const QRegularExpression inHead(QStringLiteral("\\bintype\\s*=\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    // Anchored right behind WHERE, so an intype further down the conditions does not count. "WHERE
    // (files.intype = 2" captures 2.
    static const QRegularExpression first(QStringLiteral("^\\s*\\(?\\s*(?:files\\.)?intype\\s*=\\s*(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A number found in the head decides; the first condition is looked at only when the head
    // names none.
    if (const auto k = inHead.match(out.head); k.hasMatch())
        out.recordKind = fileKindOf(k.captured(1).toInt());
    else if (m.hasMatch())
        if (const auto f = first.match(text.mid(m.capturedEnd())); f.hasMatch())
            out.recordKind = fileKindOf(f.captured(1).toInt());
    return out;
}

// Checks a fixed pattern part by part and stops at the first token that does not fit. On false the
// outputs may already hold earlier parts, so a caller must test the result before using them.
bool ReadChoiceParts(const QString& text, QList<StoredChoicePart>* parts, QString* joiner)
{
    QList<Token> tokens;
    if (!tokenize(text, &tokens))
        return false;
    parts->clear();
    joiner->clear();
    qsizetype i = 0;
    const qsizetype n = tokens.size();
    while (i < n) {
        // From the second part on a joiner has to come first. *joiner can report just one word, so
        // a mix of AND and OR is refused.
        if (!parts->isEmpty()) {
            const QString word = tokens.at(i).text.toUpper();
            if (tokens.at(i).kind != Token::Word || (word != QLatin1String("AND") && word != QLatin1String("OR")))
                return false;
            if (!joiner->isEmpty() && *joiner != word)
                return false;
            *joiner = word;
            ++i;
        }
        // column, [NOT] LIKE, literal
        if (i >= n || tokens.at(i).kind != Token::Word || !tokens.at(i).text.contains(u'.'))
            return false;
        ++i;
        StoredChoicePart part;
        if (i < n && isWord(tokens.at(i), "NOT")) {
            part.negated = true;
            ++i;
        }
        if (i >= n || !isWord(tokens.at(i), "LIKE"))
            return false;
        ++i;
        if (i >= n || tokens.at(i).kind != Token::Literal)
            return false;
        part.literal = tokens.at(i).text;
        ++i;
        parts->append(part);
    }
    // An empty text never enters the loop and is refused here.
    return !parts->isEmpty();
}

StoredListSql ReadListSql(const QString& stored)
{
    StoredListSql out;
    QString text = stored;
    if (const qsizetype semi = indexOutside(text, QStringLiteral(";")); semi >= 0)
        text = text.left(semi);
    // Such a text gives a result without conditions or sort items, with complete still true.
    if (!text.contains(u' ') || text.startsWith(u' '))
        return out;

    const qsizetype wherePos = indexOutside(text, QStringLiteral("WHERE"));
    out.recordKind = ReadListHead(text).recordKind;

    // Conditions are taken from the part before "union all", while ORDER BY is sought below in the
    // whole text, as it may follow the union.
    QString where = wherePos >= 0 ? text.mid(wherePos) : QString();
    if (const qsizetype u = indexOutside(where, QStringLiteral("union all")); u >= 0)
        where = where.left(u);

    // The conditions stand in one group of parentheses; each one in its own.
    const qsizetype group = indexOutside(where, QStringLiteral("("));
    if (group >= 0) {
        qsizetype pos = group + 1;
        QString between;
        // Each turn reads one inner pair, and the text before it is its binding. For "((a.b = 1)
        // And (c.d = 2))" the first turn yields a.b = 1, the second c.d = 2 bound by And, and the
        // third meets the closing parenthesis of the group first and stops.
        for (;;) {
            const qsizetype open = indexOutside(where, QStringLiteral("("), pos);
            const qsizetype close = indexOutside(where, QStringLiteral(")"), pos);
            if (open < 0 || (close >= 0 && close < open))
                break;
            between = where.mid(pos, open - pos).trimmed();
            const qsizetype end = matchingParen(where, open);
            if (end < 0)
                break;
            StoredCondition c;
            // One unreadable condition discards those already read, since a part of the conditions
            // would select other records than the whole. The return also skips the sort items.
            if (!splitCondition(where.mid(open + 1, end - open - 1), c)) {
                out.conditions.clear();
                out.complete = false;
                return out;
            }
            c.binding = out.conditions.isEmpty() ? QString() : between;
            out.conditions.append(c);
            pos = end + 1;
        }
    }

    const qsizetype order = indexOutside(text, QStringLiteral("ORDER BY"));
    if (order >= 0) {
        const QString items = text.mid(order + 8);
        qsizetype from = 0;
        while (from <= items.size()) {
            qsizetype comma = indexOutside(items, QStringLiteral(","), from);
            const QString item = items.mid(from, comma < 0 ? -1 : comma - from).trimmed();
            // After the last item, from is set one past the end, which ends the loop.
            from = comma < 0 ? items.size() + 1 : comma + 1;
            const qsizetype dot = item.indexOf(u'.');
            if (item.isEmpty() || dot < 0)
                continue;
            StoredSortItem s;
            s.qualifier = item.left(dot).trimmed();
            QString rest = item.mid(dot + 1).trimmed();
            const qsizetype blank = rest.lastIndexOf(u' ');
            // Only a final DESC or ASC is cut off: "clients.Surname DESC" gives Surname,
            // descending, while "clients.Last Name" keeps Last Name whole.
            const QString direction = blank >= 0 ? rest.mid(blank + 1).toUpper() : QString();
            if (direction == QLatin1String("DESC") || direction == QLatin1String("ASC"))
                rest = rest.left(blank).trimmed();
            s.fieldName = rest;
            s.descending = direction == QLatin1String("DESC");
            out.sort.append(s);
        }
    }
    return out;
}

} // namespace tavrell::catalog
