/*
 * Drives the posting dialog through a first day's work in an office that has just the factory
 * content, and checks the result in the database. SetUp writes that content, adds a bond, a client
 * and an account with zero cash, then loads the code lists and registers the user's rights. The
 * test opens a dialog on a new record with openNew, fills it by key and mouse events and posts,
 * once for a deposit and once for a bond purchase. Both postings share one account, so the final
 * cash figure depends on the first having been stored.
 */
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/CodeLists.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "trading/FactoryContent.h"
#include "trading/PortfolioLookups.h"
#include "trading/ui/frmPosting.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// Grants the four rights named in hasRight and refuses any other. The user id 1 matches the userid
// stored with the client in SetUp.
class NewOfficePostingAccess : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right right) const override
    {
        return right == Right::Accounts || right == Right::AccessToPostingOfTransactions
            || right == Right::ModifyClientAccountsTransactions || right == Right::ModifyNonClientAccountsTransactions;
    }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

/// A new office as its first user finds it: the factory content and nothing
/// else; the user adds a client with an account and a bond, then posts.
class NewOfficePostingTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside DbTest::SetUp returns from that function alone, so it has
        // to be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        writeFactoryContent(db());
        const int bondType = db().scalar("SELECT idx FROM choices WHERE tag = 'prodtypes' AND Descrpn = 'Corporate Bond'")
                                 .toInt();
        ASSERT_GT(bondType, 0);
        bond = qint32(db().insertReturningKey("INSERT INTO products (symbol, secname, prod_cat_sectype) VALUES (?, ?, ?)",
                                              {QStringLiteral("ACME31"), QStringLiteral("Acme 5% 2031"), bondType}));
        const int client = int(db().insertReturningKey(
            "INSERT INTO clients (Name, userid, PersType) VALUES ('First Client', 1, 'Client')", {}));
        // The cash_fund of 0 names no fund, so GetCashFundId has to fall back on the office's cash
        // product. The cashbal of zero is the base for the sums checked in the test.
        acct = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, accnum, ownerid, performance, closedcash, cash_fund, cashbal) "
            "VALUES (2, 'A-1', ?, ?, ?, 0, ?)",
            {client, true, true, QVariant::fromValue(Currency())}));
        choices = std::make_unique<ChoiceCache>(db());
        LoadProductTypes(*choices);
        controls::setLookupScopeSource([] { return controls::LookupScope{{}, Visibility::everyone()}; });
        // Registers the address of a member, so TearDown has to take it back before the fixture is
        // destroyed.
        shell::setRecordAccess(&access);
    }
    void TearDown() override
    {
        // The dialog goes first, because it was built with access and choices and loaded from rs.
        // TearDown also runs after a SetUp that skipped or failed; resetting an empty pointer does
        // nothing.
        dialog.reset();
        rs.reset();
        shell::setRecordAccess(nullptr);
        controls::setLookupScopeSource({});
        choices.reset();
        DbTest::TearDown();
    }

    void openNew()
    {
        // The condition id = 0 is meant to match no row: the record set supplies the columns of
        // trans, and AddNew starts the new row. The account is set before load so that the dialog
        // finds it in the record.
        rs = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        rs->AddNew();
        rs->setCols("acc_id", acct);
        dialog = std::make_unique<frmPosting>(db(), access, *choices);
        ASSERT_TRUE(dialog->load(*rs, frmPosting::New));
        ASSERT_TRUE(showActive(dialog.get()));
    }
    /// Types into a box and leaves it with Tab, as a user does.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        // Clears the old content even when the new text is empty. The Tab at the end moves the
        // focus on, which is when a line edit reports that editing has finished.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
    void chooseType(TransType t)
    {
        const int index = dialog->cmbTransaction->findData(int(t));
        ASSERT_GE(index, 0);
        dialog->cmbTransaction->setFocus();
        dialog->cmbTransaction->setCurrentIndex(index);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal
        // is sent by hand.
        emit dialog->cmbTransaction->activated(index);
    }
    Currency cash()
    {
        return db().OpenRecordset("SELECT cashbal FROM files WHERE id = ?", {acct})->Cols("cashbal").value<Currency>();
    }
    QString said() const { return messages.texts().join(u'|'); }

    NewOfficePostingAccess access;
    ScriptedMessages messages;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<RecSet> rs;
    std::unique_ptr<frmPosting> dialog;
    qint32 bond = 0, acct = 0;
};
TAVRELL_BOTH_ENGINES(NewOfficePostingTest);

TEST_P(NewOfficePostingTest, ADepositAndABondPurchaseArePostedOnTheFirstDay)
{
    // Funds In goes to the office's cash product: the account keeps free cash.
    openNew();
    chooseType(TransType::FundsIn);
    type(dialog->txtQuantity->field(), QStringLiteral("50000"));
    QTest::mouseClick(dialog->cmdPostandClose, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << said().toStdString();
    EXPECT_EQ(db().scalar("SELECT prod_id FROM trans WHERE typeoftrans = ?", {int(TransType::FundsIn)}).toInt(),
              GetCashFundId(db(), acct));
    EXPECT_EQ(cash(), Currency::fromUnits(50000)) << cash().toString(2).toStdString();
    // Destroys the first dialog before openNew replaces rs, the record it was loaded from.
    dialog.reset();

    // 10,000 nominal of the bond at 98.50 (its price per unit of par) with
    // 125.00 of accrued interest: 9,850.00 and the interest leave the cash.
    openNew();
    // No transaction type is chosen this time. The row counted below is a Purchase, so that is
    // what a new posting becomes when the type is left alone.
    type(dialog->txtProduct->txtField(), QStringLiteral("ACME31"));
    EXPECT_TRUE(dialog->txtAccInterest->isVisible()) << "a bond trade asks for its accrued interest";
    type(dialog->txtQuantity->field(), QStringLiteral("10000"));
    type(dialog->txtPrice->field(), QStringLiteral("0.985"));
    type(dialog->txtAccInterest->field(), QStringLiteral("125"));
    // 10,000 x 0.985 = 9,850: the net value leaves out the 125 of accrued interest, which is
    // checked separately below.
    EXPECT_EQ(Currency::parse(dialog->txtNetValue->text().toString()), Currency::fromUnits(9850))
        << dialog->txtNetValue->field()->text().toStdString();
    QTest::mouseClick(dialog->cmdPostandClose, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << said().toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE typeoftrans = ? AND prod_id = ?",
                          {int(TransType::Purchase), bond})
                  .toInt(),
              1);
    // The accrued interest is stored as a transaction of its own beside the purchase, so one click
    // on the button yields two rows.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE typeoftrans = ?", {int(TransType::InterestIncome)}).toInt(),
              1);
    // 50,000 - 9,850 - 125 leaves 40,025.
    EXPECT_EQ(cash(), Currency::fromUnits(50000 - 9850 - 125)) << cash().toString(2).toStdString();
}

} // namespace
