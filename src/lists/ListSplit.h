#pragma once

#include <QString>

namespace tavrell::lists {

/// The split dialog's "Max List Size:" box read against the list's size:
/// either the message that refuses it or the whole maximum and the number
/// of lists a split by it makes. Counts are 32-bit.
struct SplitSize {
    QString message;      ///< empty when the size is accepted
    qint32 largest = 0;   ///< the nearest whole number, halves to the even one (3.5 gives 4, 2.5 gives 2)
    qint32 lists = 0;     ///< the list size over the maximum, taken up to the next whole number

    bool accepted() const { return message.isEmpty(); }
};

/// Checks a typed maximum. Text that is no number is refused with
/// "Specified Max List Size is not a valid number!"; a number not above 0,
/// or whose nearest whole number is 0, with "Max List Size must be a
/// positive, whole number!". A maximum above the largest 32-bit count is
/// taken as that count: any maximum at least the list's size makes one list.
SplitSize CheckSplitSize(const QString& text, qint32 listSize);

/// The maximum the dialog proposes: half the list's size, a half kept ("3.5" for 7).
QString DefaultSplitSize(qint32 listSize);

} // namespace tavrell::lists
