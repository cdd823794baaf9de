#pragma once

#include <QSqlQuery>

struct pg_result;

namespace tavrell {

/// The result the PostgreSQL driver holds for the row a query stands on,
/// or null for another engine.
const pg_result* pgResultOf(const QSqlQuery& q);

/// The row a PostgreSQL query stands on, in the server's text form: a
/// reader that knows its columns parses the few forms it expects and
/// leaves anything else to the driver (`QSqlQuery::value`), instead of a
/// driver value being made and converted for every column of every row.
/// Valid while the query stays on the row.
class PgRowText {
public:
    /// The current row of `q`; not valid for another engine.
    explicit PgRowText(const QSqlQuery& q);
    bool isValid() const { return m_result != nullptr; }
    bool isNull(int column) const;
    const char* text(int column) const;
    int size(int column) const;

private:
    const pg_result* m_result = nullptr;
    int m_row = 0;
};

} // namespace tavrell
