/*
 * Checks how typed text becomes record fields: names, address blocks, split lines, day limits and
 * the value rows keyed by an id. Most tests run a table of cases through one parser into a fresh
 * record and compare it field by field, labelling a failure with the case's name. The name tests
 * also follow a parsed record into the column size check and the message made from it. Only the
 * last fixture opens a database; the others work on values in memory.
 */
#include "foundation/DBase.h"
#include "shell/TextParsing.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// One typed name and the parts expected from it. The initializers are positional: title, first,
// middle and last name, suffix, so a new member belongs at the end or every table shifts.
struct NameCase { const char* name; QString text; QString salute, first, middle, surname, suffix; };

// Taking the array by reference lets N be deduced, so a table can grow without a count to keep.
// EXPECT rather than ASSERT lets the remaining fields and cases run after a mismatch.
template <size_t N>
void expectSplits(const NameCase (&cases)[N])
{
    for (const NameCase& c : cases) {
        shell::NameRec n;
        shell::ParsePersonName(c.text, n);
        // The full name stays exactly as typed, outer blanks included; only the parts are trimmed.
        EXPECT_EQ(n.Name, c.text) << c.name;
        EXPECT_EQ(n.Salute, c.salute) << c.name;
        EXPECT_EQ(n.FirstNme, c.first) << c.name;
        EXPECT_EQ(n.Middle, c.middle) << c.name;
        EXPECT_EQ(n.Surname, c.surname) << c.name;
        EXPECT_EQ(n.Suffix, c.suffix) << c.name;
        // The parse never fills the greeting in these cases, so a caller that wants one has to set
        // it.
        EXPECT_EQ(n.dear, "") << c.name;
    }
}

} // namespace

TEST(ParsePersonName, SplitsTheNamesUsersType)
{
    // The tables pin the order of decisions. Leading title words go first, then the first name; a
    // suffix word takes everything after it along, so "Al Hunt sq. Jr" ends in "sq. Jr". What
    // remains is middle names and a surname. With "Dr. Brown" the one word left serves as both
    // first name and surname, while "John" without a title leaves the surname empty.
    const NameCase cases[] = {
        {"title, initial, suffix", "Mr. John Q. Smith Jr.", "Mr.", "John", "Q.", "Smith", "Jr."},
        {"couple", "Mr. and Mrs. John Smith", "Mr. & Mrs.", "John", "", "Smith", ""},
        {"single word", "John", "", "John", "", "", ""},
        {"title and one word", "Dr. Brown", "Dr.", "Brown", "", "Brown", ""},
        {"first name then suffix", "John Jr.", "", "John", "", "", "Jr."},
        {"fragment of the suffix list ends the name", "John Cor", "", "John", "", "", "Cor"},
        {"single letter is an initial", "John Q Public", "", "John", "Q", "Public", ""},
        {"two blanks give an empty suffix word", "John  Smith", "", "John", "", "", "Smith"},
        {"middle names", "Mary Ann Louise Jones", "", "Mary", "Ann Louise", "Jones", ""},
        {"long title keeps what fits", "Mr. and Mrs. Dr. Al Hunt", "Mr. and", "Mrs. Dr. Al", "", "Hunt", ""},
        {"fragment after the first name", "Al Bo", "", "Al", "", "", "Bo"},
        {"letter found in the suffix list is still an initial", "John V Smith", "", "John", "V", "Smith", ""},
        {"couple in capitals", "MR. AND MRS. Al Hunt", "Mr. & Mrs.", "Al", "", "Hunt", ""},
        {"every word a title", "Mr. Dr.", "", "Mr.", "", "Dr.", ""},
        {"empty", "", "", "", "", "", ""},
        {"a one-letter first name is no title found inside one", "A One", "", "A", "", "One", ""},
        {"nor inside Mr or Dr", "M Dee", "", "M", "", "Dee", ""},
        {"D and Dr", "D Four", "", "D", "", "Four", ""},
        {"a title's start is no title", "Mi Lee", "", "Mi", "", "Lee", ""},
        {"punctuation alone is a title word", "Mr. & Mrs. Al Hunt", "Mr. & Mrs.", "Al", "", "Hunt", ""},
        {"leading blank passed over", " Al Hunt", "", "Al", "", "Hunt", ""},
        {"a trailing blank gives an empty suffix word", "Al Hunt ", "", "Al", "", "Hunt", ""},
        {"blanks alone", "  ", "", "", "", "", ""},
        {"two blanks after a title", "Mr.  John Smith", "Mr.", "John", "", "Smith", ""},
        {"a suffix in any case", "John Smith eSq.", "", "John", "", "Smith", "eSq."},
        {"digits are in no suffix", "John Smith2", "", "John", "", "Smith2", ""},
        {"a letter beyond ASCII matches only itself", "Zo\u00eb Smith \u00c9SQ", "", "Zo\u00eb", "Smith", "\u00c9SQ", ""},
        {"a sign that folds to ASCII as the search folds it", "Al Hunt \u017fr", "", "Al", "", "Hunt", "\u017fr"},
        {"a long last word is looked for whole", "Al " + QString(80, u'q'), "", "Al", "", QString(80, u'q'), ""},
        {"the end of a suffix word is a fragment of it", "Al Hunt sq. Jr", "", "Al", "", "Hunt", "sq. Jr"},
        {"a suffix in capitals after middle names", "Al Tim Kay Hunt INC.", "", "Al", "Tim Kay", "Hunt", "INC."},
        // Any run of the characters of one listed word, at its start, inside
        // or at its end, and nothing that runs on past a listed word.
        {"the start of a listed word", "Al Hunt ESQUIR", "", "Al", "", "Hunt", "ESQUIR"},
        {"the inside and end of a listed word", "Al Hunt quire", "", "Al", "", "Hunt", "quire"},
        {"a listed word and more", "Al Hunt ESQUIRES", "", "Al", "Hunt", "ESQUIRES", ""},
        {"a whole listed word with its stop", "Al Hunt jtten.", "", "Al", "", "Hunt", "jtten."},
        {"two listed words run together", "Al Hunt TTEE.X", "", "Al", "Hunt", "TTEE.X", ""},
        {"the end of one word and the start of the next", "Al Hunt RAI", "", "Al", "Hunt", "RAI", ""},
        {"across a blank of the list", "Al Hunt A.A", "", "Al", "Hunt", "A.A", ""},
        {"a run of the listed signs", "Al Hunt =:;&{", "", "Al", "", "Hunt", "=:;&{"},
        {"the listed signs and a letter", "Al Hunt /x", "", "Al", "Hunt", "/x", ""},
        {"a title in any case", "mRS. Al Hunt", "mRS.", "Al", "", "Hunt", ""},
        {"a title and more is no title", "Mrs.X Al Hunt", "", "Mrs.X", "Al", "Hunt", ""},
        {"a title in a sign that folds to ASCII", "M\u017f. Al Hunt", "M\u017f.", "Al", "", "Hunt", ""},
    };
    expectSplits(cases);
}

TEST(ParsePersonName, LongSuffixAndMiddleMoveTheirOverflow)
{
    // The record is used for both parses, so the second also shows that the surname of the first
    // is replaced.
    shell::NameRec n;
    shell::ParsePersonName("Ann Lee Jr. Esq. PhD. CUST", n);
    // The suffix is cut from its end: "PhD. CUST" has 9 characters and fits, "Esq. PhD. CUST" has
    // 14 and does not. The words left over, "Jr. Esq.", are added after the surname.
    EXPECT_EQ(n.Suffix, "PhD. CUST");
    EXPECT_EQ(n.Surname, "Lee Jr. Esq.");

    shell::ParsePersonName("Ann Bartholomew Christopher Dee Lee", n);
    // The middle words come to 27 characters, more than the 20 kept. The last words that fit stay,
    // and "Bartholomew" moves forward to the first name, so the typed word order survives.
    EXPECT_EQ(n.Middle, "Christopher Dee");
    EXPECT_EQ(n.FirstNme, "Ann Bartholomew");
    EXPECT_EQ(n.Surname, "Lee");
}

// What a part's overflow joins may be empty, and an empty word (two blanks)
// joins a part as nothing after a blank: the parts stored are trimmed, so
// no contact sorts ahead of the others by a blank. The words' split stays.
TEST(ParsePersonName, PartsNeverStartOrEndWithABlank)
{
    const NameCase cases[] = {
        {"a suffix word right after the first name, its overflow the surname", "John And Mary Smith Family Trust",
         "", "John", "", "And Mary Smith Family", "Trust"},
        {"the same in capitals", "ANN AND BOB LEE LIVING TRUST", "", "ANN", "", "AND BOB LEE LIVING", "TRUST"},
        {"two blanks after the first name, the suffix overflowing", "Al  Hunt Smith Family Trust", "", "Al", "",
         "Hunt Smith Family", "Trust"},
        {"a blank after a suffix", "Al Hunt Jr. ", "", "Al", "", "Hunt", "Jr."},
        {"two blanks after a title", "Dr.  Al Hunt", "Dr.", "Al", "", "Hunt", ""},
        {"a long title whose overflow meets two blanks", "Mr. and Mrs.  Al Hunt", "Mr. and", "Mrs.  Al", "", "Hunt",
         ""},
        {"an overflow onto a surname there is", "Ann Lee Jr. Esq. PhD. CUST", "", "Ann", "", "Lee Jr. Esq.",
         "PhD. CUST"},
    };
    expectSplits(cases);
}

// The parse knows no column: the part a typed name gives may be longer than
// its column keeps, and is named with that column's size, the first in the
// name's order; a name whose parts fit has none.
TEST(NamePartTooLong, NamesThePartTooLongForItsColumn)
{
    // For the 76-letter word, no part of it fits the middle name, so it moves whole to the first
    // name: "A", a blank and 76 letters make 78, past 60.
    const struct {
        const char* name;
        QString typed;
        const char* part;  // nullptr: every part fits
        int limit;
    } cases[] = {
        {"a last name past 50", "Ann " + QString(51, u'x'), "last name", 50},
        {"a last name of 50", "Ann " + QString(50, u'x'), nullptr, 0},
        {"a middle word past 20 joins the first name, past 60", "A " + QString(76, u'x') + " Lee", "first name", 60},
        {"a suffix's overflow joins the last name", "Ann Lee Jr. Esq. PhD. CUST", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell::NameRec n;
        shell::ParsePersonName(c.typed, n);
        const std::optional<shell::NamePartTooLong> tooLong = shell::namePartTooLong(n);
        // ASSERT leaves the test on a mismatch, so the lines below never read an empty optional.
        ASSERT_EQ(tooLong.has_value(), c.part != nullptr);
        if (!tooLong)
            continue;
        EXPECT_EQ(tooLong->part, QLatin1String(c.part));
        EXPECT_EQ(tooLong->limit, c.limit);
        EXPECT_GT(tooLong->text.size(), c.limit);
    }
    // Filled by hand because the parse leaves the greeting empty; the other parts fit, so the
    // greeting is the one reported.
    shell::NameRec greeted;
    greeted.Name = QStringLiteral("Ann Lee");
    greeted.dear = QString(81, u'x');
    const std::optional<shell::NamePartTooLong> tooLong = shell::namePartTooLong(greeted);
    ASSERT_TRUE(tooLong.has_value());
    EXPECT_EQ(shell::namePartTooLongText(*tooLong),
              "The salutation \"" + QString(81, u'x') + "\" has 81 characters; a salutation can have at most 80.");
    // Percent signs typed in the text stay as typed, the counts in their places.
    greeted.dear = QStringLiteral("100%1 %3") + QString(75, u'x');
    // The typed start has 8 characters, and 75 more make 83. Text inserted before a later arg()
    // call would have its own "%1" taken for a place marker, which this case would show.
    const std::optional<shell::NamePartTooLong> percent = shell::namePartTooLong(greeted);
    ASSERT_TRUE(percent.has_value());
    EXPECT_EQ(shell::namePartTooLongText(*percent),
              "The salutation \"" + greeted.dear + "\" has 83 characters; a salutation can have at most 80.");
}

// Splits fall at blanks only. Width 7 keeps "one two", exactly 7 characters; from the end, width 9
// keeps "two three". A first word wider than the limit is not cut: nothing is kept and the whole
// text overflows.
TEST(SplitTextAt, KeepsWordOrderFromEitherEnd)
{
    struct Case { const char* name; QString text; int width; bool fromStart; bool split; QString kept, overflow; };
    const Case cases[] = {
        {"fits", "one two", 7, true, false, "", ""},
        {"from start", "one two three", 7, true, true, "one two", "three"},
        {"from end", "one two three", 9, false, true, "two three", "one"},
        {"first word too long", "extraordinary word", 5, true, true, "", "extraordinary word"},
    };
    for (const Case& c : cases) {
        // Both start filled to show that the call overwrites them even when it returns false. Text
        // that fits leaves both empty, so the caller must go on using its own text.
        QString kept = "x", overflow = "y";
        EXPECT_EQ(shell::SplitTextAt(c.text, kept, overflow, c.width, c.fromStart), c.split) << c.name;
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(overflow, c.overflow) << c.name;
    }
}

// The comma marks the city line. A line between the street and the city line is the second street
// line, and the line after the city line is the country.
TEST(ParseAddressBlock, ReadsTheAddressBoxBack)
{
    // The expected record is filled by position: street, second street line, city, state, zip,
    // country. Reordering the members of AddressRec would shift every case.
    struct Case { const char* name; QString text; shell::AddressRec expected; };
    const Case cases[] = {
        {"street and city line", "12 Main St\nSpringfield, IL 62701", {"12 Main St", "", "Springfield", "IL", "62701", ""}},
        {"second street line", "12 Main St\nSuite 4\nSpringfield, IL 62701", {"12 Main St", "Suite 4", "Springfield", "IL", "62701", ""}},
        {"country after the city line", "12 Main St\nToronto, ON M5V 2T6\nCanada", {"12 Main St", "", "Toronto", "ON", "M5V 2T6", "Canada"}},
        {"one line", "12 Main St", {"12 Main St", "", "", "", "", ""}},
        {"carriage returns", "12 Main St\r\nSpringfield, IL 62701\r\n", {"12 Main St", "", "Springfield", "IL", "62701", ""}},
        {"city and state only", "1 Elm\nSalem, OR", {"1 Elm", "", "Salem", "OR", "", ""}},
        {"four lines", "1 Elm\nApt 2\nSalem, OR 97301\nUSA", {"1 Elm", "Apt 2", "Salem", "OR", "97301", "USA"}},
        {"a fifth line is not used", "1 Elm\nApt 2\nSalem, OR 97301\nUSA\nExtra", {"1 Elm", "Apt 2", "Salem", "OR", "97301", "USA"}},
        {"fourth line only when no country yet", "1 Elm\nSalem, OR 97301\nUSA\nMars", {"1 Elm", "", "Salem", "OR", "97301", "USA"}},
    };
    for (const Case& c : cases) {
        // A new record for each case, so no field left from the case before can satisfy a
        // comparison.
        shell::AddressRec a;
        shell::ParseAddressBlock(c.text, a);
        EXPECT_EQ(a.Address, c.expected.Address) << c.name;
        EXPECT_EQ(a.Apt, c.expected.Apt) << c.name;
        EXPECT_EQ(a.City, c.expected.City) << c.name;
        EXPECT_EQ(a.State, c.expected.State) << c.name;
        EXPECT_EQ(a.Zip, c.expected.Zip) << c.name;
        EXPECT_EQ(a.Country, c.expected.Country) << c.name;
    }
}

// After the comma the first word is the state and the rest is the zip, inner blanks included,
// which is what lets "M5V 2T6" through whole.
TEST(ParseCityStateZip, LineWithoutACommaIsNoCityLine)
{
    shell::AddressRec a;
    EXPECT_FALSE(shell::ParseCityStateZip("Springfield IL 62701", a));
    EXPECT_EQ(a.City, "");
    EXPECT_TRUE(shell::ParseCityStateZip("Springfield, IL 62701 9999", a));
    EXPECT_EQ(a.Zip, "62701 9999");
}

// The flag picks the end of the day. The upper limit is 23:59:59, not the next midnight, so it
// belongs to the day itself and suits an inclusive comparison.
TEST(DateRangeValue, FirstAndLastSecondOfTheDay)
{
    EXPECT_EQ(shell::DateRangeValue(QDate(2007, 7, 4), false), QDateTime(QDate(2007, 7, 4), QTime(0, 0, 0)));
    EXPECT_EQ(shell::DateRangeValue(QDate(2007, 7, 4), true), QDateTime(QDate(2007, 7, 4), QTime(23, 59, 59)));
}

// DbTest chooses the engine from the test parameter, so tests here must be TEST_P. The PostgreSQL
// run is skipped when no test server is set, but fails if CI is set.
class AddRowWithIDTest : public DbTest {};
TAVRELL_BOTH_ENGINES(AddRowWithIDTest);

TEST_P(AddRowWithIDTest, AddsTheValueRowOnceAndOnlyToValueTables)
{
    shell::AddRowWithID(db(), 17, "clntudf");
    EXPECT_EQ(db().scalar("SELECT count(*) FROM clntudf WHERE id = 17").toInt(), 1);
    // A second row for the same id is an error, not a silent success, so callers must know whether
    // the row exists.
    EXPECT_THROW(shell::AddRowWithID(db(), 17, "clntudf"), DbError);
    // Id 18 has no row yet, so the refusal comes from the table name and not from a duplicate.
    EXPECT_THROW(shell::AddRowWithID(db(), 18, "users"), DbError);
    // The name must match a value table as a whole; starting with a valid one is not enough.
    EXPECT_THROW(shell::AddRowWithID(db(), 18, "clntudf; DROP TABLE users"), DbError);
}
