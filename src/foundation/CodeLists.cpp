/*
 * Caches the code lists of table `choices`, one slot per tag, and reads the user's `busdev`
 * settings once. The lookups of texts and codes go through LoadChoices, which queries the database
 * for a new tag or on request and then refreshes the published copies of three tags. In a list,
 * `texts`, `codes` and `maps` run in parallel: index i in all three belongs to the same entry.
 */
#include "foundation/CodeLists.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"

namespace tavrell {

namespace {

const QString IndustrySectors = QStringLiteral("indsecs");
const QString ProductTypes = QStringLiteral("prodtypes");
const QString FirstRatings = QStringLiteral("rating1");

void resetToUnspecified(ChoiceList& list)
{
    list.texts = {ChoiceCache::unspecified()};
    list.codes = {0};
    list.maps = {0};
}

} // namespace

// Pads the map to five digits and looks for the last non-zero digit from position 2 on; zeros
// before it do not matter. For 10040 that is position 4, so the indent is 3 * (4 - 1) = 9 blanks.
QString ChoiceCache::sectorIndent(qint32 map)
{
    const QString digits = QStringLiteral("%1").arg(map, 5, 10, QLatin1Char('0'));
    int last = 0;
    for (int pos = 2; pos <= 5 && pos <= digits.size(); ++pos)
        if (digits.at(pos - 1) != u'0')
            last = pos;
    return last == 0 ? QString() : QString(3 * (last - 1), u' ');
}

// The pointer leads into m_slots, so appending a slot may invalidate it.
ChoiceList* ChoiceCache::slot(const QString& tag)
{
    for (ChoiceList& s : m_slots)
        if (s.tag == tag)
            return &s;
    return nullptr;
}

int ChoiceCache::FindChoiceTag(const QString& tag) const
{
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].tag == tag)
            return i + 1;
    return -1;
}

// The returned reference also leads into m_slots: loading another new tag can move the slots, so a
// caller that goes on to load other tags must copy the list first.
const ChoiceList& ChoiceCache::LoadChoices(const QString& tag, bool reload)
{
    ChoiceList* s = slot(tag);
    const bool missing = s == nullptr;
    if (missing) {
        ChoiceList fresh;
        fresh.tag = tag;
        resetToUnspecified(fresh);
        m_slots.append(fresh);
        s = &m_slots.last();
    }
    if (missing || reload) {
        // Built aside and assigned after the last row, so a database error during a reload leaves
        // the earlier entries in place. Starting from a copy carries maxCode over, which
        // resetToUnspecified does not touch.
        ChoiceList rebuilt = *s;
        resetToUnspecified(rebuilt);
        const bool sectors = tag == IndustrySectors;
        auto rs = m_db.OpenRecordset(
            QStringLiteral("SELECT tag, Descrpn, idx, Map FROM choices WHERE tag = ? ORDER BY %1")
                .arg(sectors ? QStringLiteral("Map") : QStringLiteral("Descrpn")),
            {tag});
        ++m_reads;
        for (; !rs->eof(); rs->MoveNext()) {
            // The column compares without regard to case; the list's tag is exact.
            if (rs->Cols(QStringLiteral("tag")).toString() != tag)
                continue;
            const int code = rs->Cols(QStringLiteral("idx")).toInt();
            rebuilt.texts << rs->Cols(QStringLiteral("Descrpn")).toString();
            rebuilt.codes << code;
            rebuilt.maps << rs->Cols(QStringLiteral("Map")).toInt();
            rebuilt.maxCode = std::max(rebuilt.maxCode, code);
        }
        rs->CloseRS();
        *s = rebuilt;
    }
    // Reached on cached calls too, so a published copy matches its slot after any successful load
    // of the tag.
    if (tag == ProductTypes)
        m_productTypes = *s;
    else if (tag == IndustrySectors)
        m_industrySectors = *s;
    else if (tag == FirstRatings)
        m_firstRatings = *s;
    return *s;
}

QList<ChoiceItem> ChoiceCache::controlItems(const QString& tag, bool reload, bool includeUnspecified,
                                            bool editEntries)
{
    const ChoiceList list = LoadChoices(tag, reload);
    const bool sectors = tag == IndustrySectors;
    QList<ChoiceItem> items;
    for (int i = includeUnspecified ? 0 : 1; i < list.count(); ++i)
        items.append({(sectors ? sectorIndent(list.maps[i]) : QString()) + list.texts[i], list.codes[i]});
    // The check is tested for being set before it is called, since calling an empty std::function
    // throws.
    if (editEntries && m_hasRight && m_hasRight(Right::ModifySetupConfiguration)) {
        items.append({separatorText(), SeparatorData});
        items.append({editChoicesText(), EditChoicesData});
    }
    return items;
}

void ChoiceCache::GetChoiceArrays(const QString& tag, QStringList& texts, QList<int>& codes, int& count)
{
    const ChoiceList& list = LoadChoices(tag, false);
    texts = list.texts;
    codes = list.codes;
    count = list.count();
}

QString ChoiceCache::GetChoiceDesc(const QString& tag, int code)
{
    const ChoiceList& list = LoadChoices(tag, false);
    QString found;
    // Runs to the end without a break, so the last of several entries with the same code supplies
    // the text.
    for (int i = 0; i < list.count(); ++i)
        if (list.codes[i] == code)
            found = list.texts[i];
    return found.isNull() ? unspecified() : found;
}

std::optional<int> ChoiceCache::GetMaxChoiceIdx(const QString& tag) const
{
    for (const ChoiceList& s : m_slots)
        if (s.tag == tag)
            return s.maxCode;
    return std::nullopt;
}

void ChoiceCache::clear()
{
    m_slots.clear();
    m_productTypes = {};
    m_industrySectors = {};
    m_firstRatings = {};
    m_reads = 0;
}

ChoiceCache& sessionChoices()
{
    // Made on first use and bound to the database that is current at that moment; the lambda asks
    // for the logon session anew at each check.
    static ChoiceCache cache = [] {
        ChoiceCache c(DBase::Current());
        c.setRightsCheck([](Right right) { return currentSession().Rights(right); });
        return c;
    }();
    return cache;
}

void BusDevSettings::LoadBusDevSettings(DBase& db, int userId)
{
    if (loaded)
        return;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM busdev WHERE userid IN (?)"), {userId});
    // A fresh object supplies the defaults when there is no row. `opened` is carried over because
    // the assignment at the end replaces the whole object, and `loaded` is set last, so a read
    // that throws is tried again on the next call.
    BusDevSettings read;
    read.opened = opened;
    read.stored = !rs->eof();
    if (read.stored) {
        auto n = [&](const char* c) { return rs->Cols(QString::fromLatin1(c)).toInt(); };
        read.Contacts = n("Contacts");
        read.Projects = n("Projects");
        read.Accounts = n("Accounts");
        read.Lists = n("Lists");
        read.maillist = n("maillist");
        read.CallList = n("CallList");
        read.emaillist = n("emaillist");
        read.trades = n("trades");
        read.charge = n("charge");
        read.Invoice = n("Invoice");
        read.payment = n("payment");
        read.billdays = n("billdays");
        read.billamount = rs->Cols(QStringLiteral("billamount")).value<Currency>();
        read.Style = n("Style");
    }
    rs->CloseRS();
    *this = read;
    loaded = true;
}

BusDevSettings& sessionBusDevSettings()
{
    static BusDevSettings settings;
    return settings;
}

} // namespace tavrell
