/*
 * Checks how a save notices that another user changed the record meanwhile, and what the
 * properties of a record say. A snapshot of the row is taken when it is opened; before a save the
 * stored row is read again and compared, and a difference leads to a question whose answer decides
 * what is written. The tests play the other user through second(), queue the answer, and then look
 * at the result, the stored row and the new snapshot. Message presenter, record access, caption
 * lookup and default locale are shared by the whole process, so a test that sets one puts it back.
 */
#include "ShellTestData.h"
#include "foundation/RecSet.h"
#include "shell/ChangeCheck.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QScopeGuard>

#include <functional>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// Times are ignored: 23:59 and 0:00 the next day are a minute apart and still give -1. The result
// is not symmetric for Null: Null on the left gives -1 against a date and against another Null, so
// two Nulls do not count as equal. A text that is no date behaves like Null.
TEST(CompareDates, ByCalendarDayOnly)
{
    const QDateTime morning(QDate(2026, 3, 4), QTime(8, 0));
    const QDateTime evening(QDate(2026, 3, 4), QTime(23, 59));
    const QDateTime nextDay(QDate(2026, 3, 5), QTime(0, 0));
    struct Case {
        const char* name;
        QVariant a, b;
        int expected;
    };
    const QList<Case> cases = {
        {"two times on one day", morning, evening, 0},
        {"later day", nextDay, evening, 1},
        {"earlier day", evening, nextDay, -1},
        {"Null and a date", QVariant(), morning, -1},
        {"a date and Null", morning, QVariant(), 1},
        {"Null and Null", QVariant(), QVariant(), -1},
        {"a text that is no date", QString("soon"), morning, -1},
        {"date text", QString("2026-03-05"), morning, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::CompareDates(c.a, c.b), c.expected) << c.name;
}

// Each test starts with one stored row, an open recordset on it and a snapshot of it, as if this
// user had just opened the record.
class ChangeCheckTest : public DbTest {
protected:
    QList<TableDef> extraTables() const override
    {
        TableDef t;
        t.name = "cc_rows";
        // The column order matters: the snapshot is indexed by column, and the tests read txt as
        // snapshot[1].
        t.columns = {{"id", ColumnType::AutoId, 0, true, {}},     {"txt", ColumnType::Text, 50, false, {}},
                     {"due", ColumnType::Date, 0, false, {}},     {"amount", ColumnType::Currency, 0, false, {}},
                     {"pic", ColumnType::Binary, 0, false, {}},   {"lastmodby", ColumnType::Long, 0, false, {}}};
        return {t};
    }
    void SetUp() override
    {
        DbTest::SetUp();
        // Leaves rs empty on a skip, which does no harm because the test body then does not run.
        if (IsSkipped())
            return;
        id = int(db().insertReturningKey("INSERT INTO cc_rows (txt, amount) VALUES (?, ?)", {"Smith", 100}));
        rs = db().OpenRecordset("SELECT * FROM cc_rows WHERE id = ?", {id});
        shell::SnapshotRecord(snapshot, *rs);
    }
    // Adds the row's id as the last parameter, so the statement passed in must end with the
    // placeholder for it.
    void otherUser(const QString& sql, const QVariantList& params) { second().Execute(sql, params + QVariantList{id}); }
    int id = 0;
    std::unique_ptr<RecSet> rs;
    shell::RecordSnapshot snapshot;
    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(ChangeCheckTest);

TEST_P(ChangeCheckTest, WhatCountsAsAChangeByAnotherUser)
{
    // Three differences raise no question: a value written unchanged, a new picture, and a date
    // that was Null in the snapshot. Texts are compared with their case, so "SMITH" differs from
    // "Smith". The last case empties the text, which counts as a change.
    struct Case {
        const char* name;
        QString sql;
        QVariantList params;
        bool changed;
    };
    const QList<Case> cases = {
        {"nothing", "UPDATE cc_rows SET txt = txt WHERE id = ?", {}, false},
        {"only the picture", "UPDATE cc_rows SET pic = ? WHERE id = ?", {QByteArray("\x89PNG", 4)}, false},
        {"an empty date filled", "UPDATE cc_rows SET due = ? WHERE id = ?", {QDateTime(QDate(2026, 1, 2), QTime())}, false},
        {"letter case of a text", "UPDATE cc_rows SET txt = ? WHERE id = ?", {"SMITH"}, true},
        {"an amount", "UPDATE cc_rows SET amount = ? WHERE id = ?", {101}, true},
        {"an empty text filled", "UPDATE cc_rows SET txt = ? WHERE id = ?", {""}, true},
    };
    for (const Case& c : cases) {
        // Puts the row back to one known state, since the cases share it and each leaves its own
        // change behind.
        db().Execute("UPDATE cc_rows SET txt = 'Smith', pic = NULL, due = NULL, amount = 100 WHERE id = ?", {id});
        rs->ReQuery();
        shell::SnapshotRecord(snapshot, *rs);
        otherUser(c.sql, c.params);
        messages.clear();
        messages.answer(vbNo);
        // The cursor still holds the old row: the check must read the row anew.
        EXPECT_EQ(shell::RecordChangedByOther(db(), snapshot, *rs), c.changed) << c.name;
        // A question appears exactly when a change is reported.
        EXPECT_EQ(messages.titles().size(), c.changed ? 1 : 0) << c.name;
    }
}

TEST_P(ChangeCheckTest, TextFilledSinceAnEmptySnapshotIsAChange)
{
    db().Execute("UPDATE cc_rows SET txt = NULL WHERE id = ?", {id});
    rs->ReQuery();
    shell::SnapshotRecord(snapshot, *rs);
    // A Null text enters the snapshot as an empty string. "Jones" therefore differs from it and
    // counts as a change, unlike a date that was Null and has been filled since.
    EXPECT_EQ(snapshot[1], QVariant(QString("")));
    otherUser("UPDATE cc_rows SET txt = ? WHERE id = ?", {"Jones"});
    messages.answer(vbNo);
    EXPECT_TRUE(shell::RecordChangedByOther(db(), snapshot, *rs));
}

// The return value tells the caller to stop: Yes gives false and the save may go on, No gives
// true.
TEST_P(ChangeCheckTest, YesOverwritesNoReloads)
{
    otherUser("UPDATE cc_rows SET txt = ? WHERE id = ?", {"Jones"});
    messages.answer(vbYes);
    EXPECT_FALSE(shell::RecordChangedByOther(db(), snapshot, *rs));
    ASSERT_EQ(messages.titles(), QStringList({"Changes Detected"}));
    EXPECT_TRUE(messages.texts().front().startsWith("The record you are trying to save has been modified by another "
                                                    "user since you began making changes.  If you save"));
    EXPECT_TRUE(messages.texts().front().contains("?\n\nNote:  It is recommended"));
    // The first call left the snapshot and the row as they were, so the same difference is found
    // and asked about again.
    messages.answer(vbNo);
    EXPECT_TRUE(shell::RecordChangedByOther(db(), snapshot, *rs));
}

TEST_P(ChangeCheckTest, TheQuestionNamesWhoChangedWhatAndDefaultsToNo)
{
    // Bo is not among the user's visible employees: his name comes from the office.
    TestAccess access;
    db().Execute("INSERT INTO users (id, Name, Logon, type, accLevel) VALUES (7, 'Bo Berg', 'bo', 0, 1)");
    // The access object is a local behind a global pointer. It is taken out again before the fatal
    // assertion below, which could leave the function early.
    shell::setRecordAccess(&access);
    otherUser("UPDATE cc_rows SET txt = ?, amount = ?, lastmodby = ? WHERE id = ?", {"Jones", 250, 7});
    messages.answer(vbNo);
    EXPECT_TRUE(shell::RecordChangedByOther(db(), snapshot, *rs));
    shell::setRecordAccess(nullptr);
    ASSERT_EQ(messages.texts().size(), 1);
    // The id 7 in lastmodby supplies the name and is not itself listed among the changed fields.
    EXPECT_TRUE(messages.texts().front().endsWith("\n\nChanged by Bo Berg: txt, amount."))
        << messages.texts().front().toStdString();
    // Enter gives the answer the message recommends.
    EXPECT_EQ(messages.styles().front() & 7, vbYesNo);
    // Both default-button bits are kept in the mask, so a style that sets more than the second
    // button's bit does not pass.
    EXPECT_EQ(messages.styles().front() & (vbDefaultButton2 | vbDefaultButton3), vbDefaultButton2);
}

// A missing row is reported as changed, so the caller does not save. There is nothing to choose,
// so one message appears and no answer is queued.
TEST_P(ChangeCheckTest, ARowDeletedMeanwhileIsNotSaved)
{
    otherUser("DELETE FROM cc_rows WHERE id = ?", {});
    EXPECT_TRUE(shell::RecordChangedByOther(db(), snapshot, *rs));
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_P(ChangeCheckTest, CheckedSaveWritesAndTakesANewSnapshot)
{
    // The row is unchanged since the snapshot, so the callback runs without a question.
    const shell::CheckedSave result = shell::SaveWithChangeCheck(db(), snapshot, *rs, [](RecSet& r) {
        r.Edit();
        r.setCols("txt", "Smythe");
        r.Update();
    });
    EXPECT_EQ(result, shell::CheckedSave::Saved);
    EXPECT_TRUE(messages.texts().isEmpty());
    // Read through second(), so the value must have been committed and not just written inside an
    // open transaction.
    EXPECT_EQ(second().scalar("SELECT txt FROM cc_rows WHERE id = ?", {id}).toString(), "Smythe");
    // The snapshot now holds this user's own write. With the old one, the next save would take
    // "Smythe" for another user's change.
    EXPECT_EQ(snapshot[1].toString(), "Smythe");
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(ChangeCheckTest, CheckedSaveRefusedKeepsTheOtherUsersRow)
{
    otherUser("UPDATE cc_rows SET txt = ? WHERE id = ?", {"Jones"});
    messages.answer(vbNo);
    bool wrote = false;
    // After a No the callback is not called at all, so there is no write that would have to be
    // undone.
    EXPECT_EQ(shell::SaveWithChangeCheck(db(), snapshot, *rs, [&](RecSet&) { wrote = true; }), shell::CheckedSave::Refused);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(second().scalar("SELECT txt FROM cc_rows WHERE id = ?", {id}).toString(), "Jones");
}

// Answers Yes, but lets another user change the row while the question is up.
class ChangeWhileAsking : public MessagePresenter {
public:
    std::function<void()> meanwhile;
    int asked = 0;
    // Member initialisers run before the constructor's body, so this holds the presenter in force
    // before the new one is installed. The destructor puts it back.
    MessagePresenter* previous = messagePresenter();
    ChangeWhileAsking() { setMessagePresenter(this); }
    ~ChangeWhileAsking() override { setMessagePresenter(previous); }
    int show(const QString&, int, const QString&) override
    {
        // The count rises on each question, but the change is made during the first one, before
        // its Yes is returned.
        if (asked++ == 0 && meanwhile)
            meanwhile();
        return vbYes;
    }
};

TEST_P(ChangeCheckTest, AChangeMadeWhileTheUserDecidesIsAskedAboutAgain)
{
    otherUser("UPDATE cc_rows SET txt = ? WHERE id = ?", {"Jones"});
    ChangeWhileAsking presenter;
    // While "Jones" is being asked about, the amount becomes 555. The check has to run again after
    // the Yes, finds the second difference and asks once more. The callback then sets txt alone,
    // so 555 stays.
    presenter.meanwhile = [&] { otherUser("UPDATE cc_rows SET amount = ? WHERE id = ?", {555}); };
    const shell::CheckedSave result = shell::SaveWithChangeCheck(db(), snapshot, *rs, [](RecSet& r) {
        r.Edit();
        r.setCols("txt", "Mine");
        r.Update();
    });
    EXPECT_EQ(result, shell::CheckedSave::Saved) << "this user's write never touched the amount";
    EXPECT_EQ(presenter.asked, 2) << "the second change is not overwritten unasked";
    EXPECT_EQ(second().scalar("SELECT txt FROM cc_rows WHERE id = ?", {id}).toString(), "Mine");
    EXPECT_EQ(second().scalar("SELECT amount FROM cc_rows WHERE id = ?", {id}).toInt(), 555)
        << "a field this user's write left alone keeps the other user's value";
}

// What the user has on screen, written whole as a record view writes it.
struct Shown {
    // The defaults equal the row each case starts from, so a field left at its default is one this
    // user did not touch.
    QString txt = "Smith";
    QVariant due;
    int amount = 100;
    // Sets the three fields whether they were edited or not. Keeping another user's value
    // therefore cannot depend on the callback leaving a column out.
    void write(RecSet& r) const
    {
        r.Edit();
        r.setCols("txt", txt);
        r.setCols("due", due);
        r.setCols("amount", amount);
        r.Update();
    }
};

TEST_P(ChangeCheckTest, YesWritesThisUsersFieldsAndKeepsTheOtherUsersOthers)
{
    // A QDateTime made with an empty time stands for midnight of that day.
    const QDateTime filled(QDate(2026, 5, 4), QTime());
    struct Case {
        const char* name;
        QString theirSql;
        QVariantList theirValues;
        Shown mine;
        shell::OthersChanges others;
        QString txt;
        QVariant due;
        int amount;
        shell::CheckedSave result;
    };
    // In the first case the other user wrote "Jones" and this user changed 100 to 300: txt still
    // equals the snapshot on this side, so "Jones" stays and 300 is written. In the second both
    // changed txt, so "Smythe" wins, while the untouched amount keeps the other user's 250. In the
    // last case Overwrite writes the row as shown, and "Smith" replaces "Jones".
    const QList<Case> cases = {
        {"different fields: both kept", "UPDATE cc_rows SET txt = ? WHERE id = ?", {"Jones"}, {"Smith", {}, 300},
         shell::OthersChanges::KeepUntouched, "Jones", {}, 300, shell::CheckedSave::SavedKeepingOthers},
        {"the same field: this user's value", "UPDATE cc_rows SET txt = ?, amount = ? WHERE id = ?", {"Jones", 2500000},
         {"Smythe", {}, 100}, shell::OthersChanges::KeepUntouched, "Smythe", {}, 250,
         shell::CheckedSave::SavedKeepingOthers},
        {"an empty date filled, asked or not", "UPDATE cc_rows SET due = ? WHERE id = ?", {filled}, {"Smythe", {}, 100},
         shell::OthersChanges::KeepUntouched, "Smythe", filled, 100, shell::CheckedSave::SavedKeepingOthers},
        {"a row written whole", "UPDATE cc_rows SET txt = ? WHERE id = ?", {"Jones"}, {"Smith", {}, 300},
         shell::OthersChanges::Overwrite, "Smith", {}, 300, shell::CheckedSave::Saved},
    };
    for (const Case& c : cases) {
        // Amounts are stored in ten-thousandths.
        db().Execute("UPDATE cc_rows SET txt = 'Smith', due = NULL, amount = 1000000 WHERE id = ?", {id});
        // Opened anew for each case, so that neither the cursor nor the snapshot carries values
        // over from the case before.
        rs = db().OpenRecordset("SELECT * FROM cc_rows WHERE id = ?", {id});
        shell::SnapshotRecord(snapshot, *rs);
        otherUser(c.theirSql, c.theirValues);
        messages.clear();
        messages.answer(vbYes);
        const shell::CheckedSave result = shell::SaveWithChangeCheck(
            db(), snapshot, *rs, [&](RecSet& r) { c.mine.write(r); }, {}, c.others);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(second().scalar("SELECT txt FROM cc_rows WHERE id = ?", {id}).toString(), c.txt) << c.name;
        EXPECT_EQ(second().scalar("SELECT due FROM cc_rows WHERE id = ?", {id}).toDateTime(), c.due.toDateTime())
            << c.name;
        // The case gives the amount in whole units while the plain query returns the stored
        // number: 250 is compared with 2500000.
        EXPECT_EQ(second().scalar("SELECT amount FROM cc_rows WHERE id = ?", {id}).toLongLong(), c.amount * 10000LL)
            << c.name;
        // The snapshot has to include the other user's kept values. Otherwise the next save would
        // ask about the same change again.
        EXPECT_EQ(snapshot[1].toString(), c.txt) << c.name << ": the next save compares with the row as stored";
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        // A filled date may be kept without a question, so the wording is checked when there was
        // one. It has to tell the user whether the other changes will be kept or overwritten.
        if (!messages.texts().isEmpty()) {
            const bool keeping = messages.texts().front().startsWith(shell::changesDetectedKeepingPrompt());
            EXPECT_EQ(keeping, c.others == shell::OthersChanges::KeepUntouched) << c.name;
        }
    }
}

TEST_P(ChangeCheckTest, TheQuestionNamesTheFieldsByTheirCaptions)
{
    // Stands in for the program's captions. An empty answer makes the question use the column's
    // own name, so txt appears as "Company" and amount as itself.
    shell::setFieldCaptionLookup([](const QString& table, const QString& column, int kind) {
        EXPECT_EQ(table, "cc_rows");
        EXPECT_EQ(kind, -1);
        if (column.compare("txt", Qt::CaseInsensitive) == 0)
            return QString("Company");
        return QString(); // no caption: the column's own name
    });
    otherUser("UPDATE cc_rows SET txt = ?, amount = ? WHERE id = ?", {"Jones", 250});
    messages.answer(vbNo);
    EXPECT_TRUE(shell::RecordChangedByOther(db(), snapshot, *rs));
    // Cleared before the fatal assertion, so that a failure here does not leave the lookup set for
    // later tests.
    shell::setFieldCaptionLookup({});
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().endsWith(": Company, amount.")) << messages.texts().front().toStdString();
}

// Another user renamed the product, or gave the contact a picture: the
// question named "upper_secname" (the copy in capitals the name search
// reads) or "HasImage", which the user knows no field by.
TEST_P(ChangeCheckTest, AColumnThatOnlyFollowsAnotherIsNamedAsThatOne)
{
    struct Case {
        const char* table;
        const char* insert;
        QVariantList values;
        const char* update;
        QVariantList changed;
        const char* ending;
    };
    // In the first case two columns change, but the copy in capitals is named as its source, so
    // the caption appears once. In the second the lookup knows no caption for HasImage, so the
    // word "Image" does not come from it.
    const QList<Case> cases = {
        {"products", "INSERT INTO products (symbol, secname, upper_secname) VALUES (?, ?, ?)", {"ACM", "Acme", "ACME"},
         "UPDATE products SET secname = ?, upper_secname = ? WHERE id = ?", {"Acme Inc", "ACME INC"},
         ": Product Title."},
        {"clients", "INSERT INTO clients (Name, HasImage) VALUES (?, ?)", {"Ann", false},
         "UPDATE clients SET HasImage = ? WHERE id = ?", {true}, ": Image."},
    };
    shell::setFieldCaptionLookup([](const QString& table, const QString& column, int) {
        return table == "products" && column.compare("secname", Qt::CaseInsensitive) == 0 ? QString("Product Title")
                                                                                          : QString();
    });
    // The loop holds a fatal assertion that may return early, and the guard clears the lookup on
    // that way out too.
    const auto restore = qScopeGuard([] { shell::setFieldCaptionLookup({}); });
    for (const Case& c : cases) {
        const qint64 key = db().insertReturningKey(c.insert, c.values);
        // Uses its own recordset and snapshot, because the fixture's belong to cc_rows.
        auto row = db().OpenRecordset(QString("SELECT * FROM %1 WHERE id = ?").arg(c.table), {key});
        shell::RecordSnapshot taken;
        shell::SnapshotRecord(taken, *row);
        second().Execute(c.update, c.changed + QVariantList{key});
        messages.clear();
        messages.answer(vbNo);
        EXPECT_TRUE(shell::RecordChangedByOther(db(), taken, *row)) << c.table;
        ASSERT_EQ(messages.texts().size(), 1) << c.table;
        // The ending starts with the colon, so it fails if another field is named before the
        // expected one.
        EXPECT_TRUE(messages.texts().front().endsWith(c.ending)) << messages.texts().front().toStdString();
    }
}

TEST_P(ChangeCheckTest, AFailedWriteRollsBack)
{
    // The callback throws after Update, so the row has already been written inside the
    // transaction. The error must reach the caller, the transaction must be closed, and "Smith"
    // must be back.
    EXPECT_THROW(shell::SaveWithChangeCheck(db(), snapshot, *rs,
                                     [](RecSet& r) {
                                         r.Edit();
                                         r.setCols("txt", "Lost");
                                         r.Update();
                                         throw DbError(DbError::Kind::Other, "disk full");
                                     }),
                 DbError);
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(second().scalar("SELECT txt FROM cc_rows WHERE id = ?", {id}).toString(), "Smith");
}

class PropertiesTest : public DbTest {
protected:
    TestAccess access;
};
TAVRELL_BOTH_ENGINES(PropertiesTest);

TEST_P(PropertiesTest, AuditRowsAndOwner)
{
    // User 5 is the one name the access object knows, and is also the current user, whose id the
    // recordset itself enters as creator and last editor.
    access.names = {{5, "Pat Adviser"}};
    db().setCurrentUserId(5);
    // No row has the id -1, so this gives an empty recordset with the table's columns, ready for
    // AddNew.
    auto rs = db().OpenRecordset("SELECT * FROM clients WHERE id = -1");
    rs->AddNew();
    rs->setCols("Name", "Ann");
    // A userid of 0 names no single user and is shown as "All Users".
    rs->setCols("userid", 0);
    rs->Update();
    // Moves onto the row just added, so that its properties are read.
    rs->MoveLast();
    const shell::RecordProperties p = shell::ReadRecordProperties(*rs, "Contact", access);
    EXPECT_EQ(p.createdBy, "Pat Adviser");
    EXPECT_EQ(p.lastModifiedBy, "Pat Adviser");
    EXPECT_EQ(p.owner, "All Users");
    // The creation time comes from the clock, so the year alone is compared.
    EXPECT_TRUE(p.created.contains(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(p.dataType, "Contact");
    EXPECT_EQ(p.internalId, QString::number(rs->newKey()));

    // An id that no visible user has gives an empty name, whereas a table without the column gives
    // "Unknown".
    db().Execute("UPDATE clients SET addedby = 77 WHERE id = ?", {rs->newKey()});
    auto again = db().OpenRecordset("SELECT * FROM clients WHERE id = ?", {rs->newKey()});
    EXPECT_EQ(shell::ReadRecordProperties(*again, "Contact", access).createdBy, "") << "a user not among the visible ones";
}

// "Created:" and "Last Modified:" ended with the machine's time zone
// ("09:00:00 UTC"), from Qt's long time, where the long time is hours,
// minutes and seconds.
TEST_P(PropertiesTest, TheAuditTimesInTheLocalesLongTimeWithoutAZone)
{
    const qint64 id = db().insertReturningKey("INSERT INTO clients (Name) VALUES (?)", {"Ann"});
    const QDateTime when(QDate(2026, 3, 4), QTime(14, 5, 9));
    db().Execute("UPDATE clients SET addedon = ?, lastedit = ? WHERE id = ?", {when, when, id});
    // A default-constructed QLocale is a copy of the current default, which the guard puts back
    // when the test ends.
    const QLocale before;
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    // The same stored time, 14:05:09, is shown as 2:05:09 PM or 14:05:09 by locale, while the date
    // part stays the same.
    const QList<std::pair<QLocale, QString>> cases = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "March 04, 2026 2:05:09 PM"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "March 04, 2026 14:05:09"},
    };
    for (const auto& [locale, expected] : cases) {
        // Set before the properties are read, because the text is formatted with the default
        // locale at that moment.
        QLocale::setDefault(locale);
        auto rs = db().OpenRecordset("SELECT * FROM clients WHERE id = ?", {id});
        const shell::RecordProperties p = shell::ReadRecordProperties(*rs, "Contact", access);
        EXPECT_EQ(p.created, expected) << locale.name().toStdString();
        EXPECT_EQ(p.lastModified, expected) << locale.name().toStdString();
    }
}

// The choices table has none of the audit columns, so the four texts read "Unknown" and the owner
// is hidden, while the internal id is still shown.
TEST_P(PropertiesTest, TableWithoutAuditColumns)
{
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('x', 'y', 1, 0)");
    auto rs = db().OpenRecordset("SELECT * FROM choices");
    const shell::RecordProperties p = shell::ReadRecordProperties(*rs, "", access);
    EXPECT_EQ(QStringList({p.created, p.createdBy, p.lastModified, p.lastModifiedBy}),
              QStringList({"Unknown", "Unknown", "Unknown", "Unknown"}));
    EXPECT_FALSE(p.showOwner);
    EXPECT_FALSE(p.showDataType);
    EXPECT_TRUE(p.showInternalId);
}

} // namespace
