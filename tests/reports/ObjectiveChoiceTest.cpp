/*
 * Checks the objective prompt against a code list of two known entries. SetUp replaces the stored
 * 'invobj' choices, the test reads them through a ChoiceCache, and handlers set before each call
 * answer the dialog while SelectInvestmentObjective waits on it.
 */
#include "foundation/CodeLists.h"
#include "reports/render/ui/ObjectiveChoice.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"

#include <QComboBox>
#include <QInputDialog>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

class ObjectiveChoiceTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Existing entries go first, so that codes 3 and 5 belong to these two texts alone.
        db().Execute("DELETE FROM choices WHERE tag = 'invobj'");
        for (const auto& [text, code] : {std::pair{"Growth", 3}, std::pair{"Income", 5}})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES ('invobj', ?, ?)", {QString::fromLatin1(text), code});
    }
};

} // namespace

// "Select Investment Objective" offers the code list, the default chosen;
// OK gives the chosen objective's code, Cancel -1.
TEST_P(ObjectiveChoiceTest, TheObjectiveComesFromTheCodeList)
{
    ChoiceCache choices(db());
    QStringList offered;
    QString preselected;
    // Has to be set before the call below, which does not return until the dialog is closed.
    test::whenModal<QInputDialog>([&](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select Investment Objective");
        auto* box = dialog->findChild<QComboBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isEditable());
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        preselected = box->currentText();
        box->setCurrentIndex(box->findText("Income"));
        dialog->accept();
    });
    // Code 3 preselects "Growth"; the handler switches to "Income", so 5 comes back, the code and
    // not the list position.
    EXPECT_EQ(SelectInvestmentObjective(choices, 3, nullptr), 5);
    EXPECT_TRUE(offered.contains("Growth") && offered.contains("Income")) << offered.join(", ").toStdString();
    EXPECT_EQ(preselected, "Growth");

    test::whenModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(SelectInvestmentObjective(choices, -1, nullptr), -1);
}

TAVRELL_BOTH_ENGINES(ObjectiveChoiceTest);
