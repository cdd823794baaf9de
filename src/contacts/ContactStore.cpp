/*
 * Loads, saves and deletes rows of `clients` together with what hangs on them. LoadContact returns
 * a record, the cursor it came from and a snapshot of the row; SaveContact compares the edited
 * record with the loaded one for the rights and passes the snapshot to the change check. After a
 * successful save the loaded record becomes the state the next save is measured against.
 * DeleteContact removes the contact, its files and its dependent rows in one transaction and tells
 * the session's stamps and recent lists only afterwards.
 */
#include "contacts/ContactStore.h"

#include "contacts/ContactRights.h"
#include "foundation/BusyRetry.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QSqlQuery>
#include "foundation/Visibility.h"
#include "shell/HistoryItems.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/RecordDeletes.h"

namespace tavrell::contacts {

namespace {

const QString ImageColumn = QStringLiteral("Image");

// Every column of clients but the picture, which is read once into memory
// and never kept in the cursor or compared by the change check.
const QString& rowSelect()
{
    // Built from the schema on the first call and then reused, so a column added to the schema is
    // selected without a change here.
    static const QString sql = [] {
        QStringList columns;
        for (const ColumnDef& c : Schema::office().table(QStringLiteral("clients"))->columns)
            if (c.name.compare(ImageColumn, Qt::CaseInsensitive) != 0)
                columns << c.name;
        return QStringLiteral("SELECT %1 FROM clients").arg(columns.join(QStringLiteral(", ")));
    }();
    return sql;
}

QString text(const RecSet& rs, const QString& column)
{
    return rs.Cols(column).toString();
}

// Fills a record from the cursor's current row. Picture stays empty because the row select leaves
// that column out; LoadContact fetches it separately.
ClientRec readRecord(const RecSet& rs)
{
    ClientRec r;
    r.ID = rs.Cols(QStringLiteral("id")).toInt();
    r.Name = text(rs, QStringLiteral("Name"));
    r.UserID = rs.Cols(QStringLiteral("userid")).toInt();
    r.Salute = text(rs, QStringLiteral("Salute"));
    r.Middle = text(rs, QStringLiteral("Middle"));
    r.Suffix = text(rs, QStringLiteral("Suffix"));
    r.FirstNme = text(rs, QStringLiteral("FirstNme"));
    r.Surname = text(rs, QStringLiteral("Surname"));
    r.dear = text(rs, QStringLiteral("Dear"));
    r.HasImage = rs.Cols(QStringLiteral("HasImage")).toBool();
    r.Addr_Use = addressKindOr(rs.Cols(QStringLiteral("Addr_Use")).toInt());
    // Addr_Use has to be read before the blocks, since it tells which kind each block holds. With
    // Other in use, H is the Other address, O is Home and T is Office.
    const auto blocks = addressBlocks(r.Addr_Use);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const QString p = QString::fromLatin1(AddressBlockPrefixes[b]);
        ContactAddress& a = r.address(blocks[b]);
        a.Address = text(rs, p + QStringLiteral("Address"));
        a.Apt = text(rs, p + QStringLiteral("Apt"));
        a.City = text(rs, p + QStringLiteral("City"));
        a.State = text(rs, p + QStringLiteral("State"));
        a.Zip = text(rs, p + QStringLiteral("Zip"));
        a.Country = text(rs, p + QStringLiteral("Country"));
    }
    // A stored slot number out of range falls back to the default of its own box: a 99 in Phone3
    // becomes Fax.
    const ClientRec defaults;
    for (int box = 0; box < PhoneBoxCount; ++box)
        r.PhoneBoxes[size_t(box)] = phoneKindOr(rs.Cols(QStringLiteral("Phone%1").arg(box + 1)).toInt(),
                                                defaults.PhoneBoxes[size_t(box)]);
    for (int k = 0; k < PhoneKindCount; ++k)
        r.Phones[size_t(k)] = text(rs, phoneColumn(PhoneKind(k)));
    r.PersType = text(rs, QStringLiteral("PersType"));
    r.Field1 = text(rs, QStringLiteral("Field1"));
    r.Field2 = text(rs, QStringLiteral("Field2"));
    r.Field3 = text(rs, QStringLiteral("Field3"));
    r.Comments = text(rs, QStringLiteral("Comments"));
    return r;
}

// Every text is written as typed, an empty one as empty text; only empty
// comments are stored as Null.
void writeColumns(RecSet& rs, const ClientRec& r)
{
    rs.setText(QStringLiteral("Name"), r.Name);
    rs.setCols(QStringLiteral("userid"), r.UserID);
    rs.setText(QStringLiteral("FirstNme"), r.FirstNme);
    rs.setText(QStringLiteral("Middle"), r.Middle);
    rs.setText(QStringLiteral("Salute"), r.Salute);
    rs.setText(QStringLiteral("Suffix"), r.Suffix);
    rs.setText(QStringLiteral("Surname"), r.Surname);
    rs.setText(QStringLiteral("Dear"), r.dear);
    rs.setCols(QStringLiteral("Addr_Use"), int(r.Addr_Use));
    // The blocks follow the record's present address in use. Switching it from Home to Office
    // moves the Office address into H and Home into O, so all three blocks are written together
    // each time.
    const auto blocks = addressBlocks(r.Addr_Use);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const QString p = QString::fromLatin1(AddressBlockPrefixes[b]);
        const ContactAddress& a = r.address(blocks[b]);
        rs.setText(p + QStringLiteral("Address"), a.Address);
        rs.setText(p + QStringLiteral("Apt"), a.Apt);
        rs.setText(p + QStringLiteral("City"), a.City);
        rs.setText(p + QStringLiteral("State"), a.State);
        rs.setText(p + QStringLiteral("Zip"), a.Zip);
        rs.setText(p + QStringLiteral("Country"), a.Country);
    }
    for (int box = 0; box < PhoneBoxCount; ++box)
        rs.setCols(QStringLiteral("Phone%1").arg(box + 1), int(r.PhoneBoxes[size_t(box)]));
    for (int k = 0; k < PhoneKindCount; ++k)
        rs.setText(phoneColumn(PhoneKind(k)), r.Phones[size_t(k)]);
    rs.setText(QStringLiteral("Field1"), r.Field1);
    rs.setText(QStringLiteral("Field2"), r.Field2);
    rs.setText(QStringLiteral("Field3"), r.Field3);
    rs.setText(QStringLiteral("PersType"), r.PersType);
    rs.setCols(QStringLiteral("Comments"), r.Comments.isEmpty() ? QVariant() : QVariant(r.Comments));
    rs.setCols(QStringLiteral("HasImage"), r.HasImage);
}

// Addresses the row by r.ID, so the row must exist and the ID must be set before the call. A
// picture that was not picked since the load is not sent again.
void writePicture(DBase& db, const ClientRec& r)
{
    if (r.HasImage && r.PictureChanged)
        db.Execute(QStringLiteral("UPDATE clients SET Image = ? WHERE id = ?"), {r.Picture, r.ID});
}

// A null `visibility` opens the row whoever owns it. The result may be an empty cursor, so callers
// must check eof before they read.
std::unique_ptr<RecSet> openRow(DBase& db, int id, const Visibility* visibility)
{
    QString sql = rowSelect() + QStringLiteral(" WHERE id = ?");
    QVariantList params{id};
    if (visibility)
        Visibility::restrict(sql, params, visibility->condition(u"userid"));
    return db.OpenRecordset(sql, params);
}

} // namespace

// The H block's column gives the width for a line such as "City", whichever kind of address is
// asked about. 0 means that the schema has no such column.
int AddressLineWidth(const QString& line)
{
    const ColumnDef* column = Schema::office().table(QStringLiteral("clients"))->column(u'H' + line);
    return column ? column->size : 0;
}

// Gives no contact both when the row does not exist and when its owner is outside the user's
// visibility; the caller cannot tell the two apart.
std::optional<LoadedContact> LoadContact(DBase& db, int id, const Visibility& visibility)
{
    std::shared_ptr<RecSet> rs = openRow(db, id, &visibility);
    if (rs->eof())
        return std::nullopt;
    LoadedContact loaded;
    loaded.record = readRecord(*rs);
    // Taken from the same cursor row as the record, so that both describe one state of the
    // contact.
    shell::SnapshotRecord(loaded.snapshot, *rs);
    if (loaded.record.HasImage)
        loaded.record.Picture = db.scalar(QStringLiteral("SELECT Image FROM clients WHERE id = ?"), {id}).toByteArray();
    loaded.cursor = std::move(rs);
    return loaded;
}

bool ContactVisible(DBase& db, int id, const Visibility& visibility)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM clients WHERE id = ?");
    QVariantList params{id};
    Visibility::restrict(sql, params, visibility.condition(u"userid"));
    return db.scalar(sql, params).toInt() > 0;
}

// Carries a renamed person type into a contact that is already loaded. The snapshot is changed
// along with the record because SaveContact passes it to the change check, and the old text there
// would no longer match the renamed one.
void takeRenamedPersonType(LoadedContact& loaded, const QString& text)
{
    loaded.record.PersType = text;
    if (!loaded.cursor)
        return;
    const QList<FieldInfo> fields = loaded.cursor->fields();
    // Snapshot values lie in the cursor's field order, so the field's index finds the value. The
    // second bound covers a snapshot shorter than the field list.
    for (qsizetype i = 0; i < fields.size() && i < loaded.snapshot.size(); ++i)
        if (fields[i].name.compare(QLatin1String("PersType"), Qt::CaseInsensitive) == 0)
            loaded.snapshot[i] = text;
}

// The ID stays 0, which makes SaveContact insert a row. The default city, state, zip and country
// go into all three addresses, not only the one in use.
ClientRec NewContact(int userId, const NewContactDefaults& d)
{
    ClientRec r;
    r.UserID = userId;
    r.PersType = d.personType;
    r.Addr_Use = d.addressInUse;
    r.PhoneBoxes = d.phoneBoxes;
    for (ContactAddress& a : r.Addresses) {
        a.City = d.city;
        a.State = d.state;
        a.Zip = d.zip;
        a.Country = d.country;
    }
    return r;
}

namespace {

/// The first line of the contact's addresses that its column cannot hold,
/// named by its kind as the address box names it ("the city of the Home
/// address"). The header's address box takes whatever is typed and splits it
/// into lines: the write refused a line too long naming a column ("HCity",
/// where H holds the address in use, whichever kind it is).
std::optional<shell::NamePartTooLong> addressLineTooLong(const ClientRec& record)
{
    static const char* const kinds[AddressKindCount] = {"Home", "Office", "Other"};
    for (int k = 0; k < AddressKindCount; ++k) {
        const ContactAddress& a = record.Addresses[size_t(k)];
        // The text member is a reference into `record`, so checking the lines copies no strings.
        const struct {
            const char* line;
            const char* part;
            const QString& text;
        } lines[] = {{"Address", "street", a.Address}, {"Apt", "second line", a.Apt}, {"City", "city", a.City},
                     {"State", "state", a.State},      {"Zip", "zip code", a.Zip},      {"Country", "country", a.Country}};
        for (const auto& l : lines) {
            const int width = AddressLineWidth(QString::fromLatin1(l.line));
            // A width of 0 sets no limit. With a width of 30, a city of 31 characters in the first
            // address is reported as "city of the Home address".
            if (width > 0 && l.text.size() > width)
                return shell::NamePartTooLong{
                    QStringLiteral("%1 of the %2 address").arg(QLatin1String(l.part), QLatin1String(kinds[k])), l.text,
                    width};
        }
    }
    return std::nullopt;
}

/// Empties the cells of `owner`'s personal user fields on contact `id`. A
/// contact's personal values are its owner's: given to another, they would
/// show as the new owner's field on the column (or the next he makes there).
void clearPersonalValues(DBase& db, int id, int owner)
{
    for (const char* name : {"clntudf", "clntudf2"}) {
        const QString table = QString::fromLatin1(name);
        const TableDef* def = db.schema().table(table);
        QStringList cells;
        db.readRows(QStringLiteral("SELECT Col FROM udfs WHERE Parent = ? AND Class = 2 AND userid = ?"),
                    {table, owner}, [&](QSqlQuery& q) {
                        while (q.next()) {
                            // A definition naming no value column holds no values.
                            const ColumnDef* column = def ? def->column(q.value(0).toString()) : nullptr;
                            // The column must exist in the schema, and the key is skipped because
                            // emptying it would cut the row off from its contact.
                            if (column && column->name.compare(def->key, Qt::CaseInsensitive) != 0)
                                cells << SqlDialect::identifier(column->name) + QStringLiteral(" = ''");
                        }
                    });
        // Two definitions may name the same column, and PostgreSQL refuses an UPDATE that assigns
        // one column twice.
        cells.removeDuplicates();
        if (!cells.isEmpty())
            db.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, cells.join(QStringLiteral(", "))),
                       {id});
    }
}

} // namespace

// Runs its checks from the cheapest to the rights and writes nothing until all have passed. A
// record with ID 0 is inserted, any other goes through the change check on the loaded cursor.
// Refusals come back as outcomes, while a failure during the write leaves as an exception.
SaveResult SaveContact(DBase& db, const shell::RecordAccess& access, LoadedContact& loaded, ClientRec& record)
{
    // A name of nothing but blanks counts as blank too, though the text itself is stored
    // untrimmed.
    if (record.Name.trimmed().isEmpty())
        return {SaveOutcome::BlankName};
    // The parser splits what the name box holds without the columns' sizes:
    // a part too long is refused in words before anything is written.
    if (auto tooLong = shell::namePartTooLong({.Name = record.Name,
                                               .Surname = record.Surname,
                                               .Salute = record.Salute,
                                               .Suffix = record.Suffix,
                                               .FirstNme = record.FirstNme,
                                               .Middle = record.Middle,
                                               .dear = record.dear})) {
        SaveResult refused{SaveOutcome::NameTooLong};
        refused.tooLong = std::move(tooLong);
        return refused;
    }
    if (auto tooLong = addressLineTooLong(record)) {
        SaveResult refused{SaveOutcome::AddressTooLong};
        refused.tooLong = std::move(tooLong);
        return refused;
    }
    // The comparison is with the record as last loaded or saved, so only what the user has changed
    // since then needs a right.
    if (const std::optional<Right> right = missingRightForChange(access, loaded.record, record))
        return {SaveOutcome::NoRight, right};

    if (record.ID == 0) {
        int id = 0;
        {
            // The inner block ends the transaction before the row is opened again. Row and picture
            // are committed together or not at all.
            DBase::Transaction tx(db);
            // The id -1 is there to match no row: this cursor serves only to add one.
            auto rs = db.OpenRecordset(rowSelect() + QStringLiteral(" WHERE id = ?"), {-1});
            rs->AddNew();
            writeColumns(*rs, record);
            rs->Update();
            id = int(rs->newKey());
            // The picture needs the new key, but `record` itself keeps ID 0 until the commit. If
            // anything fails before that, the caller still holds an unsaved contact and can save
            // it again as new.
            ClientRec written = record;
            written.ID = id;
            writePicture(db, written);
            tx.commit();
        }
        record.ID = id;
        record.PictureChanged = false;
        // Read back without visibility, so the new row is found whichever owner it was given. The
        // snapshot then holds what the database stored, and a second save takes the update path.
        std::shared_ptr<RecSet> rs = openRow(db, id, nullptr);
        loaded.snapshot.clear();
        if (!rs->eof())
            shell::SnapshotRecord(loaded.snapshot, *rs);
        loaded.cursor = std::move(rs);
        loaded.record = record;
        return {SaveOutcome::Saved};
    }

    // An existing contact needs the cursor of an earlier load or insert; it is used here without a
    // null check.
    RecSet& rs = *loaded.cursor;
    bool othersKept = false;
    try {
        const shell::CheckedSave saved = shell::SaveWithChangeCheck(db, loaded.snapshot, rs, [&](RecSet& row) {
            row.Edit();
            // The owner is read from the row before writeColumns replaces it. It is needed twice:
            // to see whether the contact changes hands, and to find the personal fields of the
            // owner who gives it up.
            const int storedOwner = row.Cols(QStringLiteral("userid")).toInt();
            if (storedOwner != record.UserID) {
                row.setCols(QStringLiteral("palmid"), QVariant());
                clearPersonalValues(db, record.ID, storedOwner);
            }
            writeColumns(row, record);
            row.Update();
            // The picture is not among the cursor's columns, so it goes out in a statement of its
            // own after the row.
            writePicture(db, record);
        });
        // Returns before PictureChanged and loaded.record are touched, so the user's picture and
        // other edits still count as changes at the next save.
        if (saved == shell::CheckedSave::Refused)
            return {SaveOutcome::KeptOthers};
        othersKept = saved == shell::CheckedSave::SavedKeepingOthers;
    } catch (...) {
        // A failure between Edit and Update leaves the edit open on a cursor that outlives this
        // call. Cancelling it lets the user try again with the same loaded contact.
        if (rs.editPending())
            rs.CancelUpdate();
        throw;
    }
    // Cleared before the copy, so that the loaded record has no picture pending either and the
    // next comparison finds no difference.
    record.PictureChanged = false;
    loaded.record = record;
    SaveResult result{SaveOutcome::Saved};
    result.othersKept = othersKept;
    return result;
}

// Adds a history entry for an e-mail sent and returns its key. Day and time are stored apart: for
// 14:05:09.300, theDay holds that date at midnight and theTime holds 14:05:09 on 30 December 1899,
// the zero date of OLE Automation.
int LogEmailSent(DBase& db, int userId, int contactId, const QString& address)
{
    // The clock is read once, so that date and time cannot fall on two sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return int(db.insertReturningKey(
        QStringLiteral("INSERT INTO history (client_id, Type, theText, theDay, theTime, userid) VALUES (?, ?, ?, ?, ?, ?)"),
        {contactId, shell::GetActivityTypeIndex(QStringLiteral("E-Mail")), shell::emailHistoryText(QStringLiteral("Sent to ") + address + u'.'),
         QDateTime(now.date(), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(now.time().hour(), now.time().minute(), now.time().second())),
         userId}));
}

void tellContactNotFound()
{
    AppMsgBox(contactGoneText(), vbOKOnly | vbExclamation, QStringLiteral("Can't Load Contact"));
}

// Checks visibility and right first, then deletes everything in a block that may run more than
// once, and last updates the session. The block therefore changes nothing outside the database
// except `files`, which it rebuilds on each run.
DeleteResult DeleteContact(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, shell::RecentLists& recent, int id)
{
    QString sql = QStringLiteral("SELECT PersType FROM clients WHERE id = ?");
    QVariantList params{id};
    // A contact the user may not see is answered with NotFound, not NoRight, so the reply does not
    // reveal that it exists.
    Visibility::restrict(sql, params, access.visibility().condition(u"userid"));
    auto row = db.OpenRecordset(sql, params);
    if (row->eof())
        return {DeleteOutcome::NotFound};
    // The type comes from the stored row, not from a record in memory, so an unsaved change of
    // type has no influence on the right asked for.
    const Right right = contactRight(ContactRight::CreateDelete, row->Cols(QStringLiteral("PersType")).toString());
    if (!access.hasRight(right))
        return {DeleteOutcome::NoRight, right};

    struct OwnedFile {
        int id;
        RecordKind kind;
    };
    QList<OwnedFile> files;
    runRetryingBusy(db, [&] {
        // An earlier attempt may have filled the list; without this, a retry would delete and
        // forget each file twice.
        files.clear();
        DBase::Transaction tx(db);
        // On a server the contact's row is held before anything goes: a
        // workstation writing for the contact under its own hold on the row
        // (activities, a project) commits first, and its rows are among those
        // found below; one that comes later finds the contact gone. Taken
        // last, the row waited for such a writer only after its rows had been
        // passed over, and they were left for nobody. (SQLite's transaction
        // holds the whole file already.)
        if (db.engine() == Engine::PostgreSQL)
            db.scalar(QStringLiteral("SELECT id FROM clients WHERE id = ? FOR UPDATE"), {id});
        // What it owns is read inside, after the hold, so that a file added
        // for the contact meanwhile goes with it.
        {
            auto rs = db.OpenRecordset(QStringLiteral("SELECT id, intype FROM files WHERE ownerid = ? ORDER BY id"), {id});
            for (; !rs->eof(); rs->MoveNext()) {
                const auto kind = RecordKind(rs->Cols(QStringLiteral("intype")).toInt());
                if (isFileKind(kind))
                    files.append({rs->Cols(QStringLiteral("id")).toInt(), kind});
            }
        }
        // The file cascades stamp and forget their records as they go; here
        // they do it into scratch copies, and the session hears of it only
        // once everything has landed.
        ChangeStamps scratchStamps(db);
        // Created inside the block, so each attempt starts with empty scratch lists.
        shell::RecentLists scratchRecent;
        shell::RecordDeletes fileDeletes(db, scratchStamps, scratchRecent);
        for (const OwnedFile& f : files) {
            switch (f.kind) {
            case RecordKind::Project: fileDeletes.DeleteProjectRecord(f.id); break;
            case RecordKind::Account: fileDeletes.DeleteAccountRecord(f.id); break;
            case RecordKind::BillingAccount: fileDeletes.DeleteBillingAccount(f.id); break;
            default: break;
            }
        }
        // The contact can stand on either side of a relation, hence two deletes on relpple. The
        // second one also asks for reltype 'contact', because relationid alone does not say what
        // kind of record it points to.
        static const char* const steps[] = {
            "DELETE FROM clntudf WHERE id = ?",
            "DELETE FROM clntudf2 WHERE id = ?",
            "DELETE FROM relpple WHERE clientid = ?",
            "DELETE FROM relpple WHERE relationid = ? AND reltype = 'contact'",
            "DELETE FROM history WHERE client_id = ?",
            "DELETE FROM reminder WHERE client_id = ?",
            "DELETE FROM flags WHERE ContactID = ?",
        };
        // The contact's own rows go out with the commit, in this order.
        for (const char* step : steps)
            db.executeQueued(QString::fromLatin1(step), {id});
        shell::QueueListMembershipDeletes(db, id, RecordKind::Contact);
        // The contact's row goes last, after the rows that refer to it.
        db.executeQueued(QStringLiteral("DELETE FROM clients WHERE id = ?"), {id});
        tx.commit();
    });

    // Reached only when the block has finished without an exception, so a failed delete leaves the
    // recent lists and stamps as they were.
    for (const OwnedFile& f : files)
        recent.RemoveFromRecent(f.id, f.kind);
    // These kinds are stamped even when the contact owned no files, so views of them may reload
    // without need but do not miss a delete.
    for (ChangeKind kind : {ChangeKind::Projects, ChangeKind::Accounts, ChangeKind::Billing, ChangeKind::Contacts,
                            ChangeKind::Schedule, ChangeKind::Lists, ChangeKind::ContactHistory})
        stamps.SetDataChanged(kind);
    recent.RemoveFromRecent(id, RecordKind::Contact);
    return {DeleteOutcome::Deleted};
}

} // namespace tavrell::contacts

namespace tavrell::contacts {

// Fetches the latest history day and the earliest start among reminders with a status below 100,
// both in one query. MAX and MIN over no rows give Null, so a contact without entries leaves the
// date in question as ContactDates sets it up.
ContactDates LoadContactDates(DBase& db, int id)
{
    ContactDates dates;
    db.readRows(QStringLiteral("SELECT (SELECT MAX(theDay) FROM history WHERE client_id = ?),"
                               " (SELECT MIN(StartD) FROM reminder WHERE status < 100 AND client_id = ?)"),
                {id, id}, [&](QSqlQuery& q) {
                    if (!q.next())
                        return;
                    // Only receives the time part that dateFromStorage also delivers; both results
                    // keep the date alone.
                    QTime time;
                    if (!q.value(0).isNull())
                        SqlDialect::dateFromStorage(q.value(0), &dates.lastHistory, &time);
                    if (!q.value(1).isNull())
                        SqlDialect::dateFromStorage(q.value(1), &dates.nextCommitment, &time);
                });
    return dates;
}

} // namespace tavrell::contacts
