/*
 * Loads a user's settings from the options store into a UserOptions value, checks what was typed
 * and writes it back in one transaction. loadUserOptions turns stored texts into usable values,
 * with a fallback for what is missing or unreadable; optionsRefusal then finds the first entry
 * that cannot be stored, and saveUserOptions writes four sections together. The save does not run
 * those checks itself, so optionsRefusal has to come first. After a failed save the store is
 * loaded again, so that it matches the database. Tag numbers mean something only within their
 * section, and loading and saving must agree on them.
 */
#include "setup/UserOptions.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "setup/SystemSetup.h"
#include "shell/SessionDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <cmath>

namespace tavrell::setup {

namespace {

using Values = QList<std::pair<int, QVariant>>;

// Reads one section of the store by tag. It keeps a reference to the store, which must outlive the
// reader.
class Reader {
public:
    Reader(const OptionsStore& options, const QString& section) : m_options(options), m_section(section) {}
    QString text(int tag, const QString& fallback) const
    {
        return m_options.GetOption(tag, m_section, fallback).toString();
    }
    // The fallback serves twice: as text for a missing value, and again when the stored text is no
    // whole number. A stored "abc" under tag 16 therefore gives 30, just as a missing row does.
    int number(int tag, int fallback) const
    {
        bool ok = false;
        const int value = text(tag, QString::number(fallback)).trimmed().toInt(&ok);
        return ok ? value : fallback;
    }
    // Only a stored 1 counts as on. A stored 2 or -1 reads as off even when the fallback is true,
    // because the fallback covers only missing or unreadable values.
    bool flag(int tag, bool fallback) const { return number(tag, fallback ? 1 : 0) == 1; }

private:
    const OptionsStore& m_options;
    QString m_section;
};

int flag(bool on)
{
    return on ? 1 : 0;
}

/// A schedule time as the planner reads it back: one the locale writes
/// otherwise ("09.00", "오전 9:00") was stored, and every schedule then
/// opened at the default hours instead.
std::optional<QTime> readTime(const QString& text)
{
    return ReadTimeText(text.trimmed());
}

} // namespace

// Minutes are cut, not rounded: "7.9" gives 7, and "4.9" gives 4, which optionsRefusal turns down.
// Text that is no number gives 0. The range test comes before the cast because converting a double
// too large for an int is undefined in C++.
int intervalMinutes(const QString& typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // Beyond the minutes a number holds is no interval either.
    return ok && std::fabs(value) < 2147483647.0 ? int(value) : 0;
}

UserOptions loadUserOptions(const OptionsStore& options, const QString& defaultFolder)
{
    UserOptions v;
    const Reader o(options, OptionSection::Options);
    const Reader o2(options, OptionSection::Options2);
    const Reader dialer(options, OptionSection::Dialer);
    const Reader defaults(options, OptionSection::Defaults);

    v.wordProcessor = o.number(1, 1);
    if (v.wordProcessor < 0 || v.wordProcessor > 2)
        v.wordProcessor = 1;
    v.pastDueUntimed = o.flag(2, false);
    v.hideCompleted = o.flag(3, true);
    v.leftToolbarLook = o.number(4, 1);
    v.topToolbar = o.flag(5, true);
    v.leftToolbar = o.flag(6, true);
    v.statusBar = o.flag(7, true);
    v.launchContacts = o.flag(8, false);
    v.launchHome = o.flag(9, true);
    // At most one of the two start windows stays on; when both are stored as on, home wins.
    if (v.launchHome)
        v.launchContacts = false;
    v.emailOnHome = o.flag(10, false);
    v.startTime = o.text(11, v.startTime);
    v.endTime = o.text(12, v.endTime);
    v.interval = o.text(13, v.interval);
    v.findLoadsAll = o.flag(14, true);
    v.checkMessages = o.flag(15, false);
    v.messageSeconds = o.number(16, 30);
    v.emailField = o.number(17, 3);
    v.windowMode = o.number(20, 0) == 1 ? 1 : 0;
    v.mailClient = o.flag(21, true);
    v.pastDueTimed = o.flag(25, false);

    v.showCompletedCommitments = o2.flag(1, false);
    // Only the lowest four bits are kept, here and on saving, so a stored 23 becomes 7.
    v.libraryPermissions = o2.number(2, 7) & 15;
    // A missing value gives 2, but a stored one outside 0 to 2, such as 5, becomes -1.
    // saveUserOptions writes any negative value as 2, so -1 never reaches the store.
    v.libraryCopy = o2.number(3, 2);
    if (v.libraryCopy < 0 || v.libraryCopy > 2)
        v.libraryCopy = -1;
    v.documentsFolder = o2.text(4, defaultFolder);
    v.askHistory = o2.flag(5, false);
    // The delay is matched as text, so it must be spelled exactly as in findDelays: a stored "1"
    // does not equal "1.0" and falls back to "0.5".
    v.findDelay = o2.text(6, v.findDelay);
    if (!findDelays().contains(v.findDelay))
        v.findDelay = findDelays().first();
    v.billType = o2.number(8, 0);
    v.newsAutoUpdate = o2.flag(9, true);
    v.browser = o2.number(10, 0) == 1 ? 1 : 0;

    v.port = dialer.text(1, v.port);
    v.dialPrefix = dialer.text(2, QString());
    v.portSettings = dialer.text(3, v.portSettings);
    v.areaCode = dialer.text(4, QString());
    v.timeOut = dialer.text(5, v.timeOut);

    v.city = defaults.text(1, QString());
    v.state = defaults.text(2, QString());
    v.zip = defaults.text(3, QString());
    v.country = defaults.text(4, QString());
    v.dialCommand = defaults.text(24, v.dialCommand);
    v.hangUpCommand = defaults.text(25, v.hangUpCommand);
    return v;
}

// Covers the same four sections that loadUserOptions reads and saveUserOptions writes; a section
// added there belongs here too.
void rereadUserOptions(OptionsStore& options)
{
    for (const QString& section :
         {OptionSection::Options, OptionSection::Options2, OptionSection::Dialer, OptionSection::Defaults})
        options.refreshRow(section);
}

QStringList findDelays()
{
    // Built once, on the first call: twenty texts in half steps, from "0.5" (1 / 2.0) to "10.0"
    // (20 / 2.0). The list is never empty, which loadUserOptions relies on when it takes the first
    // entry.
    static const QStringList delays = [] {
        QStringList d;
        for (int half = 1; half <= 20; ++half)
            d << QString::number(half / 2.0, 'f', 1);
        return d;
    }();
    return delays;
}

namespace {

/// The seconds as the dialler reads them back: digits alone ("1,000" typed
/// is 1000).
QString timeOutToStore(const QString& typed)
{
    const auto seconds = readNumber(typed, /*whole*/ true);
    return seconds ? numberText(*seconds) : typed.trimmed();
}

/// The Auto Dial tab's one check: the stop-after seconds.
std::optional<OptionsRefusal> dialRefusal(const UserOptions& v)
{
    // Blank text is caught before the number check so that it gets its own message.
    if (v.timeOut.trimmed().isEmpty())
        return OptionsRefusal{QStringLiteral("You must enter an 'Stop After...' value."), OptionsTab::AutoDial,
                              QStringLiteral("txtTimeOut")};
    // The dialler waits that many whole seconds for the modem: "-5", "0" or
    // "abc" stored would end every dial attempt before it began.
    if (const auto refused =
            numberFieldRefusal(QStringLiteral("Stop Dialing after"), v.timeOut, /*whole*/ true, NumberSpan::Positive))
        return OptionsRefusal{*refused, OptionsTab::AutoDial, QStringLiteral("txtTimeOut")};
    return std::nullopt;
}

} // namespace

// Returns the first refusal only, with the tab and field it belongs to. When the Planner tab is
// not shown, just the dial check runs. The order matters: both times must have been read
// successfully before they are dereferenced for the comparison.
std::optional<OptionsRefusal> optionsRefusal(const UserOptions& v, bool plannerShown)
{
    if (!plannerShown)
        return dialRefusal(v);
    if (!readTime(v.startTime))
        return OptionsRefusal{QStringLiteral("You must enter a start time."), OptionsTab::Planner,
                              QStringLiteral("txtStartTime")};
    if (!readTime(v.endTime))
        return OptionsRefusal{QStringLiteral("You must enter an end time."), OptionsTab::Planner,
                              QStringLiteral("txtEndTime")};
    // The day's open slots run from the start to the end: an end before
    // the start left every day of the schedule without one.
    if (*readTime(v.endTime) < *readTime(v.startTime))
        return OptionsRefusal{QStringLiteral("The end time must be later than the start time."), OptionsTab::Planner,
                              QStringLiteral("txtEndTime")};
    if (intervalMinutes(v.interval) < 5)
        return OptionsRefusal{QStringLiteral("You must enter an interval greater than 5 minutes."),
                              OptionsTab::Planner, QStringLiteral("txtInterval")};
    return dialRefusal(v);
}

// Gives nullopt for a blank text or a path that is no existing folder; the save then leaves the
// stored folder as it was. With the program running in C:/work, an existing "docs" becomes
// "C:/work/docs/".
std::optional<QString> documentsFolderToStore(const QString& typed)
{
    QString folder = typed.trimmed();
    if (folder.isEmpty())
        return std::nullopt;
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    // A relative folder was found from where this program was started; kept
    // as typed, a later start from elsewhere read another folder, or none.
    return info.isRelative() ? QDir::current().absoluteFilePath(folder) : folder;
}

bool saveUserOptions(OptionsStore& options, const UserOptions& v, int currentWindowMode)
{
    Values general{{1, v.wordProcessor}, {2, flag(v.pastDueUntimed)}, {25, flag(v.pastDueTimed)},
                   {3, flag(v.hideCompleted)}, {4, v.leftToolbarLook}, {5, flag(v.topToolbar)},
                   {6, flag(v.leftToolbar)}, {7, flag(v.statusBar)}, {8, flag(v.launchContacts)},
                   {9, flag(v.launchHome)}, {10, flag(v.emailOnHome)}, {21, flag(v.mailClient)},
                   {11, v.startTime.trimmed()}, {12, v.endTime.trimmed()}, {13, intervalMinutes(v.interval)},
                   {14, flag(v.findLoadsAll)}, {15, flag(v.checkMessages)}, {17, v.emailField}};
    // A number of seconds that is not among MessageIntervals is not written, so the row stored
    // earlier stays.
    for (int seconds : MessageIntervals)
        if (v.messageSeconds == seconds)
            general.append({16, seconds});
    // Written only when it differs from the mode the caller passed as current.
    if (v.windowMode != currentWindowMode)
        general.append({20, v.windowMode});

    // Tag 7 of this section is left out: it holds the lookup prefix, which saveSetup writes.
    Values second{{1, flag(v.showCompletedCommitments)}, {5, flag(v.askHistory)}, {6, v.findDelay},
                  {8, v.billType}, {2, v.libraryPermissions & 15}, {9, flag(v.newsAutoUpdate)},
                  {10, v.browser}, {3, v.libraryCopy < 0 ? 2 : v.libraryCopy}};
    if (const auto folder = documentsFolderToStore(v.documentsFolder))
        second.append({4, *folder});

    const Values dialer{{1, v.port.trimmed()}, {2, v.dialPrefix.trimmed()}, {3, v.portSettings.trimmed()},
                        {4, v.areaCode.trimmed()}, {5, timeOutToStore(v.timeOut)}};
    const Values defaults{{25, v.hangUpCommand.trimmed()}, {24, v.dialCommand.trimmed()},
                          {1, v.city}, {2, v.state}, {3, v.zip}, {4, v.country}};

    DBase& db = options.database();
    bool stored = false;
    try {
        // Declared before the transaction and so destroyed after it: the transaction has ended by
        // the time this object goes, whether by commit, failure or exception. The message box in
        // the handler comes later still.
        HeldMessages held;
        DBase::Transaction tx(db);
        // The first section that fails stops the chain, and without the commit none of the four is
        // kept.
        stored = options.SaveOptions(OptionSection::Options, general)
                 && options.SaveOptions(OptionSection::Options2, second)
                 && options.SaveOptions(OptionSection::Dialer, dialer)
                 && options.SaveOptions(OptionSection::Defaults, defaults);
        if (stored)
            tx.commit();
    } catch (const DbError& e) {
        stored = false;
        AppMsgBox(QStringLiteral("Your settings could not be saved.\n\n%1").arg(e.text()), vbOKOnly | vbExclamation);
    }
    if (!stored)
        rereadAfterRollback(options);
    return stored;
}

void rereadAfterRollback(OptionsStore& options)
{
    // The sections written before the one that failed were rolled back with
    // it, but the store already holds their new values: without this the
    // dialog opened again, and the program, showed values never stored.
    try {
        options.LoadOptions(options.userId());
    } catch (const DbError&) {
        // The database cannot be read either; the failure was said.
    }
}

// Compares the values as they would be stored: spaces around times do not count, and "30" and
// "30.0" are the same interval. A new setting that affects the schedule must be added here.
bool scheduleChanged(const UserOptions& before, const UserOptions& after)
{
    return before.pastDueUntimed != after.pastDueUntimed || before.pastDueTimed != after.pastDueTimed
           || before.hideCompleted != after.hideCompleted || before.startTime.trimmed() != after.startTime.trimmed()
           || before.endTime.trimmed() != after.endTime.trimmed()
           || intervalMinutes(before.interval) != intervalMinutes(after.interval);
}

// Acts only on an edit of the person types list, in any letter case, and only once options are
// loaded. A DbError from the reload is not caught here.
void followCodeListEdit(const QString& tag, OptionsStore& options, ChoiceCache& choices,
                        shell::SessionDefaults& defaults)
{
    if (tag.compare(QLatin1String("persontypes"), Qt::CaseInsensitive) != 0 || !options.isLoaded())
        return;
    options.LoadOptions(options.userId());
    const QString stored = options.GetOption(10, OptionSection::Defaults, QString()).toString();
    // Set before followPersonTypes is called, together with the stored type. With nothing stored,
    // PersonType keeps its present value until that call.
    defaults.PersonTypeStored = !stored.isEmpty();
    if (defaults.PersonTypeStored)
        defaults.PersonType = stored;
    defaults.followPersonTypes(choices);
}

} // namespace tavrell::setup
