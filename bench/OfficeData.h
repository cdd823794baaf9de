#pragma once

#include "foundation/DBase.h"

#include <QString>
#include <cstdint>

namespace tavrell::bench {

/// Generates office data for the benchmarks: seeded and deterministic, so two
/// runs measure the same rows. Grows with the tables the system defines.
class OfficeData {
public:
    explicit OfficeData(std::uint64_t seed = 20261216) : m_seed(seed) {}

    /// A new SQLite office database at `path` (an existing file is replaced).
    static void createOffice(DBase& db, const QString& path);

    /// `count` option rows spread over 500 users, in one transaction.
    void addOptions(DBase& db, int count) const;

    /// `count` contacts with ids 1 to count, owned by users 1 to `owners`,
    /// each with its two rows of user-field values (clntudf, clntudf2): about
    /// half "Client" and the rest of three other person types, surnames of
    /// 2,000 with repeats, a company on two thirds, a hobby and metals
    /// choice in udf2/udf3, a birthday key in udf1 and a nickname in udf4.
    void addContacts(DBase& db, int count, int owners = 5) const;

private:
    std::uint64_t m_seed;
};

} // namespace tavrell::bench
