/*
 * Checks how rows of the choices table become cached code lists, how combo and list boxes are
 * filled from them, and how a user's business development settings load. SetUp writes the rows,
 * and a test that needs lists puts its own ChoiceCache over the fixture's database, so no list
 * carries over from another test. LoadChoices then fills a widget, whose selection is read back as
 * a ChoiceAction. Two tests change the stored rows with plain SQL after a load, to tell kept
 * values from fresh ones.
 */
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/ui/ChoiceControls.h"
#include "support/DbFixture.h"

#include <QComboBox>
#include <QListWidget>

using namespace tavrell;
using namespace tavrell::test;

namespace {

class CodeListsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // inserts below would run on a fixture that was not set up.
        if (IsSkipped())
            return;
        add("persontypes", "Prospect", 2);
        add("persontypes", "Client", 1);
        add("persontypes", "Vendor", 7);
        // Differs from the tag above by case alone: a load that ignored case would take this entry
        // in and raise the highest code from 7 to 9.
        add("PersonTypes", "Wrong case", 9);
        // Map places a sector in the outline: sorting by it gives the order, and its last digit
        // other than 0 gives the depth. 21300 ends at its third digit, two levels below 20000, and
        // 21345 at its fifth, four levels below.
        add("indsecs", "Technology", 3, 20000);
        add("indsecs", "Energy", 1, 10000);
        add("indsecs", "Software", 4, 21000);
        add("indsecs", "Databases", 5, 21300);
        add("indsecs", "Embedded", 6, 21340);
        add("indsecs", "Firmware", 8, 21345);
        add("indsecs", "Oil", 2, 10300);
    }
    void add(const QString& tag, const QString& text, int idx, int map = 0)
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)", {tag, text, idx, map});
    }
    static QStringList texts(const QComboBox& c)
    {
        QStringList out;
        for (int i = 0; i < c.count(); ++i)
            out << c.itemText(i);
        return out;
    }
    static QList<int> data(const QComboBox& c)
    {
        QList<int> out;
        for (int i = 0; i < c.count(); ++i)
            out << c.itemData(i).toInt();
        return out;
    }
};
TAVRELL_BOTH_ENGINES(CodeListsTest);

TEST_P(CodeListsTest, ListsAreAlphabeticalWithUnspecifiedFirstAndTheExactTag)
{
    ChoiceCache cache(db());
    const ChoiceList& list = cache.LoadChoices("persontypes");
    EXPECT_EQ(list.texts, QStringList({"Unspecified", "Client", "Prospect", "Vendor"}));
    EXPECT_EQ(list.codes, QList<int>({0, 1, 2, 7}));
    EXPECT_EQ(cache.GetMaxChoiceIdx("persontypes"), 7);
    EXPECT_EQ(cache.FindChoiceTag("persontypes"), 1);
    EXPECT_EQ(cache.FindChoiceTag("rating1"), -1);
    EXPECT_FALSE(cache.GetMaxChoiceIdx("rating1").has_value());
}

TEST_P(CodeListsTest, AChoiceOtherThanAnEntryShowsTheLastCodeAgainQuietly)
{
    ChoiceCache cache(db());
    // The separator and the edit entry need this right; without it, positions 3 and 4 used below
    // would not exist.
    cache.setRightsCheck([](Right right) { return right == Right::ModifySetupConfiguration; });
    QComboBox combo;
    LoadChoices(cache, "persontypes", false, true, false, &combo, true);  // Client, Prospect, Vendor, line, edit
    struct Case {
        const char* name;
        int index;
        ChoiceAction action;
        int lastCode;  ///< the box's last code afterwards, and the code it shows
        int edits;
    };
    // The last code starts as 1, Client. Prospect at position 1 moves it to 2; the separator and
    // the edit entry are no codes of the list, so the box returns to Client and the code stays 1.
    for (const Case& c : {Case{"an entry", 1, ChoiceAction::Entry, 2, 0},
                          Case{"the separator", 3, ChoiceAction::Separator, 1, 0},
                          Case{"edit choices", 4, ChoiceAction::EditChoices, 1, 1}}) {
        int lastCode = 1;
        bool quiet = false;
        int edits = 0;
        QList<bool> quietWhileChanging;
        // Selected before the watch is connected, so that only the changes made by
        // settleCodeChoice itself are recorded.
        combo.setCurrentIndex(c.index);
        const QMetaObject::Connection watch = QObject::connect(
            &combo, &QComboBox::currentIndexChanged, [&] { quietWhileChanging << quiet; });
        EXPECT_EQ(settleCodeChoice(&combo, lastCode, quiet, [&] { ++edits; }), c.action) << c.name;
        // The lambda refers to locals of this round, so it must be gone before the next round
        // changes the combo's index.
        QObject::disconnect(watch);
        EXPECT_EQ(lastCode, c.lastCode) << c.name;
        EXPECT_EQ(comboItemData(&combo), c.lastCode) << c.name;
        EXPECT_EQ(edits, c.edits) << c.name;
        EXPECT_FALSE(quiet) << c.name << ": the owner's flag is put back";
        EXPECT_FALSE(quietWhileChanging.contains(false)) << c.name << ": no reselection reaches the owner unquiet";
    }
}

TEST_P(CodeListsTest, ControlsWithAndWithoutUnspecifiedAndTheEditingEntries)
{
    ChoiceCache cache(db());
    QComboBox combo;
    // A leftover entry: the load has to clear the box before it adds its own.
    combo.addItem("stale");
    LoadChoices(cache, "persontypes", false, true, true, &combo, true);
    EXPECT_EQ(texts(combo), QStringList({"Unspecified", "Client", "Prospect", "Vendor"}))
        << "no editing entries without the right to modify the set-up";
    cache.setRightsCheck([](Right right) { return right == Right::ModifySetupConfiguration; });
    LoadChoices(cache, "persontypes", false, true, false, &combo, true);
    EXPECT_EQ(texts(combo), QStringList({"Client", "Prospect", "Vendor", "-----------------", "Edit Choices..."}));
    // The separator and the edit entry carry -1 and -2; being negative, they cannot be taken for
    // the codes here, which begin at 0.
    EXPECT_EQ(data(combo), QList<int>({1, 2, 7, -1, -2}));

    struct Case {
        const char* name;
        int index;
        ChoiceAction action;
    };
    for (const Case& c : {Case{"nothing selected", -1, ChoiceAction::Entry}, Case{"an entry", 1, ChoiceAction::Entry},
                          Case{"the separator", 3, ChoiceAction::Separator},
                          Case{"edit choices", 4, ChoiceAction::EditChoices}}) {
        combo.setCurrentIndex(c.index);
        EXPECT_EQ(ChoiceComboAction(&combo), c.action) << c.name;
    }

    QListWidget list;
    LoadChoices(cache, "rating1", false, true, false, &list, false);
    EXPECT_EQ(list.count(), 0) << "a tag without rows and without Unspecified";
    LoadChoices(cache, "rating1", false, true, true, &list, false);
    // Stops the test on a wrong count, as item(0) of an empty list is a null pointer.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), "Unspecified");
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toInt(), 0);
}

TEST_P(CodeListsTest, SectorsInOutlineOrderIndentedByLevel)
{
    ChoiceCache cache(db());
    QStringList shown;
    for (const ChoiceItem& item : cache.controlItems("indsecs", false, false, false))
        shown << item.text;
    EXPECT_EQ(shown, QStringList({"Energy", "      Oil", "Technology", "   Software", "      Databases",
                                  "         Embedded", "            Firmware"}));
    EXPECT_EQ(cache.industrySectors().count(), 8);
}

TEST_P(CodeListsTest, DescriptionsAndCaching)
{
    ChoiceCache cache(db());
    EXPECT_EQ(cache.GetChoiceDesc("persontypes", 7), "Vendor");
    EXPECT_EQ(cache.GetChoiceDesc("persontypes", 0), "Unspecified");
    // No entry has code 42, so it gets the text of code 0.
    EXPECT_EQ(cache.GetChoiceDesc("persontypes", 42), "Unspecified");
    EXPECT_EQ(cache.databaseReads(), 1);
    cache.LoadChoices("persontypes");
    EXPECT_EQ(cache.databaseReads(), 1) << "a second load without reload reads nothing";

    db().Execute("DELETE FROM choices WHERE tag = 'persontypes' AND idx = 7");
    cache.LoadChoices("persontypes", true);
    EXPECT_EQ(cache.databaseReads(), 2);
    EXPECT_EQ(cache.LoadChoices("persontypes").count(), 3);
    // The remaining rows end at code 2, so the answer cannot be a plain maximum over the reloaded
    // list.
    EXPECT_EQ(cache.GetMaxChoiceIdx("persontypes"), 7) << "a deleted code is not given again";

    QStringList texts;
    QList<int> codes;
    int count = 0;
    cache.GetChoiceArrays("persontypes", texts, codes, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(codes, QList<int>({0, 1, 2}));
}

TEST_P(CodeListsTest, BusinessDevelopmentSettings)
{
    // User 5 has no row: the settings keep their defaults, 30 or 0 by field, and still count as
    // loaded.
    BusDevSettings none;
    none.LoadBusDevSettings(db(), 5);
    EXPECT_TRUE(none.loaded);
    EXPECT_EQ(none.Contacts, 30);
    EXPECT_EQ(none.payment, 30);
    EXPECT_EQ(none.billdays, 0);
    EXPECT_TRUE(none.billamount.isZero());

    db().Execute("INSERT INTO busdev (userid, Contacts, trades, billdays, billamount, Style) VALUES (?, ?, ?, ?, ?, ?)",
                 {6, 7, 14, 30, QVariant::fromValue(Currency::fromRaw(12345678)), 1});
    BusDevSettings mine;
    mine.LoadBusDevSettings(db(), 6);
    EXPECT_EQ(mine.Contacts, 7);
    EXPECT_EQ(mine.trades, 14);
    EXPECT_EQ(mine.Projects, 0) << "a row's empty column reads as 0";
    EXPECT_EQ(mine.billamount.raw(), 12345678);
    EXPECT_EQ(mine.Style, 1);
    db().Execute("UPDATE busdev SET Contacts = 99");
    // The object is already loaded, so it keeps 7 although its row now holds 99.
    mine.LoadBusDevSettings(db(), 6);
    EXPECT_EQ(mine.Contacts, 7) << "loaded once per session";
}

} // namespace

// A code-list entry may be 255 characters long: a box filled with one was as
// wide as it, and stretched a fixed-size dialog far past a 1024 pixel screen.
// Such a box keeps the width of a usual entry; a list of shorter entries
// keeps the width of its own longest.
TEST_P(CodeListsTest, AnEntryOfTwoHundredAndFiftyFiveCharactersDoesNotWidenItsBox)
{
    add("prodtypes", QString(255, u'W'), 1);
    add("prodtypes", "Bond", 2);
    ChoiceCache cache(db());
    QComboBox combo;
    LoadChoices(cache, "prodtypes", false, true, false, &combo, false);
    // The long text must stay whole in the list; the limit is on the box's width.
    ASSERT_TRUE(combo.findText(QString(255, u'W')) >= 0);
    QComboBox longName;
    longName.addItem(QString(30, u'W'));
    EXPECT_LE(combo.sizeHint().width(), longName.sizeHint().width());
    EXPECT_LE(combo.minimumSizeHint().width(), longName.minimumSizeHint().width());

    QComboBox shortEntries;
    LoadChoices(cache, "persontypes", false, true, false, &shortEntries, false);
    // A plain combo with the same texts gives the natural width, which the limit must leave as it
    // is.
    QComboBox same;
    same.addItems(texts(shortEntries));
    EXPECT_EQ(shortEntries.sizeHint().width(), same.sizeHint().width());
}
