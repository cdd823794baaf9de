#pragma once

#include "foundation/CodeLists.h"
#include "support/DbFixture.h"

#include "AccountTestSupport.h"
#include "RecordsTestSupport.h"

#include <memory>

namespace tavrell::test {

/// An office for the account values batch: the records codes, a client
/// "Carla Client" of user 5, a contact of user 9 whom user 5 may not see,
/// and a stock "STK" priced 12.
class AccountValuesDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        rows().codes();
        choices = std::make_unique<ChoiceCache>(db());
        client = rows().contact("Carla Client", 5, QStringLiteral("Client"));
        stranger = rows().contact("Otto Other", 9);
        stock = rows().product("STK", RecordsCodes::Stock, "12");
    }
    AccountRows rows() { return AccountRows{db()}; }

    std::unique_ptr<ChoiceCache> choices;
    int client = 0, stranger = 0, stock = 0;
};

} // namespace tavrell::test
