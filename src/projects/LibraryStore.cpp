/*
 * Keeps the document library: reflib holds the books and the entries filed in them, RefDocuments
 * the document contents, and DocumentPermissions and DocumentHistory what belongs to a document.
 * Operations on an entry first read it under the user's visibility and then test rights, and a
 * refusal comes back as a LibraryResult while database failures travel as DbError. A document goes
 * out to a file with checkOut and comes back with checkIn, or is given up with release. Those
 * three repeat the expected holder in their UPDATE and look at the row count, which is how they
 * notice another workstation's change.
 */
#include "projects/LibraryStore.h"

#include "foundation/DBase.h"
#include "foundation/OfficeLocation.h"
#include "foundation/RecSet.h"
#include "foundation/WholeFile.h"
#include "shell/RecordAccess.h"
#include "shell/RecordDeletes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>

namespace tavrell::projects {

namespace {

// Set on a file once a stored document has been written to it; getCopy then takes the write right
// away again.
const QFileDevice::Permissions OwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// A file that could not be written is told with the system's reason below.
QString withReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

/// Why a document may not be written to `path`: the office's own database
/// or a journal of it, chosen by mistake. Empty for any other file.
QString officeFileProblem(const DBase& db, const QString& path)
{
    return officeFileOverwriteProblem(db.settings(), path, QStringLiteral("a document"));
}

// entryOfRow reads these columns by name, so a new field of LibraryEntry needs its column here and
// its line there.
const QString EntryColumns = QStringLiteral(
    "id, ParentID, IsBook, title, script, userid, FileID, DocID, doctitle, CheckedOutBy, CheckedOutOn, "
    "CheckedOutPath, CheckedOutComputerName");

// A NULL number converts to 0 and a NULL text to an empty string. So a NULL CheckedOutBy reads as
// holder 0, nobody, just as the COALESCE(CheckedOutBy, 0) in the statements below treats it.
LibraryEntry entryOfRow(const RecSet& rs)
{
    LibraryEntry e;
    e.id = rs.Cols(QStringLiteral("id")).toInt();
    e.parentId = rs.Cols(QStringLiteral("ParentID")).toInt();
    e.isBook = rs.Cols(QStringLiteral("IsBook")).toBool();
    e.title = rs.Cols(QStringLiteral("title")).toString();
    e.script = rs.Cols(QStringLiteral("script")).toString();
    e.userId = rs.Cols(QStringLiteral("userid")).toInt();
    e.fileId = rs.Cols(QStringLiteral("FileID")).toInt();
    e.docId = rs.Cols(QStringLiteral("DocID")).toInt();
    e.docTitle = rs.Cols(QStringLiteral("doctitle")).toString();
    e.checkedOutBy = rs.Cols(QStringLiteral("CheckedOutBy")).toInt();
    e.checkedOutOn = rs.Cols(QStringLiteral("CheckedOutOn")).toDateTime();
    e.checkedOutPath = rs.Cols(QStringLiteral("CheckedOutPath")).toString();
    e.checkedOutComputer = rs.Cols(QStringLiteral("CheckedOutComputerName")).toString();
    return e;
}

/// The columns that end a check-out, as one SET list.
const QString Released = QStringLiteral(
    "CheckedOutBy = NULL, CheckedOutOn = NULL, CheckedOutPath = '', CheckedOutComputerName = '', "
    "LastEdit = ?, LastModBy = ?");

const QString StoredDocumentGone = QStringLiteral("The stored document no longer exists.");

} // namespace

// Check-outs record a computer name and later compare it exactly. If this name is the one given to
// the store, changing the trimming or the cut at 254 characters could make earlier check-outs look
// like another computer's.
QString LocalComputerName()
{
    return QSysInfo::machineHostName().trimmed().left(254);
}

// Keeps only the last part of a title, so that it cannot lead out of the folder it is put in:
// "reports/2026/plan.pdf" gives "plan.pdf". An empty name, "." and ".." name no file and become
// "document"; a title ending in a slash has an empty last part and does too.
QString documentFileName(const QString& docTitle)
{
    const QString name = QFileInfo(docTitle).fileName();
    const bool none = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
    return none ? QStringLiteral("document") : name;
}

// defaultBits are the signed-in user's own default permissions, used for documents this user
// added. computerName is written into check-outs and compared with them, so it must stay the same
// from one session to the next on a computer.
LibraryStore::LibraryStore(DBase& db, const shell::RecordAccess& access, int defaultBits, QString computerName)
    : m_db(db), m_access(access), m_defaultBits(defaultBits), m_computer(std::move(computerName))
{
}

int LibraryStore::userId() const
{
    return m_access.userId();
}

bool LibraryStore::hasRight(Right right) const
{
    return m_access.hasRight(right);
}

QString LibraryStore::employeeName(int id) const
{
    return m_access.employeeName(id);
}

// The right tested is the signed-in user's, whichever userId is passed. For another employee's
// permissions employeePermissions goes to storedPermissions directly.
int LibraryStore::GetDocPermissions(int docId, int userId, int ownerId) const
{
    if (userId == ownerId || m_access.hasRight(Right::AccessAllLibraryDocuments))
        return DocPermission::All;
    return storedPermissions(docId, userId);
}

// Finds the permission bits in three steps: a row stored for this document and user, else the
// default of whoever added the document, else DocPermission::Default. Owners and the right to
// access all documents are not considered here; the callers do that first.
int LibraryStore::storedPermissions(int docId, int userId) const
{
    const QVariant row = m_db.scalar(QStringLiteral("SELECT Permissions FROM DocumentPermissions "
                                                    "WHERE DocID = ? AND userid = ? ORDER BY id"),
                                     {docId, userId});
    // A stored 0 counts as an answer and denies everything; only a missing row or a NULL falls
    // through to the defaults.
    if (row.isValid() && !row.isNull())
        return row.toInt();
    // The default is the adder's choice for the documents the adder brings
    // in; a viewer's own option would let the viewer grant itself anything.
    const int adder = m_db.scalar(QStringLiteral("SELECT AddedBy FROM RefDocuments WHERE id = ?"), {docId}).toInt();
    // No adder is known, either because AddedBy is empty or because the document row is gone, so
    // there is no one whose option could be read.
    if (adder == 0)
        return DocPermission::Default;
    // The signed-in user's default is already in memory; for other adders it has to be read from
    // their options.
    if (adder == m_access.userId())
        return m_defaultBits;
    // A column name cannot be a bound value, so the number of the value column is put into the
    // text; the adder and the section are bound.
    const QString option = m_db.scalar(QStringLiteral("SELECT value%1 FROM options WHERE userid = ? AND section = ?")
                                           .arg(DefaultPermissionsOption),
                                       {adder, QString::fromLatin1(LibraryOptionSection)})
                               .toString();
    bool number = false;
    const int bits = option.trimmed().toInt(&number);
    // The mask drops bits that are no permission. Text that is not a whole number, including an
    // option never saved, gives the program's default and not 0, which would lock the document.
    return number ? bits & DocPermission::All : DocPermission::Default;
}

// Decides who may delete an entry or give it another owner. Permission bits of the document play
// no part in it.
bool LibraryStore::managesEntry(const LibraryEntry& entry) const
{
    return entry.userId == m_access.userId() || m_access.hasRight(Right::AccessAllLibraryDocuments);
}

// Without a document there are no bits at all, so any test against a bit fails.
int LibraryStore::permissions(const LibraryEntry& entry) const
{
    return entry.hasDocument() ? GetDocPermissions(entry.docId, m_access.userId(), entry.userId) : 0;
}

QString LibraryStore::entrySql(const QString& where) const
{
    return QStringLiteral("SELECT %1 FROM reflib WHERE %2").arg(EntryColumns, where);
}

// Returns what the library tree shows: books first, then items by title, limited to rows the user
// may see.
QList<LibraryEntry> LibraryStore::entries() const
{
    // The condition that excludes nothing gives the statement a WHERE part like the others. ORDER
    // BY is added after Visibility::restrict, which works on the statement's conditions.
    QString sql = entrySql(QStringLiteral("1 = 1"));
    QVariantList params;
    Visibility::restrict(sql, params, m_access.visibility().condition(u"userid", Visibility::SharedRows::Shown));
    sql += QStringLiteral(" ORDER BY IsBook DESC, title, id");
    auto rs = m_db.OpenRecordset(sql, params);
    QList<LibraryEntry> all;
    QSet<int> books;
    for (; !rs->eof(); rs->MoveNext()) {
        all << entryOfRow(*rs);
        if (all.last().isBook)
            books.insert(all.last().id);
    }
    // An item whose book is not among the rows read would have no parent to hang from. With
    // ParentID 7 and book 7 gone or not visible it is left out; with ParentID 0 it stands at the
    // top and stays.
    QList<LibraryEntry> shown;
    for (const LibraryEntry& e : all)
        if (e.isBook || e.parentId == 0 || books.contains(e.parentId))
            shown << e;
    return shown;
}

// Lists the documents of one project whether or not their book is visible, unlike entries().
// Entries that hold no document carry DocID 0 and are left out.
QList<LibraryEntry> LibraryStore::projectEntries(int fileId) const
{
    QString sql = entrySql(QStringLiteral("FileID = ? AND DocID <> 0"));
    QVariantList params{fileId};
    Visibility::restrict(sql, params, m_access.visibility().condition(u"userid", Visibility::SharedRows::Shown));
    sql += QStringLiteral(" ORDER BY title, id");
    auto rs = m_db.OpenRecordset(sql, params);
    QList<LibraryEntry> found;
    for (; !rs->eof(); rs->MoveNext())
        found << entryOfRow(*rs);
    return found;
}

// The usual way to an entry for the methods below. A deleted row and one the user may not see both
// give nullopt, so the messages built on it say "no longer exists" and do not reveal a hidden
// entry.
std::optional<LibraryEntry> LibraryStore::entry(int id) const
{
    auto rs = m_db.OpenRecordset(entrySql(QStringLiteral("id = ?")), {id});
    if (rs->eof())
        return std::nullopt;
    LibraryEntry e = entryOfRow(*rs);
    if (!m_access.visibility().sees(e.userId, Visibility::SharedRows::Shown))
        return std::nullopt;
    return e;
}

// Gives the row with its full set of columns, after entry() has tested visibility. The second read
// can still find nothing when the row is deleted between the two, hence the test for eof.
std::unique_ptr<RecSet> LibraryStore::entryRow(int id) const
{
    if (!entry(id))
        return nullptr;
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM reflib WHERE id = ?"), {id});
    return rs->eof() ? nullptr : std::move(rs);
}

std::optional<LibraryEntry> LibraryStore::entryOfDocument(int docId) const
{
    // Entries without a document are stored with DocID 0, so a search for 0 would return one of
    // them as the document's entry.
    if (docId == 0)
        return std::nullopt;
    QString sql = entrySql(QStringLiteral("DocID = ?"));
    QVariantList params{docId};
    Visibility::restrict(sql, params, m_access.visibility().condition(u"userid", Visibility::SharedRows::Shown));
    auto rs = m_db.OpenRecordset(sql + QStringLiteral(" ORDER BY id"), params);
    if (rs->eof())
        return std::nullopt;
    return entryOfRow(*rs);
}

// Counts what the user may see: a book holding only hidden entries answers false. removeEntry
// moves such entries to the top instead of deleting them.
bool LibraryStore::hasEntries(int bookId) const
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM reflib WHERE ParentID = ?");
    QVariantList params{bookId};
    Visibility::restrict(sql, params, m_access.visibility().condition(u"userid", Visibility::SharedRows::Shown));
    return m_db.scalar(sql, params).toInt() > 0;
}

// Returns the new entry's id, or 0 when the book is gone, not visible or not a book. Books are
// filed at the top whatever bookId says, which keeps the tree one level deep. The new entry
// belongs to the signed-in user and starts with DocID 0, the state addDocument requires.
int LibraryStore::addEntry(bool isBook, int bookId)
{
    // Filed in a book deleted at another workstation since it was shown, the
    // item would be left out of every tree: added, and never seen again.
    if (!isBook && bookId != 0) {
        const std::optional<LibraryEntry> book = entry(bookId);
        if (!book || !book->isBook)
            return 0;
    }
    const QDateTime now = QDateTime::currentDateTime();
    return int(m_db.insertReturningKey(
        QStringLiteral("INSERT INTO reflib (IsBook, ParentID, title, script, userid, DocID, doctitle, CheckedOutPath, "
                       "CheckedOutComputerName, AddedOn, AddedBy, LastEdit, LastModBy) "
                       "VALUES (?, ?, ?, '', ?, 0, '', '', '', ?, ?, ?, ?)"),
        {isBook, isBook ? 0 : bookId, isBook ? QStringLiteral("New Book") : QStringLiteral("New Script"),
         m_access.userId(), now, m_access.userId(), now, m_access.userId()}));
}

LibraryResult LibraryStore::refused(LibraryOutcome outcome, const QString& message) const
{
    return {outcome, 0, message};
}

// The gate before work on a document. It tests in the order existence, document, permission, so
// the message names the first thing that fails. A bit of 0 skips the permission test, which
// checkIn uses because being the holder is what counts there. refusal is written only when nullopt
// is returned.
std::optional<LibraryEntry> LibraryStore::documentEntry(int entryId, int bit, LibraryResult& refusal) const
{
    std::optional<LibraryEntry> e = entry(entryId);
    if (!e)
        refusal = refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    else if (!e->hasDocument())
        refusal = refused(LibraryOutcome::NoDocument, QStringLiteral("This library entry holds no document."));
    else if (bit != 0 && !(permissions(*e) & bit))
        refusal = refused(LibraryOutcome::NoPermission, permissionMessage(bit));
    else
        return e;
    return std::nullopt;
}

// Adds to documentEntry the test that the contents are really stored. Methods that go on to write
// a file use it; setPermissions and history do not need the contents.
std::optional<LibraryEntry> LibraryStore::readableDocumentEntry(int entryId, int bit, LibraryResult& refusal) const
{
    std::optional<LibraryEntry> e = documentEntry(entryId, bit, refusal);
    // Else the file chosen for it would be blamed: "could not be written".
    if (e && m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM RefDocuments WHERE id = ?"), {e->docId}).toInt() == 0) {
        refusal = refused(LibraryOutcome::NoDocument, StoredDocumentGone);
        return std::nullopt;
    }
    return e;
}

// The default text is the one for changing permissions, so a new permission bit needs its own case
// here or it will be described wrongly.
QString LibraryStore::permissionMessage(int bit)
{
    switch (bit) {
    case DocPermission::View: return QStringLiteral("You do not have permission to view this document.");
    case DocPermission::CheckOut: return QStringLiteral("You do not have permission to check out this document.");
    case DocPermission::ViewHistory:
        return QStringLiteral("You do not have permission to view the history of this document.");
    default: return QStringLiteral("You do not have permission to change the permissions of this document.");
    }
}

// Puts the holder's id in the result beside the message, where refused() puts 0. A holder without
// a known name is still reported, as "another user".
LibraryResult LibraryStore::heldBy(int holder) const
{
    QString name = m_access.employeeName(holder);
    if (name.isEmpty())
        name = QStringLiteral("another user");
    return {LibraryOutcome::HeldByOther, holder,
            QStringLiteral("This document is checked out by %1.").arg(name)};
}

// An empty answer means the path may be written. getCopy and checkOut ask before they write,
// because SaveDocToFile would refuse an office file without giving a reason.
QString LibraryStore::copyTargetProblem(const QString& path) const
{
    if (QString problem = officeFileProblem(m_db, path); !problem.isEmpty())
        return problem;
    return checkedOutFileProblem(path);
}

QString LibraryStore::checkedOutFileProblem(const QString& path) const
{
    const QFileInfo target(path);
    // A file that is not there has no edits to lose. It would also have an empty canonical path,
    // and so would match a check-out whose file has been deleted.
    if (!target.exists())
        return {};
    const QString canonical = target.canonicalFilePath();
    // Only a check-out made on this computer names a file here; the paths
    // are compared as the file system resolves them (links, "..", "./").
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT title, CheckedOutBy, CheckedOutPath FROM reflib "
                                                "WHERE COALESCE(CheckedOutBy, 0) <> 0 AND CheckedOutComputerName = ?"),
                                 {m_computer});
    for (; !rs->eof(); rs->MoveNext()) {
        const QString held = rs->Cols(QStringLiteral("CheckedOutPath")).toString();
        // When the held file no longer exists its canonical path is empty and never equals that of
        // the existing target, so an abandoned check-out does not block the name.
        if (held.isEmpty() || QFileInfo(held).canonicalFilePath() != canonical)
            continue;
        // Another user's entry may be one this user may not see: not named.
        if (rs->Cols(QStringLiteral("CheckedOutBy")).toInt() != m_access.userId())
            return QStringLiteral("'%1' is the checked-out file of another user's library document: writing over it "
                                  "would lose the edits in it. Choose another file name.")
                .arg(path);
        return QStringLiteral("'%1' is the checked-out file of the library document '%2': writing over it would lose "
                              "the edits in it. Choose another file name.")
            .arg(path, rs->Cols(QStringLiteral("title")).toString());
    }
    return {};
}

// Saves the editable fields of an entry. Whether it holds a document, and who owns it, is taken
// from the row as stored now and not from the caller's copy, which may be out of date.
LibraryResult LibraryStore::saveEntry(const LibraryEntry& e)
{
    const std::optional<LibraryEntry> now = entry(e.id);
    if (!now)
        return refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    // Giving the entry another owner decides who manages it afterwards, so it needs more than an
    // ordinary edit. The stored owner is asked about, not the one in e, or a caller could pass by
    // naming itself.
    if (e.userId != now->userId && !managesEntry(*now))
        return refused(LibraryOutcome::NoPermission,
                       QStringLiteral("Only the owner of this library entry or a user with the right \"Access all "
                                      "Library Documents\" may change its owner."));
    QString sql = QStringLiteral("UPDATE reflib SET title = ?, script = ?, userid = ?, LastEdit = ?, LastModBy = ?");
    // A null QString would be bound as a null value; the texts are made empty instead, as addEntry
    // stores them. The values must follow the order of the question marks, with the ones below
    // added in step with their columns.
    QVariantList params{e.title.isNull() ? QStringLiteral("") : e.title, e.script.isNull() ? QStringLiteral("") : e.script,
                        e.userId, QDateTime::currentDateTime(), m_access.userId()};
    if (now->hasDocument()) {
        sql += QStringLiteral(", doctitle = ?");
        params << (e.docTitle.isNull() ? QStringLiteral("") : e.docTitle);
        // A related project can be changed but not removed.
        if (e.fileId != 0) {
            sql += QStringLiteral(", FileID = ?");
            params << e.fileId;
        }
    }
    // The id comes last because its question mark stands in the WHERE, after the optional columns.
    params << e.id;
    m_db.Execute(sql + QStringLiteral(" WHERE id = ?"), params);
    return {};
}

// Tests management before the check-out, so someone who may not delete the entry anyway is not
// told who holds it. The holder's own check-out blocks deletion too. Empty means the entry may go.
QString LibraryStore::deleteRefusal(const LibraryEntry& e) const
{
    if (!managesEntry(e))
        return QStringLiteral("Only the owner of \"%1\" or a user with the right \"Access all Library Documents\" "
                              "may delete it.")
            .arg(e.title);
    if (e.checkedOut()) {
        QString name = m_access.employeeName(e.checkedOutBy);
        if (name.isEmpty())
            name = QStringLiteral("another user");
        return QStringLiteral("\"%1\" is checked out by %2; it cannot be deleted until it is checked in or released.")
            .arg(e.title, name);
    }
    return {};
}

// Deletes an item, or a book with its visible entries when children says Delete. It is all or
// nothing: the refusals are tested for the whole list before the first change, and what is found
// out later returns before commit().
LibraryResult LibraryStore::removeEntry(int id, BookEntries children)
{
    const std::optional<LibraryEntry> e = entry(id);
    if (!e)
        return refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    // The entry itself stands first, followed by the book's entries. They need no deeper search,
    // since addEntry and moveItem never file a book in another book.
    QList<LibraryEntry> deleted{*e};
    if (e->isBook && children == BookEntries::Delete) {
        QString sql = entrySql(QStringLiteral("ParentID = ?"));
        QVariantList params{id};
        Visibility::restrict(sql, params, m_access.visibility().condition(u"userid", Visibility::SharedRows::Shown));
        auto rs = m_db.OpenRecordset(sql + QStringLiteral(" ORDER BY id"), params);
        for (; !rs->eof(); rs->MoveNext())
            deleted << entryOfRow(*rs);
    }
    // One entry that may not go refuses the whole deletion. HeldByOther is reported when the
    // check-out is the only obstacle, NoPermission when the user does not manage the entry.
    for (const LibraryEntry& d : deleted)
        if (const QString why = deleteRefusal(d); !why.isEmpty())
            return refused(d.checkedOut() && managesEntry(d) ? LibraryOutcome::HeldByOther : LibraryOutcome::NoPermission,
                           why);

    DBase::Transaction tx(m_db);
    if (e->isBook && children == BookEntries::MoveToTop)
        m_db.Execute(QStringLiteral("UPDATE reflib SET ParentID = 0 WHERE ParentID = ?"), {id});
    for (const LibraryEntry& d : deleted) {
        // Taken only while still nobody holds it: a check-out another
        // workstation made since the entry was read keeps the entry.
        if (m_db.Execute(QStringLiteral("DELETE FROM reflib WHERE id = ? AND COALESCE(CheckedOutBy, 0) = 0"), {d.id}) != 1) {
            const std::optional<LibraryEntry> now = entry(d.id);
            return now && now->checkedOut() ? refused(LibraryOutcome::HeldByOther, deleteRefusal(*now))
                                            : refused(LibraryOutcome::NotFound,
                                                      QStringLiteral("This library entry no longer exists."));
        }
        // Off the library lists too, their totals without it, as every
        // other record's delete leaves its lists.
        shell::QueueListMembershipDeletes(m_db, d.id, RecordKind::Document);
        // The stored document goes with the last entry holding it.
        if (d.hasDocument()
            && m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM reflib WHERE DocID = ?"), {d.docId}).toInt() == 0) {
            // The count ran after the entry's own DELETE and without a visibility condition. With
            // two entries on document 12, deleting the first leaves a count of 1 and the contents
            // stay; deleting the second gives 0 and they go, history and permissions included. A
            // hidden entry also keeps the document.
            m_db.Execute(QStringLiteral("DELETE FROM DocumentHistory WHERE DocId = ?"), {d.docId});
            m_db.Execute(QStringLiteral("DELETE FROM DocumentPermissions WHERE DocID = ?"), {d.docId});
            m_db.Execute(QStringLiteral("DELETE FROM RefDocuments WHERE id = ?"), {d.docId});
        }
    }
    // Entries the user cannot see are not the user's to delete: they go to the top.
    if (e->isBook)
        m_db.Execute(QStringLiteral("UPDATE reflib SET ParentID = 0 WHERE ParentID = ?"), {id});
    tx.commit();
    return {};
}

// A bookId of 0 moves the item to the top. Any other target must be a book the user can see at
// this moment, or the item would vanish from the tree. Books themselves are refused, which keeps
// them at the top.
LibraryResult LibraryStore::moveItem(int itemId, int bookId)
{
    const std::optional<LibraryEntry> item = entry(itemId);
    if (!item)
        return refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    if (item->isBook)
        return refused(LibraryOutcome::NoPermission, QStringLiteral("A library book cannot be moved."));
    if (bookId != 0) {
        const std::optional<LibraryEntry> book = entry(bookId);
        if (!book || !book->isBook)
            return refused(LibraryOutcome::NotFound, QStringLiteral("The library book no longer exists."));
    }
    m_db.Execute(QStringLiteral("UPDATE reflib SET ParentID = ?, LastEdit = ?, LastModBy = ? WHERE id = ?"),
                 {bookId, QDateTime::currentDateTime(), m_access.userId(), itemId});
    return {};
}

// Writes one history row with usable defaults: userId -1 stands for the signed-in user and an
// invalid time for now. It opens no transaction of its own, so within the caller's transaction the
// row is kept or dropped together with the change it records.
void LibraryStore::LogDocHistory(int docId, const QString& action, int userId, const QDateTime& when,
                                 const QString& path, const QString& comment, const QString& computerName)
{
    const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    // The column name when is quoted because WHEN is a word of SQL itself.
    m_db.Execute(QStringLiteral("INSERT INTO DocumentHistory (DocId, userid, \"when\", path, action, comment, ComputerName) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {docId, userId == -1 ? m_access.userId() : userId, when.isValid() ? when : QDateTime::currentDateTime(),
                  text(path), text(action), text(comment), text(computerName)});
}

void LibraryStore::logHistory(int docId, const char* action, const QString& path, const QString& comment)
{
    LogDocHistory(docId, QString::fromLatin1(action), -1, {}, path, comment, m_computer);
}

// Writes the stored contents to path and returns whether that worked. reason is filled only by a
// failed write; the refusals before it leave it as it was, and withReason then shows the message
// alone. No permission is tested and no history is written, which is left to the callers.
bool LibraryStore::SaveDocToFile(int docId, const QString& path, QString* reason)
{
    if (!officeFileProblem(m_db, path).isEmpty())
        return false;
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT id FROM RefDocuments WHERE id = ?"), {docId});
    if (rs->eof())
        return false;
    const QString length = m_db.engine() == Engine::PostgreSQL ? QStringLiteral("octet_length")
                                                                : QStringLiteral("length");
    // A NULL document counts as size 0 and, like an empty one, becomes an empty file instead of an
    // error.
    const qint64 size = m_db.scalar(QStringLiteral("SELECT COALESCE(%1(document), 0) FROM RefDocuments WHERE id = ?")
                                        .arg(length),
                                    {docId})
                            .toLongLong();
    const QFileInfo existing(path);
    // A folder or anything else that is not a plain file must not be replaced.
    if (existing.exists() && !existing.isFile())
        return false;
    // The file there (a read-only copy taken before) is replaced only by a
    // whole new one; until then it stays, its rights as they were.
    // The "User" bits are what this process may do, not the file's own: left
    // in, they would be set as the owner's.
    const QFileDevice::Permissions ownGroupOther =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    const QFileDevice::Permissions kept =
        existing.exists() ? existing.permissions() & ownGroupOther : QFileDevice::Permissions();
    // A copy left by getCopy is read-only, and QSaveFile does not open over a file it may not
    // write. Without this, fetching a copy to the same path again would fail.
    if (existing.exists())
        QFile::setPermissions(path, kept | QFileDevice::WriteOwner);
    bool written = false;
    if (size == 0) {
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly))
            written = commitWhole(out, reason);
        else if (reason)
            *reason = out.errorString();
    } else {
        written = rs->BlobToFile(QStringLiteral("document"), path, size, 1048576, reason);
    }
    if (!written) {
        // The old file is still in place, so the write right lent to it above is taken back.
        if (existing.exists())
            QFile::setPermissions(path, kept);
        return false;
    }
    // The new file does not inherit the rights of the one it replaced: a checked-out document must
    // be editable even where a read-only copy lay before.
    QFile::setPermissions(path, OwnerReadWrite);
    return true;
}

// Stores a file as the document of an entry that has none. Contents, link and history row are
// written in one transaction, so a failure at any step leaves no document without an entry.
LibraryResult LibraryStore::addDocument(int entryId, const QString& path)
{
    const std::optional<LibraryEntry> e = entry(entryId);
    if (!e)
        return refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    if (e->isBook || e->hasDocument())
        return refused(LibraryOutcome::NoDocument, QStringLiteral("This library entry cannot take a document."));
    const QFileInfo source(path);
    if (!source.isFile())
        return refused(LibraryOutcome::Unreadable, QStringLiteral("The file '%1' could not be read.").arg(path));

    DBase::Transaction tx(m_db);
    // Documents have ids other than 0, so this opens an empty set whose only use is to take the
    // new record.
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT id, AddedOn, AddedBy FROM RefDocuments WHERE id = 0"));
    rs->AddNew();
    // A file that cannot be opened or read is an answer for the user, not an error of the
    // database; the begun record is dropped before returning.
    if (!rs->FileToBlob(path, QStringLiteral("document"))) {
        rs->CancelUpdate();
        return refused(LibraryOutcome::Unreadable, QStringLiteral("The file '%1' could not be read.").arg(path));
    }
    try {
        rs->Update();
    } catch (const DbError&) {
        // A file that shrank or vanished while it was read is not stored in part.
        if (!QFileInfo(path).isFile())
            return refused(LibraryOutcome::Unreadable, QStringLiteral("The file '%1' could not be read whole.").arg(path));
        throw;
    }
    const int docId = int(rs->newKey());
    const QDateTime now = QDateTime::currentDateTime();
    // The condition on DocID lets only the first of two workstations attach a document. The other
    // changes 0 rows and returns before commit, so its stored contents do not stay behind as a
    // document no entry names.
    const int n = m_db.Execute(QStringLiteral("UPDATE reflib SET DocID = ?, doctitle = ?, AddedOn = ?, AddedBy = ?, "
                                              "LastEdit = ?, LastModBy = ? WHERE id = ? AND COALESCE(DocID, 0) = 0"),
                               {docId, source.fileName(), now, m_access.userId(), now, m_access.userId(), entryId});
    if (n != 1)
        return refused(LibraryOutcome::NoDocument, QStringLiteral("This library entry cannot take a document."));
    logHistory(docId, DocAction::Created, path);
    tx.commit();
    return {};
}

// Writes a copy to read. The order matters: permission and stored contents first, then the target
// path, and history only once the file exists.
LibraryResult LibraryStore::getCopy(int entryId, const QString& path)
{
    LibraryResult refusal;
    const std::optional<LibraryEntry> e = readableDocumentEntry(entryId, DocPermission::View, refusal);
    if (!e)
        return refusal;
    if (const QString problem = copyTargetProblem(path); !problem.isEmpty())
        return refused(LibraryOutcome::Unwritable, problem);
    QString reason;
    if (!SaveDocToFile(e->docId, path, &reason))
        return refused(LibraryOutcome::Unwritable,
                       withReason(QStringLiteral("The copy could not be written to '%1'.").arg(path), reason));
    // Read-only, to tell it from a checked-out file: edits made in a copy have no way back into
    // the library.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    logHistory(e->docId, DocAction::GetCopy, path);
    return {};
}

// Writes a copy into a given folder and returns its full path, or an empty string when there is
// none, with the cause in result if the caller passed one. Unlike getCopy it picks the file name
// itself, leaves the file writable and adds no history row.
QString LibraryStore::tempCopy(int entryId, const QString& folder, LibraryResult* result)
{
    LibraryResult outcome;
    QString written;
    std::optional<LibraryEntry> e = readableDocumentEntry(entryId, DocPermission::View, outcome);
    // No folder (the temporary one could not be made) would put the copy in
    // the working folder, under a relative name the mail program resolves
    // elsewhere.
    if (e && (folder.isEmpty() || QDir::isRelativePath(folder) || !QFileInfo(folder).isDir())) {
        outcome = refused(LibraryOutcome::Unwritable,
                          QStringLiteral("The copy could not be written: there is no folder for it."));
        // Emptying e skips the writing below, so that the refusal still reaches result through the
        // common end.
        e.reset();
    }
    if (e) {
        const QString name = documentFileName(e->docTitle);
        // A copy mailed earlier is read by the mail program when it sends the
        // message, later: another document of the same name, or this one
        // changed since, must not take its place.
        const QDir dir(folder);
        QString path = dir.filePath(name);
        const QFileInfo named(name);
        // Tries numbers from 2 until a name is free: "plan.v2.pdf" becomes "plan.v2 (2).pdf", then
        // "plan.v2 (3).pdf", and "README" becomes "README (2)". Since the name is unused, no
        // existing file is overwritten and copyTargetProblem need not be asked.
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = dir.filePath(QStringLiteral("%1 (%2)%3")
                                    .arg(named.completeBaseName(), QString::number(n),
                                         named.suffix().isEmpty() ? QString() : u'.' + named.suffix()));
        QString reason;
        if (SaveDocToFile(e->docId, path, &reason))
            written = path;
        else
            outcome = refused(LibraryOutcome::Unwritable,
                              withReason(QStringLiteral("The copy could not be written to '%1'.").arg(path), reason));
    }
    if (result)
        *result = outcome;
    return written;
}

// Reserves the entry in the database first and writes the file second, in one transaction. Another
// workstation therefore cannot take the document while the file is being written, and a file that
// cannot be written leaves the entry free, because commit() is not reached.
LibraryResult LibraryStore::checkOut(int entryId, const QString& path)
{
    LibraryResult refusal;
    const std::optional<LibraryEntry> e = readableDocumentEntry(entryId, DocPermission::CheckOut, refusal);
    if (!e)
        return refusal;
    if (const QString problem = copyTargetProblem(path); !problem.isEmpty())
        return refused(LibraryOutcome::Unwritable, problem);

    DBase::Transaction tx(m_db);
    // Taken only while nobody holds it: a second workstation's check-out
    // since the entry was shown is never overwritten.
    const QDateTime now = QDateTime::currentDateTime();
    const int taken = m_db.Execute(
        QStringLiteral("UPDATE reflib SET CheckedOutBy = ?, CheckedOutOn = ?, CheckedOutPath = ?, "
                       "CheckedOutComputerName = ?, LastEdit = ?, LastModBy = ? "
                       "WHERE id = ? AND COALESCE(CheckedOutBy, 0) = 0"),
        {m_access.userId(), now, path, m_computer, now, m_access.userId(), entryId});
    if (taken != 1) {
        // Tells the two causes of an unchanged row apart: a holder such as 5 means someone was
        // faster and is named, while 0 means the row itself is gone, as a missing row also
        // converts to 0.
        const int holder = m_db.scalar(QStringLiteral("SELECT CheckedOutBy FROM reflib WHERE id = ?"), {entryId}).toInt();
        return holder != 0 ? heldBy(holder)
                           : refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    }
    QString reason;
    if (!SaveDocToFile(e->docId, path, &reason))
        return refused(LibraryOutcome::Unwritable,
                       withReason(QStringLiteral("The document could not be written to '%1'.").arg(path), reason));
    try {
        logHistory(e->docId, DocAction::CheckOut, path);
        tx.commit();
    } catch (const DbError&) {
        // The file is written but the check-out did not take hold. Left there, it would look like
        // a document open for editing although the library knows of no holder.
        QFile::remove(path);
        throw;
    }
    return {};
}

// Stores the checked-out file back as the document. With keep the user goes on holding it and the
// file stays; without it the check-out ends and the file is deleted. A refusal returns before
// commit, so stored contents and check-out remain as they were.
LibraryResult LibraryStore::checkIn(int entryId, bool keep, const QString& comment)
{
    LibraryResult refusal;
    // No permission bit is asked for: the holder passed that test at check-out and must be able to
    // return the work even if the permission was withdrawn since.
    const std::optional<LibraryEntry> e = documentEntry(entryId, 0, refusal);
    if (!e)
        return refusal;
    if (e->checkedOutBy != m_access.userId())
        return e->checkedOut() ? heldBy(e->checkedOutBy)
                               : refused(LibraryOutcome::NotCheckedOut, QStringLiteral("This document is not checked out."));
    // The recorded path has meaning only on the computer that made the check-out; here the same
    // path could be a different file.
    if (e->checkedOutComputer != m_computer)
        return refused(LibraryOutcome::OtherComputer,
                       QStringLiteral("This document was checked out on the computer '%1'; check it in there.")
                           .arg(e->checkedOutComputer));
    const QString path = e->checkedOutPath;
    // Prepared once because three places below return it: no file at the path, a failed read, and
    // a file that disappeared during the update.
    const LibraryResult unreadable =
        refused(LibraryOutcome::Unreadable,
                QStringLiteral("The checked-out file '%1' could not be read. Nothing was stored and the document "
                               "stays checked out.")
                    .arg(path));
    if (!QFileInfo(path).isFile())
        return unreadable;
    // The recorded path is a stored value: one naming the office's own
    // database would be read into the library and then deleted.
    if (!officeFileProblem(m_db, path).isEmpty())
        return refused(LibraryOutcome::Unreadable, QStringLiteral("The checked-out file '%1' is the office database or a "
                                                                  "journal of it, never a library document. Nothing was "
                                                                  "stored and the document stays checked out.")
                                                       .arg(path));

    DBase::Transaction tx(m_db);
    auto rs = m_db.OpenRecordset(QStringLiteral("SELECT id FROM RefDocuments WHERE id = ?"), {e->docId});
    if (rs->eof())
        return refused(LibraryOutcome::NoDocument, StoredDocumentGone);
    rs->Edit();
    if (!rs->FileToBlob(path, QStringLiteral("document"))) {
        rs->CancelUpdate();
        return unreadable;
    }
    try {
        rs->Update();
    } catch (const DbError&) {
        // The file is looked for again to find the cause. If it is gone, the user is told so; if
        // it is still there, the error came from the database and is passed on.
        if (!QFileInfo(path).isFile())
            return unreadable;
        throw;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Both statements require that the user still holds the entry. Keeping renews only the time of
    // the check-out, while the other form clears its columns; the two question marks inside
    // Released come first, so the time and user id lead the values.
    const int n = keep ? m_db.Execute(QStringLiteral("UPDATE reflib SET CheckedOutOn = ?, LastEdit = ?, LastModBy = ? "
                                                     "WHERE id = ? AND CheckedOutBy = ?"),
                                      {now, now, m_access.userId(), entryId, m_access.userId()})
                       : m_db.Execute(QStringLiteral("UPDATE reflib SET %1 WHERE id = ? AND CheckedOutBy = ?").arg(Released),
                                      {now, m_access.userId(), entryId, m_access.userId()});
    // Someone released the check-out in the meantime. Leaving here also gives up the new contents
    // written above, so a later holder's document is not replaced.
    if (n != 1)
        return refused(LibraryOutcome::NotCheckedOut, QStringLiteral("This document is no longer checked out to you."));
    logHistory(e->docId, DocAction::CheckIn, path, comment);
    tx.commit();
    // Only after the commit: until then this file is the sole place where the user's edits exist.
    // Should the deletion fail, the check-in still stands.
    if (!keep)
        QFile::remove(path);
    return {};
}

// Ends a check-out without storing anything, so edits in the file are given up. The holder may do
// it, and so may a user with the right to release any check-out. The file is deleted only for the
// holder on the computer of the check-out; in the other cases the result says where it was left.
LibraryResult LibraryStore::release(int entryId)
{
    const std::optional<LibraryEntry> e = entry(entryId);
    if (!e)
        return refused(LibraryOutcome::NotFound, QStringLiteral("This library entry no longer exists."));
    if (!e->checkedOut())
        return refused(LibraryOutcome::NotCheckedOut, QStringLiteral("This document is not checked out."));
    const bool mine = e->checkedOutBy == m_access.userId();
    if (!mine && !m_access.hasRight(Right::ReleaseAnyCheckedOutLibraryDocument))
        return refused(LibraryOutcome::NoPermission,
                       QStringLiteral("You do not have the right to release another user's check-out."));
    // The recorded path names a file only on the computer of the check-out,
    // and only the holder's: anywhere else it may name an unrelated file.
    const bool here = mine && e->checkedOutComputer == m_computer;
    // Nor is the office's own database ever deleted for a path stored with a check-out.
    const bool office = here && !officeFileProblem(m_db, e->checkedOutPath).isEmpty();

    DBase::Transaction tx(m_db);
    // Matches the holder read above, not just any holder: if the document was released and taken
    // by someone else since, that newer check-out is left alone.
    const int n = m_db.Execute(QStringLiteral("UPDATE reflib SET %1 WHERE id = ? AND CheckedOutBy = ?").arg(Released),
                               {QDateTime::currentDateTime(), m_access.userId(), entryId, e->checkedOutBy});
    if (n != 1)
        return refused(LibraryOutcome::NotCheckedOut, QStringLiteral("This check-out has changed meanwhile."));
    logHistory(e->docId, DocAction::Release, e->checkedOutPath);
    if (here && !office) {
        // Deleted before the commit on purpose: if the file is still open and cannot be removed,
        // the method returns and the check-out stays. A file already gone is no obstacle to the
        // release.
        const QFileInfo file(e->checkedOutPath);
        if (file.isFile() && !QFile::remove(e->checkedOutPath))
            return refused(LibraryOutcome::FileInUse,
                           QStringLiteral("This file appears to be still be open.  The file must be closed before it "
                                          "can be released back into the Library"));
    }
    tx.commit();
    // The release is done in this case and the next; DoneWithoutFile only tells the caller that
    // there is a message about the file to show.
    if (office)
        return {LibraryOutcome::DoneWithoutFile, 0,
                QStringLiteral("The check-out was released. Its recorded file '%1' is the office database or a journal "
                               "of it and was not deleted.")
                    .arg(e->checkedOutPath)};
    if (here)
        return {};
    return {LibraryOutcome::DoneWithoutFile, 0,
            QStringLiteral("The check-out was released. Its file lies on %1 and was not deleted.")
                .arg(mine ? QStringLiteral("the computer '%1'").arg(e->checkedOutComputer)
                          : QStringLiteral("%1's computer '%2'")
                                .arg(m_access.employeeName(e->checkedOutBy), e->checkedOutComputer))};
}

// What an employee holds on a document, as a permissions list would show it. It does not use
// GetDocPermissions, which tests the right of the signed-in user: someone with access to all
// documents would see full permissions for everybody.
int LibraryStore::employeePermissions(const LibraryEntry& e, int employeeId) const
{
    return employeeId == e.userId ? DocPermission::All : storedPermissions(e.docId, employeeId);
}

LibraryResult LibraryStore::setPermissions(int entryId, int employeeId, int bits)
{
    LibraryResult refusal;
    const std::optional<LibraryEntry> e = documentEntry(entryId, DocPermission::ChangePermissions, refusal);
    if (!e)
        return refusal;
    // Bits that are no permission are dropped before storing, as storedPermissions does with a
    // default it reads.
    bits &= DocPermission::All;
    DBase::Transaction tx(m_db);
    // Updates first and inserts only when no row was there, so repeated changes do not pile up
    // rows. A stored 0 is kept as a row of its own, since removing it would bring the default
    // back.
    const int n = m_db.Execute(QStringLiteral("UPDATE DocumentPermissions SET Permissions = ? WHERE DocID = ? AND userid = ?"),
                               {bits, e->docId, employeeId});
    if (n == 0)
        m_db.Execute(QStringLiteral("INSERT INTO DocumentPermissions (DocID, userid, Permissions) VALUES (?, ?, ?)"),
                     {e->docId, employeeId, bits});
    tx.commit();
    return {};
}

// Returns the oldest event first, with the id deciding between equal times. An empty list can mean
// a refusal or a document without history; only result tells them apart.
QList<DocHistoryRow> LibraryStore::history(int entryId, LibraryResult* result) const
{
    QList<DocHistoryRow> rows;
    LibraryResult outcome;
    if (const std::optional<LibraryEntry> e = documentEntry(entryId, DocPermission::ViewHistory, outcome)) {
        auto rs = m_db.OpenRecordset(QStringLiteral("SELECT id, userid, action, \"when\", ComputerName, path, comment "
                                                    "FROM DocumentHistory WHERE DocId = ? ORDER BY \"when\", id"),
                                     {e->docId});
        for (; !rs->eof(); rs->MoveNext())
            rows << DocHistoryRow{rs->Cols(QStringLiteral("id")).toInt(), rs->Cols(QStringLiteral("userid")).toInt(),
                                  rs->Cols(QStringLiteral("action")).toString(), rs->Cols(QStringLiteral("when")).toDateTime(),
                                  rs->Cols(QStringLiteral("ComputerName")).toString(),
                                  rs->Cols(QStringLiteral("path")).toString(), rs->Cols(QStringLiteral("comment")).toString()};
    }
    if (result)
        *result = outcome;
    return rows;
}

} // namespace tavrell::projects
