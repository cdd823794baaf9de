#pragma once

#include "foundation/Rights.h"
#include "shell/ChangeCheck.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
}
namespace tavrell::shell {
class RecentLists;
class RecordAccess;
}
namespace tavrell::projects {

/// The characters a project's name/number holds.
inline constexpr int ProjectNumberLength = 60;
/// The characters the view lets the user type into the title and the file storage.
inline constexpr int ProjectTitleLength = 128;
inline constexpr int ProjectFileStorageLength = 60;
/// The characters the status and the type/code hold, typed or chosen.
inline constexpr int ProjectStatusLength = 50;

/// What a project is: the columns of its `files` row (intype 1) that the
/// projects area reads and writes. Texts are kept as typed (an empty one is
/// stored as an empty text, never Null); the dates are a date or Null.
struct ProjectFields {
    QString number;          ///< AccNum: the name or number; required
    QString title;           ///< Title
    int ownerId = 0;         ///< OwnerID: the client; required
    int billingAccount = 0;  ///< billacc: a billing account (intype 3), 0 none
    QString status;          ///< Status, as its text (any text is kept)
    int type = 0;            ///< Type: a code of "projtypes", 0 "Unspecified"
    QString subType;         ///< SubType: the text of a "projsubtypes" entry or any typed text
    QString notes;           ///< Notes
    QVariant dateOpen;       ///< DateOpen: a QDateTime at midnight, or Null
    QVariant dateClose;      ///< DateClose
    QString fileStorage;     ///< Field1: where the paper file is kept
};

bool operator==(const ProjectFields& a, const ProjectFields& b);

/// A new project's fields: opened today, the class `type` (that of the
/// project shown before, 0 for none), everything else empty.
ProjectFields newProjectFields(const QDate& today, int type = 0);

/// A project as it was read: its id, its fields, the cursor on its row and
/// the row's values as loaded, against which a save checks for other
/// users' changes. Only the project's own columns are read, so a change
/// another subsystem makes to the account columns of `files` is no change
/// of the project.
struct LoadedProject {
    int id = 0;
    ProjectFields fields;
    std::shared_ptr<RecSet> cursor;
    shell::RecordSnapshot snapshot;
};

/// Why a save was not made.
enum class ProjectSaveOutcome {
    Saved,
    NoRight,     ///< `right` is missing; nothing written
    Invalid,     ///< a required field is missing (`message`); nothing written
    Refused,     ///< another user changed the row and the user kept it; nothing written
};

/// The field a refusal concerns, for the focus.
enum class ProjectField { None, Number, Client, Closed };

struct ProjectSaveResult {
    ProjectSaveOutcome outcome = ProjectSaveOutcome::Saved;
    std::optional<Right> right;  ///< the missing right, for NoRight
    QString message;
    ProjectField field = ProjectField::None;
    /// Saved with another user's changes to other fields kept: the window shows the row again.
    bool othersKept = false;
};

enum class ProjectDeleteOutcome {
    Deleted,
    NoRight,     ///< right 49 is missing
    NotFound,    ///< no project the user may see has the id
};

/// The checks of a save, in the order the user meets them: "You must enter
/// a Project name/#." and "You must select a client before saving.".
std::optional<ProjectSaveResult> checkProjectFields(const ProjectFields& fields);

/// The right the save of `fields` over `project` lacks, if any: a new
/// project needs the create right; a changed name/number, a changed client
/// and any other changed field each their own.
std::optional<Right> missingProjectRight(const shell::RecordAccess& access, const LoadedProject& project, const ProjectFields& fields);

/// The project and its rows as a plain record, with no window: what the
/// projects view and the imports load and save.
class ProjectRecord {
public:
    /// Reads project `id` when it is a project (intype 1) whose client the
    /// user may see; nullopt otherwise (deleted, another kind of file, a
    /// hidden client's project, id 0). Throws DbError.
    static std::optional<LoadedProject> load(DBase& db, const shell::RecordAccess& access, int id);

    /// Writes `fields` as `project` (id 0: a new row of intype 1 with an
    /// empty `projudf` row, in one transaction, whose id is set). The rights
    /// and the required fields are checked here, whatever the caller let
    /// the user edit. An existing project goes through the change check:
    /// "Changes Detected", Yes overwrites, No is `Refused` (the caller
    /// reloads). After a save `project` holds the stored row and its
    /// snapshot; otherwise it is left as it was. Database errors reach the
    /// caller as DbError with nothing written. Stamps nothing: the caller
    /// stamps `ChangeKind::Projects` after a save.
    static ProjectSaveResult save(DBase& db, const shell::RecordAccess& access, LoadedProject& project,
                                  const ProjectFields& fields);

    /// Deletes project `id` with its activities, user-field values, related
    /// documents and people and its project-list memberships in one
    /// transaction (`RecordDeletes::DeleteProjectRecord`, which stamps the
    /// projects and the schedule), after checking right 49 and that the user
    /// may see it. Library documents filed under it stay in the library,
    /// filed under no project. Throws DbError.
    static ProjectDeleteOutcome remove(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps,
                                       shell::RecentLists& recent, int id);

    /// Reads a project's fields from a cursor on its row.
    static ProjectFields readFields(const RecSet& rs);
    /// Writes the fields into the cursor's pending row, in the order the
    /// view always wrote them.
    static void writeFields(const ProjectFields& fields, RecSet& rs);
};

/// "Project - New", "Project - <name/#>" and, in list mode, "List - <list>: "
/// before it.
QString projectCaption(int id, const QString& number, const QString& listName = {});

/// "Project <name/#> has changed.  Do you wish to save changes?"
QString projectSaveQuestion(const QString& number);
/// "Are you sure you want to delete this Project, including ALL ..."
QString projectDeleteQuestion();
/// "Either this Project has been deleted or you do not have access to the information."
QString projectUnavailableMessage();
/// "Can't Load Contact" (the title the area always gave it).
QString projectUnavailableTitle();
/// What a database error while loading says, under "Can't Load".
QString projectLoadFailedMessage();

} // namespace tavrell::projects
