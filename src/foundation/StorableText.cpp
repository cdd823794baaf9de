#include "foundation/StorableText.h"

#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QRegularExpression>

namespace tavrell {

namespace {

bool isNamePart(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'"';
}

// The positions of the `?` marks of `sql` outside quoted texts and names.
QList<qsizetype> markPositions(const QString& sql)
{
    QList<qsizetype> marks;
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

// "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)": the column of the value at
// `at`, from its place in its row of values.
QString insertColumn(const QString& sql, qsizetype at)
{
    static const QRegularExpression head(QStringLiteral("^\\s*INSERT\\s+INTO\\s+[\\w.\"]+\\s*\\(([^)]*)\\)\\s*VALUES\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch() || at < m.capturedEnd())
        return {};
    const QStringList columns = m.captured(1).split(u',');
    // Walk the rows of values up to `at`, counting the values of the row it is in.
    int depth = 0;
    int place = 0;
    for (qsizetype i = m.capturedEnd(); i < at; ++i) {
        const QChar ch = sql.at(i);
        if (ch == u'(') {
            if (++depth == 1)
                place = 0;
        } else if (ch == u')') {
            --depth;
        } else if (ch == u',' && depth == 1) {
            ++place;
        } else if (ch == u'\'') {
            const qsizetype end = sql.indexOf(u'\'', i + 1);
            if (end < 0 || end > at)
                return {};
            i = end;
        }
    }
    if (depth != 1 || place >= columns.size())
        return {};
    return bareName(columns.at(place).trimmed());
}

// "name = ?", "name <> ?", "name LIKE ?": the name before the comparison.
QString comparedColumn(const QString& sql, qsizetype at)
{
    static const QRegularExpression before(
        QStringLiteral("([\\w.\"]+)\\s*(?:=|<>|!=|<=|>=|<|>|\\bLIKE|\\bILIKE)\\s*(?:lower\\s*\\(\\s*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = before.match(QStringView(sql).left(at));
    if (!m.hasMatch())
        return {};
    const QString name = bareName(m.captured(1));
    return !name.isEmpty() && isNamePart(name.front()) && !name.front().isDigit() ? name : QString();
}

} // namespace

QString StorableText::boundColumn(const QString& sql, qsizetype index)
{
    const QList<qsizetype> marks = markPositions(sql);
    if (index < 0 || index >= marks.size())
        return {};
    const qsizetype at = marks.at(index);
    if (QString column = insertColumn(sql, at); !column.isEmpty())
        return column;
    return comparedColumn(sql, at);
}

void StorableText::checkValue(const QVariant& value, const QString& column)
{
    if (value.typeId() != QMetaType::QString)
        return;
    if (const QString problem = SqlDialect::unstorableText(value.toString(), QStringLiteral("The field %1").arg(column));
        !problem.isEmpty())
        throw DbError(DbError::Kind::TypeMismatch, problem);
}

void StorableText::check(const QString& sql, const QVariantList& params)
{
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        if (SqlDialect::unstorableText(text, {}).isEmpty())
            continue;
        const QString column = boundColumn(sql, i);
        const QString what = column.isEmpty() ? QStringLiteral("Value %1 of the statement").arg(i + 1)
                                              : QStringLiteral("The field %1").arg(column);
        throw DbError(DbError::Kind::TypeMismatch, SqlDialect::unstorableText(text, what), sql);
    }
}

} // namespace tavrell
