/*
 * Turns the text of an SQL-like search condition into a tree and tests rows against it in memory.
 * Parsing first splits the whole text into tokens, then a recursive-descent parser builds the
 * nodes; text it cannot read ends in a DbError. `matches` walks the finished tree and asks the
 * caller's function for column values by name. Comparisons, IN and BETWEEN share the rules of
 * `compare`, whose result -2 means that the two values cannot be ordered.
 */
#include "foundation/Criteria.h"

#include "foundation/Currency.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace tavrell {

// A node of the condition tree; `kind` decides which other fields count. `kids` holds the operands
// in written order: for In the tested value and then the list, for Between the value, the lower
// and the upper bound.
struct Criteria::Node {
    enum class Kind { Column, Literal, Compare, Like, IsNull, In, Between, And, Or, Not } kind;
    QString op;           // Compare: = <> < > <= >=
    QString name;         // Column
    QVariant value;       // Literal
    bool negated = false; // Like, IsNull, In, Between
    std::vector<std::shared_ptr<const Node>> kids;
};

namespace {

using NodeP = std::shared_ptr<const Criteria::Node>;
using Node = Criteria::Node;

// `text` comes without the quotes, brackets or # marks around it; parentheses, commas and End
// carry none.
struct Token {
    enum class T { Ident, Number, String, Date, Op, LParen, RParen, Comma, End } t;
    QString text;
};

// Being noreturn, it lets the parser's functions end in a call to it without returning a value.
[[noreturn]] void fail(const QString& text, const QString& why)
{
    constexpr int Shown = 200;
    const QString shown = text.size() > Shown ? text.left(Shown) + QStringLiteral("...") : text;
    throw DbError(DbError::Kind::Other, QStringLiteral("Cannot read the search condition \"%1\": %2").arg(shown, why));
}

// Parentheses and NOTs nest the parser, the evaluation and the release of the
// tree; a bound keeps a hostile condition from exhausting the stack.
constexpr int MaxNesting = 200;

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == u'(') { out.push_back({Token::T::LParen, {}}); ++i; continue; }
        if (c == u')') { out.push_back({Token::T::RParen, {}}); ++i; continue; }
        if (c == u',') { out.push_back({Token::T::Comma, {}}); ++i; continue; }
        if (c == u'\'' || (c == u'"' && false)) {
            QString v;
            ++i;
            for (;;) {
                if (i >= n) fail(s, QStringLiteral("a text is not closed"));
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'O''Neil' gives
                    // O'Neil.
                    if (i + 1 < n && s[i + 1] == u'\'') { v += u'\''; i += 2; continue; }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({Token::T::String, v});
            continue;
        }
        if (c == u'#') {
            const int end = s.indexOf(u'#', i + 1);
            if (end < 0) fail(s, QStringLiteral("a date is not closed"));
            out.push_back({Token::T::Date, s.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // Delimiters let a name hold blanks: [Last Name] becomes one Ident token, the same kind a
        // bare name gets.
        if (c == u'[' || c == u'"' || c == u'`') {
            const QChar close = c == u'[' ? u']' : c;
            const int end = s.indexOf(close, i + 1);
            if (end < 0) fail(s, QStringLiteral("a name is not closed"));
            out.push_back({Token::T::Ident, s.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // A minus joins the number only at the start of the text or after an operator, an opening
        // parenthesis, a comma or the words and, or, not. Elsewhere it falls through to the
        // operator search below, which refuses it.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())
            || (c == u'-' && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.')
                && (out.empty() || out.back().t == Token::T::Op || out.back().t == Token::T::LParen
                    || out.back().t == Token::T::Comma
                    || (out.back().t == Token::T::Ident
                        && QStringList{QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not")}
                               .contains(out.back().text.toLower()))))) {
            // Takes digits and points without judging their form, so 1.2.3 becomes one token,
            // which parseOperand then rejects as not a number.
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == u'.')) ++j;
            out.push_back({Token::T::Number, s.mid(i, j - i)});
            i = j;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            // Points belong to the name, so a qualified name such as users.id stays one token
            // until parseOperand splits it.
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'.')) ++j;
            out.push_back({Token::T::Ident, s.mid(i, j - i)});
            i = j;
            continue;
        }
        // The two-character operators come first; otherwise <= would be read as < followed by =.
        // != is stored as <>, so the evaluation knows one spelling.
        static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                        QStringLiteral(">="), QStringLiteral("="), QStringLiteral("<"),
                                        QStringLiteral(">")};
        bool matched = false;
        for (const QString& op : ops) {
            if (s.mid(i, op.size()) == op) {
                out.push_back({Token::T::Op, op == u"!=" ? QStringLiteral("<>") : op});
                i += op.size();
                matched = true;
                break;
            }
        }
        if (!matched) fail(s, QStringLiteral("unexpected '%1'").arg(c));
    }
    // The parser reads its current token without a bounds check and relies on this End: a step
    // that consumes it fails at once, so the position never runs past the list in a parse that
    // goes on.
    out.push_back({Token::T::End, {}});
    return out;
}

// The first format that gives a valid date wins, with ISO as the last resort. An invalid variant
// tells the caller that none fitted.
QVariant parseDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& f : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
                             QStringLiteral("M/d/yyyy"), QStringLiteral("M/d/yyyy h:mm:ss AP"),
                             QStringLiteral("M/d/yyyy H:mm:ss"), QStringLiteral("M/d/yy")}) {
        QDateTime dt = KeepSkippedMidnight(QDateTime::fromString(t, f));
        if (dt.isValid()) {
            // Qt places a two-digit year in the 1900s. Years before 1930 move up a century, so 29
            // becomes 2029 while 30 stays 1930.
            if (f == u"M/d/yy" && dt.date().year() < 1930)
                dt = dt.addYears(100);
            return dt;
        }
    }
    const QDateTime iso = KeepSkippedMidnight(QDateTime::fromString(t, Qt::ISODate));
    return iso.isValid() ? QVariant(iso) : QVariant();
}

// One method per level of precedence: parseOr calls parseAnd, that calls parseNot, and that
// parsePredicate, so OR binds loosest. `a = 1 OR b = 2 AND c = 3` becomes an Or of `a = 1` and an
// And of the other two.
class Parser {
public:
    Parser(const QString& text) : m_text(text), m_toks(tokenize(text)) {}

    NodeP parseAll()
    {
        NodeP n = parseOr();
        // Without this test a condition such as `a = 1 b` would be accepted and its tail ignored.
        // An empty text has failed before this point, for want of an operand.
        if (peek().t != Token::T::End) fail(m_text, QStringLiteral("unexpected text after the condition"));
        return n;
    }

private:
    const Token& peek() const { return m_toks[m_pos]; }
    Token take() { return m_toks[m_pos++]; }
    bool isWord(const char* w) const
    {
        return peek().t == Token::T::Ident && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isWordAt(size_t at, const char* w) const
    {
        return at < m_toks.size() && m_toks[at].t == Token::T::Ident
               && m_toks[at].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expect(Token::T t, const char* what)
    {
        if (peek().t != t) fail(m_text, QStringLiteral("expected %1").arg(QLatin1String(what)));
        ++m_pos;
    }

    static NodeP make(Node::Kind k, std::vector<NodeP> kids = {}, QString op = {}, bool neg = false)
    {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->kids = std::move(kids);
        n->op = std::move(op);
        n->negated = neg;
        return n;
    }

    // A run of ORs (ANDs) is one node with every operand as a child, so a
    // long list of alternatives adds no depth.
    NodeP parseOr()
    {
        std::vector<NodeP> kids{parseAnd()};
        while (isWord("or")) {
            take();
            kids.push_back(parseAnd());
        }
        return kids.size() == 1 ? kids.front() : make(Node::Kind::Or, std::move(kids));
    }
    NodeP parseAnd()
    {
        std::vector<NodeP> kids{parseNot()};
        while (isWord("and")) {
            take();
            kids.push_back(parseNot());
        }
        return kids.size() == 1 ? kids.front() : make(Node::Kind::And, std::move(kids));
    }
    // Counts the parentheses and NOTs that are open: the 200th level passes, the 201st throws. The
    // callers lower m_depth again when their part is read; after an exception it stays raised,
    // which does no harm because the parser is given up with it.
    void enter()
    {
        if (++m_depth > MaxNesting)
            fail(m_text, QStringLiteral("it is nested more than %1 levels deep").arg(MaxNesting));
    }
    // Takes in a whole predicate, so `NOT a = 1 AND b = 2` negates the first comparison alone.
    // Calling itself allows repeated NOTs.
    NodeP parseNot()
    {
        if (isWord("not")) {
            take();
            enter();
            NodeP inner = parseNot();
            --m_depth;
            return make(Node::Kind::Not, {inner});
        }
        return parsePredicate();
    }
    NodeP parsePredicate()
    {
        if (peek().t == Token::T::LParen) {
            // A parenthesised condition, unless it is a parenthesised operand
            // followed by a comparison; conditions are all the callers write.
            ++m_pos;
            enter();
            NodeP inner = parseOr();
            expect(Token::T::RParen, "')'");
            --m_depth;
            return inner;
        }
        NodeP left = parseOperand();
        if (peek().t == Token::T::Op) {
            const QString op = take().text;
            return make(Node::Kind::Compare, {left, parseOperand()}, op);
        }
        bool neg = false;
        // Looks one token ahead, so NOT is consumed only when LIKE, IN or BETWEEN follows it. Any
        // other NOT after an operand ends in the "expected a comparison" error below.
        if (isWord("not") && (isWordAt(m_pos + 1, "like") || isWordAt(m_pos + 1, "in") || isWordAt(m_pos + 1, "between"))) {
            take();
            neg = true;
        }
        if (isWord("like")) {
            take();
            return make(Node::Kind::Like, {left, parseOperand()}, {}, neg);
        }
        if (isWord("in")) {
            take();
            expect(Token::T::LParen, "'('");
            // The tested value goes first and the list follows from index 1, as the evaluation
            // expects. At least one list value is required, since parseOperand refuses the closing
            // parenthesis of an empty list.
            std::vector<NodeP> kids{left};
            for (;;) {
                kids.push_back(parseOperand());
                if (peek().t == Token::T::Comma) { take(); continue; }
                break;
            }
            expect(Token::T::RParen, "')'");
            return make(Node::Kind::In, std::move(kids), {}, neg);
        }
        if (isWord("between")) {
            take();
            NodeP lo = parseOperand();
            // This AND is consumed here, so parseAnd does not take it for a conjunction: `a
            // BETWEEN 1 AND 5 AND b = 2` gives an And with two operands.
            if (!isWord("and")) fail(m_text, QStringLiteral("expected AND in BETWEEN"));
            take();
            NodeP hi = parseOperand();
            return make(Node::Kind::Between, {left, lo, hi}, {}, neg);
        }
        if (peek().t == Token::T::End || peek().t == Token::T::RParen || isWord("and") || isWord("or"))
            return left; // a bare Boolean column or constant
        if (isWord("is")) {
            take();
            bool isNot = false;
            if (isWord("not")) { take(); isNot = true; }
            if (!isWord("null")) fail(m_text, QStringLiteral("expected NULL after IS"));
            take();
            return make(Node::Kind::IsNull, {left}, {}, isNot);
        }
        fail(m_text, QStringLiteral("expected a comparison"));
    }
    // An operand is a single literal or column, with no arithmetic. Literals are converted here,
    // so a malformed number or # date fails while parsing and not at some row.
    NodeP parseOperand()
    {
        const Token t = take();
        auto lit = [](const QVariant& v) {
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Literal;
            n->value = v;
            return NodeP(n);
        };
        switch (t.t) {
        case Token::T::Number: {
            bool ok = false;
            // Whole numbers stay exact as 64-bit integers; one too long for that falls through to
            // double.
            if (!t.text.contains(u'.')) {
                const qlonglong v = t.text.toLongLong(&ok);
                if (ok) return lit(v);
            }
            const double d = t.text.toDouble(&ok);
            if (!ok) fail(m_text, QStringLiteral("'%1' is not a number").arg(t.text));
            return lit(d);
        }
        case Token::T::String: return lit(t.text);
        case Token::T::Date: {
            const QVariant d = parseDate(t.text);
            if (!d.isValid()) fail(m_text, QStringLiteral("'%1' is not a date").arg(t.text));
            return lit(d);
        }
        case Token::T::Ident: {
            const QString w = t.text.toLower();
            if (w == u"true") return lit(true);
            if (w == u"false") return lit(false);
            // An invalid variant, which `compare` cannot order, so `a = NULL` matches no row; IS
            // NULL is the test for that.
            if (w == u"null") return lit(QVariant());
            // Without a parenthesis after it the word is an ordinary column name.
            if ((w == u"cdate" || w == u"datevalue") && peek().t == Token::T::LParen) {
                take();
                const Token arg = take();
                if (arg.t != Token::T::String && arg.t != Token::T::Date)
                    fail(m_text, QStringLiteral("CDATE needs a quoted date"));
                expect(Token::T::RParen, "')'");
                const QVariant d = parseDate(arg.text);
                if (!d.isValid()) fail(m_text, QStringLiteral("'%1' is not a date").arg(arg.text));
                return lit(d);
            }
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Column;
            // Drops the qualifier: for users.id the row function is asked for id.
            const int dot = t.text.lastIndexOf(u'.');
            n->name = dot >= 0 ? t.text.mid(dot + 1) : t.text;
            return n;
        }
        default: fail(m_text, QStringLiteral("expected a name or a value"));
        }
    }

    QString m_text;
    std::vector<Token> m_toks;
    size_t m_pos = 0;
    int m_depth = 0;
};

// Bool counts as a number, but text does not, even if it consists of digits; `compare` converts
// such text when the other side is numeric.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return v.userType() == qMetaTypeId<Currency>() || v.userType() == qMetaTypeId<Price>();
    }
}

bool isDate(const QVariant& v) { return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate; }

// Brings amounts, prices, Booleans and text to one scale by dividing stored integers by their
// Scale. Text is tried as a Currency and then as a plain number; when both fail, *ok is false and
// `compare` falls back to comparing texts.
long double asNumber(const QVariant& v, bool* ok)
{
    *ok = true;
    if (v.userType() == qMetaTypeId<Currency>())
        return static_cast<long double>(v.value<Currency>().raw()) / Currency::Scale;
    if (v.userType() == qMetaTypeId<Price>())
        return static_cast<long double>(v.value<Price>().raw()) / Price::Scale;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0; // the classic True is -1
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return static_cast<long double>(v.toLongLong());
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (const auto c = Currency::parse(s))
            return static_cast<long double>(c->raw()) / Currency::Scale;
        const double d = s.toDouble(ok);
        return d;
    }
    return v.toDouble(ok);
}

// A date without a time counts as midnight, so comparing it for equality with a moment later that
// day fails. Text goes through parseDate, and what that cannot read comes back as an invalid date.
QDateTime asDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return KeepSkippedMidnight(v.toDateTime());
    if (v.typeId() == QMetaType::QDate) return LocalDateTime(v.toDate(), QTime(0, 0));
    return parseDate(v.toString()).toDateTime();
}

// Translates the pattern into a regular expression anchored at both ends, so it must cover the
// whole value, ignoring case. `A*#` becomes `^A.*[0-9]$` and matches "ab7" but not "ab". Both *
// and % stand for any run of characters, both ? and _ for a single one.
bool likeMatch(const QString& value, const QString& pattern)
{
    QString re;
    re.reserve(pattern.size() * 2 + 4);
    re += u'^';
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'*' || c == u'%') re += QStringLiteral(".*");
        else if (c == u'?' || c == u'_') re += u'.';
        else if (c == u'#') re += QStringLiteral("[0-9]");
        else if (c == u'[') {
            // A bracket that is never closed stands for itself. In a closed set a leading !
            // becomes the ^ of a regular expression: [!a-c] turns into [^a-c].
            const int end = pattern.indexOf(u']', i + 1);
            if (end < 0) { re += QStringLiteral("\\["); continue; }
            QString set = pattern.mid(i + 1, end - i - 1);
            if (set.startsWith(u'!')) set[0] = u'^';
            re += u'[' + set + u']';
            // Leaves i on the closing bracket, which the loop's increment then steps over.
            i = end;
        } else re += QRegularExpression::escape(QString(c));
    }
    re += u'$';
    const QRegularExpression rx(re, QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::DotMatchesEverythingOption);
    return rx.match(value).hasMatch();
}

// Expects an operand node, a literal or a column; parseOperand makes no other kinds.
QVariant valueOf(const Node& n, const Criteria::ValueOf& row)
{
    if (n.kind == Node::Kind::Literal) return n.value;
    return row(n.name);
}

// Knows true and false only, with no third state for null: a comparison with a null is false, and
// a NOT around it makes it true. So a row whose a is null fails `a <> 1` but passes `NOT a = 1`.
bool eval(const Node& n, const Criteria::ValueOf& row)
{
    switch (n.kind) {
    case Node::Kind::And:
        // Stops at the first false operand, as Or does at the first true one, so the row function
        // may not be asked for the columns of later operands.
        return std::all_of(n.kids.begin(), n.kids.end(), [&](const auto& k) { return eval(*k, row); });
    case Node::Kind::Or:
        return std::any_of(n.kids.begin(), n.kids.end(), [&](const auto& k) { return eval(*k, row); });
    case Node::Kind::Not: return !eval(*n.kids[0], row);
    case Node::Kind::IsNull: {
        const QVariant v = valueOf(*n.kids[0], row);
        return (v.isNull() || !v.isValid()) != n.negated;
    }
    case Node::Kind::Compare: {
        const int c = Criteria::compare(valueOf(*n.kids[0], row), valueOf(*n.kids[1], row));
        // Has to come before the operators: -2 is below zero and not zero, so <, <= and <> would
        // otherwise match a null.
        if (c == -2) return false;
        if (n.op == u"=") return c == 0;
        if (n.op == u"<>") return c != 0;
        if (n.op == u"<") return c < 0;
        if (n.op == u">") return c > 0;
        if (n.op == u"<=") return c <= 0;
        // What remains is >=, the last of the six operators the tokenizer lets through.
        return c >= 0;
    }
    case Node::Kind::Like: {
        const QVariant v = valueOf(*n.kids[0], row);
        const QVariant p = valueOf(*n.kids[1], row);
        if (v.isNull() || p.isNull()) return false;
        return likeMatch(v.toString(), p.toString()) != n.negated;
    }
    case Node::Kind::In: {
        const QVariant v = valueOf(*n.kids[0], row);
        if (v.isNull()) return false;
        // A null in the list compares as -2 and is passed over, so NOT IN can still be true when
        // the list holds one.
        for (size_t i = 1; i < n.kids.size(); ++i)
            if (Criteria::compare(v, valueOf(*n.kids[i], row)) == 0) return !n.negated;
        return n.negated;
    }
    case Node::Kind::Between: {
        const QVariant v = valueOf(*n.kids[0], row);
        const int lo = Criteria::compare(v, valueOf(*n.kids[1], row));
        const int hi = Criteria::compare(v, valueOf(*n.kids[2], row));
        // Tested first because an upper result of -2 would pass as `hi <= 0`. A null value or
        // bound gives false for NOT BETWEEN as well.
        if (lo == -2 || hi == -2) return false;
        // Both bounds belong to the range, and they are not swapped: BETWEEN 5 AND 1 matches
        // nothing.
        return (lo >= 0 && hi <= 0) != n.negated;
    }
    case Node::Kind::Column:
    case Node::Kind::Literal: {
        // A bare operand as a condition: a Boolean column or constant.
        const QVariant v = valueOf(n, row);
        return !v.isNull() && v.toBool();
    }
    }
    return false;
}

} // namespace

Criteria Criteria::parse(const QString& text)
{
    Criteria c;
    c.m_root = Parser(text).parseAll();
    return c;
}

bool Criteria::matches(const ValueOf& valueOf) const
{
    // Without a parsed condition there is no root, and no row matches.
    return m_root && eval(*m_root, valueOf);
}

// Returns -1, 0 or 1 for the order of the values and -2 when either is null or cannot be read as a
// date where one is needed. One date makes it a date comparison, otherwise one number makes it
// numeric, otherwise text is compared without regard to case. The text "10" is above the number 9,
// but below the text "9".
int Criteria::compare(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
        return -2;
    if (isDate(a) || isDate(b)) {
        const QDateTime x = asDate(a), y = asDate(b);
        if (!x.isValid() || !y.isValid()) return -2;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumeric(a) || isNumeric(b)) {
        bool okA = false, okB = false;
        const long double x = asNumber(a, &okA), y = asNumber(b, &okB);
        // When one side is no number, control goes on to the text comparison, unlike the date
        // branch, which gives up with -2.
        if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace tavrell
