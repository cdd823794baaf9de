/*
 * Keeps the user's automation scripts in memory and writes them back to the tables auto and
 * autostep. LoadAutoScripts reads the headers only; LoadAutoSteps must have run for a stored
 * script before it is saved, because a save deletes the stored steps and writes those of the copy
 * it is given. Steps the user may not see travel in heldSteps from load to save, where storedSteps
 * weaves them back in. The list in memory changes only after the database work has succeeded, and
 * indexes into it shift when an entry is removed.
 */
#include "planner/AutoStore.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"

#include <QSqlQuery>
#include <QStringList>

namespace tavrell::planner {

using shell::AutoScript;
using shell::AutoStep;
using shell::AutoStepCode;

namespace {

// The areas in the order their missing rights are listed.
constexpr ViewKind AreasByRight[] = {ViewKind::Products, ViewKind::Accounts, ViewKind::Lists, ViewKind::Planner,
                                     ViewKind::Projects, ViewKind::Billing, ViewKind::Contacts};

// The order must match the values SaveAutoScript puts in each row, since names and values go to
// bulkInsert as separate lists.
const QStringList StepColumns = {
    QStringLiteral("autoid"),  QStringLiteral("Steppos"), QStringLiteral("InStruc"), QStringLiteral("activity"),
    QStringLiteral("strfld1"), QStringLiteral("strfld2"), QStringLiteral("intfld1"), QStringLiteral("intfld2"),
    QStringLiteral("intfld3"), QStringLiteral("intfld4"), QStringLiteral("intfld5"),
};

// Checked for each row as it is read. All three conditions must hold, so the same step in a script
// of another start area stays visible.
bool heldFrom(const Session& session, const AutoScript& script, const AutoStep& step)
{
    return script.startwith == int(ViewKind::Contacts) && !session.Rights(Right::PlannerAndScheduling)
        && step.activity == int(AutoStepCode::ScheduleCommitment);
}

} // namespace

std::optional<Right> startAreaRight(ViewKind area)
{
    switch (area) {
    case ViewKind::Contacts: return Right::Contacts;
    case ViewKind::Accounts: return Right::Accounts;
    case ViewKind::Billing: return Right::BillingAccounts;
    case ViewKind::Projects: return Right::Projects;
    case ViewKind::Planner: return Right::PlannerAndScheduling;
    case ViewKind::Lists: return Right::ListsAndMarketing;
    case ViewKind::Products: return Right::Products;
    // An area without a right of its own is refused by opensStartArea, whatever rights the session
    // has.
    default: return std::nullopt;
    }
}

bool opensStartArea(const Session& session, ViewKind area)
{
    const std::optional<Right> right = startAreaRight(area);
    return right && session.Rights(*right);
}

// Merges two ordered lists; heldSteps must be in ascending order of `after`, as LoadAutoSteps
// builds it. With visible steps A, B, C and X held after 1, the turns give A, then X and B, then
// C. If the user deleted all three, the single closing turn still writes X.
QList<AutoStep> storedSteps(const AutoScript& script)
{
    QList<AutoStep> steps;
    steps.reserve(script.steps.size() + script.heldSteps.size());
    qsizetype held = 0;
    for (qsizetype visible = 0; visible <= script.steps.size(); ++visible) {
        // Held steps whose place is past the end of a shortened list close it.
        const bool last = visible == script.steps.size();
        while (held < script.heldSteps.size() && (last || script.heldSteps[held].after <= visible))
            steps.append(script.heldSteps[held++].step);
        if (!last)
            steps.append(script.steps[visible]);
    }
    return steps;
}

AutoScriptTable::AutoScriptTable(DBase& db, const Session& session)
    : m_db(db)
    , m_session(session)
{
}

int AutoScriptTable::indexOf(int id) const
{
    for (int i = 0; i < AutoScripts.size(); ++i)
        if (AutoScripts[i].id == id)
            return i;
    return -1;
}

void AutoScriptTable::LoadAutoScripts()
{
    QStringList closed;
    // A start area is excluded when its right is missing. The numbers come from the enum, not from
    // input, so they can be joined into the text of the query.
    for (ViewKind area : AreasByRight)
        if (!opensStartArea(m_session, area))
            closed << QString::number(int(area));
    QString sql = QStringLiteral("SELECT id, Title, UserID, startwith, Describe FROM auto WHERE id <> -1");
    if (!closed.isEmpty())
        sql += QStringLiteral(" AND startwith NOT IN(") + closed.join(u',') + u')';
    sql += QStringLiteral(" ORDER BY Title, id");
    AddSharedAccessFilter(m_session, sql, m_session.userId(), false, false, false);

    // Collected aside and moved in at the end, so a read that throws leaves the old list in place.
    QList<AutoScript> scripts;
    m_db.readAllRows(sql, {}, [&scripts](QSqlQuery& q) {
        while (q.next()) {
            AutoScript s;
            s.id = q.value(0).toInt();
            s.Title = q.value(1).toString();
            s.UserID = q.value(2).toInt();
            s.startwith = q.value(3).toInt();
            s.Describe = q.value(4).toString();
            scripts.append(std::move(s));
        }
    });
    AutoScripts = std::move(scripts);
}

void AutoScriptTable::LoadAutoSteps(int index)
{
    AutoScript& script = AutoScripts[index];
    // A second call reads nothing, so the steps stay as first loaded even if the rows have changed
    // since.
    if (script.StepsLoaded)
        return;
    QList<AutoStep> steps;
    QList<shell::HeldAutoStep> held;
    m_db.readAllRows(QStringLiteral("SELECT InStruc, activity, strfld1, strfld2, strfld3, strfld4, strfld5, "
                                    "intfld1, intfld2, intfld3, intfld4, intfld5 FROM autostep "
                                    "WHERE autoid = ? ORDER BY Steppos, id"),
                     {script.id}, [&](QSqlQuery& q) {
                         while (q.next()) {
                             AutoStep step;
                             step.InStruc = q.value(0).toString();
                             step.activity = q.value(1).toInt();
                             // The five texts start at column 2 and the five numbers at column 7:
                             // i = 3 reads strfld4 from column 5 and intfld4 from column 10.
                             for (int i = 0; i < 5; ++i) {
                                 step.strfld[i] = q.value(2 + i).toString();
                                 step.intfld[i] = q.value(7 + i).toInt();
                             }
                             // The number of visible steps read so far becomes the held step's
                             // place, which storedSteps uses to put it back.
                             if (heldFrom(m_session, script, step))
                                 held.append({int(steps.size()), std::move(step)});
                             else
                                 steps.append(std::move(step));
                         }
                     });
    script.steps = std::move(steps);
    script.heldSteps = std::move(held);
    script.StepsLoaded = true;
}

AutoSaveOutcome AutoScriptTable::SaveAutoScript(AutoScript& script, bool bNew)
{
    // Id and owner are worked out in locals and reach `script` only after the commit, so a throw
    // leaves the caller's copy unchanged.
    int id = script.id;
    int owner = script.UserID;
    {
        DBase::Transaction tx(m_db);
        std::unique_ptr<RecSet> rs =
            m_db.OpenRecordset(QStringLiteral("SELECT * FROM auto WHERE id = ?"), {bNew ? -1 : script.id});
        if (bNew) {
            rs->AddNew();
        } else {
            // The row is gone. Nothing has been written yet, and the transaction ends without a
            // commit.
            if (rs->eof())
                return AutoSaveOutcome::Deleted;
            rs->Edit();
        }
        // Only an owner the user changed is written: another workstation may
        // have given the script away since it was loaded, and a save of its
        // steps would take it back.
        const int loaded = bNew ? -1 : indexOf(script.id);
        // Example: loaded with owner 5, since given to 8 elsewhere. If `script` still says 5, the
        // stored 8 is kept; if the user chose 6, then 6 is written.
        if (loaded >= 0 && owner == AutoScripts[loaded].UserID)
            owner = rs->Cols(QStringLiteral("UserID")).toInt();
        rs->setCols(QStringLiteral("Title"), script.Title);
        rs->setCols(QStringLiteral("UserID"), owner);
        rs->setCols(QStringLiteral("startwith"), script.startwith);
        rs->setCols(QStringLiteral("Describe"), script.Describe);
        rs->Update();
        // The key of a new row is known only after Update, and the step rows below need it. For an
        // existing script the old steps go first, because the whole list is inserted again.
        if (bNew)
            id = int(rs->newKey());
        else
            m_db.Execute(QStringLiteral("DELETE FROM autostep WHERE autoid = ?"), {id});
        QList<QVariantList> rows;
        const QList<AutoStep> steps = storedSteps(script);
        // Positions are numbered afresh from 0, held steps included; LoadAutoSteps sorts by them.
        for (int pos = 0; pos < steps.size(); ++pos) {
            const AutoStep& s = steps[pos];
            rows.append({id, pos, s.InStruc, s.activity, s.strfld[0], QString(), s.intfld[0], s.intfld[1],
                         s.intfld[2], s.intfld[3], s.intfld[4]});
        }
        if (!rows.isEmpty())
            m_db.bulkInsert(QStringLiteral("autostep"), StepColumns, rows);
        tx.commit();
    }
    script.id = id;
    script.UserID = owner;
    // Brings the copy in line with the rows just written, where the second text is empty and the
    // third to fifth are not among the columns.
    for (AutoStep& s : script.steps) {
        s.strfld[1].clear();
        for (int i = 2; i < 5; ++i)
            s.strfld[i].clear();
    }
    script.StepsLoaded = true;
    // A stored script that the table does not hold is appended too.
    const int index = bNew ? -1 : indexOf(id);
    if (index < 0)
        AutoScripts.append(script);
    else
        AutoScripts[index] = script;
    return AutoSaveOutcome::Saved;
}

void AutoScriptTable::DeleteAutoScript(int index)
{
    // The id is taken once for both statements. The entry leaves the list last, so a refused
    // delete keeps it.
    const int id = AutoScripts[index].id;
    DBase::Transaction tx(m_db);
    m_db.Execute(QStringLiteral("DELETE FROM autostep WHERE autoid = ?"), {id});
    m_db.Execute(QStringLiteral("DELETE FROM auto WHERE id = ?"), {id});
    tx.commit();
    AutoScripts.removeAt(index);
}

bool AutoScriptTable::ForgetDeletedScript(int index)
{
    const QVariant found =
        m_db.scalar(QStringLiteral("SELECT id FROM auto WHERE id = ?"), {AutoScripts[index].id});
    if (found.isValid() && !found.isNull())
        return false;
    // Later scripts move down by one, so the caller must not go on using indexes it took before.
    AutoScripts.removeAt(index);
    return true;
}

AutoScriptTable& sessionAutoScripts()
{
    // Made on the first call and bound to the database and session current at that moment; later
    // calls return the same table.
    static AutoScriptTable table(DBase::Current(), currentSession());
    return table;
}

std::optional<AutoScript> AutoScriptTable::script(int id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return AutoScripts[index];
}

} // namespace tavrell::planner
