#pragma once

#include "foundation/Currency.h"
#include "foundation/Visibility.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace tavrell {
class DBase;
class Session;
struct BusDevSettings;
} // namespace tavrell

namespace tavrell::home {

class TodayRows;

/// The heading of the today list's business-development section.
inline const QString BusDevHeading = QStringLiteral("Business Development");

/// How a checked row reaches the employee who owns it.
enum class BusDevOwner {
    User,     ///< its own `userid` column (`owner` names it)
    Contact,  ///< its `ownerid` contact's owner: projects and accounts
    Account,  ///< its `acc_id` account's contact's owner: trades
};

/// One age check: is there an owned row of `table` whose `column` is later
/// than `days` days before now? `where` (bound with `whereParams`) narrows
/// the rows. Table and column names come from code, never from data.
struct AgeCheck {
    QString table;
    QString column = QStringLiteral("addedon");
    int days = 0;
    QString where;
    QVariantList whereParams;
    BusDevOwner owner = BusDevOwner::User;
    QString ownerColumn = QStringLiteral("userid");  ///< for `BusDevOwner::User`
};

/// The tests of the business-development alerts over one set of owners at
/// one moment. Each test is one query (an existence or a sum), never a loop
/// over records.
class BusDevChecks {
public:
    /// `owners`: whose records count as growth; `now`: the moment the day
    /// counts are taken back from.
    BusDevChecks(DBase& db, Visibility owners, QDateTime now);

    /// The owners the settings' style asks for: the user alone (style 0) or
    /// everyone the session may see (style 1; with the right to see all
    /// contacts, everyone).
    static Visibility ownersOf(const Session& session, const BusDevSettings& settings);
    /// The moment `days` days before `now`, its time of day kept.
    static QDateTime cutoff(const QDateTime& now, int days);

    /// True when no owned row was added (or marked in `column`) after the
    /// cutoff; false for a check that is off (`days` 0 or less). Throws DbError.
    bool TooLong(const AgeCheck& check) const;
    /// The total of the owned billable charges added in the last `days`
    /// days, exact; nullopt when the check is off (`days` 0 or less).
    /// Throws DbError (also for a total beyond the range of money).
    std::optional<Currency> TooLittleCharges(int days) const;

private:
    DBase& m_db;
    Visibility m_owners;
    QDateTime m_now;
};

/// One tripped check: its row kind and text as the today list shows them.
struct BusDevAlert {
    int type = 0;
    QString text;
    bool operator==(const BusDevAlert&) const = default;
};

/// What the section reads: the database, the logged-on user with his
/// rights, his settings (loaded here on first use), the moment and the
/// project term.
struct BusDevRequest {
    DBase& db;
    const Session& session;
    BusDevSettings& settings;
    QDateTime now;
    QString projectTerm = QStringLiteral("Project");
};

/// Runs the twelve checks in order, each only with its right, and returns
/// the tripped ones. Loads `settings` when they are not loaded. Throws DbError.
QList<BusDevAlert> BusDevAlerts(const BusDevRequest& request);

/// Appends the "Business Development" section to `rows`: its heading and a
/// row per tripped check; with nothing tripped the heading row is kept with
/// height 0, so only the section's spacer shows. Throws DbError; the rows
/// written before a failing check are kept.
void DoBusDev(TodayRows& rows, const BusDevRequest& request);

/// Whether the today list shows the section: the user keeps settings (a
/// `busdev` row) or has opened the wizard in this session. Loads `settings`.
/// Throws DbError.
bool BusDevShown(DBase& db, int userId, BusDevSettings& settings);

/// The largest day count the wizard stores (a hundred years).
inline constexpr int MaxBusDevDays = 36500;

/// A typed day count: a whole number from 0 to `MaxBusDevDays`, group
/// separators allowed; nullopt for anything else.
std::optional<int> BusDevDays(const QString& text);
/// A typed threshold: a non-negative amount; nullopt for anything else.
std::optional<Currency> BusDevAmount(const QString& text);

/// Writes `settings` as the row of `userId` in `busdev`: adds the row when
/// the user has none, else changes that row only; one transaction. On
/// success the settings are marked loaded and stored. Throws DbError.
void SaveBusDevSettings(DBase& db, int userId, BusDevSettings& settings);

} // namespace tavrell::home
