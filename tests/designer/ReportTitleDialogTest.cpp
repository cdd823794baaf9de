/*
 * Checks what ReportTitleDialog writes to a ReportDef. edit() fills the dialog from the report and
 * runs it modally, while steps queued with whenModal type and click in it. OK stores the title and
 * type; Cancel leaves both alone.
 */
#include "foundation/DBase.h"
#include "reports/designer/ui/ReportTitleDialog.h"
#include "reports/model/ReportDef.h"
#include "support/ModalDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

ReportRights everyRight()
{
    return ReportRights::granting({0, 1, 2, 3, 4, 5, 6});
}

TEST(ReportTitleDialog, OkTakesTheTypedTitleAndTheChosenType)
{
    DBase db;
    ReportDef def(db);
    def.setName(QStringLiteral("Untitled"));
    def.setReportType(ReportKind{0});
    ReportTitleDialog dialog(everyRight());
    ASSERT_GE(dialog.cmbType->findData(3), 0) << "open positions are offered";
    // Queued before edit() is called, because edit() does not return until the dialog has closed.
    test::whenModal<ReportTitleDialog>([](ReportTitleDialog* d) {
        QPushButton* ok = d->buttons->button(QDialogButtonBox::Ok);
        // Ctrl+A and Delete empty the prefilled "Untitled"; otherwise the typed title would be
        // added to it.
        QTest::keyClick(d->txtTitle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d->txtTitle, Qt::Key_Delete);
        EXPECT_FALSE(ok->isEnabled()) << "a report needs a title";
        QTest::keyClicks(d->txtTitle, QStringLiteral("Holdings"));
        EXPECT_TRUE(ok->isEnabled());
        d->cmbType->setCurrentIndex(d->cmbType->findData(3));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.edit(def));
    EXPECT_EQ(def.Name(), QStringLiteral("Holdings"));
    EXPECT_EQ(code(def.ReportType()), 3);
}

TEST(ReportTitleDialog, CancelChangesNothingAndAStoredTypeStaysOffered)
{
    DBase db;
    ReportDef def(db);
    def.setName(QStringLiteral("Kept"));
    def.setReportType(ReportKind{24});  // a type no new report is offered
    ReportTitleDialog dialog(everyRight());
    test::whenModal<ReportTitleDialog>([](ReportTitleDialog* d) {
        // edit() has to select the report's own type 24 and not fall back to one that new reports
        // are offered.
        EXPECT_EQ(d->cmbType->currentData().toInt(), 24);
        EXPECT_EQ(d->txtTitle->text(), QStringLiteral("Kept"));
        QTest::keyClicks(d->txtTitle, QStringLiteral("Changed"));
        QTest::mouseClick(d->buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.edit(def));
    EXPECT_EQ(def.Name(), QStringLiteral("Kept"));
    EXPECT_EQ(code(def.ReportType()), 24);
}

} // namespace
