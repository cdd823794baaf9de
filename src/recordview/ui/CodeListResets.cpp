/*
 * Keeps the code-list boxes of an open record in step with lists whose entries may be deleted
 * meanwhile. One function wraps a refill and finds the boxes that lost their code by comparing
 * them before and after; the other runs ahead of a save and reads again the lists of newly chosen
 * codes. In both, code 0 means no choice and is passed over.
 */
#include "recordview/ui/CodeListResets.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/ui/CodeListBox.h"

namespace tavrell::recordview {

void refillTakingOverResets(DBase& db, const RecSet* cursor, shell::RecordSnapshot& snapshot,
                            const QList<CodeColumn>& boxes, const std::function<void()>& refill)
{
    // Read before the refill, since a lost entry reads 0 afterwards. Index k pairs both readings:
    // 7 then 0 marks box k as lost, 0 then 0 does not.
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
        // Field names, snapshot and fresh row run parallel by column; the loop ends at the
        // shortest of them.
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

bool refuseDeletedChoice(ChoiceCache& choices, const QList<CodeColumn>& boxes, bool editEntries)
{
    for (const CodeColumn& c : boxes) {
        const int code = c.box->code();
        if (code == 0 || (c.loaded && code == *c.loaded))
            continue;
        try {
            if (choices.LoadChoices(c.box->tag(), true).codes.contains(code))
                continue;
        } catch (const DbError& e) {
            // A list that cannot be read cannot confirm the choice, so the save is refused as
            // well.
            AppMsgBox(e.text(), vbOKOnly);
            return true;
        }
        // Taken before the refill, which replaces the very text the message has to name.
        const QString entry = c.box->currentText();
        c.box->refill(editEntries);
        AppMsgBox(deletedChoiceText(entry, c.box->caption()), vbExclamation);
        c.box->setFocus();
        return true;
    }
    return false;
}

QString deletedChoiceText(const QString& entry, const QString& listCaption)
{
    return QStringLiteral("%1 is no longer in the %2 list. Choose another.").arg(entry, listCaption);
}

} // namespace tavrell::recordview
