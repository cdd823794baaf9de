#pragma once

#include "foundation/Currency.h"

#include <limits>
#include <optional>

namespace tavrell {

/// A sum of stored amounts (ten-thousandths) kept exact past the largest
/// amount, whatever the order the amounts come in, for sums of many rows
/// taken on the client: the engine's own sum stops with an error of its own
/// there (SQLite's "integer overflow", PostgreSQL's "bigint out of range"),
/// also when only a running figure passes the largest amount on the way.
class WideSum {
public:
    /// Adds the amount `raw` times `sign` (-1, 0 or 1): an amount signed
    /// by its row's type, the most negative one included.
    void add(qint64 raw, int sign = 1) { m_sum += WideInt(raw) * sign; }
    /// The sum, or nullopt when it is larger than the office can hold.
    std::optional<Currency> value() const
    {
        if (m_sum > std::numeric_limits<qint64>::max() || m_sum < std::numeric_limits<qint64>::min())
            return std::nullopt;
        return Currency::fromRaw(qint64(m_sum));
    }
    /// Whether the sum is above zero, a sum too large to hold included.
    bool positive() const { return m_sum > 0; }

private:
    WideInt m_sum = 0;
};

} // namespace tavrell
