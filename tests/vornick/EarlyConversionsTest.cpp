/*
 * Runs the two earliest upgrade steps on generated old databases and checks what they leave
 * behind. A test first calls office() to build a database of the wanted version, fills it through
 * old, runs a conversion on staging(), and then reads back values, schema and the list of unread
 * values. The large test of each step also takes a dump() after the first run and compares it
 * after a second, so a repeated run must change nothing. The readers of old user field values are
 * tested alone, and then through ConvertUdfValues under a foreign locale. The helpers share the
 * one office held in old, so they may be used only after office().
 */
#include "support/OldOfficeFixture.h"
#include "support/QtPrinters.h"
#include "vornick/OldUserFieldValues.h"
#include "vornick/UpgradeConversions.h"
#include "vornick/UpgradeDriver.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// The conversions 4.0 to 4.1 and 4.1 to 4.2 on generated old offices.
class EarlyConversionsTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no office is built on an
    // unusable path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Must come before staging(), column(), dump() and userField(), which all dereference old. The
    // file name is fixed, and the new fixture is built before the former one is released, so a
    // second call in one test would open the same file twice. The tests here call it once each.
    OldOfficeFixture& office(OldVersion version)
    {
        old = std::make_unique<OldOfficeFixture>(dir.filePath(QStringLiteral("old.db")), version);
        return *old;
    }
    StagingOffice& staging() { return old->staging(); }
    QVariantList column(const QString& sql) { return old->column(sql); }
    /// Every table of the copy with its columns and rows, as text.
    QStringList dump()
    {
        // One line names a table with its columns and declared types, then comes a line for each
        // row in rowid order, and last the names of the indexes. The fixed order lets two dumps be
        // compared as plain lists: a changed type, a moved row or an added index makes them
        // differ.
        QStringList lines;
        for (const TableDef& t : staging().schema().tables()) {
            QStringList columns;
            for (const ColumnDef& c : t.columns)
                columns << c.name + u' ' + StagingOffice::declaredType(c.type, c.size);
            lines << t.name + QStringLiteral(": ") + columns.join(u',');
            QSqlQuery q = staging().db().run(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(StagingOffice::quoted(t.name)), {}, true);
            while (q.next()) {
                QStringList values;
                // Null is written as a word of its own, because toString() would give the same
                // empty text for a Null and for an empty string, and a conversion that turned one
                // into the other would go unnoticed.
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
                lines << values.join(u'|');
            }
        }
        // Only the names of the indexes enter the dump, sorted so that the order of their creation
        // does not matter.
        QSqlQuery q = staging().db().run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"), {}, true);
        while (q.next())
            lines << QStringLiteral("index ") + q.value(0).toString();
        return lines;
    }
    // Registers a column as a user field of the given type. The type decides how ConvertUdfValues
    // reads the column's texts, so it must be registered before the conversion runs.
    void userField(const QString& table, const QString& column, int type)
    {
        old->insert(QStringLiteral("udfs"), {{QStringLiteral("Parent"), table}, {QStringLiteral("Col"), column},
                                             {QStringLiteral("Type"), type}});
    }

    // Declared before old, and so destroyed after it: the office is released before the directory
    // that holds its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<OldOfficeFixture> old;
};

} // namespace

TEST(OldUserFieldValues, AreReadWithTheOldProgramsConventions)
{
    // Each case carries its reader as a function pointer, so one table covers dates, times and
    // numbers. An empty key means that the reader must refuse the text rather than guess.
    struct Case {
        const char* text;
        std::optional<QString> (*read)(const QString&);
        std::optional<QString> key;
    };
    const std::optional<QString> none;
    // Dates are read month first, so 31/12/2001 is refused for its month 31 and 2/30/2001 for a
    // day that February lacks. A year of two digits lands in either century: 99 gives 1999 and 05
    // gives 2005. A date reader drops a time that follows, and a time reader drops a date in
    // front. Commas count only between groups of three digits. A text that is already a key comes
    // back unchanged, which lets a conversion run twice. The mid(3) drops three zeros, so that the
    // longer number keeps the common width.
    const Case cases[] = {
        {"3/4/2001", oldDateSortKey, QStringLiteral("2001/03/04")},
        {"12/31/99", oldDateSortKey, QStringLiteral("1999/12/31")},
        {"1/2/05", oldDateSortKey, QStringLiteral("2005/01/02")},
        {" 3/4/2001 10:15:00 PM ", oldDateSortKey, QStringLiteral("2001/03/04")},
        {"2001/03/04", oldDateSortKey, QStringLiteral("2001/03/04")},
        {"2001-3-4", oldDateSortKey, QStringLiteral("2001/03/04")},
        {"31/12/2001", oldDateSortKey, none},
        {"2/30/2001", oldDateSortKey, none},
        {"soon", oldDateSortKey, none},
        {"1:05:09 PM", oldTimeSortKey, QStringLiteral("13:05:09")},
        {"12:00:00 AM", oldTimeSortKey, QStringLiteral("00:00:00")},
        {"12:30 pm", oldTimeSortKey, QStringLiteral("12:30:00")},
        {"23:15", oldTimeSortKey, QStringLiteral("23:15:00")},
        {"07:08:09", oldTimeSortKey, QStringLiteral("07:08:09")},
        {"3/4/2001 9:00:00 AM", oldTimeSortKey, QStringLiteral("09:00:00")},
        {"13:00 PM", oldTimeSortKey, none},
        {"25:00", oldTimeSortKey, none},
        {"noon", oldTimeSortKey, none},
        {"12.5", oldNumberSortKey, QStringLiteral("00000000000000000012.500000000000")},
        {"-1,234.5", oldNumberSortKey, QStringLiteral("-00000000000000001234.500000000000")},
        {"$3", oldNumberSortKey, QStringLiteral("00000000000000000003.000000000000")},
        {"00000000000000000012.500000000000", oldNumberSortKey, QStringLiteral("00000000000000000012.500000000000")},
        {"1,5", oldNumberSortKey, none}, // a decimal comma, not fifteen
        {"1,234,567", oldNumberSortKey, QStringLiteral("00000000000000001234567.000000000000").mid(3)},
        {"12,34", oldNumberSortKey, none},
        {"twelve", oldNumberSortKey, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(QString::fromLatin1(c.text)), c.key) << c.text;
}

TEST_F(EarlyConversionsTest, UserFieldValuesBecomeSortableTextsWhateverTheMachinesLocale)
{
    // Holds the default locale in force before the test. The default belongs to the whole process,
    // so it would otherwise leak into the tests that run later.
    const QLocale previous;
    // A day-first machine with a decimal comma: 3/4/2001 is still 4 March.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    office(OldVersion::V40);
    // The five columns cover the types: 3 is read as a date, 4 as a time, 1 and 2 as numbers, the
    // latter here with a dollar sign and a grouping comma.
    userField(QStringLiteral("clntudf"), QStringLiteral("udf1"), 3);
    userField(QStringLiteral("clntudf"), QStringLiteral("udf2"), 4);
    userField(QStringLiteral("clntudf"), QStringLiteral("udf3"), 1);
    userField(QStringLiteral("clntudf"), QStringLiteral("udf4"), 2);
    userField(QStringLiteral("clntudf"), QStringLiteral("udf5"), 0); // a text field: not touched
    old->insert(QStringLiteral("clntudf"), {{QStringLiteral("id"), 7}, {QStringLiteral("udf1"), QStringLiteral("3/4/2001")},
                                            {QStringLiteral("udf2"), QStringLiteral("2:30:00 PM")},
                                            {QStringLiteral("udf3"), QStringLiteral("1.5")},
                                            {QStringLiteral("udf4"), QStringLiteral("$1,234.56")},
                                            {QStringLiteral("udf5"), QStringLiteral("3/4/2001")}});
    // Row 8 holds what must survive unconverted: a date with month 31, an empty text, a number
    // with a decimal comma, and udf4 left out and so Null.
    old->insert(QStringLiteral("clntudf"), {{QStringLiteral("id"), 8}, {QStringLiteral("udf1"), QStringLiteral("31/12/2001")},
                                            {QStringLiteral("udf2"), QStringLiteral("")},
                                            {QStringLiteral("udf3"), QStringLiteral("1,5")}});
    ConvertUdfValues(staging(), QStringLiteral("clntudf"));
    // Restored before the first ASSERT, which would leave the function on failure and skip any
    // line after it.
    QLocale::setDefault(previous);

    QSqlQuery q = staging().db().run(QStringLiteral("SELECT udf1, udf2, udf3, udf4, udf5 FROM clntudf ORDER BY id"), {}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2001/03/04"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("14:30:00"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("00000000000000000001.500000000000"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("00000000000000001234.560000000000"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("3/4/2001"));
    ASSERT_TRUE(q.next());
    // Kept as they were, and listed with table, row and column.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("31/12/2001"));
    EXPECT_EQ(q.value(1).toString(), QString());
    // A Null stays Null and does not become a formatted zero. Neither it nor the empty udf2
    // appears in the list of unread values below.
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("1,5"));
    // The list names the row by its id, 8, though it was the second one inserted, and gives the
    // columns in the order udf1, udf3.
    QStringList unread;
    for (const StagingOffice::UnreadValue& v : staging().unreadValues())
        unread << unreadValueLine(v);
    EXPECT_EQ(unread, QStringList({QStringLiteral("clntudf, row 8, column udf1: \"31/12/2001\""),
                                   QStringLiteral("clntudf, row 8, column udf3: \"1,5\"")}));
    // The joined lines must stand in the result text as one block, each on its own line and in the
    // same order.
    EXPECT_TRUE(upgradeResultText(unread).contains(unread.join(u'\n')));
}

TEST_F(EarlyConversionsTest, Convert40To41)
{
    office(OldVersion::V40);
    const auto add = [&](const char* table, QVariantMap values) { old->insert(QString::fromLatin1(table), values); };
    add("auto", {{"Title", "a"}});
    // The six contacts cover the person types: two spellings each of client and prospect, one Null
    // and one further type. Only the first two name an author in AddedBy, which shows below where
    // LastModBy gets its value.
    add("clients", {{"Name", "A"}, {"PersType", "Client"}, {"AddedBy", 3}});
    add("clients", {{"Name", "B"}, {"PersType", "Prospect"}, {"AddedBy", 4}});
    add("clients", {{"Name", "C"}, {"PersType", "prospect"}});
    add("clients", {{"Name", "D"}, {"PersType", QVariant()}});
    add("clients", {{"Name", "E"}, {"PersType", "Advisor"}});
    add("clients", {{"Name", "F"}, {"PersType", "client"}});
    add("lists", {{"ListID", 5}, {"ListName", "Mailing"}});
    // Sixty characters fill accnum exactly to the size expected after the conversion, so a
    // narrower column or a cut text would show.
    const QString wideAccount(60, u'9');
    add("files", {{"accnum", wideAccount}});
    // duration is the expected result in minutes and is not inserted. isTask is a variant so that
    // it can be Null, and a null start pointer stands for a missing start time.
    struct Activity {
        QVariant isTask;
        const char* start;
        const char* end;
        int duration;
    };
    // Only rows whose IsTask is 0 and that have both times get a computed duration; a Null IsTask
    // leaves 0, though the times lie 30 minutes apart. Minutes are counted by the boundaries
    // crossed: 09:00:59 to 09:01:00 is one second but gives 1. An end 25 hours before the start
    // gives -1500. The span to 2091 is 32,872 days or 47,335,680 minutes, too much for the column,
    // so the row gets 0 and is listed as unread.
    const Activity activities[] = {
        {0, "2001-03-04 10:00:00", "2001-03-04 11:30:00", 90},
        {0, "1899-12-30 09:00:59", "1899-12-30 09:01:00", 1}, // minute boundaries, as the old engine counted
        {1, "2001-03-04 10:00:00", "2001-03-04 11:30:00", 0}, // untimed
        {0, nullptr, "2001-03-04 11:30:00", 0},               // no start
        {QVariant(), "2001-03-04 10:00:00", "2001-03-04 10:30:00", 0},
        {0, "2001-03-04 10:00:00", "2091-03-04 10:00:00", 0}, // beyond the column: listed
        {0, "2001-03-04 10:00:00", "2001-03-03 09:00:00", -1500}, // an end before the start
    };
    for (const Activity& a : activities)
        add("reminder", {{"IsTask", a.isTask}, {"StartT", a.start ? QVariant(QString::fromLatin1(a.start)) : QVariant()},
                         {"EndT", QString::fromLatin1(a.end)}});
    struct Row {
        int ctltype;
        const char* before;
        const char* after;
    };
    // The texts have the form field:label, and the control type decides what is rewritten. Type 2
    // loses its billing words in the label while its field stays. Type 3 has the renamed ListID
    // replaced by id and gets a new label, even where the old text had none. Types 1 and 8 stay as
    // they were, though their texts would match.
    const Row report[] = {
        {2, "invoice.total:Bill Total", "invoice.total:Total"},
        {2, "invoice.total:Monthly Bill Total", "invoice.total:Total"},
        {2, "Bill Type", "Type"},
        {2, "invoice.no:Bill Number", "invoice.no:Number"},
        {2, "invoice.adj:Total Adj. No Charge", "invoice.adj:Adjusted Total"},
        {1, "invoice.total:Bill Total", "invoice.total:Bill Total"}, // a label
        {3, "lists.ListID:List", "lists.id:Internal ID #"},
        {3, "ListID", "id:Internal ID #"},
        {8, "lists.ListID:List", "lists.ListID:List"}, // a sort level
    };
    for (const Row& r : report)
        add("rptcntls", {{"ctltype", r.ctltype}, {"text", QString::fromLatin1(r.before)}, {"AddedBy", 2}});

    Convert40To41(staging(), {});
    // Taken before the checks, as the state that the second run at the end has to reproduce.
    const QStringList once = dump();

    EXPECT_EQ(column("SELECT AddedBy FROM auto"), QVariantList({0}));
    EXPECT_FALSE(column("SELECT AddedOn FROM auto")[0].isNull());
    // LastModBy takes over AddedBy where there is one, 3 and 4 here. The four contacts without an
    // author stay Null and do not get the 0 that the row in auto shows.
    EXPECT_EQ(column("SELECT LastModBy FROM clients ORDER BY rowid"),
              QVariantList({3, 4, QVariant(), QVariant(), QVariant(), QVariant()}));
    for (const char* t : {"auto", "balance", "billcode", "billsetup", "budgets", "defaddrs", "disburse", "charges",
                          "clients", "files", "funds", "history", "invoice", "lists", "price", "products", "reldocs",
                          "relpple", "reminder", "reports", "rptcntls", "split", "transaction", "users"})
        EXPECT_TRUE(staging().hasColumn(QString::fromLatin1(t), QStringLiteral("LastModBy"))) << t;
    // The column is renamed with its value 5 kept, and the old name is gone, so links to the list
    // by number still hold.
    EXPECT_EQ(column("SELECT id FROM lists"), QVariantList({5}));
    EXPECT_FALSE(staging().hasColumn(QStringLiteral("lists"), QStringLiteral("ListID")));
    EXPECT_EQ(column("SELECT count(*) FROM sqlite_master WHERE name = 'LstMem_idx'"), QVariantList({0}));
    EXPECT_EQ(staging().table(QStringLiteral("files"))->column(QStringLiteral("accnum"))->size, 60);
    EXPECT_EQ(column("SELECT accnum FROM files"), QVariantList({wideAccount}));
    EXPECT_EQ(staging().table(QStringLiteral("rptcntls"))->column(QStringLiteral("data"))->size, 255);
    // The expected durations come from the table above in insertion order, which is the rowid
    // order of the query.
    QVariantList durations;
    for (const Activity& a : activities)
        durations << a.duration;
    EXPECT_EQ(column("SELECT duration FROM reminder ORDER BY rowid"), durations);
    EXPECT_EQ(column("SELECT count(*) FROM reminder WHERE palmid IS NOT NULL"), QVariantList({0}));
    EXPECT_EQ(column("SELECT count(*) FROM clients WHERE palmid IS NOT NULL"), QVariantList({0}));
    EXPECT_EQ(column("SELECT billacc FROM files"), QVariantList({0}));
    // Client first, every other type once; the contacts keep their texts.
    EXPECT_EQ(column("SELECT \"Index\" || ' ' || Descrpn || ' ' || CAST(Map AS INTEGER) FROM choices WHERE tag = 'persontypes' "
                     "ORDER BY \"Index\""),
              QVariantList({"1 Client 0", "2 Advisor 0", "3 Prospect 0"}));
    EXPECT_EQ(column("SELECT PersType FROM clients ORDER BY rowid"),
              QVariantList({"Client", "Prospect", "prospect", QVariant(), "Advisor", "client"}));
    QVariantList texts;
    for (const Row& r : report)
        texts << QString::fromLatin1(r.after);
    EXPECT_EQ(column("SELECT text FROM rptcntls ORDER BY rowid"), texts);

    // ASSERT, because the next check takes the first element and an empty list has none.
    ASSERT_EQ(staging().unreadValues().size(), 1);
    EXPECT_EQ(unreadValueLine(staging().unreadValues()[0]),
              QStringLiteral("reminder, row 6, column duration: \"2001-03-04 10:00:00 to 2091-03-04 10:00:00\""));

    // The renamed column, the widened ones and the choices already exist now, so a step that did
    // not look first would fail or add its rows twice.
    Convert40To41(staging(), {});
    EXPECT_EQ(dump(), once);
}

TEST_F(EarlyConversionsTest, AnOfficeWhoseContactsAreAllClientsGetsOnePersonType)
{
    office(OldVersion::V40);
    old->insert(QStringLiteral("clients"), {{QStringLiteral("Name"), QStringLiteral("A")},
                                            {QStringLiteral("PersType"), QStringLiteral("Client")}});
    // The second contact has no PersType at all. It must not add an empty entry to the list.
    old->insert(QStringLiteral("clients"), {{QStringLiteral("Name"), QStringLiteral("B")}});
    Convert40To41(staging(), {});
    EXPECT_EQ(column("SELECT \"Index\" || ' ' || Descrpn FROM choices WHERE tag = 'persontypes'"),
              QVariantList({"1 Client"}));
}

TEST_F(EarlyConversionsTest, Convert41To42KeepsTheLinksAndTheFullTexts)
{
    office(OldVersion::V41);
    const auto add = [&](const char* table, QVariantMap values) { old->insert(QString::fromLatin1(table), values); };
    // The links as the old program's doubles held them.
    struct Link {
        // stored goes into the old floating point column, and kept is what the whole-number column
        // must hold afterwards.
        QVariant stored;
        QVariant kept;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Plain rounding
    // would give 3 and -3 for the first and last, and the link would point to another row. Null
    // stays Null instead of becoming 0.
    const Link links[] = {{7.0, 7}, {123456.0, 123456}, {QVariant(), QVariant()}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.4, 0}};
    // Every link goes into all six columns of files and into buyid, so one expected list serves
    // for all seven.
    for (const Link& l : links) {
        add("files", {{"cash_fund", l.stored}, {"debt_fund", l.stored}, {"index1", l.stored}, {"index2", l.stored},
                      {"index3", l.stored}, {"index4", l.stored}});
        add("transaction", {{"buyid", l.stored}, {"bsQuant", 1.0}});
    }
    add("choices", {{"tag", "persontypes"}, {"Descrpn", "Client"}, {"index", 1}, {"Map", 12.0}});
    add("choices", {{"tag", "persontypes"}, {"Descrpn", "Prospect"}, {"index", 2}, {"Map", 0.0}});
    // Longer than the columns of 4.1, and than their sizes of 4.2.
    const QString name(120, u'n');
    const QString first(70, u'f');
    const QString description(300, u'd');
    const QString symbol(25, u's');
    add("clients", {{"Name", name}, {"FirstNme", first}, {"Dear", name}});
    add("charges", {{"descrip", description}});
    add("billcode", {{"Descrpn", description}});
    add("products", {{"symbol", symbol}, {"cusip", symbol}});
    add("listflds", {{"index", 3}, {"FldName", "a"}});
    add("listflds", {{"index", 4}, {"FldName", "b"}});
    // Inserted without an id. The conversion has to number them 1 and 2 in this order.
    add("udfs", {{"Parent", "clntudf"}, {"Col", "udf1"}});
    add("udfs", {{"Parent", "clntudf"}, {"Col", "udf2"}});

    Convert41To42(staging(), {});
    const QStringList once = dump();

    QVariantList kept;
    for (const Link& l : links)
        kept << l.kept;
    // The type is checked besides the values, because QVariant compares numbers by value: a column
    // left floating would still match 7 with 7.0.
    for (const char* c : {"cash_fund", "debt_fund", "index1", "index2", "index3", "index4"}) {
        EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM files ORDER BY rowid").arg(QLatin1String(c))), kept) << c;
        EXPECT_EQ(staging().table(QStringLiteral("files"))->column(QString::fromLatin1(c))->type, ColumnType::Long) << c;
    }
    EXPECT_EQ(column("SELECT buyid FROM trans ORDER BY rowid"), kept);
    // The table is renamed to trans, not copied. The old name is an SQL keyword and would need
    // quoting in each query.
    EXPECT_FALSE(staging().hasTable(QStringLiteral("transaction")));
    EXPECT_EQ(staging().table(QStringLiteral("trans"))->column(QStringLiteral("buyid"))->type, ColumnType::Long);
    EXPECT_EQ(column("SELECT Map FROM choices ORDER BY rowid"), QVariantList({12, 0}));
    EXPECT_EQ(staging().table(QStringLiteral("choices"))->column(QStringLiteral("map"))->type, ColumnType::Long);
    // In SQL a concatenation with a Null is Null, so this one comparison also shows that none of
    // the three texts was lost.
    EXPECT_EQ(column("SELECT Name || '|' || FirstNme || '|' || Dear FROM clients"),
              QVariantList({name + u'|' + first + u'|' + name}));
    EXPECT_EQ(column("SELECT descrip FROM charges"), QVariantList({description}));
    EXPECT_EQ(column("SELECT Descrpn FROM billcode"), QVariantList({description}));
    EXPECT_EQ(staging().table(QStringLiteral("charges"))->column(QStringLiteral("descrip"))->type, ColumnType::Memo);
    // The declared size is 80 while the stored name has 120 characters. SQLite does not enforce a
    // declared length, so the conversion can set the new size without cutting the text.
    EXPECT_EQ(staging().table(QStringLiteral("clients"))->column(QStringLiteral("Name"))->size, 80);
    EXPECT_EQ(column("SELECT symbol || cusip FROM products"), QVariantList({symbol + symbol}));
    for (const char* t : {"modeling", "rts", "reflib"})
        EXPECT_TRUE(staging().hasColumn(QString::fromLatin1(t), QStringLiteral("id"))) << t;
    EXPECT_EQ(staging().table(QStringLiteral("reflib"))->key, QStringLiteral("id"));
    for (const char* t : {"autostep", "balance", "billsetup", "busdev", "choices", "extaccess", "flags", "listflds",
                          "listmmbr", "message", "modeling", "options", "rts", "sysinfo", "udfs"})
        EXPECT_EQ(staging().table(QString::fromLatin1(t))->key, QStringLiteral("id")) << t;
    // The ids follow the order of insertion, starting at 1.
    EXPECT_EQ(column("SELECT id || ' ' || Col FROM udfs ORDER BY id"), QVariantList({"1 udf1", "2 udf2"}));
    EXPECT_EQ(column("SELECT idx FROM choices ORDER BY id"), QVariantList({1, 2}));
    EXPECT_EQ(column("SELECT idx FROM listflds ORDER BY id"), QVariantList({3, 4}));
    EXPECT_FALSE(staging().hasColumn(QStringLiteral("choices"), QStringLiteral("index")));
    EXPECT_FALSE(staging().hasColumn(QStringLiteral("listflds"), QStringLiteral("index")));
    // The numbered columns are sampled by a low and a high number of each series.
    for (const char* c : {"range1", "range6", "percent1", "percent7", "cycle", "household", "discount"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("billsetup"), QString::fromLatin1(c))) << c;
    for (const char* c : {"OpSym", "Value", "Binding"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("listflds"), QString::fromLatin1(c))) << c;
    for (const char* c : {"WhatIfFont", "CurrentPriceFont", "NonStreetFont", "PortfolioParams"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("reports"), QString::fromLatin1(c))) << c;

    // The links are whole numbers by now and the tables have their keys, so the second run must
    // neither round nor number anything anew.
    Convert41To42(staging(), {});
    EXPECT_EQ(dump(), once);
}

TEST_F(EarlyConversionsTest, EachStepIsToldInTheProgressText)
{
    office(OldVersion::V40);
    QStringList said;
    // Collects the texts and ignores both counters. It returns true on each call.
    const UpgradeProgress progress = [&](const QString& text, qint64, qint64) {
        said << text;
        return true;
    };
    // Both steps run on the same office, the second on the 4.1 state that the first one left.
    Convert40To41(staging(), progress);
    Convert41To42(staging(), progress);
    EXPECT_TRUE(said.contains(QStringLiteral("Converting 4.0 to 4.1: person types...")));
    EXPECT_TRUE(said.contains(QStringLiteral("Converting 4.1 to 4.2: keys, udfs...")));
    // Each text has to match as a whole. The closing text must come twice for the two conversions,
    // so neither may leave it out while the other says it once.
    EXPECT_EQ(said.count(QStringLiteral("Finishing...")), 2);
}
