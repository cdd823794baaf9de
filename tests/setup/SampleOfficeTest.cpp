#include "setup/SampleOffice.h"

#include "activities/CompletedOccurrences.h"
#include "activities/Recurrence.h"
#include "activities/ReminderRec.h"
#include "billing/BillSetup.h"
#include "billing/BillingCodes.h"
#include "billing/BillingLookups.h"
#include "billing/ChargeEntry.h"
#include "billing/PortfolioFee.h"
#include "billing/ui/frmEditCost.h"
#include "billing/ui/frmInvoice.h"
#include "contacts/ClientRec.h"
#include "contacts/ContactStore.h"
#include "contacts/PersonName.h"
#include "foundation/Visibility.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "foundation/Vocabulary.h"
#include "foundation/Options.h"
#include "foundation/CodeLists.h"
#include "performance/BalanceSave.h"
#include "positions/EngineRecords.h"
#include "positions/GetPortData.h"
#include "positions/LotValuation.h"
#include "positions/PortfolioCalc.h"
#include "records/ProductFields.h"
#include "shell/RecordAccess.h"
#include "shell/RecentLists.h"
#include "shell/ui/frmFindFile.h"
#include "support/EventualChecks.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "trading/CashOfTrade.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include <QCryptographicHash>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <map>

using namespace tavrell;
using namespace tavrell::setup;

namespace {

/// One stored value in a form both engines give alike: an empty text as a
/// Null, a moment of today (the office's making) as such.
QString canonical(const QVariant& stored, ColumnType type)
{
    const QVariant v = SqlDialect::fromStorage(stored, type);
    if (v.isNull() || ((type == ColumnType::Text || type == ColumnType::Memo) && v.toString().isEmpty()))
        return QStringLiteral("<null>");
    switch (type) {
    case ColumnType::Double: return QString::number(v.toDouble(), 'g', 12);
    case ColumnType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnType::Date:
        return v.toDate() == QDate::currentDate() ? QStringLiteral("<now>") : v.toDateTime().toString(Qt::ISODate);
    case ColumnType::Currency: return QString::number(v.value<Currency>().raw());
    case ColumnType::Price: return QString::number(v.value<Price>().raw());
    case ColumnType::Binary: return QString::fromLatin1(v.toByteArray().toHex());
    default: return v.toString();
    }
}

/// Per table of the office: its row count and a checksum of its rows, every
/// value in one form whatever the engine. The audit columns say when the
/// office was made, not what it holds, and are left out; so are the keys of
/// list members, which follow the engine's order of a set-wise copy, and the
/// private folder each library document was read in from.
std::map<QString, QString> fingerprint(DBase& db)
{
    static const QStringList moments{QStringLiteral("addedon"), QStringLiteral("addedby"), QStringLiteral("lastedit"),
                                     QStringLiteral("lastmodby")};
    std::map<QString, QString> out;
    for (const TableDef& table : db.schema().tables()) {
        QStringList columns;
        QList<ColumnType> types;
        for (const ColumnDef& c : table.columns) {
            if (moments.contains(c.name, Qt::CaseInsensitive)
                || (table.name == QLatin1String("listmmbr") && c.name.compare(table.key, Qt::CaseInsensitive) == 0)
                || (table.name == QLatin1String("DocumentHistory") && c.name == QLatin1String("path")))
                continue;
            columns << SqlDialect::identifier(c.name);
            types << c.type;
        }
        QStringList rows;
        db.readRows(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") + table.name, {},
                    [&](QSqlQuery& q) {
                        while (q.next()) {
                            QStringList row;
                            for (int i = 0; i < types.size(); ++i)
                                row << canonical(q.value(i), types[i]);
                            rows << row.join(u'\x1f');
                        }
                    });
        rows.sort();
        const QByteArray hash = QCryptographicHash::hash(rows.join(u'\x1e').toUtf8(), QCryptographicHash::Sha1);
        out[table.name] = QStringLiteral("%1 %2").arg(rows.size()).arg(QString::fromLatin1(hash.toHex().left(12)));
    }
    return out;
}

Currency money(const QVariant& stored)
{
    if (stored.metaType() == QMetaType::fromType<Currency>())
        return stored.value<Currency>();
    return SqlDialect::fromStorage(stored, ColumnType::Currency).value<Currency>();
}

class SampleOfficeTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SampleOffice().fill(db());
    }
    qint64 count(const char* sql, const QVariantList& params = {})
    {
        return db().scalar(QString::fromLatin1(sql), params).toLongLong();
    }
    /// The month before the sample's, the last whose end the office is priced at, for everyone's accounts.
    static positions::SetupRequest lastMonthEnd()
    {
        positions::SetupRequest request;
        const QDate monthStart(sampleDate().year(), sampleDate().month(), 1);
        request.start = monthStart.addMonths(-1);
        request.end = monthStart.addDays(-1);
        request.visibility = Visibility::everyone();
        return request;
    }
};
TAVRELL_BOTH_ENGINES(SampleOfficeTest);

TEST_P(SampleOfficeTest, TheSameSeedGivesTheSameOffice)
{
    // Made again, on SQLite, the office holds the same rows whatever engine it was first made on.
    DBase again;
    again.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("again.db"))));
    SampleOffice().fill(again);
    const auto first = fingerprint(db());
    const auto second = fingerprint(again);
    for (const auto& [table, print] : first)
        EXPECT_EQ(print, second.at(table)) << table.toStdString();
    // Another seed gives another office.
    DBase other;
    other.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("other.db"))));
    SampleOffice(7).fill(other);
    EXPECT_NE(fingerprint(other).at(QStringLiteral("clients")), first.at(QStringLiteral("clients")));
}

TEST_P(SampleOfficeTest, EveryTradeCarriesItsProductsType)
{
    // Posting stores the product's entry of the product types on its trades
    // (a cash fund's row keeps its trade's);
    // the posting dialog reads an option's units as contracts by it, so a
    // trade with another code was shown as 100 and saved as 100 contracts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trans t JOIN products p ON p.id = t.prod_id "
                    "WHERE COALESCE(t.cashofid, 0) = 0 AND (t.sectype IS NULL OR t.sectype <> p.prod_cat_sectype)"),
              0);
    EXPECT_GT(count("SELECT COUNT(*) FROM trans t JOIN products p ON p.id = t.prod_id "
                    "WHERE p.prod_cat_sectype IN (SELECT idx FROM choices WHERE tag = 'prodtypes' AND Map = ?)",
                    {int(trading::SecurityType::Option)}),
              0)
        << "the office trades options";
}

// The office posted dividends on options too, their amounts as quantities
// at 1.00; an option's quantity is shown in contracts, a hundredth of it,
// so the account's grid showed a dividend of $12.34 as 0.12 contracts.
TEST_P(SampleOfficeTest, AnOptionReceivesNoIncome)
{
    const QVariantList option{int(trading::SecurityType::Option)};
    const char* const onOptions = "SELECT COUNT(*) FROM trans t JOIN products p ON p.id = t.prod_id "
                                  "WHERE p.prod_cat_sectype IN (SELECT idx FROM choices WHERE tag = 'prodtypes' AND Map = ?) "
                                  "AND t.typeoftrans IN (?, ?)";
    EXPECT_EQ(count(onOptions, option + QVariantList{int(trading::TransType::DividendIncome), int(trading::TransType::InterestIncome)}), 0);
    EXPECT_GT(count(onOptions, option + QVariantList{int(trading::TransType::Purchase), int(trading::TransType::Sale)}), 0)
        << "the office trades options";
    EXPECT_GT(count("SELECT COUNT(*) FROM trans WHERE typeoftrans = ?", {int(trading::TransType::DividendIncome)}), 0)
        << "other products pay dividends";
}

// Options were sold by tenths of what was held, so the grid showed sales of
// 0.1 or 1.9 contracts; each is traded in whole contracts of 100 units.
TEST_P(SampleOfficeTest, OptionsAreTradedInWholeContracts)
{
    const QVariantList option{int(trading::SecurityType::Option)};
    const char* const trades = "SELECT COUNT(*) FROM trans t JOIN products p ON p.id = t.prod_id "
                               "WHERE p.prod_cat_sectype IN (SELECT idx FROM choices WHERE tag = 'prodtypes' AND Map = ?) "
                               "AND t.typeoftrans IN (?, ?)";
    const QVariantList tradeTypes{int(trading::TransType::Purchase), int(trading::TransType::Sale)};
    EXPECT_GT(count(trades, option + tradeTypes), 0) << "the office trades options";
    const QString partial = QString::fromLatin1(trades) + QStringLiteral(" AND CAST(t.bsquant AS INTEGER) % 100 <> 0");
    EXPECT_EQ(db().scalar(partial, option + tradeTypes).toLongLong(), 0);
}

TEST_P(SampleOfficeTest, EveryAreaHasRows)
{
    struct Area {
        const char* what;
        const char* sql;
        qint64 atLeast;
    };
    const Area areas[] = {
        {"employees", "SELECT COUNT(*) FROM users WHERE type = 0", 3},
        {"workgroup", "SELECT COUNT(*) FROM users WHERE type = 1", 1},
        {"room", "SELECT COUNT(*) FROM users WHERE type = 2", 1},
        {"contacts", "SELECT COUNT(*) FROM clients", 40},
        {"related people", "SELECT COUNT(*) FROM relpple", 4},
        {"history", "SELECT COUNT(*) FROM history", 20},
        {"user fields", "SELECT COUNT(*) FROM clntudf", 40},
        {"projects", "SELECT COUNT(*) FROM files WHERE intype = 1", 6},
        {"plans", "SELECT COUNT(*) FROM reminder WHERE isphase = 1", 24},
        {"series", "SELECT COUNT(*) FROM reminder WHERE IsRecurring = ?", 1},
        {"alarms", "SELECT COUNT(*) FROM reminder WHERE AlarmT IS NOT NULL", 1},
        {"to-dos", "SELECT COUNT(*) FROM reminder WHERE IsTask = ? AND isphase = 0", 5},
        {"messages", "SELECT COUNT(*) FROM message", 1},
        {"accounts", "SELECT COUNT(*) FROM files WHERE intype = 2", 12},
        {"products", "SELECT COUNT(*) FROM products", 24},
        {"prices", "SELECT COUNT(*) FROM price", 24 * 36},
        {"splits", "SELECT COUNT(*) FROM split", 1},
        {"transactions", "SELECT COUNT(*) FROM trans", 700},
        {"month-end history", "SELECT COUNT(*) FROM balance", 12 * 30},
        {"models", "SELECT COUNT(*) FROM modeling", 2},
        {"billing accounts", "SELECT COUNT(*) FROM files WHERE intype = 3", 6},
        {"billing codes", "SELECT COUNT(*) FROM billcode", 4},
        {"charges", "SELECT COUNT(*) FROM charges", 20},
        {"bills", "SELECT COUNT(*) FROM invoice WHERE type = 0", 10},
        {"payments", "SELECT COUNT(*) FROM invoice WHERE type = 1", 5},
        {"retainers", "SELECT COUNT(*) FROM funds", 1},
        {"budgets", "SELECT COUNT(*) FROM budgets", 2},
        {"lists", "SELECT COUNT(*) FROM lists", 3},
        {"list statuses", "SELECT COUNT(*) FROM listmmbr WHERE Status <> 0", 1},
        {"documents", "SELECT COUNT(*) FROM reflib WHERE docid <> 0", 3},
        {"documents in a project's library",
         "SELECT COUNT(*) FROM reflib WHERE docid <> 0 AND FileID IN (SELECT id FROM files WHERE intype = 1)", 3},
        {"scripts", "SELECT COUNT(*) FROM auto", 2},
        {"factory reports", "SELECT COUNT(*) FROM reports", 50},
    };
    for (const Area& a : areas) {
        const QString sql = QString::fromLatin1(a.sql);
        const QVariantList params = sql.contains(u'?') ? QVariantList{true} : QVariantList{};
        EXPECT_GE(count(a.sql, params), a.atLeast) << a.what;
    }
}

TEST_P(SampleOfficeTest, TheBillingAreaChargesWithItsCodesOfEveryKind)
{
    // The code editor's lists offer a code of each kind: advice by the hour, a
    // flat fee, the portfolio fee by the assets' value, an expense.
    QSet<int> kinds;
    for (const bool expenses : {false, true}) {
        billing::BillingCodeFilter filter;
        filter.expenses = expenses;
        for (const billing::BillingCode& code : billing::ReadBillingCodes(db(), Visibility::everyone(), filter)) {
            EXPECT_FALSE(code.description.isEmpty()) << code.code.toStdString();
            EXPECT_GT(code.rate, Currency()) << code.code.toStdString();
            EXPECT_EQ(code.billable, billing::BillableStatus::Billable) << code.code.toStdString();
            kinds.insert(int(code.type));
        }
    }
    EXPECT_EQ(kinds, (QSet<int>{int(billing::ChargeType::Hour), int(billing::ChargeType::FlatRate),
                                int(billing::ChargeType::Contingency), int(billing::ChargeType::Expense)}));
    // Every charge is entered with a code of its own kind, at the code's rate
    // (the portfolio fee's rate its percentage), its total as the editor figures it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM charges c LEFT JOIN billcode b ON b.Code = c.code AND b.Type = c.Type "
                    "WHERE b.id IS NULL"),
              0);
    int checked = 0;
    db().readRows(QStringLiteral("SELECT c.id, c.Type, c.quantity, c.cost, c.total, b.Rate FROM charges c "
                                 "JOIN billcode b ON b.Code = c.code AND b.Type = c.Type"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          const auto type = billing::ChargeType(q.value(1).toInt());
                          const Currency quantity = Currency::fromDouble(q.value(2).toDouble());
                          EXPECT_EQ(money(q.value(3)), money(q.value(5))) << "charge " << q.value(0).toInt();
                          EXPECT_EQ(money(q.value(4)), billing::ChargeTotal(type, quantity, money(q.value(3))))
                              << "charge " << q.value(0).toInt();
                          ++checked;
                      }
                  });
    EXPECT_GT(checked, 0);
    // Bills hold flat fees and portfolio fees beside the hours and expenses.
    for (const billing::ChargeType type : {billing::ChargeType::Hour, billing::ChargeType::FlatRate,
                                           billing::ChargeType::Contingency, billing::ChargeType::Expense})
        EXPECT_GT(count("SELECT COUNT(*) FROM charges WHERE Type = ? AND iid <> 0", {int(type)}), 0)
            << "no billed charge of type " << int(type);
}

/// The sample's adviser, who sees every record and may enter charges.
class AdviserAccess : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

// A user who tries the Find dialog's project filter finds the sample's
// projects under the statuses it offers: each project has one of them, and
// "Active" lists the active ones (the sample's "Open" was none of them, and
// every status but "Closed" found nothing).
TEST_P(SampleOfficeTest, TheProjectFilterFindsEveryProjectUnderItsStatus)
{
    const QStringList statuses = Vocabulary::projectStatuses();
    db().readRows(QStringLiteral("SELECT accnum, status FROM files WHERE intype = 1"), {}, [&](QSqlQuery& q) {
        while (q.next())
            EXPECT_TRUE(statuses.contains(q.value(1).toString()))
                << q.value(0).toString().toStdString() << " has the status " << q.value(1).toString().toStdString();
    });
    const qint64 active = count("SELECT COUNT(*) FROM files WHERE intype = 1 AND status = ?", {statuses.at(0)});
    EXPECT_GT(active, 0);
    EXPECT_GT(count("SELECT COUNT(DISTINCT status) FROM files WHERE intype = 1"), 2);

    test::ScriptedMessages messages;
    AdviserAccess access;
    OptionsStore options(db());
    options.LoadOptions(1);
    options.SaveOption(6, QStringLiteral("Options2"), QStringLiteral("0.02"));
    ChoiceCache choices(db());
    shell::RecentLists recent;
    shell::FindContext ctx{db(), options, recent, choices, access};
    ctx.projectStatuses = statuses;
    shell::frmFindFile dialog(ctx);
    dialog.nType = RecordKind::Project;
    dialog.load();
    ASSERT_TRUE(test::showActive(&dialog));
    const qint64 all = count("SELECT COUNT(*) FROM files WHERE intype = 1");
    TAVRELL_EXPECT_EVENTUALLY_EQ(dialog.lstFound->count(), int(all));
    dialog.cmbFilter->setFocus();
    QTest::keyClick(dialog.cmbFilter, Qt::Key_Down);
    ASSERT_EQ(dialog.cmbFilter->currentText(), statuses.at(0));
    TAVRELL_EXPECT_EVENTUALLY_EQ(dialog.lstFound->count(), int(active));
}

// A project bills to its client's billing account, lists of projects are
// there to load, and a closed project was closed on a day after its plan ran
// to the end, with nothing of it left open.
TEST_P(SampleOfficeTest, ProjectsBillListAndCloseAsAnOfficesDo)
{
    EXPECT_GT(count("SELECT COUNT(*) FROM files WHERE intype = 1 AND billacc > 0"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM files WHERE intype = 1 AND (billacc IS NULL OR billacc = 0)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files p WHERE p.intype = 1 AND p.billacc > 0 AND NOT EXISTS (SELECT 1 FROM "
                    "files b WHERE b.id = p.billacc AND b.intype = 3 AND b.ownerid = p.ownerid)"),
              0)
        << "a project's billing account is its client's";
    EXPECT_GE(count("SELECT COUNT(*) FROM lists WHERE ListType = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM listmmbr m JOIN lists l ON l.id = m.ListID WHERE l.ListType = 1 AND NOT "
                    "EXISTS (SELECT 1 FROM files f WHERE f.id = m.LstMemID AND f.intype = 1)"),
              0)
        << "a project list holds projects";

    const QString closed = Vocabulary::projectStatuses().at(1);
    EXPECT_GT(count("SELECT COUNT(*) FROM files WHERE intype = 1 AND status = ?", {closed}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files WHERE intype = 1 AND status = ? AND (DateClose IS NULL OR DateClose < "
                    "DateOpen)", {closed}),
              0)
        << "a closed project has its closed day, not before its opening";
    EXPECT_EQ(count("SELECT COUNT(*) FROM files WHERE intype = 1 AND status <> ? AND DateClose IS NOT NULL", {closed}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM reminder r JOIN files f ON f.id = r.accid WHERE f.intype = 1 AND f.status = ? "
                    "AND (r.status < 100 OR r.StartD > f.DateClose)", {closed}),
              0)
        << "nothing of a closed project's plan is open or after its closing";
}

TEST_P(SampleOfficeTest, ThePortfolioFeeWorksOutByTheArrangementsTiers)
{
    const billing::BillSetupRow setup = billing::OpenBillSetup(db(), 0, billing::BillSetupOf::Default);
    EXPECT_TRUE(setup.own) << "the office comes with its arrangement";
    const billing::FeeArrangement arrangement = billing::readFeeArrangement(*setup.cursor);
    EXPECT_TRUE(billing::FeeAsOfDate(arrangement.cycle, QDate::currentDate()).has_value());
    // A larger value managed falls in a tier of a lower percent, and none is free.
    Currency previous = Currency::fromUnits(100);
    for (const int value : {50000, 400000, 1500000, 4000000, 20000000}) {
        const Currency percent = billing::FeePercent(arrangement, Currency::fromUnits(value));
        EXPECT_GT(percent, Currency()) << value;
        EXPECT_LT(percent, previous) << value;
        previous = percent;
    }
    // Each fee the office charged is at the percent of its value's tier.
    int fees = 0;
    db().readRows(QStringLiteral("SELECT quantity, cost FROM charges WHERE code = ?"),
                  {QString::fromLatin1(billing::PortfolioFeeCode)}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          const Currency value = Currency::fromDouble(q.value(0).toDouble());
                          EXPECT_EQ(billing::FeePercent(arrangement, value), money(q.value(1))) << value.toString(2).toStdString();
                          ++fees;
                      }
                  });
    EXPECT_GT(fees, 0);

    // The charge editor's fee kind on a billing account of the office applies a tier's percent.
    test::ScriptedMessages messages;
    const int account = int(count("SELECT MIN(accid) FROM charges WHERE code = ?", {QString::fromLatin1(billing::PortfolioFeeCode)}));
    AdviserAccess access;
    auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {-1});
    rs->AddNew();
    rs->setCols(QStringLiteral("AccId"), account);
    billing::frmEditCost editor({.db = db(), .access = access});
    ASSERT_TRUE(editor.load({.rs = *rs, .isNew = true}));
    ASSERT_TRUE(test::showActive(&editor));
    QRadioButton* fee = editor.optChargeType[billing::frmEditCost::PortfolioFee];
    QTest::mouseClick(fee, Qt::LeftButton, {}, QPoint(fee->height() / 2, fee->height() / 2));
    ASSERT_TRUE(fee->isChecked());
    const Currency applied = billing::FeePercent(arrangement, editor.fee().total);
    EXPECT_GT(applied, Currency());
    EXPECT_EQ(editor.lblFeeRate->text(), applied.toString(2) + QStringLiteral(" % Fee Applied"));
}

// A sample bill is stored as the bill save stores it, its previous balance
// the balance at the invoice before it, so that opened and saved unchanged it
// keeps its figures, also when the bill before it was paid.
TEST_P(SampleOfficeTest, ABillOpenedAndSavedUnchangedKeepsItsFigures)
{
    int afterAPayment = 0;
    int account = 0;
    auto bills = db().OpenRecordset(
        QStringLiteral("SELECT id, accid, Date, Total, prevbal, balatinv FROM invoice WHERE type = 0 ORDER BY id"));
    for (; !bills->eof(); bills->MoveNext()) {
        const int id = bills->Cols(QStringLiteral("id")).toInt();
        const int accid = bills->Cols(QStringLiteral("accid")).toInt();
        const auto last = billing::OpenPrevInvoice(db(), accid, id, bills->Cols(QStringLiteral("Date")).toDate());
        const Currency before = last && !last->eof() ? money(last->Cols(QStringLiteral("balatinv"))) : Currency();
        EXPECT_EQ(money(bills->Cols(QStringLiteral("prevbal"))), before) << "bill " << id;
        // What the account owed when the bill was made is less than the
        // balance at the invoice before it once that one was paid.
        if (before != money(bills->Cols(QStringLiteral("balatinv"))) - money(bills->Cols(QStringLiteral("Total")))) {
            afterAPayment = id;
            account = accid;
        }
    }
    ASSERT_NE(afterAPayment, 0) << "no bill follows a paid one";

    const QString figures = QStringLiteral("SELECT Total, prevbal, balatinv, interest, services, expenses, TaxSales, "
                                           "TaxServ FROM invoice WHERE id = ?");
    const auto stored = [&] {
        QStringList out;
        db().readRows(figures, {afterAPayment}, [&](QSqlQuery& q) {
            while (q.next())
                for (int i = 0; i < 8; ++i)
                    out << money(q.value(i)).toString();
        });
        return out;
    };
    const QStringList before = stored();
    test::ScriptedMessages messages;
    AdviserAccess access;
    auto bill = db().OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {afterAPayment});
    const billing::BillSetupRow setup = billing::OpenBillSetup(db(), account, billing::BillSetupOf::InForce);
    const auto last = billing::OpenPrevInvoice(db(), account, afterAPayment, bill->Cols(QStringLiteral("Date")).toDate());
    billing::frmInvoice editor({.db = db(), .access = access});
    ASSERT_TRUE(test::showActive(&editor));
    ASSERT_TRUE(editor.load({.rs = *bill, .setup = setup.cursor.get(), .last = last.get()}));
    QTest::mouseClick(editor.btnOkay, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored(), before);
}

TEST_P(SampleOfficeTest, IsARealisticOffice)
{
    // Every project and account has its row of user fields, as the views make
    // them: letters, labels and lists of them join it (without, an account's
    // letter found "nothing to merge").
    EXPECT_EQ(count("SELECT COUNT(*) FROM files f LEFT JOIN projudf u ON u.id = f.id WHERE f.intype = 1 AND u.id IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM files f LEFT JOIN acctudf u ON u.id = f.id WHERE f.intype = 2 AND u.id IS NULL"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM acctudf"), 0);
    // Each account is of the type its title names ("... IRA" an IRA): reports by account type show them.
    int typed = 0;
    db().readRows(QStringLiteral("SELECT f.title, c.Descrpn FROM files f LEFT JOIN choices c ON c.tag = 'acctypes' "
                                 "AND c.idx = f.type WHERE f.intype = 2"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          const QString title = q.value(0).toString(), type = q.value(1).toString();
                          EXPECT_FALSE(type.isEmpty()) << title.toStdString() << " has no type";
                          EXPECT_TRUE(title.endsWith(u' ' + type)) << title.toStdString() << " is of type " << type.toStdString();
                          ++typed;
                      }
                  });
    EXPECT_GT(typed, 0);
    // Each contact shows four different kinds of number, one of them its e-mail, each filled.
    db().readRows(QStringLiteral("SELECT id, Phone1, Phone2, Phone3, Phone4, PHome, POffice, PFax, PCell, Email FROM clients"), {},
                  [&](QSqlQuery& q) {
                      while (q.next()) {
                          const QString id = q.value(0).toString();
                          QSet<int> kinds;
                          for (int box = 1; box <= 4; ++box)
                              kinds.insert(q.value(box).toInt());
                          EXPECT_EQ(kinds.size(), 4) << "contact " << id.toStdString();
                          EXPECT_TRUE(kinds.contains(5)) << "contact " << id.toStdString() << " shows no e-mail";
                          // The columns of the kinds shown: Home 0, Office 1, Fax 2, Cellular 3, E-mail 5.
                          const int columnOf[] = {5, 6, 7, 8, -1, 9};
                          QSet<QString> numbers;
                          for (int kind : kinds) {
                              ASSERT_TRUE(kind >= 0 && kind <= 5 && columnOf[kind] >= 0) << kind;
                              const QString value = q.value(columnOf[kind]).toString();
                              EXPECT_FALSE(value.isEmpty()) << "contact " << id.toStdString() << " kind " << kind;
                              numbers.insert(value);
                          }
                          EXPECT_EQ(numbers.size(), 4) << "contact " << id.toStdString() << ": one number in two boxes";
                      }
                  });
    // Related people of a household bear names of their own.
    const char* const sameName = "SELECT COUNT(*) FROM relpple r JOIN clients a ON a.id = r.clientid "
                                 "JOIN clients b ON b.id = r.relationid WHERE r.reltype = 'contact' "
                                 "AND a.Name = b.Name";
    EXPECT_EQ(count(sameName), 0);
    // Every contact shows its address in the address box, the office address
    // of a company as the home address of a person: the block in use holds it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE HAddress IS NULL OR HAddress = '' OR HCity IS NULL"), 0);
    for (const contacts::AddressKind inUse : {contacts::AddressKind::Home, contacts::AddressKind::Office}) {
        const int id = int(count("SELECT MIN(id) FROM clients WHERE Addr_Use = ?", {int(inUse)}));
        ASSERT_GT(id, 0) << "no contact whose address in use is of kind " << int(inUse);
        const auto loaded = contacts::LoadContact(db(), id, Visibility::everyone());
        ASSERT_TRUE(loaded.has_value());
        const contacts::ClientRec& rec = loaded->record;
        EXPECT_EQ(rec.Addr_Use, inUse);
        const QString shown = contacts::addressText(rec.Addresses[size_t(rec.Addr_Use)]);
        EXPECT_TRUE(shown.contains(u'\n') && !shown.startsWith(u'\n'))
            << "contact " << id << " shows \"" << shown.toStdString() << "\"";
    }
    // Every contact's person type is an entry of the office's list, so that
    // the contact view shows it as one and a list query by type finds it.
    EXPECT_GT(count("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE PersType NOT IN "
                    "(SELECT Descrpn FROM choices WHERE tag = 'persontypes')"),
              0);
    // A salute that fits the first name: no "Mrs. John" or "Mr. Jessica" on an envelope.
    const QSet<QString> women{"Mary", "Patricia", "Jennifer", "Linda", "Elizabeth",
                              "Barbara", "Susan", "Jessica", "Sarah", "Karen"};
    QSet<QString> salutesOfWomen, salutesOfMen;
    db().readRows(QStringLiteral("SELECT FirstNme, Salute FROM clients"), {}, [&](QSqlQuery& q) {
        while (q.next())
            (women.contains(q.value(0).toString()) ? salutesOfWomen : salutesOfMen) << q.value(1).toString();
    });
    EXPECT_EQ(salutesOfWomen, (QSet<QString>{"Mrs.", "Ms.", "Dr."}));
    EXPECT_EQ(salutesOfMen, (QSet<QString>{"Mr.", "Dr."}));
    // Each full name is the one the name dialog and an import build from its
    // parts: imported back from the contacts' export (which writes the
    // parts), "David Allen" titled "Dr." came back as "Dr. David Allen", so
    // the import renamed or doubled the office's contacts.
    QStringList otherNames;
    db().readRows(QStringLiteral("SELECT Name, Salute, FirstNme, Middle, Surname, Suffix FROM clients"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const QString built = contacts::fullNameFromParts(q.value(1).toString(), q.value(2).toString(),
                                                              q.value(3).toString(), q.value(4).toString(),
                                                              q.value(5).toString());
            if (q.value(0).toString() != built)
                otherNames << q.value(0).toString() + " / " + built;
        }
    });
    EXPECT_TRUE(otherNames.isEmpty()) << otherNames.size() << ", e.g. " << otherNames.mid(0, 3).join("; ").toStdString();
    // One product per symbol, also with as many products as the full office
    // has; its households too bear names of their own.
    const char* const sameSymbol = "SELECT COUNT(*) FROM (SELECT symbol FROM products GROUP BY symbol HAVING COUNT(*) > 1) d";
    EXPECT_EQ(count(sameSymbol), 0);
    {
        DBase many;
        many.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("many.db"))));
        SampleShape shape;
        shape.products = SampleShape::full().products;
        shape.contacts = SampleShape::full().contacts;
        SampleOffice().fill(many, shape);
        EXPECT_EQ(many.scalar(QString::fromLatin1(sameSymbol)).toInt(), 0);
        EXPECT_GE(many.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), shape.products + 1);
        EXPECT_GT(many.scalar(QStringLiteral("SELECT COUNT(*) FROM relpple WHERE reltype = 'contact'")).toInt(), 0);
        EXPECT_EQ(many.scalar(QString::fromLatin1(sameName)).toInt(), 0);
    }
    // The bonds' coupons come twice a year, as their interest is posted, and
    // the income projection and the bond arithmetic count them so: a
    // frequency of "Weekly" spread each coupon over every month.
    EXPECT_GT(count("SELECT COUNT(*) FROM products WHERE dividend > 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE dividend > 0 AND div_freq <> ?",
                    {int(positions::PaymentFrequency::SemiAnnual)}),
              0);
    // A workgroup's and a room's member count is its links'.
    db().readRows(QStringLiteral("SELECT u.Name, u.Num, (SELECT COUNT(*) FROM extaccess x WHERE x.userid = u.id) "
                                 "FROM users u WHERE u.type <> 0"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next())
                          EXPECT_EQ(q.value(1).toInt(), q.value(2).toInt()) << q.value(0).toString().toStdString();
                  });
    // Models at every level the model reports read (asset class, product type, security), for each objective.
    for (const char* objective : {"1", "2"})
        for (int level : {0, 1, 3})
            EXPECT_GT(count("SELECT COUNT(*) FROM modeling WHERE modeltag = ? AND FieldType = ?",
                            {QString::fromLatin1(objective), level}),
                      0)
                << "objective " << objective << " level " << level;
    EXPECT_GT(count("SELECT COUNT(*) FROM modeling m JOIN products p ON CAST(p.id AS TEXT) = m.Field WHERE m.FieldType = 3"),
              0);

    // Each history entry as the history dialog stores one: its day at
    // midnight, its time of day on the zero day.
    int entries = 0;
    db().readRows(QStringLiteral("SELECT id, theDay, theTime FROM history"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const QDateTime day = SqlDialect::dateFromStorage(q.value(1));
            const QDateTime time = SqlDialect::dateFromStorage(q.value(2));
            EXPECT_EQ(day.time(), QTime(0, 0)) << "entry " << q.value(0).toInt();
            EXPECT_EQ(time.date(), QDate(1899, 12, 30)) << "entry " << q.value(0).toInt();
            ++entries;
        }
    });
    EXPECT_GT(entries, 0);
    // Moved to today, no stamp of any row lies in the future.
    ShiftSampleDates(db(), QDate::currentDate());
    const QDate today = QDate::currentDate();
    for (const char* table : {"trans", "invoice", "products", "lists", "clients", "files", "charges", "history"})
        for (const char* column : {"addedon", "lastedit"}) {
            const QDateTime latest = SqlDialect::dateFromStorage(
                db().scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(column), QLatin1String(table))));
            if (latest.isValid()) {
                EXPECT_LE(latest.date(), today) << table << "." << column;
            }
        }
    // The library's history says when each sample document was stored: at the office's making.
    const QDateTime stored = SqlDialect::dateFromStorage(db().scalar(QStringLiteral("SELECT MAX(%1) FROM DocumentHistory").arg(SqlDialect::identifier(QStringLiteral("when")))));
    ASSERT_TRUE(stored.isValid());
    EXPECT_LE(stored.date(), today);
    // The office's own cash products keep the moment of the office's making as their price day.
    EXPECT_LE(SqlDialect::dateFromStorage(db().scalar("SELECT MAX(price_date) FROM products")).date(), today);
}

TEST_P(SampleOfficeTest, TheEnginesAgreeWithWhatItHolds)
{
    // Lots: replayed through their closes and splits, no stored quantity changes.
    {
        DBase::Transaction tx(db());
        const trading::QuantityRecalc replay = trading::RecalcQuantityOnHand(db(), 0, 0, QDateTime(sampleDate(), QTime(23, 59)));
        EXPECT_GT(replay.lots, 100);
        EXPECT_EQ(replay.rewritten, 0);
    }
    // Free cash: what the trades moved. Cash kept in the fund: the fund's open lots.
    trading::CashDebtIds ids;
    trading::LoadCashDebtIds(db(), ids);
    std::map<qint32, Currency> moved, inFund;
    std::map<qint32, qint32> fundOf;
    {
        auto accounts = db().OpenRecordset(QStringLiteral("SELECT id, cash_fund FROM files WHERE intype = 2"));
        for (; !accounts->eof(); accounts->MoveNext())
            fundOf[accounts->Cols(QStringLiteral("id")).toInt()] = accounts->Cols(QStringLiteral("cash_fund")).toInt();
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM trans ORDER BY acc_id, transdate, id"));
        std::vector<trading::Transaction> trades;
        trading::nXferTransRecSetToTransaction(*rs, trades, trading::TransSelection::All);
        for (const trading::Transaction& t : trades) {
            const qint32 fund = fundOf[t.lAcctID];
            if (fund != 0 && t.lProdID == fund)
                inFund[t.lAcctID] = inFund[t.lAcctID] + Currency::fromDouble(t.fQuanOnHand);
            else
                moved[t.lAcctID] = moved[t.lAcctID] + trading::CalcCashChange(t, false);
        }
    }
    auto accounts = db().OpenRecordset(QStringLiteral("SELECT id, cashbal, cash_fund FROM files WHERE intype = 2"));
    int fundAccounts = 0;
    for (; !accounts->eof(); accounts->MoveNext()) {
        const qint32 id = accounts->Cols(QStringLiteral("id")).toInt();
        const Currency cash = accounts->Cols(QStringLiteral("cashbal")).value<Currency>();
        if (fundOf[id] == 0) {
            EXPECT_EQ(cash, moved[id]) << "account " << id;
        } else {
            ++fundAccounts;
            EXPECT_EQ(cash, Currency()) << "account " << id;
            EXPECT_EQ(inFund[id], moved[id]) << "account " << id;
        }
    }
    EXPECT_GT(fundAccounts, 0);
    // The accounts' values stand as the account calculation left them.
    EXPECT_GE(count("SELECT COUNT(*) FROM files WHERE intype = 2 AND market_val > 0") * 2,
              count("SELECT COUNT(*) FROM files WHERE intype = 2"));

    // Bills: each the total of its charges; each account's balance its bills less its payments.
    auto bills = db().OpenRecordset(QStringLiteral(
        "SELECT i.id, i.Total, (SELECT SUM(c.total) FROM charges c WHERE c.iid = i.id) AS charged FROM invoice i WHERE i.type = 0"));
    for (; !bills->eof(); bills->MoveNext())
        EXPECT_EQ(money(bills->Cols(QStringLiteral("Total"))), money(bills->Cols(QStringLiteral("charged"))))
            << "bill " << bills->Cols(QStringLiteral("id")).toInt();
    auto balances = db().OpenRecordset(QStringLiteral(
        "SELECT f.id, f.balance, "
        "(SELECT SUM(i.Total) FROM invoice i WHERE i.accid = f.id AND i.type = 0) AS billed, "
        "(SELECT SUM(i.Total) FROM invoice i WHERE i.accid = f.id AND i.type = 1) AS paid "
        "FROM files f WHERE f.intype = 3"));
    for (; !balances->eof(); balances->MoveNext())
        EXPECT_EQ(money(balances->Cols(QStringLiteral("balance"))),
                  money(balances->Cols(QStringLiteral("billed"))) - money(balances->Cols(QStringLiteral("paid"))))
            << "billing account " << balances->Cols(QStringLiteral("id")).toInt();

    // Model portfolios: targets of the items the model screen lists at each
    // level (asset class names, product type codes, product ids), at most
    // 100 % a level.
    QSet<QString> typeCodes, productIds;
    db().readRows(QStringLiteral("SELECT idx FROM choices WHERE tag = 'prodtypes'"), {}, [&](QSqlQuery& q) {
        while (q.next())
            typeCodes.insert(q.value(0).toString());
    });
    db().readRows(QStringLiteral("SELECT id FROM products"), {}, [&](QSqlQuery& q) {
        while (q.next())
            productIds.insert(q.value(0).toString());
    });
    std::map<std::pair<QString, int>, double> sums;
    db().readRows(QStringLiteral("SELECT Field, FieldType, modeltag, Value FROM modeling"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const QString field = q.value(0).toString();
            const int level = q.value(1).toInt();
            sums[{q.value(2).toString(), level}] += q.value(3).toDouble();
            if (level == 0)
                EXPECT_TRUE(trading::assetClassNames().contains(field)) << field.toStdString();
            else if (level == 1)
                EXPECT_TRUE(typeCodes.contains(field)) << field.toStdString();
            else
                EXPECT_TRUE(level == 3 && productIds.contains(field)) << level << " " << field.toStdString();
        }
    });
    // Every objective of the office's list has its model, each level the whole portfolio.
    EXPECT_EQ(sums.size(), size_t(count("SELECT COUNT(*) FROM choices WHERE tag = 'invobj'") * 3));
    for (const auto& [model, sum] : sums)
        EXPECT_NEAR(sum, 100.0, 1e-9) << model.first.toStdString() << " level " << model.second;
    // Each account aims at its objective's mix of asset classes.
    std::map<std::pair<QString, QString>, double> classModel;
    db().readRows(QStringLiteral("SELECT modeltag, Field, Value FROM modeling WHERE FieldType = 0"), {}, [&](QSqlQuery& q) {
        while (q.next())
            classModel[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toDouble();
    });
    db().readRows(QStringLiteral("SELECT accnum, asset_class_target1, asset_class_target2, asset_class_target3, "
                                 "asset_class_target4, investobj FROM files WHERE intype = 2"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          double sum = 0;
                          for (int c = 0; c < 4; ++c) {
                              const double model = classModel[{q.value(5).toString(), trading::assetClassNames().value(c)}];
                              EXPECT_DOUBLE_EQ(q.value(1 + c).toDouble(), model) << q.value(0).toString().toStdString();
                              sum += q.value(1 + c).toDouble();
                          }
                          EXPECT_DOUBLE_EQ(sum, 100.0) << q.value(0).toString().toStdString();
                      }
                  });
    // Each account's risk targets ("A" the safest to "H") add up to the
    // whole, alike for the accounts of one objective, and an objective that
    // aims at more stocks lies further towards the riskier categories.
    std::map<double, std::set<double>> riskByEquity; // the objective's equity target: the accounts' mean category
    db().readRows(QStringLiteral("SELECT accnum, investobj, risk1, risk2, risk3, risk4, risk5, risk6, risk7, risk8 "
                                 "FROM files WHERE intype = 2"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          double sum = 0;
                          double weighted = 0;
                          for (int k = 0; k < trading::RiskCategoryCount; ++k) {
                              sum += q.value(2 + k).toDouble();
                              weighted += k * q.value(2 + k).toDouble();
                          }
                          EXPECT_DOUBLE_EQ(sum, 100.0) << q.value(0).toString().toStdString() << ": its risk targets";
                          const double equity = classModel[{q.value(1).toString(), trading::assetClassNames().value(0)}];
                          riskByEquity[equity].insert(sum > 0 ? weighted / sum : -1);
                      }
                  });
    EXPECT_GE(riskByEquity.size(), 2u) << "accounts of several objectives";
    double lastMean = -1;
    for (const auto& [equity, means] : riskByEquity) {
        EXPECT_EQ(means.size(), 1u) << "the accounts of an objective aim alike (equity " << equity << ")";
        EXPECT_GT(*means.begin(), lastMean) << "equity " << equity << " lies further towards the riskier categories";
        lastMean = *means.rbegin();
    }

    // Lists: each total its members.
    auto lists = db().OpenRecordset(QStringLiteral(
        "SELECT l.id, l.Total, (SELECT COUNT(*) FROM listmmbr m WHERE m.ListID = l.id) AS members FROM lists l"));
    for (; !lists->eof(); lists->MoveNext()) {
        EXPECT_GT(lists->Cols(QStringLiteral("members")).toInt(), 0);
        EXPECT_EQ(lists->Cols(QStringLiteral("Total")).toInt(), lists->Cols(QStringLiteral("members")).toInt());
    }
}

// Risk Distribution sets an account's holdings by risk category against the
// account's targets: every product of the sample carries a first rating and
// the category a save in the product view derives from it, so that the
// appraisal gives each lot its category and its account's target of it.
TEST_P(SampleOfficeTest, RiskDistributionFindsEachHoldingsCategoryAndItsTarget)
{
    ChoiceCache choices(db());
    for (const char* tag : {"prodtypes", "indsecs", "rating1"})
        choices.LoadChoices(QString::fromLatin1(tag));
    int rated = 0;
    db().readRows(QStringLiteral("SELECT symbol, rating1, rating1_date, risk_cat FROM products"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const QString symbol = q.value(0).toString();
            if (positions::isPseudoProduct(symbol))
                continue;
            const int rating = q.value(1).toInt();
            EXPECT_NE(rating, 0) << symbol.toStdString() << ": its first rating";
            EXPECT_FALSE(q.value(2).isNull()) << symbol.toStdString() << ": its rating's date";
            EXPECT_EQ(q.value(3).toInt(), records::riskCategoryCode(rating, choices)) << symbol.toStdString();
            EXPECT_GE(q.value(3).toInt(), int('A')) << symbol.toStdString();
            EXPECT_LE(q.value(3).toInt(), int('H')) << symbol.toStdString();
            ++rated;
        }
    });
    EXPECT_GT(rated, 10);

    positions::GetPortData engine(db(), choices);
    ASSERT_EQ(engine.SetUp(lastMonthEnd()), positions::SetupResult::SetUp);
    ASSERT_GT(engine.nFirstAppraisal(positions::AppraisalType::AllOpening, false, false), 0);
    std::map<qint32, double> valueOf; // by category
    double targeted = 0;
    std::map<qint32, Currency> heldBy; // by account
    std::map<qint32, trading::Transaction> lotOf;
    for (const trading::Transaction& lot : engine.lots())
        lotOf[lot.lPurchaseID] = lot;
    for (const qint32 id : engine.reportRows()) {
        ASSERT_TRUE(lotOf.count(id)) << "lot " << id;
        const trading::Transaction& lot = lotOf[id];
        ASSERT_GE(lot.nRiskCat, 0) << "lot " << lot.lPurchaseID << " has a category";
        ASSERT_LT(lot.nRiskCat, trading::RiskCategoryCount);
        const positions::Account& account = engine.accounts().at(size_t(lot.nAcctIndex));
        EXPECT_EQ(lot.fRiskTarget, account.risk[size_t(lot.nRiskCat)]) << "lot " << lot.lPurchaseID;
        valueOf[lot.nRiskCat] += lot.fMarketVal.toDouble();
        targeted += lot.fRiskTarget;
        heldBy[account.id] = heldBy[account.id] + lot.fMarketVal;
    }
    // The accounts' stored market values are what these lots are worth (the
    // reports' account heading adds the cash to them).
    db().readRows(QStringLiteral("SELECT id, market_val FROM files WHERE intype = 2"), {}, [&](QSqlQuery& q) {
        while (q.next())
            EXPECT_EQ(money(q.value(1)), heldBy[q.value(0).toInt()]) << "account " << q.value(0).toInt();
    });
    EXPECT_GE(valueOf.size(), 6u) << "holdings of most categories";
    for (const auto& [category, value] : valueOf)
        EXPECT_GT(value, 0) << "category " << char('A' + category);
    EXPECT_GT(targeted, 0);
}

// The bond arithmetic takes a bond's price as a fraction of par (1.0 par),
// its quantity as units of par and its coupon as a fraction of par: priced
// per hundred, every sample bond showed a yield of 0. Each kind of bond the
// sample holds, valued at the last month end, against the figures worked
// out by hand from its own price, coupon and maturity.
namespace {

/// Days between two dates in 30/360 (the end's 31st counting as the 30th
/// when the start is the 30th or later), or as they are.
int daysByHand(QDate from, QDate to, bool actual)
{
    if (actual)
        return int(from.daysTo(to));
    const int d1 = std::min(from.day(), 30);
    const int d2 = to.day() == 31 && d1 == 30 ? 30 : to.day();
    return 360 * (to.year() - from.year()) + 30 * (to.month() - from.month()) + d2 - d1;
}

/// The yield to maturity in percent of a semi-annual bond of clean price
/// `price` (par 1.0) and coupon `coupon` (a fraction of par), by bisection
/// on the textbook price of its coupons and redemption.
double yieldByHand(double price, double coupon, QDate settlement, QDate maturity, bool actual)
{
    int before = 0; // coupons after the next one
    while (maturity.addMonths(-6 * (before + 1)) > settlement)
        ++before;
    const QDate next = maturity.addMonths(-6 * before), previous = maturity.addMonths(-6 * (before + 1));
    const double e = daysByHand(previous, next, actual), a = daysByHand(previous, settlement, actual);
    const double d = daysByHand(settlement, next, actual) / e;
    const int n = before + 1;
    const auto priceAt = [&](double y) {
        double pv = 1.0 / std::pow(1 + y / 2, n - 1 + d);
        for (int k = 1; k <= n; ++k)
            pv += coupon / 2 / std::pow(1 + y / 2, k - 1 + d);
        return pv - a / e * coupon / 2;
    };
    double low = -0.5, high = 1.0;
    for (int step = 0; step < 200; ++step) {
        const double mid = (low + high) / 2;
        (priceAt(mid) > price ? low : high) = mid;
    }
    return 100 * (low + high) / 2;
}

} // namespace

TEST_P(SampleOfficeTest, ABondsYieldAndAccruedInterestAreWhatTheyComeToByHand)
{
    struct Case {
        const char* kind;
        trading::SecurityType type;
        bool actualDays; // the Treasury counts actual days over a year of 365, the others 30/360
    };
    const Case cases[] = {
        {"corporate bond", trading::SecurityType::CorporateBond, false},
        {"municipal bond", trading::SecurityType::MuniBond, false},
        {"government note", trading::SecurityType::Treasury, true},
    };
    std::map<qint32, trading::SecurityType> typeOf;
    db().readRows(QStringLiteral("SELECT p.id, c.Map FROM products p JOIN choices c ON c.tag = 'prodtypes' "
                                 "AND c.idx = p.prod_cat_sectype"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next())
                          typeOf[q.value(0).toInt()] = trading::SecurityType(q.value(1).toInt());
                  });
    ChoiceCache choices(db());
    choices.LoadChoices(QStringLiteral("prodtypes")); // the engine maps each lot's type code through it
    positions::GetPortData engine(db(), choices);
    const positions::SetupRequest request = lastMonthEnd();
    ASSERT_EQ(engine.SetUp(request), positions::SetupResult::SetUp);
    ASSERT_GT(engine.nFirstAppraisal(positions::AppraisalType::AllOpening, false, true), 0);
    const QDate end = request.end;
    const QSet<qint32> shown(engine.reportRows().begin(), engine.reportRows().end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto held = std::find_if(engine.lots().begin(), engine.lots().end(), [&](const trading::Transaction& lot) {
            return shown.contains(lot.lPurchaseID) && typeOf[lot.lProdID] == c.type && lot.fQuanOnHand > 0;
        });
        ASSERT_NE(held, engine.lots().end()) << "no " << c.kind << " held";
        const trading::Transaction& lot = *held;
        const positions::Product& p = engine.products().at(size_t(lot.nProdIndex));
        ASSERT_TRUE(p.dividend.has_value());
        const double price = lot.fCurrPrice.toDouble(), coupon = p.dividend->toDouble();
        // What an office holds: bonds near par paying a few percent, in
        // thousands of par.
        EXPECT_GT(price, 0.7);
        EXPECT_LT(price, 1.3);
        EXPECT_GE(coupon, 0.04);
        EXPECT_LE(coupon, 0.0625);
        EXPECT_EQ(std::fmod(lot.fQuanOnHand, 1000.0), 0.0) << lot.fQuanOnHand;
        const double yield = yieldByHand(price, coupon, end, p.expiration_date, c.actualDays);
        EXPECT_GT(yield, 1.0);
        EXPECT_NEAR(lot.fFixedCurrYTM, yield, 0.002) << "priced " << price << ", coupon " << coupon;
        // Accrued since the last coupon, counted back from the maturity.
        QDate coupon0 = p.expiration_date;
        for (int k = 1; coupon0 > end; ++k)
            coupon0 = p.expiration_date.addMonths(-6 * k);
        const double accrued = c.actualDays ? coupon / 2 * coupon0.daysTo(end) / 182.5
                                            : coupon / 2 * daysByHand(coupon0, end, false) / 180.0;
        EXPECT_NEAR(lot.fAccruedInterest.toDouble() * lot.fQuanOnHand, accrued * lot.fQuanOnHand, 0.01);
        EXPECT_NEAR(lot.fMarketVal.toDouble(), price * lot.fQuanOnHand, 0.01);
        EXPECT_NEAR(lot.afIncome[12].toDouble(), coupon * lot.fQuanOnHand, 0.01);
    }
}

class SampleTradesTest : public test::DbTest {};
TAVRELL_BOTH_ENGINES(SampleTradesTest);

TEST_P(SampleTradesTest, TheBillingAreaWritesItsPaymentsInAFewStatements)
{
    SampleOffice office;
    QString area;
    qint64 before = 0;
    qint64 billingStatements = -1;
    office.progress = [&](const QString& now, int, int) {
        if (now.contains(u','))
            return; // a part of an area
        if (area == QLatin1String("Billing"))
            billingStatements = db().statementsRun() - before;
        area = now;
        before = db().statementsRun();
    };
    office.fill(db());
    const auto count = [&](const char* sql) { return db().scalar(QString::fromLatin1(sql)).toLongLong(); };
    const qint64 payments = count("SELECT COUNT(*) FROM invoice WHERE type = 1");
    ASSERT_GT(payments, 20);
    // Not a save of its own for each payment (six statements or more each;
    // SQLite runs each row of a bulk load as a statement of its own).
    EXPECT_GT(billingStatements, 0);
    EXPECT_LT(billingStatements, payments * 3);
    // Each payment as the payment's save writes it: paid by check, no mirror
    // row, its application the whole of one bill of its own account.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice WHERE type = 1 AND howpaid = 'Check' AND Tiein = 0"
                    " AND addedon IS NOT NULL AND lastedit IS NOT NULL"),
              payments);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice p JOIN disburse d ON d.paymentid = p.id"
                    " JOIN invoice b ON b.id = d.invoiceid WHERE p.type = 1 AND b.type = 0 AND b.accid = p.accid"
                    " AND d.servpaid + d.exppaid = p.Total AND b.Total = p.Total AND d.datepaid = p.date"),
              payments);
    // A payment saved afterwards takes a key after them.
    DBase::Transaction tx(db());
    EXPECT_GT(db().reserveKeys(QStringLiteral("invoice"), 1).value(0), count("SELECT MAX(id) FROM invoice"));
}

TEST_P(SampleTradesTest, TheTradesReachAServerOfficeInAFewStatementsUnderItsOwnKeys)
{
    // Keys the office handed out before: the trades must take the office's
    // next ones, and every close and fund row name its own lot and trade.
    {
        DBase::Transaction tx(db());
        db().reserveKeys(QStringLiteral("trans"), 100);
        tx.commit();
    }
    SampleOffice office;
    QString area;
    qint64 before = 0;
    qint64 tradeStatements = -1;
    office.progress = [&](const QString& now, int, int) {
        if (now.startsWith(QLatin1String("Transactions, ")))
            return; // a part of the area
        if (area == QLatin1String("Transactions"))
            tradeStatements = db().statementsRun() - before;
        area = now;
        before = db().statementsRun();
    };
    office.fill(db());
    const auto count = [&](const char* sql) { return db().scalar(QString::fromLatin1(sql)).toLongLong(); };
    const qint64 trades = count("SELECT COUNT(*) FROM trans");
    ASSERT_GT(trades, 700);
    EXPECT_GT(count("SELECT MIN(id) FROM trans"), 100);
    EXPECT_GT(count("SELECT COUNT(*) FROM trans WHERE buyid <> 0"), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM trans c LEFT JOIN trans l ON l.id = c.buyid WHERE c.buyid <> 0"
                    " AND (l.id IS NULL OR l.acc_id <> c.acc_id OR l.prod_id <> c.prod_id OR l.transdate > c.transdate)"),
              0);
    EXPECT_GT(count("SELECT COUNT(*) FROM trans WHERE cashofid <> 0"), 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM trans f LEFT JOIN trans t ON t.id = f.cashofid WHERE f.cashofid <> 0"
                    " AND (t.id IS NULL OR t.acc_id <> f.acc_id OR t.transdate <> f.transdate)"),
              0);
    // A new trade takes a key after them.
    {
        DBase::Transaction tx(db());
        const QList<qint64> next = db().reserveKeys(QStringLiteral("trans"), 1);
        EXPECT_GT(next.value(0), count("SELECT MAX(id) FROM trans"));
    }
    ASSERT_GE(tradeStatements, 0);
    // On a server every statement is a round trip: not one per trade or more.
    if (db().engine() == Engine::PostgreSQL) {
        EXPECT_LT(tradeStatements, trades / 10);
    }
}

TEST_P(SampleTradesTest, WithoutRoomForACopyTheTradesArePostedOnTheOffice)
{
    const QByteArray tmp = qgetenv("TMPDIR");
    // A file where the temporary folder should be: nothing can be made below it.
    const QString nowhere = tempPath(QStringLiteral("a-file"));
    {
        QFile file(nowhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SampleOffice office;
    office.progress = [&](const QString& caption, int, int) {
        if (caption == QLatin1String("Transactions"))
            qputenv("TMPDIR", QFile::encodeName(nowhere));
        else if (!caption.startsWith(QLatin1String("Transactions, ")))
            qputenv("TMPDIR", tmp);
    };
    EXPECT_NO_THROW(office.fill(db()));
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM trans")).toLongLong(), 700);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE intype = 2 AND cashbal IS NOT NULL AND last_trade IS NULL")).toLongLong(), 0);
}

TEST_P(SampleTradesTest, TheProgressCountsEveryAreaAndEachAccountsTrades)
{
    const SampleShape shape;
    SampleOffice office;
    std::vector<std::pair<int, int>> told; // steps done, steps in all
    QStringList captions;
    office.progress = [&](const QString& caption, int done, int steps) {
        told.emplace_back(done, steps);
        captions << caption;
    };
    office.fill(db());
    ASSERT_FALSE(told.empty());
    const int steps = told.front().second;
    EXPECT_EQ(steps, 11 + shape.accounts); // every area but the transactions, and each account
    int last = 0;
    int transactionSteps = 0;
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].second, steps) << captions[qsizetype(i)].toStdString();
        EXPECT_GE(told[i].first, last) << captions[qsizetype(i)].toStdString();
        if (captions[qsizetype(i)].startsWith(QLatin1String("Transactions, account")) && told[i].first > last)
            ++transactionSteps;
        last = told[i].first;
    }
    EXPECT_EQ(transactionSteps, shape.accounts - 1); // the first account starts where the area does
    EXPECT_EQ(told.back(), std::make_pair(steps, steps));
    EXPECT_EQ(captions.back(), QStringLiteral("Finished"));
}

} // namespace

namespace {

struct ShiftCase {
    const char* name;
    QDate today;
};

class SampleShiftTest : public SampleOfficeTest {};
TAVRELL_BOTH_ENGINES(SampleShiftTest);

TEST_P(SampleShiftTest, ActivitiesMoveByDaysAndTheRestByMonths)
{
    const ShiftCase cases[] = {
        {"100 days after the sample date", sampleDate().addDays(100)},
        // Past what a 16-bit count of days holds (about 89 years).
        {"in 2100", QDate(2100, 3, 1)},
    };
    const QDate july1(2006, 7, 1);
    const QDateTime tenOClock(QDate(1899, 12, 30), QTime(10, 0));
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        DBase::Transaction tx(db());
        const qint64 marker = db().insertReturningKey(
            QStringLiteral("INSERT INTO reminder (userid, theText, StartD, StartT) VALUES (?, ?, ?, ?)"),
            {1, QStringLiteral("Marker"), july1.startOfDay(), db().dialect().toStorage(tenOClock, ColumnType::Date)});
        // A history entry written at the moment it was added: its day and its
        // stamp are one value, and both move.
        const QDateTime talked(july1, QTime(10, 45));
        const qint64 entry = db().insertReturningKey(
            QStringLiteral("INSERT INTO history (client_id, theText, theDay, addedon) VALUES (?, ?, ?, ?)"),
            {1, QStringLiteral("Marker"), db().dialect().toStorage(talked, ColumnType::Date),
             db().dialect().toStorage(talked, ColumnType::Date)});
        const qint64 series = db().scalar(QStringLiteral("SELECT MIN(id) FROM reminder WHERE RCompleted IS NOT NULL")).toLongLong();
        const QList<QDate> doneBefore = activities::ReadCompletedDays(
            db().scalar(QStringLiteral("SELECT RCompleted FROM reminder WHERE id = ?"), {series}));
        ASSERT_FALSE(doneBefore.isEmpty());

        ShiftSampleDates(db(), c.today);

        const qint64 days = sampleDate().daysTo(c.today);
        const auto dateOf = [&](const char* sql, const QVariantList& params) {
            return SqlDialect::dateFromStorage(db().scalar(QString::fromLatin1(sql), params));
        };
        const QDateTime moved = dateOf("SELECT StartD FROM reminder WHERE id = ?", {marker});
        EXPECT_EQ(moved.date(), july1.addDays(days));
        EXPECT_EQ(dateOf("SELECT StartT FROM reminder WHERE id = ?", {marker}), tenOClock) << "a time of day stays";
        const int months = sampleShiftMonths(c.today);
        EXPECT_EQ(dateOf("SELECT theDay FROM history WHERE id = ?", {entry}), talked.addMonths(months));
        EXPECT_EQ(dateOf("SELECT addedon FROM history WHERE id = ?", {entry}), talked.addMonths(months));
        EXPECT_LE(dateOf("SELECT MAX(theDay) FROM history", {}).date(), c.today) << "the contacts' history lies before today";
        QList<QDate> doneAfter;
        for (const QDate& d : doneBefore)
            doneAfter << d.addDays(days);
        EXPECT_EQ(activities::ReadCompletedDays(db().scalar(QStringLiteral("SELECT RCompleted FROM reminder WHERE id = ?"), {series})),
                  doneAfter);
        // Every series still falls on the weekday it starts on, and its done
        // days are days it falls on: moved by days, a weekday pattern moves
        // with them, or the planner shows none of them done.
        int seriesSeen = 0;
        auto all = db().OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE IsRecurring = ?"),
                                      {db().dialect().bindable(true)});
        for (; !all->eof(); all->MoveNext(), ++seriesSeen) {
            activities::ReminderRec rec;
            activities::ReadReminderRec(rec, *all);
            rec.status = 0;
            QList<QDate> falls;
            for (const activities::ReminderRec& o : activities::ExpandRecurrence(
                     rec, {.from = rec.SeriesStart, .to = c.today, .today = rec.SeriesStart}))
                falls << o.StartD;
            EXPECT_TRUE(falls.contains(rec.SeriesStart)) << rec.id << " starts on " << rec.SeriesStart.toString(Qt::ISODate).toStdString();
            for (const QDate& d : rec.RCompleted)
                EXPECT_TRUE(falls.contains(d)) << rec.id << " done on " << d.toString(Qt::ISODate).toStdString();
        }
        EXPECT_GT(seriesSeen, 0);

        // Month ends stay month ends.
        for (const char* sql : {"SELECT DISTINCT end_date FROM balance", "SELECT DISTINCT price_date FROM price"}) {
            int seen = 0;
            db().readRows(QString::fromLatin1(sql), {}, [&](QSqlQuery& q) {
                while (q.next()) {
                    const QDate d = SqlDialect::dateFromStorage(q.value(0)).date();
                    EXPECT_EQ(d.day(), d.daysInMonth()) << sql << " " << d.toString(Qt::ISODate).toStdString();
                    ++seen;
                }
            });
            EXPECT_GT(seen, 12) << sql;
        }
        // Each purchase and sale still at the price of its product's month, and none after today.
        int checked = 0;
        db().readRows(QStringLiteral("SELECT t.transdate, t.unitprice, p.price_date, p.price FROM trans t "
                                     "JOIN price p ON p.prod_id = t.prod_id WHERE t.typeoftrans IN (0, 8)"),
                      {}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              const QDate traded = SqlDialect::dateFromStorage(q.value(0)).date();
                              const QDate priced = SqlDialect::dateFromStorage(q.value(2)).date();
                              EXPECT_LE(traded, c.today);
                              if (traded.year() != priced.year() || traded.month() != priced.month())
                                  continue;
                              EXPECT_EQ(SqlDialect::fromStorage(q.value(1), ColumnType::Price).value<Price>(),
                                        SqlDialect::fromStorage(q.value(3), ColumnType::Price).value<Price>())
                                  << traded.toString(Qt::ISODate).toStdString();
                              ++checked;
                          }
                      });
        EXPECT_GT(checked, 100);
        // The activities lie around today, the trades before it.
        EXPECT_GE(dateOf("SELECT MAX(StartD) FROM reminder", {}).date(), c.today);
        EXPECT_LE(dateOf("SELECT MAX(transdate) FROM trans", {}).date(), c.today);
        EXPECT_GE(dateOf("SELECT MAX(transdate) FROM trans", {}).date(), c.today.addMonths(-2));
        // Dropped, so that the next case shifts the office as generated.
    }
}

TEST_P(SampleShiftTest, TheHistoryIsWhatMonthEndSaveWritesOnTheMovedDays)
{
    // Months back from the last month end of the history; moved by months,
    // a month end lies a different number of days after a bond's coupon.
    struct HistoryCase {
        const char* name;
        QDate today;
        QList<int> monthsBack;
    };
    const HistoryCase cases[] = {
        {"moved to a December", QDate(2026, 12, 20), {0, 1, 2, 10, 22, 35}},
        {"moved across a leap February", QDate(2008, 3, 14), {0, 1, 3, 12, 24}},
        {"as made", sampleDate(), {0, 4, 20}},
    };
    ChoiceCache choices(db());
    for (const char* tag : {"prodtypes", "indsecs", "rating1"})
        choices.LoadChoices(QString::fromLatin1(tag));
    // Every column of an account's rows of a month end, as stored, but the
    // stamps of when a row was written.
    const auto rowsOf = [&](qint32 account, const QDate& monthEnd) {
        QList<QVariantList> rows;
        db().readRows(QStringLiteral("SELECT * FROM balance WHERE accid = ? AND end_date = ? ORDER BY bal_type, id"),
                      {account, db().dialect().toStorage(monthEnd.startOfDay(), ColumnType::Date)},
                      [&](QSqlQuery& q) {
                          while (q.next()) {
                              QVariantList row;
                              const QSqlRecord record = q.record();
                              for (int c = 0; c < record.count(); ++c) {
                                  const QString name = record.fieldName(c);
                                  if (name.compare(QLatin1String("addedon"), Qt::CaseInsensitive) != 0
                                      && name.compare(QLatin1String("lastedit"), Qt::CaseInsensitive) != 0)
                                      row << name + u'=' + q.value(c).toString();
                              }
                              rows.append(row);
                          }
                      });
        return rows;
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        DBase::Transaction tx(db());
        ShiftSampleDates(db(), c.today);
        const QDate last = SqlDialect::dateFromStorage(db().scalar(QStringLiteral("SELECT MAX(end_date) FROM balance"))).date();
        ASSERT_TRUE(last.isValid());
        QList<qint32> accounts;
        db().readRows(QStringLiteral("SELECT DISTINCT accid FROM balance ORDER BY accid"), {}, [&](QSqlQuery& q) {
            while (q.next())
                accounts << q.value(0).toInt();
        });
        ASSERT_FALSE(accounts.isEmpty());
        int accrued = 0;
        for (const int back : c.monthsBack) {
            const QDate end = last.addMonths(-back);
            const QDate monthEnd(end.year(), end.month(), end.daysInMonth());
            for (const qint32 account : accounts) {
                const QList<QVariantList> stored = rowsOf(account, monthEnd);
                if (stored.isEmpty())
                    continue;
                accrued += db().scalar(QStringLiteral("SELECT COUNT(*) FROM balance WHERE accid = ? AND end_date = ? "
                                                      "AND accrued_int <> 0"),
                                       {account, db().dialect().toStorage(monthEnd.startOfDay(), ColumnType::Date)})
                               .toInt();
                performance::BalanceSaveRequest request;
                request.accountId = account;
                request.start = monthEnd;
                request.end = monthEnd;
                request.visibility = Visibility::everyone();
                request.lotReaders = 0;
                ASSERT_EQ(performance::DoBalanceSave(db(), choices, request).status, performance::BalanceSaveStatus::Done);
                const QList<QVariantList> saved = rowsOf(account, monthEnd);
                ASSERT_EQ(saved.size(), stored.size()) << "account " << account;
                for (qsizetype r = 0; r < stored.size(); ++r)
                    for (qsizetype k = 0; k < stored[r].size(); ++k)
                        EXPECT_EQ(saved[r][k].toString().toStdString(), stored[r][k].toString().toStdString())
                            << "account " << account << " at " << monthEnd.toString(Qt::ISODate).toStdString()
                            << ", row " << r;
            }
        }
        EXPECT_GT(accrued, 0) << "no bond's accrued interest in the months compared";
    }
}

TEST_P(SampleShiftTest, AHistoryLeftToTheShiftIsTheHistorySavedAgainThere)
{
    // The month-end history and the accounts' values of an office, dates as days.
    const auto valuesOf = [](DBase& office) {
        QStringList rows;
        const auto read = [&](const char* sql, int dateColumn) {
            office.readRows(QString::fromLatin1(sql), {}, [&](QSqlQuery& q) {
                while (q.next()) {
                    QStringList row;
                    for (int c = 0; c < q.record().count(); ++c)
                        row << (c == dateColumn ? SqlDialect::dateFromStorage(q.value(c)).date().toString(Qt::ISODate)
                                                : q.value(c).toString());
                    rows << row.join(u' ');
                }
            });
        };
        read("SELECT accid, end_date, bal_type, cash_balance, market_val, Contributions, Withdrawals, "
             "cap_base_correction, Fees, interest_paid, dividends_paid, accrued_int, accrued_div, capital_gains, "
             "capital_returns, asset_class_target1, asset_class_target2, asset_class_target3, asset_class_target4 "
             "FROM balance ORDER BY accid, end_date, bal_type",
             1);
        read("SELECT id, market_val, LongMarketVal, ShortMarketVal, cashbal1, cashbal, ValSaveDate FROM files "
             "WHERE intype = 2 ORDER BY id",
             6);
        return rows;
    };
    const QDate today(2026, 12, 20);
    QStringList savedTwice;
    {
        DBase::Transaction tx(db());
        ShiftSampleDates(db(), today);
        savedTwice = valuesOf(db());
    }
    DBase later;
    later.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("later.db"))));
    SampleOffice office;
    office.historyOnShift = true;
    office.fill(later);
    EXPECT_EQ(later.scalar(QStringLiteral("SELECT COUNT(*) FROM balance")).toInt(), 0);
    ShiftSampleDates(later, today);
    const QStringList savedOnce = valuesOf(later);
    EXPECT_GT(savedOnce.size(), 100);
    ASSERT_EQ(savedOnce.size(), savedTwice.size());
    for (qsizetype r = 0; r < savedOnce.size(); ++r)
        EXPECT_EQ(savedOnce[r].toStdString(), savedTwice[r].toStdString());
}

TEST_P(SampleShiftTest, OptionsExpireInTheMonthTheirSymbolsSay)
{
    // The office holds every option it has, so none has expired by today;
    // of the month Option Expiration proposes one is held when that is
    // today's (the month before has none left to expire).
    const struct {
        ShiftCase shift;
        bool proposedHeld;
    } cases[] = {
        {{"as made", sampleDate()}, false},
        {{"a Sunday the 20th: the month before is proposed", QDate(2026, 12, 20)}, false},
        {{"a Monday the 21st: its own month is proposed", QDate(2026, 12, 21)}, true},
        {{"the 25th: its own month is proposed", QDate(2026, 12, 25)}, true},
        {{"a whole number of years on", QDate(2007, 7, 5)}, false},
        {{"the first days of a month, before the sample's day", QDate(2027, 1, 3)}, false},
    };
    for (const auto& [c, proposedHeld] : cases) {
        SCOPED_TRACE(c.name);
        DBase::Transaction tx(db());
        ShiftSampleDates(db(), c.today);
        const int proposed = trading::defaultExpirationMonth(c.today);
        const QDate expires = trading::OptionExpirationDate(proposed, c.today);
        QList<QVariantList> options;
        db().readRows(QStringLiteral("SELECT p.id, p.symbol, p.expiration_date FROM products p WHERE p.prod_cat_sectype IN "
                                     "(SELECT idx FROM choices WHERE tag = 'prodtypes' AND Map = ?)"),
                      {int(trading::SecurityType::Option)}, [&](QSqlQuery& q) {
                          while (q.next())
                              options.append({q.value(0), q.value(1), q.value(2)});
                      });
        int heldAtTheProposed = 0;
        for (const QVariantList& option : options) {
            const QString symbol = option[1].toString();
            const QDate expiration = SqlDialect::dateFromStorage(option[2]).date();
            EXPECT_TRUE(trading::IsOptionMonth(symbol, expiration.month() - 1))
                << symbol.toStdString() << " expires " << expiration.toString(Qt::ISODate).toStdString();
            EXPECT_GE(expiration, c.today) << symbol.toStdString() << " is held past its expiry";
            if (trading::IsOptionMonth(symbol, proposed - 1))
                heldAtTheProposed += db().scalar(QStringLiteral("SELECT COUNT(*) FROM trans WHERE prod_id = ? AND "
                                                                "typeoftrans IN (0, 1, 3, 4, 5) AND transdate <= ?"),
                                                 {option[0], db().dialect().toStorage(expires.startOfDay(), ColumnType::Date)})
                                         .toInt();
        }
        EXPECT_FALSE(options.isEmpty());
        if (proposedHeld) {
            EXPECT_GT(heldAtTheProposed, 0) << "no option of the month Option Expiration proposes is held";
        }
        // Dropped, so that the next case shifts the office as generated.
    }
}

TEST_P(SampleShiftTest, ABondsCouponsFallInTheMonthsItsInterestAccruesFrom)
{
    const QDate today(2026, 12, 21);
    ShiftSampleDates(db(), today);
    int bonds = 0;
    db().readRows(QStringLiteral("SELECT p.symbol, p.expiration_date, p.div_date, p.dividend, p.div_freq, c.Map "
                                 "FROM products p JOIN choices c ON c.tag = 'prodtypes' AND c.idx = p.prod_cat_sectype "
                                 "WHERE c.Map IN (?, ?, ?)"),
                  {int(trading::SecurityType::CorporateBond), int(trading::SecurityType::MuniBond),
                   int(trading::SecurityType::Treasury)},
                  [&](QSqlQuery& q) {
                      while (q.next()) {
                          ++bonds;
                          const std::string symbol = q.value(0).toString().toStdString();
                          positions::Product p;
                          p.expiration_date = SqlDialect::dateFromStorage(q.value(1)).date();
                          p.div_date = SqlDialect::dateFromStorage(q.value(2)).date();
                          p.dividend = money(q.value(3));
                          p.div_freq = q.value(4).toInt();
                          const QDate maturity = p.expiration_date;
                          ASSERT_TRUE(maturity.isValid()) << symbol;
                          EXPECT_GT(maturity, today) << symbol;
                          // The coupon a bond of that maturity paid last, by hand.
                          QDate coupon = maturity;
                          for (int n = 1; coupon > today; ++n)
                              coupon = maturity.addMonths(-6 * n);
                          EXPECT_EQ(p.div_date.day(), maturity.day()) << symbol;
                          EXPECT_EQ(p.div_date.month() % 6, maturity.month() % 6) << symbol;
                          const auto type = trading::SecurityType(q.value(5).toInt());
                          const auto semiAnnual = positions::PaymentFrequency::SemiAnnual;
                          const Price byHand = type == trading::SecurityType::Treasury
                              ? Price::fromDouble(p.dividend->toDouble() / 2 * coupon.daysTo(today) / 182.5)
                              : Price::fromDouble(p.dividend->toDouble() / 2 * (today.day() - coupon.day()
                                                   + 30 * ((today.year() - coupon.year()) * 12 + today.month()
                                                           - coupon.month())) / 180.0);
                          EXPECT_NEAR(positions::CalcAccruedIncome(p.div_date, today, *p.dividend, semiAnnual, type).toDouble(),
                                      byHand.toDouble(), 0.0001)
                              << symbol << " last paid " << coupon.toString(Qt::ISODate).toStdString();
                          trading::Transaction lot;
                          lot.fQuanOnHand = 1000;
                          lot.fCurrMortFactor = 1.0;
                          positions::ProjectMonthlyIncome(lot, p, today);
                          for (int m = 0; m < 12; ++m)
                              EXPECT_EQ(!lot.afIncome[size_t(m)].isZero(), (m + 1) % 6 == coupon.month() % 6)
                                  << symbol << " month " << m + 1 << ", coupons in month "
                                  << coupon.month();
                      }
                  });
    EXPECT_GT(bonds, 0);
}

TEST(SampleShift, MonthsKeepMonthEndsAndClampDays)
{
    struct Case {
        const char* name;
        QDate day;
        int months;
        QDate expected;
    };
    const Case cases[] = {
        {"a month end stays one", QDate(2006, 6, 30), 1, QDate(2006, 7, 31)},
        {"a day past the new month's end is clamped", QDate(2006, 1, 30), 1, QDate(2006, 2, 28)},
        {"another day is kept", QDate(2006, 7, 5), 3, QDate(2006, 10, 5)},
        {"February's end in a leap year", QDate(2007, 2, 28), 12, QDate(2008, 2, 29)},
        {"no months", QDate(2006, 5, 31), 0, QDate(2006, 5, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shiftedByMonths(c.day, c.months), c.expected) << c.name;

    const Case months[] = {
        {"the day before the sample date's day", QDate(2006, 10, 4), 0, {}},
        {"on the sample date's day", QDate(2006, 10, 5), 0, {}},
        {"the sample date itself", sampleDate(), 0, {}},
        {"before the sample date", QDate(2001, 1, 1), 0, {}},
    };
    const int expected[] = {2, 3, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sampleShiftMonths(months[i].day), expected[i]) << months[i].name;
}

} // namespace
