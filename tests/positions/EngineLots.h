#pragma once

#include "positions/GetPortData.h"

#include <gtest/gtest.h>

namespace tavrell::test {

/// The working lot of `id` in `engine`; a test failure (and an empty lot) when there is none.
inline const trading::Transaction& workingLot(const positions::GetPortData& engine, qint32 id)
{
    for (const trading::Transaction& lot : engine.lots())
        if (lot.lPurchaseID == id)
            return lot;
    static const trading::Transaction none;
    ADD_FAILURE() << "no lot " << id;
    return none;
}

} // namespace tavrell::test
