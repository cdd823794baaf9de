#include "vornick/SqlStatement.h"

#include "foundation/DBase.h"
#include "vornick/OfficeFile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tavrell::vornick {

namespace {

/// Splits `text` at its first ";" outside quotes and comments: the code
/// before it and the code after it, comments left out.
struct Split {
    QString statement;  ///< the text before the ";" (comments kept)
    QString before;     ///< its code, without comments
    QString after;      ///< the code after the ";", without comments
};

Split splitAtSemicolon(const QString& text)
{
    enum class In { Code, Single, Double, Line, Block };
    In in = In::Code;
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
        case In::Single:
        case In::Double:
            code += c;
            if (c == (in == In::Single ? u'\'' : u'"'))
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
        } else {
            if (c == u'\'')
                in = In::Single;
            else if (c == u'"')
                in = In::Double;
            code += c;
        }
    }
    split.statement = end < 0 ? text : text.left(end);
    return split;
}

} // namespace

QString SqlStatement::single(const QString& typed)
{
    const Split split = splitAtSemicolon(typed);
    if (!split.after.trimmed().isEmpty())
        throw OfficeFileError(QStringLiteral("Only one statement runs at a time; nothing after the first \";\" is run. "
                                             "Nothing was changed."));
    return split.before.trimmed().isEmpty() ? QString() : split.statement.trimmed();
}

StatementOutcome SqlStatement::run(DBase& db, const QString& statement, bool commit, int expectedAffected)
{
    StatementOutcome outcome;
    DBase::Transaction tx(db);
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    // The user's own statement, run as typed: that is this window's job.
    if (!query.exec(statement))
        throw DbError::fromSql(query.lastError(), statement);
    if (query.isSelect()) {
        outcome.query = true;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            outcome.columns << record.fieldName(i);
        while (query.next()) {
            if (outcome.rows.size() == ShownRows) {
                outcome.more = true;
                break;
            }
            QStringList row;
            for (int i = 0; i < record.count(); ++i)
                row << query.value(i).toString();
            outcome.rows << row;
        }
        return outcome;
    }
    outcome.affected = std::max(0, query.numRowsAffected());
    query.finish();
    if (!commit)
        return outcome;
    if (expectedAffected >= 0 && outcome.affected != expectedAffected)
        throw OfficeFileError(QStringLiteral("The statement now changes %1 rows, not %2: the database changed "
                                             "meanwhile. Nothing was changed; run the statement again.")
                                  .arg(outcome.affected)
                                  .arg(expectedAffected));
    tx.commit();
    return outcome;
}

} // namespace tavrell::vornick
