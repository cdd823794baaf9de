/*
 * Holds the fixed word lists that sample data is drawn from, and picks a salute to suit a first
 * name. Callers draw entries by index through `pick`, whose bound is the array's declared length,
 * so adding, removing or reordering entries changes what a given seed generates.
 */
#include "setup/SampleNames.h"

#include <algorithm>
#include <iterator>

namespace tavrell::setup::SampleNames {

// `pick` reads these as Latin-1. The sample contacts' e-mail addresses drop the apostrophe, so
// "O'Neil" becomes "oneil" there.
const char* const Surnames[60] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez", "Martinez",
    "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
    "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson",
    "Walker", "Young", "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores",
    "Green", "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell", "Carter", "Roberts",
    "O'Neil", "O'Brien", "Smithers", "Smyth", "Schmidt", "Stone", "Sullivan", "Murphy", "Kelly", "Price"};
// `saluteFor` tells men from women by position alone, so new names must go in as man and woman
// pairs.
const char* const FirstNames[20] = {"James", "Mary", "John", "Patricia", "Robert", "Jennifer", "Michael", "Linda",
                                    "William", "Elizabeth", "David", "Barbara", "Richard", "Susan", "Joseph",
                                    "Jessica", "Thomas", "Sarah", "Charles", "Karen"};
// The sample products take their symbols from the first three letters, which differ for all twelve
// words.
const char* const CompanyWords[12] = {"Acme", "Harbor", "Summit", "Pioneer", "Granite", "Beacon", "Cedar", "Atlas",
                                      "Northwind", "Bluewater", "Keystone", "Riverside"};
const char* const CompanyKinds[6] = {"Holdings", "Partners", "Group", "Trust", "Associates", "Capital"};
const char* const PersonTypes[4] = {"Client", "Prospect", "Vendor", "Referral Source"};
const char* const Streets[24] = {"Main Street", "Oak Avenue", "Maple Drive", "Cedar Lane", "Elm Street",
                                 "Pine Road", "Washington Avenue", "Lake Shore Drive", "Hillcrest Road",
                                 "Park Place", "Church Street", "Mill Road", "River Road", "Sunset Boulevard",
                                 "Highland Avenue", "Walnut Street", "Spring Street", "Chestnut Street",
                                 "Willow Way", "Meadow Lane", "Forest Drive", "Orchard Road", "Bridge Street",
                                 "School Street"};
// The sample contacts split an entry at the bars and append two drawn digits to the last part:
// "627" and 4 give "62704".
const char* const Towns[12] = {"Springfield|IL|627", "Franklin|TN|370", "Greenville|SC|296", "Bristol|CT|060",
                               "Clinton|IA|527", "Fairview|OR|970", "Madison|WI|537", "Georgetown|TX|786",
                               "Salem|MA|019", "Arlington|VA|222", "Ashland|OR|975", "Dover|DE|199"};

QString saluteFor(const QString& first, quint32 draw)
{
    // Tested before the name is looked up, so it applies to any name; the remainder lets larger
    // draws work too, 7 counting as 3.
    if (draw % 4 == 3)
        return QStringLiteral("Dr.");
    const auto found = std::find_if(std::begin(FirstNames), std::end(FirstNames),
                                    [&](const char* name) { return first == QLatin1String(name); });
    // "Mary" is at index 1, hence a woman; a name not in the list falls through to "Mr.".
    const bool woman = found != std::end(FirstNames) && (found - std::begin(FirstNames)) % 2 == 1;
    if (!woman)
        return QStringLiteral("Mr.");
    // Draws of 3 are gone by now, so of 0 to 2 only 1 gives "Mrs.".
    return draw % 2 == 1 ? QStringLiteral("Mrs.") : QStringLiteral("Ms.");
}

} // namespace tavrell::setup::SampleNames
