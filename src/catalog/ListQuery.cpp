/*
 * Turns a list definition into SQL in two forms. BuildCriteriaSQL writes the text kept with a
 * list, its values spelled as literals that ParseStoredValue and the choice readers take apart
 * again, while render, renderMembers and renderForIds write the statements that run, with values
 * bound to "?" marks. The running statements share selectAndFrom for columns and joins; render and
 * renderMembers also take their kind and owner conditions from kindTables and their order from
 * orderBy. Marks are filled by position, so each step has to append its parameters in the order
 * its text lands in the statement. The JoinRegistry is one shared object that BuildCriteriaSQL
 * resets on each call.
 */
#include "catalog/ListQuery.h"

#include "catalog/DataDictionary.h"
#include "catalog/ListSqlReader.h"
#include "foundation/Currency.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"
#include "foundation/Schema.h"
#include "foundation/SortKey.h"
#include "foundation/SqlDialect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <optional>
#include <utility>

namespace tavrell::catalog {

namespace {

// Operators, bindings, table names and descriptions are compared through this, so that "like" and
// "LIKE" are one word; the comparison does not depend on the locale.
bool sameWord(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A typed "*" or "?" makes a date or time a pattern: conditionSql then builds a partial key for it
// or matches it against the stored value as text.
bool hasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

// The nested join is for the stored text, where GetListFromClause puts it in parentheses inside
// larger joins; selectAndFrom writes its own flat joins for the SQL that runs. Left joins keep a
// contact that has no row in either user-field table.
const QString kClientJoin = QStringLiteral(
    "clients left join (clntudf left join clntudf2 on clntudf.id = clntudf2.id) on clients.id = clntudf.id");

// Doubles each apostrophe so that the literal does not end early: O'Brien becomes 'O''Brien'.
// ParseStoredValue undoes exactly this, so the two have to change together.
QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// The holdings code of an operator description of the holdings field.
int holdingsCodeOfDescription(const QString& description, int current)
{
    if (description == QLatin1String("Currently Holds"))
        return 0;
    if (description == QLatin1String("Ever Held"))
        return 3;
    if (description == QLatin1String("Formerly Held"))
        return 2;
    if (description == QLatin1String("Does Not Hold"))
        return 1;
    if (description == QLatin1String("Held Between Dates"))
        return 4;
    // A description not listed here leaves the code an earlier holdings condition set, so it does
    // not fall back to 0.
    return current;
}

// The position of the symbol in the array is its code, with the numbers holdingsCodeOfDescription
// gives: "<" is 2 (formerly held), "><" is 4 (between dates). Reordering the array would change
// what a condition asks for.
int holdingsCodeOfSymbol(const QString& symbol)
{
    static const char* symbols[] = {"=", "<>", "<", "<=", "><"};
    for (int code = 0; code < 5; ++code)
        if (sameWord(symbol, QLatin1String(symbols[code])))
            return code;
    return 0;
}

// Columns of these types are compared without regard to case and take their values as text, where
// conditionSql converts the value for any other column to its storage form.
bool isTextColumn(ColumnType t)
{
    return t == ColumnType::Text || t == ColumnType::Memo;
}

// The narrower types are included too; wholeNumberComparison tests all of them against the same
// 32-bit range.
bool isWholeNumberColumn(ColumnType t)
{
    return t == ColumnType::AutoId || t == ColumnType::Long || t == ColumnType::Integer || t == ColumnType::Byte;
}

// A whole-number column compared with a number it cannot hold: a fraction
// ("less than 2.4"), or one past its 32 bits. Bound as it was, the number
// was rounded to a whole one ("less than 2"), which left out or took in the
// records at the edge, and on a server one past 32 bits stopped the search
// ("integer out of range"). The comparison is made on the whole numbers it
// names instead: below 2.4 is up to 2, above 297.6 is from 298, equal to
// 1.4 is none. Nothing when the value is a whole number the column holds.
std::optional<QString> wholeNumberComparison(const QString& col, const QString& op, const QVariant& value,
                                             QVariantList& params)
{
    const int t = value.typeId();
    // A 32-bit integer fits as it is and a text is no number here, so both go back to the caller,
    // which binds them in the ordinary way.
    if (t != QMetaType::Double && t != QMetaType::Float && t != QMetaType::LongLong && t != QMetaType::ULongLong)
        return std::nullopt;
    const long double v = t == QMetaType::LongLong    ? static_cast<long double>(value.toLongLong())
                          : t == QMetaType::ULongLong ? static_cast<long double>(value.toULongLong())
                                                      : static_cast<long double>(value.toDouble());
    // An infinity or NaN has no neighbouring whole number to compare with, and floor and ceil
    // below would give nothing usable.
    if (!std::isfinite(v))
        return std::nullopt;
    constexpr long double lowest = std::numeric_limits<qint32>::min();
    constexpr long double highest = std::numeric_limits<qint32>::max();
    const bool whole = std::floor(v) == v;
    // Past this line the value is a fraction or lies outside 32 bits, so no row of the column can
    // equal it. The answers for "=" and "<>" below rest on that.
    if (whole && v >= lowest && v <= highest)
        return std::nullopt;
    const QString none = QStringLiteral("(1 = 0)");
    // A null fails any comparison in SQL, so "every record" still has to mean every record with a
    // value.
    const QString every = QStringLiteral("(%1 IS NOT NULL)").arg(col);
    if (op == QLatin1String("=") || op == QLatin1String("LIKE"))
        return none;
    if (op == QLatin1String("<>") || op == QLatin1String("NOT LIKE"))
        return every;
    // Each ordering as "at most" or "at least" a whole number.
    long double bound = 0;
    // With -2.5, "<" gives ceil(-2.5) - 1 = -3 and so "at most -3", while ">" gives floor(-2.5) +
    // 1 = -2 and so "at least -2". Rounding toward zero would go wrong among the negatives.
    bool atMost = false;
    if (op == QLatin1String("<"))
        bound = std::ceil(v) - 1, atMost = true;
    else if (op == QLatin1String("<="))
        bound = std::floor(v), atMost = true;
    else if (op == QLatin1String(">"))
        bound = std::floor(v) + 1;
    else if (op == QLatin1String(">="))
        bound = std::ceil(v);
    else
        return std::nullopt;
    // A bound at or past the end of the range leaves nothing out: below 3000000000 becomes at most
    // 2999999999, which any 32-bit number meets.
    if (atMost ? bound >= highest : bound <= lowest)
        return every;
    // The opposite end: above 3000000000 asks for at least 3000000001, which the column cannot
    // hold.
    if (atMost ? bound < lowest : bound > highest)
        return none;
    // The two tests above leave a bound inside the 32-bit range, so the cast cannot overflow.
    params << static_cast<qint32>(bound);
    return QStringLiteral("(%1 %2 ?)").arg(col, atMost ? QStringLiteral("<=") : QStringLiteral(">="));
}

// A comparison of a number or amount user field with `key`, the condition
// value's key. A key is the magnitude's digits (20 whole ones at least) with
// "-" in front of a negative, so text order is numeric order only among keys
// of one sign and one length: a negative is below every other number, a
// longer magnitude is the larger, and two negatives compare the other way
// round. A stored text that is no key (an emptied value) compares with
// nothing.
QString numberKeyComparison(const QString& col, const QString& op, const QString& key, QVariantList& params)
{
    const bool below = op.startsWith(u'<');
    // The sign turns round both the length test and the digit test. Numbers above -100 that are
    // themselves negative have magnitudes no longer than 100's, so "greater than" a negative key
    // looks for shorter keys.
    const bool negativeKey = key.startsWith(u'-');
    // Keys of one sign: their lengths first, then their digits.
    const QString lengthOp = below != negativeKey ? QStringLiteral("<") : QStringLiteral(">");
    // For a negative key the digits compare the other way, and an "or equal" is kept: "<=" becomes
    // ">=" and ">" becomes "<".
    QString textOp = op;
    if (negativeKey)
        textOp = (below ? QStringLiteral(">") : QStringLiteral("<")) + (op.endsWith(u'=') ? QStringLiteral("=") : QString());
    // Length decides first and the digits count only between keys of one length, which is where
    // text order and numeric order agree.
    const QString sameSign = QStringLiteral("%1 %2 '-%' AND (length(%1) %3 ? OR (length(%1) = ? AND %1 %4 ?))")
                                 .arg(col, negativeKey ? QStringLiteral("LIKE") : QStringLiteral("NOT LIKE"), lengthOp, textOp);
    // Three values for the three marks in sameSign, in the order they stand there: the length for
    // the inequality, the length again for the equality, then the key itself.
    params << int(key.size()) << int(key.size()) << key;
    // The underscores ask for a fixed number of characters after the dot, the form a key ends in.
    // An empty text or a null fails the test, so it is found by no ordering.
    const QString isKey = QStringLiteral("%1 LIKE '%.____________'").arg(col);
    // Below a positive value lie all negatives; above a negative, all the rest.
    if (below != negativeKey)
        return QStringLiteral("(%1 AND (%2 %3 '-%' OR (%4)))")
            .arg(isKey, col, negativeKey ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE"), sameSign);
    // What remains is "below a negative" or "above a positive", where the numbers of the other
    // sign all lie on the wrong side and need no clause.
    return QStringLiteral("(%1 AND %2)").arg(isKey, sameSign);
}

// True for an empty pattern as well, since it has no character that is not a star. A "?" is not
// accepted, because it asks for one character and an empty value has none.
bool onlyStars(const QString& pattern)
{
    return std::all_of(pattern.cbegin(), pattern.cend(), [](QChar ch) { return ch == u'*'; });
}

// A day pattern typed as month/day only ("11/*", "1?/*") names those days
// of every year; without the year it has no key form and matched nothing.
QString datePatternOfEveryYear(const QString& pattern)
{
    return pattern.count(u'/') == 1 ? pattern + QStringLiteral("/*") : pattern;
}

// Whether an empty text meets "<empty> op key": it sorts below every other.
bool emptyTextPasses(const QString& op, const QString& key)
{
    // Nothing sorts below the empty text, so it is "at most" any key, even an empty one; for "<"
    // and "<>" the key must have something in it.
    if (op == QLatin1String("<="))
        return true;
    if (op == QLatin1String("<") || op == QLatin1String("<>"))
        return !key.isEmpty();
    if (op == QLatin1String(">=") || op == QLatin1String("="))
        return key.isEmpty();
    // ">" ends here, since the empty text is greater than nothing, and so does any operator not
    // named above.
    return false;
}

} // namespace

// The column goes into the text as given and the ids are bound. The caller has to place the
// returned text where its marks follow those of the values already in `params`.
QString IdListCondition(const QString& column, const QList<qint32>& ids, QVariantList& params)
{
    // An empty list means no row. "IN ()" is not valid SQL on PostgreSQL, so a condition that is
    // false everywhere takes its place, without parameters.
    if (ids.isEmpty())
        return QStringLiteral("1 = 0");
    for (qint32 id : ids)
        params << id;
    return column + QStringLiteral(" IN (") + SqlDialect::boundMarks(ids.size()) + u')';
}

// ---- the stored text ----------------------------------------------------

QString GetSelectClause(int flags, bool contactsOnly)
{
    // The first match wins, and the order counts because one set of flags may hold several bits. A
    // contacts-only list selects contacts even when its flags name files or products.
    if (contactsOnly)
        return QStringLiteral("SELECT DISTINCT(clients.id) as clientsid ");
    if (flags & (qtProjects | qtBilling | qtAccounts))
        return QStringLiteral("SELECT files.id as filesid , clients.id as clientsid ");
    if (flags & qtProducts)
        return QStringLiteral("SELECT products.id as productsid ");
    if (flags & (qtHistory | qtReminder))
        return QStringLiteral("SELECT DISTINCT(clients.id) as clientsid ");
    if (flags & qtLibrary)
        return QStringLiteral("SELECT library.id as libraryid ");
    return QStringLiteral("SELECT clients.id as clientsid");
}

// The text returned ends in "WHERE " or "AND ", so the caller must put a condition group straight
// after it, as BuildCriteriaSQL does. The billing, projects, accounts, reminder, history order is
// also that of selectAndFrom and kindTables; a different order here would make the stored text and
// the running query read different tables.
QString GetListFromClause(int flags)
{
    if (flags & qtClients) {
        // Starts from the files so that each file gives a row, with its owner's contact joined
        // when there is one. Projects and accounts put their own user-field table in front of it
        // by an inner join.
        const QString fileJoin = QStringLiteral("(files left join (") + kClientJoin + QStringLiteral(") on clients.id = files.ownerid)");
        if (flags & qtBilling)
            return QStringLiteral("files left join (") + kClientJoin + QStringLiteral(") on clients.id = files.ownerid")
                   + QStringLiteral(" WHERE intype = 3 AND ");
        if (flags & qtProjects)
            return QStringLiteral(" projudf inner join ") + fileJoin + QStringLiteral("  on files.id = projudf.id")
                   + QStringLiteral(" WHERE intype = 1 AND ");
        if (flags & qtAccounts)
            return QStringLiteral(" acctudf inner join ") + fileJoin + QStringLiteral("  on files.id = acctudf.id")
                   + QStringLiteral(" WHERE intype = 2 AND ");
        if (flags & qtReminder)
            return QStringLiteral("reminder inner join (") + kClientJoin + QStringLiteral(") on clients.id = reminder.client_id WHERE ");
        if (flags & qtHistory)
            return QStringLiteral("history left join (") + kClientJoin + QStringLiteral(") on clients.id = history.client_id WHERE ");
        return kClientJoin + QStringLiteral(" WHERE ");
    }
    if (flags & qtProducts)
        return QStringLiteral("products left join produdf on products.id = produdf.id WHERE ");
    // The table is called reflib but goes under the name library everywhere else in the SQL;
    // column() turns the name back when it looks in the schema.
    if (flags & qtLibrary)
        return QStringLiteral("reflib as library WHERE ");
    return {};
}

// Contacts are the fallback: activity flags alone, or no flags, also give ltContacts, which fits
// lists of contacts chosen by their history or reminders.
int ListTypeFromFlags(int flags)
{
    if (flags & qtProjects)
        return ltProjects;
    if (flags & qtAccounts)
        return ltAccounts;
    if (flags & qtBilling)
        return ltBillingAccounts;
    if (flags & qtProducts)
        return ltProducts;
    if (flags & qtLibrary)
        return ltLibrary;
    return ltContacts;
}

// Projects, accounts and billing accounts share the files table and are told apart by its intype.
// For the library this is the name used in queries, not the table's name in the schema.
QString GetListMainTable(int listType)
{
    switch (listType) {
    case ltContacts: return QStringLiteral("clients");
    case ltProjects: case ltAccounts: case ltBillingAccounts: return QStringLiteral("files");
    case ltProducts: return QStringLiteral("products");
    case ltLibrary: return QStringLiteral("library");
    default: return {};
    }
}

// Gives the one flag that names the kind, where ListKindFlags gives the whole set of tables a list
// of that kind may read.
int MainTableFlag(int listType)
{
    switch (listType) {
    case ltContacts: return qtClients;
    case ltProjects: return qtProjects;
    case ltAccounts: return qtAccounts;
    case ltBillingAccounts: return qtBilling;
    case ltProducts: return qtProducts;
    case ltLibrary: return qtLibrary;
    default: return 0;
    }
}

// The sets are used by ListMerge for a new list and by renderMembers when a list's stored flags do
// not fit its type. A result of 0 means no known kind, which renderMembers refuses with a
// ListError.
int ListKindFlags(int listType)
{
    switch (listType) {
    case ltContacts: return 0x61;
    case ltProjects: return 0xE3;
    case ltAccounts: return 0x361;
    case ltBillingAccounts: return 0x65;
    case ltProducts: return 0xC00;
    case ltLibrary: return 0x2000;
    default: return 0;
    }
}

// Three answers: yes, no, or nothing when the text is neither. conditionSql turns "nothing" into
// an error shown to the user instead of taking an odd word for a yes.
std::optional<bool> YesNoOfText(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* yes : {"Yes", "Y", "True", "-1", "1"})
        if (sameWord(t, QLatin1String(yes)))
            return true;
    for (const char* no : {"No", "N", "False", "0"})
        if (sameWord(t, QLatin1String(no)))
            return false;
    return std::nullopt;
}

// The same three words mean "contains", "is not empty" and "is empty" on other fields, so the
// field type has to be asked along with the operator, and before those meanings are tried.
bool IsMultiChoiceOperator(int fieldType, const QString& op)
{
    return (fieldType == FieldType::SingleChoice || fieldType == FieldType::MultipleChoice)
           && (sameWord(op, QLatin1String("ANY")) || sameWord(op, QLatin1String("FULL")) || sameWord(op, QLatin1String("NONE")));
}

// ANY of Red and Blue gives: q.f LIKE '*Red*' OR q.f LIKE '*Blue*'. The result has no parentheses
// of its own; the caller adds them, since an OR would otherwise mix with the conditions beside it.
QString BuildMultiChoiceCondition(const QString& qualifier, const QString& fieldName, const QString& op,
                                  const QStringList& choices)
{
    const QString qf = qualifier + u'.' + fieldName;
    QString form, joiner;
    if (sameWord(op, QLatin1String("NONE"))) {
        // "None of them" needs each choice to be absent, hence AND; with OR a record holding just
        // one of two choices would pass.
        form = QStringLiteral(" NOT LIKE ");
        joiner = QStringLiteral(" AND ");
    } else if (sameWord(op, QLatin1String("FULL"))) {
        form = QStringLiteral(" LIKE ");
        joiner = QStringLiteral(" AND ");
    } else if (sameWord(op, QLatin1String("ANY"))) {
        form = QStringLiteral(" LIKE ");
        joiner = QStringLiteral(" OR ");
    } else {
        return {};
    }
    QStringList parts;
    // The stars mark the value as a choice condition. IsStoredChoiceCondition looks for them and
    // ParseMultiChoiceCondition takes them off, so the three depend on this form.
    for (const QString& choice : choices)
        parts << qf + form + quoted(u'*' + choice.trimmed() + u'*');
    return parts.join(joiner);
}

// The inverse of BuildMultiChoiceCondition: the operator is worked out from the negation and the
// joiner, and the choices from the literals.
void ParseMultiChoiceCondition(ListCondition& condition, const QString& text)
{
    condition.choices.clear();
    // A choice condition keeps what it looks for in `choices`; a value left from before would make
    // it seem to have both.
    condition.value = QVariant();
    QList<StoredChoicePart> parts;
    QString joiner;
    // Text that cannot be read leaves ANY without choices. On a choice field conditionSql refuses
    // that and asks for at least one entry, so the condition does not silently match everything.
    if (!ReadChoiceParts(text, &parts, &joiner)) {
        condition.op = QStringLiteral("ANY");
        return;
    }
    // The first part speaks for the rest here; whether the parts agree is what
    // IsStoredChoiceCondition tests.
    if (parts.first().negated)
        condition.op = QStringLiteral("NONE");
    else if (joiner == QLatin1String("AND"))
        condition.op = QStringLiteral("FULL");
    else
        condition.op = QStringLiteral("ANY");
    // Each choice is stored between one star before and one after it; a
    // star of the choice itself stays.
    for (const StoredChoicePart& part : parts) {
        // One star comes off each end, no more: "*Red*" gives "Red" and "**New**" gives "*New*".
        QString choice = part.literal;
        if (choice.startsWith(u'*'))
            choice.remove(0, 1);
        if (choice.endsWith(u'*'))
            choice.chop(1);
        condition.choices << choice;
    }
}

bool IsStoredChoiceCondition(const QString& text)
{
    QList<StoredChoicePart> parts;
    QString joiner;
    if (!ReadChoiceParts(text, &parts, &joiner))
        return false;
    if (parts.size() > 1) {
        // Negated parts count only when all are negated and joined by AND, the form NONE writes.
        // Positive parts may have either joiner, but a mixture of negated and positive ones, or
        // negations joined by OR, was not written as a choice condition.
        for (const StoredChoicePart& part : parts)
            if (part.negated != (joiner == QLatin1String("AND") && parts.first().negated))
                return false;
        return true;
    }
    // One part is a choice condition when its value stands between stars;
    // "equal to" and "not equal to" store the value alone.
    const QString& v = parts.first().literal;
    // The length test stops a lone "*" from serving as both the opening and the closing star.
    return v.size() >= 2 && v.startsWith(u'*') && v.endsWith(u'*');
}

// The range is that of the intype values kindTables writes: 1 for projects, 2 for accounts, 3 for
// billing accounts.
bool IsFileRecordKind(int subType)
{
    return subType >= 1 && subType <= 3;
}

// Writes a value as the literal that ParseStoredValue reads back. The forms do not follow the
// user's locale, so a list saved on one workstation reads the same on another.
QString StoredValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    // Currency and Price are registered types whose ids are known only at run time, so they cannot
    // be labels of the switch and are tested before it.
    if (value.typeId() == qMetaTypeId<Currency>())
        return value.value<Currency>().toString();
    if (value.typeId() == qMetaTypeId<Price>())
        return value.value<Price>().toPlain();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QStringLiteral("CDATE('%1')").arg(value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return QStringLiteral("CDATE('%1')").arg(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QTime:
        return QStringLiteral("CDATE('%1')").arg(value.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        // Fifteen significant digits give back the decimal that was typed: 0.1 is stored as 0.1
        // and not as 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return quoted(value.toString());
    }
}

// The order of the tests keeps types apart. Quoted text is taken first, so '12' stays a text while
// a bare 12 becomes a number. What fits no form comes back as text.
QVariant ParseStoredValue(const QString& raw)
{
    const QString text = raw.trimmed();
    // An invalid value is how the rest of the code sees "no value"; conditionSql then writes IS
    // NULL or IS NOT NULL for it.
    if (text.isEmpty() || sameWord(text, QLatin1String("null")))
        return QVariant();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    auto readDate = [](const QString& inner) -> QVariant {
        // The first format that fits the whole text wins. The ISO forms StoredValueText writes
        // come first, the month-first forms after them.
        for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy h:mm:ss AP", "M/d/yyyy"}) {
            const QDateTime dt = QDateTime::fromString(inner, QLatin1String(format));
            // A midnight that was written out keeps its time: 2024-03-05 gives a date, 2024-03-05
            // 00:00:00 a date with time. The type therefore survives being stored and read.
            if (dt.isValid())
                return dt.time() == QTime(0, 0) && !inner.contains(u':') ? QVariant(dt.date()) : QVariant(dt);
        }
        for (const char* format : {"HH:mm:ss", "h:mm:ss AP", "h:mm AP"}) {
            const QTime t = QTime::fromString(inner, QLatin1String(format));
            if (t.isValid())
                return t;
        }
        // Text that is no date in any of these forms is kept as text, so a pattern with wildcards
        // inside CDATE is not lost.
        return inner;
    };
    static const QRegularExpression cdate(QStringLiteral("^CDATE\\s*\\(\\s*['\"](.*)['\"]\\s*\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto m = cdate.match(text); m.hasMatch())
        return readDate(m.captured(1));
    if (text.size() >= 2 && text.startsWith(u'#') && text.endsWith(u'#'))
        return readDate(text.mid(1, text.size() - 2));
    if (sameWord(text, QLatin1String("True")))
        return true;
    if (sameWord(text, QLatin1String("False")))
        return false;
    // Whole numbers are tried before fractions so that "12" comes back as an integer, which holds
    // large values exactly; "2.4" fails here and is read as a double below.
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = text.toDouble(&ok);
    if (ok)
        return number;
    return text;
}

// Holdings is a pseudo field of the files table with no column behind it. render leaves such
// conditions out of its SQL by this test, and BuildCriteriaSQL turns them into a code.
bool IsHoldingsCondition(const ListCondition& c, DataDictionary& dictionary)
{
    if (!c.field || !sameWord(c.field->FieldDesc, QLatin1String("Holdings")))
        return false;
    const FieldMap* map = dictionary.GetFieldMap(c.field->TableName);
    if (!map)
        map = dictionary.GetFieldMap(c.field->TableName.toLower());
    if (!map)
        return false;
    // The same choice of name that qualifier() makes. That method throws for a table it cannot
    // find, whereas a plain question like this one answers false.
    const QString q = sameWord(c.field->TableName, map->TableName) ? map->TableAlias() : map->TableName;
    return sameWord(q, QLatin1String("files"));
}

// ---- the builder ----------------------------------------------------------

ListQueryBuilder::ListQueryBuilder(DataDictionary& dictionary, const Schema& schema, Engine engine)
    : m_dictionary(dictionary), m_schema(schema), m_dialect(engine)
{
}

// A name equal to the map's own TableName gives the alias; a name that found the map in another
// way gives its TableName. The second look-up in lower case serves names given in capitals. An
// unknown table throws, so no made-up qualifier gets into a statement.
QString ListQueryBuilder::qualifier(const QString& tableName) const
{
    FieldMap* map = m_dictionary.GetFieldMap(tableName);
    if (!map)
        map = m_dictionary.GetFieldMap(tableName.toLower());
    if (!map)
        throw ListError(QStringLiteral("The table \"%1\" of a list field is not in the field catalogue.").arg(tableName));
    return sameWord(tableName, map->TableName) ? map->TableAlias() : map->TableName;
}

// The definition is not const because conditions in it are changed: a LIKE without a value is
// stored as "=" in the caller's copy too. Names no map knows throw a ListError before any text is
// returned.
BuiltListSql ListQueryBuilder::BuildCriteriaSQL(ListDefinition& def) const
{
    JoinRegistry::instance().ResetJoins();
    BuiltListSql out;

    QSet<QString> tables;
    for (ListCondition& c : def.conditions) {
        if (!c.field)
            throw ListError(QStringLiteral("A condition of the list names no field."));
        // In lower case, so that one table spelled two ways counts once. tableCount takes in the
        // tables of the conditions alone, not those of output columns or the order.
        tables.insert(c.field->TableName.toLower());
        // A condition "equal to" nothing asks for the empty value.
        if (sameWord(c.op, QLatin1String("LIKE")) && (c.value.isNull() || !c.value.isValid()) && c.choices.isEmpty())
            c.op = QStringLiteral("=");
    }
    out.tableCount = static_cast<int>(tables.size());

    // The group is opened and closed even when no condition goes into it, since the FROM clause
    // already ends in WHERE or AND.
    QString where = QStringLiteral("(");
    for (const ListCondition& c : def.conditions) {
        // The count of conditions written decides, not the place in the list. When a holdings
        // condition comes first and is skipped, the next one must not start with a stray "And".
        const QString prefix = out.conditionCount > 0 ? c.binding + u' ' : QString();
        const QString q = qualifier(c.field->TableName);
        const QString qf = q + u'.' + c.field->FieldName;
        const int type = c.field->DataType();
        QString text;
        // Holdings adds no text: the operator becomes holdingsCode in the result, found by its
        // description when the field has operators and by its symbol otherwise. With several such
        // conditions the last one that yields a code counts.
        if (sameWord(c.field->FieldDesc, QLatin1String("Holdings")) && sameWord(q, QLatin1String("files"))) {
            const QVariant desc = c.field->HasOperators() ? c.field->GetOperatorDescription(c.op) : QVariant();
            out.holdingsCode = desc.isValid() ? holdingsCodeOfDescription(desc.toString(), out.holdingsCode)
                                              : holdingsCodeOfSymbol(c.op);
            continue;
        }
        // Choice fields go first, because the NONE, FULL and ANY branches below would read their
        // operators as "is empty", "is not empty" and "contains" and drop the choices.
        if (IsMultiChoiceOperator(type, c.op)) {
            text = prefix + u'(' + BuildMultiChoiceCondition(q, c.field->FieldName, c.op, c.choices) + u')';
        } else if (sameWord(c.op, QLatin1String("NONE"))) {
            // "!" is the first printable character after the space, so "<= '!'" takes in empty
            // texts and those that begin with a space, which look empty to a user. Other types are
            // empty only when null.
            text = prefix + u'(' + qf + QStringLiteral(" IS NULL");
            if (type == FieldType::Text)
                text += QStringLiteral(" OR ") + qf + QStringLiteral(" <= '!'");
            text += u')';
        } else if (sameWord(c.op, QLatin1String("FULL"))) {
            text = prefix + u'(' + qf + QStringLiteral(" IS NOT NULL");
            if (type == FieldType::Text)
                text += QStringLiteral(" AND ") + qf + QStringLiteral(" >= '!'");
            text += u')';
        } else if (sameWord(c.op, QLatin1String("ANY")) && type == FieldType::Text) {
            const QString inner = quoted(u'*' + c.value.toString() + u'*');
            text = prefix + u'(' + qf + QStringLiteral(" LIKE ") + inner + u')';
        } else {
            // Every other operator is written as it stands with the value as a literal; whether it
            // is one that can be run is tested later, in conditionSql.
            text = prefix + u'(' + qf + u' ' + c.op + u' ' + StoredValueText(c.value) + u')';
        }
        ++out.conditionCount;
        where += text;
    }
    where += u')';

    QString select = GetSelectClause(def.tableFlags, def.contactsOnly);
    for (int i = 1; i <= def.outputFields.ItemCount(); ++i) {
        const auto field = def.outputFields.GetField(i);
        if (sameWord(field->FieldDesc, QLatin1String("Holdings")) && field->DataType() == FieldType::HoldingsCondition)
            continue;
        const QString expr = GetColumnExpression(def.outputFields, i, def.contactsOnly);
        // Leaves out a column the text already has. The id of a contact, "clients.id AS
        // clientsid", is found in the opening SELECT of a contacts list despite its lower-case
        // "as", and is not added again.
        if (!select.contains(expr, Qt::CaseInsensitive))
            select += u',' + expr;
    }
    // No WHERE is written here because the FROM clause brings its own, together with the intype of
    // the file kinds.
    out.sql = select + QStringLiteral(" FROM ") + GetListFromClause(def.tableFlags) + where;
    for (int slot = 0; slot < 3; ++slot) {
        const ListSortField& s = def.sort[slot];
        if (s.fieldName.isEmpty())
            continue;
        out.sql += slot == 0 ? QStringLiteral(" ORDER BY ") : QStringLiteral(", ");
        out.sql += qualifier(s.tableName) + u'.' + s.fieldName + (s.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return out;
}

// The name a field's value has in the result row: with a map whose TableName is also its alias,
// clients and id give "clientsid"; otherwise, and without a map, the bare field name.
// selectAndFrom names its columns by this, so code that reads a row must ask for the same name.
QString MemberColumnName(const FieldMap* map, const QString& fieldName)
{
    return (!map || map->TableName != map->TableAlias() ? QString() : map->TableAlias()) + fieldName;
}

// Counts from 1, as the field maps do. Apart from the contacts-only form of user fields, the
// column gets the name MemberColumnName would give it.
QString ListQueryBuilder::GetColumnExpression(const FieldMap& outputFields, int index, bool contactsOnly) const
{
    const auto field = outputFields.GetField(index);
    if (!field)
        throw ListError(QStringLiteral("The list has no output column %1.").arg(index));
    FieldMap* map = m_dictionary.GetFieldMap(field->TableName);
    if (!map)
        map = m_dictionary.GetFieldMap(field->TableName.toLower());
    if (!map)
        throw ListError(QStringLiteral("The table \"%1\" of a list field is not in the field catalogue.").arg(field->TableName));
    // The name joins table and field here, unlike the bare field name a map with a separate alias
    // gets below.
    if (contactsOnly && map->IsUDF)
        return QStringLiteral("CSTR(") + map->TableName + u'.' + field->FieldName + QStringLiteral(") AS ") + map->TableName
               + field->FieldName;
    if (map->TableName != map->TableAlias())
        return map->TableName + u'.' + field->FieldName + QStringLiteral(" AS ") + field->FieldName;
    const QString alias = map->TableAlias();
    return alias + u'.' + field->FieldName + QStringLiteral(" AS ") + alias + field->FieldName;
}

// ---- running a list -----------------------------------------------------

QString ListQueryBuilder::column(const QString& tableName, const QString& fieldName) const
{
    const QString q = qualifier(tableName);
    // The schema knows the library by its real table name, so the check is made against reflib,
    // while the text returned keeps the alias that the FROM clause declares.
    const QString physical = sameWord(q, QLatin1String("library")) ? QStringLiteral("reflib") : q;
    const TableDef* table = m_schema.table(physical);
    // Names cannot be bound as parameters, so this test decides what may enter the SQL: a field
    // the schema does not have stops with a message and never reaches the database.
    if (!table || !table->hasColumn(fieldName))
        throw ListError(QStringLiteral("The field \"%1\" is not a column of %2.").arg(fieldName, physical));
    // The spelling is the schema's, not that of the stored list, so a field saved in other
    // capitals still names the right column.
    return q.toLower() + u'.' + SqlDialect::identifier(table->column(fieldName)->name);
}

// Answers null for an unknown table or column where column() throws. conditionSql may use the
// result unchecked because it has called column() for the same field just before.
const ColumnDef* ListQueryBuilder::columnDef(const QString& tableName, const QString& fieldName) const
{
    const QString q = qualifier(tableName);
    const TableDef* table = m_schema.table(sameWord(q, QLatin1String("library")) ? QStringLiteral("reflib") : q);
    return table ? table->column(fieldName) : nullptr;
}

// Called before a condition writes anything, so a refused value leaves no parameter behind. Text
// is tested for what the engines cannot search, then values of list fields against the list's
// entries.
void ListQueryBuilder::checkValue(const ListCondition& c)
{
    // Values are refused where the engines could not compare them as given.
    const QString what = QStringLiteral("The value of %1").arg(c.field->FieldDesc);
    if (c.value.typeId() == QMetaType::QString)
        if (const QString problem = SqlDialect::unsearchableText(c.value.toString(), what); !problem.isEmpty())
            throw ListError(problem);
    for (const QString& choice : c.choices)
        if (const QString problem = SqlDialect::unsearchableText(choice, what); !problem.isEmpty())
            throw ListError(problem);
    const int type = c.field->DataType();
    const ValueList list = c.field->GetValues();
    // A field without a value list has nothing to be checked against, and is accepted whatever its
    // type.
    if (list.count() == 0)
        return;
    auto inList = [&list](const QVariant& v) {
        double number = 0;
        // Only a value that is a number by type is compared with the ids; a text such as "3" is
        // first tried as an entry's text, because an entry may really be called that.
        const bool numeric = v.typeId() != QMetaType::QString && variantIsNumeric(v, &number);
        for (int i = 0; i < list.count(); ++i) {
            if (numeric ? list.ids.at(i) == number : list.texts.value(i).compare(v.toString(), Qt::CaseInsensitive) == 0)
                return true;
        }
        // A number typed as text may still be the code of an entry.
        bool ok = false;
        // After that, "3" is accepted when 3 is the id of an entry, so a list stored with codes
        // still passes.
        const qint64 code = v.toString().toLongLong(&ok);
        return ok && list.ids.contains(static_cast<qint32>(code));
    };
    const QString& desc = c.field->FieldDesc;
    // A missing value is let through for these types, since "equal to nothing" is a proper
    // question that conditionSql answers with IS NULL.
    if (type == FieldType::ListCode || type == FieldType::FixedListCode || type == FieldType::IconCode) {
        if (c.value.isValid() && !c.value.isNull() && !inList(c.value))
            throw ListError(QStringLiteral("\"%1\" is not one of the values of %2.").arg(c.value.toString(), desc));
    }
    if (type == FieldType::SingleChoice || type == FieldType::MultipleChoice) {
        for (const QString& choice : c.choices)
            if (!inList(choice))
                throw ListError(QStringLiteral("\"%1\" is not one of the values of %2.").arg(choice, desc));
    }
}

// Writes one condition as SQL and appends its values. The order of the branches matters: choices
// and emptiness need no value, dates and yes/no need their own reading of "equal", and what is
// left is compared as it is. The result stands in parentheses, so render can join it by AND or OR
// without changing its sense.
QString ListQueryBuilder::conditionSql(const ListCondition& c, QVariantList& params) const
{
    checkValue(c);
    const QString col = column(c.field->TableName, c.field->FieldName);
    const ColumnType colType = columnDef(c.field->TableName, c.field->FieldName)->type;
    const bool textColumn = isTextColumn(colType);
    FieldMap* map = m_dictionary.GetFieldMap(c.field->TableName);
    if (!map)
        map = m_dictionary.GetFieldMap(c.field->TableName.toLower());
    const bool userField = map && map->IsUDF;
    const int type = c.field->DataType();
    // Upper case without blanks, so that the tests below can compare exactly; a stored "like " is
    // the same operator as LIKE.
    const QString op = c.op.trimmed().toUpper();
    const bool noValue = !c.value.isValid() || c.value.isNull();
    const SqlDialect& dialect = m_dialect;
    const QString likeEscape = QStringLiteral(" LIKE ? ESCAPE '\\'");
    // LIKE works on text, and PostgreSQL refuses it on a number column, so other types are cast
    // first.
    const QString textOf = textColumn ? col : QStringLiteral("CAST(") + col + QStringLiteral(" AS VARCHAR(255))");
    // A text's letters match in either case whatever their accent, as a
    // server's citext takes them; SQLite's own LIKE folds ASCII letters only.
    auto like = [&](const QString& expr, const QString& pattern) {
        // Each call appends parameters at once. Calls must therefore be made in the order their
        // clauses stand in the finished condition, and a clause that is built must also be used.
        const SqlDialect::NameSearch match = dialect.caseBlindLike(expr, pattern);
        params << match.params;
        return match.clause;
    };

    // User-field values are kept in their sortable text form, and so are
    // the values they are compared with.
    // A time pattern is matched in the key layout, whichever way its hour was typed.
    auto timePattern = [&](const QString& typed) { return TimePatternKey(typed).value_or(typed); };
    // User fields hold sort keys, so a value has to become a key to be found. Date and time
    // patterns are turned into key form separately, because their wildcards must survive it; for
    // an ordinary text column the value is taken as it is.
    auto text = [&](const QVariant& v) {
        if (userField && type == FieldType::Time && v.typeId() == QMetaType::QString && hasWildcards(v.toString()))
            return timePattern(v.toString());
        if (userField && type == FieldType::Date && v.typeId() == QMetaType::QString && hasWildcards(v.toString()))
            return ToSortKey(datePatternOfEveryYear(v.toString()), FieldTypeCode(type));
        return userField ? ToSortKey(v, FieldTypeCode(type)) : v.toString();
    };
    // Binds what the column really holds: a key or plain text for user fields and text columns,
    // the engine's storage form for the rest.
    auto bind = [&](const QVariant& v) {
        if (userField || textColumn)
            params << text(v);
        else
            params << dialect.toStorage(v, colType);
    };

    if (IsMultiChoiceOperator(type, op)) {
        // Without choices the parts would join to an empty "()", which is no SQL; the user is told
        // which field lacks an entry.
        if (c.choices.isEmpty())
            throw ListError(QStringLiteral("Choose at least one entry of %1.").arg(c.field->FieldDesc));
        QStringList parts;
        for (const QString& choice : c.choices) {
            const QString match = like(textOf, SqlDialect::likePattern(choice.trimmed(), SqlDialect::Match::Contains));
            parts << (op == QLatin1String("NONE") ? QStringLiteral("NOT (") + match + u')' : match);
        }
        // NONE of Red and Blue becomes "(NOT (...Red...) AND NOT (...Blue...))". The parentheses
        // hold an OR of ANY together when IS NULL or another condition is joined to it.
        const QString all = u'(' + parts.join(op == QLatin1String("ANY") ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + u')';
        // A choice never made holds none of them, as an emptied one does.
        return op == QLatin1String("NONE") ? QStringLiteral("(%1 IS NULL OR %2)").arg(col, all) : all;
    }
    // A user field of any type keeps an emptied value as an empty text, as
    // a text column may.
    const bool blankIsEmpty = (type == FieldType::Text && textColumn) || userField;
    // Blank is tested for user fields of every type here, since their columns are text whatever
    // the field's type, while a plain date or number column can be empty only by being null.
    if (op == QLatin1String("NONE"))
        return blankIsEmpty ? QStringLiteral("(%1 IS NULL OR %1 <= '!')").arg(col) : QStringLiteral("(%1 IS NULL)").arg(col);
    if (op == QLatin1String("FULL"))
        return blankIsEmpty ? QStringLiteral("(%1 IS NOT NULL AND %1 >= '!')").arg(col)
                            : QStringLiteral("(%1 IS NOT NULL)").arg(col);
    if (op == QLatin1String("ANY")) {
        const QString part = c.value.toString();
        // Stars or question marks inside the typed part keep their meaning as wildcards: "Sm?th"
        // is looked for anywhere in the value as *Sm?th*.
        const QString match = like(textOf, SqlDialect::wildcardPattern(u'*' + part + u'*'));
        // A value never set holds what an emptied one holds: only a part of "*"s.
        if (blankIsEmpty && onlyStars(part))
            return QStringLiteral("(%1 IS NULL OR %2)").arg(col, match);
        return u'(' + match + u')';
    }
    // In SQL "= NULL" is true for no row, so equality with nothing has to be written as IS NULL.
    // "Less than nothing" has no sense and is refused below.
    if (noValue) {
        if (op == QLatin1String("=") || op == QLatin1String("LIKE"))
            return QStringLiteral("(%1 IS NULL)").arg(col);
        if (op == QLatin1String("<>") || op == QLatin1String("NOT LIKE"))
            return QStringLiteral("(%1 IS NOT NULL)").arg(col);
        throw ListError(QStringLiteral("The condition on %1 needs a value.").arg(c.field->FieldDesc));
    }

    // A date condition on a date column compares whole days; a time of day,
    // kept on the zero day, the whole minute the condition's line shows.
    std::optional<std::pair<QDateTime, QDateTime>> span;
    // User-field dates are left out because their column holds text keys, which the text branches
    // below compare.
    if (colType == ColumnType::Date && !userField) {
        if (c.value.typeId() == QMetaType::QDate || c.value.typeId() == QMetaType::QDateTime) {
            const QDate day = c.value.typeId() == QMetaType::QDate ? c.value.toDate() : c.value.toDateTime().date();
            // For 2024-03-05 the span runs from that day's midnight to the midnight of 2024-03-06,
            // the second not included. A time of day within the value is dropped.
            span.emplace(QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)));
        } else if (c.value.typeId() == QMetaType::QTime) {
            const QTime t = c.value.toTime();
            const QTime minute(t.hour(), t.minute());
            // 14:30 covers 14:30:00 up to 14:31:00. At 23:59 a minute more would wrap round to
            // 00:00 of the same day and leave an empty span, so the end is written as midnight of
            // the next day.
            span.emplace(QDateTime(ZeroDate(), minute), minute == QTime(23, 59) ? QDateTime(ZeroDate().addDays(1), QTime(0, 0))
                                                                                 : QDateTime(ZeroDate(), minute.addSecs(60)));
        }
    }
    if (span) {
        // After 12/31/9999 comes a five-digit year, which a stored date text
        // sorts before every other: that day ends at its last second instead.
        const bool lastDay = span->second.date().year() > 9999;
        const QVariant from = dialect.toStorage(span->first, colType);
        const QVariant next = dialect.toStorage(lastDay ? span->second.addSecs(-1) : span->second, colType);
        // With the end moved back to the last second it belongs to the day, so "before the next"
        // includes it and "from the next on" leaves it out.
        const QString beforeNext = lastDay ? QStringLiteral("<=") : QStringLiteral("<");
        const QString fromNext = lastDay ? QStringLiteral(">") : QStringLiteral(">=");
        // "Equal to a day" is any time within it: a record of 2024-03-05 14:10 is found, where a
        // comparison with the bare date would miss it.
        if (op == QLatin1String("LIKE") || op == QLatin1String("=")) {
            params << from << next;
            return QStringLiteral("(%1 >= ? AND %1 %2 ?)").arg(col, beforeNext);
        }
        // The two halves outside the span. A null date meets neither, so "not equal to" leaves out
        // records without a date.
        if (op == QLatin1String("NOT LIKE") || op == QLatin1String("<>")) {
            params << from << next;
            return QStringLiteral("(%1 < ? OR %1 %2 ?)").arg(col, fromNext);
        }
        // These two turn on the start of the day and need one value; "<=" and ">" below turn on
        // its end. Up to 2024-03-05 therefore takes in the afternoon of that day, and after it
        // starts on 2024-03-06.
        if (op == QLatin1String("<") || op == QLatin1String(">=")) {
            params << from;
            return QStringLiteral("(%1 %2 ?)").arg(col, op);
        }
        if (op == QLatin1String("<=")) {
            params << next;
            return QStringLiteral("(%1 %2 ?)").arg(col, beforeNext);
        }
        if (op == QLatin1String(">")) {
            params << next;
            return QStringLiteral("(%1 %2 ?)").arg(col, fromNext);
        }
    }

    const bool textValue = c.value.typeId() == QMetaType::QString;
    // A yes/no column read any text but "no", "false" and "0" as yes: "N"
    // searched for the records that are so.
    if (colType == ColumnType::Boolean && (textValue || c.value.typeId() == QMetaType::Bool)) {
        const std::optional<bool> answer = textValue ? YesNoOfText(c.value.toString()) : std::optional(c.value.toBool());
        if (!answer)
            throw ListError(QStringLiteral("\"%1\" is not one of the values of %2.").arg(c.value.toString(), c.field->FieldDesc));
        // A yes/no never set reads and shows as No everywhere, so "equal to
        // No" and "not equal to Yes" find it too.
        const bool equal = op == QLatin1String("LIKE") || op == QLatin1String("=");
        const bool unequal = op == QLatin1String("NOT LIKE") || op == QLatin1String("<>");
        if (equal || unequal) {
            params << dialect.toStorage(*answer, colType);
            const QString comparison = QStringLiteral("(%1 %2 ?)").arg(col, equal ? QStringLiteral("=") : QStringLiteral("<>"));
            // Equal to Yes and not equal to No both ask for a stored yes, so the comparison alone
            // will do. The other two pairs ask for No and must add the nulls.
            return equal == *answer ? comparison : QStringLiteral("(%1 IS NULL OR %2)").arg(col, comparison);
        }
        if (textValue) {
            // An ordering on a yes/no typed as text is worked out again with the value as a
            // Boolean. The copy is no longer text, so this branch is not taken a second time and
            // the call cannot repeat itself.
            ListCondition read = c;
            read.value = *answer;
            return conditionSql(read, params);
        }
    }
    // Comes before the LIKE branch because that would bind a fraction as an equality. When the
    // helper has no answer of its own it has added no parameter, and the ordinary comparison below
    // follows.
    if (isWholeNumberColumn(colType) && !userField)
        if (const std::optional<QString> whole = wholeNumberComparison(col, op, c.value, params))
            return *whole;
    if (op == QLatin1String("LIKE") || op == QLatin1String("NOT LIKE")) {
        const bool negate = op == QLatin1String("NOT LIKE");
        // A day typed with wildcards (month/day/year, as a user-field date
        // takes it) is matched against the day of the stored date; a time of
        // day against the stored time on the 24-hour clock, hh:mm:ss, the
        // form a user-field time is kept in.
        if (colType == ColumnType::Date && !userField && textValue && hasWildcards(c.value.toString())) {
            // PostgreSQL formats its timestamp; SQLite keeps the date as text and the wanted
            // characters are cut out of it.
            const bool pg = dialect.engine() == Engine::PostgreSQL;
            QString part;
            if (type == FieldType::Time) {
                // Counting from 1, the time takes the 12th to the 19th character: 2024-03-05
                // 14:30:00 gives 14:30:00.
                part = pg ? QStringLiteral("to_char(%1, 'HH24:MI:SS')").arg(col) : QStringLiteral("substr(%1, 12, 8)").arg(col);
                params << SqlDialect::wildcardPattern(timePattern(c.value.toString()));
            } else {
                part = pg ? QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(col) : QStringLiteral("substr(%1, 1, 10)").arg(col);
                // The key has slashes between its parts and the stored day has dashes; without the
                // exchange no pattern would match.
                params << SqlDialect::wildcardPattern(
                    ToSortKey(datePatternOfEveryYear(c.value.toString()), FieldTypeCode(FieldType::Date)).replace(u'/', u'-'));
            }
            return negate ? QStringLiteral("(NOT (") + part + likeEscape + QStringLiteral("))") : u'(' + part + likeEscape + u')';
        }
        if (textColumn) {
            const QString key = text(c.value);
            // Typed text may hold wildcards and is read as a pattern; a value of another type has
            // none and must match as a whole.
            const QString matches =
                like(col, textValue ? SqlDialect::wildcardPattern(key) : SqlDialect::likePattern(key, SqlDialect::Match::Exact));
            const QString match = negate ? QStringLiteral("(NOT (") + matches + QStringLiteral("))") : u'(' + matches + u')';
            // A value never set (a null, or no row of the user-field table)
            // is as empty as one emptied, as "is empty" takes them: it is
            // "not equal to" what an emptied value is not equal to.
            const bool emptyMatches = textValue ? onlyStars(key) : key.isEmpty();
            // Nulls are added in two cases: LIKE "*", which an empty text meets, and NOT LIKE
            // "a*", which it meets as well. LIKE "a*" and NOT LIKE "*" leave them out, as they do
            // an empty text.
            if (blankIsEmpty && negate != emptyMatches)
                return QStringLiteral("(%1 IS NULL OR %2)").arg(col, match);
            return match;
        }
        // On a column that is not text LIKE means plain equality, so the value is bound in its own
        // type.
        bind(c.value);
        return QStringLiteral("(%1 %2 ?)").arg(col, negate ? QStringLiteral("<>") : QStringLiteral("="));
    }
    static const QSet<QString> comparisons = {QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                              QStringLiteral(">="), QStringLiteral("="), QStringLiteral("<>")};
    // The operator is put into the SQL as text, so only the six in the set may pass. Anything else
    // ends here with a message.
    if (!comparisons.contains(op))
        throw ListError(QStringLiteral("The operator \"%1\" cannot be used in a list condition.").arg(c.op));
    const bool ordering = op == QLatin1String("<") || op == QLatin1String("<=") || op == QLatin1String(">")
                          || op == QLatin1String(">=");
    // Only the orderings need care. Equal numbers have equal keys, so "=" and "<>" can compare the
    // texts as they are.
    if (ordering && userField && (type == FieldType::Number || type == FieldType::Currency)) {
        const QString key = text(c.value);
        // A value that is not a number has no sign or magnitude to go by and takes the plain
        // comparison below.
        if (DecimalNumber::parse(key, QLocale::c()))
            return numberKeyComparison(col, op, key, params);
    }
    QString comparison;
    // Two texts are compared without regard to case; a value of another type against a text column
    // is bound as text and compared exactly.
    if (textColumn && c.value.typeId() == QMetaType::QString) {
        const SqlDialect::NameSearch compared = dialect.caseBlindComparison(col, op, text(c.value));
        params << compared.params;
        comparison = u'(' + compared.clause + u')';
    } else {
        bind(c.value);
        comparison = QStringLiteral("(%1 %2 ?)").arg(col, op);
    }
    // An emptied number, amount, date or time has no value to be ordered
    // by, as one never set has none.
    const bool valueType = type == FieldType::Number || type == FieldType::Currency || type == FieldType::Date
                           || type == FieldType::Time;
    // An empty text sorts below every key and would otherwise be found by each "less than". A null
    // drops out by itself, since comparing it gives no truth value.
    if (ordering && userField && valueType)
        return QStringLiteral("(%1 <> '' AND %2)").arg(col, comparison);
    // A text never set is ordered where an emptied one is, below every
    // other, so that "less than" and "greater than or equal to" split
    // every record between them.
    if (blankIsEmpty && emptyTextPasses(op, text(c.value)))
        return QStringLiteral("(%1 IS NULL OR %2)").arg(col, comparison);
    // Reached when an empty text would not pass either, as with greater than "M", or when the
    // column cannot hold a blank; nulls stay out.
    return comparison;
}

// True for the lists whose stored text says SELECT DISTINCT: contacts only, or contacts found by
// their activities. File and product lists have a row for each file or product and are not
// grouped, whatever activity flags they also have.
bool ListQueryBuilder::oncePerContact(const ListDefinition& def)
{
    if (def.contactsOnly)
        return true;
    const int flags = def.tableFlags;
    return !(flags & (qtProjects | qtBilling | qtAccounts)) && !(flags & qtProducts) && (flags & (qtHistory | qtReminder));
}

// The aggregate becomes part of the SQL; the callers pass MIN or MAX, the value a contact shows or
// sorts by when it has several rows.
QString ListQueryBuilder::perContactValue(const QString& tableName, const QString& fieldName, const char* aggregate) const
{
    const QString col = column(tableName, fieldName);
    const ColumnDef* def = columnDef(tableName, fieldName);
    // PostgreSQL has no MIN or MAX of a Boolean; as a number it sorts the same on both engines.
    const bool boolean = def && def->type == ColumnType::Boolean;
    return QString::fromLatin1(aggregate) + u'(' + (boolean ? QStringLiteral("CAST(") + col + QStringLiteral(" AS INTEGER)") : col)
           + u')';
}

// Gives the statement up to the end of FROM. The grouping is handed back separately because the
// caller's WHERE has to come between the two. keyColumn receives the result column that holds the
// record's id.
QString ListQueryBuilder::selectAndFrom(const ListDefinition& def, QString* keyColumn, QString* groupBy) const
{
    const int flags = def.tableFlags;
    // A list that keeps each contact once groups its rows by contact: a
    // contact's columns are its own, another table's show their first value.
    const bool perContact = oncePerContact(def);
    QStringList groups;
    QString select;
    if (perContact) {
        select = QStringLiteral("SELECT clients.id AS clientsid");
        *keyColumn = QStringLiteral("clientsid");
        groups << QStringLiteral("clients.id");
    } else if (flags & (qtProjects | qtBilling | qtAccounts)) {
        select = QStringLiteral("SELECT files.id AS filesid, clients.id AS clientsid");
        *keyColumn = QStringLiteral("filesid");
    } else if (flags & qtProducts) {
        select = QStringLiteral("SELECT products.id AS productsid");
        *keyColumn = QStringLiteral("productsid");
    } else if (flags & qtLibrary) {
        select = QStringLiteral("SELECT library.id AS libraryid");
        *keyColumn = QStringLiteral("libraryid");
    } else {
        select = QStringLiteral("SELECT clients.id AS clientsid");
        *keyColumn = QStringLiteral("clientsid");
    }
    // The tables with at most one row for a contact. Their columns join the GROUP BY, which
    // changes no group; a column of any other table must go through an aggregate or the grouped
    // query is refused.
    static const QSet<QString> contactTables = {QStringLiteral("clients"), QStringLiteral("clntudf"), QStringLiteral("clntudf2")};
    // The ids selected above are entered first, so an output field that gives clientsid again is
    // passed over and no result column appears twice.
    QSet<QString> aliases{*keyColumn, QStringLiteral("clientsid")};
    for (int i = 1; i <= def.outputFields.ItemCount(); ++i) {
        const auto field = def.outputFields.GetField(i);
        if (sameWord(field->FieldDesc, QLatin1String("Holdings")) && field->DataType() == FieldType::HoldingsCondition)
            continue;
        FieldMap* map = m_dictionary.GetFieldMap(field->TableName);
        if (!map)
            map = m_dictionary.GetFieldMap(field->TableName.toLower());
        if (!map)
            throw ListError(QStringLiteral("The table \"%1\" of a list field is not in the field catalogue.").arg(field->TableName));
        QString col = column(field->TableName, field->FieldName);
        const QString alias = MemberColumnName(map, field->FieldName);
        // When two fields lead to one result name, the first one keeps it.
        if (aliases.contains(alias.toLower()))
            continue;
        aliases.insert(alias.toLower());
        if (perContact) {
            if (contactTables.contains(qualifier(field->TableName).toLower()))
                groups << col;
            else
                col = perContactValue(field->TableName, field->FieldName, "MIN");
        }
        select += QStringLiteral(", ") + col + QStringLiteral(" AS ") + alias;
    }
    if (groupBy)
        *groupBy = perContact ? QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", ")) : QString();

    // A user-field table is joined only when the list names one of its
    // fields: each join costs a look-up per row.
    QSet<QString> named;
    // Conditions, output columns and the order are all searched. A table missed here would still
    // be named in the SQL but not joined, and the statement would fail.
    for (const ListCondition& c : def.conditions)
        if (c.field)
            named.insert(qualifier(c.field->TableName).toLower());
    for (int i = 1; i <= def.outputFields.ItemCount(); ++i)
        named.insert(qualifier(def.outputFields.GetField(i)->TableName).toLower());
    for (const ListSortField& s : def.sort)
        if (!s.fieldName.isEmpty())
            named.insert(qualifier(s.tableName).toLower());
    // The names compared are in lower case, as qualifier's results were stored. A left join keeps
    // records that have no row in the user-field table; they show empty values.
    auto join = [&named](const char* table, const QString& to) {
        const QString t = QString::fromLatin1(table);
        return named.contains(t) ? QStringLiteral(" LEFT JOIN %1 ON %1.id = %2").arg(t, to) : QString();
    };
    const QString clientJoins = join("clntudf", QStringLiteral("clients.id")) + join("clntudf2", QStringLiteral("clients.id"));
    QString from;
    if (flags & qtClients) {
        // A file whose owner is not among the contacts stays in the list, with empty contact
        // columns. An owner condition added later can still leave it out.
        const QString files = QStringLiteral("files LEFT JOIN clients ON clients.id = files.ownerid") + clientJoins;
        if (flags & qtBilling)
            from = files;
        else if (flags & qtProjects)
            from = files + join("projudf", QStringLiteral("files.id"));
        else if (flags & qtAccounts)
            from = files + join("acctudf", QStringLiteral("files.id"));
        else if (flags & qtReminder)
            from = QStringLiteral("reminder INNER JOIN clients ON clients.id = reminder.client_id") + clientJoins;
        else if (flags & qtHistory)
            from = QStringLiteral("history LEFT JOIN clients ON clients.id = history.client_id") + clientJoins;
        else
            from = QStringLiteral("clients") + clientJoins;
    } else if (flags & qtProducts) {
        from = QStringLiteral("products") + join("produdf", QStringLiteral("products.id"));
    } else if (flags & qtLibrary) {
        from = QStringLiteral("reflib library");
    } else {
        // Without a kind there is no table to read from, so nothing can be built.
        throw ListError(QStringLiteral("The list names no kind of record."));
    }
    // renderMembers cuts this text at its first " FROM " to add a column, so nothing in the select
    // part may contain that word between blanks.
    return select + QStringLiteral(" FROM ") + from;
}

// Tells orderBy which keys cannot be sorted as plain text. A number in a column of the record's
// own table sorts by itself and is no such key.
bool ListQueryBuilder::isNumberKeyField(const QString& tableName, const QString& fieldName) const
{
    FieldMap* map = m_dictionary.GetFieldMap(tableName);
    if (!map)
        map = m_dictionary.GetFieldMap(tableName.toLower());
    if (!map || !map->IsUDF)
        return false;
    const std::shared_ptr<DataField> field = map->GetField(fieldName);
    return field && (field->DataType() == FieldType::Number || field->DataType() == FieldType::Currency);
}

// A number or amount user field's key ordered as its number: an empty value
// first, then the negatives, then the rest; keys of one sign by their length,
// then by their digits, which go the other way round among negatives (text
// order put -1 before -5 and a key past 20 whole digits among the small ones).
QString ListQueryBuilder::numberKeyOrder(const QString& key, bool descending) const
{
    const QString up = m_dialect.sortDirection(descending);
    const QString down = m_dialect.sortDirection(!descending);
    const QString negative = QStringLiteral("%1 LIKE '-%'").arg(key);
    // Going up, -12 and -5 tie on the first two items when their keys have one length and are both
    // null in the third; the fourth sorts their digits the other way and puts -12 first. For 3 and
    // 40 the third decides and the fourth is null. Going down, every item turns round, so empties
    // come last.
    return QStringList{
        QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' THEN 0 WHEN %2 THEN 1 ELSE 2 END").arg(key, negative) + up,
        QStringLiteral("CASE WHEN %2 THEN -length(%1) ELSE length(%1) END").arg(key, negative) + up,
        QStringLiteral("CASE WHEN %2 THEN NULL ELSE %1 END").arg(key, negative) + up,
        QStringLiteral("CASE WHEN %2 THEN %1 END").arg(key, negative) + down,
    }.join(QStringLiteral(", "));
}

// A contact's least (going up) or greatest (going down) number key among
// its rows. As texts the least of two negatives was the one nearer 0: among
// the negatives the text order is the other way round. Keys of one length
// are meant (every value below 10^20).
QString ListQueryBuilder::numberKeyPerContact(const QString& col, bool descending)
{
    // "-" comes before the digits, so the greatest text is negative only when a contact has
    // nothing but negatives. Among -5 and -12 the greatest number is then the least text, -5.
    if (descending)
        return QStringLiteral("CASE WHEN MAX(%1) LIKE '-%' THEN MIN(CASE WHEN %1 LIKE '-%' THEN %1 END) ELSE MAX(%1) END").arg(col);
    // Here one negative is enough to make the least text negative, and the least number is the
    // greatest text among the negatives: -12 out of -5, -12 and 3.
    return QStringLiteral("CASE WHEN MIN(%1) LIKE '-%' THEN MAX(CASE WHEN %1 LIKE '-%' THEN %1 END) ELSE MIN(%1) END").arg(col);
}

QString ListQueryBuilder::orderBy(const ListDefinition& def) const
{
    // Grouped by contact, a contact sorts by its first value in the order
    // asked: the least going up, the greatest going down.
    const bool perContact = oncePerContact(def);
    QStringList items;
    for (int slot = 0; slot < 3; ++slot) {
        const ListSortField& s = def.sort[slot];
        if (s.fieldName.isEmpty())
            continue;
        const bool numberKey = isNumberKeyField(s.tableName, s.fieldName);
        // A grouped query cannot sort by a bare column of another table, so the key is an
        // aggregate that follows the direction asked.
        QString key = perContact ? (numberKey ? numberKeyPerContact(column(s.tableName, s.fieldName), s.descending)
                                              : perContactValue(s.tableName, s.fieldName, s.descending ? "MAX" : "MIN"))
                                 : column(s.tableName, s.fieldName);
        if (numberKey) {
            // The directions are already in this text, since one of its items runs against the
            // others; adding another would break it.
            items << numberKeyOrder(key, s.descending);
            continue;
        }
        // Capitals and small letters sort together, in keeping with the way texts are compared in
        // conditions.
        if (const ColumnDef* c = columnDef(s.tableName, s.fieldName); c && isTextColumn(c->type))
            key = m_dialect.caselessOrder(key);
        items << key + m_dialect.sortDirection(s.descending);
    }
    // Contacts with equal keys get a fixed order by their id. renderMembers looks for this ending
    // before it adds the key itself.
    if (perContact && !items.isEmpty())
        items << QStringLiteral("clients.id");
    return items.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
}

// Builds the query that finds a list's records. The parts go in as SQL needs them: head, WHERE,
// GROUP BY, ORDER BY. ListError is thrown for a condition that cannot be asked, so a faulty one
// never widens the result by being left out.
ListQuery ListQueryBuilder::render(const ListDefinition& def, const Visibility& visibility) const
{
    ListQuery out;
    out.listType = def.contactsOnly ? ltContacts : ListTypeFromFlags(def.tableFlags);
    QString groupBy;
    const QString head = selectAndFrom(def, &out.keyColumn, &groupBy);
    const int flags = def.tableFlags;

    QStringList where;
    // Must come before the conditions: its intype and owner values go into the parameters first,
    // as their clauses stand first in the WHERE.
    const QSet<QString> tablesInFrom = kindTables(flags, visibility, where, out.params);

    QString conditions;
    int written = 0;
    for (const ListCondition& c : def.conditions) {
        if (!c.field)
            throw ListError(QStringLiteral("A condition of the list names no field."));
        if (IsHoldingsCondition(c, m_dictionary))
            continue;
        const QString q = qualifier(c.field->TableName).toLower();
        // A field of a table outside this kind would name something the FROM clause does not have;
        // the message names the field instead of leaving it to a database error.
        if (!tablesInFrom.contains(q))
            throw ListError(QStringLiteral("The field \"%1\" cannot be used in this kind of list.").arg(c.field->FieldDesc));
        // Counts the conditions written, so that a skipped holdings condition at the front does
        // not leave the next one with a leading AND or OR.
        if (written > 0) {
            if (sameWord(c.binding, QLatin1String("Or")))
                conditions += QStringLiteral(" OR ");
            else if (sameWord(c.binding, QLatin1String("And")))
                conditions += QStringLiteral(" AND ");
            else
                throw ListError(QStringLiteral("A condition must be joined by And or Or."));
        }
        conditions += conditionSql(c, out.params);
        ++written;
    }
    // The parentheses are essential. AND binds tighter than OR, so "owner AND a OR b" would let
    // every record meeting b past the owner and intype conditions.
    if (written > 0)
        where << u'(' + conditions + u')';

    out.sql = head;
    if (!where.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    out.sql += groupBy;
    if (const QString order = orderBy(def); !order.isEmpty()) {
        // Marks where the order begins, so that a user of the query can take the statement without
        // it.
        out.orderAt = out.sql.size();
        out.sql += order;
    }
    return out;
}

// Returns the tables a condition or column of this kind may name, and adds the conditions that
// hold for any list of the kind: the intype and the owners the visibility shows. Values are
// appended together with their clauses so that marks and parameters stay in step.
QSet<QString> ListQueryBuilder::kindTables(int flags, const Visibility& visibility, QStringList& where,
                                           QVariantList& params)
{
    QSet<QString> tables;
    if (flags & qtClients) {
        tables = {QStringLiteral("clients"), QStringLiteral("clntudf"), QStringLiteral("clntudf2")};
        int intype = 0;
        if (flags & qtBilling)
            intype = 3;
        else if (flags & qtProjects)
            intype = 1, tables << QStringLiteral("projudf");
        else if (flags & qtAccounts)
            intype = 2, tables << QStringLiteral("acctudf");
        else if (flags & qtReminder)
            tables << QStringLiteral("reminder");
        else if (flags & qtHistory)
            tables << QStringLiteral("history");
        if (intype) {
            // The files table may be named in the three file kinds alone; for other contact lists
            // it is not in the FROM clause.
            tables << QStringLiteral("files");
            where << QStringLiteral("files.intype = ?");
            params << intype;
        }
        // File lists are restricted by the owner of the contact, not by one of the file. A
        // visibility that shows everything adds no clause.
        if (const Visibility::Condition owner = visibility.condition(u"clients.userid"); !owner.all()) {
            where << owner.sql;
            params += owner.params;
        }
    } else if (flags & qtProducts) {
        // Products belong to the whole office: every user sees all of them.
        tables = {QStringLiteral("products"), QStringLiteral("produdf")};
    } else if (flags & qtLibrary) {
        tables = {QStringLiteral("library")};
        // Library documents of owner 0 are shared by everybody.
        if (const Visibility::Condition owner = visibility.condition(u"library.userid", Visibility::SharedRows::Shown);
            !owner.all()) {
            where << owner.sql;
            params += owner.params;
        }
    }
    return tables;
}

// Turns the errors of qualifier() and column() into a no. renderMembers can then drop a column
// that is gone and still show the members, where a condition on it would have to be refused.
bool ListQueryBuilder::hasColumn(const QString& tableName, const QString& fieldName, const QSet<QString>& tables) const
{
    try {
        return tables.contains(qualifier(tableName).toLower()) && !column(tableName, fieldName).isEmpty();
    } catch (const ListError&) {
        return false;
    }
}

// Reads a stored list's members with the columns it asks for. It is lenient on purpose: columns
// and order fields that cannot be had are named in `dropped` and left out. The list's conditions
// are not applied, because the membership rows say who belongs.
ListMembersQuery ListQueryBuilder::renderMembers(const ListMembersRequest& request, const Visibility& visibility) const
{
    const int kindFlags = ListKindFlags(request.listType);
    if (kindFlags == 0)
        throw ListError(QStringLiteral("The list names no kind of record."));
    int flags = request.tableFlags;
    bool contactsOnly = request.contactsOnly && request.listType == ltContacts;
    // Stored flags that are absent or lead to another kind are replaced by the kind's own, so that
    // the key column is the id the member rows hold.
    if (flags == 0 || (!contactsOnly && ListTypeFromFlags(flags) != request.listType))
        flags = kindFlags;

    // Which tables the columns and the order name decides the joins: a
    // stored join the shown columns do not need (the activities of a list
    // made from commitments) would leave out members that no longer have
    // such rows.
    QSet<QString> named;
    const auto nameOf = [this](const QString& table) {
        try {
            // A table the catalogue does not know gives an empty name, which asks for no join; its
            // column is dropped further down.
            return qualifier(table).toLower();
        } catch (const ListError&) {
            return QString();
        }
    };
    for (int i = 1; i <= request.outputFields.ItemCount(); ++i)
        named.insert(nameOf(request.outputFields.GetField(i)->TableName));
    for (const ListSortField& s : request.sort)
        if (!s.fieldName.isEmpty())
            named.insert(nameOf(s.tableName));
    if (!named.contains(QStringLiteral("reminder")))
        flags &= ~qtReminder;
    if (!named.contains(QStringLiteral("history")))
        flags &= ~qtHistory;
    if (contactsOnly && !named.contains(QStringLiteral("files")) && !named.contains(QStringLiteral("acctudf"))
        && !named.contains(QStringLiteral("projudf"))) {
        // Reading contacts through the files would lose those without a file. If no file column is
        // shown, the list goes back to reading contacts directly, keeping an activity table that
        // is still needed.
        contactsOnly = false;
        flags = kindFlags | (flags & (qtReminder | qtHistory));
    }

    ListMembersQuery out;
    QStringList where;
    QVariantList params;
    const QSet<QString> tables = kindTables(flags, visibility, where, params);

    ListDefinition def;
    def.tableFlags = flags;
    def.contactsOnly = contactsOnly;
    for (int i = 1; i <= request.outputFields.ItemCount(); ++i) {
        const auto field = request.outputFields.GetField(i);
        if (sameWord(field->FieldDesc, QLatin1String("Holdings")) && field->DataType() == FieldType::HoldingsCondition)
            continue;
        // By position, as the wizard keeps them: two tables may give fields
        // of one name (an account's id and its contact's).
        if (hasColumn(field->TableName, field->FieldName, tables))
            def.outputFields.AddFieldReference(field, /*byIndex*/ true);
        else
            out.dropped << (field->FieldDesc.isEmpty() ? field->TableName + u'.' + field->FieldName : field->FieldDesc);
    }
    // The fields that remain move up: if the first of three is dropped, the second takes slot 0
    // and leads the order.
    for (int slot = 0, kept = 0; slot < 3; ++slot) {
        const ListSortField& s = request.sort[slot];
        if (s.fieldName.isEmpty())
            continue;
        if (hasColumn(s.tableName, s.fieldName, tables))
            def.sort[kept++] = s;
        else
            out.dropped << QStringLiteral("the order by ") + s.tableName + u'.' + s.fieldName;
    }

    ListQuery& q = out.query;
    q.listType = request.listType;
    QString groupBy;
    const QString head = selectAndFrom(def, &q.keyColumn, &groupBy);
    // The join needs the real column, since a name given in the select list cannot be used in a
    // join condition.
    static const QHash<QString, QString> keyOfColumn = {{QStringLiteral("clientsid"), QStringLiteral("clients.id")},
                                                         {QStringLiteral("filesid"), QStringLiteral("files.id")},
                                                         {QStringLiteral("productsid"), QStringLiteral("products.id")},
                                                         {QStringLiteral("libraryid"), QStringLiteral("library.id")}};
    // Each row carries its member's status, read through the list's unique
    // key on (ListID, LstMemID), so that a page of members needs nothing else.
    const QString key = keyOfColumn.value(q.keyColumn);
    const qsizetype from = head.indexOf(QStringLiteral(" FROM "));
    // Grouping by contact requires an aggregate for the status. A contact has one member row in a
    // list, so MIN returns just that status.
    const bool grouped = !groupBy.isEmpty();
    // The inner join makes the result the list's members: records that are not in the list fall
    // away, and so does a member row whose record is not found.
    QString select = head.left(from) + QStringLiteral(", ") + (grouped ? QStringLiteral("MIN(lm.Status)") : QStringLiteral("lm.Status"))
                     + QStringLiteral(" AS ") + QLatin1String(MemberStatusColumn) + head.mid(from)
                     + QStringLiteral(" INNER JOIN listmmbr lm ON lm.LstMemID = ") + key + QStringLiteral(" AND lm.ListID = ?");
    // The list id leads the parameters because its mark stands in the join, ahead of all those in
    // the WHERE.
    QVariantList all{request.listId};
    // The status condition is added last to both the text and the parameters; with no statuses
    // given, members of every status are read.
    if (!request.statuses.isEmpty())
        where << IdListCondition(QStringLiteral("lm.Status"), request.statuses, params);
    all += params;

    q.sql = select + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) + groupBy;
    q.params = all;
    // The key last, so that the rows come in one order every time (a page read later follows on).
    q.orderAt = q.sql.size();
    const QString order = orderBy(def);
    // The key is added unless the order already ends with it, as a grouped one does. Members that
    // tie on the chosen fields would otherwise change places between two pages.
    if (order.isEmpty())
        q.sql += QStringLiteral(" ORDER BY ") + key;
    else if (!order.endsWith(key))
        q.sql += order + QStringLiteral(", ") + key;
    else
        q.sql += order;
    return out;
}

// Gives the list's columns for records already chosen. The ids alone select the rows: conditions,
// order and visibility of the list are not applied, so the caller has to restore any order it
// needs.
ListQuery ListQueryBuilder::renderForIds(const ListDefinition& def, const QList<qint32>& ids,
                                         const QString& idColumn) const
{
    ListQuery out;
    out.listType = def.contactsOnly ? ltContacts : ListTypeFromFlags(def.tableFlags);
    QString groupBy;
    const QString head = selectAndFrom(def, &out.keyColumn, &groupBy);
    static const QSet<QString> known = {QStringLiteral("files.id"), QStringLiteral("clients.id"),
                                        QStringLiteral("products.id"), QStringLiteral("library.id")};
    // The column becomes part of the SQL, so it must be one of four known names. One that is not
    // in this list's FROM clause would still fail in the database.
    if (!known.contains(idColumn))
        throw ListError(QStringLiteral("A list cannot be narrowed by %1.").arg(idColumn));
    const QString& key = idColumn;
    // `empty` tells the caller that no row can come. The statement is still valid and has the same
    // columns, so it may be run all the same.
    out.empty = ids.isEmpty();
    if (out.empty) {
        out.sql = head + QStringLiteral(" WHERE 1 = 0");
        return out;
    }
    out.sql = head + QStringLiteral(" WHERE ") + IdListCondition(key, ids, out.params) + groupBy;
    return out;
}

// ---- the join registry ----------------------------------------------------

JoinRegistry& JoinRegistry::instance()
{
    // Created at the first call and kept until the program ends. Its entries and their used marks
    // are shared by everyone who asks for it.
    static JoinRegistry registry;
    return registry;
}

// Entries are kept in the order registered, and TakeJoin gives out the first that fits, so a pair
// registered twice has its clauses taken one after the other.
void JoinRegistry::RegisterJoin(const QString& first, const QString& second, const QString& clause)
{
    m_entries.append({first, second, clause, false});
}

// The pair may be given in either order. A clause is marked as it is handed out, so it comes once
// until the next ResetJoins; an empty result means it was taken already or was not registered.
QString JoinRegistry::TakeJoin(const QString& first, const QString& second)
{
    for (Entry& e : m_entries) {
        if (e.used)
            continue;
        if ((sameWord(e.first, first) && sameWord(e.second, second)) || (sameWord(e.first, second) && sameWord(e.second, first))) {
            e.used = true;
            return e.clause;
        }
    }
    return {};
}

// Makes the clauses available again without forgetting them. BuildCriteriaSQL calls this first, as
// marks left from another list would hold joins back.
void JoinRegistry::ResetJoins()
{
    for (Entry& e : m_entries)
        e.used = false;
}

} // namespace tavrell::catalog
