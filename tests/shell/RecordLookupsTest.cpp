/*
 * Checks the lookups that turn a record's id into display text, the list of an owner's files, and
 * the reading of a recordset field under more than one name. Each test first writes the rows it
 * needs, through OfficeRows or plain SQL, then asks the lookup for them and compares the text. The
 * output parameters get a marked value beforehand where the test has to show whether a lookup
 * wrote to them. The fixture's TestAccess matters just to the owner's files, whose list depends on
 * the rights held.
 */
#include "ShellTestData.h"
#include "foundation/RecSet.h"
#include "controls/RecordLookups.h"
#include "shell/OwnerFiles.h"
#include "shell/ui/OwnerFilesCombo.h"
#include "support/DbFixture.h"

#include <QComboBox>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

class RecordLookupsTest : public DbTest {
protected:
    // Starts without rights. Googletest builds a new fixture object for each test, so rights set
    // in one test do not reach the next.
    TestAccess access;
};
TAVRELL_BOTH_ENGINES(RecordLookupsTest);

TEST_P(RecordLookupsTest, ContactNameTellsAClientByExactPersonType)
{
    OfficeRows rows{db()};
    const int client = rows.contact("Ann Smith", "Smith", {}, 5, "Client");
    // Differs from the first row's type by the case of one letter, so the flag shows that the
    // comparison is case-sensitive.
    const int lower = rows.contact("Bo Lee", "Lee", {}, 5, "client");
    bool isClient = false;
    EXPECT_EQ(controls::GetContactName(db(), Visibility::everyone(), client, &isClient), "Ann Smith");
    EXPECT_TRUE(isClient);
    EXPECT_EQ(controls::GetContactName(db(), Visibility::everyone(), lower, &isClient), "Bo Lee");
    EXPECT_FALSE(isClient);
    // Set by hand, because the call before left it false and a lookup that cleared it for a
    // missing row would go unnoticed.
    isClient = true;
    EXPECT_EQ(controls::GetContactName(db(), Visibility::everyone(), 999, &isClient), "");
    EXPECT_TRUE(isClient) << "a missing contact leaves the flag alone";
    EXPECT_EQ(controls::GetContactName(db(), Visibility::everyone(), 0, &isClient), "");
}

TEST_P(RecordLookupsTest, ContactPhonesAreLabelledLinesWithoutATrailingReturn)
{
    OfficeRows rows{db()};
    const int cell = rows.contact("Cell Only", "Only");
    db().Execute("UPDATE clients SET PCell = ? WHERE id = ?", {"555-1234", cell});
    const int two = rows.contact("Two Phones", "Phones");
    // With two phones filled, a carriage return stands between the lines and none follows the
    // last. Empty phone columns add no line.
    db().Execute("UPDATE clients SET PHome = ?, POther = ? WHERE id = ?", {"1", "2", two});
    const int none = rows.contact("No Phone", "Phone");

    QString text;
    EXPECT_EQ(controls::GetContactPhones(db(), Visibility::everyone(), cell, text), "Cell Only");
    EXPECT_EQ(text, "Cellular: 555-1234");
    // Cleared between calls so that the expectations hold whether the lookup appends to the text
    // or replaces it.
    text.clear();
    controls::GetContactPhones(db(), Visibility::everyone(), two, text);
    EXPECT_EQ(text, "Home: 1\rOther: 2");
    text.clear();
    EXPECT_EQ(controls::GetContactPhones(db(), Visibility::everyone(), none, text), "No Phone");
    EXPECT_EQ(text, "");
}

TEST_P(RecordLookupsTest, InvoiceNumberOfTheAskedType)
{
    // The row has type 2: it is found when no type is given and when 2 is asked for, while type 1
    // gives an empty number although the id exists.
    const int id = int(db().insertReturningKey("INSERT INTO invoice (INumber, type) VALUES (?, ?)", {"INV-7", 2}));
    EXPECT_EQ(controls::GetInvoiceNumber(db(), Visibility::everyone(), id), "INV-7");
    EXPECT_EQ(controls::GetInvoiceNumber(db(), Visibility::everyone(), id, 2), "INV-7");
    EXPECT_EQ(controls::GetInvoiceNumber(db(), Visibility::everyone(), id, 1), "");
    EXPECT_EQ(controls::GetInvoiceNumber(db(), Visibility::everyone(), 0), "");
}

TEST_P(RecordLookupsTest, FileAccountNumberWithTypeAndSubtype)
{
    OfficeRows rows{db()};
    const int f = rows.file(2, "A-9", "Nine", 1);
    // OfficeRows::file does not write these two columns, so they are set afterwards.
    db().Execute("UPDATE files SET Type = ?, subType = ? WHERE id = ?", {4, "IRA", f});
    // Neither start value occurs in the row, so the checks can tell a written output from an
    // untouched one.
    int type = -1;
    QString sub = "untouched";
    EXPECT_EQ(controls::GetFileAccNum(db(), Visibility::everyone(), f, &type, &sub), "A-9");
    EXPECT_EQ(type, 4);
    EXPECT_EQ(sub, "IRA");
    type = -1;
    sub = "untouched";
    EXPECT_EQ(controls::GetFileAccNum(db(), Visibility::everyone(), f + 100, &type, &sub), "");
    EXPECT_EQ(type, -1);
    EXPECT_EQ(sub, "untouched");
}

TEST_P(RecordLookupsTest, OwnerFilesOfTheKindsTheUserMaySee)
{
    OfficeRows rows{db()};
    const int owner = rows.contact("Ann", "Ann");
    // The numbers go in as 100, 200, 150, 050 with the kinds mixed, so the expected order cannot
    // come from insertion order or from grouping by kind.
    rows.file(2, "100", "a", owner);
    rows.file(2, "200", "b", owner);
    rows.file(1, "150", "p", owner);
    rows.file(3, "050", "bill", owner);
    rows.file(2, "999", "other owner", owner + 1);
    access.rights = {1, 3};  // no billing accounts
    QStringList texts;
    for (const shell::OwnerFile& f : shell::OwnerFiles(db(), access, owner))
        texts << f.text;
    // Sorted by number across the kinds. File 050 is missing because right 2 is not held, and 999
    // because it has another owner.
    EXPECT_EQ(texts, QStringList({"Account: 100", "Project: 150", "Account: 200"}));
    QComboBox combo;
    combo.addItem("Other...", -5);
    shell::FillOwnerFiles(db(), access, owner, &combo);
    // Three visible files plus the entry added beforehand.
    ASSERT_EQ(combo.count(), 4);
    // The combo runs opposite to the list: 200, 150, 100, then the older entry.
    EXPECT_EQ(combo.itemText(0), "Account: 200") << "the highest number on top";
    EXPECT_EQ(combo.itemText(2), "Account: 100");
    EXPECT_EQ(combo.itemText(3), "Other...") << "entries the combo held stay below";
    access.rights = {1, 2, 3};
    EXPECT_EQ(shell::OwnerFiles(db(), access, owner).size(), 4);
    access.rights = {};
    EXPECT_TRUE(shell::OwnerFiles(db(), access, owner).isEmpty());
}

TEST_P(RecordLookupsTest, FieldValueUnderItsThreeNames)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Ann", "Ann", "Acme");
    // The recordset has no plain "id" column. Asking for "id" of "clients" succeeds through the
    // alias "clientsid".
    auto rs = db().OpenRecordset("SELECT id AS clientsid, name, field1 FROM clients WHERE id = ?", {c});
    EXPECT_EQ(controls::GetFieldValue(*rs, "id", "clients").toInt(), c) << "table and field run together";
    EXPECT_EQ(controls::GetFieldValue(*rs, "name", "clients").toString(), "Ann") << "the field alone";
    // An unknown field gives an invalid QVariant, whereas a Null field below gives a valid, empty
    // text. Callers can tell the two apart.
    EXPECT_FALSE(controls::GetFieldValue(*rs, "missing", "clients").isValid());
    db().Execute("UPDATE clients SET field1 = NULL WHERE id = ?", {c});
    auto nulls = db().OpenRecordset("SELECT field1, addedon FROM clients WHERE id = ?", {c});
    EXPECT_EQ(controls::GetFieldValue(*nulls, "field1"), QVariant(QString()));
    EXPECT_EQ(controls::GetFieldValue(*nulls, "addedon"), QVariant(QString())) << "a Null date reads as an empty text";
    // The query matched one row, so this step moves past the end.
    nulls->MoveNext();
    EXPECT_FALSE(controls::GetFieldValue(*nulls, "field1").isValid()) << "no current row";
}

} // namespace
