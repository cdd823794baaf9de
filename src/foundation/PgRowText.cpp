/*
 * Reaches the libpq result behind an executed Qt query and reads the current row's cells from it
 * without building driver values.
 */
#include "foundation/PgRowText.h"

#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>

namespace tavrell {

const pg_result* pgResultOf(const QSqlQuery& q)
{
    const QSqlResult* r = q.result();
    if (!r)
        return nullptr;
    const QVariant v = r->handle();
    const char* type = v.isValid() ? v.typeName() : nullptr;
    if (!type || (qstrcmp(type, "PGresult*") != 0 && qstrcmp(type, "pg_result*") != 0))
        return nullptr;
    // The handle's variant holds the PGresult pointer itself, so constData() is the address of
    // that pointer and is dereferenced once; the result stays the driver's own.
    return *static_cast<const PGresult* const*>(v.constData());
}

PgRowText::PgRowText(const QSqlQuery& q)
    : m_result(pgResultOf(q))
{
    // A driver reading row by row holds a result of that row alone.
    if (m_result)
        m_row = PQntuples(m_result) == 1 ? 0 : q.at();
}

bool PgRowText::isNull(int column) const
{
    return PQgetisnull(m_result, m_row, column) != 0;
}

const char* PgRowText::text(int column) const
{
    return PQgetvalue(m_result, m_row, column);
}

int PgRowText::size(int column) const
{
    return PQgetlength(m_result, m_row, column);
}

} // namespace tavrell
