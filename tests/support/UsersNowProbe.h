#pragma once

#include "controls/RecordResolver.h"
#include "foundation/DBase.h"
#include "shell/HistoryItems.h"

namespace tavrell::test {

/// The users there are now read from `users` (`shell::EmployeesNow`), as
/// the program installs them, for the probe's life; each read notes the
/// transaction depth it ran at, so that a test sees whether a save's check
/// was part of the save's transaction.
class UsersNowProbe {
public:
    UsersNowProbe()
    {
        controls::setUsersNowSource([this](DBase& db) {
            depthAtLastRead = db.transactionDepth();
            return shell::EmployeesNow(db);
        });
    }
    ~UsersNowProbe() { controls::setUsersNowSource(nullptr); }
    UsersNowProbe(const UsersNowProbe&) = delete;
    UsersNowProbe& operator=(const UsersNowProbe&) = delete;

    int depthAtLastRead = -1;
};

} // namespace tavrell::test
