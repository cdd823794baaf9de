#include "ShellTestData.h"
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "controls/RecordPicker.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "shell/RecentLists.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmQuickEntry.h"
#include "support/EventualChecks.h"
#include "support/ModalDialogs.h"
#include "support/WidgetFixture.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegion>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iterator>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class FindDialogTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        OfficeRows rows{db()};
        oneil = rows.contact("Kate O'Neil", "O'Neil", "Harbor", 5, "Client");
        oneida = rows.contact("Ted Oneida", "Oneida", "Acme");
        smith = rows.contact("Ann Smith", "Smith", "Acme");
        other = rows.contact("Hal Smith", "Smith", "Hidden", 9);
        rows.product("MSFT", "Microsoft Corp");
        rows.file(2, "ACC-100", "Growth", oneil);
        rows.file(2, "ZZ-1", "Other", oneil);
        rows.choice("persontypes", "Client", 1);
        rows.choice("persontypes", "Prospect", 2);
        options = std::make_unique<OptionsStore>(db());
        options->LoadOptions(5);
        options->SaveOption(6, "Options2", "0.02");
        choices = std::make_unique<ChoiceCache>(db());
        ctx = std::make_unique<shell::FindContext>(shell::FindContext{db(), *options, recent, *choices, access});
        ctx->projectStatuses = {"Active", "Closed", "In Planning", "In Progress", "Completed", "Cancelled"};
        ctx->showCard = [this](int id) { cardShown = id; };
    }
    /// The quick entry of `kind`, set up and shown as QuickEntry shows it.
    std::unique_ptr<shell::frmQuickEntry> shownQuickEntry(RecordKind kind)
    {
        auto q = std::make_unique<shell::frmQuickEntry>(*ctx, shell::SessionDefaults{});
        q->nType = kind;
        q->load();
        q->show();
        return q;
    }
    void TearDown() override
    {
        // The stores hold cursors on the test database: they go before it closes.
        ctx.reset();
        choices.reset();
        options.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<shell::frmFindFile> open(RecordKind kind, bool multi = false)
    {
        auto dialog = std::make_unique<shell::frmFindFile>(*ctx);
        dialog->nType = kind;
        dialog->bMultiSelect = multi;
        dialog->load();
        EXPECT_TRUE(test::showActive(dialog.get()));
        return dialog;
    }
    /// The room a combo box has for its entry's text.
    static int shownTextWidth(QComboBox* box)
    {
        QStyleOptionComboBox option;
        option.initFrom(box);
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    }
    static void type(shell::frmFindFile& d, const QString& text)
    {
        d.txtSearchString->clear();
        QTest::keyClicks(d.txtSearchString, text);
    }
    QListWidget* found(shell::frmFindFile& d) { return d.bMultiSelect ? d.lstFoundMulti : d.lstFound; }

    TestAccess access;
    shell::RecentLists recent;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<shell::FindContext> ctx;
    ScriptedMessages messages;
    int oneil = 0, oneida = 0, smith = 0, other = 0, cardShown = 0;
};
TAVRELL_BOTH_ENGINES(FindDialogTest);

TEST_P(FindDialogTest, TypingSearchesAfterThePauseAndOkHandsBackTheRecord)
{
    options->SaveOption(14, "Options", 0);
    auto d = open(RecordKind::Contact);
    EXPECT_EQ(d->windowTitle(), "Find Contact");
    EXPECT_FALSE(d->cmdOK->isEnabled());
    type(*d, "O'Neil");
    TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFound), QStringList({"Kate O'Neil"}));
    EXPECT_TRUE(d->cmdOK->isEnabled());
    EXPECT_TRUE(d->txtSearchString->hasFocus());
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->bCanceled);
    EXPECT_EQ(d->GetIDs(), QList<int>({oneil}));
    EXPECT_EQ(d->GetNames(), QStringList({"Kate O'Neil"}));
    EXPECT_EQ(recent.list(RecordKind::Contact).front(), (shell::RecentEntry{oneil, "Kate O'Neil"}));
}

// A user who types faster than the pause and chooses at once chooses among
// what was typed: Enter, OK and a double click run the waiting search first.
TEST_P(FindDialogTest, AChoiceBeforeThePauseEndsTakesARowOfWhatWasTyped)
{
    enum class Choose { Enter, Ok, DoubleClickRow0, DoubleClickRow1 };
    struct C {
        const char* name;
        bool listFirst; // the whole list is shown before the typing
        QString typed;
        Choose choose;
        QStringList chosen; // empty: nothing taken, the dialog stays
    };
    const C cases[] = {
        {"Enter over the old list", true, "Smith", Choose::Enter, {"Ann Smith"}},
        {"OK over the old list", true, "Smith", Choose::Ok, {"Ann Smith"}},
        {"Enter with OK still disabled", false, "Smith", Choose::Enter, {"Ann Smith"}},
        {"double click on a row the search drops", true, "Smith", Choose::DoubleClickRow0, {"Ann Smith"}},
        {"double click on a row the search keeps", true, "O", Choose::DoubleClickRow1, {"Ted Oneida"}},
        {"Enter for a text nothing matches", true, "Zed", Choose::Enter, {}},
    };
    for (const C& c : cases) {
        options->SaveOption(14, "Options", c.listFirst ? 1 : 0);
        auto d = open(RecordKind::Contact);
        if (c.listFirst)
            TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 3);
        // The pause is long enough that it never ends during the test.
        d->Timer1->setInterval(60000);
        QTest::keyClicks(d->txtSearchString, c.typed);
        ASSERT_TRUE(d->Timer1->isActive()) << c.name;
        QListWidget* list = d->lstFound;
        switch (c.choose) {
        case Choose::Enter:
            QTest::keyClick(d->txtSearchString, Qt::Key_Return);
            break;
        case Choose::Ok:
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            break;
        case Choose::DoubleClickRow0:
        case Choose::DoubleClickRow1: {
            const int row = c.choose == Choose::DoubleClickRow0 ? 0 : 1;
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            break;
        }
        }
        if (c.chosen.isEmpty()) {
            EXPECT_TRUE(d->isVisible()) << c.name;
            EXPECT_TRUE(d->bCanceled) << c.name;
            EXPECT_EQ(list->count(), 0) << c.name;
        } else {
            EXPECT_FALSE(d->bCanceled) << c.name;
            EXPECT_EQ(d->GetNames(), c.chosen) << c.name;
            TAVRELL_EXPECT_EVENTUALLY(!d->isVisible());
        }
    }
}

// The dialog has a fixed size: a long person type in the filter must not
// squeeze the column searched by out of sight.
TEST_P(FindDialogTest, TheSearchByBoxShowsItsEntryWholeBesideALongFilter)
{
    OfficeRows{db()}.choice("persontypes", "Centre of Influence and Referral Source", 3);
    choices = std::make_unique<ChoiceCache>(db());
    ctx = std::make_unique<shell::FindContext>(shell::FindContext{db(), *options, recent, *choices, access});
    auto d = open(RecordKind::Contact);
    ASSERT_EQ(d->cmbSearchType->currentText(), "Last Name");
    EXPECT_GE(shownTextWidth(d->cmbSearchType), d->cmbSearchType->fontMetrics().horizontalAdvance("Last Name"));
}

// "Contact's Last Name" and "Contact's Full Name" differ only at their end,
// so every criterion of the dialog is shown whole, however long the term.
TEST_P(FindDialogTest, EveryCriterionIsShownWhole)
{
    for (RecordKind kind : {RecordKind::Contact, RecordKind::Project, RecordKind::BillingAccount}) {
        auto d = open(kind);
        for (QComboBox* box : {d->cmbSearchType, d->cmbFilter}) {
            ASSERT_TRUE(box->isVisible()) << int(kind);
            for (int i = 0; i < box->count(); ++i) {
                box->setCurrentIndex(i);
                EXPECT_GE(shownTextWidth(box), box->fontMetrics().horizontalAdvance(box->currentText()))
                    << int(kind) << " " << box->currentText().toStdString();
                // ... and the dialog's edge does not cut the box itself.
                EXPECT_TRUE(QRegion(box->rect()).subtracted(box->visibleRegion()).isEmpty())
                    << int(kind) << " " << box->currentText().toStdString();
            }
        }
    }
}

TEST_P(FindDialogTest, WithoutAFilterTheSearchByBoxTakesTheWholeWidth)
{
    auto d = open(RecordKind::Account);
    ASSERT_FALSE(d->cmbFilter->isVisible());
    ASSERT_EQ(d->cmbSearchType->currentText(), "Account Number");
    EXPECT_GE(shownTextWidth(d->cmbSearchType), d->cmbSearchType->fontMetrics().horizontalAdvance("Account Number"));
}

TEST_P(FindDialogTest, QuotationMarkIsRefusedAndTheBoxEmptied)
{
    auto d = open(RecordKind::Contact);
    type(*d, "Sm\"");
    TAVRELL_EXPECT_EVENTUALLY_EQ(messages.texts(), QStringList({"Cannot use quotation marks in searches."}));
    EXPECT_EQ(d->txtSearchString->text(), "");
    EXPECT_EQ(d->lstFound->count(), 0);
    EXPECT_FALSE(d->cmdOK->isEnabled());
}

TEST_P(FindDialogTest, LoadAllRecordsListsWhatTheUserMaySee)
{
    auto all = open(RecordKind::Contact);
    TAVRELL_EXPECT_EVENTUALLY_EQ(items(all->lstFound), QStringList({"Kate O'Neil", "Ted Oneida", "Ann Smith"}));

    options->SaveOption(14, "Options", 0);
    auto none = open(RecordKind::Contact);
    QTest::qWait(100);
    EXPECT_EQ(none->lstFound->count(), 0);
}

// "With WIP" lists the accounts whose pending charges sum above zero, added
// up exactly: charges stored before their account's pending sum was checked
// (or by another program) may add up past the largest amount, or pass it on
// the way, where the engine's own sum stopped the search.
TEST_P(FindDialogTest, WithWipAddsThePendingChargesUpExactly)
{
    OfficeRows rows{db()};
    const qint64 most = Currency::largest().raw();
    const struct {
        const char* account;
        QList<qint64> pending;
        QList<qint64> billed;
    } accounts[] = {
        {"B-MORE", {most, most}, {}},
        {"B-ONTHEWAY", {most, most, -most}, {}},
        {"B-NONE", {most, -most}, {}},
        {"B-LESS", {most, 1, -most, -most}, {}},
        {"B-SMALL", {125000}, {most, most}},
        {"B-BILLED", {}, {most, most}},
    };
    for (const auto& a : accounts) {
        const int id = rows.file(3, a.account, "Hourly", oneil);
        for (const qint64 total : a.pending)
            db().Execute("INSERT INTO charges (accid, iid, total) VALUES (?, 0, ?)", {id, total});
        for (const qint64 total : a.billed)
            db().Execute("INSERT INTO charges (accid, iid, total) VALUES (?, 1, ?)", {id, total});
    }
    auto d = open(RecordKind::BillingAccount);
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), int(std::size(accounts)));
    d->cmbFilter->setFocus();
    while (d->cmbFilter->currentText() != "With WIP" && d->cmbFilter->currentIndex() + 1 < d->cmbFilter->count())
        QTest::keyClick(d->cmbFilter, Qt::Key_Down);
    ASSERT_EQ(d->cmbFilter->currentText(), "With WIP");
    TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFound), QStringList({"B-MORE", "B-ONTHEWAY", "B-SMALL"}));
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_P(FindDialogTest, EmptyingTheBoxClearsTheListAtOnce)
{
    auto d = open(RecordKind::Contact);
    type(*d, "Sm");
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 1);
    d->txtSearchString->selectAll();
    QTest::keyClick(d->txtSearchString, Qt::Key_Delete);
    EXPECT_EQ(d->lstFound->count(), 0);
    EXPECT_FALSE(d->cmdOK->isEnabled());
    EXPECT_FALSE(d->cmdCard->isEnabled());
}

TEST_P(FindDialogTest, ArrowKeysMoveThroughTheList)
{
    auto d = open(RecordKind::Contact);
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 3);
    EXPECT_EQ(d->lstFound->currentRow(), 0);
    QTest::keyClick(d->txtSearchString, Qt::Key_Down);
    QTest::keyClick(d->txtSearchString, Qt::Key_Down);
    QTest::keyClick(d->txtSearchString, Qt::Key_Down);
    EXPECT_EQ(d->lstFound->currentRow(), 2) << "not past the last row";
    QTest::keyClick(d->txtSearchString, Qt::Key_Up);
    EXPECT_EQ(d->lstFound->currentRow(), 1);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(d->GetIDs(), QList<int>({oneida}));
}

// A keyboard user steps through the criteria with the arrows and reads the
// list each entry finds: the search that follows an entry leaves the box
// the keys, so the next arrow chooses the next entry, not a row of the list.
TEST_P(FindDialogTest, ArrowsThroughTheCriteriaStayInTheirBox)
{
    auto d = open(RecordKind::Contact);
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 3);
    for (QComboBox* box : {d->cmbFilter, d->cmbSearchType}) {
        SCOPED_TRACE(box == d->cmbFilter ? "filter" : "search by");
        box->setFocus();
        const int first = box->currentIndex();
        for (int step = 1; step <= 2; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(box->currentIndex(), first + step);
            TAVRELL_EXPECT_EVENTUALLY(!d->Timer1->isActive());
            EXPECT_EQ(QApplication::focusWidget(), box);
        }
    }
    EXPECT_EQ(d->cmbSearchType->currentText(), "Company");
    EXPECT_EQ(d->lstFound->currentRow(), 0) << "the arrows moved no row of the list";
    // Typing still searches with the box keeping the keys.
    d->txtSearchString->setFocus();
    type(*d, "Acme");
    TAVRELL_EXPECT_EVENTUALLY(!d->Timer1->isActive());
    EXPECT_TRUE(d->txtSearchString->hasFocus());
}

// Over a long list the keyboard user pages from the search box as in the
// list: the row chosen moves and stays in sight; Home and End stay the box's.
TEST_P(FindDialogTest, PagingKeysInTheBoxMoveTheListsChoice)
{
    OfficeRows rows{db()};
    for (int i = 0; i < 60; ++i)
        rows.contact(QStringLiteral("Page Person %1").arg(i, 2, 10, QLatin1Char('0')), "Person", "Paging");
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multiple choice" : "single choice");
        auto d = open(RecordKind::Contact, multi);
        type(*d, "Person");
        QListWidget* list = found(*d);
        TAVRELL_EXPECT_EVENTUALLY_EQ(list->count(), 60);
        ASSERT_EQ(list->currentRow(), 0);
        const auto chosen = [list] {
            QStringList out;
            for (const QListWidgetItem* item : list->selectedItems())
                out << item->text();
            return out;
        };
        const auto inSight = [list](int row) {
            return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
        };
        QTest::keyClick(d->txtSearchString, Qt::Key_PageDown);
        const int paged = list->currentRow();
        EXPECT_GT(paged, 1) << "Page Down moved no further than Down";
        EXPECT_EQ(chosen(), QStringList({list->item(paged)->text()}));
        EXPECT_TRUE(inSight(paged));
        QTest::keyClick(d->txtSearchString, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(chosen(), QStringList({"Page Person 59"}));
        EXPECT_TRUE(inSight(59));
        QTest::keyClick(d->txtSearchString, Qt::Key_PageUp);
        EXPECT_LT(list->currentRow(), 58);
        EXPECT_EQ(chosen(), QStringList({list->item(list->currentRow())->text()}));
        EXPECT_TRUE(inSight(list->currentRow()));
        QTest::keyClick(d->txtSearchString, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(chosen(), QStringList({"Page Person 00"}));
        QTest::keyClick(d->txtSearchString, Qt::Key_End, Qt::ControlModifier);
        // Home and End move the cursor in what was typed; the list stays.
        QTest::keyClick(d->txtSearchString, Qt::Key_Home);
        EXPECT_EQ(d->txtSearchString->cursorPosition(), 0);
        EXPECT_EQ(chosen(), QStringList({"Page Person 59"}));
        QTest::keyClick(d->txtSearchString, Qt::Key_End);
        EXPECT_EQ(d->txtSearchString->cursorPosition(), 6);
        EXPECT_EQ(chosen(), QStringList({"Page Person 59"}));
        EXPECT_TRUE(d->txtSearchString->hasFocus());
        EXPECT_EQ(d->txtSearchString->text(), "Person");
        QTest::keyClick(d->txtSearchString, Qt::Key_Return);
        EXPECT_FALSE(d->bCanceled);
        EXPECT_EQ(d->GetNames(), QStringList({"Page Person 59"}));
    }
}

TEST_P(FindDialogTest, CriteriaAreRememberedForTheNextPick)
{
    {
        auto d = open(RecordKind::Contact);
        d->cmbSearchType->setCurrentIndex(2);
        d->cmbFilter->setCurrentIndex(d->cmbFilter->count() - 1);
        EXPECT_EQ(d->cmbFilter->currentText(), "Prospect");
        type(*d, "Acme");
        // One company's contacts by surname.
        TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFound), QStringList({"Acme   (Ted Oneida)", "Acme   (Ann Smith)"}));
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        EXPECT_EQ(d->GetNames(), QStringList({"Ted Oneida"})) << "a company line hands back the contact's name";
    }
    auto again = open(RecordKind::Contact);
    EXPECT_EQ(again->cmbSearchType->currentIndex(), 2);
    EXPECT_EQ(again->cmbFilter->currentText(), "Prospect");
    EXPECT_EQ(again->cmbFilter->itemText(0), "All");
    EXPECT_EQ(again->cmbFilter->itemText(1), "Unspecified");
}

TEST_P(FindDialogTest, RecentTabSkipsEmptyEntriesAndRefusesWhatIsGoneOrHidden)
{
    recent.AddToRecent(other, "Hal Smith", RecordKind::Contact);
    recent.AddToRecent(oneida, "Ted Oneida", RecordKind::Contact);
    recent.AddToRecent(999, "Gone Person", RecordKind::Contact);
    recent.AddToRecent(smith, "Ann Smith", RecordKind::Contact);
    recent.RemoveFromRecent(999, RecordKind::Contact);
    db().Execute("DELETE FROM clients WHERE id = ?", {oneida});

    auto d = open(RecordKind::Contact);
    d->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(items(d->lstRecent), QStringList({"Ann Smith", "Ted Oneida", "Hal Smith"}));
    EXPECT_EQ(d->lstRecent->currentRow(), 0);
    EXPECT_TRUE(d->cmdOK->isEnabled());

    // Refused, each leaves the tab's list, so that it is not offered again;
    // OK waits for another choice.
    QStringList left = items(d->lstRecent);
    for (const QString name : {"Ted Oneida", "Hal Smith"}) {
        messages.clear();
        d->lstRecent->setCurrentRow(1);
        ASSERT_EQ(d->lstRecent->currentItem()->text(), name);
        EXPECT_FALSE(d->OkMe(false)) << name.toStdString();
        EXPECT_EQ(messages.titles(), QStringList({"Can't Load Contact"})) << name.toStdString();
        EXPECT_TRUE(d->bCanceled);
        left.removeOne(name);
        EXPECT_EQ(items(d->lstRecent), left);
        EXPECT_FALSE(d->cmdOK->isEnabled()) << name.toStdString();
    }
    d->lstRecent->setCurrentRow(0);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d->bCanceled);
    EXPECT_EQ(d->nNumSelected, 1);
    EXPECT_EQ(d->GetIDs(), QList<int>({smith}));

    // Nor at the next Find: the session's list still held them, to be
    // refused again there, and stored them at its end.
    auto next = open(RecordKind::Contact);
    next->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(items(next->lstRecent), QStringList({"Ann Smith"}));
}

// What another workstation did since the list was made: a found record
// deleted meanwhile is handed back for the view to refuse, but it is no recent
// record; a recent record renamed is listed under its name now.
TEST_P(FindDialogTest, RecentHoldsNoRecordDeletedMeanwhileAndShowsTheNamesStoredNow)
{
    {
        auto d = open(RecordKind::Contact);
        type(*d, "Oneida");
        TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFound), QStringList({"Ted Oneida"}));
        db().Execute("DELETE FROM clients WHERE id = ?", {oneida});
        QTest::keyClick(d->txtSearchString, Qt::Key_Return);
        EXPECT_FALSE(d->bCanceled);
        EXPECT_EQ(d->GetIDs(), QList<int>({oneida})) << "the view refuses it with its own message";
        EXPECT_TRUE(recent.list(RecordKind::Contact).front().isEmpty()) << "a record that will not open was added";
    }
    recent.AddToRecent(smith, "Ann Smith", RecordKind::Contact);
    recent.AddToRecent(oneil, "Kate O'Neil", RecordKind::Contact);
    db().Execute("UPDATE clients SET name = ? WHERE id = ?", {QStringLiteral("Ann Jones"), smith});
    recent.AddToRecent(999, "Gone Person", RecordKind::Contact);
    {
        auto d = open(RecordKind::Contact);
        QTest::mouseClick(d->SSTab1->tabBar(), Qt::LeftButton, {}, d->SSTab1->tabBar()->tabRect(1).center());
        EXPECT_EQ(items(d->lstRecent), QStringList({"Gone Person", "Kate O'Neil", "Ann Jones"}));
        QTest::keyClick(d->lstRecent, Qt::Key_End);
        QTest::keyClick(d->lstRecent, Qt::Key_Return);
        EXPECT_FALSE(d->bCanceled);
        EXPECT_EQ(d->GetNames(), QStringList({"Ann Jones"}));
        EXPECT_EQ(recent.list(RecordKind::Contact).front(), (shell::RecentEntry{smith, "Ann Jones"}));
    }
    // An account goes by its number.
    OfficeRows rows{db()};
    const int account = rows.file(2, "ACC-300", "Income", oneil);
    recent.AddToRecent(account, "ACC-300", RecordKind::Account);
    db().Execute("UPDATE files SET accnum = ? WHERE id = ?", {QStringLiteral("ACC-301"), account});
    auto d = open(RecordKind::Account);
    d->SSTab1->setCurrentIndex(1);
    EXPECT_EQ(items(d->lstRecent), QStringList({"ACC-301"}));
}

// A double click on a recent record since deleted is refused as Enter and OK
// refuse it, and the dialog stays for another choice, where it closed as
// cancelled once the message was read.
TEST_P(FindDialogTest, ADoubleClickedRecentRecordSinceDeletedLeavesTheDialogOpen)
{
    recent.AddToRecent(oneida, "Ted Oneida", RecordKind::Contact);
    recent.AddToRecent(smith, "Ann Smith", RecordKind::Contact);
    db().Execute("DELETE FROM clients WHERE id = ?", {oneida});
    auto d = open(RecordKind::Contact);
    QTest::mouseClick(d->SSTab1->tabBar(), Qt::LeftButton, {}, d->SSTab1->tabBar()->tabRect(1).center());
    QListWidget* list = d->lstRecent;
    ASSERT_EQ(items(list), QStringList({"Ann Smith", "Ted Oneida"}));
    const auto doubleClick = [list](int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1);
    EXPECT_EQ(messages.titles(), QStringList({"Can't Load Contact"}));
    QTest::qWait(300);
    EXPECT_TRUE(d->isVisible()) << "the dialog closed after the refusal";
    EXPECT_TRUE(d->isEnabled());
    EXPECT_TRUE(d->bCanceled);
    EXPECT_TRUE(d->GetIDs().isEmpty());

    doubleClick(0);
    TAVRELL_EXPECT_EVENTUALLY(!d->isVisible());
    EXPECT_FALSE(d->bCanceled);
    EXPECT_EQ(d->GetIDs(), QList<int>({smith}));
}

// The dialog opens with a search of every record under way: a user who goes
// straight to the Recent tab keeps the keyboard there when it ends.
TEST_P(FindDialogTest, ASearchEndingBehindTheRecentTabLeavesItTheKeys)
{
    for (const QString& typed : {QString(), QStringLiteral("Nobody")}) {
        SCOPED_TRACE(typed.toStdString());
        recent.AddToRecent(oneida, "Ted Oneida", RecordKind::Contact);
        recent.AddToRecent(smith, "Ann Smith", RecordKind::Contact);
        auto d = open(RecordKind::Contact);
        type(*d, typed);
        QTest::keyClick(d.get(), Qt::Key_R, Qt::AltModifier);
        ASSERT_EQ(d->SSTab1->currentIndex(), 1);
        EXPECT_TRUE(d->lstRecent->hasFocus());
        TAVRELL_EXPECT_EVENTUALLY(!d->Timer1->isActive());
        EXPECT_TRUE(d->lstRecent->hasFocus());
        EXPECT_TRUE(d->cmdOK->isEnabled()) << "a recent row is current";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(d->lstRecent->currentRow(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->GetIDs(), QList<int>({oneida}));
    }
}

TEST_P(FindDialogTest, MultipleChoiceReturnsEveryChosenRowInListOrder)
{
    auto d = open(RecordKind::Contact, true);
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFoundMulti->count(), 3);
    EXPECT_FALSE(d->lstFound->isVisible());
    QListWidget* list = d->lstFoundMulti;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(d->nNumSelected, 3);
    EXPECT_EQ(d->GetIDs(), QList<int>({oneil, oneida, smith}));
    EXPECT_TRUE(recent.list(RecordKind::Contact).front().isEmpty()) << "a multiple choice adds nothing to the recent list";
}

// Every caller of a multiple choice keeps what it is handed: chosen rows
// whose records were deleted since the search are refused as a single pick
// is, with its message, once; they leave the list, the others stay chosen,
// and the next OK or Enter hands back the rest.
TEST_P(FindDialogTest, AMultipleChoiceRefusesRecordsGoneSinceTheSearch)
{
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "OK");
        OfficeRows rows{db()};
        const int gone = rows.contact("Gail Gone", "Gone");
        const int kept = rows.contact("Gil Gonzaga", "Gonzaga");
        const int goneToo = rows.contact("Gwen Gonzalez", "Gonzalez");
        const int keptToo = rows.contact("Gus Gonzo", "Gonzo");
        messages.clear();
        QList<int> ids;
        QStringList names;
        int count = 0;
        QStringList listAfterRefusal;
        QList<int> chosenAfterRefusal;
        bool stayedOpen = false;
        whenModal<shell::frmFindFile>([&](shell::frmFindFile* d) {
            type(*d, "Gon");
            TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFoundMulti),
                                         QStringList({"Gail Gone", "Gil Gonzaga", "Gwen Gonzalez", "Gus Gonzo"}));
            d->lstFoundMulti->selectAll();
            db().Execute("DELETE FROM clients WHERE id IN (?, ?)", {gone, goneToo});
            const auto choose = [&] {
                if (byEnter)
                    QTest::keyClick(d->txtSearchString, Qt::Key_Return);
                else
                    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            };
            choose();
            stayedOpen = d->isVisible() && d->bCanceled && d->GetIDs().isEmpty();
            listAfterRefusal = items(d->lstFoundMulti);
            for (const QListWidgetItem* item : d->lstFoundMulti->selectedItems())
                chosenAfterRefusal << d->lstFoundMulti->row(item);
            std::sort(chosenAfterRefusal.begin(), chosenAfterRefusal.end());
            choose();
        });
        ASSERT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact, .multiSelect = true}, ids, names, count), 1);
        EXPECT_EQ(messages.titles(), QStringList({"Can't Load Contact"})) << "one message for the two gone";
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(listAfterRefusal, QStringList({"Gil Gonzaga", "Gus Gonzo"}));
        EXPECT_EQ(chosenAfterRefusal, QList<int>({0, 1}));
        EXPECT_EQ(ids, QList<int>({kept, keptToo}));
        EXPECT_EQ(names, QStringList({"Gil Gonzaga", "Gus Gonzo"}));
        EXPECT_EQ(count, 2);
        db().Execute("DELETE FROM clients WHERE id IN (?, ?)", {kept, keptToo});
    }
}

// Where several records may be chosen, Shift with the arrows typed in the
// search box chooses a run of rows as in the list itself; the arrow moved
// the one chosen row, and OK handed back only the last.
TEST_P(FindDialogTest, ShiftArrowsInTheBoxChooseARunOfRows)
{
    auto d = open(RecordKind::Contact, true);
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFoundMulti->count(), 3);
    QTest::keyClick(d->txtSearchString, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(d->txtSearchString, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(d->lstFoundMulti->selectedItems().size(), 3);
    QTest::keyClick(d->txtSearchString, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(d->lstFoundMulti->currentRow(), 1);
    EXPECT_TRUE(d->txtSearchString->hasFocus());
    QTest::keyClick(d->txtSearchString, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->GetIDs(), QList<int>({oneil, oneida}));
    // Without Shift an arrow still makes its row the one choice.
    auto again = open(RecordKind::Contact, true);
    TAVRELL_EXPECT_EVENTUALLY_EQ(again->lstFoundMulti->count(), 3);
    QTest::keyClick(again->txtSearchString, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(again->txtSearchString, Qt::Key_Down);
    EXPECT_EQ(again->lstFoundMulti->selectedItems().size(), 1);
    EXPECT_EQ(again->lstFoundMulti->currentRow(), 2);
}

// A row whose selection the user took off (Ctrl+Space on the keyboard,
// Ctrl+click with the mouse) is no choice: OK is not offered and Enter keeps
// the dialog open, where it closed and nothing opened.
TEST_P(FindDialogTest, ARowDeselectedIsNoChoice)
{
    struct C {
        bool multi;
        bool byKeyboard;
    };
    for (const C c : {C{false, true}, C{false, false}, C{true, true}, C{true, false}}) {
        SCOPED_TRACE(::testing::Message() << "multi " << c.multi << ", keyboard " << c.byKeyboard);
        auto d = open(RecordKind::Contact, c.multi);
        QListWidget* list = found(*d);
        TAVRELL_EXPECT_EVENTUALLY_EQ(list->count(), 3);
        ASSERT_TRUE(d->cmdOK->isEnabled());
        const QPoint first = list->visualItemRect(list->item(0)).center();
        if (c.byKeyboard) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
        }
        ASSERT_TRUE(list->selectedItems().isEmpty());
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_FALSE(d->cmdCard->isEnabled());
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "Enter over no chosen row closed the dialog";
        EXPECT_TRUE(d->bCanceled);
        EXPECT_TRUE(d->GetIDs().isEmpty());

        // Chosen again, the row is handed back.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        EXPECT_TRUE(d->cmdOK->isEnabled());
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->bCanceled);
        EXPECT_EQ(d->GetIDs(), QList<int>({oneil}));
    }
}

TEST_P(FindDialogTest, ProductsByNameInLowerCaseAndAccountPrefix)
{
    options->SaveOption(5, "Lookups", 1);
    auto p = open(RecordKind::Product);
    EXPECT_FALSE(p->cmbFilter->isVisible());
    EXPECT_FALSE(p->cmdCard->isVisible());
    type(*p, "micro");
    TAVRELL_EXPECT_EVENTUALLY_EQ(items(p->lstFound), QStringList({"Microsoft Corp   (MSFT)"}));
    p->close();

    options->SaveOption(7, "Options2", "ACC");
    options->SaveOption(14, "Options", 0);
    auto a = open(RecordKind::Account);
    EXPECT_EQ(a->txtSearchString->text(), "ACC");
    EXPECT_EQ(a->txtSearchString->cursorPosition(), 3);
    QTest::qWait(100);
    EXPECT_EQ(a->lstFound->count(), 0) << "the prefix alone starts no search";
    QTest::keyClicks(a->txtSearchString, "-");
    TAVRELL_EXPECT_EVENTUALLY_EQ(items(a->lstFound), QStringList({"ACC-100"}));
}

// Names beyond ASCII are found whatever the case typed, on both engines:
// SQLite's LIKE folds ASCII letters only, so "ørsted" did not find "Ørsted"
// there while the server found it.
TEST_P(FindDialogTest, NamesWithAccentsAreFoundInEitherCase)
{
    OfficeRows rows{db()};
    const int orsted = rows.contact("Élodie Ørsted", "Ørsted", "Société Générale");
    rows.file(2, "ØR-1", "Élan", orsted);
    rows.product("ECOL", "École Fund");
    options->SaveOption(14, "Options", 0);
    struct Case { const char* name; RecordKind kind; int searchBy; QString typed; QStringList expected; };
    const Case cases[] = {
        {"last name in lower case", RecordKind::Contact, 0, "ørs", {"Élodie Ørsted"}},
        {"last name in capitals", RecordKind::Contact, 0, "ØRSTED", {"Élodie Ørsted"}},
        {"full name", RecordKind::Contact, 1, "élodie", {"Élodie Ørsted"}},
        {"company", RecordKind::Contact, 2, "société g", {"Société Générale   (Élodie Ørsted)"}},
        {"a wildcard after the accent", RecordKind::Contact, 1, "é*ørs", {"Élodie Ørsted"}},
        {"a wildcard before the accent", RecordKind::Contact, 0, "?ørs", {}},
        {"any text before the accent", RecordKind::Contact, 0, "*ørs", {"Élodie Ørsted"}},
        {"account number", RecordKind::Account, 0, "ør-", {"ØR-1"}},
        {"account title", RecordKind::Account, 1, "éla", {"Élan   (ØR-1)"}},
        {"account's contact", RecordKind::Account, 2, "ørsted", {"ØR-1   (Élodie Ørsted)"}},
        {"product name", RecordKind::Product, 1, "école", {"École Fund   (ECOL)"}},
        {"ASCII as before", RecordKind::Contact, 0, "o'neil", {"Kate O'Neil"}},
    };
    for (const Case& c : cases) {
        options->SaveOption(int(c.kind) + 1, "Lookups", c.searchBy);
        auto d = open(c.kind);
        // Keys of letters beyond ASCII carry their text only.
        for (const QChar ch : c.typed)
            QTest::sendKeyEvent(QTest::Click, d->txtSearchString, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        ASSERT_EQ(d->txtSearchString->text(), c.typed);
        SCOPED_TRACE(c.name);
        TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFound), c.expected);
        d->close();
    }
}

TEST_P(FindDialogTest, CardButtonShowsTheChosenContact)
{
    auto d = open(RecordKind::Contact);
    type(*d, "Smith");
    TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 1);
    QTest::mouseClick(d->cmdCard, Qt::LeftButton);
    EXPECT_EQ(cardShown, smith);
}

TEST_P(FindDialogTest, PickRecordResults)
{
    QList<int> ids{77};
    QStringList names{"untouched"};
    int count = 9;

    whenModal<shell::frmFindFile>([](shell::frmFindFile* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    EXPECT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact}, ids, names, count), -1);
    EXPECT_EQ(count, 9);

    whenModal<shell::frmFindFile>([](shell::frmFindFile* d) { QTest::mouseClick(d->cmdNew, Qt::LeftButton); });
    EXPECT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact, .showNew = true}, ids, names, count), 0);
    EXPECT_EQ(ids, QList<int>({77}));

    whenModal<shell::frmFindFile>([](shell::frmFindFile* d) {
        EXPECT_TRUE(d->cmdNew->isVisible());
        QTest::mouseClick(d->cmdNew, Qt::LeftButton);
        whenModal<shell::frmQuickEntry>([](shell::frmQuickEntry* q) { q->reject(); });
    });
    EXPECT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact, .showNew = true, .allowCreateNew = true}, ids, names, count), -1) << "quick entry cancelled";

    whenModal<shell::frmFindFile>([](shell::frmFindFile* d) {
        QTest::mouseClick(d->cmdNew, Qt::LeftButton);
        whenModal<shell::frmQuickEntry>([](shell::frmQuickEntry* q) {
            EXPECT_EQ(q->windowTitle(), "Quick Contact Entry");
            EXPECT_EQ(q->txtName->text(), "");
            QTest::keyClicks(q->txtName, "mr. john q. public");
            QTest::keyClick(q->txtName, Qt::Key_Return);
        });
    });
    ASSERT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact, .showNew = true, .allowCreateNew = true}, ids, names, count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names, QStringList({"Mr. John Q. Public"})) << "typed names are capitalised";
    auto rs = db().OpenRecordset("SELECT * FROM clients WHERE id = ?", {ids.front()});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("Surname").toString(), "Public");
    EXPECT_EQ(rs->Cols("Salute").toString(), "Mr.");
    EXPECT_EQ(rs->Cols("userid").toInt(), 5);
    EXPECT_TRUE(db().scalar("SELECT id FROM clntudf2 WHERE id = ?", {ids.front()}).isValid());

    whenModal<shell::frmFindFile>([](shell::frmFindFile* d) {
        TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 1);
        QListWidget* list = d->lstFound;
        const QPoint row = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    });
    EXPECT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Product}, ids, names, count), 1) << "double click closes the dialog";
    EXPECT_EQ(names, QStringList({"MSFT"}));
}

// A lookup field keeps the record it is handed: one deleted at another
// workstation since the search is refused in the dialog, which stays for the
// user to choose another, however the choice is made.
TEST_P(FindDialogTest, ALookupFieldsPickOfARecordGoneSinceTheSearchIsRefused)
{
    enum class Choose { Enter, Ok, DoubleClick };
    for (const Choose how : {Choose::Enter, Choose::Ok, Choose::DoubleClick}) {
        SCOPED_TRACE(int(how));
        OfficeRows rows{db()};
        const int gone = rows.contact("Gail Gone", "Gone");
        const int staying = rows.contact("Gus Gonzo", "Gonzo");
        messages.clear();
        QList<int> ids;
        QStringList names;
        int count = 0;
        bool stayedOpen = false;
        whenModal<shell::frmFindFile>([&](shell::frmFindFile* d) {
            type(*d, "Gon");
            TAVRELL_EXPECT_EVENTUALLY_EQ(items(d->lstFound), QStringList({"Gail Gone", "Gus Gonzo"}));
            db().Execute("DELETE FROM clients WHERE id = ?", {gone});
            auto choose = [&] {
                QListWidget* list = d->lstFound;
                switch (how) {
                case Choose::Enter: QTest::keyClick(d->txtSearchString, Qt::Key_Return); break;
                case Choose::Ok: QTest::mouseClick(d->cmdOK, Qt::LeftButton); break;
                case Choose::DoubleClick: {
                    const QPoint row = list->visualItemRect(list->currentItem()).center();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
                    break;
                }
                }
            };
            choose();
            EXPECT_EQ(messages.titles(), QStringList({"Can't Load Contact"}));
            stayedOpen = d->isVisible() && d->isEnabled() && d->bCanceled;
            // Known gone, the record leaves the list: it cannot be chosen
            // again, and OK waits for another choice.
            EXPECT_EQ(items(d->lstFound), QStringList({"Gus Gonzo"}));
            EXPECT_FALSE(d->cmdOK->isEnabled());
            messages.clear();
            QTest::keyClick(d->txtSearchString, Qt::Key_Return);
            EXPECT_TRUE(messages.titles().isEmpty()) << "Enter took a record no one chose";
            EXPECT_TRUE(d->isVisible());
            d->SetListIndex(0);
            choose();
        });
        ASSERT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact, .refuseUnavailable = true}, ids, names, count), 1);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(ids, QList<int>({staying}));
        EXPECT_EQ(names, QStringList({"Gus Gonzo"}));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(recent.list(RecordKind::Contact).front(), (shell::RecentEntry{staying, "Gus Gonzo"}));
        db().Execute("DELETE FROM clients WHERE id = ?", {staying});
    }
}

// Text typed in a lookup field opens the search with it, and New carries it
// into quick entry's name.
TEST_P(FindDialogTest, TypedTextIsSearchedAndBecomesQuickEntrysName)
{
    QList<int> ids;
    QStringList names;
    int count = 0;
    whenModal<shell::frmFindFile>([this](shell::frmFindFile* d) {
        EXPECT_EQ(d->txtSearchString->text(), "Smi");
        TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 1);
        EXPECT_EQ(d->foundRows().size(), 1);
        EXPECT_EQ(d->foundRows().front().id, smith);
        QTest::mouseClick(d->cmdNew, Qt::LeftButton);
        whenModal<shell::frmQuickEntry>([](shell::frmQuickEntry* q) {
            EXPECT_EQ(q->txtName->text(), "Smi");
            q->reject();
        });
    });
    EXPECT_EQ(shell::PickRecord(*ctx, {.kind = RecordKind::Contact, .showNew = true, .allowCreateNew = true, .searchText = "Smi"}, ids, names, count), -1);
}

TEST_P(FindDialogTest, QuickEntryOpensCentredOnTheScreenNotOverItsOwner)
{
    // The dialog it is asked from, in a corner of the screen.
    QWidget owner;
    owner.setGeometry(0, 0, 320, 240);
    owner.show();
    QPoint offCentre(-1, -1);
    whenModal<shell::frmQuickEntry>([&](shell::frmQuickEntry* q) {
        offCentre = q->frameGeometry().center() - q->screen()->availableGeometry().center();
        q->reject();
    });
    QString name;
    EXPECT_EQ(shell::QuickEntry(*ctx, RecordKind::Contact, QString(), name, &owner), 0);
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
}

// A contact lookup field given a surname that several contacts bear opens
// the Find dialog on them, by last name whatever the user searched by last,
// and takes the one the user picks; the user's own choice stays remembered.
TEST_P(FindDialogTest, ALookupFieldOffersTheContactsOfASharedSurname)
{
    class Picker : public controls::RecordPicker {
    public:
        explicit Picker(const shell::FindContext& ctx) : m_ctx(ctx) {}
        int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList& names) override
        {
            int count = 0;
            return shell::PickRecord(m_ctx, request, ids, names, count);
        }
        int QuickEntry(RecordKind, const QString&, QString&) override { return 0; }

    private:
        const shell::FindContext& m_ctx;
    } picker(*ctx);
    const int joe = OfficeRows{db()}.contact("Joe Smith", "Smith", {}, 5, "Client");
    options->SaveOption(1, "Lookups", 1); // the user searches contacts by full name
    options->SaveOption(19, "System", 2); // among the clients alone
    controls::setRecordPicker(&picker);
    controls::setLookupScopeSource([] { return controls::LookupScope{{}, Visibility::owners({5})}; });
    const auto restore = qScopeGuard([] {
        controls::setRecordPicker(nullptr);
        controls::setLookupScopeSource(nullptr);
    });
    struct Form : test::FocusForm<controls::LUText> {
        using FocusForm::field, FocusForm::open, FocusForm::other;
    } form;
    ASSERT_TRUE(form.open(db()));

    QStringList listed;
    QString searchedBy, filtered;
    whenModal<shell::frmFindFile>([&](shell::frmFindFile* d) {
        TAVRELL_EXPECT_EVENTUALLY_EQ(d->lstFound->count(), 2);
        listed = items(d->lstFound);
        searchedBy = d->cmbSearchType->currentText();
        filtered = d->cmbFilter->currentText();
        QListWidget* list = d->lstFound;
        if (list->count() < 2) {
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
            return;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    form.field->txtField()->setFocus();
    QTest::keyClicks(form.field->txtField(), "Smith");
    form.other->setFocus();

    EXPECT_EQ(listed, QStringList({"Ann Smith", "Joe Smith"})) << "Hal Smith is another employee's";
    EXPECT_EQ(searchedBy, "Last Name");
    EXPECT_EQ(filtered, "All") << "Ann Smith is a prospect";
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form.field->id(), joe);
    EXPECT_EQ(form.field->txtField()->text(), "Joe Smith");
    EXPECT_EQ(options->GetOption(1, "Lookups", 0).toInt(), 1);
    EXPECT_EQ(options->GetOption(19, "System", 0).toInt(), 2);
}

// A typed name whose last name passes its column's 50 characters is refused
// in words, before anything is written, and the dialog keeps what was typed:
// the write refused it naming the column "Surname".
TEST_P(FindDialogTest, QuickContactEntryRefusesANamePartLongerThanItsColumn)
{
    shell::frmQuickEntry q(*ctx, shell::SessionDefaults{});
    q.nType = RecordKind::Contact;
    q.load();
    q.show();
    const QString surname = QStringLiteral("Van") + QString(48, u'd');
    const qint64 before = db().scalar("SELECT COUNT(*) FROM clients").toLongLong();
    q.txtName->setFocus();
    QTest::keyClicks(q.txtName, QStringLiteral("john ") + surname);
    QTest::keyClick(q.txtName, Qt::Key_Return);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("The last name \"%1\" has 51 characters; a last name can have at most 50.")
                              .arg(surname)});
    EXPECT_EQ(q.id, 0);
    EXPECT_TRUE(q.isVisible());
    EXPECT_EQ(q.txtName->text(), QStringLiteral("John ") + surname);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clients").toLongLong(), before);

    // Shortened to the column's size, it is added.
    messages.clear();
    QTest::keyClick(q.txtName, Qt::Key_Backspace);
    QTest::keyClick(q.txtName, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{});
    ASSERT_NE(q.id, 0);
    EXPECT_EQ(db().scalar("SELECT Surname FROM clients WHERE id = ?", {q.id}).toString(), surname.chopped(1));
}

// The company and the symbol are refused in words when their columns cannot
// hold them, as the name's parts are, before anything is written, and the box keeps
// what was typed; the write refused the company and the symbol naming the
// column. Shortened to the column's size, the record is added.
TEST_P(FindDialogTest, QuickEntryRefusesABoxLongerThanItsColumn)
{
    const struct {
        RecordKind kind;
        QLineEdit* shell::frmQuickEntry::*box;
        const char* name;
        const char* table;
        const char* column;
        QString typed;
        QString said;
    } cases[] = {
        {RecordKind::Contact, &shell::frmQuickEntry::txtCompany, "txtCompany", "clients", "Field1", QStringLiteral("Acme ") + QString(251, u'x'),
         QStringLiteral("The company \"Acme X%1\" has 256 characters; a company can have at most 255.")
             .arg(QString(250, u'x'))},
        {RecordKind::Product, &shell::frmQuickEntry::txtSymbol, "txtSymbol", "products", "symbol", QString(51, u'q'),
         QStringLiteral("The symbol \"%1\" has 51 characters; a symbol can have at most 50.").arg(QString(51, u'Q'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const auto entry = shownQuickEntry(c.kind);
        shell::frmQuickEntry& q = *entry;
        QLineEdit* box = q.*c.box;
        if (c.kind == RecordKind::Contact && box != q.txtName) {
            QTest::keyClicks(q.txtName, QStringLiteral("Ann Lee"));
        }
        const QString countSql = QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(c.table);
        const qint64 before = db().scalar(countSql).toLongLong();
        box->setFocus();
        QTest::keyClicks(box, c.typed);
        const QString shown = box->text();
        // OK from the first box: the refusal takes the caret to the box at fault.
        QLineEdit* first = c.kind == RecordKind::Contact ? q.txtName : q.txtSymbol;
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        EXPECT_EQ(messages.texts(), QStringList{c.said});
        EXPECT_EQ(q.id, 0);
        EXPECT_TRUE(q.isVisible());
        EXPECT_EQ(box->text(), shown);
        EXPECT_EQ(q.focusWidget(), box);
        EXPECT_EQ(db().scalar(countSql).toLongLong(), before);

        messages.clear();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(messages.texts(), QStringList{});
        ASSERT_NE(q.id, 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QString::fromLatin1(c.column),
                                                                                QString::fromLatin1(c.table)),
                              {q.id})
                      .toString(),
                  shown.chopped(1));
    }
}

// A name or a symbol of blanks alone was stored: a contact without a name,
// a product the product view could not save again. Refused as an empty one;
// a symbol is stored without the blanks around it.
TEST_P(FindDialogTest, QuickEntryRefusesANameOrSymbolOfBlanksAndTrimsTheSymbol)
{
    const struct {
        RecordKind kind;
        const char* refused;
    } cases[] = {{RecordKind::Contact, "You must enter a name."}, {RecordKind::Product, "You must enter a symbol."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        messages.clear();
        const auto q = shownQuickEntry(c.kind);
        QLineEdit* box = c.kind == RecordKind::Contact ? q->txtName : q->txtSymbol;
        const auto records = [this] {
            return db().scalar("SELECT COUNT(*) FROM clients").toLongLong()
                   + db().scalar("SELECT COUNT(*) FROM products").toLongLong();
        };
        const qint64 before = records();
        box->setFocus();
        QTest::keyClicks(box, "   ");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(messages.texts(), QStringList{c.refused});
        EXPECT_EQ(q->id, 0);
        EXPECT_TRUE(q->isVisible());
        EXPECT_EQ(records(), before);
    }

    const auto q = shownQuickEntry(RecordKind::Product);
    messages.clear();
    QTest::keyClicks(q->txtSymbol, " ibm ");
    QTest::keyClick(q->txtSymbol, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{});
    ASSERT_NE(q->id, 0);
    EXPECT_EQ(q->sName, "IBM");
    EXPECT_EQ(db().scalar("SELECT symbol FROM products WHERE id = ?", {q->id}).toString(), "IBM");
}

TEST_P(FindDialogTest, QuickContactEntryStoresTheNameWithoutTheBlanksAroundIt)
{
    // A lookup hands on what was typed in it, blanks and all: stored so, the
    // contact was never found by its name and was offered for adding again.
    const auto q = shownQuickEntry(RecordKind::Contact);
    q->txtName->setText(QStringLiteral("  Pat O'Doe  "));
    QTest::keyClick(q->txtName, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{});
    ASSERT_NE(q->id, 0);
    EXPECT_EQ(q->sName, "Pat O'Doe");
    EXPECT_EQ(db().scalar("SELECT Name FROM clients WHERE id = ?", {q->id}).toString(), "Pat O'Doe");
    EXPECT_EQ(db().scalar("SELECT Surname FROM clients WHERE id = ?", {q->id}).toString(), "O'Doe");
}

// The buttons are "&OK" and "&Cancel": a keyboard user confirms or cancels
// with Alt+O and Alt+C, as on the program's other dialogs.
TEST_P(FindDialogTest, QuickEntryAnswersItsButtonsAccessKeys)
{
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_O}) {
        SCOPED_TRACE(key == Qt::Key_C ? "Alt+C" : "Alt+O");
        auto q = std::make_unique<shell::frmQuickEntry>(*ctx, shell::SessionDefaults{});
        q->nType = RecordKind::Product;
        q->sDefault = QStringLiteral("KEYS");
        q->load();
        ASSERT_TRUE(test::showActive(q.get()));
        ASSERT_TRUE(q->focusWidget());
        QTest::keyClick(q->focusWidget(), key, Qt::AltModifier);
        // An access key presses its button as a click would, after a moment.
        TAVRELL_EXPECT_EVENTUALLY(!q->isVisible());
        EXPECT_EQ(q->id != 0, key == Qt::Key_O);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM products WHERE symbol = 'KEYS'").toInt(), key == Qt::Key_O ? 1 : 0);
    }
}

TEST_P(FindDialogTest, QuickProductEntryRefusesAnEmptySymbolAndStoresCapitals)
{
    shell::frmQuickEntry q(*ctx, shell::SessionDefaults{});
    q.nType = RecordKind::Product;
    q.load();
    q.show();
    QTest::keyClick(q.txtSymbol, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList({"You must enter a symbol."}));
    EXPECT_EQ(q.id, 0);
    QTest::keyClicks(q.txtSymbol, "ibm");
    EXPECT_EQ(q.txtSymbol->text(), "IBM");
    QTest::keyClick(q.txtSymbol, Qt::Key_Return);
    ASSERT_NE(q.id, 0);
    EXPECT_EQ(q.sName, "IBM");
    auto rs = db().OpenRecordset("SELECT * FROM products WHERE id = ?", {q.id});
    EXPECT_EQ(rs->Cols("symbol").toString(), "IBM");
    EXPECT_EQ(rs->Cols("prod_cat_asset").toInt(), 0);
    EXPECT_EQ(rs->Cols("prod_cat_sectype").toInt(), 0);
    EXPECT_TRUE(db().scalar("SELECT id FROM produdf WHERE id = ?", {q.id}).isValid());
}

} // namespace

namespace {

TEST_P(FindDialogTest, QuickProductEntryRefusesASymbolAnotherProductHas)
{
    // The fixture's products include MSFT.
    shell::frmQuickEntry q(*ctx, shell::SessionDefaults{});
    q.nType = RecordKind::Product;
    q.load();
    q.show();
    EXPECT_EQ(q.cmbAssetClass->count(), 5);
    EXPECT_EQ(q.cmbAssetClass->itemText(2), "Cash");
    const qint64 before = db().scalar("SELECT COUNT(*) FROM products").toLongLong();
    QTest::keyClicks(q.txtSymbol, "msft");
    QTest::keyClick(q.txtSymbol, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList({"The symbol MSFT is already used by another product."}));
    EXPECT_EQ(q.id, 0);
    EXPECT_TRUE(q.isVisible());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM products").toLongLong(), before);
}

} // namespace
