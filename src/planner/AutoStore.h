#pragma once

#include "foundation/Kinds.h"
#include "foundation/Rights.h"
#include "shell/AutoScripts.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::planner {

/// The access right that opens start area `area` (a `ViewKind`); none for an
/// area no script starts in.
std::optional<Right> startAreaRight(ViewKind area);
/// Whether `session` may open start area `area`.
bool opensStartArea(const Session& session, ViewKind area);

/// How a save of a script ended.
enum class AutoSaveOutcome {
    Saved,
    Deleted,  ///< the script's row was deleted at another workstation: nothing was written
};

/// The program's loaded automation scripts (`AutoScripts`): the scripts of
/// the areas the user may open that belong to all users, to him or to a
/// workgroup he is a member of, by title, with the scripts made since
/// appended. A script is found by its id; its index moves when an earlier
/// one is deleted. It is also the views' script source.
///
/// Every operation throws DbError when the database refuses it; a write
/// then leaves the database and this table as they were.
class AutoScriptTable : public shell::AutoScriptSource {
public:
    AutoScriptTable(DBase& db, const Session& session);

    QList<shell::AutoScript> AutoScripts;
    int AutoScriptCount() const { return int(AutoScripts.size()); }
    /// The index of script `id`; -1 when it is not loaded.
    int indexOf(int id) const;

    /// Replaces the table with the scripts the user may see, read in one
    /// query; no steps are read.
    void LoadAutoScripts();
    /// Reads the steps of script `index` once. For a user without the
    /// planner's right a Contacts script's Schedule Commitment steps are held
    /// back (`heldSteps`), not shown.
    void LoadAutoSteps(int index);
    /// Writes `script` (the editor's working copy) with all its steps in one
    /// transaction: a new row with `bNew`, which gives the script its id.
    /// Steps held back at load go in again at their places. An owner left as
    /// it was loaded is not written: the stored one stays and comes back in
    /// `script`. Only once the
    /// write committed does the copy replace the table's entry (or, new, is
    /// appended with its steps loaded); a script whose row is gone is not
    /// written again and the table keeps it as it was.
    AutoSaveOutcome SaveAutoScript(shell::AutoScript& script, bool bNew);
    /// Deletes script `index` with its steps in one transaction and removes
    /// it from the table.
    void DeleteAutoScript(int index);
    /// True, after removing script `index` from the table, when its row was
    /// deleted at another workstation since the table was read.
    bool ForgetDeletedScript(int index);

    /// The script `id` with its steps; nothing when it is not loaded.
    std::optional<shell::AutoScript> script(int id) const override;
    /// The office the scripts are read from and written to.
    DBase& db() const { return m_db; }

private:
    DBase& m_db;
    const Session& m_session;
};

/// The program's loaded scripts, over the session's database and logon.
AutoScriptTable& sessionAutoScripts();

/// The steps of a script as stored: the visible steps in order with the held
/// ones put back after as many visible steps as preceded them at load (at
/// the end when fewer remain).
QList<shell::AutoStep> storedSteps(const shell::AutoScript& script);

} // namespace tavrell::planner
