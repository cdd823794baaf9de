#include "recordview/ui/CodeListResets.h"

#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/ui/CodeListBox.h"

namespace tavrell::recordview {

void refillTakingOverResets(DBase& db, const RecSet* cursor, shell::RecordSnapshot& snapshot,
                            const QList<CodeColumn>& boxes, const std::function<void()>& refill)
{
    QList<int> before;
    for (const CodeColumn& c : boxes)
        before << c.box->code();
    refill();
    if (!cursor)
        return;
    QList<const CodeColumn*> lost;
    for (int k = 0; k < boxes.size(); ++k)
        if (before[k] != 0 && boxes[k].box->code() == 0)
            lost << &boxes[k];
    if (lost.isEmpty())
        return;
    QVariantList now;
    try {
        if (!shell::CurrentRowValues(db, *cursor, now))
            return;
    } catch (const DbError&) {
        return;
    }
    const QList<FieldInfo> fields = cursor->fields();
    for (const CodeColumn* c : lost) {
        for (int i = 0; i < fields.size() && i < snapshot.size() && i < now.size(); ++i) {
            if (fields[i].name.compare(QLatin1String(c->column), Qt::CaseInsensitive) != 0)
                continue;
            // Only the editor's reset is taken over: a code another user
            // stored meanwhile stays his change for the check to report.
            if (now[i].toInt() == 0) {
                snapshot[i] = now[i];
                if (c->loaded)
                    *c->loaded = 0;
            }
            break;
        }
    }
}

} // namespace tavrell::recordview
