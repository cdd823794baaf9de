#include "foundation/QuickSortRows.h"

#include <QRandomGenerator>

namespace tavrell {

namespace {

// The holder has no swap, only copies through rows and one temporary slot
// that holds the pivot. Once the pivot is taken out, its old place is a free
// row (the hole), and any two rows swap through it in three copies.
class Partitioner {
public:
    Partitioner(RowHolder& holder, int hole) : m_holder(holder), m_hole(hole) {}

    void swap(int a, int b)
    {
        if (a == b)
            return;
        m_holder.AssignRowByIndex(m_hole, a);
        m_holder.AssignRowByIndex(a, b);
        m_holder.AssignRowByIndex(b, m_hole);
    }

private:
    RowHolder& m_holder;
    int m_hole;
};

} // namespace

void QuickSortRows(RowHolder& holder, int low, int high)
{
    while (low < high) {
        const int pivot = low + static_cast<int>(QRandomGenerator::global()->bounded(high - low + 1));
        holder.AssignRowToTemp(pivot);
        holder.AssignRowByIndex(pivot, low);
        // Row `low` is now free. Three-way partition of low+1..high around the
        // pivot: [low+1, lt) before, [lt, i) equal, (gt, high] after.
        Partitioner rows(holder, low);
        int lt = low + 1;
        int i = low + 1;
        int gt = high;
        while (i <= gt) {
            const int c = holder.CompareItem(i, 1);
            if (c < 0)
                rows.swap(lt++, i++);
            else if (c > 0)
                rows.swap(i, gt--);
            else
                ++i;
        }
        // Put the pivot back between the parts: the last "before" row fills
        // the hole and the pivot takes its place.
        int eqLow = lt - 1;
        if (lt > low + 1)
            holder.AssignRowByIndex(low, lt - 1);
        else
            eqLow = low;
        holder.AssignRowFromTemp(eqLow);
        // before: low..eqLow-1, after: gt+1..high.
        const int leftHigh = eqLow - 1;
        const int rightLow = gt + 1;
        if (leftHigh - low < high - rightLow) {
            QuickSortRows(holder, low, leftHigh);
            low = rightLow;
        } else {
            QuickSortRows(holder, rightLow, high);
            high = leftHigh;
        }
    }
}

} // namespace tavrell
