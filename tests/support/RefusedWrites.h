#pragma once

#include "foundation/DBase.h"

namespace tavrell::test {

/// Makes the database refuse every insert into or update of `table` whose new
/// row meets `condition` (SQL over NEW, e.g. "NEW.section = 'Refused'"), as a
/// constraint or a full disk would: the statement fails with an engine error.
inline void refuseWrites(DBase& db, const QString& table, const QString& condition)
{
    if (db.engine() == Engine::SQLite) {
        for (const char* event : {"INSERT", "UPDATE"})
            db.Execute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 WHEN %3 "
                                      "BEGIN SELECT RAISE(ABORT, 'write refused by the test'); END")
                           .arg(table, QLatin1String(event), condition));
        return;
    }
    db.Execute(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'write refused by the test'; END $$"));
    db.Execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW WHEN (%2) "
                              "EXECUTE FUNCTION refuse_write()")
                   .arg(table, condition));
}

} // namespace tavrell::test
