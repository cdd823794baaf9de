#include "vornick/SqlStatement.h"

#include "foundation/DBase.h"
#include "foundation/SqliteRows.h"
#include "vornick/OfficeFile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace tavrell::vornick {

namespace {

/// Splits `text` at its first ";" outside quotes and comments: the code
/// before it and the code after it, comments left out.
struct Split {
    QString statement;  ///< the text before the ";" (comments kept)
    QString before;     ///< its code, without comments
    QString after;      ///< the code after the ";", without comments
};

/// The length of the dollar-quote tag ("$$", "$name$") that starts at `at`, or 0.
qsizetype dollarTag(const QString& text, qsizetype at)
{
    qsizetype i = at + 1;
    if (i < text.size() && (text[i].isLetter() || text[i] == u'_')) {
        while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_'))
            ++i;
    }
    return i < text.size() && text[i] == u'$' ? i - at + 1 : 0;
}

Split splitAtSemicolon(const QString& text)
{
    enum class In { Code, Single, Escaped, Double, Bracket, Backtick, Line, Block };
    In in = In::Code;
    auto wordGoesOn = [&](qsizetype at) {
        return at >= 0 && (text[at].isLetterOrNumber() || text[at] == u'_' || text[at] == u'$');
    };
    Split split;
    qsizetype end = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        QString& code = end < 0 ? split.before : split.after;
        switch (in) {
        case In::Line:
            if (c == u'\n')
                in = In::Code;
            continue;
        case In::Block:
            if (c == u'*' && next == u'/') {
                in = In::Code;
                ++i;
            }
            continue;
        case In::Escaped:
            // PostgreSQL's E'...': a backslash takes the next character, a quote too.
            code += c;
            if (c == u'\\' && i + 1 < text.size())
                code += text[++i];
            else if (c == u'\'')
                in = In::Code;
            continue;
        case In::Single:
        case In::Double:
        case In::Bracket:
        case In::Backtick:
            // SQLite's [name] and `name` quote a name as "name" does: a ";"
            // inside is part of the name.
            code += c;
            if (c == (in == In::Single ? u'\'' : in == In::Double ? u'"' : in == In::Bracket ? u']' : u'`'))
                in = In::Code;
            continue;
        case In::Code:
            break;
        }
        if (c == u'-' && next == u'-') {
            in = In::Line;
            ++i;
        } else if (c == u'/' && next == u'*') {
            in = In::Block;
            ++i;
        } else if (c == u';' && end < 0) {
            end = i;
        } else if (c == u'$' && !wordGoesOn(i - 1) && dollarTag(text, i) > 0) {
            // PostgreSQL's $tag$...$tag$: a ";" or quote inside is text, and
            // PostgreSQL would run what the quote seemed to hide.
            const qsizetype tagLength = dollarTag(text, i);
            const qsizetype close = text.indexOf(text.mid(i, tagLength), i + tagLength);
            const qsizetype stop = close < 0 ? text.size() : close + tagLength;
            code += text.mid(i, stop - i);
            i = stop - 1;
        } else {
            if (c == u'\'')
                in = (i > 0 && (text[i - 1] == u'E' || text[i - 1] == u'e') && !wordGoesOn(i - 2)) ? In::Escaped
                                                                                                  : In::Single;
            else if (c == u'"')
                in = In::Double;
            else if (c == u'[')
                in = In::Bracket;
            else if (c == u'`')
                in = In::Backtick;
            code += c;
        }
    }
    split.statement = end < 0 ? text : text.left(end);
    return split;
}

/// The words of a statement's code: keywords and names, a quoted name
/// without its quotes; punctuation as words of one character.
QStringList codeWords(const QString& code)
{
    QStringList words;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = code.indexOf(close, i + 1);
            words << code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
            i = end < 0 ? code.size() : end + 1;
        } else if (c == u'\'') {
            const qsizetype end = code.indexOf(u'\'', i + 1);
            words << QStringLiteral("'");
            i = end < 0 ? code.size() : end + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype end = i;
            while (end < code.size() && (code[end].isLetterOrNumber() || code[end] == u'_' || code[end] == u'$'))
                ++end;
            words << code.mid(i, end - i);
            i = end;
        } else {
            words << QString(c);
            ++i;
        }
    }
    return words;
}

bool isWord(const QStringList& words, qsizetype i, const char* word)
{
    return i < words.size() && words[i].compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

/// The name at `i` (a schema-qualified name read whole), skipping IF [NOT] EXISTS.
QString nameAt(const QStringList& words, qsizetype i)
{
    if (isWord(words, i, "IF")) {
        i += isWord(words, i + 1, "NOT") ? 3 : 2;
    }
    if (i >= words.size())
        return {};
    QString name = words[i];
    while (isWord(words, i + 1, ".") && i + 2 < words.size()) {
        name += u'.' + words[i + 2];
        i += 2;
    }
    return name;
}

/// Whether SQLite's prepared form of what `query` ran writes to the
/// database: its first word does not say so for a WITH ... DELETE.
bool sqliteWrites(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt* prepared = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return prepared && !sqlite3_stmt_readonly(prepared);
}

/// A value as the grid shows it: a binary one (a picture, a document) by
/// what it is and its size, since its bytes read as text are noise.
QString shownValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray || value.isNull())
        return value.toString();
    const qsizetype bytes = value.toByteArray().size();
    return bytes == 1 ? QStringLiteral("<binary, 1 byte>") : QStringLiteral("<binary, %1 bytes>").arg(bytes);
}

} // namespace

std::pair<QString, QString> SqlStatement::kindOf(const QString& statement)
{
    const QStringList words = codeWords(splitAtSemicolon(statement).before);
    if (words.isEmpty())
        return {};
    const QString first = words.first().toUpper();
    auto indexOf = [&](const char* word, qsizetype from) {
        for (qsizetype i = from; i < words.size(); ++i) {
            if (isWord(words, i, word))
                return i;
        }
        return qsizetype(-1);
    };
    if (first == QLatin1String("CREATE") || first == QLatin1String("DROP")) {
        // CREATE [UNIQUE | TEMP | TEMPORARY | VIRTUAL | OR REPLACE] <object> <name> ...
        qsizetype i = 1;
        while (i < words.size()
               && QStringList{"UNIQUE", "TEMP", "TEMPORARY", "VIRTUAL", "OR", "REPLACE", "MATERIALIZED"}.contains(
                   words[i].toUpper()))
            ++i;
        const QString object = i < words.size() ? words[i].toUpper() : QString();
        const QString kind = first + u' ' + object;
        if ((object == QLatin1String("INDEX") || object == QLatin1String("TRIGGER")) && first == QLatin1String("CREATE")) {
            const qsizetype on = indexOf("ON", i + 1);
            return {kind, on < 0 ? QString() : nameAt(words, on + 1)};
        }
        if (object == QLatin1String("TABLE") || object == QLatin1String("VIEW"))
            return {kind, nameAt(words, i + 1)};
        return {kind, QString()};
    }
    if (first == QLatin1String("ALTER"))
        return {first + u' ' + (words.size() > 1 ? words[1].toUpper() : QString()), nameAt(words, 2)};
    if (first == QLatin1String("INSERT") || first == QLatin1String("REPLACE")) {
        const qsizetype into = indexOf("INTO", 1);
        return {first, into < 0 ? QString() : nameAt(words, into + 1)};
    }
    if (first == QLatin1String("UPDATE")) {
        qsizetype i = 1;
        if (isWord(words, i, "OR"))
            i += 2;
        return {first, nameAt(words, i)};
    }
    if (first == QLatin1String("DELETE")) {
        const qsizetype from = indexOf("FROM", 1);
        return {first, from < 0 ? QString() : nameAt(words, from + 1)};
    }
    if (first == QLatin1String("TRUNCATE")) {
        const qsizetype i = isWord(words, 1, "TABLE") ? 2 : 1;
        return {first, nameAt(words, i)};
    }
    if (first == QLatin1String("REINDEX") || first == QLatin1String("ANALYZE") || first == QLatin1String("VACUUM"))
        return {first, words.size() > 1 && words[1] != QLatin1String("'") ? nameAt(words, 1) : QString()};
    return {first, QString()};
}

QString SqlStatement::single(const QString& typed)
{
    const Split split = splitAtSemicolon(typed);
    if (!split.after.trimmed().isEmpty())
        throw OfficeFileError(QStringLiteral("Only one statement runs at a time; nothing after the first \";\" is run. "
                                             "Nothing was changed."));
    return split.before.trimmed().isEmpty() ? QString() : split.statement.trimmed();
}

StatementOutcome SqlStatement::run(DBase& db, const QString& statement, bool commit, int expectedAffected,
                                   const std::function<bool()>& keepGoing)
{
    StatementOutcome outcome;
    const auto [kind, table] = kindOf(statement);
    if (kind == QLatin1String("ATTACH") || kind == QLatin1String("DETACH"))
        throw OfficeFileError(QStringLiteral("%1 is refused: this window works on the office alone, and another "
                                             "database file is not opened through it. Nothing was changed.")
                                  .arg(kind));
    // The statement runs in a transaction of its own, kept or undone as the
    // user answers: one that ends or opens a transaction would end this one
    // and be asked about as a change of structure that never happened.
    if (QStringList{"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE"}.contains(kind))
        throw OfficeFileError(QStringLiteral("%1 is refused: each statement runs in a transaction of its own, which "
                                             "is kept or undone as you answer. Nothing was changed.")
                                  .arg(kind));
    outcome.kind = kind;
    outcome.table = table;
    DBase::Transaction tx(db);
    // Let go before the transaction is undone, so that its rollback runs whole.
    const EngineInterrupt interrupt(sqliteConnection(db.connection()), keepGoing);
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    // The user's own statement, run as typed: that is this window's job.
    if (!query.exec(statement))
        throw DbError::fromSql(query.lastError(), statement);
    // A change that gives rows back (RETURNING) is still a change: asked
    // about and kept as any other, never shown as a query and dropped. Its
    // first word does not always say so (WITH ... DELETE): the engine does.
    const bool postgres = db.engine() == Engine::PostgreSQL;
    const bool changesRows = QStringList{"INSERT", "UPDATE", "DELETE", "REPLACE"}.contains(kind)
                       || (query.isSelect() && !postgres && sqliteWrites(query));
    if (query.isSelect() && !changesRows) {
        outcome.query = true;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            outcome.columns << record.fieldName(i);
        while (query.next()) {
            if (outcome.rows.size() == ShownRows) {
                outcome.more = true;
                // PostgreSQL is asked once its answer is in whole.
                if (!postgres)
                    break;
                continue;
            }
            QStringList row;
            for (int i = 0; i < record.count(); ++i)
                row << shownValue(query.value(i));
            outcome.rows << row;
        }
        // A row the engine could not work out ends the query with an error:
        // the rows before it are no answer, and shown alone they would read as one.
        if (query.lastError().isValid())
            throw DbError::fromSql(query.lastError(), statement);
        if (!postgres)
            return outcome;
        // A PostgreSQL transaction is given an id by its first write alone.
        outcome.affected = std::max(0, query.numRowsAffected());
        query.finish();
        if (db.scalar(QStringLiteral("SELECT txid_current_if_assigned()")).isNull()) {
            outcome.affected = 0;
            return outcome;
        }
        outcome = StatementOutcome{.affected = outcome.affected, .kind = kind, .table = table};
    } else {
        if (query.isSelect())
            while (query.next()) {
                // Every row it gives is a row it changes: the change runs whole.
            }
        // Stopped or failed on its way, it changed no number of rows to be asked about.
        if (query.lastError().isValid())
            throw DbError::fromSql(query.lastError(), statement);
        outcome.affected = std::max(0, query.numRowsAffected());
    }
    // Only these change rows alone; a WITH names its change further on.
    outcome.structure = !QStringList{"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH", "SELECT", "VALUES"}.contains(kind);
    query.finish();
    if (!commit)
        return outcome;
    if (expectedAffected >= 0 && !outcome.structure && outcome.affected != expectedAffected)
        throw OfficeFileError(QStringLiteral("The statement now changes %1 rows, not %2: the database changed "
                                             "meanwhile. Nothing was changed; run the statement again.")
                                  .arg(outcome.affected)
                                  .arg(expectedAffected));
    tx.commit();
    return outcome;
}

} // namespace tavrell::vornick
