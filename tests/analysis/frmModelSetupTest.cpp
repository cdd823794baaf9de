// "Portfolio Model Setup" driven as a user drives it: the objectives, the
// targets of each level with "Unspecified" in bold, the edit through the
// target dialog, the limit when nothing is left, the save question when
// another objective is chosen, and the message of an office without
// objectives.
#include "ScreeningFixture.h"

#include "analysis/ui/AnalysisInstall.h"
#include "analysis/ui/frmModelSetup.h"
#include "controls/RecordPicker.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::test;
using trading::ModelLevel;

namespace {

class frmModelSetupTest : public ScreeningFixture {
protected:
    void objectives()
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Growth', 4, 0)");
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Income', 2, 0)");
    }
    ModelSetupServices servicesFor()
    {
        return {.db = &db(),
                .choices = choices.get(),
                .userId = 5,
                .pickProduct = [this]() -> std::optional<std::pair<qint32, QString>> {
                    return std::pair{product, QStringLiteral("ACME")};
                }};
    }
    static QStringList rows(QTreeWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + u'=' + list->topLevelItem(i)->text(1);
        return out;
    }
    static void select(QTreeWidget* list, const QString& name)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name)
                list->setCurrentItem(list->topLevelItem(i));
    }
    /// The dialog shown over the two objectives, the picked product added
    /// on the product tab and given 15 %.
    std::unique_ptr<frmModelSetup> dialogWithAProductAt15()
    {
        objectives();
        auto dialog = std::make_unique<frmModelSetup>(servicesFor());
        dialog->show();
        dialog->tabModel->setCurrentIndex(int(ModelLevel::Product));
        QTest::mouseClick(dialog->cmdAdd, Qt::LeftButton);
        answerTarget("15");
        QTest::mouseClick(dialog->cmdEdit[size_t(ModelLevel::Product)], Qt::LeftButton);
        return dialog;
    }
    /// Answers the target dialog with `typed`.
    static void answerTarget(const QString& typed)
    {
        whenModal<controls::frmSelect>([typed](controls::frmSelect* input) {
            EXPECT_EQ(input->windowTitle(), QStringLiteral("Select Model Target"));
            input->txtStartDate->setText(typed);
            QTest::mouseClick(input->cmdOK, Qt::LeftButton);
        });
    }
    /// Types `typed` into the target dialog with the keys and presses OK: the
    /// refused target leaves the box open with `shown` and the focus in it,
    /// and the user then cancels.
    static void refuseTarget(const QString& typed, const QString& shown)
    {
        whenModal<controls::frmSelect>([typed, shown](controls::frmSelect* input) {
            typeTargetAndOk(input, typed);
            expectKeptOpen(input, typed, shown);
            QTest::mouseClick(input->cmdCancel, Qt::LeftButton);
        });
    }
    /// Types over the target box's value with the keys and presses OK.
    static void typeTargetAndOk(controls::frmSelect* input, const QString& typed)
    {
        // The box is modal as soon as it shows, but it is active (so that it
        // takes the focus, and gives it up to OK) only a little later; under
        // load that came after the keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(input)) << typed.toStdString();
        QLineEdit* field = input->txtStartDate->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::mouseClick(input->cmdOK, Qt::LeftButton);
    }
    /// The box of a refused target: still open, showing `shown`, the focus in its field.
    static void expectKeptOpen(controls::frmSelect* input, const QString& typed, const QString& shown)
    {
        EXPECT_TRUE(input->isVisible()) << typed.toStdString() << ": the box stays open";
        EXPECT_EQ(input->txtStartDate->displayText(), shown) << typed.toStdString() << ": what was typed is kept";
        EXPECT_EQ(QApplication::focusWidget(), input->txtStartDate->field())
            << typed.toStdString() << ": the focus is in the field";
    }
    QStringList stored(const char* objective)
    {
        QStringList out;
        auto rs = db().OpenRecordset("SELECT Field, Value FROM modeling WHERE userid = 5 AND modeltag = ? ORDER BY id",
                                     {QString::fromLatin1(objective)});
        for (; !rs->eof(); rs->MoveNext())
            out << QStringLiteral("%1=%2").arg(rs->Cols("Field").toString()).arg(rs->Cols("Value").toDouble());
        return out;
    }
};
TAVRELL_BOTH_ENGINES(frmModelSetupTest);

TEST_P(frmModelSetupTest, AnEditTakesOnlyFromUnspecifiedAndChoosingAnotherObjectiveAsksToSave)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    objectives();
    ScriptedMessages messages;
    frmModelSetup dialog(servicesFor());
    dialog.show();
    ASSERT_TRUE(dialog.hasObjectives());
    EXPECT_EQ(dialog.lstInvObj->count(), 2);
    EXPECT_FALSE(dialog.tabModel->isTabVisible(int(ModelLevel::IndustrySector)));
    QTreeWidget* classes = dialog.lstTargets[0];
    EXPECT_EQ(rows(classes), (QStringList{"Unspecified=100.00 %", "Equity=0.00 %", "Fixed=0.00 %", "Cash=0.00 %",
                                          "Direct=0.00 %", "Other=0.00 %"}));
    EXPECT_TRUE(classes->topLevelItem(0)->font(0).bold());

    select(classes, "Equity");
    answerTarget("100");
    QTest::mouseClick(dialog.cmdEdit[0], Qt::LeftButton);
    EXPECT_EQ(rows(classes).mid(0, 2), (QStringList{"Unspecified=0.00 %", "Equity=100.00 %"}));

    // Nothing is left: the limit is 0, not "no limit".
    select(classes, "Fixed");
    refuseTarget("5", "5.00");
    QTest::mouseClick(dialog.cmdEdit[0], Qt::LeftButton);
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("Number must be between 0 and 0.00."));
    EXPECT_EQ(rows(classes).mid(0, 3), (QStringList{"Unspecified=0.00 %", "Equity=100.00 %", "Fixed=0.00 %"}));

    // "Unspecified" is never edited.
    select(classes, "Unspecified");
    QTest::mouseClick(dialog.cmdEdit[0], Qt::LeftButton);
    EXPECT_EQ(rows(classes).value(0), QStringLiteral("Unspecified=0.00 %"));

    messages.clear();
    messages.answer(vbYes);
    dialog.lstInvObj->setCurrentRow(1);
    EXPECT_TRUE(messages.texts().value(0).startsWith(
        QStringLiteral("The current model has changed.  Do you wish to save changes to the targets for ")));
    EXPECT_EQ(stored("4"), QStringList{"Equity=100"});
    EXPECT_EQ(rows(classes).value(0), QStringLiteral("Unspecified=100.00 %")) << "the other objective's model";
}

// A target the model refuses (more than the level leaves, or a value out of
// range) is said while its box is still open: what was typed stays there
// with the focus, to be corrected, and a corrected value then goes through.
TEST_P(frmModelSetupTest, ARefusedTargetKeepsItsBoxOpenWithWhatWasTyped)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    objectives();
    ScriptedMessages messages;
    frmModelSetup dialog(servicesFor());
    dialog.show();
    QTreeWidget* classes = dialog.lstTargets[0];
    select(classes, "Equity");
    answerTarget("60");
    QTest::mouseClick(dialog.cmdEdit[0], Qt::LeftButton);

    struct Case {
        const char* item;
        const char* typed;
        const char* shown;
        const char* message;
    };
    const Case cases[] = {
        {"Fixed", "50", "50.00", "Number must be between 0 and 40.00."},
        {"Equity", "120", "120.00", "Number must be between 0 and 60.00."},
    };
    for (const Case& c : cases) {
        messages.clear();
        select(classes, QString::fromLatin1(c.item));
        whenModal<controls::frmSelect>([&](controls::frmSelect* input) {
            typeTargetAndOk(input, QString::fromLatin1(c.typed));
            EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(c.message)}) << c.typed;
            expectKeptOpen(input, QString::fromLatin1(c.typed), QString::fromLatin1(c.shown));
            // Corrected there, the target goes through.
            QLineEdit* field = input->txtStartDate->field();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("40"));
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_FALSE(input->isVisible()) << c.typed;
        });
        QTest::mouseClick(dialog.cmdEdit[0], Qt::LeftButton);
    }
    EXPECT_EQ(rows(classes).mid(0, 3), (QStringList{"Unspecified=20.00 %", "Equity=40.00 %", "Fixed=40.00 %"}));
}

TEST_P(frmModelSetupTest, OpensCentredOnTheScreenNotOverItsParent)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    objectives();
    // A main window in a corner of the screen.
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 320, 240);
    mainWindow.show();
    frmModelSetup dialog(servicesFor(), &mainWindow);
    dialog.show();
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - screenCentre).manhattanLength(), 2)
        << "centre " << dialog.frameGeometry().center().x() << "," << dialog.frameGeometry().center().y();
}

TEST_P(frmModelSetupTest, AProductAddedTwiceIsOneRowAndOkSavesIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ScriptedMessages messages;
    const auto dialog = dialogWithAProductAt15();
    QTreeWidget* products = dialog->lstTargets[size_t(ModelLevel::Product)];
    QTest::mouseClick(dialog->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(rows(products), (QStringList{"Unspecified=85.00 %", "ACME=15.00 %"}));
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored("4"), QStringList{QStringLiteral("%1=15").arg(product)});
}

TEST_P(frmModelSetupTest, AnObjectiveDeletedMeanwhileGetsNoRowsAndOkSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ScriptedMessages messages;
    const auto dialog = dialogWithAProductAt15();
    // Another workstation deletes the objective being edited, and its rows.
    db().Execute("DELETE FROM choices WHERE tag = 'invobj' AND idx = 4");
    db().Execute("DELETE FROM modeling WHERE modeltag = '4'");
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(),
              QStringList{"The model could not be saved: the investment objective Growth no longer exists."});
    EXPECT_TRUE(stored("4").isEmpty()) << stored("4").join(u'|').toStdString();
    EXPECT_FALSE(dialog->isVisible()) << "OK closes the dialog: there is nothing left to save to";
}

// The Find dialog, as the user meets it, over a product deleted at another
// workstation after its search listed it: a caller that keeps what it is
// handed has it refused and goes on with the next choice (here, Cancel);
// any other caller is handed it.
class GoneSinceTheSearchPicker : public controls::RecordPicker {
public:
    int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList& names) override
    {
        if (request.refuseUnavailable)
            return -1;
        ids = {gone};
        names = {QStringLiteral("GONE")};
        return 1;
    }
    int QuickEntry(RecordKind, const QString&, QString&) override { return 0; }
    int gone = 0;
};

TEST_P(frmModelSetupTest, AProductDeletedSinceTheSearchGetsNoTarget)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    objectives();
    GoneSinceTheSearchPicker picker;
    picker.gone = newProduct("GONE");
    db().Execute("DELETE FROM products WHERE id = ?", {picker.gone});
    controls::RecordPicker* before = controls::recordPicker();
    controls::setRecordPicker(&picker);
    const auto restore = qScopeGuard([before] { controls::setRecordPicker(before); });
    ScriptedMessages messages;
    ModelSetupServices services = servicesFor();
    // The program's own pick: the product comes from the installed Find dialog.
    services.pickProduct = [this] { return pickModelProduct(db()); };
    frmModelSetup dialog(std::move(services));
    dialog.show();
    dialog.tabModel->setCurrentIndex(int(ModelLevel::Product));
    QTreeWidget* products = dialog.lstTargets[size_t(ModelLevel::Product)];
    QTest::mouseClick(dialog.cmdAdd, Qt::LeftButton);
    EXPECT_EQ(rows(products), (QStringList{"Unspecified=100.00 %"}));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(stored("4").isEmpty()) << stored("4").join(u'|').toStdString();
}

TEST_P(frmModelSetupTest, WithoutObjectivesItSaysWhereToAddThemAndCloses)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ScriptedMessages messages;
    frmModelSetup dialog(servicesFor());
    EXPECT_FALSE(dialog.hasObjectives());
    EXPECT_EQ(messages.texts(),
              QStringList{"You have not defined any investment objectives.  Add investment objectives from the "
                          "Tools | Setup | System Setup menu."});
}

} // namespace
