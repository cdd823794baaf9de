/*
 * Runs the contact, commitment, billing account and project importers against a database and
 * checks both the rows they store and the status lines they report. A test's CSV text becomes
 * records in ImportFileReader, a FieldMap built for one import mode ties the header to target
 * columns, and ImportDriver::ImportRecords feeds the records in batches to the writer under test.
 * The observer ties test and run together: its status callback collects the report, and its
 * progress callback, called as batches finish, is where tests delete rows, add codes, cancel or
 * throw while the import is under way. Several tests repeat one file with another batch size,
 * locale or set of rights and expect a stated difference or none. Contacts seeded for matching
 * must be stored before the run starts, and loops that reuse the database clear the rows of the
 * previous case first.
 */
#include "exchange/BillingAccountImport.h"
#include "exchange/CommitmentImport.h"
#include "exchange/ContactImport.h"
#include "exchange/ContactsExport.h"
#include "exchange/ImportDriver.h"
#include "exchange/ImportFile.h"
#include "exchange/ImportTargets.h"
#include "exchange/ProjectImport.h"

#include "billing/BillingBalances.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/SortKey.h"
#include "foundation/SqlDialect.h"
#include "foundation/SqliteRows.h"
#include "shell/CodeListEdits.h"
#include "support/DbFixture.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tavrell;
using namespace tavrell::exchange;

namespace {

// Tests that need a contact this user cannot see give it owner 9, which lies outside the {3, 7}
// that options() makes visible.
constexpr int importer = 3;   // the importing user, who sees employees 3 and 7

// Two user fields on each contact value table: a date and a text.
UserFieldSource testUserFields()
{
    // The source is asked by table name, and "udf1" stands for a different field in each of the
    // three tables, so a user field is identified by table and column together.
    return [](const QString& table) -> QList<ImportUserField> {
        if (table == QLatin1String("clntudf"))
            return {{QStringLiteral("udf1"), QStringLiteral("Birthday"), FieldType::Date},
                    {QStringLiteral("udf2"), QStringLiteral("Hobby"), FieldType::Text}};
        // Net Worth sits in the second value table, so a file with Birthday and Net Worth writes
        // user fields of one contact to two tables.
        if (table == QLatin1String("clntudf2"))
            return {{QStringLiteral("udf1"), QStringLiteral("Net Worth"), FieldType::Number}};
        if (table == QLatin1String("projudf"))
            return {{QStringLiteral("udf1"), QStringLiteral("Budget"), FieldType::Number}};
        // A table not named above has no user fields, so a heading cannot map to one there.
        return {};
    };
}

} // namespace

// The parameter is the database engine, read through GetParam() or db().engine(). Expectations
// differ by engine where a second connection changes data during a run, which happens only on
// PostgreSQL, and where indexes or temporary storage are inspected, which is done mostly on
// SQLite.
class ImportersTest : public test::DbTest {
protected:
    // With `createNew` true every accepted record adds a contact, even under a name already
    // stored. With false a record updates the single visible contact of its name, and adds a new
    // one when there is none or more than one.
    ImportOptions options(bool createNew = true)
    {
        ImportOptions o;
        o.createNewContact = createNew;
        o.ownerId = importer;
        // Matching by name looks only at contacts of these owners; one of another owner with the
        // same name is neither updated nor counted among the matches.
        o.visibility = Visibility::owners({3, 7});
        // Address use 1 means the office address is the one in use on new contacts. HAddress holds
        // whichever address is in use, so Office Address lands in HAddress and Home Address in
        // OAddress. A matched contact keeps its own address use instead.
        o.defaults.addressUse = 1;
        return o;
    }
    /// Imports `csv` in `mode` through the driver; the status lines.
    QStringList run(ImportExportMode mode, const QString& csv, ImportRecordWriter& writer, int batch = 200)
    {
        const ImportFileContent content = ImportFileReader::parse(csv, FieldSeparator::Comma);
        // A malformed test file is reported here, as a reading problem, and not later as a
        // puzzling difference in the imported rows.
        EXPECT_TRUE(content.problems.isEmpty());
        // The map depends on the mode as well as on the header, so a writer must be given the mode
        // it is made for.
        const FieldMap map(content.header, ImportTargets(testUserFields()), mode);
        QStringList lines;
        ImportObserver observer;
        observer.status = [&](const QString& l) { lines.append(l); };
        // The default of 200 puts the short files of these tests into a single batch. Tests about
        // what passes from one batch to the next give a smaller number.
        ImportDriver::ImportRecords(db(), content.records, map, writer, observer, batch);
        return lines;
    }
    /// Imports `csv` in `mode` in batches of `batch`; once `after` records
    /// are written, `elsewhere` runs on a connection of another workstation.
    /// Only on a server: an office file keeps its write lock for the whole
    /// import. The status lines.
    QStringList runBesideAnotherWorkstation(ImportExportMode mode, const QString& csv, ImportRecordWriter& writer,
                                            int batch, int after, const std::function<void(DBase&)>& elsewhere,
                                            ImportResult* result = nullptr)
    {
        const ImportFileContent content = ImportFileReader::parse(csv, FieldSeparator::Comma);
        const FieldMap map(content.header, ImportTargets(testUserFields()), mode);
        QStringList lines;
        ImportObserver observer;
        observer.status = [&](const QString& l) { lines.append(l); };
        // The callback receives the number of records done so far, counted at the end of a batch.
        observer.progress = [&](int done, int) {
            // `after` has to be a count reached at the end of a batch, or `elsewhere` does not run
            // at all. With batches of 2 the counts are 2, 4 and so on, so 2 puts the change
            // between the first and the second batch.
            if (done == after && GetParam() == Engine::PostgreSQL) {
                // A DBase of its own opens a second connection with the same settings, so what
                // `elsewhere` writes is not part of the import's transaction, just as with another
                // user. It is closed again when this block ends.
                DBase other;
                EXPECT_TRUE(other.DBInit(settings()));
                elsewhere(other);
            }
            // True lets the run go on; false would cancel it.
            return true;
        };
        const ImportResult r = ImportDriver::ImportRecords(db(), content.records, map, writer, observer, batch);
        // Callers that only look at the status lines pass no pointer.
        if (result)
            *result = r;
        return lines;
    }
    // Imports contacts with the options above in one batch. An empty `rights` refuses nothing;
    // tests of refusals pass a function that answers false for the right to be missing.
    QStringList contacts(bool createNew, const QString& csv, RightCheck rights = {})
    {
        ImportOptions o = options(createNew);
        o.hasRight = std::move(rights);
        // The options must be complete before the writer is made, since it is constructed from
        // them and they are not touched again.
        ContactImporter writer(o);
        return run(ImportExportMode::ImportContacts, csv, writer);
    }
    // Stores a contact directly, without the importer, and returns its id. The last word of the
    // name becomes the surname, so "John Smith" gives "Smith". No rows are added to the user-field
    // tables, and Phone1 is set to 7 as a mark that an update must leave alone.
    int addContact(int owner, const QString& name, int addrUse = 0)
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO clients (Name, Surname, userid, Addr_Use, PersType, Phone1) VALUES (?, ?, ?, ?, 'Client', 7)"),
            {name, name.section(u' ', -1), owner, addrUse}));
    }
    // A Null, an empty text and a missing row all come back as an empty string. Where the
    // difference matters the tests query the value themselves and ask isNull(). The column is put
    // into the statement as text because a name cannot be bound as a parameter.
    QString column(int id, const QString& col)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM clients WHERE id = ?").arg(col), {id}).toString();
    }
    // Sorted by id, so that the contact of an earlier record comes before that of a later one and
    // ann[0] and ann[1] can be told apart.
    QList<int> idsNamed(const QString& name)
    {
        QList<int> out;
        db().readRows(QStringLiteral("SELECT id FROM clients WHERE Name = ? ORDER BY id"), {name}, [&](QSqlQuery& q) {
            while (q.next())
                out.append(q.value(0).toInt());
        });
        return out;
    }
    // Reads any single whole number, an id or a link as well as a count. No row and Null both give
    // 0.
    int count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }
    // The definitions of the indexes of the contact tables, by name, and
    // the planner's statistics of them.
    QStringList contactIndexes()
    {
        // Both queries sort by name, so two snapshots can be compared as plain lists: a dropped,
        // added or redefined index makes them differ.
        QStringList out;
        const QString sql = db().engine() == Engine::SQLite
                                ? QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                                 "AND tbl_name IN ('clients', 'clntudf', 'clntudf2') ORDER BY name")
                                : QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                                 "AND tablename IN ('clients', 'clntudf', 'clntudf2') ORDER BY indexname");
        db().readRows(sql, {}, [&](QSqlQuery& q) {
            while (q.next())
                out.append(q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString());
        });
        // SQLite creates sqlite_stat1 only when ANALYZE runs, and selecting from it before that is
        // an error, so its presence is checked first. Without ANALYZE, and on PostgreSQL, the
        // snapshot holds definitions alone.
        if (db().engine() == Engine::SQLite && count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")))
            db().readRows(QStringLiteral("SELECT tbl, idx, stat FROM sqlite_stat1 WHERE tbl = 'clients' ORDER BY idx"), {},
                          [&](QSqlQuery& q) {
                              while (q.next())
                                  out.append(q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString());
                          });
        return out;
    }
    // Whether every index holds what its table holds.
    bool indexesWhole()
    {
        // The check below is SQLite's own. Elsewhere the answer is true without looking, so
        // callers can expect it on either engine.
        if (db().engine() != Engine::SQLite)
            return true;
        // integrity_check gives the single row "ok" when tables and indexes agree, and otherwise
        // rows describing what does not, so reading the first row is enough.
        return db().scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
    }
    // A file of `count` people named "Person <n>", the third of them with
    // `bad` in the name when given (a value the database refuses).
    static QString people(int count, const QString& bad = {})
    {
        QString csv = QStringLiteral("Full Name,Home City,Birthday\n");
        // `bad` is joined to the third name without a space and so becomes part of its last word.
        // The number is the last word of the other names, which gives "Person 5" the surname "5"
        // that a later test searches for.
        for (int i = 1; i <= count; ++i)
            csv += QStringLiteral("Person %1%2,Springfield,0%3152001\n").arg(i).arg(i == 3 ? bad : QString()).arg(1 + i % 9);
        return csv;
    }
    // Imports `csv` of contacts in batches of two; `progress` sees each batch.
    ImportResult importPeople(const QString& csv, const std::function<bool(int)>& progress = {})
    {
        // The content has to outlive the run, since the records are passed on from it while the
        // map was built from its header.
        const ImportFileContent content = ImportFileReader::parse(csv, FieldSeparator::Comma);
        const FieldMap map(content.header, ImportTargets(testUserFields()), ImportExportMode::ImportContacts);
        // options() asks for a new contact from every record, so the number stored follows
        // directly from the number of records accepted.
        ContactImporter writer(options());
        ImportObserver observer;
        // Without a `progress` function the run goes on to the end. With one, its answer decides:
        // false cancels the import.
        observer.progress = [&](int done, int) { return !progress || progress(done); };
        // With batches of two, a file of six people reports 2, 4 and 6 done, which is what the
        // tests count on when they cancel or fail at 4.
        return ImportDriver::ImportRecords(db(), content.records, map, writer, observer, 2);
    }
};

// Follows three records through a whole contact import: the splitting of the full name, the
// placing of addresses, the adding of person types and the storing of user fields, first for a
// full record and then for two nearly empty ones with the same name.
TEST_P(ImportersTest, NewContactsTakeTheirPartsAddressesTypesAndUserFields)
{
    // The same day is given once as digits, month first (12312003), and once in the locale's short
    // form. The latter is quoted in the file because a locale may put a comma in its dates.
    const QString regional = QLocale().toString(QDate(2003, 12, 31), QLocale::ShortFormat);
    const QStringList lines = contacts(true, QStringLiteral(
        "Salutation,Full Name,Home Address,Office Address,Other Address,Person Type,Birthday,Hobby,Net Worth,Email\n"
        "Dear Jo,Mr. Joseph Q Public Jr.,1 Home Rd,2 Office Pl,3 Other Way,Golfer,12312003,Chess,12.5,jo@x.org\n"
        "Hi,Ann Lee,,,,golfer,\"%1\",,abc,\n"
        "Hi,Ann Lee,,,,Unspecified,,,,\n").arg(regional));
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1.  Importing Mr. Joseph Q Public Jr. "));
    // "abc" is no number for Net Worth. The contact is added all the same, and the warning turns
    // its whole line into capitals, the name included.
    EXPECT_EQ(lines[1], QStringLiteral("2.  IMPORTING ANN LEE  WARNING: INVALID NUMBER NET WORTH"));
    const int jo = idsNamed(QStringLiteral("Mr. Joseph Q Public Jr.")).value(0);
    ASSERT_GT(jo, 0);
    struct Expect {
        const char* column;
        const char* value;
    };
    // The full name is split into title, first name, surname and suffix, while the Salutation
    // column goes to "dear" and not to "Salute". The owner and the address use come from the
    // options, not from the file.
    const Expect expected[] = {
        {"Salute", "Mr."}, {"FirstNme", "Joseph"}, {"Surname", "Public"}, {"Suffix", "Jr."},
        {"dear", "Dear Jo"},                              // the salutation kept though it comes first
        {"HAddress", "2 Office Pl"}, {"OAddress", "1 Home Rd"}, {"TAddress", "3 Other Way"},   // office in use
        {"PersType", "Golfer"}, {"Addr_Use", "1"}, {"Phone4", "5"}, {"userid", "3"}, {"Email", "jo@x.org"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(column(jo, QString::fromLatin1(e.column)), QString::fromLatin1(e.value)) << e.column;
    const QList<int> ann = idsNamed(QStringLiteral("Ann Lee"));
    ASSERT_EQ(ann.size(), 2) << "a new contact for every record";
    EXPECT_EQ(column(ann[0], QStringLiteral("PersType")), QStringLiteral("golfer")) << "the type as the record spells it";
    EXPECT_EQ(column(ann[1], QStringLiteral("PersType")), QStringLiteral("Unspecified"));
    QStringList types;
    db().readRows(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = 'persontypes'"), {}, [&](QSqlQuery& q) {
        while (q.next())
            types.append(q.value(0).toString());
    });
    // QStringList::count compares with case here, so the two spellings are counted apart. Both
    // were new to the list and each was added once.
    EXPECT_EQ(types.count(QStringLiteral("Golfer")), 1) << types.join(u'|').toStdString();
    EXPECT_EQ(types.count(QStringLiteral("golfer")), 1) << "a type differing in case is a type of its own";
    // "Unspecified" is stored on the contact but is not added to the list of person types.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE Descrpn = 'Unspecified'")), 0);
    // Reads one user field of one contact. The table and column are put in as text, as in
    // column().
    const auto udf = [&](const char* table, const char* col, int id) {
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(col), QLatin1String(table)), {id}).toString();
    };
    // User fields hold sort keys and not the text of the file, so two ways of writing one date
    // must end in equal strings.
    EXPECT_EQ(udf("clntudf", "udf1", jo), udf("clntudf", "udf1", ann[0])) << "digits and the regional form store one key";
    EXPECT_FALSE(udf("clntudf", "udf1", jo).isEmpty());
    EXPECT_EQ(udf("clntudf", "udf2", jo), QStringLiteral("Chess"));
    // The last record has no user-field values at all, yet its contact gets its row in the value
    // table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clntudf2 WHERE id = ?"), {ann[1]}), 1)
        << "both value rows even with nothing in them";
}

// A number user field holds what its sortable key can: a value the numeric
// test passes but no key holds ("nan", "inf", more than twenty whole digits)
// is refused as any other bad number.
TEST_P(ImportersTest, ANumberUserFieldRefusesWhatItsKeyCannotHold)
{
    struct Case {
        const char* value;
        bool good;
    };
    // A 1 followed by 99 zeros, a hundred whole digits, far beyond the longest number a key can
    // take.
    const QString hundredDigits = u'1' + QString(99, u'0');
    // The limit lies between two neighbouring cases: a 1 with twenty zeros has 21 whole digits and
    // is refused, while twenty nines are accepted. An exponent is fine as long as the value fits,
    // so 1e5 passes and 1e300 does not.
    const Case cases[] = {{"nan", false}, {"inf", false}, {"-inf", false}, {"1e300", false},
                          {"100000000000000000000", false}, {"99999999999999999999", true}, {"1e5", true}, {"-12.5", true}};
    QString csv = QStringLiteral("Full Name,Net Worth\n");
    for (const Case& c : cases)
        csv += QStringLiteral("Worth %1,%1\n").arg(QLatin1String(c.value));
    csv += QStringLiteral("Worth wide,%1\n").arg(hundredDigits);
    const QStringList lines = contacts(true, csv);
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1) << lines.join(u'\n').toStdString();
    // An inner join: a contact without a row in the value table would give an empty string here,
    // which differs from the key of zero and so fails the comparisons below.
    const auto key = [&](const QString& name) {
        return db().scalar(QStringLiteral("SELECT u.udf1 FROM clntudf2 u JOIN clients c ON c.id = u.id WHERE c.Name = ?"),
                           {name}).toString();
    };
    // A refused number is stored as the key of zero. The warning in the status line is therefore
    // the only trace that the file held something else.
    const QString zero = ToSortKey(QStringLiteral("0"), FieldType::Number);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString name = QStringLiteral("Worth ") + QLatin1String(cases[i].value);
        // The warning must close the line and be in capitals, so a line with anything after it
        // does not count as warned.
        const bool warned = lines[i].endsWith(QStringLiteral(" WARNING: INVALID NUMBER NET WORTH"));
        EXPECT_EQ(warned, !cases[i].good) << lines[i].toStdString();
        // The expected key is made from the parsed decimal value and under the C locale, so that
        // the regional settings of the machine do not decide what "-12.5" means.
        if (cases[i].good)
            EXPECT_EQ(key(name), ToSortKey(QVariant::fromValue(*DecimalNumber::parse(QLatin1String(cases[i].value),
                                                                                      QLocale::c())),
                                           FieldType::Number))
                << cases[i].value;
        else
            EXPECT_EQ(key(name), zero) << cases[i].value;
    }
    // The wide number is the ninth record, after the eight cases. The name in capitals shows that
    // this line carries a warning too.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("%1.  IMPORTING WORTH WIDE").arg(std::size(cases) + 1)))
        << lines.last().toStdString();
    EXPECT_EQ(key(QStringLiteral("Worth wide")), zero) << "a hundred digits are no key";
}

// A record stores and says the same whether it comes alone, after records
// of other shapes in its batch, or in a batch of its own: nothing of one
// record's work is carried to the next. Null stays apart from empty.
TEST_P(ImportersTest, ARecordStoresTheSameWhateverCameBeforeItInItsBatch)
{
    // Two visible contacts share this name, one for each visible owner. The record for Pat Twin
    // thus has no single match and must add a third contact and say so.
    addContact(3, QStringLiteral("Pat Twin"));
    addContact(7, QStringLiteral("Pat Twin"));
    // Each record leaves empty something that an earlier one filled, such as the salutation, the
    // person type or a user field. A value wrongly kept from one record to the next would show up
    // in a later row.
    const QString csv = QStringLiteral(
        "Salutation,Full Name,Home Address,Office Phone,Person Type,Birthday,Hobby,Net Worth\n"
        "Dear Jo,Mr. Joseph Q Public Jr.,1 Home Rd,555-1000,Golfer,12312003,Chess,12.5\n"
        ",Pat Twin,,,,,,abc\n"
        ",Solo,,,,notadate,,\n"
        ",Dr.  Ann   Lee,2 Elm St,,,,,\n"
        ",Bo,,,golfer,,Go,7\n"
        ",Cher,,,,,,\n");
    // Rows with a higher id were added by a run. This separates them from the two seeded contacts,
    // both in the query and in the deletion after each round.
    const int before = count(QStringLiteral("SELECT MAX(id) FROM clients"));
    // Gives the rows a run added, in id order, as one text per contact. Each contact is joined to
    // its two user-field rows, and a left join keeps a contact whose value row is missing, so such
    // a loss appears as a difference and not as a missing line.
    const auto stored = [&] {
        QStringList rows;
        const QStringList columns = {"Name", "Salute", "FirstNme", "Middle", "Surname", "Suffix", "dear", "HAddress",
                                     "OAddress", "POffice", "PersType", "Addr_Use", "Phone1", "userid"};
        QStringList selected;
        for (const QString& c : columns)
            selected << QStringLiteral("c.") + c;
        db().readRows(QStringLiteral("SELECT %1, u.udf1, u.udf2, v.udf1 FROM clients c LEFT JOIN clntudf u ON u.id = c.id "
                                     "LEFT JOIN clntudf2 v ON v.id = c.id WHERE c.id > ? ORDER BY c.id")
                          .arg(selected.join(u',')),
                      {before}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              QStringList row;
                              // Null is written as <null> and a value in brackets, so an empty
                              // string appears as [] and the two cannot be mistaken for each
                              // other.
                              for (int c = 0; c < q.record().count(); ++c)
                                  row << (q.value(c).isNull() ? QStringLiteral("<null>") : u'[' + q.value(c).toString() + u']');
                              rows << row.join(u'|');
                          }
                      });
        return rows;
    };
    QStringList lines[3];
    QStringList rows[3];
    // The first round takes the whole file as one batch and is the standard. The others write the
    // records alone and then in pairs, and must give the same rows and lines.
    const int batches[] = {1000, 1, 2};
    for (int b = 0; b < 3; ++b) {
        // A fresh writer for each round, so that nothing remembered from an earlier round can
        // influence this one.
        ContactImporter writer(options(false));
        lines[b] = run(ImportExportMode::ImportContacts, csv, writer, batches[b]);
        rows[b] = stored();
        // The added contacts must go before the next round. With matching on, "Solo" or "Cher"
        // would otherwise be found and updated, and the lines would read differently. The seeded
        // contacts stay, because the Pat Twin record needs them.
        for (const char* table : {"clntudf", "clntudf2", "clients"})
            db().Execute(QStringLiteral("DELETE FROM %1 WHERE id > ?").arg(QLatin1String(table)), {before});
    }
    ASSERT_EQ(rows[0].size(), 6) << rows[0].join(u'\n').toStdString();
    EXPECT_EQ(lines[0].size(), 6) << lines[0].join(u'\n').toStdString();
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], lines[0]);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[1].value(i), rows[0][i]) << "alone, record " << i + 1;
        EXPECT_EQ(rows[2].value(i), rows[0][i]) << "in twos, record " << i + 1;
    }
    // What the first record brought is not carried to the others.
    EXPECT_EQ(rows[0][5], QStringLiteral("[Cher]|<null>|[Cher]|<null>|<null>|<null>|<null>|<null>|<null>|<null>|"
                                         "[Prospect]|[1]|[0]|[3]|<null>|<null>|<null>"))
        << rows[0][5].toStdString();
    // The note about several matches belongs to the second record alone; the third must not repeat
    // it.
    EXPECT_TRUE(lines[0][1].contains(QStringLiteral("2 contacts are named so"))) << lines[0][1].toStdString();
    EXPECT_FALSE(lines[0][2].contains(QStringLiteral("contacts are named so"))) << lines[0][2].toStdString();
}

// One file meets the outcomes of a search by name: a single match, several matches, a contact the
// user cannot see, and no match for a name with an apostrophe. Only the first updates a stored
// contact.
TEST_P(ImportersTest, MatchingByNameAmongTheVisibleContacts)
{
    // This contact has home in use (0), unlike the office (1) that options() sets for new
    // contacts, so the checks below can tell which of the two the import followed.
    const int smith = addContact(3, QStringLiteral("John Smith"), 0);
    const int twinA = addContact(3, QStringLiteral("Pat Twin"));
    const int twinB = addContact(7, QStringLiteral("Pat Twin"));
    // Owner 9 is not among the visible owners. The record of this name must add a contact and
    // leave this one untouched.
    const int hidden = addContact(9, QStringLiteral("Hid Den"));
    struct Case {
        const char* name;
        const char* line;
        const char* expected;
    };
    // The capitals in the first name and the apostrophe in the last are deliberate: the first must
    // still match "John Smith", and the last must not disturb a statement that uses the name.
    const QStringList lines = contacts(false, QStringLiteral(
        "Full Name,Home Address,Office Phone\n"
        "JOHN SMITH,9 Elm St,555-1000\n"
        "Pat Twin,,\n"
        "Hid Den,,\n"
        "O'Brien,,\n"));
    // The cases stand in the order of the records, as the loop pairs case i with status line i.
    const Case cases[] = {
        {"one match without regard to case is updated, its name rebuilt from the record's", "1.  Updating JOHN SMITH ", nullptr},
        {"several matches: a new one, and said", "2.  Importing Pat Twin  (2 contacts are named so: a new one was added.)", nullptr},
        {"another owner's contact is left alone", "3.  Importing Hid Den ", nullptr},
        {"an apostrophe is a name like any other", "4.  Importing O'Brien ", nullptr},
    };
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i], QString::fromLatin1(cases[i].line)) << cases[i].name;
    // Home is in use here, so Home Address goes to HAddress. On a new contact with the office in
    // use the same column of the file would go to OAddress.
    EXPECT_EQ(column(smith, QStringLiteral("HAddress")), QStringLiteral("9 Elm St")) << "home is in use on this contact";
    EXPECT_EQ(column(smith, QStringLiteral("POffice")), QStringLiteral("555-1000"));
    // The default address use applies to new contacts only. Changing it here would give the stored
    // addresses another meaning.
    EXPECT_EQ(column(smith, QStringLiteral("Addr_Use")), QStringLiteral("0"));
    // The 7 was set by addContact; an update must not replace it with the value a new contact
    // gets.
    EXPECT_EQ(column(smith, QStringLiteral("Phone1")), QStringLiteral("7")) << "a matched contact keeps its phone boxes";
    EXPECT_EQ(column(smith, QStringLiteral("PersType")), QStringLiteral("Client"));
    EXPECT_EQ(idsNamed(QStringLiteral("Pat Twin")).size(), 3);
    // addContact does not fill lastmodby, so the importer's number there would show that one of
    // the twins had been updated.
    EXPECT_NE(column(twinA, QStringLiteral("lastmodby")), QString::number(importer));
    EXPECT_NE(column(twinB, QStringLiteral("lastmodby")), QString::number(importer));
    // The hidden contact and the newly added one.
    EXPECT_EQ(idsNamed(QStringLiteral("Hid Den")).size(), 2);
    EXPECT_NE(column(hidden, QStringLiteral("lastmodby")), QString::number(importer));
}

// A contact matched by name may disappear before its record is written. The update must notice
// that its row is gone and refuse the record by name, and not report success or put user-field
// rows under an id that no longer exists.
TEST_P(ImportersTest, AMatchedContactDeletedOnAnotherWorkstationDuringTheImportIsRefusedByName)
{
    const int smith = addContact(3, QStringLiteral("John Smith"));
    ContactImporter writer(options(false));
    ImportResult result;
    // With batches of two, the first two records are written before the deletion, and John Smith
    // comes alone in the second batch.
    const QStringList lines = runBesideAnotherWorkstation(
        ImportExportMode::ImportContacts,
        QStringLiteral("Full Name,Home Address\nAnn One,1 Oak St\nBo Two,2 Oak St\nJohn Smith,9 Elm St\n"), writer, 2, 2,
        [&](DBase& other) { other.Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {smith}); }, &result);

    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(idsNamed(QStringLiteral("Ann One")).size(), 1);
    EXPECT_EQ(idsNamed(QStringLiteral("Bo Two")).size(), 1);
    // Only on PostgreSQL does the other connection delete anything. On SQLite the contact is still
    // there and its record is an ordinary update.
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_EQ(lines[2], QStringLiteral("3.  UNABLE TO IMPORT/UPDATE RECORD.  ")
                                + QStringLiteral("John Smith has been deleted by another user.").toUpper());
        // A refused record is not counted, so two of the three remain.
        EXPECT_EQ(result.imported, 2);
        // The user-field tables are checked as well as the contact, since rows written there by
        // the refused update would belong to nobody.
        for (const char* table : {"clients", "clntudf", "clntudf2"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?").arg(QLatin1String(table)), {smith}), 0)
                << table;
    } else {
        EXPECT_EQ(lines[2], QStringLiteral("3.  Updating John Smith "));
        EXPECT_EQ(column(smith, QStringLiteral("HAddress")), QStringLiteral("9 Elm St"));
    }
}

// With "Create New Contact Even if Name is Found" cleared, a file that
// names a new contact twice adds it once and its later record updates it,
// whether the two records stand in one batch or in two. In one batch each
// record was matched before the batch was written: both were added.
TEST_P(ImportersTest, ALaterRecordFindsTheContactAnEarlierOneAddsInItsBatch)
{
    // With 200 both records of the name are in one batch, so the second must find a contact that
    // is still to be written. With 1 the first is written before the second is read.
    const struct {
        const char* batchName;
        int batch;   // records per batch
    } cases[] = {{"One", 200}, {"Two", 1}};
    for (const auto& [batchName, batch] : cases) {
        SCOPED_TRACE(batchName);
        // The round's name is part of the contact's name, so the second round does not find the
        // contact left behind by the first.
        const QString name = QStringLiteral("Zed ") + QString::fromLatin1(batchName);
        const QString csv = QStringLiteral("Full Name,Email,Company,Hobby\n"
                                           "%1,first@x.com,First Co,Golf\n"
                                           "Ann Once%2,ann@x.com,,\n"
                                           "%1,second@x.com,Second Co,Chess\n")
                                .arg(name, QString::fromLatin1(batchName));
        ContactImporter writer(options(false));
        const QStringList lines = run(ImportExportMode::ImportContacts, csv, writer, batch);
        const QList<int> ids = idsNamed(name);
        ASSERT_EQ(ids.size(), 1) << lines.join(u'\n').toStdString();
        // The later record wins in the contact's own columns and in its user fields alike.
        EXPECT_EQ(column(ids.first(), QStringLiteral("EMail")), QStringLiteral("second@x.com"));
        EXPECT_EQ(column(ids.first(), QStringLiteral("Field1")), QStringLiteral("Second Co"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT udf2 FROM clntudf WHERE id = ?"), {ids.first()}).toString(),
                  QStringLiteral("Chess"));
        // The second record must change the user-field row of the first and not add another beside
        // it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clntudf WHERE id = ?"), {ids.first()}), 1);
        EXPECT_EQ(lines.value(2), QStringLiteral("3.  Updating %1 ").arg(name));
    }
}

// A contact matched by its name when the run began and deleted while the
// file is imported (by another workstation) is not "updated": the record is
// refused in words and leaves no user-field rows of the contact behind.
TEST_P(ImportersTest, AContactDeletedWhileTheFileIsImportedIsRefusedNotUpdated)
{
    // Seeded before the import, so the name is matched to an id that is gone by the time the
    // second record is written.
    const int pat = addContact(3, QStringLiteral("Pat Known"));
    const ImportFileContent content = ImportFileReader::parse(
        QStringLiteral("Full Name,Hobby\nNew One,Golf\nPat Known,Chess\nNew Two,Tennis\n"), FieldSeparator::Comma);
    const FieldMap map(content.header, ImportTargets(testUserFields()), ImportExportMode::ImportContacts);
    ContactImporter writer(options(false));
    QStringList lines;
    ImportObserver observer;
    observer.status = [&](const QString& l) { lines.append(l); };
    // Batches of one make `done` equal to 1 just after the first record. The deletion uses the
    // import's own connection, so unlike the two-workstation test this one takes the same path on
    // both engines.
    observer.progress = [&](int done, int) {
        if (done == 1)
            db().Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {pat});
        return true;
    };
    const ImportResult result = ImportDriver::ImportRecords(db(), content.records, map, writer, observer, 1);
    // The refusal concerns the second record alone: the numbering goes on and the third record is
    // imported.
    EXPECT_EQ(lines, (QStringList{"1.  Importing New One ",
                                  "2.  UNABLE TO IMPORT/UPDATE RECORD.  PAT KNOWN HAS BEEN DELETED BY ANOTHER USER.",
                                  "3.  Importing New Two "}));
    EXPECT_EQ(result.imported, 2);
    // A contact refused this way must not gain user-field rows; the Hobby of the refused record
    // has to vanish with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clntudf WHERE id = ?"), {pat}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clntudf2 WHERE id = ?"), {pat}), 0);
    EXPECT_EQ(idsNamed(QStringLiteral("New Two")).size(), 1);
}

TEST_P(ImportersTest, AMatchedContactWithoutAStoredAddressUseHasHomeInUse)
{
    // A Null address use reads as home, as the contact view and the export read it.
    const int nulled = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO clients (Name, Surname, userid, Addr_Use) VALUES ('Nell Null', 'Null', 3, NULL)"), {}));
    // With home taken as in use, Home Address goes to HAddress and Office Address to OAddress.
    // Were the default of new contacts (1) applied instead, the two would change places.
    const QStringList lines = contacts(false, QStringLiteral("Full Name,Home Address,Office Address\n"
                                                             "Nell Null,1 Home Rd,2 Office Pl\n"));
    EXPECT_EQ(lines, QStringList{"1.  Updating Nell Null "});
    EXPECT_EQ(column(nulled, QStringLiteral("HAddress")), QStringLiteral("1 Home Rd"));
    EXPECT_EQ(column(nulled, QStringLiteral("OAddress")), QStringLiteral("2 Office Pl"));
    // Asked of the value itself, since column() would show Null and an empty text alike.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Addr_Use FROM clients WHERE id = ?"), {nulled}).isNull())
        << "the import never writes the address use";
}

// A single letter at the start of a full name must be read as a first name. Were it taken for a
// title, it would go to Salute and leave the first name wrong.
TEST_P(ImportersTest, OneLetterFirstNamesAreNotTakenForTitles)
{
    const QStringList lines = contacts(true, QStringLiteral("Full Name\nA One\nB Two\nC Three\nD Four\nE Five\n"));
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    const std::pair<const char*, const char*> names[] = {{"A", "One"}, {"B", "Two"}, {"C", "Three"}, {"D", "Four"}, {"E", "Five"}};
    // One query checks the split and the whole name together. COALESCE accepts both Null and an
    // empty text as no title.
    for (const auto& [first, last] : names)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE FirstNme = ? AND Surname = ? AND Name = ? "
                                       "AND COALESCE(Salute, '') = ''"),
                        {QString::fromLatin1(first), QString::fromLatin1(last), QStringLiteral("%1 %2").arg(first, last)}),
                  1)
            << first << " " << last;
}

// A batch that added a new person type and was then refused took the
// type's code row with it: its records written again one by one add the
// type again, and the batches after them find it stored.
TEST_P(ImportersTest, ANewPersonTypeOfARefusedBatchIsStoredOnceByItsRecordsWrittenAlone)
{
    // A zero character inside a text makes the database refuse the value, which is how these tests
    // bring about a failure while writing, beyond what the importer checks by itself.
    const QString nul(QChar(0));
    ContactImporter writer(options());
    // Batches of two put Ann One and Bo Two together. Bo's city makes the database refuse the
    // batch, and with it goes the Golfer code that Ann's record had added. Written alone, Ann must
    // add the code anew, and the second batch must use it and not add another.
    const QStringList lines = run(ImportExportMode::ImportContacts,
                                  QStringLiteral("Full Name,Home City,Person Type\n"
                                                 "Ann One,Here,Golfer\nBo Two,Th%1ere,Golfer\n"
                                                 "Cy Three,Here,Golfer\nDi Four,Here,Golfer\n").arg(nul),
                                  writer, 2);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    // Only the start is compared, because the reason that follows comes from the database and
    // differs by engine.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2.  UNABLE TO IMPORT/UPDATE RECORD."))) << lines[1].toStdString();
    EXPECT_TRUE(idsNamed(QStringLiteral("Bo Two")).isEmpty());
    for (const char* name : {"Ann One", "Cy Three", "Di Four"}) {
        const QList<int> ids = idsNamed(QString::fromLatin1(name));
        ASSERT_EQ(ids.size(), 1) << name;
        EXPECT_EQ(column(ids[0], QStringLiteral("PersType")), QStringLiteral("Golfer")) << name;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Golfer'")), 1);
    // No other code exists under this tag either, so neither try left a second row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes'")), 1);
}

TEST_P(ImportersTest, APersonTypeAddedOnAnotherWorkstationDuringTheImportKeepsItsCode)
{
    ContactImporter writer(options());
    ImportResult result;
    // Receives the index given to the new type on the other connection. It stays 0 on SQLite,
    // where the function is not run, and is therefore used only in the PostgreSQL check at the
    // end.
    int added = 0;
    // The code-list editor of the other workstation adds a type between two batches.
    const QStringList lines = runBesideAnotherWorkstation(
        ImportExportMode::ImportContacts,
        QStringLiteral("Full Name,Home City,Person Type\nAnn One,Here,\nBo Two,Here,\nCy Three,Here,Widow\n"
                       "Di Four,Here,Widow\n"),
        writer, 2, 2,
        [&](DBase& other) { added = shell::AddChoice(other, QStringLiteral("persontypes"), 1, QStringLiteral("Trustee")); },
        &result);

    // The first batch has no person types and the second brings Widow, a type that is new after
    // Trustee was added elsewhere. A clash between the two codes would appear here as refused
    // records.
    EXPECT_TRUE(result.refused.isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(result.imported, 4);
    for (const char* name : {"Cy Three", "Di Four"}) {
        const QList<int> ids = idsNamed(QString::fromLatin1(name));
        ASSERT_EQ(ids.size(), 1) << name;
        EXPECT_EQ(column(ids[0], QStringLiteral("PersType")), QStringLiteral("Widow")) << name;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Widow'")), 1);
    // As many different indexes as rows means no two types share one. The import must therefore
    // take its index from the list as it is when the type is added, not as it was when the run
    // began.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT idx) FROM choices WHERE tag = 'persontypes'")),
              count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes'")));
    if (GetParam() == Engine::PostgreSQL) {
        // The type added elsewhere keeps the index it was given; the import did not move it to
        // make room for its own.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Trustee' "
                                       "AND idx = ") + QString::number(added)),
                  1);
    }
}

TEST_P(ImportersTest, AContactTheUserMayNotAddIsRefusedAlone)
{
    // Right 16: "Create/Delete Non-Clients".
    const QStringList lines = contacts(true, QStringLiteral("Full Name,Person Type\nAl One,Prospect\nBea Two,Client\n"),
                                       [](Right right) { return right != Right::CreateDeleteNonClients; });
    // One line for each record: the refused contact is reported and does not stop the next,
    // although both stand in one batch.
    ASSERT_EQ(lines.size(), 2);
    // Only the beginning is checked here; the reason after it is left open.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1.  UNABLE TO IMPORT/UPDATE RECORD."))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("2.  Importing Bea Two "));
    EXPECT_TRUE(idsNamed(QStringLiteral("Al One")).isEmpty());
    EXPECT_EQ(idsNamed(QStringLiteral("Bea Two")).size(), 1);
}

// An opening amount becomes a row of its own, an invoice or a funds entry, and its sign selects
// the row's type while the stored amount is positive. The account's stored balances must agree
// with what those rows add up to.
TEST_P(ImportersTest, BillingAccountsWithTheirOpeningRows)
{
    struct Case {
        const char* key;
        const char* name;
        const char* opening;
        const char* retainer;
        int invoiceType;     // -1: no invoice row
        const char* total;
        int fundsType;       // -1: no funds row
        const char* amount;
    };
    // An opening of 1500 gives an invoice row of type 10, and -200 one of type 5 with a total of
    // 200. A retainer of 500 gives a funds row of type 5, and -25 one of type 2. Zero, an empty
    // field and text that is no number give no row at all.
    const Case cases[] = {
        {"open", "opening balance", "1500", "", 10, "1500", -1, ""},
        {"both", "both", "10.50", "500", 10, "10.5", 5, "500"},
        {"negbal", "negative balance as a credit", "-200", "0", 5, "200", -1, ""},
        {"negret", "negative retainer as a withdrawal", "", "-25", -1, "", 2, "25"},
        {"zero", "zero and text add nothing", "0", "abc", -1, "", -1, ""},
    };
    QString csv = QStringLiteral("Full Name,Billing Account Name/#,Opening Balance,Opening Retainer Balance\n");
    for (const Case& c : cases)
        csv += QStringLiteral("Client %1,BA-%1,%2,%3\n").arg(QLatin1String(c.key), QLatin1String(c.opening),
                                                              QLatin1String(c.retainer));
    BillingAccountImporter writer(options());
    const QStringList lines = run(ImportExportMode::ImportBillingAccounts, csv, writer);
    // An accepted record reports two lines, the contact first and then its account, indented. The
    // first account is therefore at index 1.
    EXPECT_EQ(lines.value(1), QStringLiteral("     Importing Billing Account - BA-open ")) << lines.join(u'\n').toStdString();
    for (const Case& c : cases) {
        const QString number = QStringLiteral("BA-") + QLatin1String(c.key);
        // In the files table, intype 3 marks a billing account and 1 a project, so the number is
        // looked up among accounts only.
        const int account = db().scalar(QStringLiteral("SELECT id FROM files WHERE intype = 3 AND accnum = ?"), {number}).toInt();
        ASSERT_GT(account, 0) << c.name;
        // Without a row the result is an invalid QVariant, which the next check turns into the -1
        // used in the table of cases.
        const QVariant type = db().scalar(QStringLiteral("SELECT type FROM invoice WHERE accid = ?"), {account});
        EXPECT_EQ(type.isValid() ? type.toInt() : -1, c.invoiceType) << c.name;
        if (c.invoiceType >= 0) {
            // The total is stored as a raw whole number. Both sides are compared as Currency, so
            // "10.50" in the file and "10.5" here count as the same amount.
            EXPECT_EQ(Currency::fromRaw(db().scalar(QStringLiteral("SELECT Total FROM invoice WHERE accid = ?"), {account}).toLongLong()),
                      *Currency::parse(QString::fromLatin1(c.total))) << c.name;
        }
        const QVariant funds = db().scalar(QStringLiteral("SELECT type FROM funds WHERE accid = ?"), {account});
        EXPECT_EQ(funds.isValid() ? funds.toInt() : -1, c.fundsType) << c.name;
        const auto stored = [&](const char* col) {
            return Currency::fromRaw(db().scalar(QStringLiteral("SELECT %1 FROM files WHERE id = ?").arg(QLatin1String(col)),
                                                 {account}).toLongLong());
        };
        // Read before RecomputeBalances is called, so that these are the figures the importer
        // stored, whatever that call does to the account.
        const Currency balance = stored("balance");
        const Currency retainer = stored("fundsbal");
        // Covers only the recomputing of this one account and ends with the loop's round.
        DBase::Transaction tx(db());
        const billing::AccountBalances rows = billing::RecomputeBalances(db(), account);
        EXPECT_EQ(balance, rows.receivable) << c.name << ": the balance follows the rows";
        EXPECT_EQ(retainer, rows.retainer) << c.name;
        // Adding two truth values gives the number of rows expected: 2 for the account with both
        // amounts, 1 with a single amount and 0 for "zero". An opening row of the wrong kind or a
        // doubled one would change the sum.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM invoice WHERE accid = ? AND theText = 'Transfer In'"), {account}).toInt()
                      + db().scalar(QStringLiteral("SELECT COUNT(*) FROM funds WHERE accid = ? AND theText = 'Transfer In'"), {account}).toInt(),
                  (c.invoiceType >= 0) + (c.fundsType >= 0)) << c.name;
    }
}

TEST_P(ImportersTest, BillingAccountsNeedTheRightToCreateThem)
{
    // The billing view adds an account only with "Create/Delete Billing
    // Accounts"; an import without it writes nothing, its contacts included.
    struct Case {
        const char* name;
        Right lacking;    // Right(-1): every right held
        bool imported;
    };
    const Case cases[] = {
        {"every right", Right(-1), true},
        {"no billing right", Right::BillingAccounts, false},
        {"no right to create billing accounts", Right::CreateDeleteBillingAccounts, false},
    };
    // The cases share one database, and the counts below cover whole tables, so each case starts
    // by removing the rows of the one before.
    for (const Case& c : cases) {
        db().Execute(QStringLiteral("DELETE FROM invoice"));
        db().Execute(QStringLiteral("DELETE FROM files WHERE intype = 3"));
        db().Execute(QStringLiteral("DELETE FROM clients WHERE Name = 'Rights Client'"));
        ImportOptions o = options();
        // Answers yes to every right but the one the case lacks. It refers to `c`, which is valid
        // as long as the writer lives, within this round.
        o.hasRight = [&](Right right) { return right != c.lacking; };
        BillingAccountImporter writer(o);
        const QStringList lines = run(ImportExportMode::ImportBillingAccounts,
                                      QStringLiteral("Full Name,Billing Account Name/#,Opening Balance\n"
                                                     "Rights Client,BA-R,100\n"),
                                      writer);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE intype = 3 AND accnum = 'BA-R'")), c.imported ? 1 : 0)
            << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoice")), c.imported ? 1 : 0) << c.name;
        // The contact is part of the same record: where the account may not be added, the contact
        // must not be left behind alone.
        EXPECT_EQ(idsNamed(QStringLiteral("Rights Client")).isEmpty(), !c.imported) << c.name;
        if (!c.imported) {
            // A refused record has one line only, numbered, with no second line for the account.
            EXPECT_EQ(lines.value(0), QStringLiteral("1.  UNABLE TO IMPORT/UPDATE RECORD.  YOU DO NOT HAVE THE RIGHT TO ADD "
                                                     "BILLING ACCOUNTS."))
                << c.name << ": " << lines.join(u'\n').toStdString();
        }
    }
}

TEST_P(ImportersTest, OpeningAmountsReadAsTheRegionalSettingsWriteThem)
{
    // A decimal comma is no thousands separator: under settings with a
    // decimal point "250,75" is no amount at all, not 25,075.
    struct Case {
        const char* name;
        QLocale locale;
        const char* opening;
        const char* retainer;
        const char* balance;       // stored
        const char* retained;
        const char* line;          // the account's status line
    };
    // "1.234,50" is 1234.5 under German settings and no amount under American ones, where it gives
    // a warning and a balance of 0. "99.95" is taken with its decimal point even under German
    // settings, and "$100.00" with its currency sign. A negative retainer of -50 gives a negative
    // balance of funds.
    const Case cases[] = {
        {"decimal comma under a decimal point", QLocale(QLocale::English, QLocale::UnitedStates), "1.234,50", "250,75", "0",
         "0", "     IMPORTING BILLING ACCOUNT - BA-1  WARNING: INVALID NUMBER OPENING BALANCE WARNING: INVALID NUMBER OPENING "
              "RETAINER BALANCE"},
        {"grouped amounts under a decimal point", QLocale(QLocale::English, QLocale::UnitedStates), "1,234.50", "$100.00",
         "1234.5", "100", "     Importing Billing Account - BA-1 "},
        {"decimal comma under a decimal comma", QLocale(QLocale::German, QLocale::Germany), "1.234,50", "250,75", "1234.5",
         "250.75", "     Importing Billing Account - BA-1 "},
        {"a decimal point under a decimal comma", QLocale(QLocale::German, QLocale::Germany), "99.95", "-50", "99.95", "-50",
         "     Importing Billing Account - BA-1 "},
    };
    for (const Case& c : cases) {
        // The number BA-1 is used in every case, and the query below finds the account by that
        // number, so the previous one has to go.
        db().Execute(QStringLiteral("DELETE FROM files WHERE intype = 3"));
        // The amounts are quoted because some contain a comma, which is also the separator of the
        // file.
        const QString csv = QStringLiteral("Full Name,Billing Account Name/#,Opening Balance,Opening Retainer Balance\n"
                                           "Client One,BA-1,\"%1\",\"%2\"\n")
                                .arg(QLatin1String(c.opening), QLatin1String(c.retainer));
        // The locale is handed to the checks explicitly, so the outcome does not depend on the
        // settings of the machine running the test.
        BillingAccountImporter writer(options(), ValueChecks(c.locale));
        const QStringList lines = run(ImportExportMode::ImportBillingAccounts, csv, writer);
        // Index 1 is the account's line, after the contact's. Both warnings are gathered on this
        // one line, in capitals.
        EXPECT_EQ(lines.value(1), QLatin1String(c.line)) << c.name;
        const auto stored = [&](const char* col) {
            return Currency::fromRaw(
                db().scalar(QStringLiteral("SELECT %1 FROM files WHERE intype = 3 AND accnum = 'BA-1'").arg(QLatin1String(col)))
                    .toLongLong());
        };
        EXPECT_EQ(stored("balance"), *Currency::parse(QLatin1String(c.balance))) << c.name;
        EXPECT_EQ(stored("fundsbal"), *Currency::parse(QLatin1String(c.retained))) << c.name;
    }
}

TEST_P(ImportersTest, AValueCutToItsColumnEndsAtAWholeCharacterAndTheCutIsListed)
{
    // Surname holds 50 characters: 49 letters and an emoji are 51 as the
    // program counts them, so the emoji goes, whole.
    const QString letters = QString(49, u'x');
    // One character to the reader, but two code units in a QString, so 49 letters and this make
    // 51. A cut after 50 units would leave half of the pair.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The second record ends in an "e" followed by a combining accent, again 51 units. Cutting
    // after 50 would keep the "e" and lose its accent, so the two must go together and both
    // records end with the same 49 letters.
    const QStringList lines = contacts(true, QStringLiteral("First Name,Last Name\nAnn,%1%2\n").arg(letters, smile)
                                                 + QStringLiteral("Bo,%1e\u0301\n").arg(letters));
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    // The warning names the heading as the file has it. The whole line is in capitals, hence the
    // toUpper() on the expected text.
    EXPECT_EQ(lines[0], (QStringLiteral("1.  Importing Ann ") + letters + QStringLiteral("  Warning: Truncated Field Last Name")).toUpper());
    EXPECT_EQ(lines[1], (QStringLiteral("2.  Importing Bo ") + letters + QStringLiteral("  Warning: Truncated Field Last Name")).toUpper());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE Surname = ?"), {letters}), 2);

    // The same cut where the full name's split gives the surname.
    const QStringList split = contacts(true, QStringLiteral("Full Name\nCy %1%2\n").arg(letters, smile));
    ASSERT_EQ(split.size(), 1);
    // The surname was too long, but the file has no such column, so the warning names Full Name,
    // where the text came from.
    EXPECT_EQ(split[0], (QStringLiteral("1.  Importing Cy ") + letters + QStringLiteral("  Warning: Truncated Field Full Name")).toUpper());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE FirstNme = 'Cy' AND Surname = ?"), {letters}), 1);
}

// The contact of the second record could be stored, and only its account's title is refused. The
// two stand or fall together, while the good records on either side, in the same batch of up to
// ten, are kept.
TEST_P(ImportersTest, ARecordTheDatabaseRefusesLeavesNeitherItsContactNorItsAccount)
{
    BillingAccountImporter writer(options());
    const QString nul(QChar(0));
    const QStringList lines = run(ImportExportMode::ImportBillingAccounts,
                                  QStringLiteral("Full Name,Billing Account Name/#,Billing Account Title\n"
                                                 "Good One,G1,Fine\nBad One,B1,Bro%1ken\nGood Two,G2,Fine\n").arg(nul),
                                  writer, 10);
    EXPECT_EQ(idsNamed(QStringLiteral("Bad One")).size(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE accnum = 'B1'")), 0);
    EXPECT_EQ(idsNamed(QStringLiteral("Good One")).size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE intype = 3")), 2);
    // A refused record must have one line only. Had the contact's line already been reported
    // before the account failed, two lines would begin with this number.
    const QStringList refused = lines.filter(QRegularExpression(QStringLiteral("^2\\.")));
    ASSERT_EQ(refused.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(refused.first().startsWith(QStringLiteral("2.  UNABLE TO IMPORT/UPDATE RECORD.  "))) << refused.first().toStdString();
    // Text that equals its own capitals has no small letters left, whatever words the database
    // used.
    EXPECT_EQ(refused.first(), refused.first().toUpper()) << "the database's reason in capitals too";
}

// Four records show the rule: an unknown contact or project gives a warning and a commitment
// without that link, whereas a bad date or a missing description gives no commitment at all.
TEST_P(ImportersTest, CommitmentsWithTheirLinksOrTheirRefusals)
{
    const int ann = addContact(3, QStringLiteral("Ann Lee"));
    addContact(9, QStringLiteral("Hid Den"));
    const int project = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, ownerid) VALUES (1, 'P-1', ?)"), {ann}));
    // A billing account, not a project (intype 3). The second record names it in the Project
    // column, where it must not be found.
    db().Execute(QStringLiteral("INSERT INTO files (intype, accnum, ownerid) VALUES (3, 'BA-1', ?)"), {ann});
    CommitmentImporter writer(options());
    const QLocale locale;
    // The third date is the 30th of February, so the digits are well formed but the day does not
    // exist. "ann lee" in small letters must find Ann Lee.
    const QStringList lines = run(ImportExportMode::ImportSchedule, QStringLiteral(
        "Date,Start Time,End Time,Description,Contact,Project\n"
        "12312026,9:30,10:00,Review,ann lee,P-1\n"
        "\"%1\",,,To do,Hid Den,BA-1\n"
        "02302026,,,Bad date,,\n"
        "\"%2\",,,,,\n").arg(locale.toString(QDate(2026, 12, 30), QLocale::ShortFormat),
                             locale.toString(QDate(2026, 12, 29), QLocale::ShortFormat)),
        writer);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1.  Importing ") + locale.toString(QDate(2026, 12, 31), QLocale::ShortFormat) + u' ');
    // Unlike the lines of a contact import, this one is not put into capitals as a whole, and the
    // names stay as the file has them.
    EXPECT_EQ(lines[1], QStringLiteral("2.  Importing ") + locale.toString(QDate(2026, 12, 30), QLocale::ShortFormat)
                            + QStringLiteral("  WARNING: CONTACT NAME Hid Den NOT FOUND. WARNING: Project BA-1 NOT FOUND."));
    EXPECT_EQ(lines[2], QStringLiteral("3.  ERROR: INVALID DATE, NOT CREATED."));
    EXPECT_EQ(lines[3], QStringLiteral("4.  ERROR: NO DESCRIPTION, NOT CREATED."));
    struct Row {
        int client, accid;
        bool task;
        QString start;
    };
    QList<Row> rows;
    // The accepted records lie on the 31st and the 30th, so the latest date first gives them in
    // the order of the file.
    db().readRows(QStringLiteral("SELECT client_id, accid, IsTask, StartT, userid, Type, Priority FROM reminder ORDER BY StartD DESC"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          // The engines need not store truth values and times in the same form, so
                          // both are converted back before they are compared.
                          rows.append({q.value(0).toInt(), q.value(1).toInt(),
                                       SqlDialect::fromStorage(q.value(2), ColumnType::Boolean).toBool(),
                                       SqlDialect::fromStorage(q.value(3), ColumnType::Date).toDateTime().time().toString()});
                          EXPECT_EQ(q.value(4).toInt(), importer);
                          EXPECT_EQ(q.value(5).toInt(), 8);
                          EXPECT_EQ(q.value(6).toInt(), 3);
                      }
                  });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].client, ann);
    EXPECT_EQ(rows[0].accid, project);
    EXPECT_FALSE(rows[0].task);
    EXPECT_EQ(rows[0].start, QStringLiteral("09:30:00"));
    // An unresolved contact reads as 0. The commitment is kept although Hid Den belongs to an
    // owner the user cannot see.
    EXPECT_EQ(rows[1].client, 0);
    EXPECT_TRUE(rows[1].task) << "an empty start time makes a to-do";
}

// A contact or project read when the run began and deleted while the file is
// imported (by another workstation) is not found: the office deletes a
// contact's and a project's commitments with it, so none may link to it.
TEST_P(ImportersTest, ACommitmentForAContactOrProjectDeletedDuringTheRunIsNotLinkedToIt)
{
    // Ann is deleted during the run and Bob is not; he shows that the search still works
    // afterwards. The project belongs to Bob, so it disappears only through its own deletion.
    const int ann = addContact(3, QStringLiteral("Ann Lee"));
    const int bob = addContact(3, QStringLiteral("Bob Stays"));
    const int project = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, ownerid) VALUES (1, 'P-1', ?)"), {bob}));
    const ImportFileContent content = ImportFileReader::parse(QStringLiteral(
        "Date,Description,Contact,Project\n"
        "12312026,First,Ann Lee,P-1\n"
        "12312026,Second,Ann Lee,P-1\n"
        "12312026,Third,Bob Stays,\n"), FieldSeparator::Comma);
    const FieldMap map(content.header, ImportTargets(testUserFields()), ImportExportMode::ImportSchedule);
    CommitmentImporter writer(options());
    QStringList lines;
    ImportObserver observer;
    observer.status = [&](const QString& l) { lines.append(l); };
    // With batches of one the deletion falls between the first and the second record, which name
    // the same contact and project. The first is linked to both and the second must be linked to
    // neither.
    observer.progress = [&](int done, int) {
        if (done == 1) {
            db().Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {ann});
            db().Execute(QStringLiteral("DELETE FROM files WHERE id = ?"), {project});
        }
        return true;
    };
    ImportDriver::ImportRecords(db(), content.records, map, writer, observer, 1);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    // The line starts with a date in the regional form, so only its end is compared.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  WARNING: CONTACT NAME Ann Lee NOT FOUND. WARNING: Project P-1 NOT FOUND.")))
        << lines[1].toStdString();
    // Gives the links of the commitments with this text as "contact/project", with 0 for no link.
    // A commitment stored twice would give two pairs and fail the comparison.
    const auto links = [&](const char* text) {
        QString out;
        db().readRows(QStringLiteral("SELECT client_id, accid FROM reminder WHERE theText = ?"), {QLatin1String(text)},
                      [&](QSqlQuery& q) {
                          while (q.next())
                              out += QStringLiteral("%1/%2 ").arg(q.value(0).toInt()).arg(q.value(1).toInt());
                      });
        return out.trimmed();
    };
    EXPECT_EQ(links("First"), QStringLiteral("%1/%2").arg(ann).arg(project)) << "written before the deletion";
    EXPECT_EQ(links("Second"), QStringLiteral("0/0"));
    EXPECT_EQ(links("Third"), QStringLiteral("%1/0").arg(bob)) << "a contact still there is still found";
}

// Here the deletion comes from a second connection and so only happens on PostgreSQL. On SQLite
// the same file must link both commitments as usual.
TEST_P(ImportersTest, ACommitmentsContactOrProjectDeletedOnAnotherWorkstationDuringTheImportIsNotLinked)
{
    const int ann = addContact(3, QStringLiteral("Ann Lee"));
    const int bo = addContact(3, QStringLiteral("Bo Two"));
    const int project = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, ownerid) VALUES (1, 'P-1', ?)"), {ann}));
    CommitmentImporter writer(options());
    const QStringList lines = runBesideAnotherWorkstation(
        ImportExportMode::ImportSchedule,
        QStringLiteral("Date,Description,Contact,Project\n12302026,First,Ann Lee,\n12312026,Second,Bo Two,P-1\n"), writer,
        1, 1, [&](DBase& other) {
            other.Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {bo});
            other.Execute(QStringLiteral("DELETE FROM files WHERE id = ?"), {project});
        });

    const bool gone = GetParam() == Engine::PostgreSQL;
    // The line ends in a single space, and the first warning begins with another, which together
    // make the two spaces seen in the full text.
    const QString second = QStringLiteral("2.  Importing ") + QLocale().toString(QDate(2026, 12, 31), QLocale::ShortFormat)
                           + u' ';
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1], gone ? second + QStringLiteral(" WARNING: CONTACT NAME Bo Two NOT FOUND. WARNING: Project P-1 NOT FOUND.")
                             : second);
    // Ann was not deleted, so her commitment keeps its link whatever happened to Bo.
    EXPECT_EQ(count(QStringLiteral("SELECT client_id FROM reminder WHERE theText = 'First'")), ann);
    EXPECT_EQ(count(QStringLiteral("SELECT client_id FROM reminder WHERE theText = 'Second'")), gone ? 0 : bo);
    EXPECT_EQ(count(QStringLiteral("SELECT accid FROM reminder WHERE theText = 'Second'")), gone ? 0 : project);
}

// The activity editor refuses a commitment whose end is not after its start ("Start time must be before end
// time."): an imported one keeps its start and is told without the end, which opening it would refuse.
TEST_P(ImportersTest, ACommitmentEndingBeforeItStartsIsImportedWithoutItsEnd)
{
    CommitmentImporter writer(options());
    const QLocale locale;
    // Three relations of end to start: earlier, equal and later. Equal counts as not after the
    // start, so 9:00 to 9:00 loses its end as well.
    const QStringList lines = run(ImportExportMode::ImportSchedule, QStringLiteral(
        "Date,Start Time,End Time,Description\n"
        "12312026,14:30,9:00,Backwards\n"
        "12302026,9:00,9:00,No length\n"
        "12292026,9:00,10:15,Ordinary\n"), writer);
    // The time in the warning is the end time as the file writes it, "9:00", while the stored
    // start is shown below as "09:00".
    const QString warning = QStringLiteral("  WARNING: END TIME %1 IS NOT AFTER THE START TIME, LEFT OUT.");
    EXPECT_EQ(lines, (QStringList{
        QStringLiteral("1.  Importing ") + locale.toString(QDate(2026, 12, 31), QLocale::ShortFormat) + warning.arg("9:00"),
        QStringLiteral("2.  Importing ") + locale.toString(QDate(2026, 12, 30), QLocale::ShortFormat) + warning.arg("9:00"),
        QStringLiteral("3.  Importing ") + locale.toString(QDate(2026, 12, 29), QLocale::ShortFormat) + u' '}));
    QStringList stored;
    // A missing end converts to an invalid time, whose text is empty, so nothing follows the dash
    // for the first two commitments.
    db().readRows(QStringLiteral("SELECT theText, StartT, EndT FROM reminder ORDER BY StartD DESC"), {}, [&](QSqlQuery& q) {
        while (q.next())
            stored.append(q.value(0).toString() + u' '
                          + SqlDialect::fromStorage(q.value(1), ColumnType::Date).toDateTime().time().toString(u"HH:mm")
                          + u'-' + SqlDialect::fromStorage(q.value(2), ColumnType::Date).toDateTime().time().toString(u"HH:mm"));
    });
    EXPECT_EQ(stored, (QStringList{"Backwards 14:30-", "No length 09:00-", "Ordinary 09:00-10:15"}));
}

// A file read by a caller other than the wizard may lack the date or the description column; neither may make a
// commitment without a date (which no plan or planner shows) or without a text.
TEST_P(ImportersTest, ACommitmentFileWithoutADateOrDescriptionColumnAddsNoRow)
{
    // The second file lacks both columns and is refused for its date, which shows that the date is
    // checked before the description.
    const struct {
        const char* csv;
        const char* line;
    } cases[] = {
        {"Description,Start Time\nCall back,9:30\n", "1.  ERROR: INVALID DATE, NOT CREATED."},
        {"Start Time,Contact\n9:30,\n", "1.  ERROR: INVALID DATE, NOT CREATED."},
        {"Date,Contact\n12312026,\n", "1.  ERROR: NO DESCRIPTION, NOT CREATED."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        CommitmentImporter writer(options());
        const QStringList lines = run(ImportExportMode::ImportSchedule, QString::fromLatin1(c.csv), writer);
        EXPECT_EQ(lines, QStringList{QString::fromLatin1(c.line)});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reminder")), 0);
    }
}

// Sends a contact out through the export and in through the import, so the two must agree on
// headings, on the places of addresses and on quoting.
TEST_P(ImportersTest, AnExportReadBackRestoresTheContacts)
{
    // Address use 2 means the other address is in use: HAddress holds it, OAddress the home
    // address and TCity the office city. The company name contains a comma and quotes and the
    // comment a line break, which the file must quote to survive.
    const int ann = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO clients (Name, Salute, FirstNme, Surname, userid, Addr_Use, HAddress, OAddress, TCity, "
                       "Field1, Field3, PersType, dear, Comments) VALUES ('Dr. Ann Lee', 'Dr.', 'Ann', 'Lee', 3, 2, "
                       "'7 Other Rd', '1 Home St', 'Officeville', 'Lee, \"A\" & Co', '123', 'Client', 'Dear Ann', ?)"),
        {QStringLiteral("line one\r\nline two")}));
    ExportRequest request;
    request.file = tempPath(QStringLiteral("round.csv"));
    request.visibility = Visibility::owners({3});
    ContactsExport::ExportContactstoCSV(db(), request);
    // Only what the file carries can bring the contact back.
    db().Execute(QStringLiteral("DELETE FROM clients"));

    ImportOptions o = options();
    // The file names its addresses as home, office and other, and the import places them by the
    // address use. It must be 2 again, or they would land in other columns than those they came
    // from.
    o.defaults.addressUse = 2;
    ContactImporter writer(o);
    const ImportFileContent content = ImportFileReader::readFile(request.file, FieldSeparator::Comma);
    const FieldMap map(content.header, ImportTargets(), ImportExportMode::ImportContacts);
    // The empty observer has no callbacks, so the run must not depend on having any.
    ImportDriver::ImportRecords(db(), content.records, map, writer, {});
    const QList<int> ids = idsNamed(QStringLiteral("Dr. Ann Lee"));
    ASSERT_EQ(ids.size(), 1) << ann;
    for (const char* col : {"HAddress", "OAddress", "TCity", "Field1", "Field3", "PersType", "dear", "Comments", "Salute"}) {
        // "Salute" is the one column without a branch of its own and falls through to "Dr.".
        const QString expected = QString::fromLatin1(col) == QLatin1String("HAddress") ? QStringLiteral("7 Other Rd")
                               : QString::fromLatin1(col) == QLatin1String("OAddress") ? QStringLiteral("1 Home St")
                               : QString::fromLatin1(col) == QLatin1String("TCity")    ? QStringLiteral("Officeville")
                               : QString::fromLatin1(col) == QLatin1String("Field1")   ? QStringLiteral("Lee, \"A\" & Co")
                               : QString::fromLatin1(col) == QLatin1String("Field3")   ? QStringLiteral("123")
                               : QString::fromLatin1(col) == QLatin1String("PersType") ? QStringLiteral("Client")
                               : QString::fromLatin1(col) == QLatin1String("dear")     ? QStringLiteral("Dear Ann")
                               : QString::fromLatin1(col) == QLatin1String("Comments") ? QStringLiteral("line one\r\nline two")
                                                                                       : QStringLiteral("Dr.");
        EXPECT_EQ(column(ids.first(), QString::fromLatin1(col)), expected) << col;
    }
}

TEST_P(ImportersTest, ProjectsWithTheirClassesDatesAndUserFields)
{
    // The list of classes starts with one entry at index 4, so new classes take 5 and upward in
    // the order in which records bring them.
    db().Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('projtypes', 'Estate', 4, 0)"));
    ImportOptions o = options();
    // Dee Fir is a new Prospect and so needs the missing right; the others are Clients and do not.
    o.hasRight = [](Right right) { return right != Right::CreateDeleteNonClients; };   // no new non-clients
    ProjectImporter writer(o);
    // The second date has month 13 and only costs its project the opening date. The fourth record
    // is refused as a whole, and its class must not use up an index either.
    const QStringList lines = run(ImportExportMode::ImportProjects, QStringLiteral(
        "Full Name,Person Type,Project Name/Number,Project Class,Project Date Opened,Status,Budget\n"
        "Ann Lee,Client,P-1,estate,12312026,Open,1500\n"
        "Bob Oak,Client,P-2,Trust,13312026,Closed,\n"
        "Cy Pine,Client,P-3,trust,,,\n"
        "Dee Fir,Prospect,P-4,Trust,,,\n"
        "Eve Ash,Client,P-5,Estate,,,\n"), writer);
    const QStringList expected = {"1.  Importing Ann Lee ", "     Importing Project - P-1 ", "2.  Importing Bob Oak ",
                                  "     IMPORTING PROJECT - P-2  WARNING: INVALID DATE PROJECT DATE OPENED",
                                  "3.  Importing Cy Pine ", "     Importing Project - P-3 "};
    // Four records of two lines each, contact and project, and one refused record with a single
    // line make nine.
    ASSERT_EQ(lines.size(), 9) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, 6), expected) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("4.  UNABLE TO IMPORT/UPDATE RECORD."))) << lines[6].toStdString();
    // The refused record still uses up its number, so the next contact is number 5.
    EXPECT_EQ(lines.mid(7), QStringList({"5.  Importing Eve Ash ", "     Importing Project - P-5 "}));
    struct Expect {
        const char* number;
        int type;
        QDate opened;
        const char* owner;
    };
    // "estate" and "trust" differ in case from a listed class and one added
    // before them: classes of their own; "Estate" is the listed one.
    const Expect expects[] = {{"P-1", 5, QDate(2026, 12, 31), "Ann Lee"},
                              {"P-2", 6, QDate(), "Bob Oak"},
                              {"P-3", 7, QDate(), "Cy Pine"},
                              {"P-5", 4, QDate(), "Eve Ash"}};
    for (const Expect& e : expects) {
        QVariantList row;
        db().readRows(QStringLiteral("SELECT f.Type, f.DateOpen, c.Name, f.id FROM files f JOIN clients c ON c.id = f.ownerid "
                                     "WHERE f.intype = 1 AND f.accnum = ?"),
                      {QString::fromLatin1(e.number)}, [&](QSqlQuery& q) {
                          // Without a project the row stays empty, and the check of its size fails
                          // before anything in it is read.
                          if (q.next())
                              row = {q.value(0), SqlDialect::fromStorage(q.value(1), ColumnType::Date), q.value(2), q.value(3)};
                      });
        ASSERT_EQ(row.size(), 4) << e.number;
        EXPECT_EQ(row[0].toInt(), e.type) << e.number << ": a class is matched case included, a new one added once";
        EXPECT_EQ(row[1].toDateTime().date(), e.opened) << e.number;
        EXPECT_EQ(row[2].toString(), QString::fromLatin1(e.owner)) << e.number;
        // A project gets its user-field row even when Budget is empty or the file's date was bad.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM projudf WHERE id = ?"), {row[3]}), 1) << e.number;
    }
    // Estate was there, and estate, Trust and trust were added, one for each spelling.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM choices WHERE tag = 'projtypes'")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE accnum = 'P-4'")), 0) << "no project without its contact";
    // The budget of 1500 is stored as a sort key, so the check asks only that there is one.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT udf1 FROM projudf WHERE id = (SELECT id FROM files WHERE accnum = 'P-1')"))
                     .toString().isEmpty());
}

// The project editor refuses to save a project closed before it opened: such
// a project is imported without its closed date, and the line says so.
TEST_P(ImportersTest, AProjectClosedBeforeItOpenedIsImportedWithoutItsClosedDate)
{
    // P-1 closes one day before it opens and loses the closed date. P-2 opens and closes on the
    // same day, which is allowed. P-3 has no opening date to compare with and keeps its closed
    // date.
    ProjectImporter writer(options());
    const QStringList lines = run(ImportExportMode::ImportProjects, QStringLiteral(
        "Full Name,Project Name/Number,Project Date Opened,Project Date Closed\n"
        "Ann Lee,P-1,12312026,12302026\n"
        "Bob Oak,P-2,12312026,12312026\n"
        "Cy Pine,P-3,,12302026\n"), writer);
    // Each record gives a contact line and a project line, so the projects are at indexes 1, 3 and
    // 5.
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("     IMPORTING PROJECT - P-1  WARNING: CLOSED BEFORE OPENED, LEFT OUT PROJECT DATE CLOSED"));
    EXPECT_EQ(lines[3], QStringLiteral("     Importing Project - P-2 "));
    EXPECT_EQ(lines[5], QStringLiteral("     Importing Project - P-3 "));
    struct Expect {
        const char* number;
        QDate opened, closed;
    };
    const Expect expects[] = {{"P-1", QDate(2026, 12, 31), QDate()},
                              {"P-2", QDate(2026, 12, 31), QDate(2026, 12, 31)},
                              {"P-3", QDate(), QDate(2026, 12, 30)}};
    for (const Expect& e : expects) {
        QVariantList row;
        db().readRows(QStringLiteral("SELECT DateOpen, DateClose FROM files WHERE intype = 1 AND accnum = ?"),
                      {QString::fromLatin1(e.number)}, [&](QSqlQuery& q) {
                          if (q.next())
                              row = {SqlDialect::fromStorage(q.value(0), ColumnType::Date),
                                     SqlDialect::fromStorage(q.value(1), ColumnType::Date)};
                      });
        // Two values mean that the project was found: leaving out a date must not leave out the
        // project.
        ASSERT_EQ(row.size(), 2) << e.number;
        // A Null date converts to an invalid QDate, which equals the default QDate() in the table.
        EXPECT_EQ(row[0].toDateTime().date(), e.opened) << e.number;
        EXPECT_EQ(row[1].toDateTime().date(), e.closed) << e.number;
    }
}

// Six new contacts beside one stored more than double the table. In such a load the plain indexes
// are dropped first and built once at the end, which must leave the same definitions and planner
// statistics as before.
TEST_P(ImportersTest, AnImportDoublingTheContactsBuildsTheirPlainIndexesOnceAtTheEnd)
{
    addContact(3, QStringLiteral("Ann Lee"));
    // Fills the statistics, so that `before` contains them and their loss would be noticed.
    db().Execute(QStringLiteral("ANALYZE"));
    const QStringList before = contactIndexes();
    ASSERT_FALSE(before.isEmpty());
    // Only indexes that are not unique are counted, since those are the ones set aside. On
    // PostgreSQL the text is empty and nothing is counted during the run.
    const QString plain = db().engine() == Engine::SQLite
                              ? QStringLiteral("SELECT COUNT(*) FROM pragma_index_list('clients') WHERE \"unique\" = 0")
                              : QString();
    QList<int> plainDuring;
    const ImportResult result = importPeople(people(6), [&](int) {
        if (!plain.isEmpty())
            plainDuring.append(count(plain));
        return true;
    });
    EXPECT_EQ(result.imported, 6);
    if (db().engine() == Engine::SQLite) {
        // Three batches of two, and no plain index present after any of them.
        EXPECT_EQ(plainDuring, (QList<int>{0, 0, 0})) << "set aside for the whole run";
        EXPECT_GT(count(plain), 0);
    }
    // The statistics are those from before the load, taken with one contact, although seven are
    // stored now.
    EXPECT_EQ(contactIndexes(), before) << "the same definitions and statistics";
    EXPECT_TRUE(indexesWhole());
    // Finds one of the loaded contacts by its surname and name once the indexes are back.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE Surname = ? AND Name = ?"),
                    {QStringLiteral("5"), QStringLiteral("Person 5")}), 1);
}

// Two new contacts beside three do not double the table, so the indexes stay in place and are
// maintained row by row.
TEST_P(ImportersTest, AnImportThatDoesNotDoubleTheContactsKeepsTheirIndexesUp)
{
    for (int i = 0; i < 3; ++i)
        addContact(3, QStringLiteral("Ann Lee %1").arg(i));
    const QStringList before = contactIndexes();
    QList<QStringList> during;
    const ImportResult result = importPeople(people(2), [&](int) {
        during.append(contactIndexes());
        return true;
    });
    EXPECT_EQ(result.imported, 2);
    // The two records are one batch, so there is one snapshot, taken while the run was still
    // going.
    EXPECT_EQ(during, (QList<QStringList>{before}));
    EXPECT_EQ(contactIndexes(), before);
}

TEST_P(ImportersTest, AReadUnderWayOnTheConnectionKeepsTheIndexesUpAndTheImportRuns)
{
    addContact(3, QStringLiteral("Ann Lee"));
    addContact(3, QStringLiteral("Bo Hunt"));
    const QStringList before = contactIndexes();
    // A read that has begun and not finished (a list being filled, say):
    // the engine drops no index under it.
    QSqlQuery reading = db().run(QStringLiteral("SELECT Name FROM clients ORDER BY Surname"), {}, true);
    // Fetching the first row puts the statement under way. Two contacts are stored, so a second
    // row is left to be read after the import.
    ASSERT_TRUE(reading.next());
    // Six new contacts beside two would normally set the indexes aside. With the read open they
    // cannot be dropped, and the import must go on without that and not fail.
    const ImportResult result = importPeople(people(6));
    EXPECT_EQ(result.imported, 6);
    if (db().engine() == Engine::SQLite) {
        EXPECT_TRUE(reading.next()) << "the read goes on";
    }
    // Ends the read before the table is counted and examined.
    reading.finish();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients")), 8);
    EXPECT_EQ(contactIndexes(), before);
    EXPECT_TRUE(indexesWhole());
}

// Three ways in which a load may not run to its plain end. In each the indexes have been set aside
// already and must be back in their old form, with no transaction left open.
TEST_P(ImportersTest, ARefusedRecordACancelOrAFailureLeavesTheIndexesAsTheyWere)
{
    addContact(3, QStringLiteral("Ann Lee"));   // so that the statistics have rows of the contacts' indexes
    db().Execute(QStringLiteral("ANALYZE"));
    const QStringList before = contactIndexes();
    struct Case {
        const char* what;
        QString bad;          // in the third record's name
        // The default 0 never cancels, since the counts reported are 2, 4 and 6.
        int cancelAt = 0;     // records done when the run is cancelled
        bool fail = false;    // the run fails after its second batch
        int imported = 0;
        int stored = 0;
    };
    // A refused record costs only itself: five imported and, with Ann Lee, six stored. A cancelled
    // or failed run takes back its finished batches too, so nothing is imported and only Ann Lee
    // is left.
    const Case cases[] = {
        {"a refused record", QString(QChar(0)), 0, false, 5, 6},
        {"cancelled midway", QString(), 4, false, 0, 1},
        {"failed midway", QString(), 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        // When the run throws, nothing is assigned and the count stays 0, which is what the
        // failing case expects.
        ImportResult result;
        try {
            result = importPeople(people(6, c.bad), [&](int done) {
                // Thrown from the progress callback after the second batch, so four records have
                // been written by then and have to be undone.
                if (c.fail && done == 4)
                    throw DbError(DbError::Kind::Other, QStringLiteral("the connection was lost"));
                return done != c.cancelAt;
            });
            // Reached only if nothing was thrown, so it fails for the case in which the error
            // should have come through.
            EXPECT_FALSE(c.fail) << c.what;
        } catch (const DbError&) {
            EXPECT_TRUE(c.fail) << c.what;
        }
        EXPECT_EQ(result.imported, c.imported) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients")), c.stored) << c.what;
        EXPECT_EQ(contactIndexes(), before) << c.what;
        EXPECT_TRUE(indexesWhole()) << c.what;
        // A transaction left open would draw the following deletions and the next case into it.
        EXPECT_EQ(db().transactionDepth(), 0) << c.what;
        // Back to one contact, so that the next case again more than doubles the table and takes
        // the path with the indexes set aside.
        db().Execute(QStringLiteral("DELETE FROM clntudf"));
        db().Execute(QStringLiteral("DELETE FROM clntudf2"));
        db().Execute(QStringLiteral("DELETE FROM clients WHERE Name <> 'Ann Lee'"));
    }
}

// The indexes a load builds afresh sort on the engine's default temporary
// storage, not in memory; the connection's own setting comes back after the
// builds, also when one of them fails, and a temporary table the connection
// holds outlives the run with its rows (the engine then keeps the setting).
TEST_P(ImportersTest, TheIndexBuildsOfALoadLeaveTheConnectionsTemporaryStorageAsItWas)
{
    // The test reads SQLite's temp_store setting and registers a function through its C interface,
    // which has no counterpart on the other engine.
    if (db().engine() != Engine::SQLite)
        GTEST_SKIP() << "temporary storage is SQLite's";
    sqlite3* const handle = sqliteConnection(db().connection());
    ASSERT_NE(handle, nullptr);
    // An index of the contacts whose keys are made by a function that notes
    // the connection's setting as each is made, and refuses one name.
    struct Probe {
        // The temp_store setting at each call of the function, in order.
        QList<int> seen;
        // The name whose key is refused; empty refuses none.
        QByteArray refused;
    } probe;
    // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the probe
    // through the user data given at registration.
    const auto key = [](sqlite3_context* context, int, sqlite3_value** values) {
        auto* const p = static_cast<Probe*>(sqlite3_user_data(context));
        sqlite3_stmt* statement = nullptr;
        // Asks the connection that is building the index for its current setting, from within the
        // build itself. Asking after the run would only show the setting once it has been put
        // back.
        if (sqlite3_prepare_v2(sqlite3_context_db_handle(context), "PRAGMA temp_store", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            p->seen.append(sqlite3_column_int(statement, 0));
        // Needed on every path, as an open statement would keep the connection busy; finalizing a
        // null one does nothing.
        sqlite3_finalize(statement);
        // An error from the function makes the index build fail, and that reaches the import as a
        // failed statement.
        if (!p->refused.isEmpty() && p->refused == reinterpret_cast<const char*>(sqlite3_value_text(values[0])))
            return sqlite3_result_error(context, "the name is refused", -1);
        // The key is the name itself, so the index sorts like an ordinary one on that column.
        sqlite3_result_value(context, values[0]);
    };
    // SQLite accepts a function in an index expression only if it is declared deterministic.
    // `probe` is a local, so the index that calls the function must be dropped before the test
    // ends.
    ASSERT_EQ(sqlite3_create_function(handle, "tv_probe", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &probe, key, nullptr, nullptr),
              SQLITE_OK);
    addContact(3, QStringLiteral("Ann Lee"));
    db().Execute(QStringLiteral("CREATE INDEX ix_clients_probe ON clients (tv_probe(Name))"));
    const QStringList before = contactIndexes();
    const auto setting = [&] { return count(QStringLiteral("PRAGMA temp_store")); };
    // SQLite's value 2 stands for memory and 0 for the default, which are the two settings the
    // cases tell apart.
    ASSERT_EQ(setting(), 2) << "the office's connection keeps its temporary things in memory";
    struct Case {
        const char* what;
        const char* refused;   // the name whose key fails the build
        bool temporaryTable;   // the connection holds one through the run
        int sortedOn;          // the setting while the keys are made
    };
    const Case cases[] = {
        {"a load", "", false, 0},
        {"a load whose last build fails", "Person 4", false, 0},
        {"a load beside a temporary table", "", true, 2},
    };
    for (const Case& c : cases) {
        // The integrity check of the last case opened the connection's
        // temporary database: closed again, as a connection has it before
        // anything temporary.
        db().Execute(QStringLiteral("PRAGMA temp_store = DEFAULT"));
        db().Execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
        if (c.temporaryTable) {
            db().Execute(QStringLiteral("CREATE TEMP TABLE kept_rows (x)"));
            db().Execute(QStringLiteral("INSERT INTO kept_rows VALUES (7)"));
        }
        // Creating the index and earlier rounds have already called the function. Only the calls
        // of this run may count.
        probe.seen.clear();
        probe.refused = c.refused;
        // True when the refused name is not empty, that is, when its first character is not the
        // terminating zero.
        const bool fails = *c.refused;
        try {
            EXPECT_EQ(importPeople(people(6)).imported, 6) << c.what;
            EXPECT_FALSE(fails) << c.what;
        } catch (const DbError&) {
            EXPECT_TRUE(fails) << c.what;
        }
        // An empty list would also pass the comparison below, so it is ruled out first.
        EXPECT_FALSE(probe.seen.isEmpty()) << c.what << ": the probe's index was built again";
        // Every key of this run must have been made under the same setting. Keys made by single
        // inserts, outside the build, would show the connection's own 2 in the first two cases.
        EXPECT_EQ(probe.seen, QList<int>(probe.seen.size(), c.sortedOn)) << c.what;
        EXPECT_EQ(setting(), 2) << c.what;
        // A failed build at the end takes the whole load back and leaves Ann Lee alone; otherwise
        // she and the six new contacts are there.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM clients")), fails ? 1 : 7) << c.what;
        EXPECT_EQ(contactIndexes(), before) << c.what;
        EXPECT_TRUE(indexesWhole()) << c.what;
        EXPECT_EQ(db().transactionDepth(), 0) << c.what;
        if (c.temporaryTable) {
            // The single row holds 7, so the sum shows that both the table and its content
            // outlived the run.
            EXPECT_EQ(count(QStringLiteral("SELECT SUM(x) FROM kept_rows")), 7) << c.what;
        }
        db().Execute(QStringLiteral("DELETE FROM clntudf"));
        db().Execute(QStringLiteral("DELETE FROM clntudf2"));
        db().Execute(QStringLiteral("DELETE FROM clients WHERE Name <> 'Ann Lee'"));
    }
    db().Execute(QStringLiteral("DROP TABLE kept_rows"));
    // Dropped while `probe` still exists, since a later change to the contacts would call the
    // function with a pointer to it.
    db().Execute(QStringLiteral("DROP INDEX ix_clients_probe"));
}

// Creates the tests for both engines; a TEST_P body does not run without this.
TAVRELL_BOTH_ENGINES(ImportersTest);
