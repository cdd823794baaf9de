#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell {
class ChoiceCache;
class OptionsStore;
}
namespace tavrell::shell {
struct SessionDefaults;
}

namespace tavrell::setup {

/// The tabs of the options dialog, in their order.
enum class OptionsTab : int { General = 0, AutoDial = 1, Contacts = 2, Planner = 3, Documents = 4, Other = 5 };

/// A user's own working options, as the options dialog shows and stores
/// them: sections "Options", "Options2", "Dialer" and "Defaults" of the
/// user's row (the shared row is never read or written here). The
/// new-record defaults of "Defaults" 5 to 12 are the session's
/// (`shell::SessionDefaults`) and not part of this.
struct UserOptions {
    // "Options"
    int wordProcessor = 1;          ///< 1: 0 Paperhand (RTF), 1 Word (DOCX), 2 WordPerfect (ODT)
    bool pastDueUntimed = false;    ///< 2
    bool hideCompleted = true;      ///< 3
    int leftToolbarLook = 1;        ///< 4: 0 white, 1 traditional, 2 marble, 3 dark grey
    bool topToolbar = true;         ///< 5
    bool leftToolbar = true;        ///< 6
    bool statusBar = true;          ///< 7
    bool launchContacts = false;    ///< 8
    bool launchHome = true;         ///< 9
    bool emailOnHome = false;       ///< 10 (kept as stored: the home page has no e-mail line)
    QString startTime = QStringLiteral("8:00 AM");  ///< 11
    QString endTime = QStringLiteral("5:00 PM");    ///< 12
    QString interval = QStringLiteral("30");        ///< 13, minutes, as typed
    bool findLoadsAll = true;       ///< 14
    bool checkMessages = false;     ///< 15
    int messageSeconds = 30;        ///< 16; a value other than 10, 30, 60 is kept as stored
    int emailField = 3;             ///< 17: 1 To, 2 Cc, 3 Bcc (unset: Bcc); 0 none
    int windowMode = 0;             ///< 20: 0 single, 1 multiple
    bool mailClient = true;         ///< 21
    bool pastDueTimed = false;      ///< 25
    // "Options2"
    bool showCompletedCommitments = false; ///< 1
    int libraryPermissions = 7;     ///< 2: 1 view, 2 check out, 4 history, 8 permissions
    int libraryCopy = 2;            ///< 3: 0 copy, 1 copy and view, 2 ask; -1 none chosen
    QString documentsFolder;        ///< 4
    bool askHistory = false;        ///< 5
    QString findDelay = QStringLiteral("1.0"); ///< 6, seconds
    int billType = 0;               ///< 8
    bool newsAutoUpdate = true;     ///< 9
    int browser = 0;                ///< 10: 0 the program's browser view, 1 the desktop's browser
    // "Dialer"
    QString port = QStringLiteral("2"); ///< 1: a device the system lists (older offices: its number)
    QString dialPrefix;             ///< 2
    QString portSettings = QStringLiteral("9600,n,8,1"); ///< 3
    QString areaCode;               ///< 4
    QString timeOut = QStringLiteral("30"); ///< 5, seconds
    // "Defaults"
    QString city, state, zip, country;      ///< 1 to 4 of a new contact
    QString dialCommand = QStringLiteral("ATDT"); ///< 24
    QString hangUpCommand = QStringLiteral("ATH"); ///< 25

    bool operator==(const UserOptions&) const = default;
};

/// The user's options as stored, with the defaults for what is missing. The
/// documents folder defaults to `defaultFolder`; the two start-up choices
/// exclude each other, the home screen winning when both are stored.
UserOptions loadUserOptions(const OptionsStore& options, const QString& defaultFolder);
/// Reads the user's rows of the sections the options dialog owns again, as
/// stored now: the same user may have saved options at another workstation
/// since this session read them, and the dialog writes every value it shows.
/// Unread, the session's copy stays.
void rereadUserOptions(OptionsStore& options);

/// The 20 delays of the Find window: "0.5", "1.0" ... "10.0".
QStringList findDelays();
/// The three message intervals offered, in seconds.
inline constexpr int MessageIntervals[] = {10, 30, 60};

/// A value the dialog refuses: its message, and the tab and field to show.
struct OptionsRefusal {
    QString message;
    OptionsTab tab;
    QString field;      ///< the object name of the field to focus
};
/// The first value refused, in the dialog's order: no start time, no end
/// time, an interval under 5 minutes (empty or not a number too), an empty
/// stop-after value. A time is refused when it does not read as one.
/// Without the planner tab (`plannerShown` false) its values are the stored
/// ones, written back as they were, and not checked: the user could not
/// mend them, and no other option could be stored.
std::optional<OptionsRefusal> optionsRefusal(const UserOptions& values, bool plannerShown = true);

/// The document folder as stored: with a closing separator; nullopt when
/// it names no existing folder (the stored one then stays).
std::optional<QString> documentsFolderToStore(const QString& typed);

/// Writes every value in the user's row, in one transaction: all of them or
/// none. The window mode only when it differs from `currentWindowMode`,
/// the message interval only when it is one of those offered, the document
/// folder only when it exists. Texts are stored trimmed where the dialog
/// trims them. Returns false when nothing was stored (the store has told
/// the user why).
bool saveUserOptions(OptionsStore& options, const UserOptions& values, int currentWindowMode);
/// The schedule interval as stored and as the running program takes it:
/// the whole minutes of the typed number ("45.5" is 45), 0 for no number.
int intervalMinutes(const QString& typed);
/// Reads the user's and the shared options again after a transaction that
/// wrote some of them failed and was rolled back, so that the store holds
/// what is stored.
void rereadAfterRollback(OptionsStore& options);

/// True when two sets differ in what the schedules show (the past-due and
/// completed switches, the day's start and end, the interval).
bool scheduleChanged(const UserOptions& before, const UserOptions& after);

/// After an edit of code list `tag`: a person type renamed there was carried
/// to the stored default type of a new contact ("Defaults" 10), so the
/// session's copies follow: `options` reads the user's rows again and
/// `defaults` takes the stored type, or without one the built-in default
/// under its name in `choices` now. Other lists change nothing here.
/// Throws DbError.
void followCodeListEdit(const QString& tag, OptionsStore& options, ChoiceCache& choices,
                        shell::SessionDefaults& defaults);

} // namespace tavrell::setup
