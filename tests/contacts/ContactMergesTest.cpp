/*
 * Checks which merge commands the contact view offers in its menu and on its toolbar, and what
 * reaches the document link when they are clicked. The link is shared state behind
 * shell::documentLink(), so SetUp installs a recorder there before it makes the view, and TearDown
 * empties it again. A click on the view ends in runWPCommand, which appends to calls, and the test
 * reads calls back in click order.
 */
#include "ContactsViewFixture.h"
#include "contacts/ui/Contacts.h"
#include "shell/DocumentLink.h"
#include "support/WidgetFixture.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::test;
using namespace tavrell::contacts::test;

namespace {

/// The contact view's merges with a document link that records what it is asked.
class ContactMergesTest : public ContactsViewFixture {
protected:
    struct Call {
        QString command;
        qint32 id;
        int kind;
    };
    void SetUp() override
    {
        ContactsViewFixture::SetUp();
        // A return or a skip in the base's SetUp ends only that function, so its result has to be
        // asked for here before a view is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        shell::documentLink().runWPCommand = [this](const QString& command, qint32 id, int kind, const QString& path,
                                                    const QString& status) {
            EXPECT_TRUE(path.isEmpty() && status.isEmpty());
            calls.append({command, id, kind});
            return QString();
        };
        makeView();  // the menus follow the link the view finds
    }
    void TearDown() override
    {
        // The recorder captured this fixture's address; left in place, it would be called after
        // the fixture is gone.
        shell::documentLink() = {};
        ContactsViewFixture::TearDown();
    }
    // Null when no action carries the key, which is how the second test proves the button is
    // absent.
    QAction* button(const QToolBar& tb, const QString& key)
    {
        for (QAction* a : tb.actions())
            if (a->data().toString() == key)
                return a;
        return nullptr;
    }
    QList<Call> calls;
};
TAVRELL_BOTH_ENGINES(ContactMergesTest);

TEST_P(ContactMergesTest, TheMergeMenuAndButtonRunTheLinksCommandsForTheContactShown)
{
    const int id = addContact(db(), "Ann Smith");
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    view->GoMenu(menus);
    QToolBar tb;
    view->GoTB(&tb);
    QStringList items;
    // Hidden entries are passed over, so the comparison covers just what a user would see.
    for (QAction* a : menus.mnSubMenu)
        if (a->isVisible())
            items << a->text() + u'=' + a->data().toString();
    EXPECT_EQ(items, (QStringList{"With a Document=DocMerge", "Make an Envelope=EnvMerge", "Make a Label=LabelMerge",
                                  "Flag...=Flagged"}));
    QAction* merge = button(tb, "DocMerge");
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->toolTip(), "Merge Info with a Document");
    ASSERT_NE(merge->menu(), nullptr);
    QStringList drop;
    for (QAction* a : merge->menu()->actions())
        drop << a->text() + u'=' + a->property("tag").toString();
    EXPECT_EQ(drop, (QStringList{"Merge Info with a Document=DocMerge", "Make an envelope for this Contact=EnvMerge",
                                 "Make a label for this Contact=LabelMerge"}));
    EXPECT_FALSE(merge->isEnabled()) << "no contact shown yet";
    // With no contact shown the click must stop in the view, not reach the link with an empty id.
    view->tbClick("DocMerge");
    EXPECT_TRUE(calls.isEmpty());

    view->Find(id, false, std::nullopt, false, 0);
    EXPECT_TRUE(merge->isEnabled());
    EXPECT_TRUE(menus.mnMenu[8]->isEnabled());
    view->tbClick("DocMerge");
    view->tbButtonMenuClick(2, "Merge2", "EnvMerge");
    view->tbButtonMenuClick(3, "Merge3", "LabelMerge");
    // Keys are matched by case: this fourth click adds nothing, so calls stays at 3.
    view->tbClick("docmerge");
    ASSERT_EQ(calls.size(), 3);
    // The word-processor commands are crossed: the envelope merge is the "label" command.
    EXPECT_EQ(calls[0].command, "WordContactMerge");
    EXPECT_EQ(calls[1].command, "WordContactLabelMerge");
    EXPECT_EQ(calls[2].command, "WordContactEnvelopeMerge");
    for (const Call& c : calls) {
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.kind, 0);
    }
}

TEST_P(ContactMergesTest, WithoutALinkOnlyTheFlagIsOffered)
{
    // SetUp's view was made while the link was filled, so the link is emptied first and the view
    // made anew.
    shell::documentLink() = {};
    makeView();
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    view->GoMenu(menus);
    QToolBar tb;
    view->GoTB(&tb);
    QStringList items;
    for (QAction* a : menus.mnSubMenu)
        if (a->isVisible())
            items << a->text();
    EXPECT_EQ(items, QStringList{"Flag..."});
    EXPECT_EQ(button(tb, "DocMerge"), nullptr);
}

} // namespace
