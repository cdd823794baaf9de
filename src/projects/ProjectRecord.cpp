/*
 * Reads, checks, writes and deletes the rows of `files` that are projects, and words the captions
 * and questions about them. A load pairs the fields with the cursor and snapshot they came from. A
 * save compares the new fields with the loaded ones to find the rights it needs, then adds a row
 * or goes through the change check. The row is then read again into the same LoadedProject, ready
 * for another save.
 */
#include "projects/ProjectRecord.h"

#include "foundation/DBase.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"
#include "records/RowValues.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "shell/RecordDeletes.h"
#include "shell/TextParsing.h"

#include <QDate>

namespace tavrell::projects {

namespace {

// The columns of a project, with the audit columns Properties shows. The
// other columns of `files` are the accounts': a project neither reads nor
// writes them, so a new project takes their defaults.
const QString ProjectColumns = QStringLiteral(
    "id, intype, AccNum, Title, OwnerID, billacc, Status, Type, SubType, Notes, DateOpen, DateClose, Field1, "
    "addedon, addedby, lastedit, lastmodby");

// The filter on `intype` makes the id of another kind of file give an empty cursor, so load and
// save test eof() before they read from it.
std::shared_ptr<RecSet> openProjectRow(DBase& db, int id)
{
    return db.OpenRecordset(QStringLiteral("SELECT ") + ProjectColumns
                                + QStringLiteral(" FROM files WHERE id = ? AND intype = ?"),
                            {id, int(RecordKind::Project)});
}

// Reduces a date value to its day, with Null and an unset value both becoming an invalid QDate.
// Two missing dates therefore compare equal, as do 5 March 00:00 and 5 March 14:30, while a
// missing date differs from a set one.
QDate dayOf(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QDate() : v.toDateTime().date();
}

// Name/number and client are left out because missingProjectRight asks a separate right for each.
// A field added to ProjectFields has to be compared here too, or neither operator== nor the rights
// check would notice its change.
bool generalChanged(const ProjectFields& a, const ProjectFields& b)
{
    return a.title != b.title || a.billingAccount != b.billingAccount || a.status != b.status || a.type != b.type
        || a.subType != b.subType || a.notes != b.notes || dayOf(a.dateOpen) != dayOf(b.dateOpen)
        || dayOf(a.dateClose) != dayOf(b.dateClose) || a.fileStorage != b.fileStorage;
}

QString term()
{
    return QString::fromLatin1(Vocabulary::ProjectTerm);
}

} // namespace

bool operator==(const ProjectFields& a, const ProjectFields& b)
{
    return a.number == b.number && a.ownerId == b.ownerId && !generalChanged(a, b);
}

ProjectFields newProjectFields(const QDate& today, int type)
{
    ProjectFields f;
    f.dateOpen = QDateTime(today, QTime(0, 0));
    f.type = type;
    return f;
}

// The first failed check wins, and an empty optional means the fields pass. Whether the client
// still exists is tested in save, which has the database.
std::optional<ProjectSaveResult> checkProjectFields(const ProjectFields& fields)
{
    if (fields.number.isEmpty())
        return ProjectSaveResult{ProjectSaveOutcome::Invalid, std::nullopt,
                                 QStringLiteral("You must enter a ") + term() + QStringLiteral(" name/#."),
                                 ProjectField::Number};
    if (fields.ownerId <= 0)
        return ProjectSaveResult{ProjectSaveOutcome::Invalid, std::nullopt,
                                 QStringLiteral("You must select a client before saving."), ProjectField::Client};
    // A Null date turns into an invalid QDate, so the order is tested when both dates are set.
    // Opened 5 March and closed 5 March passes; closed 4 March is refused.
    const QDate opened = fields.dateOpen.toDateTime().date();
    const QDate closed = fields.dateClose.toDateTime().date();
    if (opened.isValid() && closed.isValid() && closed < opened)
        return ProjectSaveResult{ProjectSaveOutcome::Invalid, std::nullopt,
                                 QStringLiteral("The closed date cannot be before the opened date."),
                                 ProjectField::Closed};
    return std::nullopt;
}

// `project.fields` has to hold the values as loaded, since the rights follow from the differences
// to them; edits belong in `fields`. The first missing right is returned: a user with just the
// general right who changes both title and client is told of ModifyProjectOwner.
std::optional<Right> missingProjectRight(const shell::RecordAccess& access, const LoadedProject& project,
                                         const ProjectFields& fields)
{
    const auto need = [&](Right right) { return access.hasRight(right) ? std::nullopt : std::optional(right); };
    if (project.id == 0)
        return need(Right::CreateDeleteProjects);
    const ProjectFields& before = project.fields;
    if (fields.number != before.number)
        if (const std::optional<Right> r = need(Right::ModifyProjectNameNumber))
            return r;
    if (fields.ownerId != before.ownerId)
        if (const std::optional<Right> r = need(Right::ModifyProjectOwner))
            return r;
    if (generalChanged(fields, before))
        if (const std::optional<Right> r = need(Right::ModifyGeneralProjectInformation))
            return r;
    return std::nullopt;
}

ProjectFields ProjectRecord::readFields(const RecSet& rs)
{
    ProjectFields f;
    f.number = rs.Cols(QStringLiteral("AccNum")).toString();
    f.title = rs.Cols(QStringLiteral("Title")).toString();
    f.ownerId = rs.Cols(QStringLiteral("OwnerID")).toInt();
    f.billingAccount = rs.Cols(QStringLiteral("billacc")).toInt();
    f.status = rs.Cols(QStringLiteral("Status")).toString();
    f.type = rs.Cols(QStringLiteral("Type")).toInt();
    f.subType = rs.Cols(QStringLiteral("SubType")).toString();
    f.notes = rs.Cols(QStringLiteral("Notes")).toString();
    f.dateOpen = records::rowvalues::dateOf(rs, QStringLiteral("DateOpen"));
    f.dateClose = records::rowvalues::dateOf(rs, QStringLiteral("DateClose"));
    f.fileStorage = rs.Cols(QStringLiteral("Field1")).toString();
    return f;
}

// Needs a pending row: AddNew or Edit before it and Update after it, both left to the caller.
// `intype` isn't written here, so a new row has to get it separately.
void ProjectRecord::writeFields(const ProjectFields& f, RecSet& rs)
{
    rs.setText(QStringLiteral("AccNum"), f.number);
    rs.setCols(QStringLiteral("OwnerID"), f.ownerId);
    rs.setCols(QStringLiteral("billacc"), f.billingAccount);
    rs.setText(QStringLiteral("Status"), f.status);
    rs.setText(QStringLiteral("Title"), f.title);
    rs.setCols(QStringLiteral("Type"), f.type);
    rs.setText(QStringLiteral("SubType"), f.subType);
    rs.setText(QStringLiteral("Notes"), f.notes);
    records::rowvalues::setDate(rs, QStringLiteral("DateOpen"), f.dateOpen);
    records::rowvalues::setDate(rs, QStringLiteral("DateClose"), f.dateClose);
    rs.setText(QStringLiteral("Field1"), f.fileStorage);
}

std::optional<LoadedProject> ProjectRecord::load(DBase& db, const shell::RecordAccess& access, int id)
{
    if (id <= 0 || !shell::FindSearch::recordAvailable(db, access, RecordKind::Project, id))
        return std::nullopt;
    std::shared_ptr<RecSet> rs = openProjectRow(db, id);
    // The row can go between the check above and this query, so an empty cursor counts as
    // unavailable too.
    if (rs->eof())
        return std::nullopt;
    LoadedProject project;
    project.id = id;
    project.cursor = rs;
    project.fields = readFields(*rs);
    shell::SnapshotRecord(project.snapshot, *rs);
    return project;
}

// Rights come before the field checks, so a user who may not create projects learns that rather
// than which field is missing.
ProjectSaveResult ProjectRecord::save(DBase& db, const shell::RecordAccess& access, LoadedProject& project,
                                      const ProjectFields& fields)
{
    if (const std::optional<Right> right = missingProjectRight(access, project, fields))
        return {ProjectSaveOutcome::NoRight, right, {}, ProjectField::None};
    if (auto refusal = checkProjectFields(fields))
        return *refusal;
    // A client deleted (or given away) since it was picked would leave the
    // project filed under no visible contact: saved, but never found again.
    if ((project.id == 0 || fields.ownerId != project.fields.ownerId)
        && !shell::FindSearch::recordAvailable(db, access, RecordKind::Contact, fields.ownerId))
        return ProjectSaveResult{ProjectSaveOutcome::Invalid, std::nullopt,
                                 QStringLiteral("Either this client has been deleted or you do not have access to "
                                                "his/her information. You must select a client before saving."),
                                 ProjectField::Client};

    // Kept apart from `project.id` until the write has gone through, so a failed insert leaves the
    // project marked as new.
    int id = project.id;
    bool othersKept = false;
    if (id == 0) {
        std::shared_ptr<RecSet> rs = openProjectRow(db, -1);
        DBase::Transaction tx(db);
        rs->AddNew();
        // Without the kind, the query by id and `intype` after the write wouldn't find the new
        // row.
        rs->setCols(QStringLiteral("intype"), int(RecordKind::Project));
        writeFields(fields, *rs);
        rs->Update();
        // The key is read once Update has stored the row, and the `projudf` row needs it, so this
        // order is fixed.
        id = int(rs->newKey());
        // The user-field values have their row from the start, as every file's do.
        shell::AddRowWithID(db, id, QStringLiteral("projudf"));
        tx.commit();
    } else {
        // Relies on the cursor and snapshot that load or an earlier save put into `project`. The
        // writing is passed as a function because the change check decides whether it runs.
        const shell::CheckedSave outcome =
            shell::SaveWithChangeCheck(db, project.snapshot, *project.cursor, [&fields](RecSet& rs) {
                rs.Edit();
                writeFields(fields, rs);
                rs.Update();
            });
        if (outcome == shell::CheckedSave::Refused)
            return {ProjectSaveOutcome::Refused, std::nullopt, {}, ProjectField::None};
        othersKept = outcome == shell::CheckedSave::SavedKeepingOthers;
    }
    // The cursor and snapshot of the row as stored, for the next save's check.
    std::shared_ptr<RecSet> stored = openProjectRow(db, id);
    project.id = id;
    if (!stored->eof()) {
        project.cursor = stored;
        // Read back rather than copied from `fields`: when another user's changes were kept, the
        // stored row differs from what was passed in, and the next rights check has to compare
        // with the stored values.
        project.fields = readFields(*stored);
        shell::SnapshotRecord(project.snapshot, *stored);
    } else {
        project.fields = fields;
    }
    ProjectSaveResult saved;
    saved.othersKept = othersKept;
    return saved;
}

// The right is tested first, so a user without it gets NoRight even for an id that doesn't exist.
ProjectDeleteOutcome ProjectRecord::remove(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps,
                                           shell::RecentLists& recent, int id)
{
    if (!access.hasRight(Right::CreateDeleteProjects))
        return ProjectDeleteOutcome::NoRight;
    if (id <= 0 || !shell::FindSearch::recordAvailable(db, access, RecordKind::Project, id))
        return ProjectDeleteOutcome::NotFound;
    shell::RecordDeletes(db, stamps, recent).DeleteProjectRecord(id);
    return ProjectDeleteOutcome::Deleted;
}

// Id 0 marks a new project, and `number` is then ignored. With the term "Project", id 7, number
// A-12 and list Open, the result is "List - Open: Project - A-12".
QString projectCaption(int id, const QString& number, const QString& listName)
{
    QString text = term() + (id == 0 ? QStringLiteral(" - New") : QStringLiteral(" - ") + number);
    if (!listName.isEmpty())
        text = QStringLiteral("List - ") + listName + QStringLiteral(": ") + text;
    return text;
}

QString projectSaveQuestion(const QString& number)
{
    return term() + u' ' + number + QStringLiteral(" has changed.  Do you wish to save changes?");
}

QString projectDeleteQuestion()
{
    return QStringLiteral("Are you sure you want to delete this ") + term()
           + QStringLiteral(", including ALL information (ie. reminders, related documents) associated with it?");
}

QString projectUnavailableMessage()
{
    return QStringLiteral("Either this ") + term()
           + QStringLiteral(" has been deleted or you do not have access to the information.");
}

QString projectUnavailableTitle()
{
    return QStringLiteral("Can't Load Contact");
}

// Differs from projectUnavailableMessage in its last words, so merging the two would change a text
// the user sees.
QString projectLoadFailedMessage()
{
    return QStringLiteral("Either this ") + term()
           + QStringLiteral(" has been deleted or you do not have access to his/her information.");
}

} // namespace tavrell::projects
