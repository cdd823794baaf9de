#pragma once

#include "foundation/Currency.h"
#include "foundation/RightCheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell {

class DBase;

/// One code list of table `choices` as the session holds it. Entry 0 is
/// always "Unspecified" with code 0, which has no row.
struct ChoiceList {
    QString tag;
    QStringList texts;
    QList<int> codes;
    QList<qint32> maps;
    /// The highest code seen for the tag this session; it never goes down, so
    /// a deleted entry's code is not given again before the program restarts.
    int maxCode = 0;
    int count() const { return int(texts.size()); }
};

/// One item a combo or list box shows for a code list: its text and the
/// item data (the entry's code; -1 the separator, -2 "Edit Choices...").
struct ChoiceItem {
    QString text;
    int itemData = 0;
};

/// The code lists of the session (person types, project classes, account
/// types, product types, industry sectors...), read from `choices` once per
/// tag and kept in load order. Every list but the industry sectors is in
/// alphabetical order of its texts; the sectors are in outline order.
class ChoiceCache {
public:
    static constexpr int SeparatorData = -1;
    static constexpr int EditChoicesData = -2;
    static QString unspecified() { return QStringLiteral("Unspecified"); }
    static QString separatorText() { return QStringLiteral("-----------------"); }
    static QString editChoicesText() { return QStringLiteral("Edit Choices..."); }

    explicit ChoiceCache(DBase& db) : m_db(db) {}

    /// Makes sure the tag is cached, reading it again with `reload`.
    /// Database errors reach the caller.
    const ChoiceList& LoadChoices(const QString& tag, bool reload = false);
    /// The items a control shows for the tag (loading it when needed): from
    /// entry 0 with `includeUnspecified`, else from entry 1; the sectors
    /// indented by their outline level; the two editing entries last, only
    /// when asked for and the user may modify the set-up.
    QList<ChoiceItem> controlItems(const QString& tag, bool reload, bool includeUnspecified, bool editEntries);

    /// Every entry of the tag, "Unspecified" included.
    void GetChoiceArrays(const QString& tag, QStringList& texts, QList<int>& codes, int& count);
    /// The text of the entry with `code`; "Unspecified" when none has it.
    QString GetChoiceDesc(const QString& tag, int code);
    /// The highest code seen for a cached tag; nullopt for a tag never loaded.
    std::optional<int> GetMaxChoiceIdx(const QString& tag) const;
    /// The slot of a cached tag, from 1 in load order; -1 when not cached.
    int FindChoiceTag(const QString& tag) const;

    /// The published copies the portfolio lookups read: the product types,
    /// the industry-sector outline and the first rating scale ("rating1") as
    /// last loaded. A copy is empty until its tag is first loaded.
    const ChoiceList& productTypes() const { return m_productTypes; }
    const ChoiceList& industrySectors() const { return m_industrySectors; }
    const ChoiceList& firstRatingScale() const { return m_firstRatings; }

    /// Who may see the editing entries: right 80, "Modify Setup Configuration".
    /// The session's cache asks the logon session; without a check nobody does.
    void setRightsCheck(RightCheck hasRight) { m_hasRight = std::move(hasRight); }
    /// How many times the cache read the database (for tests of the caching).
    int databaseReads() const { return m_reads; }
    void clear();

    /// Three blanks per outline level of an industry sector's map value
    /// ("00000": 10000 none, 12000 three, 12300 six, 12340 nine, 12345 twelve).
    static QString sectorIndent(qint32 map);

private:
    ChoiceList* slot(const QString& tag);

    DBase& m_db;
    QList<ChoiceList> m_slots;
    ChoiceList m_productTypes;
    ChoiceList m_industrySectors;
    ChoiceList m_firstRatings;
    RightCheck m_hasRight;
    int m_reads = 0;
};

/// The session's code lists, on the session's database.
ChoiceCache& sessionChoices();

/// The current user's settings of the home page's business-development alerts.
struct BusDevSettings {
    int Contacts = 30, Projects = 30, Accounts = 30, Lists = 30;
    int maillist = 30, CallList = 30, emaillist = 30;
    int trades = 30, charge = 30, Invoice = 30, payment = 30;
    int billdays = 0;
    Currency billamount;                  ///< the low-charges threshold, exact
    int Style = 0;                        ///< 0: own records only; else every visible user's
    bool loaded = false;
    bool stored = false;                  ///< the user has a `busdev` row
    bool opened = false;                  ///< the settings wizard was opened in this session

    /// Reads the user's `busdev` row on the first call; later calls do nothing.
    /// Without a row the defaults above stand.
    void LoadBusDevSettings(DBase& db, int userId);
};

BusDevSettings& sessionBusDevSettings();

} // namespace tavrell
