#include "records/AccountValues.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "trading/PortfolioCodes.h"

#include <QDateTime>
#include <QHash>
#include <mutex>
#include <vector>

namespace tavrell::records {

namespace {

QString valuesUnchangedMessage()
{
    return QStringLiteral("The account values could not be calculated; the values shown are unchanged.");
}

/// What was asked: the account, the day (and whether it was today, whose
/// cash comes from the account row) and the code lists it was valued with:
/// the product types' classes as the cache holds them now, which a reload
/// after a change of the set-up can alter after the database has changed.
struct AskedValues {
    int account = 0;
    qint64 day = 0;
    bool today = false;
    const ChoiceCache* choices = nullptr;
    size_t productTypes = 0;
    friend bool operator==(const AskedValues&, const AskedValues&) = default;
};
size_t qHash(const AskedValues& a, size_t seed = 0)
{
    return qHashMulti(seed, a.account, a.day, a.today, quintptr(a.choices), a.productTypes);
}

/// The values calculated on each connection since its database last changed:
/// asked again, an account's values on a day come from here without reading
/// a lot or a price. Whatever is kept goes as soon as the connection's change
/// mark moves, so a change made anywhere (on another workstation too) is seen
/// by the next calculation.
class KeptValues {
public:
    std::optional<AccountValuesResult> find(const QString& connection, const QString& mark, const AskedValues& asked,
                                            const Visibility& visibility)
    {
        const std::lock_guard lock(m_mutex);
        Connection& c = current(connection, mark);
        const auto at = c.values.constFind(asked);
        if (at == c.values.cend())
            return std::nullopt;
        for (const auto& [seenBy, result] : *at)
            if (seenBy == visibility)
                return result;
        return std::nullopt;
    }
    void keep(const QString& connection, const QString& mark, const AskedValues& asked, const Visibility& visibility,
              const AccountValuesResult& result)
    {
        const std::lock_guard lock(m_mutex);
        if (m_count >= MaxKept) {
            m_connections.clear();
            m_count = 0;
        }
        current(connection, mark).values[asked].push_back({visibility, result});
        ++m_count;
    }

private:
    static constexpr int MaxKept = 20000;
    struct Connection {
        QString mark;
        QHash<AskedValues, std::vector<std::pair<Visibility, AccountValuesResult>>> values;
    };
    /// The connection's kept values, emptied when its mark has moved.
    Connection& current(const QString& connection, const QString& mark)
    {
        Connection& c = m_connections[connection];
        if (c.mark != mark) {
            for (const auto& seen : std::as_const(c.values))
                m_count -= int(seen.size());
            c.values.clear();
            c.mark = mark;
        }
        return c;
    }

    std::mutex m_mutex;
    QHash<QString, Connection> m_connections;
    int m_count = 0;
};

KeptValues& keptValues()
{
    static KeptValues kept;
    return kept;
}

AccountValuesResult calculateValues(DBase& db, const ChoiceCache& choices, const Visibility& visibility,
                                    int accountId, const QDate& today, const Currency& debt)
{
    AccountValuesResult result;
    result.values.debt = debt;
    positions::GetPortData engine(db, choices);
    positions::SetupRequest request;
    request.accounts = {accountId};
    request.start = trading::firstTradeDay();
    request.end = today;
    request.userId = 0;
    request.visibility = visibility;
    const positions::SetupResult setUp = engine.SetUp(request);
    result.engineMessages = engine.takeMessages();
    switch (setUp) {
    case positions::SetupResult::SetUp:
        break;
    case positions::SetupResult::NoProduct:
        // No trade names a product: the account holds nothing, worth 0.
        return result;
    case positions::SetupResult::NoAccount:
        result.outcome = AccountValuesOutcome::NotLoaded;
        result.message = QStringLiteral("The account could not be loaded for the calculation (it may have been "
                                        "deleted, or you may not see its client); the values shown are unchanged.");
        return result;
    default:
        result.outcome = AccountValuesOutcome::Failed;
        if (result.engineMessages.isEmpty())
            result.message = valuesUnchangedMessage();
        return result;
    }
    const qint32 selected = engine.nFirstTransactions(positions::TransactionSelection::AccountValue);
    result.engineMessages += engine.takeMessages();
    if (selected == 0) {
        // Nothing selected and nothing to tell: no trade up to today. A failed
        // selection tells why; zeros would then overwrite real values.
        if (!result.engineMessages.isEmpty()) {
            result.outcome = AccountValuesOutcome::Failed;
            result.message = valuesUnchangedMessage();
        }
        return result;
    }
    if (!engine.AssignAccountRecordData(result.values)) {
        result.outcome = AccountValuesOutcome::Failed;
        result.message = valuesUnchangedMessage();
        return result;
    }
    if (result.values.shortValue < Currency())
        result.values.shortValue = -result.values.shortValue;
    result.values.debt = debt;
    return result;
}

} // namespace

AccountValuesResult CalculateAccountValues(DBase& db, const ChoiceCache& choices, const Visibility& visibility,
                                           int accountId, const QDate& today, const Currency& debt)
{
    // The mark is taken before anything is read, so that a change committed
    // while the values are calculated moves it past what is kept.
    std::optional<QString> mark;
    try {
        mark = db.changeMark();
    } catch (const DbError&) {
        // The calculation meets the same error and says it.
    }
    if (!mark)
        return calculateValues(db, choices, visibility, accountId, today, debt);
    const ChoiceList& types = choices.productTypes();
    const AskedValues asked{accountId, today.toJulianDay(), today == QDate::currentDate(), &choices,
                            qHashMulti(0, types.codes, types.maps)};
    if (std::optional<AccountValuesResult> kept = keptValues().find(db.connectionName(), *mark, asked, visibility)) {
        kept->values.debt = debt;
        return *kept;
    }
    AccountValuesResult result = calculateValues(db, choices, visibility, accountId, today, debt);
    // A failure may pass (a lost connection, a busy server): only values are kept.
    if (result.outcome != AccountValuesOutcome::Failed)
        keptValues().keep(db.connectionName(), *mark, asked, visibility, result);
    return result;
}

} // namespace tavrell::records
