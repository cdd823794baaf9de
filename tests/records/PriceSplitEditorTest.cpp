/*
 * Works the editor of a product's prices and splits through its dialog, and the row functions
 * behind it directly, then checks the stored rows, the lot and the messages. Each test starts from
 * one product and one lot of 100 bought at 10. edit() runs a callback on the modal dialog while it
 * is up, and a refused entry typically shows as a message and a dialog still visible after OK. The
 * lot's quantity on hand comes from replaying its purchase, the product's splits and its sales by
 * day. A change of the splits that would take that quantity below zero throws DbError and must
 * leave split and lot as they were.
 */
#include "controls/ui/vText.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"
#include "records/PriceSplitRows.h"
#include "records/ui/frmEditSplitPrice.h"
#include "foundation/DateText.h"
#include "support/DbFixture.h"
#include "support/LocalTimeZone.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include "RecordsTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// Sends key events to the inner field, so the box's own input handling runs as it does for a user.
// The old text is deleted first, so an empty text leaves the box empty.
void typeInto(controls::vText* box, const QString& text)
{
    box->field()->selectAll();
    QTest::keyClick(box->field(), Qt::Key_Delete);
    QTest::keyClicks(box->field(), text);
}

/// Every column of the rows `sql` reads, as text: a row byte for byte.
QString rowText(DBase& db, const char* sql, const QVariantList& params)
{
    // Column names go in beside the values, so a difference can be read from the failure text.
    // NULL and an empty text come out alike.
    QStringList values;
    db.readRows(QString::fromLatin1(sql), params, [&](QSqlQuery& q) {
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << q.record().fieldName(i) + u'=' + q.value(i).toString();
    });
    return values.join(u'|');
}

// The lot belongs to account 7 and the product starts with beensplit false. Expected quantities
// are reckoned from the lot's 100 units, so a split of ratio 2 before any sale makes it 200.
class PriceSplitEditorTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // After a skip or failure no row is inserted and both ids stay 0.
        if (IsSkipped() || HasFatalFailure())
            return;
        productId = qint32(db().insertReturningKey("INSERT INTO products (symbol, beensplit) VALUES ('XYZ', ?)", {false}));
        // buyid is 0 on the lot itself. The sales inserted by the tests carry the lot's id there,
        // which ties them to it.
        lotId = qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice, carryprice,"
            " origmortfactor, currmortfactor, flags) VALUES (7, ?, ?, ?, 100, 100, 0, ?, ?, 1, 1, 0)",
            {productId, int(trading::TransType::Purchase), recordsDay(1, 10),
             QVariant::fromValue(*Price::parse("10")), QVariant::fromValue(*Price::parse("10"))}));
    }

    // Each call opens a new cursor, so a test can read what is stored now beside the cursor it
    // edited. The table name is put into the text because a bound parameter cannot stand for it.
    std::unique_ptr<RecSet> rows(const char* table)
    {
        return db().OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE prod_id = ? ORDER BY id").arg(table),
                                  {productId});
    }
    // Opens the editor as the grid does and runs `act` on it while it is up.
    bool edit(RecSet& rs, bool isNew, std::function<void(frmEditSplitPrice*)> act)
    {
        // edit() does not drop this added row when the dialog is cancelled. A test that goes on
        // afterwards calls CancelUpdate on the cursor itself.
        if (isNew) {
            rs.AddNew();
            rs.setCols("prod_id", productId);
        }
        // Has to be set up before ShowForm, which does not return until the dialog is closed.
        whenModal<frmEditSplitPrice>([this, act](frmEditSplitPrice* d) {
            act(d);
            // A dialog the case left open fails the case instead of hanging it.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open; messages: " << messages.texts().join(" | ").toStdString();
                d->reject();
            }
        });
        PriceSplitEditor editor(db());
        // True does not by itself prove a write: it also comes back when the change check closes
        // the dialog because another user changed the row. Tests therefore read the stored row as
        // well.
        return editor.ShowForm({rs, isNew, 0, nullptr});
    }
    /// Types `ratio` into the split editor and presses OK: whether the
    /// dialog stayed open (it is then cancelled).
    bool refusedRatio(RecSet& rs, bool isNew, const char* ratio)
    {
        // The visibility is read between OK and Cancel, since after Cancel the dialog is closed
        // either way. A ratio that is accepted also fails the expectation below, because edit()
        // then returns true.
        bool stayed = false;
        EXPECT_FALSE(edit(rs, isNew, [&](frmEditSplitPrice* d) {
            typeInto(d->txtRatio, QString::fromLatin1(ratio));
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            stayed = d->isVisible();
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        }));
        return stayed;
    }
    /// Stores a split of the product as the editor stores it, with its lots.
    void addSplit(double ratio, const QDateTime& day, bool rounding = true)
    {
        // Going through SaveSplitRow also brings the beensplit flag and the lots up to date. Tests
        // that insert a split with plain SQL have to call SplitHistoryChanged for that.
        auto rs = rows("split");
        rs->AddNew();
        rs->setCols("prod_id", productId);
        SplitRowInput input;
        input.date = day;
        // The input takes the ratio as text, like the box. This conversion keeps six significant
        // digits, which is enough for the 2 and 0.5 passed here.
        input.ratio = QString::number(ratio);
        input.rounding = rounding;
        // Left empty, because a new row has no earlier stored state to compare with.
        shell::RecordSnapshot snapshot;
        SaveSplitRow(db(), *rs, true, snapshot, input);
    }
    // Like the two readers below, this asks the database and not a cursor, so a change still
    // pending on a cursor does not count.
    qint64 count(const char* table)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE prod_id = ?").arg(table), {productId}).toLongLong();
    }
    bool beenSplit() { return db().scalar("SELECT beensplit FROM products WHERE id = ?", {productId}).toBool(); }
    double onHand() { return db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lotId}).toDouble(); }
    qint32 addPrice(const QDateTime& day, const char* price)
    {
        return qint32(db().insertReturningKey("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                                              {productId, day, QVariant::fromValue(*Price::parse(price))}));
    }

    ScriptedMessages messages;
    qint32 productId = 0;
    qint32 lotId = 0;
};
TAVRELL_BOTH_ENGINES(PriceSplitEditorTest);

// OK with nothing typed stores what the dialog opened with: today at midnight, a price of 0 and a
// factor of 1. A price of 0 is thus accepted, while a split's ratio of 0 is refused.
TEST_P(PriceSplitEditorTest, ANewPriceConfirmedAtOnce)
{
    auto rs = rows("price");
    QString caption;
    EXPECT_TRUE(edit(*rs, true, [&](frmEditSplitPrice* d) {
        caption = d->windowTitle();
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    }));
    EXPECT_EQ(caption, "Add Price");
    auto stored = rows("price");
    ASSERT_FALSE(stored->eof());
    EXPECT_EQ(stored->Cols("price_date").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(stored->Cols("price").value<Price>(), Price());
    EXPECT_DOUBLE_EQ(stored->Cols("factor").toDouble(), 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_P(PriceSplitEditorTest, ANewSplitRecomputesTheLotsWithIt)
{
    auto rs = rows("split");
    QStringList seen;
    EXPECT_TRUE(edit(*rs, true, [&](frmEditSplitPrice* d) {
        // Parsed before it is compared, so the test does not depend on how many decimals the box
        // shows for zero.
        seen << d->windowTitle() << (DecimalNumber::parse(d->txtRatio->displayText())->isZero() ? "0" : "not 0");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton); // ratio 0: refused
        // The "1" expected here says that the refusal kept the dialog up, so the same dialog can
        // then take the ratio 2.
        seen << QString::number(d->isVisible());
        typeInto(d->txtRatio, "2");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    }));
    EXPECT_EQ(seen, QStringList({"Record Split", "0", "1"}));
    EXPECT_EQ(messages.texts(), QStringList{"The ratio must be greater than 0."});
    auto stored = rows("split");
    ASSERT_FALSE(stored->eof());
    EXPECT_EQ(stored->Cols("split_date").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(stored->Cols("quantfactor").toDouble(), 2);
    // Ratio is the one box filled in; the basis factor of 1, the 0 decimals and the rounding are
    // what the dialog offers for a new split.
    EXPECT_DOUBLE_EQ(stored->Cols("basisfactor").toDouble(), 1);
    EXPECT_EQ(stored->Cols("decimals").toInt(), 0);
    EXPECT_TRUE(stored->Cols("rounding").toBool());
    EXPECT_TRUE(beenSplit());
    // 100 x 2 = 200; the lot was bought before today, so today's split applies to it.
    EXPECT_DOUBLE_EQ(onHand(), 200);

    // The last split deleted: flag and lots go back.
    stored->MoveFirst();
    // DeleteSplitRow works on the row the cursor stands on, hence the move to the first row before
    // it.
    DeleteSplitRow(db(), *stored);
    EXPECT_EQ(count("split"), 0);
    EXPECT_FALSE(beenSplit());
    EXPECT_DOUBLE_EQ(onHand(), 100);
}

// Sales are entered in the units the splits gave them on their days: a
// change of the split history that leaves a lot with more sold than it
// holds is refused, with the split and the lot as they were.
TEST_P(PriceSplitEditorTest, ASplitChangeThatLeavesALotOversoldIsRefused)
{
    // The lot's acc_id is 7. The refusal names the account by this row's accnum, so the row has to
    // exist for the text to read A-7.
    db().Execute("INSERT INTO files (id, intype, accnum) VALUES (7, 2, 'A-7')");
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals)"
                 " VALUES (?, ?, 2, 1, ?, 0)",
                 {productId, recordsDay(2, 1), false});
    // The plain insert above does not touch the lot, so the replay is asked for here: 100 x 2 =
    // 200.
    SplitHistoryChanged(db(), productId, QDate());
    // 150 sold of the 200 the split made of the lot.
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice,"
                 " carryprice, origmortfactor, currmortfactor, flags) VALUES (7, ?, ?, ?, 150, 0, ?, ?, ?, 1, 1, 0)",
                 {productId, int(trading::TransType::Sale), recordsDay(3, 1), lotId,
                  QVariant::fromValue(*Price::parse("6")), QVariant::fromValue(*Price::parse("6"))});
    // Replayed once more with the sale in place: 200 - 150 = 50.
    SplitHistoryChanged(db(), productId, QDate());
    ASSERT_DOUBLE_EQ(onHand(), 50);
    const QString refusal = QStringLiteral("This change of the split history would leave the lot bought on %1 in "
                                           "account A-7 with more sold than it holds (%2 on hand). Nothing was changed.");

    // Edited to a ratio that gives the lot 120: the editor says so and stays open.
    auto stored = rows("split");
    EXPECT_TRUE(refusedRatio(*stored, false, "1.2"));
    // 100 x 1.2 - 150 = -30. The quantity is formatted with the default locale and four decimals,
    // as the message shows it, so the test holds under any locale.
    EXPECT_EQ(messages.texts(), QStringList{refusal.arg(FormatShortDate(recordsDay(1, 10).date()),
                                                        QLocale().toString(-30.0, 'f', 4))});
    EXPECT_DOUBLE_EQ(db().scalar("SELECT quantfactor FROM split WHERE prod_id = ?", {productId}).toDouble(), 2);
    EXPECT_DOUBLE_EQ(onHand(), 50);
    // Opened again on the same cursor, the editor shows the split as stored.
    QString ratioShown;
    // The refused 1.2 must not linger on the cursor's row, or the editor would show a ratio that
    // is not in the database.
    EXPECT_FALSE(edit(*stored, false, [&](frmEditSplitPrice* d) {
        ratioShown = d->txtRatio->displayText();
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    }));
    EXPECT_DOUBLE_EQ(DecimalNumber::parse(ratioShown)->toDouble(), 2) << ratioShown.toStdString();

    // Deleted: refused alike, the split and the lot kept.
    stored = rows("split");
    try {
        DeleteSplitRow(db(), *stored);
        ADD_FAILURE() << "the delete was not refused";
    } catch (const DbError& e) {
        // With the split gone the lot is back at 100, and 100 - 150 = -50.
        EXPECT_EQ(e.text(), refusal.arg(FormatShortDate(recordsDay(1, 10).date()), QLocale().toString(-50.0, 'f', 4)));
    }
    EXPECT_EQ(count("split"), 1);
    EXPECT_TRUE(beenSplit());
    EXPECT_DOUBLE_EQ(onHand(), 50);

    // A change that leaves the lot enough is stored as before.
    messages.clear();
    // A fresh cursor, because the one before was used for the refused delete.
    stored = rows("split");
    EXPECT_TRUE(edit(*stored, false, [&](frmEditSplitPrice* d) {
        typeInto(d->txtRatio, "3");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    }));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
    // 100 x 3 - 150 = 150.
    EXPECT_DOUBLE_EQ(onHand(), 150);
}

// Summer time begins at midnight in Santiago: 2024-09-08 00:00 is no local
// time there. A split and a price of that day are typed, saved, found again
// by their day and shown with it like those of any other day.
TEST_P(PriceSplitEditorTest, ADayWhoseMidnightTheZoneSkipsIsTakenAsItsDate)
{
    // Set before the first date and time of this test is made, as local times are worked out in
    // the zone then in force.
    const LocalTimeZone zone("America/Santiago");
    const QDate skipped(2024, 9, 8);
    auto split = rows("split");
    EXPECT_TRUE(edit(*split, true, [&](frmEditSplitPrice* d) {
        typeInto(d->txtDate, "2024-09-08");
        typeInto(d->txtRatio, "2");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    }));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
    // Cast to text inside the database, so the stored midnight is compared as written. Read as a
    // local time it would fall on an hour this zone does not have.
    EXPECT_EQ(db().scalar("SELECT CAST(split_date AS TEXT) FROM split WHERE prod_id = ?", {productId}).toString(),
              "2024-09-08 00:00:00");
    EXPECT_DOUBLE_EQ(onHand(), 200);

    auto stored = rows("split");
    ASSERT_FALSE(stored->eof());
    QString shown;
    // Reopening the stored row tests the way back: the box must show 8 September, not a
    // neighbouring day.
    EXPECT_FALSE(edit(*stored, false, [&](frmEditSplitPrice* d) {
        shown = d->txtDate->displayText();
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    }));
    EXPECT_EQ(shown, FormatShortDate(skipped));

    addPrice(QDateTime(skipped, QTime(0, 0)), "12.5");
    EXPECT_EQ(count("price"), 1);
    auto price = rows("price");
    // The typed day has to match the stored one for this to be refused. If the missing midnight
    // moved either of them, the entry could pass as a price of another day and the count would
    // become 2.
    EXPECT_FALSE(edit(*price, true, [](frmEditSplitPrice* d) {
        typeInto(d->txtDate, "2024-09-08");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    }));
    price->CancelUpdate();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("This product already has a price on")) << messages.texts()[0].toStdString();
    EXPECT_EQ(count("price"), 1);
}

TEST_P(PriceSplitEditorTest, OpensCentredOnTheScreenNotOverTheView)
{
    // The product view in a corner of the screen.
    QWidget view;
    // A small window in the corner has its centre far from that of an ordinary screen, so a dialog
    // centred over it would be noticed.
    view.setGeometry(0, 0, 320, 240);
    view.show();
    auto rs = rows("price");
    rs->AddNew();
    rs->setCols("prod_id", productId);
    QPoint offCentre(-1, -1);
    whenModal<frmEditSplitPrice>([&](frmEditSplitPrice* d) {
        // The frame counts as part of the dialog, while the available area leaves out space the
        // desktop reserves, such as a task bar.
        offCentre = d->frameGeometry().center() - d->screen()->availableGeometry().center();
        d->reject();
    });
    // edit() passes no parent, so the editor is called directly here with the view as its parent.
    PriceSplitEditor editor(db());
    EXPECT_FALSE(editor.ShowForm({*rs, true, 0, &view}));
    // Centres are rounded to whole pixels, so two pixels of difference, across and down together,
    // are let through.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
}

// Closing the window must act like Cancel: ShowForm returns false, and neither a split row nor the
// beensplit flag is written.
TEST_P(PriceSplitEditorTest, TheCloseBoxCancels)
{
    auto rs = rows("split");
    EXPECT_FALSE(edit(*rs, true, [](frmEditSplitPrice* d) { d->close(); }));
    rs->CancelUpdate();
    EXPECT_EQ(count("split"), 0);
    EXPECT_FALSE(beenSplit());
}

TEST_P(PriceSplitEditorTest, LimitsAreRefusedEachWithItsMessage)
{
    // type chooses the table the loop opens, 1 for a split and 0 for a price. input just fills the
    // boxes; the loop presses OK.
    struct Case { const char* name; int type; std::function<void(frmEditSplitPrice*)> input; QString message; };
    // Split cases that test another box type a ratio of 2 first, because the ratio opens at 0 and
    // would draw its own message. The text 1e400 is beyond the range of a double, which ends near
    // 1.8e308, so it cannot be read as a finite number.
    const Case cases[] = {
        {"no date", 0, [](frmEditSplitPrice* d) { typeInto(d->txtDate, ""); }, "You must enter a date."},
        {"a date that does not read", 0, [](frmEditSplitPrice* d) { typeInto(d->txtDate, "31/31/2026"); },
         "You must enter a date."},
        {"negative price", 0, [](frmEditSplitPrice* d) { typeInto(d->txtPrice, "-1"); }, "The price cannot be negative."},
        {"factor 0", 0, [](frmEditSplitPrice* d) { typeInto(d->txtFactor, "0"); }, "The factor must be greater than 0."},
        // It was stored as a price of 0.
        {"price past the largest", 0, [](frmEditSplitPrice* d) { typeInto(d->txtPrice, "100000000000"); },
         "\"Price\" is larger than the office can hold: the largest price is " + largestPriceText() + "."},
        // Read as infinity: a split by it made every lot hold an infinite quantity.
        {"factor past the largest", 0, [](frmEditSplitPrice* d) { typeInto(d->txtFactor, "1e400"); },
         "\"Factor\" is larger than the office can hold: the largest is " + largestAmountText() + "."},
        {"ratio past the largest", 1, [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "1e400"); },
         "\"Ratio\" is larger than the office can hold: the largest is " + largestAmountText() + "."},
        {"basis past the largest", 1,
         [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "2"); typeInto(d->txtBasisFactor, "1e400"); },
         "\"Basis Factor\" is larger than the office can hold: the largest is " + largestAmountText() + "."},
        {"negative ratio", 1, [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "-2"); }, "The ratio must be greater than 0."},
        {"basis below 0", 1,
         [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "2"); typeInto(d->txtBasisFactor, "-0.5"); },
         "The basis factor cannot be below 0."},
        {"decimals 9", 1, [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "2"); typeInto(d->txtDecimals, "9"); },
         "The decimals must be a whole number from 0 to 8."},
        {"decimals -1", 1, [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "2"); typeInto(d->txtDecimals, "-1"); },
         "The decimals must be a whole number from 0 to 8."},
        // The box's own check rounded it to 3, and 3 was written.
        {"decimals 2.5", 1, [](frmEditSplitPrice* d) { typeInto(d->txtRatio, "2"); typeInto(d->txtDecimals, "2.5"); },
         "The decimals must be a whole number from 0 to 8."},
        {"decimals 2.5, left by Tab", 1,
         [](frmEditSplitPrice* d) {
             typeInto(d->txtRatio, "2");
             // Focus moves between boxes only in an active window. Without this wait the Tab might
             // not leave the box, and the case would test no more than the one above it.
             EXPECT_TRUE(QTest::qWaitForWindowActive(d));
             d->txtDecimals->setFocus();
             typeInto(d->txtDecimals, "2.5");
             // Tab makes the box run its check on leaving. The 2.5 must survive that as typed, so
             // that OK refuses it and does not store a rounded 3.
             QTest::keyClick(d->txtDecimals->field(), Qt::Key_Tab);
         },
         "The decimals must be a whole number from 0 to 8."},
    };
    for (const Case& c : cases) {
        // The list of messages is compared as a whole below, so a message left from the case
        // before would fail this one.
        messages.clear();
        auto rs = rows(c.type == 1 ? "split" : "price");
        bool stayed = false;
        EXPECT_FALSE(edit(*rs, true, [&](frmEditSplitPrice* d) {
            c.input(d);
            // Read before OK and compared after it, since a refusal must not replace the user's
            // text, not even an empty date or 31/31/2026.
            const QString typedDate = d->txtDate->displayText();
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            stayed = d->isVisible();
            EXPECT_EQ(d->txtDate->displayText(), typedDate) << c.name << ": the date as typed";
            if (QString::fromLatin1(c.name).startsWith("decimals 2.5")) {
                EXPECT_EQ(d->txtDecimals->displayText(), "2.5") << c.name << ": the decimals as typed";
            }
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        })) << c.name;
        rs->CancelUpdate();
        EXPECT_TRUE(stayed) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
    }
    // Checked once after the loop: none of the cases may have left a row or changed the lot.
    EXPECT_EQ(count("price"), 0);
    EXPECT_EQ(count("split"), 0);
    EXPECT_DOUBLE_EQ(onHand(), 100);
}

TEST_P(PriceSplitEditorTest, ASecondPriceOfADayIsRefused)
{
    // A new price opens with today's date, so pressing OK without typing already meets this row.
    addPrice(QDateTime(QDate::currentDate(), QTime(0, 0)), "12.5");
    auto rs = rows("price");
    EXPECT_FALSE(edit(*rs, true, [](frmEditSplitPrice* d) {
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    }));
    rs->CancelUpdate();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("This product already has a price on")) << messages.texts()[0].toStdString();
    // The message also quotes the price already stored, so the user can see what the day has.
    EXPECT_TRUE(messages.texts()[0].contains("(12.5)")) << messages.texts()[0].toStdString();
    EXPECT_EQ(count("price"), 1);
}

TEST_P(PriceSplitEditorTest, ARowChangedByAnotherUserIsDeclined)
{
    const qint32 id = addPrice(recordsDay(5, 1), "10");
    auto rs = rows("price");
    // Set before the dialog opens, because the question comes up while ShowForm is still running.
    messages.answer(vbNo);
    EXPECT_TRUE(edit(*rs, false, [&](frmEditSplitPrice* d) {
        // Written while the dialog is up, after the editor was opened on the row with its price of
        // 10, so the check made on OK finds a difference.
        second().Execute("UPDATE price SET price = ? WHERE id = ?", {QVariant::fromValue(*Price::parse("11")), id});
        typeInto(d->txtPrice, "15");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    })) << "the change check closed the dialog: the grid reloads";
    // The other user's 11 stays and the typed 15 is dropped. The column holds the price as its raw
    // whole number, so it is compared with raw().
    EXPECT_EQ(db().scalar("SELECT price FROM price WHERE id = ?", {id}).toLongLong(), Price::parse("11")->raw());
    ASSERT_FALSE(messages.titles().isEmpty());
    EXPECT_EQ(messages.titles()[0], "Changes Detected");
}

TEST_P(PriceSplitEditorTest, AFailedWriteShowsTheEnginesReason)
{
    // The condition 1 = 1 holds for every row, so no write to the price table gets through.
    refuseWrites(db(), "price", "1 = 1");
    auto rs = rows("price");
    bool stayed = false;
    EXPECT_FALSE(edit(*rs, true, [&](frmEditSplitPrice* d) {
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        stayed = d->isVisible();
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    }));
    // Unlike a row changed by another user, a failed write keeps the dialog open, so what was
    // typed is not lost.
    EXPECT_TRUE(stayed);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("write refused by the test")) << messages.texts()[0].toStdString();
}

// The sales were entered in the units the splits gave them on their days: a
// split added, moved or deleted before a sale that emptied the lot gives it
// units back or leaves it oversold, as it does a lot still holding; a lot
// emptied before the split's day keeps its row as stored.
TEST_P(PriceSplitEditorTest, ASplitChangeBeforeTheSaleThatEmptiedALotReplaysIt)
{
    // Add stores a new split, MoveTo gives a stored one another day, and Delete removes it. In the
    // last two the split is already there when the sales are entered.
    enum class How { Add, MoveTo, Delete };
    struct Sale {
        double quantity;
        QDateTime day;
    };
    // ratio and day describe the split being changed, while the quantities in sales are in the
    // units valid on their own days. A sale after a split of ratio 2 may thus exceed the 100
    // bought.
    struct Case {
        const char* name;
        How how;
        double ratio;
        QDateTime day;      ///< the split's day (Delete: the day it is deleted from)
        QDateTime movedFrom; ///< MoveTo: the day stored before the edit
        std::vector<Sale> sales;
        std::optional<double> onHand; ///< none: refused
        bool shortLot = false;        ///< the lot a short sale, its sales covers
    };
    // The three days follow one another in this order, all after the lot was bought.
    const QDateTime before = recordsDay(2, 1);
    const QDateTime saleDay = recordsDay(3, 1);
    const QDateTime after = recordsDay(4, 1);
    // Splits and sales apply in order of day, and a split counts before a sale of the same day:
    // 100 x 2 - 100 = 100. With 40 sold before the split and 60 after it, (100 - 40) x 2 - 60 = 60
    // remain. At ratio 0.5 sales of 20 and 30 use up the 50 exactly, while 20 and 40 give -10 and
    // are refused. Deleting a split of ratio 2 with 200 sold leaves 100 - 200 = -100, refused too.
    const Case cases[] = {
        {"ratio 2 before the sale that emptied it", How::Add, 2, before, {}, {{100, saleDay}}, 200 - 100},
        {"ratio 0.5 before the sale that emptied it", How::Add, 0.5, before, {}, {{100, saleDay}}, std::nullopt},
        {"ratio 2 on the day of the sale", How::Add, 2, saleDay, {}, {{100, saleDay}}, 100},
        {"ratio 2 after the sale that emptied it", How::Add, 2, after, {}, {{100, saleDay}}, 0},
        {"ratio 0.5 after the sale that emptied it", How::Add, 0.5, after, {}, {{100, saleDay}}, 0},
        {"ratio 2, partly sold", How::Add, 2, before, {}, {{60, saleDay}}, 200 - 60},
        {"ratio 0.5, partly sold", How::Add, 0.5, before, {}, {{40, saleDay}}, 50 - 40},
        {"emptied by a sale before the day and one after", How::Add, 2, before,
         {}, {{40, recordsDay(1, 20)}, {60, saleDay}}, (100 - 40) * 2 - 60},
        {"emptied by two sales after the day", How::Add, 0.5, before,
         {}, {{20, saleDay}, {30, recordsDay(3, 15)}}, 0},
        {"emptied by two sales after the day, oversold", How::Add, 0.5, before,
         {}, {{20, saleDay}, {40, recordsDay(3, 15)}}, std::nullopt},
        {"moved from after the sale to before it", How::MoveTo, 2, before, after, {{100, saleDay}}, 100},
        {"moved from before the sale to after it", How::MoveTo, 0.5, after, before, {{50, saleDay}}, (100 - 50) * 0.5},
        {"moved from after the sale to before it, oversold", How::MoveTo, 0.5, before, after, {{100, saleDay}},
         std::nullopt},
        {"deleted from before the sale that emptied it", How::Delete, 0.5, before, {}, {{50, saleDay}}, 100 - 50},
        {"deleted from before the sale that emptied it, oversold", How::Delete, 2, before, {}, {{200, saleDay}},
         std::nullopt},
        {"a short sale covered after the day, ratio 2", How::Add, 2, before, {}, {{100, saleDay}}, 100, true},
        {"a short sale covered after the day, ratio 0.5", How::Add, 0.5, before, {}, {{100, saleDay}}, std::nullopt,
         true},
    };
    db().Execute("INSERT INTO files (id, intype, accnum) VALUES (7, 2, 'A-7')");
    for (const Case& c : cases) {
        // Left uncommitted, so the end of each pass undoes its rows and every case starts from the
        // lot of 100. The files row was inserted outside and stays.
        DBase::Transaction undone(db());
        // The same lot is turned into a short sale, and its covers then take the place of sales.
        // The quantities are reckoned in the same way.
        if (c.shortLot)
            db().Execute("UPDATE trans SET typeoftrans = ?, flags = ? WHERE id = ?",
                         {int(trading::TransType::ShortSale), trading::TransFlags::IsShort, lotId});
        // Stored before the sales, because some fit the lot only with it: 200 sold needs the ratio
        // of 2 in place.
        if (c.how != How::Add)
            addSplit(c.ratio, c.how == How::MoveTo ? c.movedFrom : c.day, false);
        // The sales as posting leaves them: the lot replayed through them.
        for (const Sale& sale : c.sales)
            db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice,"
                         " carryprice, origmortfactor, currmortfactor, flags) VALUES (7, ?, ?, ?, ?, 0, ?, ?, ?, 1, 1, 0)",
                         {productId, int(c.shortLot ? trading::TransType::ShortCover : trading::TransType::Sale),
                          sale.day, sale.quantity, lotId,
                          QVariant::fromValue(*Price::parse("12")), QVariant::fromValue(*Price::parse("12"))});
        // The inserts above leave qonhand alone, so it is worked out here. With 60 sold and no
        // split yet, the lot goes from 100 to 40.
        trading::RecalcQuantityOnHandOfLots(db(), {lotId});
        const double was = onHand();
        // Taken after the recalculation, so that any later difference comes from the split change
        // under test.
        const QString lotRow = rowText(db(), "SELECT * FROM trans WHERE id = ?", {lotId});
        const qint64 splitsWere = count("split");
        bool refused = false;
        try {
            auto stored = rows("split");
            if (c.how == How::Add) {
                addSplit(c.ratio, c.day, false);
            } else if (c.how == How::Delete) {
                DeleteSplitRow(db(), *stored);
            } else {
                shell::RecordSnapshot snapshot;
                // The snapshot holds the row as stored before the edit, so it is taken ahead of
                // the save that receives it.
                shell::SnapshotRecord(snapshot, *stored);
                // Filled from the stored row, so the day is the one thing that changes and the
                // ratio stays as it was.
                SplitRowInput input = readSplitRow(*stored);
                input.date = c.day;
                EXPECT_EQ(SaveSplitRow(db(), *stored, false, snapshot, input), shell::CheckedSave::Saved) << c.name;
            }
        } catch (const DbError& e) {
            refused = true;
            EXPECT_TRUE(e.text().contains("in account A-7 with more sold than it holds")) << c.name << ": "
                                                                                          << e.text().toStdString();
        }
        // An empty onHand stands for a refusal, so a case fails both when a bad change goes
        // through and when a good one is turned down.
        EXPECT_EQ(refused, !c.onHand) << c.name;
        if (c.onHand) {
            EXPECT_DOUBLE_EQ(onHand(), *c.onHand) << c.name;
            // Holds for the splits dated after the lot was emptied: 0 stays 0 whatever the ratio.
            // The whole row is compared, as a replay could leave the quantity right and still
            // rewrite another column.
            if (*c.onHand == was) {
                EXPECT_EQ(rowText(db(), "SELECT * FROM trans WHERE id = ?", {lotId}), lotRow) << c.name;
            }
        } else {
            // A refusal must undo everything: the lot's row is compared in full, and the number of
            // splits shows that none was added or removed.
            EXPECT_EQ(rowText(db(), "SELECT * FROM trans WHERE id = ?", {lotId}), lotRow) << c.name;
            EXPECT_EQ(count("split"), splitsWere) << c.name;
        }
    }
}

// A basis factor so large that a lot's adjusted price passes the largest
// price the office can hold: the program ended on the save. The editor now
// says so and stays open; nothing is written, the lot keeps its figures.
TEST_P(PriceSplitEditorTest, ASplitThatWouldGiveALotAPriceBeyondTheLargestIsRefused)
{
    db().Execute("INSERT INTO files (id, intype, accnum) VALUES (7, 2, 'A-7')");
    const QString refusal = QStringLiteral("This change of the split history would give a lot a price larger than "
                                           "the office can hold: the largest price is %1. Nothing was changed.")
                                .arg(largestPriceText());
    struct Case { const char* name; bool isNew; };
    // The new split comes first because it needs a product without one. The second pass stores a
    // split of ratio 2 that is not undone, hence the 200 on hand at the end.
    for (const Case& c : {Case{"a new split", true}, Case{"a split edited", false}}) {
        messages.clear();
        if (!c.isNew)
            addSplit(2, recordsDay(2, 1));
        // Both texts are taken after the second pass has stored its split, so they show the state
        // the refusal has to keep.
        const QString splitsWere = rowText(db(), "SELECT * FROM split WHERE prod_id = ?", {productId});
        const QString lotWas = rowText(db(), "SELECT * FROM trans WHERE id = ?", {lotId});
        auto rs = rows("split");
        bool stayed = false;
        EXPECT_FALSE(edit(*rs, c.isNew, [&](frmEditSplitPrice* d) {
            typeInto(d->txtDate, FormatShortDate(recordsDay(2, 1).date()));
            // A ratio of 1 leaves the quantity alone, so the basis factor alone causes the
            // refusal.
            typeInto(d->txtRatio, "1");
            // The box accepts this factor, as the message expected is the one about the split
            // history and not the one about the box's own limit. The refusal therefore comes from
            // recomputing the lot.
            typeInto(d->txtBasisFactor, "100000000000000");
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            stayed = d->isVisible();
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        })) << c.name;
        // Only the first pass added a row to the cursor that has to be dropped.
        if (c.isNew)
            rs->CancelUpdate();
        EXPECT_TRUE(stayed) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{refusal}) << c.name;
        EXPECT_EQ(rowText(db(), "SELECT * FROM split WHERE prod_id = ?", {productId}), splitsWere) << c.name;
        EXPECT_EQ(rowText(db(), "SELECT * FROM trans WHERE id = ?", {lotId}), lotWas) << c.name;
    }
    EXPECT_DOUBLE_EQ(onHand(), 200) << "the split stored before the edit";
}

// A price or split added to a product another workstation deleted while the
// product view showed it was stored and closed as saved: a row of no product.
TEST_P(PriceSplitEditorTest, ANewRowOfAProductDeletedMeanwhileIsNotWritten)
{
    // The product stays deleted after the first pass, so in the second the editor already opens on
    // a product that is gone. Both have to end with the same message.
    for (const char* table : {"price", "split"}) {
        messages.clear();
        auto rs = rows(table);
        // The callback presses no Cancel, and edit() reports a dialog left open. The editor must
        // therefore close by itself here, since no correction could make the row valid.
        EXPECT_FALSE(edit(*rs, true, [&](frmEditSplitPrice* d) {
            second().Execute("DELETE FROM products WHERE id = ?", {productId});
            // Needed by the split, whose ratio of 0 would be refused before the product is looked
            // at. For a price it has no bearing on the result.
            typeInto(d->txtRatio, "2");
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        })) << table;
        rs->CancelUpdate();
        EXPECT_EQ(messages.texts(), QStringList{"The product of this row has been deleted by another user.  Nothing was saved."})
            << table;
        EXPECT_EQ(count(table), 0) << table;
    }
    // The lot outlives its product in this test, and the refused split must not have doubled it.
    EXPECT_DOUBLE_EQ(onHand(), 100);
}

TEST_P(PriceSplitEditorTest, AFailedRecomputationLeavesTheSplitUnsaved)
{
    // Only trans refuses writes, so the split row itself could be stored. The save fails when it
    // comes to the lots and has to take back the split and the flag as well.
    refuseWrites(db(), "trans", "1 = 1");
    auto rs = rows("split");
    rs->AddNew();
    rs->setCols("prod_id", productId);
    SplitRowInput input;
    input.date = recordsDay(2, 1);
    input.ratio = "2";
    shell::RecordSnapshot snapshot;
    // Called directly first, to see the exception and the state of the cursor, which the dialog
    // would hide.
    EXPECT_THROW(SaveSplitRow(db(), *rs, true, snapshot, input), DbError);
    EXPECT_EQ(count("split"), 0);
    EXPECT_FALSE(beenSplit());
    EXPECT_DOUBLE_EQ(onHand(), 100);
    EXPECT_TRUE(rs->editPending()) << "the new row is pending again, to retry or cancel";

    // Through the dialog: the reason shown, the dialog kept.
    rs->CancelUpdate();
    // refusedRatio adds its own new row, so the one still pending had to be cancelled before this
    // call.
    EXPECT_TRUE(refusedRatio(*rs, true, "2"));
    EXPECT_EQ(count("split"), 0);
}

} // namespace

// A ratio, basis factor or price factor stored with more places than the
// boxes show (a one-for-three split is a third, a mortgage factor comes
// from the month-end prices) is kept exactly when the row is edited and
// its box left as shown: the box's eight places were written back, and the
// lots of every account replayed with a ratio nobody entered.
TEST_P(PriceSplitEditorTest, ValuesStoredWithMorePlacesThanShownAreKeptWhenLeftAsShown)
{
    // None of the three fits in eight decimals. A third would come back as 0.33333333, which is a
    // different ratio.
    const double third = 1.0 / 3.0;
    const double basis = 0.123456789012;
    const double factor = 0.987654321098765;
    // Inserted with plain SQL so that the exact doubles are stored; addSplit would pass the ratio
    // through a text of six digits.
    const qint32 split = qint32(db().insertReturningKey(
        "INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, decimals, rounding) VALUES (?, ?, ?, ?, 0, ?)",
        {productId, QDateTime(recordsDay(2, 1).date(), QTime(0, 0)), third, basis, false}));
    const qint32 price = addPrice(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), "12.5");
    // addPrice writes a factor of 1, so the long one is set afterwards.
    db().Execute("UPDATE price SET factor = ? WHERE id = ?", {factor, price});

    auto splits = db().OpenRecordset("SELECT * FROM split WHERE id = ?", {split});
    EXPECT_TRUE(edit(*splits, false, [&](frmEditSplitPrice* d) { QTest::mouseClick(d->cmdOK, Qt::LeftButton); }));
    // Compared with EXPECT_EQ and not EXPECT_DOUBLE_EQ, because even a difference in the last bit
    // would mean that the value had been rewritten from the box.
    EXPECT_EQ(db().scalar("SELECT quantfactor FROM split WHERE id = ?", {split}).toDouble(), third);
    EXPECT_EQ(db().scalar("SELECT basisfactor FROM split WHERE id = ?", {split}).toDouble(), basis);

    auto prices = db().OpenRecordset("SELECT * FROM price WHERE id = ?", {price});
    // One box is changed and the other left alone, so keeping the stored value has to be decided
    // box by box: the price becomes 13 while the factor keeps all its digits.
    EXPECT_TRUE(edit(*prices, false, [&](frmEditSplitPrice* d) {
        typeInto(d->txtPrice, "13");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    }));
    auto stored = db().OpenRecordset("SELECT price, factor FROM price WHERE id = ?", {price});
    EXPECT_EQ(stored->Cols("price").value<Price>(), *Price::parse("13")) << "a typed number is taken as typed";
    EXPECT_EQ(stored->Cols("factor").toDouble(), factor);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
}
