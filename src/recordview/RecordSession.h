#pragma once

#include "foundation/AppMsgBox.h"
#include "foundation/Kinds.h"
#include "recordview/StampWatcher.h"
#include "shell/RecordQuestions.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrell {
class ChangeStamps;
}
namespace tavrell::shell {
class RecentLists;
}
namespace tavrell::recordview {

/// How starting a new record ended.
enum class NewOutcome {
    Started,  ///< the form shows a new record
    NoRight,  ///< the user may not make one (told by the form)
    Kept,     ///< the record shown was not settled (Cancel, or its save failed): it stays
};

/// How a save ended. Saved and Refused let the user go on; NoRight and
/// Invalid keep the user with the edits.
enum class SaveOutcome {
    Saved,    ///< written (or nothing to write)
    Refused,  ///< another user's change was kept ("Changes Detected", No): the record is shown as stored;
              ///< a record deleted by another user leaves the view for a new record
    NoRight,  ///< a right is missing (told by the form)
    Invalid,  ///< a field was refused or the write failed (told by the form, its box focused)
};

/// How deleting the record shown ended.
enum class DeleteOutcome {
    Deleted,   ///< gone; the view started a new record and offered Find
    NoRecord,  ///< nothing stored is shown
    NoRight,   ///< the user may not delete it (told by the form)
    Declined,  ///< the user answered No to "Delete?"
    Failed,    ///< the delete failed and was told; the record stays
};

/// What one write of the form did.
struct FormSave {
    SaveOutcome outcome = SaveOutcome::Saved;
    /// Saved with another user's changes to other fields kept in the row:
    /// what the form shows is not what is stored, so it is read again.
    bool othersKept = false;
};

/// The "Delete?" question of the record shown: its words and its buttons
/// and icon (Yes and No, No the default, the critical icon unless a view says otherwise).
struct DeleteQuestion {
    QString text;
    int style = vbYesNo | vbDefaultButton2 | vbCritical;
};

/// The one message of a save that found its record deleted on another
/// workstation: what happened, and that the view let the record go.
QString deletedOnSaveText();

/// The side of one record view that knows its fields: a view implements it
/// and its session runs the record's life (find, new, show, save, delete)
/// through it. Refusals and failures are told by the form, which knows the
/// boxes to focus and the words; the session decides what follows.
class RecordForm {
public:
    virtual ~RecordForm() = default;

    /// Loads stored record `id` and shows its fields; false (the user told,
    /// the form unchanged) when it cannot be loaded.
    virtual bool loadRecord(int id) = 0;
    /// Whether the user may start a new record; a refusal is told here.
    virtual bool mayStartNew() = 0;
    /// Shows the fields of a new record.
    virtual void startNew() = 0;
    /// Shows `ownerId` as the owner of a new record started for it.
    virtual void showOwner(int ownerId) { (void)ownerId; }
    /// Whether a new record has what its first save needs (the save that
    /// comes without a word when a required box is left).
    virtual bool readyForFirstSave() const { return false; }
    /// Checks the fields shown before anything is written; false (told,
    /// the box focused) refuses the save.
    virtual bool checkFields() { return true; }
    /// Collects the fields shown and writes them.
    virtual FormSave saveRecord() = 0;
    /// The id of the record the last save wrote.
    virtual int savedId() const = 0;
    /// After a write: `firstSave` for a record that was new.
    virtual void recordWritten(bool firstSave) { (void)firstSave; }
    /// Whether the user may delete the record shown; a refusal is told here.
    virtual bool mayDelete() = 0;
    /// The "Delete?" question for the record shown.
    virtual DeleteQuestion deleteQuestion() const = 0;
    /// Deletes the record shown (Deleted, NoRight or Failed, told here).
    virtual DeleteOutcome removeRecord() = 0;
    /// After the record shown was deleted, before the new record starts.
    virtual void recordRemoved() {}
    /// The record's name in the history and recent lists ("1001").
    virtual QString recordName() const = 0;
    /// The record in the save question ("Account 1001").
    virtual QString recordTitle() const = 0;
    /// Shows the child window's caption for the record shown.
    virtual void showCaption() = 0;
    /// A question of the view's own before the record is left; false keeps it.
    virtual bool leaving() { return true; }
};

/// What the session tells the view's commands (history, list mode, runs).
/// Every hook may be unset.
struct RecordSessionHooks {
    /// Ends list mode before another record is found; false keeps it.
    std::function<bool()> leaveListMode;
    /// The Find of the view's commands: shows record `id` (0: the user
    /// picks one) through the session, `startNew` on New.
    std::function<shell::FindOutcome(int id, bool inLoad, bool showNew, const std::function<void()>& startNew)> find;
    /// A new record was saved: it joins Back and Forward.
    std::function<void(int id, const QString& name)> addToHistory;
    /// A record was shown: the list navigator follows it.
    std::function<void(int id)> markMember;
    /// The record was written: a script waiting for the save runs on.
    std::function<void()> recordSaved;
    /// The record was deleted: the history and list mode naming it go.
    std::function<void()> recordDeleted;
};

/// The life of the record one view shows, without a window: its kind and
/// id, whether it is loading, changed or being saved, the save question,
/// and Find, New, Show, Save and Delete with their outcomes. A save stamps
/// the kind's change for the other views; a first save adds the record to
/// Back and Forward and the recent list. A script waiting for the save runs
/// on only when something was written.
class RecordSession {
public:
    /// `shownId` is the view's id of the record shown, which its tabs read
    /// (0: a new record); the session keeps it.
    RecordSession(RecordForm& form, RecordKind kind, ChangeKind changeKind, int& shownId, ChangeStamps& stamps,
                  shell::RecentLists& recent);

    void setHooks(RecordSessionHooks hooks) { m_hooks = std::move(hooks); }

    RecordKind kind() const { return m_kind; }
    int id() const { return m_id; }
    bool isNew() const { return m_id == 0; }
    /// The stored record shown; nothing for a new one.
    std::optional<int> storedId() const;

    /// While the form shows fields, their edits mark nothing.
    bool loading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    bool changed() const { return m_changed; }
    /// An edit of the user's; nothing while loading.
    void markChanged();
    /// Sets or drops the changed state whatever is shown (a value worked out).
    void setChanged(bool changed) { m_changed = changed; }
    /// True while a save runs (its questions and messages take the focus).
    bool saving() const { return m_saving; }

    /// Finds record `id` (0: the Find dialog) after settling the record
    /// shown and list mode (Kept when either stays); `forceNew` starts a
    /// new record of owner `ownerId` instead (New). Edits answered No
    /// whose record stays shown (the Find dialog cancelled, a record that
    /// does not load) go: the record is shown again as stored.
    shell::FindOutcome find(int id, bool inLoad, bool showNew, bool forceNew = false, int ownerId = 0);
    /// Starts a new record: the right, then the record shown is left.
    NewOutcome newRecord();
    /// Shows stored record `id`; false, the record shown kept, when it cannot be loaded.
    bool show(int id);
    /// Reads the record shown again (nothing for a new one).
    bool reload();

    /// Writes the changes without asking; Saved when there are none or a
    /// save runs already.
    SaveOutcome save();
    /// The save question, then the save on Yes: true when the user may go
    /// on (saved, refused by the change check, nothing to save, or No);
    /// false on Cancel or a save that kept the user with the edits.
    bool settle();
    /// The view's own question, then `settle`.
    bool leave();
    /// A save asked for by a view's Save command or its commands' `save`:
    /// with the question (`settle`) or without; true when the user may go on.
    bool saveCommand(bool ask) { return ask ? settle() : goesOn(save()); }
    /// The view's Save command: the save without asking; when the record
    /// shown turns out deleted by another user, the Find dialog follows, as
    /// after a delete of the user's own.
    void saveShown();
    /// Saves a new record without a word once it has what its first save needs.
    void saveIfComplete();

    /// Deletes the record shown after "Delete?", then starts a new record and offers Find.
    DeleteOutcome remove();

    /// Whether the user may go on after a save that ended so.
    static bool goesOn(SaveOutcome outcome) { return outcome == SaveOutcome::Saved || outcome == SaveOutcome::Refused; }

    /// The change stamp of the kind as this view last saw it.
    StampWatcher& stamp() { return m_stamp; }

private:
    shell::FindOutcome findAfterLeaving(int id, bool inLoad, bool showNew, bool forceNew, int ownerId);
    bool load(int id);
    /// Lets go of the record shown, gone from the office: the history and
    /// list mode naming it end and the form is cleared for a new record.
    void letGo();
    /// Clears the form for a new record, unasked.
    void clearForNew();
    /// Shows the record again after a refused save; `quietly`: the form's
    /// refusal to load it is not said (the record was found deleted).
    bool showAgain(bool quietly);

    RecordForm& m_form;
    RecordKind m_kind;
    int& m_id;
    shell::RecentLists& m_recent;
    StampWatcher m_stamp;
    RecordSessionHooks m_hooks;
    bool m_loading = false;
    bool m_changed = false;
    bool m_saving = false;
    /// The last `settle` was answered No: the edits are no longer the
    /// record's, although the controls still show them.
    bool m_editsDropped = false;
    /// The last save was refused because the record is no longer stored.
    bool m_lostOnSave = false;
};

/// Marks a session loading while it lives and puts the state back after.
class LoadingScope {
public:
    explicit LoadingScope(RecordSession& session) : m_session(session), m_was(session.loading())
    {
        session.setLoading(true);
    }
    ~LoadingScope() { m_session.setLoading(m_was); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    RecordSession& m_session;
    bool m_was;
};

} // namespace tavrell::recordview
