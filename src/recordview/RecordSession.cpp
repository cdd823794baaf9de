#include "recordview/RecordSession.h"

#include "foundation/AppMsgBox.h"
#include "shell/ChangeCheck.h"
#include "shell/RecentLists.h"

#include <QScopeGuard>

#include <utility>

namespace tavrell::recordview {

using shell::RowGoneNotice;

QString deletedOnSaveText()
{
    return RowGoneNotice::text() + QStringLiteral("  Your changes were not saved, and the record is no longer shown.");
}

RecordSession::RecordSession(RecordForm& form, RecordKind kind, ChangeKind changeKind, int& shownId,
                             ChangeStamps& stamps, shell::RecentLists& recent)
    : m_form(form), m_kind(kind), m_id(shownId), m_recent(recent), m_stamp(stamps, changeKind)
{
}

std::optional<int> RecordSession::storedId() const
{
    if (m_id == 0)
        return std::nullopt;
    return m_id;
}

void RecordSession::markChanged()
{
    if (!m_loading)
        m_changed = true;
}

shell::FindOutcome RecordSession::find(int id, bool inLoad, bool showNew, bool forceNew, int ownerId)
{
    m_editsDropped = false;
    if (!leave() || (m_hooks.leaveListMode && !m_hooks.leaveListMode()))
        return shell::FindOutcome::Kept;
    const bool dropped = std::exchange(m_editsDropped, false);
    const shell::FindOutcome found = findAfterLeaving(id, inLoad, showNew, forceNew, ownerId);
    if (dropped && m_id != 0 && !m_changed
        && (found == shell::FindOutcome::Kept || found == shell::FindOutcome::Cancelled))
        reload();
    return found;
}

shell::FindOutcome RecordSession::findAfterLeaving(int id, bool inLoad, bool showNew, bool forceNew, int ownerId)
{
    if (forceNew) {
        if (newRecord() != NewOutcome::Started)
            return shell::FindOutcome::Kept;
        // The owner the record is started for is no edit of the user's.
        LoadingScope loading(*this);
        m_form.showOwner(ownerId);
        return shell::FindOutcome::New;
    }
    const auto startNew = [this] { newRecord(); };
    if (m_hooks.find)
        return m_hooks.find(id, inLoad, showNew, startNew);
    if (id == 0)
        return shell::FindOutcome::Cancelled;
    return show(id) ? shell::FindOutcome::Shown : shell::FindOutcome::Kept;
}

NewOutcome RecordSession::newRecord()
{
    if (!m_form.mayStartNew())
        return NewOutcome::NoRight;
    if (!leave())
        return NewOutcome::Kept;
    clearForNew();
    return NewOutcome::Started;
}

void RecordSession::clearForNew()
{
    m_id = 0;
    {
        LoadingScope loading(*this);
        m_form.startNew();
    }
    m_changed = false;
    m_form.showCaption();
}

bool RecordSession::load(int id)
{
    LoadingScope loading(*this);
    return m_form.loadRecord(id);
}

bool RecordSession::show(int id)
{
    const int previous = m_id;
    // The form loads the record the id names; a failed load goes back to the
    // record still shown, so that a later save never writes it into another row.
    m_id = id;
    if (!load(id)) {
        m_id = previous;
        return false;
    }
    m_changed = false;
    m_form.showCaption();
    if (m_hooks.markMember)
        m_hooks.markMember(m_id);
    return true;
}

bool RecordSession::showAgain(bool quietly)
{
    if (!quietly)
        return show(m_id);
    HeldMessages held;
    if (show(m_id))
        return true;
    // The form's refusal to load says again what the one message says.
    held.truncate(0);
    return false;
}

bool RecordSession::reload()
{
    return m_id != 0 && show(m_id);
}

SaveOutcome RecordSession::save()
{
    m_lostOnSave = false;
    if (!m_changed || m_saving)
        return SaveOutcome::Saved;
    // Its messages take the focus from the boxes whose leaving saves.
    m_saving = true;
    auto done = qScopeGuard([this] { m_saving = false; });
    if (!m_form.checkFields())
        return SaveOutcome::Invalid;
    const bool firstSave = m_id == 0;
    // A record deleted on another workstation is told once below, with what
    // the view does about it, rather than by the change check and again by
    // the load that fails.
    bool rowGone = false;
    FormSave written;
    {
        RowGoneNotice gone;
        written = m_form.saveRecord();
        rowGone = gone.found();
    }
    switch (written.outcome) {
    case SaveOutcome::NoRight:
    case SaveOutcome::Invalid:
        if (rowGone)
            RowGoneNotice::tell();
        return written.outcome;
    case SaveOutcome::Refused:
        // Nothing was written: the record is shown as the other user left it.
        m_changed = false;
        done.dismiss();
        m_saving = false;
        // A record deleted on another workstation cannot be read again: the
        // view would go on showing it, and its tabs would add commitments
        // and files for a record that is not there.
        if (m_id != 0 && !showAgain(rowGone)) {
            letGo();
            m_lostOnSave = true;
            if (rowGone)
                AppMsgBox(deletedOnSaveText(), vbOKOnly | vbExclamation, RowGoneNotice::title());
        } else if (rowGone) {
            // A row of the record's other than its own went (the record
            // still reads): said as the change check says it.
            RowGoneNotice::tell();
        }
        return SaveOutcome::Refused;
    case SaveOutcome::Saved:
        if (rowGone)
            RowGoneNotice::tell();
        break;
    }
    m_stamp.stampOwnChange();
    m_changed = false;
    if (firstSave) {
        m_id = m_form.savedId();
        const QString name = m_form.recordName();
        if (m_hooks.addToHistory)
            m_hooks.addToHistory(m_id, name);
        m_recent.AddToRecent(m_id, name, m_kind);
    }
    m_form.recordWritten(firstSave);
    m_form.showCaption();
    done.dismiss();
    m_saving = false;
    if (written.othersKept)
        reload();
    if (m_hooks.recordSaved)
        m_hooks.recordSaved();
    return SaveOutcome::Saved;
}

bool RecordSession::settle()
{
    if (!m_changed || m_saving)
        return true;
    m_saving = true;
    {
        auto done = qScopeGuard([this] { m_saving = false; });
        if (const std::optional<bool> settled =
                shell::askSaveChanges(shell::changedRecordQuestion(m_form.recordTitle()), m_changed)) {
            m_editsDropped = *settled;
            return *settled;
        }
    }
    return goesOn(save());
}

bool RecordSession::leave()
{
    return m_form.leaving() && settle();
}

void RecordSession::saveShown()
{
    save();
    if (std::exchange(m_lostOnSave, false))
        find(0, false, true);
}

void RecordSession::saveIfComplete()
{
    if (m_loading || m_saving || m_id != 0 || !m_changed || !m_form.readyForFirstSave())
        return;
    save();
}

DeleteOutcome RecordSession::remove()
{
    if (m_id == 0)
        return DeleteOutcome::NoRecord;
    if (!m_form.mayDelete())
        return DeleteOutcome::NoRight;
    const DeleteQuestion question = m_form.deleteQuestion();
    if (AppMsgBox(question.text, question.style, QStringLiteral("Delete?")) != vbYes)
        return DeleteOutcome::Declined;
    const DeleteOutcome removed = m_form.removeRecord();
    if (removed != DeleteOutcome::Deleted)
        return removed;
    // The delete stamped the kind for the other views.
    m_stamp.note();
    letGo();
    find(0, false, true);
    return DeleteOutcome::Deleted;
}

void RecordSession::letGo()
{
    if (m_hooks.recordDeleted)
        m_hooks.recordDeleted();
    m_form.recordRemoved();
    m_changed = false;
    // What the form showed is gone, whether or not the user may make a
    // record of the kind: it is cleared as for a new one, without a word
    // about the right (a view kept showing a deleted record's fields).
    clearForNew();
}

} // namespace tavrell::recordview
