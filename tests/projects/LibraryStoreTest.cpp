// The document library as plain operations: the permission rule, the
// visible tree, storing and getting back documents, check-out, check-in,
// release and the history, on both engines with files in a temporary folder.

#include "ProjectsTestSupport.h"
#include "projects/LibraryStore.h"
#include "support/FullDisk.h"
#include "support/OfficeFileSpellings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

// Fills `size` bytes with a pattern that differs from one 32768-byte piece to the next. i * 7
// alone repeats after 256 bytes, which divides 32768, so all pieces would look alike; adding i /
// 32768 shifts each piece by one. Byte 0 is 0, while byte 32768 is (229376 + 1) & 0xff = 1. A
// piece that is lost, repeated or out of order therefore shows up in a comparison.
QByteArray bytesOf(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 32768) & 0xff);
    return b;
}

// The fixture acts as user 5 on the computer DESK-A. Tests work through `store`, then check the
// result behind its back: the file on disk with readFile, and the tables with the SQL helpers
// below. Other users, rights and computers are played by further LibraryStore objects built on the
// same office, since a store is tied to one access, one set of default bits and one computer name.
class LibraryStoreTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The computer name matters: a check-out records it, and check-in, release and the
        // protection of checked-out files all compare against it.
        store = std::make_unique<LibraryStore>(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    }
    // A file that cannot be opened gives a marker instead of no bytes; otherwise a missing file
    // would pass for a correctly copied empty document.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    /// An item of user `owner` holding a document of `bytes`; returns the entry id.
    int itemWithDocument(const QByteArray& bytes, int owner = 5, const QString& name = QStringLiteral("plan.txt"))
    {
        // The entry and its document go in through the store as user 5, and the owner is then set
        // by SQL, so a test can have any owner, 0 for a shared entry included, without passing the
        // store's own rule on changing owners. Only reflib.userid changes; who added the document
        // stays as it was recorded.
        const int id = store->addEntry(false, 0);
        const LibraryResult added = store->addDocument(id, writeFile(name, bytes));
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        // The caller goes on even when the document was not stored.
        EXPECT_TRUE(added.ok()) << added.message.toStdString();
        db().Execute("UPDATE reflib SET userid = ? WHERE id = ?", {owner, id});
        return id;
    }
    // Entry and document have separate ids; permissions, history and content hang on the
    // document's. The way to it leads through the reflib row, so a test that deletes the entry
    // must fetch the document id first.
    int docOf(int entryId) { return db().scalar("SELECT DocID FROM reflib WHERE id = ?", {entryId}).toInt(); }
    QByteArray storedBytes(int entryId)
    {
        // Reads the column directly, so a check on the content does not depend on getCopy being
        // right.
        return db().scalar("SELECT document FROM RefDocuments WHERE id = ?", {docOf(entryId)}).toByteArray();
    }
    QStringList actions(int entryId)
    {
        QStringList a;
        // Ordered by id, so that the list can be compared with the expected sequence of operations
        // and not just with their set.
        db().readRows("SELECT action FROM DocumentHistory WHERE DocId = ? ORDER BY id", {docOf(entryId)},
                      [&](QSqlQuery& q) { while (q.next()) a << q.value(0).toString(); });
        return a;
    }
    // Grants `bits` on the entry's document by a plain INSERT, which does not look for an earlier
    // row of the same user. Clear the table before permitting the same pair again. The bits add
    // up: 1 view and copy, 2 check out, 4 history, 8 change permissions, so 15 is everything and 7
    // everything but the last.
    void permit(int entryId, int user, int bits)
    {
        db().Execute("INSERT INTO DocumentPermissions (DocID, userid, Permissions) VALUES (?, ?, ?)",
                     {docOf(entryId), user, bits});
    }

    // Declared before `store`, so it is destroyed after it.
    LibraryAccess carla{5};
    std::unique_ptr<LibraryStore> store;
};
TAVRELL_BOTH_ENGINES(LibraryStoreTest);

// The rules are tried in order: owner or right 82 gives 15, then the user's row, then the default.
// Each case is built so that a later rule would give another number, which shows which one
// decided.
TEST_P(LibraryStoreTest, ThePermissionRuleGivesOwnerAndRight82AllElseTheRowElseTheDefault)
{
    const int entry = itemWithDocument("x", 9);
    const int doc = docOf(entry);
    permit(entry, 6, 1);
    // The owner gets a row of 1 as well: if rows were looked at before ownership, the first case
    // would come out as 1 instead of 15.
    permit(entry, 9, 1);
    const struct {
        const char* name;
        int user;
        bool right82;
        int defaultBits;
        int expected;
    } cases[] = {
        {"owner despite a row saying less", 9, false, 7, 15},
        {"right 82 on another's document", 5, true, 7, 15},
        {"a permission row", 6, false, 7, 1},
        {"no row: the option's value", 5, false, 3, 3},
        {"no row, no option: 7", 5, false, DocPermission::Default, 7},
    };
    for (const auto& c : cases) {
        LibraryAccess access(c.user);
        if (c.right82)
            access.rights << rightIndex(Right::AccessAllLibraryDocuments);
        // The default bits given here count in the cases without a row because user 5 is also the
        // one who added the document. For a document added by somebody else the adder's option
        // decides, which has a test of its own further down.
        const LibraryStore s(db(), access, c.defaultBits, QStringLiteral("DESK-A"));
        // The last argument is the owner of the entry, here 9, which is what makes the first case
        // the owner's.
        EXPECT_EQ(s.GetDocPermissions(doc, c.user, 9), c.expected) << c.name;
    }
}

// The rows are written by SQL to get owners and parents freely. The viewer is user 5: entries of
// owner 0 are shared, user 6's item is expected to show, and user 9's entries are not.
TEST_P(LibraryStoreTest, TheTreeHoldsVisibleEntriesBooksFirstAndNoItemOfAHiddenBook)
{
    const auto row = [&](bool book, int parent, const char* title, int owner) {
        return int(db().insertReturningKey("INSERT INTO reflib (IsBook, ParentID, title, userid, DocID) VALUES (?, ?, ?, ?, 0)",
                                           {book, parent, QString::fromLatin1(title), owner}));
    };
    const int shared = row(true, 0, "Shared book", 0);
    const int hidden = row(true, 0, "Hidden book", 9);
    row(false, shared, "B item", 5);
    // Belongs to the viewer and would be visible by itself; it has to stay out because its book is
    // hidden, or the tree would hold an item whose parent is not there.
    row(false, hidden, "In hidden book", 5);
    row(false, 0, "A loose item", 6);
    row(false, 0, "Other's item", 9);
    row(true, 0, "Mine", 5);
    QStringList seen;
    for (const LibraryEntry& e : store->entries())
        seen << e.title;
    // Books come before items, and each group is sorted by title without regard to the parent: "A
    // loose item" lies at the top and still precedes "B item", which is inside the shared book.
    EXPECT_EQ(seen, (QStringList{"Mine", "Shared book", "A loose item", "B item"})) << seen.join(", ").toStdString();
}

TEST_P(LibraryStoreTest, DocumentsOfEverySizeComeBackWholeAsReadOnlyCopies)
{
    // The sizes sit on the edges where reading or writing in pieces goes wrong: nothing at all,
    // exactly one or two pieces of 32768, and 1048576 (32 pieces) with one byte more, which leaves
    // a last piece of a single byte.
    const struct {
        const char* name;
        qint64 size;
    } cases[] = {{"empty", 0},         {"one byte", 1},           {"one piece", 32768},     {"two pieces", 65536},
                 {"at the threshold", 1048576}, {"past the threshold", 1048577}};
    for (const auto& c : cases) {
        const QByteArray bytes = bytesOf(c.size);
        const int entry = itemWithDocument(bytes, 5, QStringLiteral("doc %1.bin").arg(c.size));
        const QString copy = tempPath(QStringLiteral("copy %1.bin").arg(c.size));
        // An earlier copy is already there, and read-only as getCopy leaves its copies, so taking
        // a copy again must replace a file that cannot simply be opened for writing.
        writeFile(QFileInfo(copy).fileName(), "old");
        QFile::setPermissions(copy, QFileDevice::ReadOwner);
        const LibraryResult got = store->getCopy(entry, copy);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.message.toStdString();
        EXPECT_EQ(readFile(copy).size(), c.size) << c.name;
        EXPECT_TRUE(readFile(copy) == bytes) << c.name;
        // None of the three permissions may be left: the copy is read-only for its owner, since
        // edits in it would never come back to the library, and closed to other accounts on the
        // computer.
        EXPECT_EQ(QFile::permissions(copy) & (QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions()) << c.name;
        EXPECT_EQ(store->entry(entry)->docTitle, QStringLiteral("doc %1.bin").arg(c.size)) << c.name;
        // Taking a copy is recorded too, after the entry made when the document was added.
        EXPECT_EQ(actions(entry), (QStringList{"Created", "Get Copy"})) << c.name;
    }
}

TEST_P(LibraryStoreTest, NoCopyOrCheckOutIsWrittenOverTheOfficeDatabase)
{
    if (db().settings().engine != Engine::SQLite)
        GTEST_SKIP() << "a server office is no file a document could be written over";
    const int entry = itemWithDocument("plan text");
    const QString office = db().settings().path;
    const QByteArray head = test::fileHead(office);
    // Makes sure the head was really read. Without this, two failed reads would compare equal
    // below and the test would pass with a damaged office.
    ASSERT_TRUE(head.startsWith("SQLite format 3"));
    const QFileInfo officeFile(office);

    // The office is named in several spellings, because comparing the path text alone would let
    // another way of writing the same file through. The `part` of each spelling is what the
    // refusal must mention.
    for (const OfficeFileSpelling& c : officeFileSpellings(office, QFileInfo(tempPath(QStringLiteral("x"))).absoluteDir())) {
        for (const bool checkOut : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (checkOut ? " (check out)" : " (copy)"));
            const LibraryResult r = checkOut ? store->checkOut(entry, c.path) : store->getCopy(entry, c.path);
            EXPECT_EQ(r.outcome, LibraryOutcome::Unwritable);
            EXPECT_TRUE(r.message.contains(QLatin1String(c.part))) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains(QStringLiteral("would destroy the office"))) << r.message.toStdString();
            // The same entry serves all the passes, so these checks also show that no earlier
            // refusal left a check-out or a history row behind.
            EXPECT_EQ(fileHead(office), head);
            EXPECT_FALSE(store->entry(entry)->checkedOut());
            EXPECT_EQ(actions(entry), (QStringList{"Created"}));
        }
    }
    // Beside the office is any other file's place.
    const QString beside = officeFile.absoluteDir().filePath(QStringLiteral("plan copy.txt"));
    // The refusal is about the file, not its folder: a new name in the office's own folder is
    // accepted.
    ASSERT_TRUE(store->getCopy(entry, beside).ok());
    EXPECT_EQ(readFile(beside), "plan text");
    // The copy was written read-only, and some platforms refuse to delete such a file, so write
    // permission is given back before the clean-up.
    QFile::setPermissions(beside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(beside);
}

// The path of a check-out is a stored value: a row naming the office's own
// database (or its log) as the holder's file on this computer made Check In
// read the office into the library and delete it, and Release delete it.
TEST_P(LibraryStoreTest, NoCheckInOrReleaseReadsOrDeletesTheOfficeDatabaseNamedByTheStoredPath)
{
    if (db().settings().engine != Engine::SQLite)
        GTEST_SKIP() << "a server office is no file a check-out could name";
    const QString office = db().settings().path;
    const QByteArray head = test::fileHead(office);
    ASSERT_TRUE(head.startsWith("SQLite format 3"));
    int named = 0;
    for (const OfficeFileSpelling& c : officeFileSpellings(office, QFileInfo(tempPath(QStringLiteral("x"))).absoluteDir())) {
        // A spelling may name a file that does not exist at the moment. Check-in would then fail
        // simply for want of a file and prove nothing, so such a spelling is passed over and not
        // counted.
        if (!QFileInfo(c.path).isFile())
            continue;
        SCOPED_TRACE(c.name);
        ++named;
        const int entry = itemWithDocument("plan text");
        // The check-out is a real one to a harmless path, and only the stored path is changed
        // afterwards; checkOut itself would refuse the office as its target.
        const QString held = tempPath(QStringLiteral("held.txt"));
        ASSERT_TRUE(store->checkOut(entry, held).ok());
        db().Execute("UPDATE reflib SET CheckedOutPath = ? WHERE id = ?", {c.path, entry});

        const LibraryResult in = store->checkIn(entry, false, {});
        // A refused check-in changes nothing: the stored content is the old one and the check-out
        // goes on, so the holder can still release the document.
        EXPECT_EQ(in.outcome, LibraryOutcome::Unreadable) << in.message.toStdString();
        EXPECT_TRUE(in.message.contains("is the office database")) << in.message.toStdString();
        EXPECT_TRUE(QFileInfo(c.path).isFile());
        EXPECT_EQ(fileHead(office), head);
        EXPECT_EQ(storedBytes(entry), "plan text");
        EXPECT_TRUE(store->entry(entry)->checkedOut()) << "the document stays checked out";

        const LibraryResult released = store->release(entry);
        // Release does end the check-out, or the entry would be stuck for good with a path that
        // can never be read. DoneWithoutFile tells that the file was left alone.
        EXPECT_EQ(released.outcome, LibraryOutcome::DoneWithoutFile) << released.message.toStdString();
        EXPECT_TRUE(released.message.contains("was not deleted")) << released.message.toStdString();
        EXPECT_TRUE(QFileInfo(c.path).isFile());
        EXPECT_EQ(fileHead(office), head);
        EXPECT_FALSE(store->entry(entry)->checkedOut());
        // Release went by the changed path and so never touched this file. It is removed here so
        // that the next pass can check out to the same name.
        QFile::remove(held);
    }
    // Guards the loop itself: if nearly all spellings had been passed over, the test would be
    // green without having tried anything.
    EXPECT_GE(named, 3);
    // Each counted pass added exactly one entry, so the number of rows must equal `named`. A
    // database that had been deleted and made anew would not hold them.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reflib").toInt(), named) << "the office is still the one open";
}

// A copy taken again over the one taken before, onto a disk that is full:
// the old copy was deleted before the new one was written, so the user was
// left with neither, and the message gave no reason.
TEST_P(LibraryStoreTest, ACopyOrCheckOutThatCannotBeWrittenLeavesTheFileThereAsItWasAndSaysWhy)
{
    // 200000 bytes against a limit of 100000 below, so the writing starts well and fails midway,
    // when a partly written file already exists.
    const int entry = itemWithDocument(bytesOf(200000));
    for (const bool checkOut : {false, true}) {
        SCOPED_TRACE(checkOut ? "check out" : "copy");
        const QString path = tempPath(checkOut ? QStringLiteral("out.bin") : QStringLiteral("copy.bin"));
        writeFile(QFileInfo(path).fileName(), "last week's copy");
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        LibraryResult r;
        {
            // Stands in for the full disk. The inner block ends it right after the operation,
            // before the checks.
            test::FileSizeLimit disk(100000);
            r = checkOut ? store->checkOut(entry, path) : store->getCopy(entry, path);
        }
        EXPECT_EQ(r.outcome, LibraryOutcome::Unwritable);
        // The system's own text for the error must reach the user, so that the message gives the
        // reason and not just the failure.
        EXPECT_TRUE(r.message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.message.toStdString();
        EXPECT_EQ(readFile(path), "last week's copy");
        // The old copy must keep its read-only state as well as its content; lifting the
        // protection before a write that then fails would show here.
        EXPECT_EQ(QFile::permissions(path) & QFileDevice::WriteOwner, QFileDevice::Permissions());
        EXPECT_FALSE(store->entry(entry)->checkedOut());
        EXPECT_EQ(actions(entry), (QStringList{"Created"}));
        // Looks for leftovers named after the target with something appended, such as
        // "copy.bin.abc". The target itself ends in ".bin" and does not match, and hidden files
        // are listed too.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(".bin.").size(), 0)
            << "no temporary file left beside it";
    }
}

TEST_P(LibraryStoreTest, TwoWorkstationsCannotBothCheckOutOneDocument)
{
    const int entry = itemWithDocument("shared text");
    // User 6 is granted 7, which includes the check-out bit, so the refusal below can come only
    // from the document being held and not from a lack of permission.
    permit(entry, 6, DocPermission::Default);
    LibraryAccess otto(6);
    LibraryStore other(second(), otto, DocPermission::Default, QStringLiteral("DESK-B"));
    // Both have shown the entry as available.
    ASSERT_FALSE(store->entry(entry)->checkedOut());
    // Both stores have now seen the entry as free. checkOut must therefore test the state when it
    // takes the document and not trust what was shown before; otherwise the later one would
    // overwrite the first holder.
    ASSERT_FALSE(other.entry(entry)->checkedOut());

    const QString mine = tempPath("mine.txt");
    const QString theirs = tempPath("theirs.txt");
    ASSERT_TRUE(store->checkOut(entry, mine).ok());
    const LibraryResult second = other.checkOut(entry, theirs);
    EXPECT_EQ(second.outcome, LibraryOutcome::HeldByOther);
    EXPECT_EQ(second.holder, 5);
    EXPECT_TRUE(second.message.contains("User 5")) << second.message.toStdString();
    // The loser gets no file at all. An editable file without a check-out behind it could never be
    // checked in.
    EXPECT_FALSE(QFile::exists(theirs));
    const LibraryEntry now = *store->entry(entry);
    EXPECT_EQ(now.checkedOutBy, 5);
    EXPECT_EQ(now.checkedOutPath, mine);
    EXPECT_EQ(now.checkedOutComputer, "DESK-A");
    EXPECT_EQ(readFile(mine), "shared text");
    // Unlike the read-only file of getCopy, a checked-out file is there to be edited, so its owner
    // may write to it; other accounts still may not read it.
    EXPECT_TRUE(QFile::permissions(mine) & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFile::permissions(mine) & QFileDevice::ReadOther);
    EXPECT_EQ(actions(entry), (QStringList{"Created", "Check Out"}));
}

// With `keep` the new content is stored and the user goes on editing the same file; without it the
// check-out ends, its path is cleared and the file is deleted, as the library now holds the
// content.
TEST_P(LibraryStoreTest, CheckInStoresTheFileAndKeepsOrEndsTheCheckOut)
{
    for (const bool keep : {true, false}) {
        const int entry = itemWithDocument("first");
        const QString path = tempPath(QStringLiteral("out %1.txt").arg(keep));
        ASSERT_TRUE(store->checkOut(entry, path).ok());
        writeFile(QFileInfo(path).fileName(), "second, edited");
        // Both kinds of quotes must come back unchanged from the history, which fails if the
        // comment is ever pasted into the SQL text instead of being bound.
        const QString comment = QStringLiteral("it's \"done\"");
        const LibraryResult in = store->checkIn(entry, keep, comment);
        ASSERT_TRUE(in.ok()) << in.message.toStdString();
        EXPECT_EQ(storedBytes(entry), "second, edited") << keep;
        EXPECT_EQ(QFile::exists(path), keep);
        const LibraryEntry now = *store->entry(entry);
        EXPECT_EQ(now.checkedOut(), keep);
        EXPECT_EQ(now.checkedOutPath, keep ? path : QString("")) << keep;
        EXPECT_EQ(store->history(entry).last().comment, comment);
        EXPECT_EQ(store->history(entry).last().computerName, "DESK-A");
    }
}

// The file has to be read completely before anything is stored. If a failed read counted as an
// empty file, the check-in would replace the document with nothing and end the check-out.
TEST_P(LibraryStoreTest, CheckInOfAFileThatCannotBeReadStoresNothingAndKeepsTheCheckOut)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> spoil;
    } cases[] = {
        {"vanished", [](const QString& p) { QFile::remove(p); }},
        {"a folder in its place", [](const QString& p) { QFile::remove(p); QDir().mkpath(p); }},
    };
    for (const auto& c : cases) {
        const int entry = itemWithDocument("kept whole");
        const QString path = tempPath(QStringLiteral("gone %1").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(store->checkOut(entry, path).ok()) << c.name;
        // Spoiled only after the check-out has succeeded, so the entry is properly held and the
        // file is the one thing wrong.
        c.spoil(path);
        const LibraryResult in = store->checkIn(entry, false, "x");
        EXPECT_EQ(in.outcome, LibraryOutcome::Unreadable) << c.name;
        EXPECT_EQ(storedBytes(entry), "kept whole") << c.name;
        EXPECT_EQ(store->entry(entry)->checkedOutBy, 5) << c.name;
        EXPECT_EQ(actions(entry), (QStringList{"Created", "Check Out"})) << c.name;
    }
}

// The stored path means something only to the user and on the computer that made the check-out.
// The same path elsewhere may be another file, so both stores must refuse although a file is there
// and readable in this test.
TEST_P(LibraryStoreTest, OnlyTheHolderOnTheComputerOfTheCheckOutReadsItsFile)
{
    const int entry = itemWithDocument("original");
    const QString path = tempPath("held.txt");
    ASSERT_TRUE(store->checkOut(entry, path).ok());
    writeFile("held.txt", "private edits");
    LibraryStore elsewhere(db(), carla, DocPermission::Default, QStringLiteral("DESK-B"));
    // Same user, other computer: the computer is what differs, and the outcome says so.
    EXPECT_EQ(elsewhere.checkIn(entry, false, {}).outcome, LibraryOutcome::OtherComputer);
    LibraryAccess otto(6);
    LibraryStore other(second(), otto, DocPermission::Default, QStringLiteral("DESK-A"));
    // Same computer, other user: now the holder is what counts.
    EXPECT_EQ(other.checkIn(entry, false, {}).outcome, LibraryOutcome::HeldByOther);
    // The file holds "private edits" by now, so the old content shows that neither attempt stored
    // it.
    EXPECT_EQ(storedBytes(entry), "original");
    EXPECT_TRUE(QFile::exists(path));
}

// Ending the check-out and deleting the file are decided separately. The holder or a user with
// right 83 may end it, but the file goes only when the holder releases on the computer of the
// check-out. In the other permitted cases DoneWithoutFile reports that a file with possible edits
// was left where it is.
TEST_P(LibraryStoreTest, ReleaseDeletesOnlyTheHoldersOwnFileOnItsComputer)
{
    const struct {
        const char* name;
        int user;
        bool right83;
        const char* computer;
        LibraryOutcome expected;
        bool fileKept;
        bool released;
    } cases[] = {
        {"the holder here", 5, false, "DESK-A", LibraryOutcome::Done, false, true},
        {"the holder on another computer", 5, false, "DESK-B", LibraryOutcome::DoneWithoutFile, true, true},
        {"another user with right 83", 6, true, "DESK-A", LibraryOutcome::DoneWithoutFile, true, true},
        {"another user without it", 6, false, "DESK-A", LibraryOutcome::NoPermission, true, false},
    };
    for (const auto& c : cases) {
        const int entry = itemWithDocument("doc");
        const QString path = tempPath(QStringLiteral("rel %1.txt").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(store->checkOut(entry, path).ok()) << c.name;
        LibraryAccess access(c.user);
        if (c.right83)
            access.rights << rightIndex(Right::ReleaseAnyCheckedOutLibraryDocument);
        LibraryStore s(db(), access, DocPermission::Default, QString::fromLatin1(c.computer));
        const LibraryResult r = s.release(entry);
        EXPECT_EQ(r.outcome, c.expected) << c.name << ": " << r.message.toStdString();
        EXPECT_EQ(QFile::exists(path), c.fileKept) << c.name;
        // Asked through the holder's store, so that the state comes from the database and not from
        // the store that did the release.
        EXPECT_EQ(!store->entry(entry)->checkedOut(), c.released) << c.name;
        EXPECT_EQ(actions(entry).contains("Release"), c.released) << c.name;
        EXPECT_EQ(storedBytes(entry), "doc") << c.name;
    }
}

// Each case takes one bit away from 15 and runs the operation that needs it. For checking out that
// is 15 - 2 = 13: all else is allowed, so the refusal must come from that very bit. User 6 neither
// owns the entry nor has any right that would override the row.
TEST_P(LibraryStoreTest, EachOperationChecksItsBitWhateverTheButtonsShow)
{
    const int entry = itemWithDocument("secret", 5);
    LibraryAccess otto(6);
    LibraryStore s(db(), otto, DocPermission::Default, QStringLiteral("DESK-A"));
    const struct {
        const char* name;
        int bits;
        // history and tempCopy return their data, so they hand their outcome out through a
        // LibraryResult pointer; the functions bring all operations to one form.
        std::function<LibraryOutcome()> run;
    } cases[] = {
        {"Check Out without bit 2", DocPermission::All & ~DocPermission::CheckOut,
         [&] { return s.checkOut(entry, tempPath("co.txt")).outcome; }},
        {"Get Copy without bit 1", DocPermission::All & ~DocPermission::View,
         [&] { return s.getCopy(entry, tempPath("gc.txt")).outcome; }},
        {"History without bit 4", DocPermission::All & ~DocPermission::ViewHistory,
         [&] { LibraryResult r; s.history(entry, &r); return r.outcome; }},
        {"Permissions without bit 8", DocPermission::All & ~DocPermission::ChangePermissions,
         [&] { return s.setPermissions(entry, 6, 15).outcome; }},
        {"a temporary copy without bit 1", DocPermission::All & ~DocPermission::View,
         [&] { LibraryResult r; s.tempCopy(entry, tempPath(""), &r); return r.outcome; }},
    };
    for (const auto& c : cases) {
        // Only the row of the current case may count; one left from the case before could still
        // grant the bit that is missing now.
        db().Execute("DELETE FROM DocumentPermissions");
        permit(entry, 6, c.bits);
        EXPECT_EQ(c.run(), LibraryOutcome::NoPermission) << c.name;
    }
    EXPECT_FALSE(QFile::exists(tempPath("co.txt")));
    EXPECT_FALSE(QFile::exists(tempPath("gc.txt")));
    EXPECT_FALSE(store->entry(entry)->checkedOut());
    EXPECT_EQ(actions(entry), QStringList{"Created"});
    // The setPermissions case tried to give its own user 15. The rows the test writes itself lack
    // one bit each, so a 15 could come only from that refused call.
    EXPECT_EQ(count("DocumentPermissions", "Permissions = 15"), 0) << "no refused change was written";
}

// Setting permissions again replaces the earlier value: 1 and then 5 leaves a single row with 5,
// not two rows and not a combination.
TEST_P(LibraryStoreTest, PermissionsKeepOneRowPerDocumentAndEmployee)
{
    const int entry = itemWithDocument("doc");
    ASSERT_TRUE(store->setPermissions(entry, 6, 1).ok());
    ASSERT_TRUE(store->setPermissions(entry, 6, 5).ok());
    EXPECT_EQ(count("DocumentPermissions", "userid = 6"), 1);
    const LibraryEntry e = *store->entry(entry);
    EXPECT_EQ(store->employeePermissions(e, 6), 5);
    EXPECT_EQ(store->employeePermissions(e, 5), 15);   // the owner
    EXPECT_EQ(store->employeePermissions(e, 7), 7);    // the default
}

TEST_P(LibraryStoreTest, DeletingABookDeletesItsEntriesWithTheirDocumentsOrMovesThem)
{
    for (const BookEntries children : {BookEntries::Delete, BookEntries::MoveToTop}) {
        // Each pass starts with an empty tree. The documents of the pass before may remain, which
        // is why the checks below count by id.
        db().Execute("DELETE FROM reflib");
        const int book = store->addEntry(true, 0);
        const int item = itemWithDocument("doc");
        ASSERT_TRUE(store->moveItem(item, book).ok());
        const int doc = docOf(item);
        // Belongs to user 9 and lies in the book of user 5, who cannot see it. Deleting the book
        // must not destroy it, nor leave it pointing to a parent that is gone, so it moves to the
        // top in both passes.
        const int hidden = int(db().insertReturningKey(
            "INSERT INTO reflib (IsBook, ParentID, title, userid, DocID) VALUES (?, ?, 'theirs', 9, 0)", {false, book}));
        ASSERT_TRUE(store->removeEntry(book, children).ok());
        const bool deleted = children == BookEntries::Delete;
        EXPECT_EQ(count("reflib", "id = ?", {book}), 0);
        EXPECT_EQ(count("reflib", "id = ? AND ParentID = 0", {item}), deleted ? 0 : 1);
        EXPECT_EQ(count("reflib", "id = ? AND ParentID = 0", {hidden}), 1) << "another's entry is only moved";
        // Content and history share the fate of the entry: gone with it when it is deleted,
        // untouched when it is only moved.
        EXPECT_EQ(count("RefDocuments", "id = ?", {doc}), deleted ? 0 : 1);
        EXPECT_EQ(count("DocumentHistory", "DocId = ?", {doc}), deleted ? 0 : 1);
    }
}

TEST_P(LibraryStoreTest, TheDefaultBitsAreThoseOfTheDocumentsAdderNeverTheViewersOwn)
{
    const int entry = itemWithDocument("x", 5);
    const int doc = docOf(entry);
    // Sets the stored option of a user, or with nullptr leaves the user without one. The old row
    // is deleted first, so cases do not pile up rows.
    const auto option = [&](int user, const char* value) {
        db().Execute("DELETE FROM options WHERE userid = ?", {user});
        if (value)
            db().Execute("INSERT INTO options (userid, section, value2) VALUES (?, 'Options2', ?)",
                         {user, QString::fromLatin1(value)});
    };
    const struct {
        const char* name;
        int adder;
        const char* adderOption;
        int viewerDefault;
        int expected;
    } cases[] = {
        {"another adder's option, the viewer's own set to every bit", 9, "1", 15, 1},
        {"another adder without the option: 7", 9, nullptr, 15, 7},
        {"the viewer added it: the viewer's own option", 6, nullptr, 3, 3},
        {"nobody recorded as adder: 7", 0, nullptr, 15, 7},
    };
    for (const auto& c : cases) {
        db().Execute("UPDATE RefDocuments SET AddedBy = ? WHERE id = ?", {c.adder, doc});
        option(9, c.adderOption);
        // The viewer's stored option is 15 in each case. If the store ever read it from the table,
        // the results would be 15 instead of 1, 7, 3 and 7. In the third case the 3 comes from the
        // value given to the constructor, since there the viewer is the adder.
        option(6, "15");
        LibraryAccess otto(6);
        const LibraryStore s(db(), otto, c.viewerDefault, QStringLiteral("DESK-A"));
        EXPECT_EQ(s.GetDocPermissions(doc, 6, 5), c.expected) << c.name;
        // The same rule must hold by both ways in: by plain ids, and by the entry, from which the
        // store takes document and owner itself.
        EXPECT_EQ(s.permissions(*s.entry(entry)), c.expected) << c.name;
    }
}

// Only a change of the owner is restricted: the last case changes the title of user 6's entry as
// user 5 and is allowed, as the owner stays 6. A shared entry, owner 0, cannot be claimed by a
// viewer either.
TEST_P(LibraryStoreTest, OnlyTheOwnerOrAHolderOfRight82ChangesTheOwner)
{
    const struct {
        const char* name;
        int user;
        bool right82;
        int owner, newOwner;
        bool allowed;
    } cases[] = {
        {"a viewer taking another's entry", 5, false, 6, 5, false},
        {"a viewer taking a shared entry", 5, false, 0, 5, false},
        {"the owner giving it away", 5, false, 5, 6, true},
        {"right 82 on another's entry", 5, true, 6, 5, true},
        {"a viewer keeping the owner, changing the title", 5, false, 6, 6, true},
    };
    for (const auto& c : cases) {
        const int entry = itemWithDocument("doc", c.owner);
        LibraryAccess access(c.user);
        if (c.right82)
            access.rights << rightIndex(Right::AccessAllLibraryDocuments);
        LibraryStore s(db(), access, DocPermission::Default, QStringLiteral("DESK-A"));
        LibraryEntry e = *s.entry(entry);
        EXPECT_EQ(s.managesEntry(e), c.right82 || c.owner == c.user) << c.name;
        e.userId = c.newOwner;
        // The title changes in the same save, so that a refusal can be seen to reject the whole
        // save. When user 5 tries to take user 6's entry, both the owner 6 and the title "New
        // Script" must remain.
        e.title = QStringLiteral("renamed");
        const LibraryResult result = s.saveEntry(e);
        EXPECT_EQ(result.ok(), c.allowed) << c.name;
        EXPECT_EQ(s.entry(entry)->userId, c.allowed ? c.newOwner : c.owner) << c.name;
        EXPECT_EQ(s.entry(entry)->title, c.allowed ? "renamed" : "New Script") << c.name << ": nothing written when refused";
    }
}

// Deleting depends on ownership or right 82, not on permission bits, and a check-out blocks even
// the owner who holds it, because the edited file would have nowhere to return to.
TEST_P(LibraryStoreTest, DeleteNeedsTheOwnerOrRight82AndNoCheckOutAndTakesTheStoredDocumentAlong)
{
    const struct {
        const char* name;
        int owner;
        bool right82;
        int holder;   ///< who has the document checked out, 0 nobody
        LibraryOutcome outcome;
    } cases[] = {
        {"the owner", 5, false, 0, LibraryOutcome::Done},
        {"right 82 on another's entry", 6, true, 0, LibraryOutcome::Done},
        {"another's entry, every bit granted", 6, false, 0, LibraryOutcome::NoPermission},
        {"the owner, checked out by another", 5, false, 6, LibraryOutcome::HeldByOther},
        {"the owner, checked out by the owner", 5, false, 5, LibraryOutcome::HeldByOther},
    };
    for (const auto& c : cases) {
        const int entry = itemWithDocument("doc", c.owner);
        const int doc = docOf(entry);
        // User 5 gets every bit in each case, which shows in the third that bits alone do not
        // allow a delete. The row also gives the permissions table something to lose.
        permit(entry, 5, DocPermission::All);
        if (c.holder)
            db().Execute("UPDATE reflib SET CheckedOutBy = ?, CheckedOutPath = 'x' WHERE id = ?", {c.holder, entry});
        LibraryAccess access(5);
        if (c.right82)
            access.rights << rightIndex(Right::AccessAllLibraryDocuments);
        LibraryStore s(db(), access, DocPermission::Default, QStringLiteral("DESK-A"));
        const LibraryResult result = s.removeEntry(entry, BookEntries::Delete);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // The four tables go together: either all the rows of the document are gone or, after a
        // refusal, all are still there.
        const int left = c.outcome == LibraryOutcome::Done ? 0 : 1;
        EXPECT_EQ(count("reflib", "id = ?", {entry}), left) << c.name;
        EXPECT_EQ(count("RefDocuments", "id = ?", {doc}), left) << c.name;
        EXPECT_EQ(count("DocumentHistory", "DocId = ?", {doc}), left) << c.name;
        EXPECT_EQ(count("DocumentPermissions", "DocID = ?", {doc}), left) << c.name;
    }
}

// A deleted entry leaves the library lists it was a member of, and their
// Totals count the members left, as any other record's delete keeps them;
// a contacts list holding a contact of the same id keeps it.
TEST_P(LibraryStoreTest, ADeletedEntryLeavesItsLibraryListsWithTheirTotals)
{
    const int kept = itemWithDocument("kept");
    const int single = itemWithDocument("single");
    const int book = store->addEntry(true, 0);
    const int inBook = store->addEntry(false, book);
    // Both get user 5 as owner, who needs that to delete them.
    db().Execute("UPDATE reflib SET userid = 5 WHERE id IN (?, ?)", {book, inBook});
    // Makes a list whose Total agrees with its members from the start, so that a wrong Total at
    // the end comes from the delete. The type decides what the member ids refer to.
    const auto list = [this](int type, const QList<int>& members) {
        const int id = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID, Total) VALUES ('l', ?, 5, ?)",
                                                   {type, int(members.size())}));
        for (int m : members)
            db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {id, m});
        return id;
    };
    const int documents = list(6, {kept, single, inBook});
    // The same numbers as in the library list, but here they stand for contacts. Removing members
    // by id without looking at the type of the list would empty this one.
    const int contacts = list(0, {single, inBook});

    ASSERT_TRUE(store->removeEntry(single, BookEntries::Delete).ok());
    // Covers the second way an entry disappears: inBook is deleted along with its book and never
    // named itself. With `single` gone as well, the library list shrinks from 3 members to 1.
    ASSERT_TRUE(store->removeEntry(book, BookEntries::Delete).ok());

    const struct {
        const char* name;
        int list;
        int members;
    } cases[] = {{"the library list keeps only the entry left", documents, 1},
                 {"the contacts list keeps its members", contacts, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(count("listmmbr", "ListID = ?", {c.list}), c.members) << c.name;
        EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {c.list}).toInt(), c.members) << c.name;
    }
    // The counts alone would also fit if the wrong member had stayed.
    EXPECT_EQ(count("listmmbr", "ListID = ? AND LstMemID = ?", {documents, kept}), 1);
}

// Deleting a book is all or nothing. One entry that is checked out stops it before anything is
// deleted, so `mine`, which could be deleted by itself, stays too. This differs from an entry
// hidden from the user, which is moved to the top and does not stop the delete.
TEST_P(LibraryStoreTest, ABookWithAnEntryThatMayNotBeDeletedIsLeftWhole)
{
    const int book = store->addEntry(true, 0);
    const int mine = itemWithDocument("mine", 5);
    const int held = itemWithDocument("held", 5);
    ASSERT_TRUE(store->moveItem(mine, book).ok());
    ASSERT_TRUE(store->moveItem(held, book).ok());
    db().Execute("UPDATE reflib SET CheckedOutBy = 6, CheckedOutPath = 'x' WHERE id = ?", {held});
    const LibraryResult result = store->removeEntry(book, BookEntries::Delete);
    EXPECT_EQ(result.outcome, LibraryOutcome::HeldByOther);
    EXPECT_TRUE(result.message.contains("User 6")) << result.message.toStdString();
    // The last value allows for the items' parent, and 0 is for the book itself, which lies at the
    // top.
    EXPECT_EQ(count("reflib", "id IN (?, ?, ?) AND ParentID IN (0, ?)", {book, mine, held, book}), 3);
    EXPECT_EQ(count("RefDocuments"), 2);
    // Moving them to the top instead is no deletion of theirs.
    EXPECT_TRUE(store->removeEntry(book, BookEntries::MoveToTop).ok());
    EXPECT_EQ(count("reflib", "id IN (?, ?) AND ParentID = 0", {mine, held}), 2);
}

// Parent 0 is the top of the tree. A target must be 0 or a book, so an item as target is refused,
// and so is moving a book at all; the tree thus stays one level deep.
TEST_P(LibraryStoreTest, ItemsMoveIntoBooksOrTheTopAndBooksNeverMove)
{
    const int book = store->addEntry(true, 0);
    const int other = store->addEntry(true, 0);
    const int item = store->addEntry(false, book);
    const int item2 = store->addEntry(false, 0);
    EXPECT_TRUE(store->moveItem(item, other).ok());
    EXPECT_EQ(store->entry(item)->parentId, other);
    EXPECT_TRUE(store->moveItem(item, 0).ok());
    EXPECT_EQ(store->entry(item)->parentId, 0);
    EXPECT_FALSE(store->moveItem(item, item2).ok());
    EXPECT_FALSE(store->moveItem(book, other).ok());
    EXPECT_EQ(store->entry(book)->parentId, 0);
    EXPECT_EQ(store->entry(item)->title, "New Script");
    EXPECT_EQ(store->entry(book)->title, "New Book");
}

TEST_P(LibraryStoreTest, ATemporaryCopyTakesOnlyTheNameOfTheStoredTitle)
{
    const int entry = itemWithDocument("mail me");
    // Written by SQL, as the title is a stored value that can contain folders. Only its last part
    // may become the file name; otherwise the copy would land two folders above the mail folder.
    db().Execute("UPDATE reflib SET doctitle = ? WHERE id = ?", {QStringLiteral("../../escape.txt"), entry});
    // tempCopy does not make the folder; a missing one is refused, as the next test shows.
    QDir().mkpath(tempPath("mail"));
    const QString path = store->tempCopy(entry, tempPath("mail"));
    EXPECT_EQ(path, tempPath("mail/escape.txt"));
    EXPECT_EQ(readFile(path), "mail me");
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// The mail folder is empty when the temporary folder could not be made: the
// copy went into the working folder under a relative name.
TEST_P(LibraryStoreTest, ATemporaryCopyWithoutAFolderIsRefusedAndWritesNothing)
{
    const int entry = itemWithDocument("mail me", 5, QStringLiteral("nofolder-copy.txt"));
    const QString before = QDir::currentPath();
    QDir().mkpath(tempPath("cwd"));
    // The working folder is a fresh, empty one during the test, so a file written under a relative
    // name would land there and be found below.
    ASSERT_TRUE(QDir::setCurrent(tempPath("cwd")));
    // Three ways of not being a usable folder: empty, relative and absolute but not there.
    for (const QString& folder : {QString(), QStringLiteral("relative"), tempPath("missing")}) {
        SCOPED_TRACE(folder.toStdString());
        LibraryResult result;
        EXPECT_EQ(store->tempCopy(entry, folder, &result), QString());
        EXPECT_EQ(result.outcome, LibraryOutcome::Unwritable);
        EXPECT_FALSE(result.message.isEmpty());
    }
    EXPECT_TRUE(QDir(tempPath("cwd")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(before);
}

// A title with a percent sign and a digit in it ("Fees 10%3") keeps them in
// the name of a second copy beside the first; they were filled in with the
// copy's number and suffix ("Fees 10.txt (2).txt").
TEST_P(LibraryStoreTest, ASecondTemporaryCopyKeepsPercentSignsOfItsTitle)
{
    for (const QString& title : {QStringLiteral("Fees 10%3.txt"), QStringLiteral("Fees %1 %2.txt")}) {
        SCOPED_TRACE(title.toStdString());
        const int entry = itemWithDocument("mail me");
        db().Execute("UPDATE reflib SET doctitle = ? WHERE id = ?", {title, entry});
        const QString folder = tempPath("percent");
        // Without an empty folder the first copy would already get a number and the name expected
        // for the second would be off by one.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        EXPECT_EQ(store->tempCopy(entry, folder), folder + u'/' + title);
        const QString second = store->tempCopy(entry, folder);
        // chopped(4) takes off ".txt" so that the number goes before the suffix: "Fees 10%3.txt"
        // becomes "Fees 10%3 (2).txt".
        EXPECT_EQ(second, folder + u'/' + title.chopped(4) + QStringLiteral(" (2).txt"));
        EXPECT_EQ(readFile(second), "mail me");
    }
}

// A file that is checked out holds edits the library does not have yet, so copies and check-outs
// must not replace it, whoever asks on that computer. The protection lasts as long as the
// check-out and applies on the computer recorded in it.
TEST_P(LibraryStoreTest, NoDocumentIsWrittenOverAFileCheckedOutOnThisComputer)
{
    const int held = itemWithDocument("held", 5, QStringLiteral("letter.txt"));
    const int other = itemWithDocument("other letter", 5, QStringLiteral("letter.txt"));
    QDir().mkpath(tempPath("out"));
    const QString path = tempPath("out/letter.txt");
    ASSERT_TRUE(store->checkOut(held, path).ok());
    writeFile(QStringLiteral("out/letter.txt"), "edits not checked in");
    // With the link and the path through "mail/.." the same file has further names, so the paths
    // cannot be compared as text only.
    ASSERT_TRUE(QFile::link(path, tempPath("link.txt")));

    const struct {
        const char* name;
        std::function<LibraryResult(LibraryStore&)> write;
    } cases[] = {
        {"a copy of another document", [&](LibraryStore& s) { return s.getCopy(other, path); }},
        {"a copy of the document itself", [&](LibraryStore& s) { return s.getCopy(held, path); }},
        {"a copy through another spelling", [&](LibraryStore& s) { return s.getCopy(other, tempPath("mail/../out/letter.txt")); }},
        {"a copy through a link", [&](LibraryStore& s) { return s.getCopy(other, tempPath("link.txt")); }},
        {"a check-out of another document", [&](LibraryStore& s) { return s.checkOut(other, path); }},
    };
    // The case with "mail/../out" needs this folder to exist, or the path may not lead to the file
    // at all.
    QDir().mkpath(tempPath("mail"));
    LibraryAccess otto(6);
    permit(other, 6, DocPermission::Default);
    // Another user at the same desk: the files are the same ones, so the check must look at
    // check-outs of all users and not just at the caller's own.
    LibraryStore sameDesk(second(), otto, DocPermission::Default, QStringLiteral("DESK-A"));
    for (const auto& c : cases) {
        for (LibraryStore* s : {store.get(), &sameDesk}) {
            SCOPED_TRACE(std::string(c.name) + (s == store.get() ? " (holder)" : " (another user)"));
            const LibraryResult r = c.write(*s);
            EXPECT_EQ(r.outcome, LibraryOutcome::Unwritable);
            EXPECT_TRUE(r.message.contains("writing over it would lose the edits in it")) << r.message.toStdString();
            // Another user is not told the title of a document that may be hidden from them.
            EXPECT_EQ(r.message.contains("'New Script'"), s == store.get()) << r.message.toStdString();
            EXPECT_EQ(readFile(path), "edits not checked in");
            EXPECT_FALSE(store->entry(other)->checkedOut());
        }
    }
    EXPECT_EQ(actions(other), (QStringList{"Created"}));
    // A mailed copy of the same name goes beside it under a name of its own.
    EXPECT_EQ(store->tempCopy(other, tempPath("out")), tempPath("out/letter (2).txt"));
    EXPECT_EQ(readFile(path), "edits not checked in");

    // Checked in, the file is the user's again to overwrite.
    ASSERT_TRUE(store->checkIn(held, false, {}).ok());
    EXPECT_EQ(storedBytes(held), "edits not checked in");
    writeFile(QStringLiteral("out/letter.txt"), "an old copy");
    EXPECT_TRUE(store->getCopy(other, path).ok());
    EXPECT_EQ(readFile(path), "other letter");
    // A check-out made on another computer names no file here.
    LibraryStore elsewhere(db(), carla, DocPermission::Default, QStringLiteral("DESK-B"));
    // The same path, but recorded for DESK-B. For a store on DESK-A that path means a file on
    // another computer's disk, so writing here must be allowed.
    ASSERT_TRUE(elsewhere.checkOut(held, path).ok());
    EXPECT_TRUE(store->getCopy(other, path).ok());
}

} // namespace
