#pragma once

#include "foundation/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrell {

enum class Engine { SQLite, PostgreSQL };

/// The few places where SQL differs between the two engines. Code writes one
/// portable statement with `?` placeholders; what cannot be portable comes
/// from here. Values never enter SQL text through this class: it only makes
/// patterns and storage forms for values that are then bound.
class SqlDialect {
public:
    explicit SqlDialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    /// `n` bound-value marks separated by commas ("?,?,?"), for an IN list
    /// or one row of a VALUES list.
    static QString boundMarks(qsizetype n) { return QStringList(n, QStringLiteral("?")).join(u','); }

    /// Boolean literals for constant conditions ("WHERE viewed = FALSE").
    static QString boolLiteral(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

    enum class Match { Exact, BeginsWith, Contains, EndsWith };
    /// A LIKE pattern for `text` taken literally: "%", "_" and the escape
    /// character are escaped. Use with `likeClause()`.
    static QString likePattern(const QString& text, Match match);
    /// A LIKE pattern from a user's wildcard text: "*" is any run of
    /// characters, "?" any one character, everything else literal.
    static QString wildcardPattern(const QString& userText, Match match = Match::Exact);
    /// The longest text a search or a list condition compares with: longer
    /// LIKE patterns are refused by SQLite as too complex.
    static constexpr int MaxSearchTextLength = 4000;
    /// Why neither engine can compare with `text` as the user gave it: a NUL
    /// character (SQLite stops the pattern there, PostgreSQL refuses it), an
    /// unpaired surrogate (changed on its way to either engine), or more than
    /// `MaxSearchTextLength` characters; the message names `what`. Empty when
    /// the text is fine.
    static QString unsearchableText(const QString& text, const QString& what);
    /// Why no engine can store `text` as the user typed it: a NUL character
    /// or an unpaired surrogate, which either engine would refuse or change.
    /// The message names `what`; empty when the text can be stored. Every
    /// write of the data layer checks its texts with this.
    static QString unstorableText(const QString& text, const QString& what);
    /// True for a text with neither a NUL nor any half of a surrogate pair,
    /// nearly every text: stored as given, without a closer look (one quick
    /// pass, for the writes that check every value of many rows).
    static bool plainText(QStringView text)
    {
        const char16_t* const units = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
#ifdef __SSE2__
        // Eight characters at a time: a bulk load checks every text it writes.
        const __m128i zero = _mm_setzero_si128();
        const __m128i surrogateMask = _mm_set1_epi16(short(0xF800));
        const __m128i surrogate = _mm_set1_epi16(short(0xD800));
        for (; i + 8 <= n; i += 8) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(c, zero),
                                             _mm_cmpeq_epi16(_mm_and_si128(c, surrogateMask), surrogate));
            if (_mm_movemask_epi8(bad))
                return false;
        }
#endif
        return std::none_of(units + i, units + n, [](char16_t c) { return c == 0 || (c & 0xF800) == 0xD800; });
    }
    /// "<column> LIKE ? ESCAPE '\'" — case-insensitive on both engines.
    static QString likeClause(const QString& column);

    /// "<column> LIKE ? ESCAPE '\'" for the prefix searches users type, in
    /// the form the schema's search indexes serve (on PostgreSQL the column's
    /// lower case, which a LIKE on citext cannot use an index for). Bind the
    /// pattern as typed. Case-insensitive on both engines.
    QString searchClause(const QString& column) const;
    /// The clause and the bound pattern of a prefix search of names typed by
    /// a user (the Find dialog), case-blind beyond ASCII on both engines
    /// ("émile" finds "Émile"). SQLite's LIKE folds ASCII letters only: a
    /// pattern with other characters compares both sides case-folded through
    /// `CaseFoldFunction`, which every SQLite connection of `DBase` has; an
    /// ASCII pattern keeps the plain clause and its index, and one that
    /// begins with a fixed text up to its first such letter is first narrowed
    /// by the index to the values beginning with either case of that text.
    struct NameSearch {
        QString clause;
        QVariantList params;
    };
    NameSearch nameSearch(const QString& column, const QString& pattern) const;
    /// `expr` LIKE a bound pattern (escaped with a backslash), case-blind
    /// beyond ASCII on both engines as citext is on PostgreSQL: on SQLite a
    /// pattern with letters beyond ASCII compares both sides case-folded
    /// through `CaseFoldFunction`; an ASCII pattern keeps the plain LIKE.
    NameSearch caseBlindLike(const QString& expr, const QString& pattern) const;
    /// `expr` compared by `op` (=, <>, <, <=, >, >=) with a bound text in the
    /// same case-blind way: ordered as citext orders it where the text holds
    /// a letter beyond ASCII (SQLite's NOCASE orders only ASCII letters
    /// without regard to case).
    NameSearch caseBlindComparison(const QString& expr, const QString& op, const QString& text) const;
    /// The SQL function, on SQLite, that gives its text argument case-folded.
    static constexpr const char* CaseFoldFunction = "tavrell_casefold";
    /// A sort term for `column` in the order the search indexes hold, for the
    /// lists those searches return: on PostgreSQL the column's lower case in
    /// the order of its characters' codes (`USING ~<~`, the order of the
    /// indexes' text_pattern_ops), so that a prefix search reads its rows in
    /// order from the index instead of sorting them by citext's comparison;
    /// on SQLite the column (its NOCASE collation). Case-insensitive on both.
    QString searchOrder(const QString& column) const;
    /// A sort term for a text `expression` in the order its column compares
    /// (without regard to case, in the database's collation). On PostgreSQL
    /// citext lowers both sides of every comparison, which makes sorting a
    /// long result several times slower than the query itself; the lower case
    /// taken once per row (`lower(expression::text)`) sorts exactly alike. On
    /// SQLite the case-folded expression, which orders letters beyond ASCII
    /// as a server does (NOCASE folds only ASCII ones).
    QString caselessOrder(const QString& expression) const;
    /// The direction of a sort term, " ASC" or " DESC", with empty values
    /// where SQLite sorts them (first going up, last going down): PostgreSQL
    /// sorts NULLs the other way unless told, so the same list would come in
    /// another order on a server office.
    QString sortDirection(bool descending) const;

    /// A constant date in SQL text, for fixed dates in code only.
    QString dateLiteral(const QDate& date) const;

    /// The clause appended to an INSERT that hands back the new key.
    static QString returningKey(const QString& key) { return QStringLiteral(" RETURNING ") + key; }

    /// Quotes an identifier that is also a keyword of either engine ("to", "when").
    static QString identifier(const QString& name);
    static bool isReserved(const QString& name);

    /// The value as it is bound for a column of `type`; converts dates, money
    /// and Booleans to their stored forms. An invalid QVariant binds as Null.
    QVariant toStorage(const QVariant& value, ColumnType type) const;
    /// The value as callers see it: QDateTime for dates, Currency for money, Price for prices,
    /// bool for Booleans, qint32/double/QString/QByteArray for the rest.
    static QVariant fromStorage(const QVariant& stored, ColumnType type);
    /// A stored date (ISO text on SQLite, a timestamp on PostgreSQL) as a
    /// local date and time; invalid for a Null or unreadable value. The usual
    /// stored text is read without the general date parser.
    static QDateTime dateFromStorage(const QVariant& stored);
    /// The same reading without making a QDateTime: the wall-clock date and
    /// time as stored, with no conversion to or from local time.
    static bool dateFromStorage(const QVariant& stored, QDate* date, QTime* time);
    /// The storage form of a bare value bound without a known column type.
    QVariant bindable(const QVariant& value) const;

    /// The declared type of a price column: on SQLite "BIGINT" (an older
    /// office file declares its money columns "INTEGER" and its doubles
    /// "REAL"), on PostgreSQL the domain "unit_price" over bigint, which
    /// `createPriceType` makes.
    QString priceTypeName() const
    {
        return m_engine == Engine::PostgreSQL ? QStringLiteral("unit_price") : QStringLiteral("BIGINT");
    }
    /// The statement that makes the price domain in the current schema;
    /// empty where the engine needs none.
    QString createPriceTypeSql() const
    {
        return m_engine == Engine::PostgreSQL ? QStringLiteral("CREATE DOMAIN unit_price AS bigint") : QString();
    }

    /// How many tables the office's schema (PostgreSQL: the current one) holds.
    /// Read from the system catalogs: information_schema's views cost tens of
    /// milliseconds on a server.
    QString countTablesSql() const
    {
        return m_engine == Engine::PostgreSQL
            ? QStringLiteral("SELECT count(*) FROM pg_class WHERE relkind IN ('r', 'p', 'v', 'm', 'f') "
                             "AND relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())")
            : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    }

    /// Column type text for CREATE TABLE.
    QString columnSql(const ColumnDef& column, bool isKey) const;
    QString createTableSql(const TableDef& table) const;
    /// Empty for an index this engine does not need (a search index on SQLite).
    QString createIndexSql(const TableDef& table, const IndexDef& index) const;
    /// The statement that keeps a binary column uncompressed on PostgreSQL;
    /// empty for any other column and on SQLite. Stored documents and
    /// pictures come compressed already, and squeezing a 200 MB document
    /// again on the server costs seconds for next to nothing.
    QString binaryStorageSql(const TableDef& table, const ColumnDef& column) const;

    /// The format dates are kept in on SQLite, to the second.
    static QString storedDateFormat() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
    /// A wall-clock date and time in that format, without passing through
    /// local time (in which a time the change to summer time skips is none).
    static QString storedDateText(const QDate& date, const QTime& time)
    {
        return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    }

private:
    Engine m_engine;
};

} // namespace tavrell
