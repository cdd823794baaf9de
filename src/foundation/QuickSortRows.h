#pragma once

namespace tavrell {

/// Rows that `QuickSortRows` can sort in place: the holder keeps its rows and
/// one temporary row slot, and sorts by its own keys. The report result table
/// and the activity list are holders.
class RowHolder {
public:
    virtual ~RowHolder() = default;
    /// Copies row i into the temporary slot (the pivot).
    virtual void AssignRowToTemp(int i) = 0;
    /// Copies row src over row dest.
    virtual void AssignRowByIndex(int dest, int src) = 0;
    /// Copies the temporary slot over row dest.
    virtual void AssignRowFromTemp(int dest) = 0;
    /// Negative when row i belongs before the row in the temporary slot, 0
    /// when equal, positive when after. `key` is 1: the holder compares by
    /// its first sort key and, on a tie, by its later ones.
    virtual int CompareItem(int i, int key) = 0;
};

/// Sorts rows low..high of the holder in the order of its CompareItem. Not
/// stable. Rows equal to the pivot are gathered in the middle, so many equal
/// keys cost linear time rather than quadratic, and the recursion follows the
/// smaller part only, so its depth stays logarithmic.
void QuickSortRows(RowHolder& holder, int low, int high);

} // namespace tavrell
