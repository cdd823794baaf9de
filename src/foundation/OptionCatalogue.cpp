/*
 * Holds one table of the program's options, each with its section, tag, default, meaning and
 * whether it is shared. The table is built once, on first use, and is read-only afterwards.
 * Lookups scan it by section and tag, and reading an option passes the default and shared flag
 * found there to GetOption, so callers need not repeat them. An option absent from the table can
 * still be read, but without a default and as not shared.
 */
#include "foundation/OptionCatalogue.h"

#include "foundation/Options.h"

namespace tavrell {

namespace {

// Builds the rows section by section; the section names come from OptionSection. Tags are unique
// only within a section, and gaps in the numbering are simply absent from the table: Options2 has
// no tag 4, so findOption() returns null for it.
QList<OptionEntry> buildCatalogue()
{
    using namespace OptionSection;
    QList<OptionEntry> c;
    // The braces fill OptionEntry by position, so the order here must match its declaration. The
    // type of `dflt` becomes the type of the stored QVariant: 1 is an int, QStringLiteral("1.0") a
    // string, true a bool.
    auto add = [&c](const QString& section, int tag, const QVariant& dflt, const char* meaning, bool shared = false) {
        c.append({section, tag, dflt, shared, QString::fromUtf8(meaning)});
    };

    add(Options, 1, 1, "word processor for documents and merges: 0 companion program, 1 Word, 2 WordPerfect");
    add(Options, 2, 0, "show past-due untimed commitments");
    add(Options, 3, 1, "hide completed commitments in the to-do list");
    add(Options, 4, 1, "background of the left toolbar: 0 white, 1 button face, 2 picture, 3 grey");
    add(Options, 5, 1, "show the top toolbar");
    add(Options, 6, 1, "show the left toolbar");
    add(Options, 7, 1, "show the status bar");
    add(Options, 8, 0, "open the contact view at start");
    add(Options, 9, 1, "open the home view at start");
    add(Options, 10, 0, "show e-mail on the home page (no longer shown: mail goes through mailto links, so the home page has no e-mail line)");
    add(Options, 11, QStringLiteral("8:00 AM"), "start of the working day");
    add(Options, 12, QStringLiteral("5:00 PM"), "end of the working day");
    add(Options, 13, 30, "time interval in minutes of schedules and time steps");
    add(Options, 14, 1, "Find windows load all records");
    add(Options, 15, 0, "check for intra-office messages");
    add(Options, 16, 30, "seconds between message checks");
    add(Options, 17, 3, "field for the recipients of list e-mail: 1 To, 2 Cc, 3 Bcc (unset: Bcc, so that no client sees the others)");
    add(Options, 18, 1, "the marketing-lists view shows phases");
    add(Options, 19, 1, "the projects view shows phases");
    add(Options, 20, 0, "window mode: 0 one window per view kind, 1 several windows");
    add(Options, 21, 0, "e-mail way, kept from older offices: mail always goes through mailto links (xdg-email for an attachment)");
    add(Options, 22, 1, "rounding choice of charge quantities");
    add(Options, 23, 1, "always round charge quantities up");
    add(Options, 24, QString(), "the billing code last used for a charge");
    add(Options, 25, 0, "show past-due timed commitments");

    add(Options2, 1, 0, "show completed items in the commitments list");
    add(Options2, 2, 7, "permissions given to a new library document");
    add(Options2, 3, 2, "action of Get Copy on a library document: 0 copy, 1 copy and open, 2 ask");
    add(Options2, 5, 0, "ask whether to create a contact history entry when a commitment is completed");
    add(Options2, 6, QStringLiteral("1.0"), "delay of the Find window's search while typing, in seconds");
    add(Options2, 7, QString(), "lookup prefix put into the Find window's search text for investment accounts");
    add(Options2, 8, 0, "type of a new billing transaction");
    add(Options2, 9, 1, "update news feeds automatically");
    add(Options2, 10, 0, "open web links: 0 in the program's own browser view, 1 in the system's browser");

    // Four rows share one description, which covers them together; each defaults to an empty
    // string.
    for (int tag = 1; tag <= 4; ++tag)
        add(Defaults, tag, QString(), "city, state, zip code and country of a new contact");
    add(Defaults, 5, 1, "address in use of a new contact");
    add(Defaults, 6, 0, "kind of the first phone slot of a new contact");
    add(Defaults, 7, 1, "kind of the second phone slot of a new contact");
    add(Defaults, 8, 2, "kind of the third phone slot of a new contact");
    add(Defaults, 9, 5, "kind of the fourth phone slot of a new contact");
    add(Defaults, 10, QStringLiteral("Prospect"), "person type of a new contact");
    add(Defaults, 11, 1, "activity type of a new commitment");
    add(Defaults, 12, 1, "activity type of a new history entry");
    add(Defaults, 13, 0, "layout of the contact view");
    add(Defaults, 14, 0, "layout of the contact view");
    add(Defaults, 24, QStringLiteral("ATDT"), "modem command that starts dialling");
    add(Defaults, 25, QStringLiteral("ATH"), "modem command that hangs up");

    // The default is the text "2" and not the number, since the value may also be a device name.
    add(Dialer, 1, QStringLiteral("2"), "serial port of the modem: a device the system lists (a number, from older offices, the port at that place)");
    add(Dialer, 2, QString(), "dialling prefix");
    add(Dialer, 3, QStringLiteral("9600,n,8,1"), "port settings");
    add(Dialer, 4, QString(), "local area code");
    add(Dialer, 5, QStringLiteral("30"), "time-out in seconds");
    // Tags 6 to 13 are eight captions and tags 14 to 21 the eight numbers, so the two ranges must
    // stay equally long and must not overlap.
    for (int tag = 6; tag <= 13; ++tag)
        add(Dialer, tag, QString(), "caption of a speed-dial button");
    for (int tag = 14; tag <= 21; ++tag)
        add(Dialer, tag, QString(), "number of a speed-dial button");
    for (int tag = 22; tag <= 25; ++tag)
        add(Dialer, tag, QString(), "a number dialled last, the newest in 22");

    // The rows of this section are the ones that pass true for `shared`; everywhere else the flag
    // keeps its default of false.
    add(GlobalSetup, 1, QStringLiteral("Rating 1"), "title of the first risk rating of products", true);
    add(GlobalSetup, 2, QStringLiteral("Rating 2"), "title of the second risk rating of products", true);
    add(GlobalSetup, 3, 4, "money-market fund rate, percent", true);
    add(GlobalSetup, 4, 9, "base rate of margin interest, percent", true);
    const int tiers[] = {10000, 25000, 50000, 100000, 250000};
    // Tags 5 to 9: i = 0 gives tag 5 with 10000, i = 4 gives tag 9 with 250000. The bounds rise
    // with the tag.
    for (int i = 0; i < 5; ++i)
        add(GlobalSetup, 5 + i, tiers[i], "upper bound of a margin debit-balance tier", true);
    // Five upper bounds leave six ranges, the last one open-ended, hence one spread more than
    // bounds. They are kept as text, so "1.75" is stored exactly as written.
    const char* const spreads[] = {"2", "1.75", "1.5", "1", "0.75", "0.6"};
    // Tags 10 to 15, directly after the bounds. With the default base rate of 9 percent, the first
    // spread of 2 describes a rate of 11 percent.
    for (int i = 0; i < 6; ++i)
        add(GlobalSetup, 10 + i, QString::fromLatin1(spreads[i]), "rate spread of a tier over the base rate, percent", true);

    add(System, 8, 2, "main window state: 0 normal, 1 minimised, 2 maximised");
    // A twip is 1/1440 inch, so these positions are not pixels: 1440 means one inch.
    add(System, 9, 0, "main window top, in twips");
    add(System, 10, 0, "main window left, in twips");
    add(System, 13, 2230, "splitter position of the document library window");
    for (int tag = 19; tag <= 21; ++tag)
        add(System, tag, 0, "filter chosen in the Find window for contacts, projects and billing accounts");

    add(Planner, 1, 0, "selected tab");
    add(Planner, 2, 0, "period");
    add(Planner, 3, 0, "which activities");
    add(Planner, 4, 0, "priority filter");
    add(Planner, 5, 0, "tagged filter");
    add(Planner, 6, 0, "activity type filter");
    add(Planner, 7, 2, "first display mode of the planner");
    add(Planner, 8, 0, "second display mode of the planner");
    add(Planner, 10, 1, "multiple-line display");
    add(Planner, 11, 0, "view state of the projects view");
    add(Planner, 12, 0, "view state of the marketing-lists view");
    add(Planner, 13, 1, "the date picker counts weekend days");
    add(Planner, 14, 1, "the date picker moves to the next weekday");

    // Sixteen rows, tags 1 to 16, one for each report group; the next tag used in this section is
    // 22.
    for (int tag = 1; tag <= 16; ++tag)
        add(Reports, tag, QString(), "the default reports of a report group");
    add(Reports, 22, 1, "the report group last chosen");
    add(Reports, 23, true, "the report window shows its pattern bar");
    add(Reports, 24, true, "the report window shows its palette bar");
    add(Reports, 25, 5, "the report period: list index, start date, end date");

    const char* const io[] = {"the operation", "the file path", "bank account", "receivables account",
                              "products and services account", "expenses account", "interest account",
                              "taxes account", "trust account", "start date", "end date",
                              "adjustments account", "field separator"};
    // Tag is index plus one. The first and last rows, tag 1 (the operation) and tag 13 (the field
    // separator), default to the number 0, the eleven between them to empty text. The bound must
    // match the length of `io`, as a larger one would read past its end.
    for (int i = 0; i < 13; ++i)
        add(IO, i + 1, (i == 0 || i == 12) ? QVariant(0) : QVariant(QString()), io[i]);

    const char* const udfTables[] = {"clntudf", "clntudf2", "projudf", "produdf", "listudf", "acctudf"};
    // Here the meaning is the bare table name: tag 1 is clntudf, tag 3 projudf, tag 6 acctudf.
    // Reordering the array would attach the tags to other tables.
    for (int i = 0; i < 6; ++i)
        add(UDFOrder, i + 1, QString(), udfTables[i]);
    return c;
}

} // namespace

const QList<OptionEntry>& optionCatalogue()
{
    // Initialised once even when several threads call first. The list is const and lives to the
    // end of the program, so pointers to its entries stay valid.
    static const QList<OptionEntry> catalogue = buildCatalogue();
    return catalogue;
}

// A linear search that compares the cheap tag before the section text, ignoring case in the
// section. The first match wins, so a second row with the same section and tag would never be
// found. The caller does not own the returned pointer.
const OptionEntry* findOption(const QString& section, int tag)
{
    for (const OptionEntry& e : optionCatalogue())
        if (e.tag == tag && e.section.compare(section, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QVariant GetCatalogueOption(const QString& section, int tag)
{
    const OptionEntry* e = findOption(section, tag);
    // For an option outside the table, `e` is null: an invalid QVariant goes in as the default and
    // false as the shared flag.
    return GetOption(tag, section, e ? e->defaultValue : QVariant(), e && e->shared);
}

} // namespace tavrell
