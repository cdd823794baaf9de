#include "setup/SampleOffice.h"

#include "activities/CompletedOccurrences.h"
#include "activities/ReminderRec.h"
#include "billing/BillCalc.h"
#include "billing/BillingBalances.h"
#include "billing/BillSave.h"
#include "billing/BillSetup.h"
#include "billing/BillingCodeStore.h"
#include "billing/BudgetStore.h"
#include "billing/ChargeEntry.h"
#include "billing/FactoryContent.h"
#include "billing/PaymentStore.h"
#include "catalog/DataDictionary.h"
#include "catalog/ListStore.h"
#include "contacts/ClientRec.h"
#include "contacts/FactoryContent.h"
#include "contacts/PersonName.h"
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "foundation/Vocabulary.h"
#include "performance/BalanceSave.h"
#include "positions/PortfolioCalc.h"
#include "planner/AutoStore.h"
#include "projects/LibraryStore.h"
#include "records/AccountValuesBatch.h"
#include "records/FactoryContent.h"
#include "records/ProductFields.h"
#include "reports/model/FactoryReports.h"
#include "setup/SampleNames.h"
#include "setup/SampleTradesCopy.h"
#include "shell/AutoScripts.h"
#include "shell/FactoryContent.h"
#include "shell/RecordAccess.h"
#include "trading/CashOfTrade.h"
#include "trading/FactoryContent.h"
#include "trading/ModelTargets.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"
#include "trading/Posting.h"
#include "trading/TransactionRows.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace tavrell::setup {

QDate sampleDate() { return QDate(2006, 7, 5); }

SampleShape SampleShape::full()
{
    SampleShape s;
    s.contacts = 300;
    s.projects = 60;
    s.activities = 400;
    s.accounts = 150;
    s.products = 80;
    s.trades = 16500;
    s.billingAccounts = 40;
    s.lists = 6;
    s.documents = 8;
    return s;
}

namespace {

/// Days from a closed project's opening to its closing: its plan's last step
/// lies 52 days on, and the move to today may bring a project up to a month
/// less far than its plan.
constexpr int ClosedAfter = 90;

/// The month-end history of every account from the month of `first` to the
/// month end `last`, as Month End Save writes it, and the accounts' stored
/// values as "Account Values Calculation" leaves them at `last`, the day of
/// the latest prices.
void saveHistory(DBase& db, const QDate& first, const QDate& last)
{
    // The engines read the product types, sectors and ratings from the cache, as a session has them loaded.
    ChoiceCache choices(db);
    for (const char* tag : {"prodtypes", "indsecs", "rating1"})
        choices.LoadChoices(QString::fromLatin1(tag));
    performance::BalanceSaveRequest request;
    request.start = first;
    request.end = last;
    request.visibility = Visibility::everyone();
    // The lot readers read on connections of their own, which would not see
    // the office while it is being made.
    request.lotReaders = 0;
    const performance::BalanceSaveResult result = performance::DoBalanceSave(db, choices, request);
    if (result.status == performance::BalanceSaveStatus::Failed)
        throw DbError(DbError::Kind::Other, result.message);
    records::AccountValuesBatchRequest values;
    values.today = last;
    values.visibility = Visibility::everyone();
    const records::AccountValuesBatchResult valued = records::RecalculateAccountValues(db, choices, values);
    if (!valued.error.isEmpty())
        throw DbError(DbError::Kind::Other, valued.error);
}

using namespace SampleNames;
using trading::SecurityType;
using trading::TransType;

constexpr int Adviser = 1;
constexpr int Assistant = 2;
constexpr int Administrator = 3;
constexpr int Workgroup = 4;
constexpr int Room = 5;

/// The sample office acts as its administrator would: every right, every record.
class SampleAccess : public shell::RecordAccess {
public:
    int userId() const override { return Adviser; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

Price cents(qint64 value) { return Price::fromRaw(value * (Price::Scale / 100)); }
/// A bond's price in ten-thousandths of par, the unit its arithmetic takes (par 1.0).
Price ofPar(qint64 value) { return Price::fromRaw(value * (Price::Scale / 10000)); }

QDate monthEnd(const QDate& day) { return QDate(day.year(), day.month(), day.daysInMonth()); }

/// The last two letters of a sample call option's symbol: its month of
/// expiration ("A" January to "L" December) and its strike ("C").
QString optionSymbolLetters(int month)
{
    return QString(QChar(u'A' + month - 1)) + u'C';
}

/// How an investment objective of the office's list divides a portfolio
/// between the asset classes it holds, in percent: every account of the
/// objective aims at it and its model portfolio is built from it, so that
/// each level of the model adds up to the whole.
struct ObjectiveMix {
    const char* objective;
    int equity;
    int fixed;
    int cash;
};

constexpr ObjectiveMix ObjectiveMixes[] = {
    {"Capital Preservation", 10, 50, 40}, {"Income", 25, 60, 15},           {"Growth and Income", 50, 40, 10},
    {"Growth", 70, 25, 5},                {"Aggressive Growth", 85, 10, 5}, {"Speculation", 90, 5, 5},
};

/// The mix of an objective's name; an entry the office added itself gets the balanced one.
const ObjectiveMix& mixOf(const QString& objective)
{
    for (const ObjectiveMix& m : ObjectiveMixes)
        if (objective == QLatin1String(m.objective))
            return m;
    return ObjectiveMixes[2];
}

/// An objective's target of each asset class, in the classes' code order.
std::array<double, trading::AssetClassCount> classTargets(const ObjectiveMix& mix)
{
    std::array<double, trading::AssetClassCount> t{};
    t[size_t(trading::AssetClass::Equity)] = mix.equity;
    t[size_t(trading::AssetClass::Fixed)] = mix.fixed;
    t[size_t(trading::AssetClass::Cash)] = mix.cash;
    return t;
}

/// How an investment objective's accounts divide their holdings between the
/// risk categories, "A" (the safest) to "H", in percent, adding up to 100:
/// the more an objective holds in stocks, the more of it lies in the riskier
/// categories. Risk Distribution sets each account's holdings against them.
struct ObjectiveRisk {
    const char* objective;
    std::array<int, trading::RiskCategoryCount> targets;
};

constexpr ObjectiveRisk ObjectiveRisks[] = {
    {"Capital Preservation", {40, 30, 20, 10, 0, 0, 0, 0}}, {"Income", {20, 30, 25, 15, 10, 0, 0, 0}},
    {"Growth and Income", {10, 15, 25, 25, 15, 10, 0, 0}},   {"Growth", {5, 10, 15, 25, 25, 15, 5, 0}},
    {"Aggressive Growth", {5, 5, 10, 15, 25, 25, 10, 5}},    {"Speculation", {5, 5, 5, 10, 20, 25, 20, 10}},
};

/// The risk targets of an objective's name; an entry the office added itself gets the balanced ones.
const std::array<int, trading::RiskCategoryCount>& riskTargets(const QString& objective)
{
    for (const ObjectiveRisk& r : ObjectiveRisks)
        if (objective == QLatin1String(r.objective))
            return r.targets;
    return ObjectiveRisks[2].targets;
}

struct Person {
    qint32 id = 0;
    QString name;
    int owner = Adviser;
    bool household = false; ///< the head of a household
};

struct ProductInfo {
    qint32 id = 0;
    SecurityType type = SecurityType::CommonStock;
    QString symbol;
    std::vector<Price> prices; ///< one per month end, oldest first; a bond's per unit of par
    int splitMonth = -1;       ///< the month whose end splits it, two for one
    int typeCode = 0;          ///< its entry of the office's product types
    Currency coupon;           ///< a bond's yearly coupon per unit of par
};

bool isBond(const ProductInfo& p)
{
    return p.type == SecurityType::CorporateBond || p.type == SecurityType::MuniBond || p.type == SecurityType::Treasury;
}

/// One area after the other, each in a transaction of its own.
class Builder {
public:
    Builder(DBase& db, quint64 seed, const SampleShape& shape)
        : m_db(db), m_rng(quint32(seed ^ (seed >> 32))), m_shape(shape)
    {
        m_last = sampleDate();
        m_first = QDate(m_last.year() - shape.years, m_last.month(), 1);
        m_months = shape.years * 12;
    }

    void factoryContent()
    {
        shell::writeFactoryContent(m_db);
        contacts::writeFactoryContent(m_db);
        records::writeFactoryContent(m_db);
        trading::writeFactoryContent(m_db);
        billing::writeFactoryContent(m_db);
        reports::writeFactoryReports(m_db);
        trading::LoadCashDebtIds(m_db, m_ids);
    }

    /// Told during a long area what part of it is in work.
    std::function<void(const QString& part, int partsDone)> partDone;
    /// The month-end history and the accounts' values left to the shift.
    bool historyOnShift = false;

    void people();
    void contactsAndHistory();
    void projects();
    void activities();
    void products();
    void trades();
    void history();
    void billing();
    void lists();
    void library();
    void scripts();

private:
    QDateTime stamp(const QDate& day) const { return QDateTime(day, QTime(9, 0)); }
    QDate dayInPeriod() { return m_first.addDays(m_rng.bounded(quint32(m_first.daysTo(m_last)))); }
    int monthOf(const QDate& day) const
    {
        return std::clamp((day.year() - m_first.year()) * 12 + day.month() - m_first.month(), 0, m_months - 1);
    }
    QDate monthEndOf(int month) const { return monthEnd(m_first.addMonths(month)); }
    /// The codes of the office's code list `tag`, by their entries' texts.
    QHash<QString, int> choiceCodes(const char* tag)
    {
        QHash<QString, int> codes;
        m_db.readRows(QStringLiteral("SELECT Descrpn, idx FROM choices WHERE tag = ?"), {QString::fromLatin1(tag)},
                      [&](QSqlQuery& q) {
                          while (q.next())
                              codes.insert(q.value(0).toString(), q.value(1).toInt());
                      });
        return codes;
    }
    void bulk(const char* table, const QStringList& columns, const QList<QVariantList>& rows)
    {
        if (!rows.isEmpty())
            m_db.bulkInsert(QString::fromLatin1(table), columns, rows);
    }
    /// The empty user-field rows of new projects or accounts, as their views
    /// write them: the merges and list queries join each record to its row.
    void userFieldRows(const char* table, const QList<qint64>& ids)
    {
        QList<QVariantList> rows;
        rows.reserve(ids.size());
        for (const qint64 id : ids)
            rows.append(QVariantList{id});
        bulk(table, {QStringLiteral("id")}, rows);
    }
    trading::PostingResult post(DBase& db, RecSet& rs, const trading::Transaction& t)
    {
        if (!trading::nXferContainerToTransRecSet(rs, t, /*addNew*/ true))
            return trading::PostingResult::StoreFailed;
        return trading::PostTheTrade(db, rs, m_last, m_ids);
    }

    DBase& m_db;
    QRandomGenerator m_rng;
    SampleShape m_shape;
    QDate m_first, m_last;
    int m_months = 0;
    trading::CashDebtIds m_ids;
    SampleAccess m_access;
    std::vector<Person> m_people;
    std::vector<ProductInfo> m_products;
    qint32 m_moneyFund = 0;
    QList<qint32> m_accounts;
    QList<qint32> m_projects;
};

void Builder::people()
{
    DBase::Transaction tx(m_db);
    // Row 1 is the first user; a new office has no other. No password: the
    // others cannot log on until the administrator gives them one.
    const QDateTime when = stamp(m_first);
    const QStringList columns{QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Logon"), QStringLiteral("Password"),
                              QStringLiteral("accLevel"), QStringLiteral("type"), QStringLiteral("Num"),
                              AuditColumns::AddedOn, AuditColumns::AddedBy};
    bulk("users", columns,
         {{Assistant, QStringLiteral("Karen Walker"), QStringLiteral("karen"), QVariant(), 5, int(UserKind::Employee), 0, when, Adviser},
          {Administrator, QStringLiteral("Thomas Hill"), QStringLiteral("thomas"), QVariant(), 10, int(UserKind::Employee), 0, when, Adviser},
          // Num is the count of the links written below, as the administration
          // keeps it; logon and password "na", as its save stores them, so that
          // no employee can take "na" as a logon.
          {Workgroup, QStringLiteral("Advisory Team"), QStringLiteral("na"), QStringLiteral("na"), 1, int(UserKind::Workgroup), 3, when, Adviser},
          {Room, QStringLiteral("Conference Room"), QStringLiteral("na"), QStringLiteral("na"), 1, int(UserKind::Equipment), 3, when, Adviser}});
    m_db.syncKeyGenerator(QStringLiteral("users"));
    QList<QVariantList> members;
    for (int group : {Workgroup, Room})
        for (int employee : {Adviser, Assistant, Administrator})
            members.append({group, employee});
    bulk("extaccess", {QStringLiteral("userid"), QStringLiteral("extid")}, members);
    tx.commit();
}

void Builder::contactsAndHistory()
{
    DBase::Transaction tx(m_db);
    const QList<qint64> keys = m_db.reserveKeys(QStringLiteral("clients"), m_shape.contacts);
    QList<QVariantList> rows, relations, udf, history;
    static const char* const Hobbies[] = {"Golf", "Sailing", "Tennis", "Gardening", "Travel", "Chess"};
    static const char* const Notes[] = {"Called about the quarterly review", "Sent the account statement",
                                        "Meeting at the office", "Left a message", "Discussed retirement goals",
                                        "Rebalanced the portfolio", "Mailed the newsletter", "Reviewed insurance needs"};
    int k = 0;
    while (k < keys.size()) {
        const bool company = m_rng.bounded(5) == 0;
        const QString surname = pick(m_rng, Surnames);
        const QStringList town = pick(m_rng, Towns).split(u'|');
        const QString street = QStringLiteral("%1 %2").arg(10 + m_rng.bounded(9900)).arg(pick(m_rng, Streets));
        const QString zip = town[2] + QStringLiteral("%1").arg(m_rng.bounded(100), 2, 10, QLatin1Char('0'));
        const QString firm = company ? pick(m_rng, CompanyWords) + u' ' + pick(m_rng, CompanyKinds) : QString();
        const int size = company ? 1 : std::min<int>(int(keys.size()) - k, 1 + int(m_rng.bounded(3)));
        const int owner = m_rng.bounded(4) == 0 ? Assistant : Adviser;
        const QString type = company ? QStringLiteral("Vendor")
                                     : QString::fromLatin1(m_rng.bounded(4) == 0 ? "Prospect" : "Client");
        const qint32 head = qint32(keys[k]);
        QStringList household;
        for (int member = 0; member < size; ++member, ++k) {
            const qint32 id = qint32(keys[k]);
            // No two of a household share a first name: the related files
            // would list a contact as related to someone of its own name.
            QString first = pick(m_rng, FirstNames);
            while (household.contains(first))
                first = pick(m_rng, FirstNames);
            household << first;
            const auto number = [&] { return QStringLiteral("555-%1").arg(m_rng.bounded(10000), 4, 10, QLatin1Char('0')); };
            const QString phone = number();
            // A number of each kind the contact's phone boxes show, and its e-mail.
            const QString second = number();
            const QString cell = number();
            const QDateTime added = stamp(dayInPeriod());
            const bool office = company;
            // The full name is built from the parts as the name dialog and an
            // import build it, title first: an import of the contacts' export
            // finds each contact by that name.
            const QString title = saluteFor(first, m_rng.bounded(4));
            rows.append({id, contacts::fullNameFromParts(title, first, {}, surname, {}), surname, first, title,
                         // The H block holds the address in use, whatever its kind:
                         // a company's office address goes there too, as the
                         // contact view writes it.
                         first, member < 2 ? type : QStringLiteral("Referral Source"), firm, office ? 1 : 0,
                         street, town[0], town[1], zip,
                         office ? QVariant() : QVariant(phone), office ? QVariant(phone) : QVariant(second),
                         office ? QVariant(second) : QVariant(), cell,
                         QStringLiteral("%1.%2@example.com").arg(first.toLower(), QString(surname).remove(u'\'').toLower()),
                         int(office ? contacts::PhoneKind::Office : contacts::PhoneKind::Home),
                         int(office ? contacts::PhoneKind::Fax : contacts::PhoneKind::Office),
                         int(contacts::PhoneKind::Cellular), int(contacts::PhoneKind::EMail),
                         owner, added, owner, added, owner});
            m_people.push_back({id, first + u' ' + surname, owner, member == 0 && !company});
            if (member > 0) {
                relations.append({head, id, QStringLiteral("contact"), member == 1 ? 1 : 2, QStringLiteral("Household"), added, owner});
                relations.append({id, head, QStringLiteral("contact"), member == 1 ? 1 : 2, QStringLiteral("Household"), added, owner});
            }
            udf.append({id, pick(m_rng, Hobbies), member == 0 ? QVariant(m_people.front().name) : QVariant()});
            for (int h = int(m_rng.bounded(5)); h > 0; --h) {
                const QDateTime on(dayInPeriod(), QTime(8 + int(m_rng.bounded(9)), 15 * int(m_rng.bounded(4))));
                // The day at midnight and the time on the zero day, as the
                // history dialog writes an entry.
                history.append({id, QString::fromLatin1(Notes[m_rng.bounded(8)]), int(m_rng.bounded(9)),
                                QDateTime(on.date(), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), on.time()),
                                15 * (1 + int(m_rng.bounded(4))), owner, on, owner, on, owner});
            }
        }
    }
    bulk("clients",
         {QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("FirstNme"),
          QStringLiteral("Salute"), QStringLiteral("Dear"), QStringLiteral("PersType"), QStringLiteral("Field1"),
          QStringLiteral("Addr_Use"), QStringLiteral("HAddress"), QStringLiteral("HCity"), QStringLiteral("HState"),
          QStringLiteral("HZip"), QStringLiteral("PHome"), QStringLiteral("POffice"), QStringLiteral("PFax"),
          QStringLiteral("PCell"), QStringLiteral("Email"), QStringLiteral("Phone1"), QStringLiteral("Phone2"),
          QStringLiteral("Phone3"), QStringLiteral("Phone4"), QStringLiteral("userid"), AuditColumns::AddedOn, AuditColumns::AddedBy, AuditColumns::LastEdit,
          AuditColumns::LastModBy},
         rows);
    bulk("relpple",
         {QStringLiteral("clientid"), QStringLiteral("relationid"), QStringLiteral("reltype"), QStringLiteral("relation"),
          QStringLiteral("thetext"), AuditColumns::AddedOn, AuditColumns::AddedBy},
         relations);
    // Two of the office's user fields of contacts, named and filled.
    m_db.Execute(QStringLiteral("UPDATE udfs SET Descrpn = ? WHERE Parent = ? AND Col = ? AND userid = 0"),
                 {QStringLiteral("Hobby"), QStringLiteral("clntudf"), QStringLiteral("udf1")});
    m_db.Execute(QStringLiteral("UPDATE udfs SET Descrpn = ? WHERE Parent = ? AND Col = ? AND userid = 0"),
                 {QStringLiteral("Referred By"), QStringLiteral("clntudf"), QStringLiteral("udf2")});
    bulk("clntudf", {QStringLiteral("id"), QStringLiteral("udf1"), QStringLiteral("udf2")}, udf);
    bulk("history",
         {QStringLiteral("client_id"), QStringLiteral("theText"), QStringLiteral("Type"), QStringLiteral("theDay"),
          QStringLiteral("theTime"), QStringLiteral("duration"), QStringLiteral("userid"), AuditColumns::AddedOn,
          AuditColumns::AddedBy, AuditColumns::LastEdit, AuditColumns::LastModBy},
         history);
    tx.commit();
}

void Builder::projects()
{
    static const char* const Kinds[] = {"Retirement Plan", "Estate Review", "College Savings", "Insurance Review",
                                        "Tax Planning", "Portfolio Review"};
    static const char* const Phases[] = {"Gather documents", "Analysis", "Recommendations", "Implementation"};
    DBase::Transaction tx(m_db);
    const QList<qint64> keys = m_db.reserveKeys(QStringLiteral("files"), m_shape.projects);
    QList<QVariantList> rows;
    QList<QDate> closedOpened; // the opened day of each closed project, invalid for an open one
    // Every other project is for a client the billing area gives a billing
    // account (the holders of every third person), so that time billed from
    // its plan goes to that account.
    const int holders = std::min<int>(m_shape.billingAccounts, int(m_people.size()));
    for (int p = 0; p < keys.size(); ++p) {
        const size_t drawn = size_t(m_rng.bounded(quint32(m_people.size())));
        const Person& owner = m_people[p % 2 == 0 && holders > 0 ? size_t((p / 2) % holders * 3) % m_people.size() : drawn];
        const QString kind = pick(m_rng, Kinds);
        // Each project has one of the statuses the project view and the Find
        // dialog's filter offer: the user who filters by one finds them.
        // One in five closed, the open ones Active, In Progress or In Planning.
        static constexpr int StatusOf[] = {1, 0, 3, 0, 2};
        const bool closed = StatusOf[p % 5] == 1;
        const int age = int(m_rng.bounded(400));
        // A closed project ran its plan to the end and was closed some weeks
        // after its last step, long enough before the sample's day that the
        // move to today (plans by days, projects by months) keeps it so.
        const QDate opened = closed ? m_last.addDays(-(120 + age * 3 / 4)) : m_last.addDays(-age);
        const QString status = Vocabulary::projectStatuses().at(StatusOf[p % 5]);
        rows.append({keys[p], 1, QStringLiteral("P-%1").arg(p + 1, 4, 10, QLatin1Char('0')), kind + QStringLiteral(" for ") + owner.name,
                     owner.id, 1 + int(m_rng.bounded(4)), status, owner.owner,
                     opened.startOfDay(), closed ? QVariant(opened.addDays(ClosedAfter).startOfDay()) : QVariant(),
                     stamp(opened), owner.owner});
        closedOpened << (closed ? opened : QDate());
        m_projects << qint32(keys[p]);
    }
    bulk("files",
         {QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"),
          QStringLiteral("ownerid"), QStringLiteral("Type"), QStringLiteral("status"), QStringLiteral("userid"),
          QStringLiteral("DateOpen"), QStringLiteral("DateClose"), AuditColumns::AddedOn, AuditColumns::AddedBy},
         rows);
    userFieldRows("projudf", keys);
    // Each plan: its phases, each with a few items, around the sample date.
    QList<QVariantList> plan;
    const QList<qint64> phaseKeys = m_db.reserveKeys(QStringLiteral("reminder"), int(keys.size()) * 4);
    int phase = 0;
    for (int p = 0; p < keys.size(); ++p) {
        QDate day = m_last.addDays(-30 + int(m_rng.bounded(30)));
        if (closedOpened[p].isValid())
            day = closedOpened[p].addDays(7);
        for (int f = 0; f < 4; ++f, ++phase) {
            const qint64 phaseId = phaseKeys[phase];
            const int done = day < m_last ? 100 : 0;
            plan.append({phaseId, Adviser, 0, keys[p], 1, 0, QString::fromLatin1(Phases[f]), day.startOfDay(), true, done, 0,
                         7 * 8 * 60, 0, 0, false, 1});
            for (int item = 0; item < 2; ++item) {
                const QDate itemDay = day.addDays(item * 3);
                plan.append({QVariant(), item == 0 ? Adviser : Assistant, 0, keys[p], 0, phaseId,
                             QStringLiteral("%1: step %2").arg(QString::fromLatin1(Phases[f])).arg(item + 1),
                             itemDay.startOfDay(), true, itemDay < m_last ? 100 : 0, 0, 60, 0, 0, false, 1});
            }
            day = day.addDays(14);
        }
    }
    const QStringList planColumns{QStringLiteral("id"), QStringLiteral("userid"), QStringLiteral("client_id"),
                                  QStringLiteral("accid"), QStringLiteral("isphase"), QStringLiteral("projpar"),
                                  QStringLiteral("theText"), QStringLiteral("StartD"), QStringLiteral("IsTask"),
                                  QStringLiteral("status"), QStringLiteral("Type"), QStringLiteral("duration"),
                                  QStringLiteral("listid"), QStringLiteral("listpar"), QStringLiteral("IsRecurring"),
                                  QStringLiteral("Priority")};
    QList<QVariantList> phases, items;
    for (const QVariantList& row : plan)
        (row[0].isNull() ? items : phases).append(row);
    bulk("reminder", planColumns, phases);
    QStringList itemColumns = planColumns.mid(1);
    for (QVariantList& row : items)
        row.removeFirst();
    bulk("reminder", itemColumns, items);
    tx.commit();
}

void Builder::activities()
{
    static const char* const Texts[] = {"Review meeting", "Call about the statement", "Lunch", "Prepare the proposal",
                                        "Send birthday card", "Follow up on the referral", "Annual review",
                                        "Seminar planning", "Check the insurance quote", "Rebalance portfolio"};
    DBase::Transaction tx(m_db);
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    QList<QVariantList> rows;
    for (int i = 0; i < m_shape.activities; ++i) {
        const Person& who = m_people[size_t(m_rng.bounded(quint32(m_people.size())))];
        const int kind = int(m_rng.bounded(10));
        const bool series = kind == 0;
        const bool task = !series && kind <= 3;
        const QDate day = series ? m_last.addDays(-int(m_rng.bounded(120))) : m_last.addDays(int(m_rng.bounded(60)) - 30);
        const QTime at(8 + int(m_rng.bounded(9)), 30 * int(m_rng.bounded(2)));
        const int user = i % 7 == 0 ? Room : (i % 3 == 0 ? Assistant : Adviser);
        QVariant alarm;
        if (!task && day >= m_last && m_rng.bounded(3) == 0)
            alarm = QDateTime(day, at).addSecs(-15 * 60);
        QVariant completed;
        int status = 0;
        if (series) {
            // A weekly series on the weekday it began, done every week but
            // the last before the sample's day.
            QList<QDate> done;
            for (QDate d = day; d < m_last.addDays(-7); d = d.addDays(7))
                done << d;
            completed = activities::CompletedDaysText(done);
        } else if (day < m_last) {
            status = m_rng.bounded(4) == 0 ? 0 : 100;
        }
        rows.append({user, who.id, QString::fromLatin1(Texts[m_rng.bounded(10)]), day.startOfDay(),
                     task ? QVariant() : QVariant(QDateTime(zero.date(), at)),
                     task ? QVariant() : QVariant(QDateTime(zero.date(), at.addSecs(3600))), int(m_rng.bounded(9)),
                     1 + int(m_rng.bounded(5)), status, task, alarm, series,
                     series ? int(activities::RecurrenceType::Weekly) : 0, series ? 1 : 0,
                     series ? 1 << day.dayOfWeek() % 7 : 0, false, completed, 0, 0, 0, 0, 0, task ? 0 : 60,
                     stamp(day.addDays(-7)), Adviser});
    }
    bulk("reminder",
         {QStringLiteral("userid"), QStringLiteral("client_id"), QStringLiteral("theText"), QStringLiteral("StartD"),
          QStringLiteral("StartT"), QStringLiteral("EndT"), QStringLiteral("Type"), QStringLiteral("Priority"),
          QStringLiteral("status"), QStringLiteral("IsTask"), QStringLiteral("AlarmT"), QStringLiteral("IsRecurring"),
          QStringLiteral("RecurrenceType"), QStringLiteral("Interval"), QStringLiteral("DayOfWeekMask"),
          QStringLiteral("RHasEnd"), QStringLiteral("RCompleted"), QStringLiteral("accid"), QStringLiteral("listid"),
          QStringLiteral("isphase"), QStringLiteral("projpar"), QStringLiteral("listpar"), QStringLiteral("duration"),
          AuditColumns::AddedOn, AuditColumns::AddedBy},
         rows);
    // Intra-office messages of the days before the sample date.
    QList<QVariantList> messages;
    static const char* const Words[] = {"Please call %1 back about the transfer.", "%1 dropped off the tax forms.",
                                        "%1 asked for a meeting next week."};
    for (int i = 0; i < 6; ++i) {
        const Person& who = m_people[size_t(m_rng.bounded(quint32(m_people.size())))];
        messages.append({who.id, QDateTime(m_last.addDays(-i), QTime(10 + i, 0)), QStringLiteral("Karen Walker"),
                         QString::fromLatin1(Words[i % 3]).arg(who.name), Adviser, i > 1});
    }
    bulk("message",
         {QStringLiteral("clientid"), QStringLiteral("when"), QStringLiteral("whofrom"), QStringLiteral("message"),
          QStringLiteral("to"), QStringLiteral("viewed")},
         messages);
    tx.commit();
}

void Builder::products()
{
    static const char* const StockNames[] = {"Industries", "Energy", "Foods", "Technologies", "Pharmaceuticals",
                                             "Motors", "Bancorp", "Utilities", "Retail", "Airlines"};
    DBase::Transaction tx(m_db);
    // A product's type is an entry of the office's product types, whose map
    // is the security type the engines work with.
    const QHash<QString, int> typeCodes = choiceCodes("prodtypes");
    const auto typeCode = [&](SecurityType type) {
        switch (type) {
        case SecurityType::CorporateBond: return typeCodes.value(QStringLiteral("Corporate Bond"));
        case SecurityType::MuniBond: return typeCodes.value(QStringLiteral("Municipal Bond"));
        case SecurityType::Treasury: return typeCodes.value(QStringLiteral("Government Bond"));
        case SecurityType::MutualFund: return typeCodes.value(QStringLiteral("Mutual Fund"));
        case SecurityType::Option: return typeCodes.value(QStringLiteral("Option"));
        case SecurityType::MoneyMarket: return typeCodes.value(QStringLiteral("Money Market"));
        default: return typeCodes.value(QStringLiteral("Stock"));
        }
    };
    const auto assetClass = [](SecurityType type, bool bond) {
        return int(type == SecurityType::MoneyMarket ? trading::AssetClass::Cash
                   : bond                            ? trading::AssetClass::Fixed
                                                     : trading::AssetClass::Equity);
    };
    // Each product carries a first rating and so its risk category, as the
    // product view stores them, for Risk Distribution to set the accounts'
    // risk targets against. The ratings a type gets, by their categories
    // (1 "A" the safest to 8 "H"), in turn over the products of the type.
    ChoiceCache choices(m_db);
    const ChoiceList& firstRatings = choices.LoadChoices(QStringLiteral("rating1"));
    const auto ratingOf = [&](int category) {
        for (int e = 1; e < firstRatings.count(); ++e)
            if (firstRatings.maps.value(e) == category)
                return firstRatings.codes.value(e);
        return 0;  // the office's scale has no rating of that category
    };
    const auto categoriesOf = [](SecurityType type) -> std::vector<int> {
        switch (type) {
        case SecurityType::MoneyMarket:
        case SecurityType::Treasury: return {1};
        case SecurityType::MuniBond: return {2, 1, 3, 2};
        case SecurityType::CorporateBond: return {3, 4, 2, 4, 5};
        case SecurityType::MutualFund: return {4, 3, 5, 4, 6};
        case SecurityType::Option: return {7, 8};
        default: return {4, 5, 6, 5, 3, 6, 7};
        }
    };
    std::map<SecurityType, int> ofType;
    // Rated at the month end a quarter before the latest prices.
    const QDate rated = monthEndOf(std::max(0, m_months - 4));
    const QList<qint64> keys = m_db.reserveKeys(QStringLiteral("products"), m_shape.products + 1);
    QList<QVariantList> rows, prices, splits;
    QSet<QString> symbols;
    int options = 0;
    for (int i = 0; i <= m_shape.products; ++i) {
        ProductInfo p;
        p.id = qint32(keys[i]);
        static const SecurityType spread[] = {SecurityType::CommonStock, SecurityType::CommonStock, SecurityType::CommonStock,
                                              SecurityType::CommonStock, SecurityType::CorporateBond, SecurityType::MuniBond,
                                              SecurityType::MutualFund, SecurityType::MutualFund, SecurityType::Option,
                                              SecurityType::Treasury};
        p.type = i == m_shape.products ? SecurityType::MoneyMarket : spread[i % 10];
        const bool bond = isBond(p);
        // One product per symbol: a word whose symbol is taken gives way to another.
        QString word = pick(m_rng, CompanyWords);
        const auto symbolOf = [&](const QString& w) {
            switch (p.type) {
            case SecurityType::MutualFund: return w.left(3).toUpper() + QStringLiteral("FX");
            case SecurityType::Option: return w.left(3).toUpper() + QStringLiteral(" C");
            default: return QString();
            }
        };
        for (int attempt = 0; attempt < 50 && !symbolOf(word).isEmpty() && symbols.contains(symbolOf(word)); ++attempt)
            word = pick(m_rng, CompanyWords);
        QString name;
        switch (p.type) {
        case SecurityType::MoneyMarket: p.symbol = QStringLiteral("MMKT"); name = QStringLiteral("Harbor Money Market Fund"); break;
        case SecurityType::MutualFund: p.symbol = word.left(3).toUpper() + QStringLiteral("FX"); name = word + QStringLiteral(" Growth Fund"); break;
        case SecurityType::Option: p.symbol = word.left(3).toUpper() + QStringLiteral(" C"); name = word + QStringLiteral(" Call Option"); break;
        case SecurityType::Treasury: p.symbol = QStringLiteral("UST%1").arg(i); name = QStringLiteral("US Treasury Note"); break;
        default:
            p.symbol = (bond ? QStringLiteral("B") : QString()) + word.left(3).toUpper() + QString::number(i);
            name = word + u' ' + (bond ? QStringLiteral("Bond") : QString::fromLatin1(StockNames[i % 10]));
        }
        if (symbols.contains(p.symbol))
            p.symbol += QString::number(i);  // every word taken: the symbol's number tells it apart
        symbols.insert(p.symbol);
        p.typeCode = typeCode(p.type);
        const QDate maturity = m_last.addYears(2 + int(m_rng.bounded(20)));
        const bool callable = p.type == SecurityType::CorporateBond || p.type == SecurityType::MuniBond;
        QVariant expiration, payOn;
        if (bond) {
            expiration = maturity.startOfDay();
            // A bond pays its coupons on its maturity's day, every six months
            // back from it: the next one after the sample's day is its "Pay on"
            // date, whose month the income projection reads, as the accrued
            // interest counts from the maturity's.
            int periods = 0;
            while (maturity.addMonths(-6 * (periods + 1)) > m_last)
                ++periods;
            payOn = maturity.addMonths(-6 * periods).startOfDay();
        } else if (p.type == SecurityType::Option) {
            // None has expired by the sample's day, which holds them all. The
            // first two expire in its own month and the next, so that Option
            // Expiration, proposing the month at hand from its third week on,
            // finds one held.
            const int later = 2 + int(m_rng.bounded(6));
            const QDate expires = monthEnd(m_last.addMonths(options < 2 ? options : later));
            ++options;
            expiration = expires.startOfDay();
            const qsizetype root = p.symbol.indexOf(u' ');
            p.symbol = p.symbol.left(root) + p.symbol.mid(root + 2) + u' ' + optionSymbolLetters(expires.month());
            symbols.insert(p.symbol);
        }
        // A bond is priced, called and pays its coupon per unit of par (1.0
        // par), its quantity the par held, as the yield, the accrual, the
        // redemption and the income projection take them: its price here
        // is in ten-thousandths of par, every other one in cents.
        qint64 price = p.type == SecurityType::MoneyMarket ? 100
                       : bond                               ? 9500 + m_rng.bounded(1000)
                       : p.type == SecurityType::Option     ? 200 + m_rng.bounded(800)
                                                            : 1500 + m_rng.bounded(8000);
        if (p.type == SecurityType::CommonStock && i % 9 == 0 && m_months > 6)
            p.splitMonth = 6 + int(m_rng.bounded(quint32(m_months - 6)));
        for (int m = 0; m < m_months; ++m) {
            if (m == p.splitMonth)
                price = std::max<qint64>(5, price / 2);
            p.prices.push_back(bond ? ofPar(price) : cents(price));
            if (p.type != SecurityType::MoneyMarket)
                price = std::max<qint64>(5, price + price * (qint64(m_rng.bounded(bond ? 3 : 13)) - (bond ? 1 : 5)) / 100);
            prices.append({p.id, monthEndOf(m).startOfDay(), QVariant::fromValue(p.prices.back()), 1.0});
        }
        if (p.splitMonth >= 0)
            splits.append({p.id, monthEndOf(p.splitMonth).startOfDay(), 2.0, 1.0, false, 0, false, true});
        if (bond)
            p.coupon = Currency::fromRaw((400 + 25 * qint64(m_rng.bounded(10))) * (Currency::Scale / 10000)); // 4 % to 6.25 %
        rows.append({p.id, p.symbol, name, name.toUpper(), typeCode(p.type), assetClass(p.type, bond), expiration,
                     callable ? QVariant(maturity.addYears(-2).startOfDay()) : QVariant(),
                     callable ? QVariant::fromValue(Currency::fromRaw(Currency::Scale * 101 / 100)) : QVariant(),
                     bond ? QVariant::fromValue(p.coupon) : QVariant(),
                     payOn,
                     // Bonds pay their coupons twice a year (their interest is posted so); the
                     // code is the payment frequency's, not the payments a year (2 is "Weekly").
                     int(bond ? positions::PaymentFrequency::SemiAnnual : positions::PaymentFrequency::Quarterly),
                     p.type == SecurityType::Option ? 100 : 0, QVariant::fromValue(p.prices.back()),
                     monthEndOf(m_months - 1).startOfDay(), p.splitMonth >= 0, 1.0});
        const std::vector<int> categories = categoriesOf(p.type);
        const int rating = ratingOf(categories[size_t(ofType[p.type]++) % categories.size()]);
        rows.back() << rating << rated.startOfDay() << records::riskCategoryCode(rating, choices);
        if (p.type == SecurityType::MoneyMarket)
            m_moneyFund = p.id;
        m_products.push_back(std::move(p));
    }
    bulk("products",
         {QStringLiteral("id"), QStringLiteral("symbol"), QStringLiteral("secname"), QStringLiteral("upper_secname"),
          QStringLiteral("prod_cat_sectype"), QStringLiteral("prod_cat_asset"), QStringLiteral("expiration_date"),
          QStringLiteral("bnd_call_date"), QStringLiteral("bnd_call_price"), QStringLiteral("dividend"),
          QStringLiteral("div_date"), QStringLiteral("div_freq"), QStringLiteral("opt_shares_per_contract"), QStringLiteral("price"),
          QStringLiteral("price_date"), QStringLiteral("beensplit"), QStringLiteral("factor"),
          QStringLiteral("rating1"), QStringLiteral("rating1_date"), QStringLiteral("risk_cat")},
         rows);
    bulk("price", {QStringLiteral("prod_id"), QStringLiteral("price_date"), QStringLiteral("price"), QStringLiteral("factor")},
         prices);
    bulk("split",
         {QStringLiteral("prod_id"), QStringLiteral("split_date"), QStringLiteral("quantfactor"),
          QStringLiteral("basisfactor"), QStringLiteral("rounding"), QStringLiteral("decimals"), QStringLiteral("isnlk"),
          QStringLiteral("wasnlk")},
         splits);
    tx.commit();
}

void Builder::trades()
{
    DBase::Transaction tx(m_db);
    // The accounts of the first households, every fifth keeping its cash in the money-market fund.
    QList<const Person*> owners;
    for (const Person& p : m_people)
        if (p.household && owners.size() < m_shape.accounts)
            owners << &p;
    while (owners.size() < m_shape.accounts && !m_people.empty())
        owners << &m_people[size_t(owners.size()) % m_people.size()];
    const QList<qint64> keys = m_db.reserveKeys(QStringLiteral("files"), int(owners.size()));
    static const char* const Kinds[] = {"IRA", "Joint", "Individual", "Trust", "Roth IRA"};
    // Each account's type is the office's account type its title names
    // (none where the office's list has no such entry).
    const QHash<QString, int> typeCodes = choiceCodes("acctypes");
    // Each account aims at its objective's mix of asset classes, as Asset Distribution sets its holdings against.
    const QHash<QString, int> objectives = choiceCodes("invobj");
    QList<QVariantList> rows;
    for (int a = 0; a < owners.size(); ++a) {
        const bool inFund = a % 5 == 4;
        const QString kind = QString::fromLatin1(Kinds[a % 5]);
        const int objective = 1 + a % 3;
        const auto targets = classTargets(mixOf(objectives.key(objective)));
        QVariantList row{keys[a], 2, QStringLiteral("%1-%2").arg(100 + a).arg(m_rng.bounded(10000), 4, 10, QLatin1Char('0')),
                         owners[a]->name + u' ' + kind, owners[a]->id, owners[a]->owner, true, true,
                         inFund ? m_moneyFund : 0, QVariant::fromValue(Currency()), m_first.startOfDay(), objective,
                         typeCodes.value(kind), stamp(m_first), Adviser, targets[0], targets[1], targets[2], targets[3]};
        for (const int risk : riskTargets(objectives.key(objective)))
            row << double(risk);
        rows.append(row);
        m_accounts << qint32(keys[a]);
    }
    QStringList columns{QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"),
                        QStringLiteral("ownerid"), QStringLiteral("userid"), QStringLiteral("Performance"),
                        QStringLiteral("closedcash"), QStringLiteral("cash_fund"), QStringLiteral("cashbal"),
                        QStringLiteral("DateOpen"), QStringLiteral("investobj"), QStringLiteral("type"),
                        AuditColumns::AddedOn, AuditColumns::AddedBy, QStringLiteral("asset_class_target1"),
                        QStringLiteral("asset_class_target2"), QStringLiteral("asset_class_target3"),
                        QStringLiteral("asset_class_target4")};
    for (int k = 1; k <= trading::RiskCategoryCount; ++k)
        columns << QStringLiteral("risk%1").arg(k);
    bulk("files", columns, rows);
    userFieldRows("acctudf", keys);

    SampleTradesCopy copy(m_db);
    DBase& posting = copy.db();
    auto rs = posting.openForNewRows(QStringLiteral("trans"));
    // Trades up to the last month end before the sample date, each at its month's price.
    const int days = int(m_first.daysTo(monthEndOf(m_months - 1)));
    const auto cashInfo = trading::GetProductInfo(m_db, m_ids.cashProductId);
    const int cashTypeCode = cashInfo ? cashInfo->productType : 0;
    for (int a = 0; a < m_accounts.size(); ++a) {
        if (partDone)
            partDone(QStringLiteral("account %1 of %2").arg(a + 1).arg(m_accounts.size()), a);
        const qint32 account = m_accounts[a];
        const int events = m_shape.trades / int(m_accounts.size()) + (a < m_shape.trades % m_accounts.size() ? 1 : 0);
        std::vector<int> eventDays;
        for (int e = 0; e < events; ++e)
            eventDays.push_back(int(m_rng.bounded(quint32(days))));
        std::sort(eventDays.begin(), eventDays.end());
        std::map<qint32, double> held; // bought less sold; a later split only adds to what is there
        std::vector<size_t> picks;
        for (int k = 0; k < 10; ++k)
            picks.push_back(m_rng.bounded(quint32(m_products.size() - 1)));
        double cash = 0;
        const auto trade = [&](const ProductInfo& p, TransType type, double quantity, Price unit, const QDate& day) {
            trading::Transaction t;
            t.lAcctID = account;
            t.lProdID = p.id;
            // A trade carries its product's entry of the product types, as
            // posting stores it: the engines and the posting dialog map it to
            // the security type (an option's units are then read as contracts).
            t.nSecyType = p.typeCode;
            t.nTypeOfTrans = int(type);
            t.fBuySellQuant = quantity;
            t.fUnitPrice = t.fCarryPrice = unit;
            t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
            t.TransDate = t.sCarryDate = day.startOfDay();
            t.DateEntered = day.addDays(1).startOfDay();
            return t;
        };
        ProductInfo cashProduct{m_ids.cashProductId, SecurityType::Other, {}, {}, -1};
        cashProduct.typeCode = cashTypeCode;
        const Price one = Price::fromRaw(Price::Scale);
        // Every account begins with a deposit.
        const double deposit = 50000.0 + 5000.0 * m_rng.bounded(40);
        if (post(posting, *rs, trade(cashProduct, TransType::FundsIn, deposit, one, m_first)) == trading::PostingResult::Done)
            cash += deposit;
        for (int e = 0; e < events; ++e) {
            const QDate day = m_first.addDays(eventDays[size_t(e)] + 1);
            const int month = monthOf(day);
            const ProductInfo& p = m_products[picks[m_rng.bounded(quint32(picks.size()))]];
            const Price unit = p.prices[size_t(month)];
            const int r = int(m_rng.bounded(100));
            const double have = held.count(p.id) ? held[p.id] : 0.0;
            trading::Transaction t;
            if (r < 40 || have <= 0) {
                const double lot = p.type == SecurityType::Option ? 100.0 * (1 + m_rng.bounded(5))
                                   : isBond(p)                      ? 1000.0 * (1 + m_rng.bounded(30))
                                                                    : 10.0 * (1 + m_rng.bounded(30));
                if (lot * unit.toDouble() + 25 > cash)
                    continue;
                t = trade(p, TransType::Purchase, lot, unit, day);
                t.fCommissions = Currency::fromUnits(5 + m_rng.bounded(20));
                cash -= lot * unit.toDouble() + t.fCommissions.toDouble();
            } else if (r < 65) {
                // An option is sold in whole contracts, 100 units each, a bond in whole bonds of 1,000 par.
                const double lotUnit = p.type == SecurityType::Option ? 100.0 : isBond(p) ? 1000.0 : 1.0;
                const double quantity = lotUnit * std::max(1.0, std::floor(have * (1 + m_rng.bounded(5)) / 10.0 / lotUnit));
                t = trade(p, TransType::Sale, std::min(quantity, have), unit, day);
                t.nSubTypeOfTrans = int(trading::CloseMethod::Fifo);
                t.fCommissions = Currency::fromUnits(5 + m_rng.bounded(20));
                cash += t.fBuySellQuant * unit.toDouble() - t.fCommissions.toDouble();
            } else if (r < 85) {
                // An option pays no dividend; an income row on one, its
                // amount taken as the quantity at 1.00, showed a hundredth
                // of the amount as its contracts.
                if (p.type == SecurityType::Option)
                    continue;
                // A bond pays half its yearly coupon on the par held.
                const bool bond = isBond(p);
                const double amount = bond ? std::round(have * p.coupon.toDouble() / 2 * 100) / 100
                                           : std::round(have * unit.toDouble() * 0.005 * 100) / 100 + 1;
                t = trade(p, bond ? TransType::InterestIncome : TransType::DividendIncome, amount, one, day);
                cash += amount;
            } else if (r < 92) {
                const double amount = 1000.0 * (1 + m_rng.bounded(20));
                t = trade(cashProduct, TransType::FundsIn, amount, one, day);
                cash += amount;
            } else {
                const double amount = std::min(cash / 4, 50.0 * (1 + m_rng.bounded(40)));
                if (amount < 1)
                    continue;
                t = trade(cashProduct, r < 96 ? TransType::FeeAdvisory : TransType::FundsOut, std::round(amount), one, day);
                cash -= std::round(amount);
            }
            const trading::PostingResult posted = post(posting, *rs, t);
            if (posted != trading::PostingResult::Done && posted != trading::PostingResult::CashFundTooSmall)
                continue;
            // A split later doubles what is held; counted without it, no sale asks for more than there is.
            if (t.nTypeOfTrans == int(TransType::Purchase))
                held[p.id] += t.fBuySellQuant;
            else if (t.nTypeOfTrans == int(TransType::Sale))
                held[p.id] -= t.fBuySellQuant;
        }
    }
    rs->CloseRS();
    copy.writeBack();
    // The planner's statistics of the rows just posted, as an office in use
    // has them: without them the month-end save reads every account's lots
    // through the wrong index. Inside the transaction, so that the office
    // being made keeps them.
    for (const char* table : {"trans", "files", "products", "price", "split"})
        m_db.Execute(QStringLiteral("ANALYZE ") + QLatin1String(table));
    tx.commit();
}

void Builder::history()
{
    if (!historyOnShift)
        saveHistory(m_db, m_first, monthEndOf(m_months - 1));

    // A model portfolio of every investment objective, at each level the
    // model reports compare, each level adding up to 100 %: the objective's
    // mix of asset classes; that mix over the product types of each class;
    // and over the first securities of each class.
    DBase::Transaction tx(m_db);
    QList<QVariantList> models;
    const auto add = [&](int objective, const QString& item, trading::ModelLevel level, double target) {
        if (target > 0)
            models.append({Adviser, QString::number(objective), item, int(level), target});
    };
    // Each class's share of its product types and securities, in tenths of
    // the class (exact in four decimals); the last takes what is left.
    const auto spread = [&](int objective, double classTarget, const QList<std::pair<QString, int>>& items,
                            trading::ModelLevel level) {
        double given = 0;
        for (qsizetype k = 0; k < items.size(); ++k) {
            const double t = k + 1 == items.size() ? classTarget - given : classTarget * items[k].second / 10.0;
            given += t;
            add(objective, items[k].first, level, t);
        }
    };
    const auto typeOf = [&](SecurityType type) {
        const auto product = std::find_if(m_products.begin(), m_products.end(),
                                          [type](const ProductInfo& p) { return p.type == type; });
        return product == m_products.end() ? QString() : QString::number(product->typeCode);
    };
    const auto typeShares = [&](std::initializer_list<std::pair<SecurityType, int>> shares) {
        QList<std::pair<QString, int>> out;
        for (const auto& [type, tenths] : shares)
            if (const QString code = typeOf(type); !code.isEmpty())
                out.append({code, tenths});
        return out;
    };
    const QList<std::pair<QString, int>> equityTypes =
        typeShares({{SecurityType::CommonStock, 6}, {SecurityType::MutualFund, 4}});
    const QList<std::pair<QString, int>> fixedTypes =
        typeShares({{SecurityType::CorporateBond, 4}, {SecurityType::MuniBond, 3}, {SecurityType::Treasury, 3}});
    const QList<std::pair<QString, int>> cashTypes = typeShares({{SecurityType::MoneyMarket, 10}});
    // Securities: five stocks and five bonds in equal parts, the money-market fund.
    QList<std::pair<QString, int>> stocks, bonds, funds;
    for (const ProductInfo& p : m_products) {
        const bool bond = isBond(p);
        if (p.type == SecurityType::CommonStock && stocks.size() < 5)
            stocks.append({QString::number(p.id), 2});
        else if (bond && bonds.size() < 5)
            bonds.append({QString::number(p.id), 2});
        else if (p.type == SecurityType::MoneyMarket)
            funds.append({QString::number(p.id), 10});
    }
    const auto evenly = [](QList<std::pair<QString, int>> items) {
        for (auto& item : items)
            item.second = 10 / std::max<int>(1, int(items.size()));
        return items;
    };
    const QHash<QString, int> objectives = choiceCodes("invobj");
    QList<int> codes = objectives.values();
    std::sort(codes.begin(), codes.end());
    for (int objective : codes) {
        const ObjectiveMix& mix = mixOf(objectives.key(objective));
        const auto targets = classTargets(mix);
        for (int c = 0; c < trading::AssetClassCount; ++c)
            add(objective, trading::assetClassNames().value(c), trading::ModelLevel::AssetClass, targets[size_t(c)]);
        spread(objective, mix.equity, equityTypes, trading::ModelLevel::ProductType);
        spread(objective, mix.fixed, fixedTypes, trading::ModelLevel::ProductType);
        spread(objective, mix.cash, cashTypes, trading::ModelLevel::ProductType);
        spread(objective, mix.equity, evenly(stocks), trading::ModelLevel::Product);
        spread(objective, mix.fixed, evenly(bonds), trading::ModelLevel::Product);
        spread(objective, mix.cash, funds, trading::ModelLevel::Product);
    }
    bulk("modeling",
         {QStringLiteral("userid"), QStringLiteral("modeltag"), QStringLiteral("Field"), QStringLiteral("FieldType"),
          QStringLiteral("Value")},
         models);
    tx.commit();
}

void Builder::billing()
{
    DBase::Transaction tx(m_db);
    // The codes the charges below are entered with, one of each kind the code
    // editor offers, written as the editor saves them: advice by the hour, a
    // plan's flat fee, the portfolio fee (a percentage of the assets' value,
    // under the code the fee kind of the charge editor stores) and an expense.
    struct SampleCode {
        const char* code;
        billing::ChargeType type;
        Currency rate;
        const char* description;
    };
    const Currency feePercent = Currency::fromRaw(Currency::Scale / 4); // 0.25 % a quarter
    const SampleCode codes[] = {
        {"PLAN", billing::ChargeType::Hour, Currency::fromUnits(150), "Financial planning advice, by the hour"},
        {"PLAN FEE", billing::ChargeType::FlatRate, Currency::fromUnits(1500), "Financial plan, flat fee"},
        {billing::PortfolioFeeCode, billing::ChargeType::Contingency, feePercent,
         "Portfolio management fee: a percentage of the assets managed, each quarter"},
        {"COPY", billing::ChargeType::Expense, Currency::fromUnits(12), "Copies and postage"},
    };
    for (const SampleCode& c : codes) {
        billing::BillingCode code = billing::newBillingCode(c.type == billing::ChargeType::Expense);
        code.code = QString::fromLatin1(c.code);
        code.type = c.type;
        code.rate = c.rate;
        code.description = QString::fromLatin1(c.description);
        (void)billing::SaveBillingCode(m_db, m_access, code);
    }
    // The office's arrangement charges the portfolio fee each quarter by
    // tiers of the value managed, the whole value at its tier's percent:
    // 0.30 % below 250,000, 0.25 % below 1,000,000 (the tier of every fee
    // charged below), 0.20 % below 2,500,000, 0.15 % below 5,000,000 and
    // 0.10 % above. Without tiers the charge editor's fee came to 0.00 %.
    {
        const billing::BillSetupRow setup = billing::OpenBillSetup(m_db, 0, billing::BillSetupOf::Default);
        RecSet& row = *setup.cursor;
        const int bounds[] = {250000, 1000000, 2500000, 5000000};
        const int basisPoints[] = {30, 25, 20, 15};
        auto percent = [](int points) { return QVariant::fromValue(Currency::fromRaw(Currency::Scale * points / 100)); };
        row.Edit();
        for (int n = 0; n < 4; ++n) {
            row.setCols(QStringLiteral("range%1").arg(n + 1), QVariant::fromValue(Currency::fromUnits(bounds[n])));
            row.setCols(QStringLiteral("percent%1").arg(n + 1), percent(basisPoints[n]));
        }
        row.setCols(QStringLiteral("percent7"), percent(10));
        row.setCols(QStringLiteral("Cycle"), int(billing::BillingCycle::Quarterly));
        row.Update();
    }

    const int count = std::min<int>(m_shape.billingAccounts, int(m_people.size()));
    const QList<qint64> keys = m_db.reserveKeys(QStringLiteral("files"), count);
    QList<QVariantList> rows, charges;
    static const char* const Services[] = {"Financial plan review", "Tax planning session", "Estate planning meeting",
                                           "Portfolio consultation"};
    for (int b = 0; b < count; ++b) {
        const Person& owner = m_people[size_t(b * 3) % m_people.size()];
        rows.append({keys[b], 3, QStringLiteral("BA-%1").arg(b + 1, 4, 10, QLatin1Char('0')),
                     owner.name + QStringLiteral(" Planning"), owner.id, owner.owner, QVariant::fromValue(Currency()),
                     m_first.startOfDay(), stamp(m_first), Adviser});
        // Every fourth client's plan at a flat fee, in its first month; every
        // third pays the portfolio fee each quarter on assets that grow a
        // little. Their amounts follow from the account, not from the seed's
        // stream, so that the rest of the office stays as it was.
        if (b % 4 == 1) {
            const QDate day = m_first.addDays(10 + b % 15);
            const Currency fee = Currency::fromUnits(1500);
            charges.append({keys[b], 0, int(billing::ChargeType::FlatRate), day.startOfDay(), QStringLiteral("PLAN FEE"),
                            Adviser, 1.0, QVariant::fromValue(fee), QVariant::fromValue(fee),
                            int(billing::BillableStatus::Billable), QStringLiteral("Financial plan"),
                            int(billing::ChargeTaxType::NoTax), stamp(day), Adviser});
        }
        if (b % 3 == 0) {
            Currency assets = Currency::fromUnits(250000 + 37500 * (b % 7));
            for (int m = 2; m < m_months; m += 3) {
                const QDate day = m_first.addMonths(m + 1).addDays(-1);
                const Currency total = billing::ChargeTotal(billing::ChargeType::Contingency, assets, feePercent);
                charges.append({keys[b], 0, int(billing::ChargeType::Contingency), day.startOfDay(),
                                QString::fromLatin1(billing::PortfolioFeeCode), Adviser, assets.toDouble(),
                                QVariant::fromValue(feePercent), QVariant::fromValue(total),
                                int(billing::BillableStatus::Billable),
                                QStringLiteral("Portfolio management fee for the quarter"),
                                int(billing::ChargeTaxType::NoTax), stamp(day), Adviser});
                assets = Currency::fromUnits(assets.raw() / Currency::Scale * 1015 / 1000);
            }
        }
        // Charges month by month: hours of planning and a few expenses.
        for (int m = 0; m < m_months; ++m) {
            if (m_rng.bounded(3) != 0)
                continue;
            const QDate day = m_first.addMonths(m).addDays(int(m_rng.bounded(25)));
            const Currency hours = Currency::fromRaw(Currency::Scale / 2 * (1 + m_rng.bounded(6)));
            const Currency rate = Currency::fromUnits(150);
            charges.append({keys[b], 0, int(billing::ChargeType::Hour), day.startOfDay(), QStringLiteral("PLAN"),
                            m % 2 ? Assistant : Adviser, hours.toDouble(), QVariant::fromValue(rate),
                            QVariant::fromValue(Currency::fromRaw(hours.raw() * 150)), int(billing::BillableStatus::Billable),
                            QString::fromLatin1(Services[m_rng.bounded(4)]), int(billing::ChargeTaxType::NoTax), stamp(day), Adviser});
            if (m_rng.bounded(4) == 0)
                charges.append({keys[b], 0, int(billing::ChargeType::Expense), day.startOfDay(), QStringLiteral("COPY"),
                                Assistant, 1.0, QVariant::fromValue(Currency::fromUnits(12)),
                                QVariant::fromValue(Currency::fromUnits(12)), int(billing::BillableStatus::Billable),
                                QStringLiteral("Copies and postage"), int(billing::ChargeTaxType::NoTax), stamp(day), Adviser});
        }
    }
    bulk("files",
         {QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"),
          QStringLiteral("ownerid"), QStringLiteral("userid"), QStringLiteral("balance"), QStringLiteral("DateOpen"),
          AuditColumns::AddedOn, AuditColumns::AddedBy},
         rows);
    // A project bills to its client's billing account, when the client has one.
    m_db.Execute(QStringLiteral("UPDATE files SET billacc = (SELECT MIN(b.id) FROM files b WHERE b.intype = 3 "
                                "AND b.ownerid = files.ownerid) WHERE intype = 1 AND EXISTS (SELECT 1 FROM files b "
                                "WHERE b.intype = 3 AND b.ownerid = files.ownerid)"));
    bulk("charges",
         {QStringLiteral("accid"), QStringLiteral("iid"), QStringLiteral("Type"), QStringLiteral("date"),
          QStringLiteral("code"), QStringLiteral("userid"), QStringLiteral("quantity"), QStringLiteral("cost"),
          QStringLiteral("total"), QStringLiteral("billable"), QStringLiteral("descrip"), QStringLiteral("ctype"),
          AuditColumns::AddedOn, AuditColumns::AddedBy},
         charges);

    // Quarterly bills of the charges of each quarter, the last quarter's left pending.
    struct Pending {
        int id;
        qint32 account;
        QDate date;
        Currency total;
        billing::ChargeType type;
        int userId;   // the employee who did the work: a bill's allocation is his
    };
    std::vector<Pending> pending;
    m_db.readRows(QStringLiteral("SELECT id, accid, date, total, Type, userid FROM charges WHERE iid = 0 "
                                 "ORDER BY accid, date, id"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next())
                          pending.push_back({q.value(0).toInt(), q.value(1).toInt(),
                                             SqlDialect::dateFromStorage(q.value(2)).date(),
                                             SqlDialect::fromStorage(q.value(3), ColumnType::Currency).value<Currency>(),
                                             billing::ChargeType(q.value(4).toInt()), q.value(5).toInt()});
                  });
    QList<billing::BillEntry> bills;
    QList<bool> paid;
    // billedOf: what the account owes when its next bill is made (the
    // editor's previous balance of a new bill); balanceAtBillOf: the balance
    // at the account's latest bill, which the bill save stores as the next
    // bill's previous balance (the invoice before it, by date; the sample's
    // bills of an account come in date order).
    std::map<qint32, Currency> billedOf, balanceAtBillOf;
    int number = 1001;
    for (qint32 account : keys) {
        for (int quarter = 0; quarter + 3 < m_months; quarter += 3) {
            const QDate from = m_first.addMonths(quarter);
            const QDate to = from.addMonths(3);
            billing::BillEntry e;
            e.accountId = e.shownAccountId = account;
            e.type = InvoiceType::Invoice;
            e.number = QString::number(number);
            e.date = QDateTime(to.addDays(1), QTime(9, 0));
            e.dueDate = QDateTime(to.addDays(31), QTime());
            e.preparedBy = Adviser;
            for (const Pending& c : pending) {
                if (c.account != account || c.date < from || c.date >= to)
                    continue;
                billing::BillCharge charge;
                charge.id = c.id;
                charge.total = c.total;
                charge.type = c.type;
                charge.taxType = billing::ChargeTaxType::NoTax;
                charge.userId = c.userId;
                e.sums.tick(charge, true);
                e.charges << billing::BillChargeTick{c.id, true};
            }
            if (e.charges.isEmpty())
                continue;
            e.previousBillBalance = balanceAtBillOf[account];
            e.figures = billing::CalcBill(e.sums, {e.type, billedOf[account], Currency(), Currency(), Currency()});
            billedOf[account] = balanceAtBillOf[account] = e.figures.newBalance;
            // Most bills are paid a few weeks later, in full, before the next one.
            const bool pays = e.date.date().addDays(45) <= m_last && m_rng.bounded(8) != 0;
            if (pays)
                billedOf[account] = billedOf[account] - e.figures.total;
            paid << pays;
            bills << e;
            ++number;
        }
    }
    const QList<billing::SavedBill> saved = billing::WriteBills(m_db, m_access, bills);

    // The payments, set-wise: each pays its own bill of this new office in
    // full, so none of the checks of a payment's save can refuse it, and the
    // rows are those the save writes (the payment row as the cursor stamps
    // it, the receivable's move, the application), in its order: the
    // payments, then the balances.
    QList<int> paidBills;
    for (int i = 0; i < saved.size(); ++i)
        if (paid[i])
            paidBills << i;
    const QList<qint64> paymentKeys = m_db.reserveKeys(QStringLiteral("invoice"), int(paidBills.size()));
    const QDateTime now = QDateTime::currentDateTime();
    const QVariant user = m_db.currentUserId() != 0 ? QVariant(m_db.currentUserId()) : QVariant();
    const QVariant zero = QVariant::fromValue(Currency());
    QList<QVariantList> paymentRows, applicationRows;
    std::map<qint32, Currency> receivedOf;
    for (qsizetype p = 0; p < paidBills.size(); ++p) {
        const int i = paidBills[p];
        const billing::BillEntry& bill = bills[i];
        const QDateTime date = bill.date.addDays(15 + m_rng.bounded(20));
        const Currency amount = bill.figures.total;
        paymentRows.append({paymentKeys[p], bill.accountId, date, QVariant::fromValue(amount),
                            QStringLiteral("Check %1").arg(2000 + i), QStringLiteral("Check"),
                            int(InvoiceType::Payment), m_db.currentUserId(), zero, zero, zero, zero, 0, now, now, user,
                            user});
        receivedOf[bill.accountId] += billing::receivableChange(InvoiceType::Payment, amount);
        const billing::BillApplication applied{saved[i].id, bill.sums.services, bill.sums.expenses, Currency()};
        if (!applied.isEmpty())
            applicationRows.append({paymentKeys[p], applied.invoiceId, date, QVariant::fromValue(applied.services),
                                    QVariant::fromValue(applied.expenses), QVariant::fromValue(applied.interest), now,
                                    m_db.currentUserId()});
    }
    bulk("invoice",
         {QStringLiteral("id"), QStringLiteral("accid"), QStringLiteral("date"), QStringLiteral("Total"),
          QStringLiteral("theText"), QStringLiteral("howpaid"), QStringLiteral("type"), QStringLiteral("UserID"),
          QStringLiteral("prevbal"), QStringLiteral("interest"), QStringLiteral("expenses"), QStringLiteral("services"),
          QStringLiteral("Tiein"), AuditColumns::AddedOn, AuditColumns::LastEdit, AuditColumns::AddedBy,
          AuditColumns::LastModBy},
         paymentRows);
    for (const auto& [account, change] : receivedOf)
        billing::addToReceivable(m_db, account, change);
    bulk("disburse",
         {QStringLiteral("paymentid"), QStringLiteral("invoiceid"), QStringLiteral("datepaid"),
          QStringLiteral("servpaid"), QStringLiteral("exppaid"), QStringLiteral("intpaid"), AuditColumns::AddedOn,
          AuditColumns::AddedBy},
         applicationRows);
    // Retainers of the first accounts: a deposit each.
    auto funds = m_db.OpenRecordset(QStringLiteral("SELECT * FROM funds WHERE id = 0"));
    for (int b = 0; b < std::min<int>(3, int(keys.size())); ++b) {
        billing::PaymentEntry deposit;
        deposit.retainer = true;
        deposit.accountId = int(keys[b]);
        deposit.type = int(billing::FundsType::Deposit);
        deposit.date = QDateTime(m_first.addMonths(1), QTime(10, 0));
        deposit.amount = Currency::fromUnits(2500);
        deposit.memo = QStringLiteral("Retainer");
        (void)billing::WritePayment(m_db, m_access, deposit, *funds);
    }
    // A budget of the year for each of the first accounts, and for the adviser.
    for (int b = 0; b < std::min<int>(4, int(keys.size())); ++b) {
        billing::Budget budget;
        budget.kind = billing::BudgetKind::BillingAccount;
        budget.parentId = int(keys[b]);
        budget.start = QDate(m_last.year(), 1, 1);
        budget.end = QDate(m_last.year(), 12, 31);
        budget.targets[0] = Currency::fromUnits(6000);
        budget.targets[1] = Currency::fromUnits(5000);
        (void)billing::SaveBudget(m_db, m_access, budget);
    }
    billing::Budget adviser;
    adviser.kind = billing::BudgetKind::Employee;
    adviser.parentId = Adviser;
    adviser.start = QDate(m_last.year(), 1, 1);
    adviser.end = QDate(m_last.year(), 12, 31);
    adviser.targets[0] = Currency::fromUnits(60000);
    (void)billing::SaveBudget(m_db, m_access, adviser);
    tx.commit();
}

void Builder::lists()
{
    DBase::Transaction tx(m_db);
    catalog::DataDictionary dictionary;
    catalog::ListStore store(m_db, dictionary, Visibility::everyone());
    struct Sample {
        const char* name;
        const char* sql;
        QVariantList params;
    };
    const QList<Sample> samples{
        {"Clients", "SELECT id FROM clients WHERE PersType = ?", {QStringLiteral("Client")}},
        {"Prospects", "SELECT id FROM clients WHERE PersType = ?", {QStringLiteral("Prospect")}},
        {"Holiday Cards", "SELECT id FROM clients WHERE PersType IN (?, ?)", {QStringLiteral("Client"), QStringLiteral("Referral Source")}},
        {"Seminar Invitations", "SELECT id FROM clients WHERE userid = ?", {Assistant}},
        {"Vendors", "SELECT id FROM clients WHERE PersType = ?", {QStringLiteral("Vendor")}},
        {"Newsletter", "SELECT id FROM clients WHERE Email IS NOT NULL", {}},
    };
    // A list of contacts (kind 0) or of projects, its members those the query selects.
    const auto save = [&](const Sample& sample, int tableFlags) {
        catalog::ListDefinition definition;
        definition.tableFlags = tableFlags;
        catalog::ListQuery members;
        members.sql = QString::fromLatin1(sample.sql);
        members.params = sample.params;
        members.keyColumn = QStringLiteral("id");
        members.listType = catalog::ListTypeFromFlags(tableFlags);
        const qint32 id = store.SaveListDefinition(0, QString::fromLatin1(sample.name), definition, Adviser, &members);
        if (id == 0)
            throw DbError(DbError::Kind::Other, QStringLiteral("The sample list %1 could not be stored.").arg(QLatin1String(sample.name)));
        return id;
    };
    for (int i = 0; i < std::min<int>(m_shape.lists, int(samples.size())); ++i) {
        const qint32 id = save(samples[i], 0);
        // Outreach statuses: every third member reached, every seventh answered.
        m_db.Execute(QStringLiteral("UPDATE listmmbr SET Status = 1 WHERE ListID = ? AND LstMemID % 3 = 0"), {id});
        m_db.Execute(QStringLiteral("UPDATE listmmbr SET Status = 2 WHERE ListID = ? AND LstMemID % 7 = 0"), {id});
    }
    // Lists of projects, for Load List in the project view.
    const QString closed = Vocabulary::projectStatuses().at(1);
    const QList<Sample> projectLists{
        {"Open Projects", "SELECT id FROM files WHERE intype = 1 AND status <> ?", {closed}},
        {"Closed Projects", "SELECT id FROM files WHERE intype = 1 AND status = ?", {closed}},
    };
    for (const Sample& sample : projectLists)
        save(sample, catalog::qtProjects);
    tx.commit();
}

void Builder::library()
{
    DBase::Transaction tx(m_db);
    projects::LibraryStore store(m_db, m_access);
    QTemporaryDir folder;
    if (!folder.isValid())
        throw DbError(DbError::Kind::Other, QStringLiteral("No private folder for the sample documents."));
    static const char* const Titles[] = {"Investment Policy Statement", "Client Intake Form", "Fee Schedule",
                                         "Privacy Notice", "Account Transfer Form", "Meeting Agenda",
                                         "Risk Questionnaire", "Newsletter Template"};
    const int book = store.addEntry(/*isBook*/ true, 0);
    if (auto entry = store.entry(book)) {
        entry->title = QStringLiteral("Office Forms");
        store.saveEntry(*entry);
    }
    for (int d = 0; d < m_shape.documents; ++d) {
        const QString title = QString::fromLatin1(Titles[d % 8]);
        const int id = store.addEntry(false, book);
        auto entry = store.entry(id);
        if (!entry)
            continue;
        entry->title = title;
        entry->script = title + QStringLiteral(" of the office.");
        store.saveEntry(*entry);
        const QString path = folder.filePath(QString(title).replace(u' ', u'_') + QStringLiteral(".txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw DbError(DbError::Kind::Other, QStringLiteral("The sample document %1 could not be written.").arg(path));
        file.write(title.toUtf8() + "\n\nThis is a sample document of the office library.\n");
        file.close();
        const projects::LibraryResult added = store.addDocument(id, path);
        if (!added.ok())
            throw DbError(DbError::Kind::Other, added.message);
        // Only an entry with a document is filed under a project, so the
        // project is given once the document is stored.
        if (!m_projects.isEmpty()) {
            if (auto filed = store.entry(id)) {
                filed->fileId = m_projects[d % m_projects.size()];
                store.saveEntry(*filed);
            }
        }
    }
    tx.commit();
}

void Builder::scripts()
{
    Session session;
    session.VisibleUsers.append({QStringLiteral("Adviser"), Adviser, int(UserKind::Employee), false});
    planner::AutoScriptTable table(m_db, session);
    const auto step = [](const char* text, shell::AutoStepCode code, const char* field = nullptr, int offset = 0) {
        shell::AutoStep s;
        s.InStruc = QString::fromLatin1(text);
        s.activity = int(code);
        if (field)
            s.strfld[0] = QString::fromLatin1(field);
        s.intfld[0] = offset;
        return s;
    };
    shell::AutoScript welcome;
    welcome.Title = QStringLiteral("New Client Welcome");
    welcome.startwith = int(ViewKind::Contacts);
    welcome.Describe = QStringLiteral("The steps after a new client signs.");
    welcome.steps = {step("Find or enter the new client.", shell::AutoStepCode::Lookup),
                     step("Note the signing.", shell::AutoStepCode::AddHistory, "Signed the advisory agreement"),
                     step("Schedule the welcome call.", shell::AutoStepCode::ScheduleCommitment, "Welcome call", 7),
                     step("Schedule the first review.", shell::AutoStepCode::ScheduleCommitment, "First review", 90)};
    welcome.StepsLoaded = true;
    shell::AutoScript review;
    review.Title = QStringLiteral("Annual Review");
    review.startwith = int(ViewKind::Contacts);
    review.Describe = QStringLiteral("Preparing a client's annual review.");
    review.steps = {step("Find the client.", shell::AutoStepCode::Lookup),
                    step("Schedule the review meeting.", shell::AutoStepCode::ScheduleCommitment, "Annual review", 14),
                    step("Note the preparation.", shell::AutoStepCode::AddHistory, "Prepared the annual review")};
    review.StepsLoaded = true;
    for (shell::AutoScript* s : {&welcome, &review})
        (void)table.SaveAutoScript(*s, /*bNew*/ true);
}

/// Fills a scratch table of the connection's own (`into`: its name and
/// columns) with `rows` of `width` values each, in multi-row statements of
/// as many rows as one statement binds comfortably.
void insertIntoScratch(DBase& db, const QString& into, int width, const QList<QVariantList>& rows)
{
    constexpr int Slice = 250;
    QStringList marks(width, QStringLiteral("?"));
    const QString row = u'(' + marks.join(QStringLiteral(", ")) + u')';
    for (qsizetype at = 0; at < rows.size(); at += Slice) {
        const qsizetype n = std::min<qsizetype>(Slice, rows.size() - at);
        QVariantList params;
        for (qsizetype i = 0; i < n; ++i)
            params << rows[at + i];
        db.Execute(QStringLiteral("INSERT INTO ") + into + QStringLiteral(" VALUES ") + QStringList(n, row).join(u','),
                   params);
    }
}

/// Gives each option the month letter of its expiration date, which the
/// shift moved: the second-to-last letter of its symbol, "A" to "L" for a
/// call, "M" to "X" for a put, as Option Expiration reads it. The office
/// holds every option, so none may have expired by `today`: moved to the
/// first days of a month, before the sample's day came round again, the
/// options of the month before expire at the end of this one instead.
void reletterSampleOptions(DBase& db, const QDate& today)
{
    QString cases;
    QVariantList params, ids, moved;
    db.readRows(QStringLiteral("SELECT id, symbol, expiration_date FROM products WHERE expiration_date IS NOT NULL "
                               "AND prod_cat_sectype IN (SELECT idx FROM choices WHERE tag = ? AND Map = ?)"),
                {QStringLiteral("prodtypes"), int(SecurityType::Option)}, [&](QSqlQuery& q) {
                    while (q.next()) {
                        const QString stored = q.value(1).toString();
                        const QDate storedExpiry = SqlDialect::dateFromStorage(q.value(2)).date();
                        if (stored.size() < 2 || !storedExpiry.isValid())
                            continue;
                        const bool expired = storedExpiry < today;
                        const QDate expires = expired ? monthEnd(today) : storedExpiry;
                        if (expired)
                            moved << q.value(0);
                        const QChar letter = stored.at(stored.size() - 2);
                        if (letter < u'A' || letter > u'X')
                            continue; // no month in it
                        const char16_t first = letter < u'M' ? u'A' : u'M';
                        QString symbol = stored;
                        symbol[symbol.size() - 2] = QChar(char16_t(first + expires.month() - 1));
                        if (symbol == stored)
                            continue;
                        cases += QStringLiteral(" WHEN ? THEN ?");
                        params << q.value(0) << symbol;
                        ids << q.value(0);
                    }
                });
    if (!moved.isEmpty())
        db.Execute(QStringLiteral("UPDATE products SET expiration_date = ? WHERE id IN (%1)")
                       .arg(QStringList(moved.size(), QStringLiteral("?")).join(u',')),
                   QVariantList{db.dialect().toStorage(monthEnd(today).startOfDay(), ColumnType::Date)} + moved);
    if (ids.isEmpty())
        return;
    const QStringList marks(ids.size(), QStringLiteral("?"));
    db.Execute(QStringLiteral("UPDATE products SET symbol = CASE id%1 END WHERE id IN (%2)").arg(cases, marks.join(u',')),
               params + ids);
}

} // namespace

void SampleOffice::fill(DBase& db, const SampleShape& shape) const
{
    Builder b(db, m_seed, shape);
    b.historyOnShift = historyOnShift;
    const std::pair<const char*, void (Builder::*)()> areas[] = {
        {"Factory content", &Builder::factoryContent},
        {"Employees", &Builder::people},
        {"Contacts", &Builder::contactsAndHistory},
        {"Projects", &Builder::projects},
        {"Activities", &Builder::activities},
        {"Products and prices", &Builder::products},
        {"Transactions", &Builder::trades},
        {"Month-end history", &Builder::history},
        {"Billing", &Builder::billing},
        {"Lists", &Builder::lists},
        {"Library", &Builder::library},
        {"Automation", &Builder::scripts},
    };
    const int count = int(std::size(areas));
    // The bar counts what is done: the transactions, most of the time, account by account.
    const auto stepsOf = [&](int i) {
        return areas[i].second == &Builder::trades ? std::max(1, shape.accounts) : 1;
    };
    int steps = 0;
    for (int i = 0; i < count; ++i)
        steps += stepsOf(i);
    int done = 0;
    for (int i = 0; i < count; ++i) {
        const QString area = QString::fromLatin1(areas[i].first);
        if (progress) {
            progress(area, done, steps);
            b.partDone = [this, area, done, steps](const QString& part, int partsDone) {
                progress(QStringLiteral("%1, %2").arg(area, part), done + partsDone, steps);
            };
        }
        (b.*areas[i].second)();
        done += stepsOf(i);
    }
    if (progress)
        progress(QStringLiteral("Finished"), steps, steps);
}

// ---- The shift to today ------------------------------------------------------

int sampleShiftMonths(const QDate& today)
{
    const QDate from = sampleDate();
    int months = (today.year() - from.year()) * 12 + today.month() - from.month();
    if (months > 0 && shiftedByMonths(from, months) > today)
        --months;
    return std::max(0, months);
}

QDate shiftedByMonths(const QDate& day, int months)
{
    const QDate moved = day.addMonths(months); // a day past the new month's end is taken to it
    return day.day() == day.daysInMonth() ? monthEnd(moved) : moved;
}

void ShiftSampleDates(DBase& db, const QDate& today)
{
    const QDate from = sampleDate();
    if (today <= from)
        return;
    const qint64 days = from.daysTo(today); // 64-bit: no count of days can wrap
    const int months = sampleShiftMonths(today);
    // The times of day of untimed columns lie on this date and do not move.
    const QDate timeOnly(1899, 12, 30);
    // Tables whose dates are the office's own, not the sample's.
    static const QStringList fixed{QStringLiteral("users"), QStringLiteral("rts"), QStringLiteral("sysinfo"),
                                   QStringLiteral("options")};

    DBase::Transaction tx(db);
    // Every stored date the office holds, and where it moves: one map for
    // the activities (by days), one for the rest (by months).
    struct Column {
        QString table, column;
        int kind; // 0 by days, 1 by months, 2 an audit stamp by months
        bool stamped; // the table keeps when each row was added
    };
    QList<Column> columns;
    std::map<QDateTime, int> values[3];
    for (const TableDef& table : db.schema().tables()) {
        if (fixed.contains(table.name, Qt::CaseInsensitive))
            continue;
        const int tableKind = table.name.compare(QLatin1String("reminder"), Qt::CaseInsensitive) == 0 ? 0 : 1;
        const bool stamped = std::any_of(table.columns.cbegin(), table.columns.cend(), [](const ColumnDef& c) {
            return c.name.compare(AuditColumns::AddedOn, Qt::CaseInsensitive) == 0;
        });
        for (const ColumnDef& c : table.columns) {
            if (c.type != ColumnType::Date)
                continue;
            // An audit stamp after the sample's day was written by the making
            // of the office itself (the data layer stamps a row it adds with
            // now): it already lies today, and moved it would lie years ahead.
            // The library's history is stamped the same way by its store.
            const bool audit = c.name.compare(AuditColumns::AddedOn, Qt::CaseInsensitive) == 0
                || c.name.compare(AuditColumns::LastEdit, Qt::CaseInsensitive) == 0
                || (table.name.compare(QLatin1String("DocumentHistory"), Qt::CaseInsensitive) == 0
                    && c.name.compare(QLatin1String("when"), Qt::CaseInsensitive) == 0);
            const int kind = audit ? 2 : tableKind;
            const QString column = SqlDialect::identifier(c.name);
            bool any = false;
            db.readRows(QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM ") + table.name
                            + QStringLiteral(" WHERE ") + column + QStringLiteral(" IS NOT NULL"),
                        {}, [&](QSqlQuery& q) {
                            while (q.next()) {
                                const QDateTime v = SqlDialect::dateFromStorage(q.value(0));
                                if (v.isValid() && v.date() != timeOnly && !(audit && v.date() > from)) {
                                    values[kind][v] = 0;
                                    any = true;
                                }
                            }
                        });
            if (any)
                columns.append({table.name, column, kind, stamped && kind != 2});
        }
    }
    if (columns.isEmpty()) {
        tx.commit();
        return;
    }
    // The map lives in a table of the connection's own for the updates.
    ColumnDef dateColumn;
    dateColumn.name = QStringLiteral("x");
    dateColumn.type = ColumnType::Date;
    const QString type = db.dialect().columnSql(dateColumn, false);
    db.Execute(QStringLiteral("CREATE TEMPORARY TABLE sampleshift (kind INTEGER, olddate %1, middate %1, newdate %1)").arg(type));
    // Each value moves in two steps, first far beyond every stored date and
    // then back to its place, so that a unique index over a date (one
    // month-end row per account, month and type) never meets a row that has
    // not moved yet.
    constexpr qint64 Beyond = 1000000;
    QList<QVariantList> rows;
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& [old, unused] : values[kind]) {
            const QDate moved = kind == 0 ? old.date().addDays(days) : shiftedByMonths(old.date(), months);
            rows.append({kind, db.dialect().toStorage(old, ColumnType::Date),
                         db.dialect().toStorage(QDateTime(moved.addDays(Beyond), old.time()), ColumnType::Date),
                         db.dialect().toStorage(QDateTime(moved, old.time()), ColumnType::Date)});
        }
    insertIntoScratch(db, QStringLiteral("sampleshift (kind, olddate, middate, newdate)"), 4, rows);
    db.Execute(QStringLiteral("CREATE INDEX sampleshift_old ON sampleshift (kind, olddate)"));
    db.Execute(QStringLiteral("CREATE INDEX sampleshift_mid ON sampleshift (kind, middate)"));
    // A date written at the very moment its row was added, after the
    // sample's day, is the moment of the office's making (the cash
    // product's price day): it already lies today and stays.
    const QVariant afterSample = db.dialect().toStorage(QDateTime(from.addDays(1), QTime(0, 0)), ColumnType::Date);
    const QString addedOn = SqlDialect::identifier(AuditColumns::AddedOn);
    for (const auto& [from, to] : {std::pair{"olddate", "middate"}, std::pair{"middate", "newdate"}})
        for (const Column& c : columns) {
            // Values that meet in one new date (30 and 31 January a month on)
            // share it: any of their map rows gives it.
            QString sql = QStringLiteral("UPDATE %1 SET %2 = (SELECT m.%4 FROM sampleshift m WHERE m.kind = ? AND m.%3 = %1.%2 LIMIT 1) "
                                         "WHERE %2 IN (SELECT %3 FROM sampleshift WHERE kind = ?)")
                              .arg(c.table, c.column, QLatin1String(from), QLatin1String(to));
            QVariantList params{c.kind, c.kind};
            // Asked on the way out only: a value that stayed is no far date
            // and so not touched on the way back, while a row whose date and
            // stamp are one value (a history entry) holds them both far
            // beyond while they move, and its date would read as a stamp of
            // the office's making and stay there.
            if (c.stamped && QLatin1String(from) == QLatin1String("olddate")) {
                sql += QStringLiteral(" AND NOT (%1 IS NOT NULL AND %1 >= ? AND %2 = %1)").arg(addedOn, c.column);
                params << afterSample;
            }
            db.Execute(sql, params);
        }
    db.Execute(QStringLiteral("DROP TABLE sampleshift"));
    reletterSampleOptions(db, today);

    // The accrued interest of a month end counts its days from the bond's
    // last coupon, and moved by months the two lie a different number of
    // days apart: the history and the accounts' values are saved again on
    // the days they now lie on, so that a month saved again keeps its
    // figures and reports from the history agree with those from the
    // transactions.
    // Left to the shift, the history runs from the month of the first trade
    // to the last month end before the sample's day.
    QDate first, last;
    db.readRows(QStringLiteral("SELECT MIN(end_date), MAX(end_date) FROM balance"), {}, [&](QSqlQuery& q) {
        if (q.next()) {
            first = SqlDialect::dateFromStorage(q.value(0)).date();
            last = SqlDialect::dateFromStorage(q.value(1)).date();
        }
    });
    if (!first.isValid()) {
        first = SqlDialect::dateFromStorage(db.scalar(QStringLiteral("SELECT MIN(transdate) FROM trans"))).date();
        last = shiftedByMonths(monthEnd(from.addMonths(-1)), months);
    }
    if (first.isValid() && last.isValid())
        saveHistory(db, first, last);

    // A series on weekdays keeps falling on the weekday of its start and of
    // its done days, which moved by the days.
    const int turn = int(days % 7);
    if (turn != 0) {
        const QVariantList params{turn, 7 - turn, db.dialect().bindable(true),
                                  int(activities::RecurrenceType::Weekly),
                                  int(activities::RecurrenceType::MonthlyByWeekday),
                                  int(activities::RecurrenceType::YearlyByWeekday)};
        db.Execute(QStringLiteral("UPDATE reminder SET DayOfWeekMask = ((DayOfWeekMask << CAST(? AS INTEGER)) | "
                                  "(DayOfWeekMask >> CAST(? AS INTEGER))) & 127 WHERE IsRecurring = ? AND "
                                  "RecurrenceType IN (?, ?, ?) AND DayOfWeekMask > 0"),
                   params);
    }

    // The completed occurrences of series, a list of days in the text of their rows.
    QList<QVariantList> completed;
    db.readRows(QStringLiteral("SELECT id, RCompleted FROM reminder WHERE RCompleted IS NOT NULL"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            QList<QDate> list = activities::ReadCompletedDays(q.value(1));
            if (list.isEmpty())
                continue;
            for (QDate& d : list)
                d = d.addDays(days);
            completed.append({q.value(0).toInt(), activities::CompletedDaysText(list)});
        }
    });
    if (!completed.isEmpty()) {
        db.Execute(QStringLiteral("CREATE TEMPORARY TABLE samplecompleted (id INTEGER, days TEXT)"));
        insertIntoScratch(db, QStringLiteral("samplecompleted (id, days)"), 2, completed);
        db.Execute(QStringLiteral("UPDATE reminder SET RCompleted = (SELECT s.days FROM samplecompleted s WHERE s.id = "
                                  "reminder.id) WHERE id IN (SELECT id FROM samplecompleted)"));
        db.Execute(QStringLiteral("DROP TABLE samplecompleted"));
    }
    tx.commit();
}

} // namespace tavrell::setup
