#pragma once

#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::billing {

/// The number a new office proposes for its first bill.
inline QString firstBillNumber()
{
    return QStringLiteral("1001");
}

/// The billing side of a new office: the retainer books ("fundsbooks") and
/// the number proposed for the first bill. Adds only what the office lacks:
/// books it holds any entry of stay as they are; a kept proposal is never
/// changed, and an office without one that has numbered bills already is
/// proposed the number after its last one. Throws DbError.
void writeFactoryContent(DBase& db);

} // namespace tavrell::billing
