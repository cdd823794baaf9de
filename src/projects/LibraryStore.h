#pragma once

#include "foundation/Rights.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::projects {

/// The bits of what a user may do with a stored library document.
namespace DocPermission {
inline constexpr int View = 1;               ///< "View": take a copy
inline constexpr int CheckOut = 2;           ///< "Check Out"
inline constexpr int ViewHistory = 4;        ///< "View History"
inline constexpr int ChangePermissions = 8;  ///< "Change Permissions"
inline constexpr int All = 15;
/// What a user without a permission row gets when the option holds nothing.
inline constexpr int Default = 7;
} // namespace DocPermission

/// Where the default permission bits of a user are kept ("Options2" value 2)
/// and what a copy does once saved ("Options2" value 3: 0 nothing, 1 open, 2 ask).
inline constexpr int DefaultPermissionsOption = 2;
inline constexpr int CopyOpensOption = 3;
inline constexpr const char* LibraryOptionSection = "Options2";

/// The actions written to a document's history.
namespace DocAction {
inline constexpr const char* Created = "Created";
inline constexpr const char* GetCopy = "Get Copy";
inline constexpr const char* CheckOut = "Check Out";
inline constexpr const char* CheckIn = "Check In";
inline constexpr const char* Release = "Release";
inline constexpr const char* EmailedCopy = "Emailed Copy";
} // namespace DocAction

/// This computer's name as the check-out columns and the history keep it;
/// "" when the system gives none.
QString LocalComputerName();

/// The file name a copy of a stored document takes from its stored name: a
/// name only, any folder part dropped ("document" when none is left), so
/// that no stored text chooses where a copy is written.
QString documentFileName(const QString& docTitle);

/// One row of `reflib`: a book (a folder of the library) or an item, which
/// may carry one stored document. A Null `CheckedOutBy` reads as 0: the
/// document is checked out exactly when `checkedOutBy` is not 0.
struct LibraryEntry {
    int id = 0;
    int parentId = 0;        ///< the item's book; 0 at the top (books always)
    bool isBook = false;
    QString title;
    QString script;          ///< description and comments as rich text
    int userId = 0;          ///< the owner, who has every permission on the document
    int fileId = 0;          ///< the related project
    int docId = 0;           ///< the stored document in `RefDocuments`; 0 none
    QString docTitle;        ///< the stored document's file name
    int checkedOutBy = 0;
    QDateTime checkedOutOn;
    QString checkedOutPath;
    QString checkedOutComputer;

    bool hasDocument() const { return docId != 0; }
    bool checkedOut() const { return checkedOutBy != 0; }
};

/// One row of a document's history.
struct DocHistoryRow {
    int id = 0;
    int userId = 0;
    QString action;
    QDateTime when;
    QString computerName;
    QString path;
    QString comment;
};

/// How a library operation ended. Everything but `Done` and
/// `DoneWithoutFile` leaves the database as it was.
enum class LibraryOutcome {
    Done,
    DoneWithoutFile,   ///< released, but the file lies on another computer and was left alone
    NotFound,          ///< no entry the user may see has the id
    NoDocument,        ///< the entry holds no stored document (or already holds one, for Add Doc)
    NoPermission,      ///< the user's permission bits or rights do not allow it
    HeldByOther,       ///< checked out by `holder` meanwhile
    NotCheckedOut,     ///< nobody holds the document (or not this user, for Check In)
    OtherComputer,     ///< checked out on another computer: its file is not here to read
    Unreadable,        ///< the file could not be read whole; nothing stored
    Unwritable,        ///< the file could not be written; nothing recorded
    FileInUse,         ///< the checked-out file could not be deleted
};

struct LibraryResult {
    LibraryOutcome outcome = LibraryOutcome::Done;
    int holder = 0;     ///< who holds the document, for `HeldByOther`
    QString message;    ///< what to tell the user when it did not end `Done`
    bool ok() const { return outcome == LibraryOutcome::Done || outcome == LibraryOutcome::DoneWithoutFile; }
};

/// What happens to a book's entries when the book is deleted.
enum class BookEntries { Delete, MoveToTop };

/// The document library as plain operations on its four tables, for the
/// library window and the projects view's library tab alike. Each
/// operation checks the user's permission bits or rights itself, whatever
/// the caller's buttons show; each that writes several rows does so in one
/// transaction. Rows of `RefDocuments`, `DocumentPermissions` and
/// `DocumentHistory` are never deleted: a document outlives its entry.
///
/// Paths read from the database are never trusted: a checked-out file is
/// read or deleted only by the user who checked it out, on the computer it
/// was checked out on. Files written hold office data and are owner-only.
///
/// Database errors reach the caller as `DbError`, with nothing written.
class LibraryStore {
public:
    /// `defaultBits` is the current user's "Options2" value 2
    /// (`DocPermission::Default` when missing): what others without a
    /// permission row get on the documents this user adds.
    LibraryStore(DBase& db, const shell::RecordAccess& access, int defaultBits = DocPermission::Default,
                 QString computerName = LocalComputerName());

    const QString& computerName() const { return m_computer; }
    DBase& db() const { return m_db; }
    /// The logged-on user, the user's rights and the names of employees.
    int userId() const;
    bool hasRight(Right right) const;
    QString employeeName(int id) const;

    /// The permission bits of `userId` on document `docId` of an entry owned
    /// by `ownerId`: 15 for the owner and for a current user with right 82,
    /// else the user's permission row, else the default bits of the user
    /// who added the document (never the viewer's own default, which the
    /// viewer may set to anything).
    int GetDocPermissions(int docId, int userId, int ownerId) const;
    /// The current user's bits on the entry's document; 0 for an entry without one.
    int permissions(const LibraryEntry& entry) const;
    /// Whether the current user may change the entry's owner and delete it:
    /// its owner, or a holder of right 82.
    bool managesEntry(const LibraryEntry& entry) const;

    /// The entries the user may see (owner 0 or a visible owner), books
    /// first, each group by title, read in one query; an item whose book
    /// is not among them is left out.
    QList<LibraryEntry> entries() const;
    /// The visible entries with a document related to project `fileId`.
    QList<LibraryEntry> projectEntries(int fileId) const;
    /// The entry as the database holds it now, when the user may see it.
    std::optional<LibraryEntry> entry(int id) const;
    /// A cursor on the entry's whole row (its audit columns, owner and
    /// check-out), for the record properties; null when the user may not see it.
    std::unique_ptr<RecSet> entryRow(int id) const;
    /// The visible entry holding document `docId`.
    std::optional<LibraryEntry> entryOfDocument(int docId) const;
    /// Whether book `bookId` holds entries the user may see, as the database
    /// holds them now (another workstation may have filed one since).
    bool hasEntries(int bookId) const;

    /// Adds a book (at the top) or an item (in `bookId`, 0 the top) owned
    /// by the current user: "New Book" or "New Script". Returns its id, or
    /// 0 with nothing added when the book is gone (or no longer visible).
    int addEntry(bool isBook, int bookId);
    /// Writes the title, description and owner of the entry; for an entry
    /// with a document also its document name and, when not 0, its project.
    /// A changed owner is refused, with nothing written, unless the user
    /// `managesEntry`.
    LibraryResult saveEntry(const LibraryEntry& entry);
    /// Deletes the entry with its stored document, the document's
    /// permissions and history; a book's visible entries are deleted with it
    /// (the same way) or moved to the top, in the same transaction. Refused,
    /// with nothing changed, unless the user `managesEntry` every entry to
    /// delete and none of them is checked out.
    LibraryResult removeEntry(int id, BookEntries children);
    /// Moves an item into book `bookId` (0: the top). Books never move.
    LibraryResult moveItem(int itemId, int bookId);

    /// Stores the file at `path` as the entry's first document, named by
    /// the file's name, with its "Created" history row.
    LibraryResult addDocument(int entryId, const QString& path);
    /// Writes a read-only copy of the entry's document to `path` ("View")
    /// with its "Get Copy" history row.
    LibraryResult getCopy(int entryId, const QString& path);
    /// Writes the document to a file named after it in `folder` (a folder
    /// the caller owns; "name (2).ext" when that name is taken), owner-only;
    /// returns its path or empty. No history:
    /// the caller writes what it did with the copy ("View" needed).
    QString tempCopy(int entryId, const QString& folder, LibraryResult* result = nullptr);
    /// Checks the document out to `path` ("Check Out"): taken only when
    /// nobody holds it, then written there, writable by its owner only.
    LibraryResult checkOut(int entryId, const QString& path);
    /// Stores the checked-out file back; `keep` keeps the check-out (its
    /// moment renewed), else the file is deleted afterwards. Only the holder,
    /// on the computer of the check-out; a file that cannot be read whole
    /// stores nothing and keeps the check-out.
    LibraryResult checkIn(int entryId, bool keep, const QString& comment);
    /// Ends a check-out without storing: the holder's own (its file deleted
    /// when it lies on this computer), or anyone's with right 83.
    LibraryResult release(int entryId);

    /// The bits of `employeeId` as the permissions dialog shows them.
    int employeePermissions(const LibraryEntry& entry, int employeeId) const;
    /// Writes `employeeId`'s bits on the entry's document ("Change
    /// Permissions"), keeping one row per document and employee.
    LibraryResult setPermissions(int entryId, int employeeId, int bits);
    /// The document's history, oldest first ("View History").
    QList<DocHistoryRow> history(int entryId, LibraryResult* result = nullptr) const;

    /// Writes one history row: a user of -1 is the current user, a null moment now.
    void LogDocHistory(int docId, const QString& action, int userId, const QDateTime& when, const QString& path,
                       const QString& comment, const QString& computerName);
    /// Writes stored document `docId` to `path`, replacing a file there
    /// (read-only ones too) only once the new one is whole; false when the
    /// document is missing or the file cannot be written, with no partial
    /// file left, a file that was there as it was, and the system's reason in
    /// `reason` (when given). An empty document gives an empty file.
    bool SaveDocToFile(int docId, const QString& path, QString* reason = nullptr);

private:
    LibraryResult refused(LibraryOutcome outcome, const QString& message) const;
    /// The visible entry with a document on which the user holds `bit` (0: any);
    /// nullopt with `refusal` set otherwise.
    std::optional<LibraryEntry> documentEntry(int entryId, int bit, LibraryResult& refusal) const;
    /// `documentEntry` for a command that writes the stored document out:
    /// also refused when the stored row the entry names is gone.
    std::optional<LibraryEntry> readableDocumentEntry(int entryId, int bit, LibraryResult& refusal) const;
    static QString permissionMessage(int bit);
    /// The user's permission row, else the default bits of the document's adder.
    int storedPermissions(int docId, int userId) const;
    /// Why the entry may not be deleted, or empty.
    QString deleteRefusal(const LibraryEntry& entry) const;
    LibraryResult heldBy(int holder) const;
    /// Why no document may be written to `path`: it is the file of a document
    /// checked out on this computer, whose edits are not stored yet. Empty otherwise.
    QString checkedOutFileProblem(const QString& path) const;
    /// Why a copy of a document may not be written to `path` (a file of the
    /// office database, or a checked-out file); empty otherwise.
    QString copyTargetProblem(const QString& path) const;
    void logHistory(int docId, const char* action, const QString& path, const QString& comment = {});
    QString entrySql(const QString& where) const;

    DBase& m_db;
    const shell::RecordAccess& m_access;
    int m_defaultBits;
    QString m_computer;
};

} // namespace tavrell::projects
