/*
 * Drives a CodeListBox with key events and checks the text it shows, the code it holds and whether
 * codeChosen is emitted. The fixture stores two choices, loads them through a ChoiceCache and
 * installs an editor callback that logs its call, runs the test's onEdit and refills the box. Rows
 * must be stored before fill, and later changes appear only after a refill. Below the choices come
 * a separator and an editing entry, which can be picked but have no code.
 */
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/ui/CodeListBox.h"
#include "support/DbFixture.h"
#include "support/WidgetFixture.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

using namespace tavrell;
using namespace tavrell::test;

namespace {

// A record form's code-list box, driven as a user drives it: the popup
// opened with the keyboard and an entry picked with the arrow keys.
class CodeListBoxTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // If the base fixture skips the test, cache and box stay null; TearDown copes, since
        // resetting an empty unique_ptr does nothing.
        if (IsSkipped())
            return;
        add("acctypes", "IRA", 3);
        add("acctypes", "Joint", 5);
        cache = std::make_unique<ChoiceCache>(db());
        cache->setRightsCheck([](Right right) { return right == Right::ModifySetupConfiguration; });
        box = std::make_unique<CodeListBox>(*cache, "acctypes", "Account Types");
        box->setEditor([this](const QString& caption, const QString& tag) {
            edits << caption + u'/' + tag;
            if (onEdit)
                onEdit();
            // The refill comes last so that it picks up what onEdit has just changed in the table.
            box->refill(true);
        });
        box->fill(true);
        ASSERT_TRUE(showActive(box.get()));
    }
    void TearDown() override
    {
        // Released in reverse order of creation: the box was built on the cache, and the cache on
        // the database that the base class tears down.
        box.reset();
        cache.reset();
        DbTest::TearDown();
    }
    void add(const QString& tag, const QString& text, int idx)
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES (?, ?, ?)", {tag, text, idx});
    }
    // Opens the popup and moves from the current entry to `row`, then Enter.
    void choose(int row)
    {
        QTest::keyClick(box.get(), Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = box->view();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(list->isVisible());
        // The separator counts as a normal row for the arrow keys. With code 5 shown the box is at
        // row 2, so choose(4) sends two Down keys and passes over row 3.
        const int steps = row - box->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    std::unique_ptr<ChoiceCache> cache;
    std::unique_ptr<CodeListBox> box;
    QStringList edits;
    std::function<void()> onEdit;
};
TAVRELL_BOTH_ENGINES(CodeListBoxTest);

TEST_P(CodeListBoxTest, AnEntryBecomesTheCodeAndIsReported)
{
    ASSERT_EQ(texts(), QStringList({"Unspecified", "IRA", "Joint", "-----------------", "Edit Choices..."}));
    QSignalSpy chosen(box.get(), &CodeListBox::codeChosen);
    // Row 2 is Joint, whose code is 5. Row and code differ, so reporting the row by mistake would
    // fail.
    choose(2);
    EXPECT_EQ(box->currentText(), "Joint");
    EXPECT_EQ(box->code(), 5);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 5);
}

TEST_P(CodeListBoxTest, TheSeparatorShowsTheCodeAgainAndReportsNothing)
{
    box->showCode(3);
    // The spy is created after showCode, so it records only what the user's pick causes.
    QSignalSpy chosen(box.get(), &CodeListBox::codeChosen);
    choose(3);
    EXPECT_EQ(box->currentText(), "IRA");
    EXPECT_EQ(box->code(), 3);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(edits.isEmpty());
}

TEST_P(CodeListBoxTest, EditChoicesRunsTheEditorAndKeepsTheCodeOrLosesADeletedOne)
{
    box->showCode(5);
    QSignalSpy chosen(box.get(), &CodeListBox::codeChosen);
    // Runs inside choose, before the refill. The added entry moves the editing entry from row 4 to
    // row 5, which is why the second pick uses 5.
    onEdit = [this] { add("acctypes", "Trust", 7); };
    choose(4);
    EXPECT_EQ(edits, QStringList{"Account Types/acctypes"});
    EXPECT_EQ(texts(), QStringList({"Unspecified", "IRA", "Joint", "Trust", "-----------------", "Edit Choices..."}));
    EXPECT_EQ(box->currentText(), "Joint") << "the record's code, not the editing entry";
    EXPECT_EQ(box->code(), 5);
    EXPECT_TRUE(chosen.isEmpty());

    onEdit = [this] { db().Execute("DELETE FROM choices WHERE tag = 'acctypes' AND idx = 5"); };
    choose(5);
    EXPECT_EQ(box->currentText(), "Unspecified") << "a code the editor deleted";
    EXPECT_EQ(box->code(), 0);
}

TEST_P(CodeListBoxTest, AStoredCodeTheListLacksStaysUntilANewRecord)
{
    // No choice has code 9, so the box shows the number itself as a temporary entry. Unlike a code
    // deleted through the editor, it survives a refill.
    box->showCode(9);
    EXPECT_EQ(box->currentText(), "9");
    EXPECT_EQ(box->code(), 9);
    // Counted from the end, because the temporary entry shifts the rows after it.
    choose(box->count() - 2);  // the separator
    EXPECT_EQ(box->currentText(), "9") << "the separator keeps the stored code";
    box->refill(true);
    EXPECT_EQ(box->code(), 9) << "a refill keeps it too";

    box->showCode(0);  // New
    EXPECT_EQ(box->currentText(), "Unspecified");
    EXPECT_EQ(box->code(), 0);
    EXPECT_EQ(texts(), QStringList({"Unspecified", "IRA", "Joint", "-----------------", "Edit Choices..."}))
        << "the stored code's entry went with its record";
}

TEST_P(CodeListBoxTest, WithoutTheEditingEntriesOnlyTheListIsOffered)
{
    // SetUp has already filled the box with the editing entries, so this call must replace the
    // content, not append to it.
    box->fill(false);
    EXPECT_EQ(texts(), QStringList({"Unspecified", "IRA", "Joint"}));
}

} // namespace
