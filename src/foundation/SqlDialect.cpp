#include "foundation/SqlDialect.h"

#include <QRegularExpression>
#include "foundation/DateText.h"
#include "foundation/StoredDate.h"

#include "foundation/Currency.h"

#include <QSet>

namespace tavrell {

namespace {

QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar ch : text) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            out += u'\\';
        out += ch;
    }
    return out;
}

QString wrap(const QString& body, SqlDialect::Match match)
{
    switch (match) {
    case SqlDialect::Match::Exact: return body;
    case SqlDialect::Match::BeginsWith: return body + u'%';
    case SqlDialect::Match::Contains: return u'%' + body + u'%';
    case SqlDialect::Match::EndsWith: return u'%' + body;
    }
    return body;
}

bool parseStoredDate(QStringView s, QDate* outDate, QTime* outTime)
{
    StoredDateParts parts;
    if (!parseStoredDateText(s.size(), [s](qsizetype i) { return s[i].unicode(); }, &parts))
        return false;
    *outDate = parts.date;
    *outTime = parts.time;
    return true;
}

bool parseStoredDate(QStringView s, QDateTime* out)
{
    QDate date;
    QTime time;
    if (!parseStoredDate(s, &date, &time))
        return false;
    *out = LocalDateTime(date, time);
    return true;
}

QDateTime toDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return KeepSkippedMidnight(v.toDateTime());
    case QMetaType::QDate: return LocalDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (QDateTime fast; parseStoredDate(s, &fast))
            return fast;
        QDateTime dt = KeepSkippedMidnight(QDateTime::fromString(s, Qt::ISODate));
        if (!dt.isValid())
            dt = KeepSkippedMidnight(QDateTime::fromString(s, SqlDialect::storedDateFormat()));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = LocalDateTime(d, QTime(0, 0));
        }
        return dt;
    }
    default: return {};
    }
}

// The stored text of a date value; Null for no date. A day's first moment
// is stored as its midnight, also where the local zone skips that midnight
// (where the first moment is an hour later): stored dates are wall-clock
// values without a zone, and a day alone is its midnight for every
// workstation, whichever zone it is in, and for every query by day.
QVariant storedDateOf(const QVariant& value)
{
    const QDateTime dt = toDateTime(value);
    if (!dt.isValid())
        return QVariant();
    // The stored form has a year of four digits, which every reader of
    // either engine expects: a year outside it would be written and read
    // back as no date (PostgreSQL refuses one before the common era).
    if (const int year = dt.date().year(); year < 1 || year > 9999)
        return QVariant();
    if (dt.time() != QTime(0, 0) && IsDayStart(dt))
        return SqlDialect::storedDateText(dt.date(), QTime(0, 0));
    return dt.toString(SqlDialect::storedDateFormat());
}

} // namespace

namespace {

enum class BadCharacter { None, Null, LoneSurrogate };

// The first character neither engine stores as given: a NUL (SQLite cuts the
// text there or keeps it where no reader expects it, PostgreSQL refuses it)
// or an unpaired surrogate (replaced on its way to either engine).
BadCharacter badCharacter(const QString& text)
{
    if (SqlDialect::plainText(text))
        return BadCharacter::None;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isNull())
            return BadCharacter::Null;
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (ch.isSurrogate())
            return BadCharacter::LoneSurrogate;
    }
    return BadCharacter::None;
}

// `what` with the reason `text` cannot be `done` ("stored", "searched for");
// empty when it can.
QString badCharacterMessage(const QString& text, const QString& what, const QString& done)
{
    switch (badCharacter(text)) {
    case BadCharacter::Null:
        return QStringLiteral("%1 contains a null character, which cannot be %2. Remove it and try again.").arg(what, done);
    case BadCharacter::LoneSurrogate:
        return QStringLiteral("%1 contains an incomplete character (an unpaired surrogate), which cannot be %2. "
                              "Remove it and try again.")
            .arg(what, done);
    case BadCharacter::None: break;
    }
    return {};
}

} // namespace

QString SqlDialect::unsearchableText(const QString& text, const QString& what)
{
    if (text.size() > MaxSearchTextLength)
        return QStringLiteral("%1 is too long: at most %2 characters can be searched for, and it has %3.")
            .arg(what).arg(MaxSearchTextLength).arg(text.size());
    return badCharacterMessage(text, what, QStringLiteral("stored or searched for"));
}

QString SqlDialect::unstorableText(const QString& text, const QString& what)
{
    return badCharacterMessage(text, what, QStringLiteral("stored"));
}

QString SqlDialect::likePattern(const QString& text, Match match)
{
    return wrap(escapeLike(text), match);
}

QString SqlDialect::wildcardPattern(const QString& userText, Match match)
{
    QString out;
    out.reserve(userText.size() + 4);
    for (QChar ch : userText) {
        if (ch == u'*')
            out += u'%';
        else if (ch == u'?')
            out += u'_';
        else if (ch == u'\\' || ch == u'%' || ch == u'_')
            out += u'\\' + QString(ch);
        else
            out += ch;
    }
    return wrap(out, match);
}

QString SqlDialect::likeClause(const QString& column)
{
    return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

QString SqlDialect::searchClause(const QString& column) const
{
    // The server lowers the typed text as it lowers the column: lowered here,
    // a capital whose lower case is two letters here and one there (the
    // dotted capital I of Turkish names) matched nothing.
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("lower(%1::text) LIKE lower(?) ESCAPE '\\'").arg(column);
    return likeClause(column);
}

namespace {

bool isAscii(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 128; });
}

} // namespace

SqlDialect::NameSearch SqlDialect::caseBlindLike(const QString& expr, const QString& pattern) const
{
    if (m_engine == Engine::PostgreSQL || isAscii(pattern))
        return {likeClause(expr), {pattern}};
    return {QStringLiteral("%1(%2) LIKE ? ESCAPE '\\'").arg(QLatin1String(CaseFoldFunction), expr), {pattern.toCaseFolded()}};
}

SqlDialect::NameSearch SqlDialect::caseBlindComparison(const QString& expr, const QString& op, const QString& text) const
{
    // An ASCII text orders alike on both engines: what lies beyond ASCII
    // sorts after it either way, and NOCASE folds the ASCII letters.
    if (m_engine == Engine::PostgreSQL || isAscii(text))
        return {QStringLiteral("%1 %2 ?").arg(expr, op), {text}};
    return {QStringLiteral("%1(%2) %3 ?").arg(QLatin1String(CaseFoldFunction), expr, op), {text.toCaseFolded()}};
}

SqlDialect::NameSearch SqlDialect::nameSearch(const QString& column, const QString& pattern) const
{
    if (m_engine == Engine::PostgreSQL)
        return {searchClause(column), {pattern}};
    const qsizetype first = std::find_if(pattern.cbegin(), pattern.cend(), [](QChar c) { return c.unicode() >= 128; })
                            - pattern.cbegin();
    if (first == pattern.size())
        return {likeClause(column), {pattern}};
    NameSearch search = caseBlindLike(column, pattern);
    // The case-folded comparison reads every row: where the pattern is a
    // fixed text up to its first letter beyond ASCII (no wildcard, no escape
    // before it), the index gives the rows that begin with that text in
    // either case of the letter, as a range of the column's NOCASE order
    // (which folds the ASCII letters; SQLite's LIKE uses no index for a
    // prefix beyond ASCII).
    const QString head = pattern.left(first);
    const bool fixedHead = std::none_of(head.cbegin(), head.cend(),
                                        [](QChar c) { return c == u'%' || c == u'_' || c == u'\\'; });
    const QChar letter = pattern.at(first);
    if (!fixedHead || letter.isSurrogate())
        return search;
    QList<QChar> letters{letter.toLower(), letter.toUpper()};
    if (letters[0] == letters[1])
        letters.removeLast();
    QStringList terms;
    QVariantList params;
    for (QChar c : letters) {
        if (c.unicode() == 0xFFFF || QChar(char16_t(c.unicode() + 1)).isSurrogate())
            return search;
        terms << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
        params << head + c << head + QChar(char16_t(c.unicode() + 1));
    }
    search.clause = u'(' + terms.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ") + search.clause;
    search.params = params + search.params;
    return search;
}

QString SqlDialect::searchOrder(const QString& column) const
{
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("lower(%1::text) USING ~<~").arg(column);
    return column;
}

QString SqlDialect::caselessOrder(const QString& expression) const
{
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("lower((%1)::text)").arg(expression);
    // NOCASE folds only ASCII letters: Ébert sorted before éa, where a
    // server sorts it after.
    return QStringLiteral("%1(%2)").arg(QLatin1String(CaseFoldFunction), expression);
}

QString SqlDialect::sortDirection(bool descending) const
{
    if (m_engine == Engine::PostgreSQL)
        return descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
    return descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
}

QString SqlDialect::dateLiteral(const QDate& date) const
{
    const QString iso = date.toString(Qt::ISODate);
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("TIMESTAMP '%1 00:00:00'").arg(iso);
    return QStringLiteral("'%1 00:00:00'").arg(iso);
}

bool SqlDialect::isReserved(const QString& name)
{
    static const QSet<QString> reserved = {
        QStringLiteral("to"), QStringLiteral("when"), QStringLiteral("user"), QStringLiteral("order"),
        QStringLiteral("group"), QStringLiteral("desc"), QStringLiteral("asc"), QStringLiteral("from"),
        QStringLiteral("select"), QStringLiteral("where"), QStringLiteral("table"), QStringLiteral("column"),
        QStringLiteral("default"), QStringLiteral("check"), QStringLiteral("primary"), QStringLiteral("references"),
        QStringLiteral("limit"), QStringLiteral("offset"), QStringLiteral("end"), QStringLiteral("case"),
        QStringLiteral("else"), QStringLiteral("then"), QStringLiteral("all"), QStringLiteral("and"),
        QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("null"), QStringLiteral("in"),
        QStringLiteral("is"), QStringLiteral("on"), QStringLiteral("as"), QStringLiteral("by"),
        QStringLiteral("current_date"), QStringLiteral("current_time"), QStringLiteral("current_user"),
        QStringLiteral("session_user"), QStringLiteral("position"), QStringLiteral("index"),
        QStringLiteral("key"), QStringLiteral("value"), QStringLiteral("level"),
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("transaction"),
    };
    return reserved.contains(name.toLower());
}

QString SqlDialect::identifier(const QString& name)
{
    // A name of an older office's own (an old table "Fruit Salad") is quoted
    // as well as a keyword is.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Lower case inside the quotes: PostgreSQL folds unquoted names to lower case,
    // so the quoted and unquoted spellings of a column name the same thing.
    if (isReserved(name) || !plain.match(name).hasMatch())
        return u'"' + name.toLower().replace(u'"', QStringLiteral("\"\"")) + u'"';
    return name;
}

namespace {

/// Money and prices are stored as counts of their smallest unit; a text or a
/// double is read first, a whole number taken as whole units.
template <typename Exact>
QVariant exactStorage(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<Exact>())
        return QVariant::fromValue<qlonglong>(value.value<Exact>().raw());
    if (value.typeId() == QMetaType::QString) {
        const auto parsed = Exact::parse(value.toString());
        return parsed ? QVariant::fromValue<qlonglong>(parsed->raw()) : QVariant();
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QVariant::fromValue<qlonglong>(Exact::fromDouble(value.toDouble()).raw());
    bool ok = false;
    const qlonglong units = value.toLongLong(&ok);
    return ok ? QVariant::fromValue<qlonglong>(units * Exact::Scale) : QVariant();
}

} // namespace

QVariant SqlDialect::toStorage(const QVariant& value, ColumnType type) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Date: {
        // A wall-clock time already in its stored form is kept as it is: made
        // a local time, one in the hour a change to summer time skips would
        // be no time at all and be stored as Null.
        if (value.typeId() == QMetaType::QString) {
            QDate date;
            QTime time;
            if (parseStoredDate(QStringView(value.toString()).trimmed(), &date, &time))
                return storedDateText(date, time);
        }
        return storedDateOf(value);
    }
    case ColumnType::Currency:
        return exactStorage<Currency>(value);
    case ColumnType::Price:
        if (value.userType() == qMetaTypeId<Currency>())
            return QVariant::fromValue<qlonglong>(Price::fromCurrency(value.value<Currency>()).raw());
        return exactStorage<Price>(value);
    case ColumnType::Boolean: {
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            const bool b = !(s.isEmpty() || s == u"0" || s == u"false" || s == u"no");
            return m_engine == Engine::PostgreSQL ? QVariant(b) : QVariant(b ? 1 : 0);
        }
        const bool b = value.toBool();
        return m_engine == Engine::PostgreSQL ? QVariant(b) : QVariant(b ? 1 : 0);
    }
    case ColumnType::AutoId:
    case ColumnType::Long:
    case ColumnType::Integer:
    case ColumnType::Byte: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok)
            return QVariant::fromValue<qlonglong>(n);
        const double d = value.toDouble(&ok);
        return ok ? QVariant::fromValue<qlonglong>(qRound64(d)) : QVariant();
    }
    case ColumnType::Double: {
        if (value.userType() == qMetaTypeId<Currency>())
            return value.value<Currency>().toDouble();
        if (value.userType() == qMetaTypeId<Price>())
            return value.value<Price>().toDouble();
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case ColumnType::Text:
    case ColumnType::Memo:
        if (value.userType() == qMetaTypeId<Currency>())
            return value.value<Currency>().toString();
        if (value.userType() == qMetaTypeId<Price>())
            return value.value<Price>().toPlain();
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            return storedDateOf(value).toString();
        return value.toString();
    case ColumnType::Binary:
        return value.toByteArray();
    }
    return value;
}

QVariant SqlDialect::fromStorage(const QVariant& stored, ColumnType type)
{
    if (stored.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Date: {
        const QDateTime dt = toDateTime(stored);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ColumnType::Currency:
        if (stored.typeId() == QMetaType::QString) {
            const auto c = Currency::parse(stored.toString());
            return c ? QVariant::fromValue(*c) : QVariant();
        }
        return QVariant::fromValue(Currency::fromRaw(stored.toLongLong()));
    case ColumnType::Price:
        if (stored.typeId() == QMetaType::QString) {
            const auto p = Price::parse(stored.toString());
            return p ? QVariant::fromValue(*p) : QVariant();
        }
        return QVariant::fromValue(Price::fromRaw(stored.toLongLong()));
    case ColumnType::Boolean:
        if (stored.typeId() == QMetaType::QString) {
            const QString s = stored.toString().toLower();
            return QVariant(!(s == u"0" || s == u"f" || s == u"false" || s.isEmpty()));
        }
        return QVariant(stored.toLongLong() != 0 || stored.toBool());
    case ColumnType::AutoId:
    case ColumnType::Long:
    case ColumnType::Integer:
    case ColumnType::Byte:
        return QVariant(static_cast<qint32>(stored.toLongLong()));
    case ColumnType::Double:
        return QVariant(stored.toDouble());
    case ColumnType::Text:
    case ColumnType::Memo:
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    case ColumnType::Binary:
        return QVariant(stored.toByteArray());
    }
    return stored;
}

QDateTime SqlDialect::dateFromStorage(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QString) {
        // Skips the copy trimmed() would make for the common, untrimmed text.
        const QString* s = static_cast<const QString*>(stored.constData());
        if (QDateTime fast; parseStoredDate(*s, &fast))
            return fast;
    }
    return toDateTime(stored);
}

bool SqlDialect::dateFromStorage(const QVariant& stored, QDate* date, QTime* time)
{
    if (stored.isNull())
        return false;
    if (stored.typeId() == QMetaType::QString) {
        if (parseStoredDate(*static_cast<const QString*>(stored.constData()), date, time))
            return true;
    } else if (stored.typeId() == QMetaType::QDateTime) {
        const QDateTime& dt = *static_cast<const QDateTime*>(stored.constData());
        // A midnight the local zone skips is held invalid but keeps its day.
        if (!dt.isValid() && !(dt.date().isValid() && dt.time() == QTime(0, 0)))
            return false;
        *date = dt.date();
        *time = dt.time();
        return true;
    }
    const QDateTime dt = toDateTime(stored);
    if (!dt.isValid())
        return false;
    *date = dt.date();
    *time = dt.time();
    return true;
}

QVariant SqlDialect::bindable(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.userType() == qMetaTypeId<Currency>())
        return QVariant::fromValue<qlonglong>(value.value<Currency>().raw());
    if (value.userType() == qMetaTypeId<Price>())
        return QVariant::fromValue<qlonglong>(value.value<Price>().raw());
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return toStorage(value, ColumnType::Date);
    case QMetaType::Bool:
        return toStorage(value, ColumnType::Boolean);
    default:
        return value;
    }
}

QString SqlDialect::binaryStorageSql(const TableDef& table, const ColumnDef& column) const
{
    if (m_engine != Engine::PostgreSQL || column.type != ColumnType::Binary)
        return {};
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET STORAGE EXTERNAL")
        .arg(identifier(table.name), identifier(column.name));
}

QString SqlDialect::columnSql(const ColumnDef& c, bool isKey) const
{
    const bool pg = m_engine == Engine::PostgreSQL;
    QString type;
    switch (c.type) {
    case ColumnType::AutoId:
        return pg ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Long:
    case ColumnType::Integer:
    case ColumnType::Byte: type = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER"); break;
    case ColumnType::Boolean: type = pg ? QStringLiteral("boolean") : QStringLiteral("INTEGER"); break;
    case ColumnType::Double: type = pg ? QStringLiteral("double precision") : QStringLiteral("REAL"); break;
    case ColumnType::Currency: type = pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER"); break;
    // A 64-bit integer too, under its own declared name, so that an upgrade
    // tells a price column from one an older office file kept as money or a
    // double (see priceTypeName).
    case ColumnType::Price: type = priceTypeName(); break;
    case ColumnType::Date: type = pg ? QStringLiteral("timestamp(0)") : QStringLiteral("TEXT"); break;
    case ColumnType::Text:
    case ColumnType::Memo: type = pg ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE NOCASE"); break;
    case ColumnType::Binary: type = pg ? QStringLiteral("bytea") : QStringLiteral("BLOB"); break;
    }
    if (isKey)
        type += QStringLiteral(" PRIMARY KEY");
    else if (c.notNull)
        type += QStringLiteral(" NOT NULL");
    if (!c.defaultSql.isEmpty())
        type += QStringLiteral(" DEFAULT ") + c.defaultSql;
    return type;
}

QString SqlDialect::createTableSql(const TableDef& table) const
{
    QStringList cols;
    for (const ColumnDef& c : table.columns)
        cols << identifier(c.name) + u' ' + columnSql(c, c.name.compare(table.key, Qt::CaseInsensitive) == 0);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, cols.join(QStringLiteral(", ")));
}

QString SqlDialect::createIndexSql(const TableDef& table, const IndexDef& index) const
{
    if (index.keyOrder && m_engine == Engine::PostgreSQL)
        return {};
    if (index.search) {
        if (m_engine != Engine::PostgreSQL)
            return {};
        QString carried;
        for (qsizetype i = 1; i < index.columns.size(); ++i)
            carried += (i == 1 ? QStringLiteral(" INCLUDE (") : QStringLiteral(", ")) + identifier(index.columns[i]);
        if (!carried.isEmpty())
            carried += u')';
        return QStringLiteral("CREATE INDEX %1 ON %2 ((lower(%3::text)) text_pattern_ops)%4")
            .arg(index.name, table.name, identifier(index.columns.value(0)), carried);
    }
    QStringList cols;
    for (const QString& c : index.columns)
        cols << identifier(c);
    QStringList carried;
    for (const QString& c : index.carried)
        carried << identifier(c);
    QString include;
    if (m_engine == Engine::PostgreSQL && !carried.isEmpty())
        include = QStringLiteral(" INCLUDE (%1)").arg(carried.join(QStringLiteral(", ")));
    else
        cols << carried;
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5%6")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, table.name,
             cols.join(QStringLiteral(", ")), include,
             index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where);
}

} // namespace tavrell
