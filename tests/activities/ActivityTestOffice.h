#pragma once

#include "foundation/DBase.h"
#include "foundation/Session.h"

namespace tavrell::test {

/// The office the activity command tests work in: user 1, Ann, logged on,
/// seeing only herself and holding every right, and contact 7, Smith.
inline void SetUpActivityOffice(DBase& db, Session& session)
{
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    session.rights.setLevelRights(QString(245, u'1'));
    db.Execute("DELETE FROM users");
    db.Execute("INSERT INTO users (id, Name, type) VALUES (1, 'Ann', 0)");
    db.syncKeyGenerator("users");
    db.setCurrentUserId(1);
    db.Execute("INSERT INTO clients (id, Name) VALUES (7, 'Smith')");
}

} // namespace tavrell::test
