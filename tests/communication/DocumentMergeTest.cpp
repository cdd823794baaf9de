/*
 * Merges contacts, accounts, projects and billing accounts of a test office and checks the values,
 * documents and history rows that come out. Some cases resolve field names to columns through the
 * catalogues of a record kind and pass them with a MergeSource to ReadMergeRows. Others hand a
 * template to MergeTemplate and then examine the returned outcome, the merge folder and the
 * history table. A source names its records by ids or by a list, and several cases run it both
 * ways and expect the same values. A change made inside a case, such as refusing a right, stays in
 * force until that case ends. The last two cases exercise the merge folder and the stored merge
 * ids without merging anything.
 */
#include "DocumentText.h"
#include "MergeOffice.h"

#include "communication/CommunicationError.h"
#include "communication/DefaultTemplates.h"
#include "communication/DocumentMerge.h"
#include "communication/MergeCatalogue.h"
#include "communication/MergeData.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using namespace tavrell;
using namespace tavrell::communication;

namespace {

// The office itself (database, catalogue, rights, lists, merge folder) comes from
// test::MergeOffice; this class only adds shortcuts for building columns and comparing what was
// read.
class DocumentMergeTest : public test::MergeOffice {
protected:
    // Looks the names up in the Contact catalogues only, so a case about another record kind has
    // to build its columns from that kind's own maps. The result keeps the order of the names,
    // which is also the order of the values in each merged row.
    QList<MergeColumn> columns(const QStringList& names)
    {
        QList<MergeColumn> out;
        const QList<catalog::FieldMap*> maps = CataloguesOfKind(t.dd, env->hasRight, RecordKind::Contact);
        for (const QString& n : names)
            out << FindMergeField(maps, n).value();
        return out;
    }
    static int mode(const QString& path)
    {
        // The mask drops the file type bits, so a file and a folder can both be compared with a
        // plain mode such as 0600 or 0700. A path that cannot be read gives -1, which equals no
        // real mode and so fails the comparison.
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
    // The account merged as the one chosen and as the one member of a
    // list: both read `cols` as `expected`.
    void expectAccountMerged(qint32 account, const QList<MergeColumn>& cols, const QStringList& expected)
    {
        // One source carries ids and the other a listId, never both, so each takes its own way
        // through ReadMergeRows. The list is created with type 2, the same number the account rows
        // carry in files.intype.
        MergeSource record;
        record.kind = RecordKind::Account;
        record.ids = {account};
        MergeSource list;
        list.kind = RecordKind::Account;
        list.listId = addList("Accounts", 2);
        addMembers(list.listId, {account});
        for (const MergeSource& s : {record, list}) {
            const MergeRows rows = ReadMergeRows(db(), t.dd, env->visibility, s, cols);
            // A fatal assertion leaves only this helper, not the test that called it, and it also
            // skips the list pass if the record pass fails. Callers therefore make this their last
            // step.
            ASSERT_EQ(rows.size(), 1) << (s.isList() ? "list merge" : "record merge");
            EXPECT_EQ(rows.values[0], expected) << (s.isList() ? "list merge" : "record merge");
        }
    }
    static QStringList firsts(const MergeRows& rows)
    {
        // value(0) yields an empty string for a row without columns, where an index would be out
        // of range.
        QStringList out;
        for (const QStringList& r : rows.values)
            out << r.value(0);
        return out;
    }
};
TAVRELL_BOTH_ENGINES(DocumentMergeTest);

TEST_P(DocumentMergeTest, RecordsComeInNameOrderInOneReadAndAnInvisibleOneIsNeverMerged)
{
    // The kind is left at its default, which has to be Contact for the contact columns used here.
    // The ids are given out of name order and include the hidden contact, so both the sorting and
    // the visibility filter show in the result: {Hidden, 5, 3} becomes {3, 5}.
    MergeSource source;
    source.ids = {Hidden, 5, 3};
    const MergeRows rows = ReadMergeRows(db(), t.dd, env->visibility, source, columns({"Name", "Salutation"}));
    EXPECT_EQ(rows.contactIds, (QList<qint32>{3, 5}));
    EXPECT_EQ(firsts(rows), (QStringList{"Contact 03", "Contact 05"}));
    EXPECT_EQ(rows.values[0][1], "Friend 3") << "found by its description";
    // Past the engines' limit on bound values the ids still bind set-wise.
    source.ids.clear();
    // The ids run from 1 to Hidden and then start again at 1, so the list is long and also full of
    // repeats. Expecting Visible rows means a repeated id yields one row and the hidden contact
    // still drops out.
    for (int i = 0; i < 400; ++i)
        source.ids << (i % Hidden) + 1;
    EXPECT_EQ(ReadMergeRows(db(), t.dd, env->visibility, source, columns({"Name"})).size(), Visible);
}

TEST_P(DocumentMergeTest, AnAccountMergeReadsTheAccountsAndItsContactsFields)
{
    // ownerid ties an account to its contact. Account 101 belongs to contact 3 and account 102 to
    // the hidden one, so who may see an account is decided here by its contact, not by the account
    // row.
    for (const auto& [id, owner, number] : {std::tuple{101, 3, "AC-3"}, std::tuple{102, Hidden, "AC-H"}}) {
        db().Execute("INSERT INTO files (id, intype, ownerid, accnum) VALUES (?, 2, ?, ?)", {id, owner, number});
        db().Execute("INSERT INTO acctudf (id) VALUES (?)", {id});
    }
    MergeSource source;
    source.kind = RecordKind::Account;
    source.ids = {101, 102};
    QList<MergeColumn> cols;
    const QList<catalog::FieldMap*> maps = CataloguesOfKind(t.dd, env->hasRight, RecordKind::Account);
    // The first name is a column name and the second a description; FindMergeField takes either.
    // The second also comes from the contact's table, so the row can only be right if the account
    // is joined to its owner.
    for (const char* name : {"accnum", "Contact's Full Name"})
        cols << FindMergeField(maps, name).value();
    const MergeRows rows = ReadMergeRows(db(), t.dd, env->visibility, source, cols);
    ASSERT_EQ(rows.size(), 1) << "the account of a contact the user may not see is left out";
    EXPECT_EQ(rows.values[0], (QStringList{"AC-3", "Contact 03"}));
    EXPECT_EQ(rows.contactIds, QList<qint32>{3}) << "the history goes to the account's contact";
    // The same env->hasRight gave a non-empty catalogue above, so the refusal is looked up when
    // the right is asked for, not when the environment is built. It has to come last because it
    // would empty the account catalogues for the steps before it.
    refused << 1;
    EXPECT_TRUE(CataloguesOfKind(t.dd, env->hasRight, RecordKind::Account).isEmpty()) << "no Accounts right, no account merge";
}

// A yes/no column merged as the engine handed it over: "1" and "0" from one,
// "True" and "False" from the other, so the same letter read differently
// depending on the office's database.
TEST_P(DocumentMergeTest, AYesNoFieldMergesAsTrueOrFalseOnEitherEngine)
{
    // One box is set and the other cleared, so a merge that wrote the same word for both would
    // fail.
    db().Execute("INSERT INTO files (id, intype, ownerid, accnum, Performance, closedcash) VALUES (101, 2, 3, 'AC-3', ?, ?)",
                 {true, false});
    db().Execute("INSERT INTO acctudf (id) VALUES (101)");
    QList<MergeColumn> cols;
    const QList<catalog::FieldMap*> maps = CataloguesOfKind(t.dd, env->hasRight, RecordKind::Account);
    for (const char* name : {"Performance Enabled", "Closed Cash Enabled"})
        cols << FindMergeField(maps, name).value();
    expectAccountMerged(101, cols, {"True", "False"});
}

// A number field that names a record went into the letter with the
// catalogue's two decimals and grouping, "Internal ID #" as "2,234.00",
// where a report shows it as "2234"; quantities and amounts keep theirs.
TEST_P(DocumentMergeTest, ANumberThatNamesARecordMergesWholeAsAReportShowsIt)
{
    // The id has four digits on purpose: below 1000 no grouping would appear, and half of the
    // wrong format would go unnoticed. The amount 15002500 divided by 10000 is 1500.25, which
    // merges as "1,500.25".
    db().Execute("INSERT INTO files (id, intype, ownerid, accnum, asset_class_target1, debtbal) "
                 "VALUES (2234, 2, 3, 'AC-3', 1234.5, 15002500)");  // amounts are kept in ten-thousandths
    db().Execute("INSERT INTO acctudf (id) VALUES (2234)");
    const std::pair<const char*, const char*> cases[] = {
        {"Internal ID #", "2234"},             // the account's own id
        {"Equity Asset Target", "1,234.50"},   // a number that counts
        {"Debt Balance", "1,500.25"},          // an amount
    };
    QList<MergeColumn> cols;
    QStringList expected;
    const QList<catalog::FieldMap*> maps = CataloguesOfKind(t.dd, env->hasRight, RecordKind::Account);
    for (const auto& [name, text] : cases) {
        cols << FindMergeField(maps, name).value();
        expected << text;
    }
    expectAccountMerged(2234, cols, expected);
}

// A list merge of accounts naming the account's "Internal ID #" and its
// contact's clients.id stopped with "The field id is already in the map
// of": the member query kept its columns by name. Read by their place, the
// columns after them then took each other's values.
TEST_P(DocumentMergeTest, TwoFieldsOfOneNameFromTwoCataloguesMergeEachWithItsOwnValue)
{
    // Keeps the record kind and the list type apart: the kind's number is written to files.intype,
    // while listType goes to addList.
    struct Case {
        RecordKind kind;
        int listType;
        qint32 id;
        const char* number;
    };
    for (const Case& c : {Case{RecordKind::Project, 1, 301, "PR-3"}, Case{RecordKind::Account, 2, 302, "AC-3"},
                          Case{RecordKind::BillingAccount, 3, 303, "BA-3"}}) {
        db().Execute("INSERT INTO files (id, intype, ownerid, accnum) VALUES (?, ?, 3, ?)", {c.id, int(c.kind), c.number});
        // Only projects and accounts get a row in a user field table. The billing account has
        // none, and its merge must still return the record.
        if (c.kind == RecordKind::Project)
            db().Execute("INSERT INTO projudf (id) VALUES (?)", {c.id});
        if (c.kind == RecordKind::Account)
            db().Execute("INSERT INTO acctudf (id) VALUES (?)", {c.id});
        QList<MergeColumn> cols;
        const QList<catalog::FieldMap*> maps = CataloguesOfKind(t.dd, env->hasRight, c.kind);
        // The two fields of the same name come first and two others follow, so values that slip by
        // one place show up in the later columns too. The record's id (301 to 303) and the
        // contact's id (3) differ, which makes a swap visible.
        for (const char* name : {"Internal ID #", "clients.id", "Contact's Full Name", "accnum"})
            cols << FindMergeField(maps, name).value();
        // These two checks guard the case itself: unless the columns share a field name and come
        // from different maps, the clash under test does not arise and the comparison below would
        // prove nothing.
        ASSERT_NE(cols[0].map, cols[1].map);
        ASSERT_EQ(cols[0].field->FieldName, cols[1].field->FieldName);
        MergeSource record;
        record.kind = c.kind;
        record.ids = {c.id};
        // Copied from the record source to keep the kind; the ids are then cleared so that the
        // list alone names the record.
        MergeSource list = record;
        list.ids.clear();
        list.listId = addList(QStringLiteral("Kind %1").arg(c.listType), c.listType);
        addMembers(list.listId, {c.id});
        for (const MergeSource& s : {record, list}) {
            MergeRows rows;
            try {
                rows = ReadMergeRows(db(), t.dd, env->visibility, s, cols);
            } catch (const std::exception& e) {
                // The exception is recorded as a failure and the loop goes on, so one run reports
                // the record merge and the list merge of each kind instead of ending at the first
                // throw.
                ADD_FAILURE() << c.number << (s.isList() ? " list merge: " : " record merge: ") << e.what();
                continue;
            }
            ASSERT_EQ(rows.size(), 1) << c.number;
            EXPECT_EQ(rows.values[0], (QStringList{QString::number(c.id), "3", "Contact 03", c.number}))
                << c.number << (s.isList() ? " list merge" : " record merge");
        }
    }
}

// An account whose amounts and yes/no boxes were never set merged them empty
// as the record chosen, but as "0.00" and "False" as a list's member.
TEST_P(DocumentMergeTest, AValueNeverSetMergesEmptyFromAListAsFromTheRecord)
{
    // The amount, number, yes/no and date columns are left out of the insert, so they stay unset
    // rather than zero or false. The account number is filled in to show that the row was really
    // read and the blanks are not those of a missing record.
    db().Execute("INSERT INTO files (id, intype, ownerid, accnum) VALUES (101, 2, 3, 'AC-3')");
    db().Execute("INSERT INTO acctudf (id) VALUES (101)");
    QList<MergeColumn> cols;
    const QList<catalog::FieldMap*> maps = CataloguesOfKind(t.dd, env->hasRight, RecordKind::Account);
    for (const char* name : {"Debt Balance", "Equity Asset Target", "Performance Enabled", "Account Date Opened", "accnum"})
        cols << FindMergeField(maps, name).value();
    expectAccountMerged(101, cols, {"", "", "", "", "AC-3"});
}

TEST_P(DocumentMergeTest, AListMergeTakesTheChosenStatusesAndLeavesOutWhatTheUserMayNotSee)
{
    const qint32 list = addList("Mailing");
    addMembers(list, {1, 2, 3, 9, 11, 12, Hidden});  // statuses 1 2 3 1 3 4 5
    // The hidden contact is given a status that is asked for below, so only the visibility rule
    // can keep it out. Without this its own status 5 would exclude it and the test would pass for
    // the wrong reason.
    db().Execute("UPDATE listmmbr SET Status = 1 WHERE LstMemID = ?", {Hidden});
    MergeSource source;
    source.listId = list;
    // The statuses 1 and 3 keep members 1, 3, 9 and 11; members 2 and 12 have statuses 2 and 4 and
    // fall out.
    ASSERT_TRUE(parseStatuses("1,3", source.statuses));
    const MergeRows rows = ReadMergeRows(db(), t.dd, env->visibility, source, columns({"Name"}));
    // Sorted here because this case is about which members are merged, not about their order.
    QList<qint32> ids = rows.contactIds;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint32>{1, 3, 9, 11}));
    // A text with a semicolon between the numbers and a status of 9 must both be reported as
    // unusable through the return value.
    QList<int> bad;
    EXPECT_FALSE(parseStatuses("1;3", bad));
    EXPECT_FALSE(parseStatuses("9", bad));
}

// The labels of a list of projects went to the projects' contacts, but not
// one of them got the history row a letter to a contact list writes: the
// list's rows were taken as having no contact.
TEST_P(DocumentMergeTest, AProjectListsMergeWritesTheHistoryRowsToTheProjectsContacts)
{
    // Projects 201 and 203 share contact 3 and 202 belongs to contact 5. Three records but two
    // contacts let the label count and the history count be told apart.
    for (const auto& [id, owner] : {std::pair{201, 3}, std::pair{202, 5}, std::pair{203, 3}}) {
        db().Execute("INSERT INTO files (id, intype, ownerid, accnum, Title) VALUES (?, 1, ?, ?, 'Plan')",
                     {id, owner, QStringLiteral("P-%1").arg(id)});
        db().Execute("INSERT INTO projudf (id) VALUES (?)", {id});
    }
    MergeSource source;
    source.kind = RecordKind::Project;
    source.listId = addList("Open Projects", 1);
    addMembers(source.listId, {201, 202, 203});
    TemplateMerge labels = TemplateMerge::fromContent(TemplateFormat::Docx, defaultTemplate(MergeLayout::Labels, TemplateFormat::Docx));
    const MergeOutcome outcome = MergeTemplate(*env, labels, "Labels", MergeLayout::Labels, source, true);
    EXPECT_EQ(outcome.records, 3);
    QList<int> contacts;
    // Ordered by contact so the comparison does not depend on the order of writing. A second row
    // for contact 3 would show as {3, 3, 5}.
    auto rs = db().OpenRecordset("SELECT client_id, attach FROM history ORDER BY client_id");
    for (; !rs->eof(); rs->MoveNext()) {
        contacts << rs->Cols("client_id").toInt();
        EXPECT_EQ(rs->Cols("attach").toString(), outcome.path);
    }
    EXPECT_EQ(contacts, (QList<int>{3, 5})) << "one row for each contact, however many of its projects were merged";
    EXPECT_EQ(outcome.historyIds.size(), 2);
}

TEST_P(DocumentMergeTest, AContactMergeWritesAnOwnerOnlyDocumentAndOneHistoryRowPerContact)
{
    // Taken before the merge so that the check at the end can tell that writing history also moved
    // the change stamp for contact history.
    const QVariant before = stamps->GetDataChanged(ChangeKind::ContactHistory);
    TemplateMerge letter = TemplateMerge::fromContent(TemplateFormat::Docx, defaultTemplate(MergeLayout::Document, TemplateFormat::Docx));
    MergeSource source;
    source.ids = {2, Hidden, 1};
    const MergeOutcome outcome = MergeTemplate(*env, letter, "Letter", MergeLayout::Document, source, true);
    ASSERT_FALSE(outcome.path.isEmpty());
    EXPECT_EQ(outcome.records, 2);
    EXPECT_TRUE(outcome.unknownFields.isEmpty());
    EXPECT_EQ(QFileInfo(outcome.path).path(), env->folder.path());
    EXPECT_EQ(mode(outcome.path), 0600) << "no other user may read what was merged";
    EXPECT_EQ(mode(env->folder.path()), 0700);
    QFile file(outcome.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = test::visibleText(TemplateFormat::Docx, file.readAll());
    EXPECT_TRUE(text.contains("Contact 01\n1 Main Street")) << text.toStdString();
    EXPECT_TRUE(text.contains("Dear Friend 2,"));
    EXPECT_FALSE(text.contains("Secret"));

    ASSERT_EQ(outcome.historyIds.size(), 2);
    // Read by ascending id, which follows the order of writing. The ids were requested as 2 then
    // 1, so finding 1 then 2 shows that history follows the sorted merge and not the request.
    auto rs = db().OpenRecordset("SELECT * FROM history ORDER BY id");
    QList<int> contacts;
    for (; !rs->eof(); rs->MoveNext()) {
        contacts << rs->Cols("client_id").toInt();
        EXPECT_TRUE(outcome.historyIds.contains(rs->Cols("id").toInt()));
        // The text carries just the file name, while attach holds the full path.
        EXPECT_EQ(rs->Cols("theText").toString(), "Mail Document: " + QFileInfo(outcome.path).fileName());
        EXPECT_EQ(rs->Cols("attach").toString(), outcome.path);
        EXPECT_EQ(rs->Cols("Type").toInt(), Vocabulary::activityTypeIndex("Mail"));
        EXPECT_EQ(rs->Cols("userid").toInt(), Pat);
        EXPECT_EQ(rs->Cols("addedby").toInt(), Pat);
        EXPECT_EQ(rs->Cols("theDay").toDate(), QDate::currentDate());
    }
    EXPECT_EQ(contacts, (QList<int>{1, 2})) << "in the merge's (name) order";
    EXPECT_NE(stamps->GetDataChanged(ChangeKind::ContactHistory), before);
}

// A contact deleted at another workstation while its letter was being
// written was still given a "Mail" row, which then belonged to nobody.
TEST_P(DocumentMergeTest, AContactDeletedWhileTheDocumentIsWrittenGetsNoHistoryRow)
{
    TemplateMerge letter = TemplateMerge::fromContent(TemplateFormat::Rtf, defaultTemplate(MergeLayout::Document, TemplateFormat::Rtf));
    MergeSource source;
    source.ids = {1, 2, 3};
    // The progress callback is the way into the middle of a merge: it removes contact 2 on its
    // first call, when the contact has already been chosen, and returns true so that the merge
    // goes on. The flag keeps the delete to one call.
    bool deleted = false;
    const MergeOutcome outcome = MergeTemplate(*env, letter, "Letter", MergeLayout::Document, source, true,
                                               [&](qint64, qint64) {
                                                   if (!deleted)
                                                       db().Execute("DELETE FROM clients WHERE id = 2");
                                                   deleted = true;
                                                   return true;
                                               });
    // Proves the callback ran at all; had it never been called, contact 2 would still exist and
    // the counts below would say nothing about a deletion.
    ASSERT_TRUE(deleted);
    ASSERT_FALSE(outcome.path.isEmpty());
    EXPECT_EQ(outcome.historyIds.size(), 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE client_id = 2").toInt(), 0);
    EXPECT_EQ(historyRows(), 2) << "the contacts still there keep theirs";
}

TEST_P(DocumentMergeTest, CancellingOrNothingToMergeWritesNothing)
{
    TemplateMerge labels = TemplateMerge::fromContent(TemplateFormat::Odt, defaultTemplate(MergeLayout::Labels, TemplateFormat::Odt));
    MergeSource source;
    source.ids = {1, 2, 3};
    // A callback that returns false ends the merge without an exception: the outcome comes back
    // marked as stopped and with no path. A merge with nothing to write throws instead, as the
    // next steps show.
    const MergeOutcome cancelled = MergeTemplate(*env, labels, "Labels", MergeLayout::Labels, source, true,
                                                 [](qint64, qint64) { return false; });
    EXPECT_TRUE(cancelled.stopped);
    EXPECT_TRUE(cancelled.path.isEmpty());
    source.ids = {Hidden};
    EXPECT_THROW(MergeTemplate(*env, labels, "Labels", MergeLayout::Labels, source, true), CommunicationError);
    // Contact 1 can be seen, so only the missing right can cause the error here. The refusal lasts
    // for the rest of the case and therefore follows the checks that need the right.
    refused << 0;
    source.ids = {1};
    EXPECT_THROW(MergeTemplate(*env, labels, "Labels", MergeLayout::Labels, source, true), CommunicationError)
        << "without the Contacts right nothing is merged";
    EXPECT_TRUE(folderFiles().isEmpty());
    EXPECT_EQ(historyRows(), 0);
}

// An amount user field shows the decimals it was defined with, in its cell
// and in a list's grid; merged, it was cut to two, so a rate of 0.1250 per
// cent went into the letter as 0.13.
TEST_P(DocumentMergeTest, AnAmountUserFieldMergesWithTheDecimalsItsCellShows)
{
    // Decimals is what the field was defined with, stored the raw text in the database and merged
    // the text expected in the letter. The value 0.125 with 4 decimals gives "0.1250" and 1234.5
    // with 3 gives "1,234.500". A definition of 0 does not mean whole numbers: 85000 still merges
    // with two decimals, as "85,000.00".
    struct Case {
        const char* column;
        const char* description;
        int decimals;
        const char* stored;
        const char* merged;
    };
    const Case cases[] = {
        {"udf5", "Fee Rate", 4, "00000000000000000000.125000000000", "0.1250"},
        {"udf6", "Unit Cost", 3, "00000000000000001234.500000000000", "1,234.500"},
        {"udf7", "Income", 0, "00000000000000085000.000000000000", "85,000.00"},
    };
    QString body;
    QString expected;
    for (const Case& c : cases) {
        t.userFields.contact.append({c.column, c.description, FieldType::Currency, c.decimals});
        body += QStringLiteral("\\pard %1=\\u171?%1\\u187?\\par\n").arg(c.description);
        expected += QStringLiteral("%1=%2\n").arg(c.description, c.merged);
    }
    // Has to follow the loop that appends the definitions and come before the merge, so that the
    // map of clntudf contains the new fields when the template's names are looked up.
    t.dd.RebuildUserFieldMap(QStringLiteral("clntudf"), t.sources);
    db().Execute("INSERT INTO clntudf (id, udf5, udf6, udf7) VALUES (1, ?, ?, ?)",
                 {cases[0].stored, cases[1].stored, cases[2].stored});
    TemplateMerge letter = TemplateMerge::fromContent(TemplateFormat::Rtf, ("{\\rtf1\\ansi\n" + body + "}\n").toLatin1());
    MergeSource record;
    record.ids = {1};
    MergeSource list;
    list.listId = addList("Fees");
    addMembers(list.listId, {1});
    // The same letter object is merged twice, so the first merge must leave the template as it
    // was, with its fields still in place.
    for (const MergeSource& source : {record, list}) {
        const MergeOutcome outcome = MergeTemplate(*env, letter, "Fees", MergeLayout::Document, source, false);
        // Checked before the text is compared, so that a field the catalogue does not know is
        // reported by name rather than as a puzzling difference in the letter.
        ASSERT_TRUE(outcome.unknownFields.isEmpty()) << outcome.unknownFields.join(", ").toStdString();
        QFile file(outcome.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(test::visibleText(TemplateFormat::Rtf, file.readAll()).trimmed(), expected.trimmed())
            << (source.isList() ? "list merge" : "record merge");
    }
}

// A merge onto a full disk left its document cut short in the folder, where
// the word processor opened it; and the reason of a write cut short read
// "Unknown error".
TEST_P(DocumentMergeTest, AMergeTheDiskCannotHoldLeavesNoDocumentNorHistoryAndSaysTheSystemsReason)
{
    TemplateMerge letter = TemplateMerge::fromContent(TemplateFormat::Docx, defaultTemplate(MergeLayout::Document, TemplateFormat::Docx));
    MergeSource source;
    source.ids = {1, 2, 3};
    QString reason;
    try {
        // The limit lives only inside the try block. Its destructor runs before the handler is
        // entered, so the checks afterwards work with normal file sizes again.
        test::FileSizeLimit disk(1000);
        MergeTemplate(*env, letter, "Letter", MergeLayout::Document, source, true);
    } catch (const CommunicationError& e) {
        reason = e.text();
    }
    // Writing past a file size limit fails with EFBIG, so that is the system text the message must
    // end with. If nothing was thrown, reason is still empty and this fails as well.
    EXPECT_TRUE(reason.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << reason.toStdString();
    // Hidden entries are listed too, so a partly written file under a dotted name would also be
    // found.
    EXPECT_EQ(QDir(env->folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(historyRows(), 0);
}

// A plain TEST, since folders need no database and one run is enough.
TEST(MergeFolderTest, EachRunHasANewOwnerOnlyFolderAndNamesStayInIt)
{
    QTemporaryDir dir;
    // This folder does not exist yet, so the first create has to make the parent as well as the
    // run's own folder.
    const QString parent = dir.filePath("Merges");
    const MergeFolder first = MergeFolder::create(parent);
    // The document is what separates the first folder from the second. When the third is created,
    // the empty second one is removed and the first is kept, which leaves two.
    QFile kept(first.file("Letter.docx"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const MergeFolder second = MergeFolder::create(parent);
    EXPECT_NE(first.path(), second.path());
    const MergeFolder third = MergeFolder::create(parent);
    EXPECT_TRUE(QFileInfo::exists(first.path())) << "an earlier run's folder holding a document stays";
    EXPECT_TRUE(QFileInfo::exists(third.path()));
    EXPECT_EQ(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2) << "an empty one goes";
    // Names with a separator or a step to the parent would lead out of the folder. The backslash
    // is refused too, although it is an ordinary character in Unix file names.
    for (const char* name : {"../x", "a/b", "..", "", "c\\d"})
        EXPECT_THROW(third.file(QString::fromLatin1(name)), CommunicationError) << name;
    // A folder of another kind planted in the parent's place is refused.
    const QString planted = dir.filePath("Planted");
    // The link leads to a real directory, so merely asking whether a directory exists there would
    // accept it; create has to notice the link itself.
    ASSERT_TRUE(QFile::link(dir.path(), planted));
    EXPECT_THROW(MergeFolder::create(planted), CommunicationError);
}

TEST_P(DocumentMergeTest, TheMergeIdsAreStoredWith32BitCounts)
{
    MergeState state;
    QList<qint32> ids;
    // 70000 does not fit in 16 bits and would come back as 4464 (70000 - 65536) if the count were
    // cut to that size.
    for (qint32 i = 0; i < 70000; ++i)
        ids << i + 1;
    // Only one text is given for 70000 ids; asking for the text of a later one must yield an empty
    // string.
    state.SetMergeIds(ids, {"first"}, 70000);
    EXPECT_EQ(state.mergeIdCount(), 70000) << "past the 16-bit count of old";
    EXPECT_EQ(state.mergeTexts().value(0), "first");
    EXPECT_EQ(state.mergeTexts().value(1), "");
    // A second call replaces the earlier ids instead of adding to them, and 5 before 3 shows that
    // they are kept in the order given, not sorted.
    state.SetMergeIds({5, 3}, {}, 2);
    EXPECT_EQ(state.mergeIds(), (QList<qint32>{5, 3}));
}

} // namespace
