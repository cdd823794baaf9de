/*
 * Checks that the lookup-box factory builds boxes on an LUText of the kind asked for, and that an
 * employee box's id starts at -1 and takes 0 and 2.
 */
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "controls/ui/LookupBoxes.h"
#include "support/DbFixture.h"

#include <QComboBox>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

class LookupBoxesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it is tested
        // again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        controls::setLookupScopeSource([] { return controls::LookupScope{{{"Ann Adams", 1, 0}, {"Bob Brown", 2, 0}}, Visibility::owners({1, 2})}; });
    }
    void TearDown() override
    {
        // Runs even after SetUp returned early; clearing the source keeps Ann and Bob out of later
        // tests.
        controls::setLookupScopeSource({});
        DbTest::TearDown();
    }
};

// The message dialog reads -1 as "nobody chosen" and 0 as "everyone": the
// employee box must start at nobody, so that OK without a choice sends nothing.
TEST_P(LookupBoxesTest, EmployeeBoxStartsAtNoneAndOffersEveryone)
{
    // Declared before the boxes, so it is destroyed after them.
    QWidget parent;
    auto box = controls::luTextLookupBoxes(db())(controls::LookupKind::Employee, &parent);
    EXPECT_EQ(box->id(), -1);
    auto* field = qobject_cast<controls::LUText*>(box->widget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->lookuptype(), controls::LookupKind::Employee);
    box->setId(0);
    EXPECT_EQ(box->id(), 0);
    box->setId(2);
    EXPECT_EQ(box->id(), 2);
    auto contact = controls::luTextLookupBoxes(db())(controls::LookupKind::Contact, &parent);
    EXPECT_EQ(qobject_cast<controls::LUText*>(contact->widget())->lookuptype(), controls::LookupKind::Contact);
}

TAVRELL_BOTH_ENGINES(LookupBoxesTest);

} // namespace
