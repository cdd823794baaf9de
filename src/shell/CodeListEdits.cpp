#include "shell/CodeListEdits.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace tavrell::shell {

namespace {

struct Reset {
    const char* tag;
    const char* sql;  ///< one bound value: the entry's code (as text where the column holds text)
    bool codeAsText = false;
};

// What each list's delete resets; lists not named reset nothing.
const Reset Resets[] = {
    {"projtypes", "UPDATE files SET type = 0 WHERE intype = 1 AND type = ?"},
    {"acctypes", "UPDATE files SET type = 0 WHERE intype = 2 AND type = ?"},
    {"fundsbooks", "UPDATE files SET type = 0 WHERE intype = 3 AND type = ?"},
    // A product's risk category follows its first rating: none without one.
    {"rating1", "UPDATE products SET risk_cat = 64 WHERE rating1 = ?"},
    {"rating1", "UPDATE products SET rating1 = 0 WHERE rating1 = ?"},
    {"rating2", "UPDATE products SET rating2 = 0 WHERE rating2 = ?"},
    {"invobj", "UPDATE files SET investobj = 0 WHERE intype = 2 AND investobj = ?"},
    {"invobj", "UPDATE products SET suitability = 0 WHERE suitability = ?"},
    {"invobj", "DELETE FROM modeling WHERE modeltag = ?", true},
    {"prodtypes", "UPDATE products SET prod_cat_sectype = 0 WHERE prod_cat_sectype = ?"},
    // A trade keeps its product's type as posted; left at the deleted code,
    // the next type given that code (the highest free one after a restart)
    // would read its units and values by another base type.
    {"prodtypes", "UPDATE trans SET sectype = 0 WHERE sectype = ?"},
    {"prodtypes", "DELETE FROM modeling WHERE fieldtype = 1 AND field = ?", true},
    {"indsecs", "UPDATE products SET ind_cat = 0 WHERE ind_cat = ?"},
    {"indsecs", "DELETE FROM modeling WHERE fieldtype = 2 AND field = ?", true},
    // A contact's relation to a project comes from the project list; to an
    // account, a retainer or another contact from the account list. Left
    // at a deleted code, the link showed the next entry given that code.
    {"projrelations",
     "UPDATE relpple SET relation = 0 WHERE relation = ? AND reltype IS NULL AND accid IN "
     "(SELECT id FROM files WHERE intype = 1)"},
    {"accountrelations",
     "UPDATE relpple SET relation = 0 WHERE relation = ? AND NOT (reltype IS NULL AND accid IN "
     "(SELECT id FROM files WHERE intype = 1))"},
};

// The risk categories a first rating's `Map` names (1 to 8, "A" to "H").
constexpr int RiskCategories = 8;

// What `choices.Descrpn` keeps, and what the records keeping an entry's text
// keep (`clients.PersType`, `files.subType`).
constexpr int ChoiceTextLimit = 255;
constexpr int StoredTextLimit = 50;

// The lists whose records store an entry's text rather than its code.
struct StoredText {
    const char* tag;
    const char* table;
    const char* column;
    const char* where;  ///< further condition, "" for none
};
const StoredText StoredTexts[] = {
    {"persontypes", "clients", "PersType", ""},
    // The users' default type of a new contact, kept by its text as the contacts keep theirs.
    {"persontypes", "options", "value10", "LOWER(section) = 'defaults' AND "},
    {"projsubtypes", "files", "subType", "intype = 1 AND "},
};

// A condition on `column` equal to one bound text, letter case included:
// the lists tell "client" from "Client" as entries, so their records do too.
QString exactText(const DBase& db, const QString& column)
{
    return db.engine() == Engine::PostgreSQL ? column + QStringLiteral("::text = ?")
                                             : column + QStringLiteral(" = ? COLLATE BINARY");
}

/// Every record of the tag's lists that stores `former` as its text gets `text`.
void replaceStoredText(DBase& db, const QString& tag, const QString& former, const QString& text)
{
    for (const StoredText& stored : StoredTexts)
        if (tag == QLatin1String(stored.tag))
            db.Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                           .arg(QLatin1String(stored.table), QLatin1String(stored.column),
                                QLatin1String(stored.where) + exactText(db, QLatin1String(stored.column))),
                       {text, former});
}

std::function<void(const QString&)>& changedHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

QHash<QString, CodeListEntryRule>& entryRules()
{
    static QHash<QString, CodeListEntryRule> rules;
    return rules;
}

} // namespace

void setCodeListEntryRule(const QString& tag, CodeListEntryRule rule)
{
    entryRules().insert(tag.toLower(), std::move(rule));
}

CodeListEntryRule codeListEntryRule(const QString& tag)
{
    return entryRules().value(tag.toLower());
}

void setCodeListChangedHandler(std::function<void(const QString& tag)> handler)
{
    changedHandler() = std::move(handler);
}

void codeListChanged(const QString& tag)
{
    if (changedHandler())
        changedHandler()(tag);
}

bool choiceTextAllowed(const QString& text)
{
    return !text.contains(u'"');
}

QString choiceSingular(const QString& title)
{
    if (title == QLatin1String("Project Classes"))
        return title.left(title.size() - 2);
    return title.left(title.size() - 1);
}

int choiceTextLimit(const QString& tag)
{
    for (const StoredText& stored : StoredTexts)
        if (tag == QLatin1String(stored.tag) && QLatin1String(stored.table) != QLatin1String("options"))
            return StoredTextLimit;
    return ChoiceTextLimit;
}

QString choiceDeleteWarning(const QString& tag)
{
    static const QList<QPair<QString, QString>> warnings{
        {QStringLiteral("projtypes"), QStringLiteral("Any Projects of this type will be changed to unspecified.")},
        {QStringLiteral("acctypes"), QStringLiteral("Any accounts of this type will be changed to unspecified.")},
        {QStringLiteral("invobj"),
         QStringLiteral("Any accounts or products of this objective will be changed to unspecified.")},
        {QStringLiteral("fundsbooks"),
         QStringLiteral("Any retainer accounts for this book will be changed to unspecified.")},
        {QStringLiteral("prodtypes"),
         QStringLiteral("Any products/transactions of this type will be changed to unspecified.")},
        {QStringLiteral("indsecs"), QStringLiteral("Any products of this type will be changed to unspecified.")},
        {QStringLiteral("rating1"), QStringLiteral("Any products with this rating will be changed to unspecified.")},
        {QStringLiteral("rating2"), QStringLiteral("Any products with this rating will be changed to unspecified.")},
        {QStringLiteral("persontypes"),
         QStringLiteral("Any contacts with this person type will be changed to unspecified.")},
        {QStringLiteral("projrelations"),
         QStringLiteral("Any contacts with this relation will be changed to unspecified.")},
        {QStringLiteral("accountrelations"),
         QStringLiteral("Any contacts with this relation will be changed to unspecified.")},
    };
    for (const auto& [t, warning] : warnings)
        if (t == tag)
            return warning;
    return {};
}

int AddChoice(DBase& db, const QString& tag, int lowestCode, const QString& text, int map)
{
    // Inside a caller's transaction a refused insert has spoilt it: only an
    // operation of its own is tried again.
    const int attempts = db.transactionDepth() > 0 ? 1 : 3;
    for (int attempt = 1;; ++attempt) {
        try {
            DBase::Transaction tx(db);
            const int stored = db.scalar(QStringLiteral("SELECT MAX(idx) FROM choices WHERE tag = ?"), {tag}).toInt();
            const int code = std::max(lowestCode, stored + 1);
            db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
                       {tag, text, code, map});
            tx.commit();
            return code;
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::Constraint || attempt >= attempts)
                throw;
        }
    }
}

bool RenameChoice(DBase& db, const QString& tag, int code, const QString& text, int map)
{
    DBase::Transaction tx(db);
    const QVariant former =
        db.scalar(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = ? AND idx = ?"), {tag, code});
    if (db.Execute(QStringLiteral("UPDATE choices SET Map = ?, Descrpn = ? WHERE tag = ? AND idx = ?"),
                   {map, text, tag, code})
        == 0)
        return false;
    if (former.isValid() && !former.isNull() && former.toString() != text)
        replaceStoredText(db, tag, former.toString(), text);
    if (tag == QLatin1String("rating1")) {
        // The products of the rating take its category at once, as a save in
        // the product view derives it ("A" 65 to "H" 72, "@" 64 for none):
        // Risk Distribution set their holdings against the category as it was.
        const int category = map >= 1 && map <= RiskCategories ? int('A') + map - 1 : int('@');
        db.Execute(QStringLiteral("UPDATE products SET risk_cat = ? WHERE rating1 = ? AND "
                                  "(risk_cat IS NULL OR risk_cat <> ?)"),
                   {category, code, category});
    }
    tx.commit();
    return true;
}

QString choiceEntryRefusal(const QString& tag, const QString& text, const QStringList& others)
{
    if (tag != QLatin1String("persontypes"))
        return {};
    const QString typed = text.trimmed();
    for (const QString& other : others) {
        const QString existing = other.trimmed();
        if (typed.compare(existing, Qt::CaseInsensitive) != 0)
            continue;
        if (typed == existing)
            return QStringLiteral("There is already a person type '%1'.").arg(existing);
        return QStringLiteral("There is already a person type '%1'; '%2' differs from it only in letter case.")
            .arg(existing, typed);
    }
    return {};
}

QString choiceDeleteRefusal(const QString& tag, const QString& text)
{
    if (tag == QLatin1String("persontypes") && text.compare(QLatin1String("Client"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Cannot delete 'Client' person type.  It is required.");
    return {};
}

QString choiceRenameRefusal(const QString& tag, const QString& former, const QString& text)
{
    if (tag == QLatin1String("persontypes") && former == QLatin1String("Client") && text != former)
        return QStringLiteral("Cannot rename 'Client' person type.  It is required.");
    return {};
}

void DeleteChoice(DBase& db, const QString& tag, int code, const QString& text)
{
    DBase::Transaction tx(db);
    // The contacts of a deleted person type, and the users' default type of
    // a new contact, become "Unspecified": a default left at the deleted
    // text gave new contacts a type the list no longer has. By the entry's
    // text as stored: another workstation's rename carried it to them.
    if (tag == QLatin1String("persontypes")) {
        const QVariant stored =
            db.scalar(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = ? AND idx = ?"), {tag, code});
        replaceStoredText(db, tag, stored.isValid() && !stored.isNull() ? stored.toString() : text,
                          ChoiceCache::unspecified());
    }
    for (const Reset& reset : Resets)
        if (tag == QLatin1String(reset.tag))
            db.Execute(QString::fromLatin1(reset.sql), {reset.codeAsText ? QVariant(QString::number(code)) : QVariant(code)});
    db.Execute(QStringLiteral("DELETE FROM choices WHERE tag = ? AND idx = ?"), {tag, code});
    tx.commit();
}

} // namespace tavrell::shell
