#include "shell/CodeListEdits.h"

#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"

#include <QList>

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
    {"rating1", "UPDATE products SET rating1 = 0 WHERE rating1 = ?"},
    {"rating2", "UPDATE products SET rating2 = 0 WHERE rating2 = ?"},
    {"invobj", "UPDATE files SET investobj = 0 WHERE intype = 2 AND investobj = ?"},
    {"invobj", "UPDATE products SET suitability = 0 WHERE suitability = ?"},
    {"invobj", "DELETE FROM modeling WHERE modeltag = ?", true},
    {"prodtypes", "UPDATE products SET prod_cat_sectype = 0 WHERE prod_cat_sectype = ?"},
    {"prodtypes", "DELETE FROM modeling WHERE fieldtype = 1 AND field = ?", true},
    {"indsecs", "UPDATE products SET ind_cat = 0 WHERE ind_cat = ?"},
    {"indsecs", "DELETE FROM modeling WHERE fieldtype = 2 AND field = ?", true},
};

} // namespace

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
    };
    for (const auto& [t, warning] : warnings)
        if (t == tag)
            return warning;
    return {};
}

void AddChoice(DBase& db, const QString& tag, int code, const QString& text, int map)
{
    db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"), {tag, text, code, map});
}

void RenameChoice(DBase& db, const QString& tag, int code, const QString& text, int map)
{
    db.Execute(QStringLiteral("UPDATE choices SET Map = ?, Descrpn = ? WHERE tag = ? AND idx = ?"), {map, text, tag, code});
}

QString choiceDeleteRefusal(const QString& tag, const QString& text)
{
    if (tag == QLatin1String("persontypes") && text == QLatin1String("Client"))
        return QStringLiteral("Cannot delete 'Client' person type.  It is required.");
    return {};
}

void DeleteChoice(DBase& db, const QString& tag, int code, const QString& text)
{
    DBase::Transaction tx(db);
    if (tag == QLatin1String("persontypes")) {
        const QString exact = db.engine() == Engine::PostgreSQL ? QStringLiteral("PersType::text = ?")
                                                                : QStringLiteral("PersType = ? COLLATE BINARY");
        db.Execute(QStringLiteral("UPDATE clients SET PersType = 'Unspecified' WHERE ") + exact, {text});
    }
    for (const Reset& reset : Resets)
        if (tag == QLatin1String(reset.tag))
            db.Execute(QString::fromLatin1(reset.sql), {reset.codeAsText ? QVariant(QString::number(code)) : QVariant(code)});
    db.Execute(QStringLiteral("DELETE FROM choices WHERE tag = ? AND idx = ?"), {tag, code});
    tx.commit();
}

} // namespace tavrell::shell
