/*
 * Runs the grid's commands on a selected row and checks what reaches the rest of the program. A
 * test sets up table and columns, loads rows through SetOwnerid and then calls a command such as
 * Extra, Edit or Delete. The outside effects go through the functions in gridServices and the
 * registered row editors, which the tests replace with small recorders. Both are shared beyond a
 * single test, so they have to be emptied again.
 */
#include "GridTestSupport.h"

#include "controls/GridServices.h"
#include "controls/ui/GridEditors.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

// Records what the grid asks of other subsystems, and clears the entries after.
class GridCommandsTest : public GridTest {
protected:
    void TearDown() override
    {
        // The recorders hold references to local variables of the test body, which are gone by
        // now, so they must be removed before anything can call them again.
        controls::gridServices() = controls::GridServices();
        GridTest::TearDown();
    }
    void configureFiles()
    {
        // The order of the columns matters to the tests: the key is column 0 and the relation
        // column 3. Type icon and relation are both worked out from intype.
        grid->InitGrid({.stamps = ChangeKind::Contacts, .table = "files", .ownerColumn = "ownerid", .useExtra = true, .extraCaption = "&Go To", .sortAscending = true});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
        grid->AddCol({.column = "intype", .width = 300, .type = GridColumnType::FileIcon,
                      .sort = GridSortKind::RowData});
        grid->AddCol({.header = "Number", .column = "accnum", .width = 1500});
        grid->AddCol({.header = "Relation", .column = "intype", .width = 1500, .type = GridColumnType::FileRelation});
    }
    int addFile(const QString& number, int intype, int owner)
    {
        return int(db().insertReturningKey("INSERT INTO files (accnum, intype, ownerid) VALUES (?, ?, ?)",
                                           {number, intype, owner}));
    }
    void selectKey(int id)
    {
        // Rows are found by key, since their position depends on the sorting. The assertion leaves
        // only this helper; the calling test goes on with the earlier selection.
        const int row = grid->model()->rowOfKey(QString::number(id));
        ASSERT_GE(row, 0) << id;
        grid->view()->selectRow(row);
    }
};
TAVRELL_BOTH_ENGINES(GridCommandsTest);

TEST_P(GridCommandsTest, AContactsFilesShowTheirRelationAndOpenTheirViews)
{
    db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES (?, ?, ?)", {"accountrelations", "Trustee", 3});
    const int project = addFile("P-1", 1, 42);
    const int billing = addFile("B-1", 3, 42);
    const int related = addFile("A-9", 2, 7);
    addFile("A-10", 2, 7); // neither owned nor related
    // This relation alone brings the file of owner 7 into the list of contact 42. With the two
    // files that 42 owns, that makes the three rows expected below.
    db().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, ?)", {related, 42, 3});
    QList<std::pair<int, int>> opened;
    controls::gridServices().openWindow = [&](ViewKind view, int id) { opened.append({int(view), id}); };
    configureFiles();
    // The rows are read here, so columns and data have to be in place first.
    grid->SetOwnerid(42);
    ASSERT_EQ(grid->model()->dataRowCount(), 3);
    auto relation = [&](int id) { return cell(grid->model()->rowOfKey(QString::number(id)), 3); };
    EXPECT_EQ(relation(project), "Owner");
    EXPECT_EQ(relation(billing), "Owner");
    EXPECT_EQ(relation(related), "Trustee");

    for (int id : {project, related, billing}) {
        selectKey(id);
        grid->Extra();
    }
    // The view numbers do not follow the file types: type 1 opens view 5, type 2 view 3 and type 3
    // view 4.
    EXPECT_EQ(opened, (QList<std::pair<int, int>>{{5, project}, {3, related}, {4, billing}}));
}

TEST_P(GridCommandsTest, RelatedPeopleOpenTheContactAndPassTheOwnerKind)
{
    const int person = int(db().insertReturningKey("INSERT INTO clients (Name) VALUES (?)", {"Rita Related"}));
    const int row = int(db().insertReturningKey("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, ?)",
                                                {11, person, 0}));
    int ownerKind = -1;
    // The editor shows nothing and only notes the owner kind it was given. Its factory refers to a
    // local variable, so it must be unregistered before the test ends.
    controls::registerGridEditor("relpple", [&ownerKind] {
        struct Editor : controls::GridRowEditor {
            int* kind;
            explicit Editor(int* k) : kind(k) {}
            bool ShowForm(const controls::GridEditRequest& r) override { *kind = r.ownerKind; return false; }
        };
        return std::make_unique<Editor>(&ownerKind);
    });
    int opened = 0, card = 0;
    // Any view other than the contacts one leaves -1, so a wrong view cannot pass for the right
    // id.
    controls::gridServices().openWindow = [&](ViewKind view, int id) { opened = view == ViewKind::Contacts ? id : -1; };
    controls::gridServices().showBusinessCard = [&](int id) { card = id; };

    grid->InitGrid({.stamps = ChangeKind::Accounts, .table = "relpple", .ownerColumn = "accid", .canNew = true, .canEdit = true, .canDelete = true, .useExtra = true, .extraCaption = "&Go to Person"});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Relation", .column = "relation", .width = 2000, .type = GridColumnType::AccountRelation});
    grid->AddCol({.header = "Contact", .column = "clientid", .width = 2000, .type = GridColumnType::Contact,
                  .extra = true});
    grid->SetOwnerid(11);
    // The commands below act on the selected row, which loading is expected to have set to the
    // only one there is.
    ASSERT_EQ(grid->selectedKey(), QString::number(row));
    EXPECT_EQ(cell(0, 1), "Unspecified");
    EXPECT_EQ(cell(0, 2), "Rita Related");
    EXPECT_TRUE(grid->popupMenu()->findChild<QAction*>("mnBusinessCard")->isVisible());

    grid->Extra();
    grid->tbBusinessCard();
    grid->Edit();
    // TearDown clears the services but not the editors, so the empty factory is put in here, ahead
    // of the checks.
    controls::registerGridEditor("relpple", {});
    // Both commands must pass on the person from clientid, not the key of the relpple row.
    EXPECT_EQ(opened, person);
    EXPECT_EQ(card, person);
    EXPECT_EQ(ownerKind, 2) << "an account's people";
}

TEST_P(GridCommandsTest, PropertiesNameTheKindOfData)
{
    struct Case {
        const char* table;
        const char* owner;
        const char* text; // nullptr: no window
        const char* insert;
    };
    // The charge is added with iid 0 because the charges grid lists only rows with that value;
    // with another one there would be no row to show.
    const Case cases[] = {
        {"price", "prod_id", "Price", "INSERT INTO price (prod_id) VALUES (?)"},
        {"charges", "accid", "Charge", "INSERT INTO charges (accid, iid) VALUES (?, 0)"},
        {"DocumentHistory", "DocId", nullptr, "INSERT INTO DocumentHistory (DocId) VALUES (?)"}};
    for (const Case& c : cases) {
        // A grid is made anew for each table so that no columns or rows carry over, and its
        // visibility is set again because the new model starts without the earlier one.
        grid = std::make_unique<controls::genGrid>(db(), *stamps);
        grid->model()->setVisibility(Visibility::everyone());
        grid->InitGrid({.stamps = ChangeKind::Billing, .table = c.table, .ownerColumn = c.owner});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
        const int id = int(db().insertReturningKey(c.insert, {5}));
        QString shown = "none";
        controls::gridServices().showRecordProperties = [&](RecSet& rs, const QString& text) {
            // The id shows that the record set handed over stands on the selected row, giving for
            // instance "Price/12" for key 12.
            shown = text + "/" + rs.Cols("id").toString();
        };
        grid->SetOwnerid(5);
        grid->tbProperties();
        // A table without a name for its data must not call the service at all, so the text stays
        // "none".
        EXPECT_EQ(shown, c.text ? QStringLiteral("%1/%2").arg(c.text).arg(id) : QStringLiteral("none")) << c.table;
    }
}

TEST_P(GridCommandsTest, ATradeIsDeletedOnlyThroughTheTradeDeletion)
{
    grid->InitGrid({.stamps = ChangeKind::Accounts, .table = "trans", .ownerColumn = "acc_id", .canNew = true, .canEdit = true, .canDelete = true, .preSort = true, .batches = true, .batchSize = 30});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Date", .column = "transdate", .width = 1000, .type = GridColumnType::Date,
                  .sort = GridSortKind::Date});
    const int trade = int(db().insertReturningKey("INSERT INTO trans (acc_id, transdate) VALUES (?, ?)",
                                                  {3, QDateTime(QDate(2026, 2, 2), QTime(0, 0))}));
    grid->SetOwnerid(3);
    QSignalSpy changed(grid.get(), &controls::genGrid::Changed);
    // Kept from before the first attempt, so that the failed deletions can be told from the real
    // one by the change stamp.
    const QVariant before = stamps->GetDataChanged(ChangeKind::Accounts);

    {   // nothing can delete a trade yet: it stays, and the user is told
        ScriptedMessages messages;
        messages.answer(vbYes);
        grid->Delete();
        // The first text is the question answered with yes, the second the refusal.
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_EQ(messages.texts()[1], "Transactions cannot be deleted here.");
    }
    {   // the user declines the closing trades
        // False means that the trade was not deleted, so the grid must report no change even
        // though the user confirmed.
        controls::gridServices().deleteTheTrade = [](RecSet&) { return false; };
        ScriptedMessages messages;
        messages.answer(vbYes);
        grid->Delete();
    }
    // These checks cover both attempts above: no signal, no success flag and no new stamp.
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(grid->bDeleteSuccess);
    EXPECT_EQ(stamps->GetDataChanged(ChangeKind::Accounts), before);

    int deleted = 0;
    controls::gridServices().deleteTheTrade = [&](RecSet& rs) {
        // The id has to be read before the deletion, while the record set still stands on the
        // trade.
        deleted = rs.Cols("id").toInt();
        rs.Delete();
        return true;
    };
    ScriptedMessages messages;
    messages.answer(vbYes);
    grid->Delete();
    EXPECT_EQ(deleted, trade);
    EXPECT_TRUE(grid->bDeleteSuccess);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_NE(stamps->GetDataChanged(ChangeKind::Accounts), before);
    // The grid does not remove the trade itself. It relies on the result true, then sends one
    // signal, renews the stamp and no longer shows the row.
    EXPECT_EQ(grid->model()->dataRowCount(), 0);
}

} // namespace
