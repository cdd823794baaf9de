/*
 * Answers small questions about a stored record, given its id, a product symbol or an open cursor.
 * The four text lookups bind the id, add the visibility condition to the statement and read inside
 * quietly, which turns a DbError into an empty text; the contact and file reads among them share
 * visibleRow. The lookups of a contact's owner and of a product symbol read outside quietly, so
 * their errors reach the caller. GetFieldValue opens nothing and reads the row its cursor stands
 * on.
 */
#include "controls/RecordLookups.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

#include <memory>

namespace tavrell::controls {

namespace {

// Gives the text that `read` returns, or an empty one when it throws DbError; other exceptions
// pass through.
template <typename Read>
QString quietly(Read read)
{
    try {
        return read();
    } catch (const DbError&) {
        return {};
    }
}

/// The row of the read `sql` ("... WHERE id = ?") for record `id`, as far
/// as `visible` lets the user see it; null when there is none. Throws DbError.
std::unique_ptr<RecSet> visibleRow(DBase& db, QString sql, const Visibility::Condition& visible, int id)
{
    // The id comes first because its placeholder already stands in `sql` when restrict receives
    // both.
    QVariantList params{id};
    Visibility::restrict(sql, params, visible);
    auto rs = db.OpenRecordset(sql, params);
    if (rs->eof())
        return nullptr;
    return rs;
}

} // namespace

QString GetContactName(DBase& db, const Visibility& visibility, int id, bool* bIsClient)
{
    if (id == 0)
        return {};
    // The lambda's return type is deduced, so its early return has to name QString; a bare {}
    // would not compile there.
    return quietly([&] {
        const auto rs = visibleRow(db, QStringLiteral("SELECT Name, perstype FROM clients WHERE id = ?"),
                                   visibility.condition(u"userid"), id);
        if (!rs)
            return QString();
        if (bIsClient)
            *bIsClient = rs->Cols(QStringLiteral("perstype")).toString() == QStringLiteral("Client");
        return rs->Cols(QStringLiteral("Name")).toString();
    });
}

QString GetContactPhones(DBase& db, const Visibility& visibility, int id, QString& text)
{
    if (id == 0)
        return {};
    return quietly([&] {
        const QString sql =
            QStringLiteral("SELECT Name, PHome, POffice, PFax, PCell, PBeeper, POther FROM clients WHERE id = ?");
        const auto rs = visibleRow(db, sql, visibility.condition(u"userid"), id);
        if (!rs)
            return QString();
        static const std::pair<const char*, const char*> phones[] = {
            {"PHome", "Home: "},       {"POffice", "Office: "}, {"PFax", "Fax: "},
            {"PCell", "Cellular: "}, {"PBeeper", "Beeper: "}, {"POther", "Other: "},
        };
        QStringList lines;
        for (const auto& [column, label] : phones) {
            const QString value = rs->Cols(QString::fromLatin1(column)).toString();
            if (!value.isEmpty())
                lines << QString::fromLatin1(label) + value;
        }
        // With only a home number 11 and a cell number 22, `text` gains "Home: 11", a carriage
        // return and "Cellular: 22". Without a phone it stays as it was, though the name is still
        // returned.
        if (!lines.isEmpty())
            text += lines.join(u'\r');
        return rs->Cols(QStringLiteral("Name")).toString();
    });
}

QString GetInvoiceNumber(DBase& db, const Visibility& visibility, int id, int type)
{
    if (id == 0)
        return {};
    return quietly([&] {
        QString sql = QStringLiteral("SELECT INumber FROM invoice WHERE id = ?");
        QVariantList params{id};
        // The condition and its value are added together, and before the visibility condition, so
        // that placeholders and bound values stay in the same order.
        if (type != -1) {
            sql += QStringLiteral(" AND type = ?");
            params << type;
        }
        Visibility::restrict(sql, params, visibility.fileCondition(u"accid"));
        const QVariant v = db.scalar(sql, params);
        return v.isValid() && !v.isNull() ? v.toString() : QString();
    });
}

QString GetFileAccNum(DBase& db, const Visibility& visibility, int id, int* type, QString* subtype)
{
    if (id == 0)
        return {};
    return quietly([&] {
        const auto rs = visibleRow(db, QStringLiteral("SELECT accnum, Type, subType FROM files WHERE id = ?"),
                                   visibility.fileCondition(u"id"), id);
        if (!rs)
            return QString();
        if (type)
            *type = rs->Cols(QStringLiteral("Type")).toInt();
        if (subtype)
            *subtype = rs->Cols(QStringLiteral("subType")).toString();
        return rs->Cols(QStringLiteral("accnum")).toString();
    });
}

int GetContactUserID(DBase& db, const Visibility& visibility, int id)
{
    if (id == 0)
        return 0;
    QString sql = QStringLiteral("SELECT userid FROM clients WHERE id = ?");
    QVariantList params{id};
    Visibility::restrict(sql, params, visibility.condition(u"userid"));
    return db.scalar(sql, params).toInt(); // no row: an invalid value, read as 0
}

int ProductWithSymbol(DBase& db, const QString& symbol, int exceptId)
{
    const QString wanted = symbol.trimmed();
    if (wanted.isEmpty())
        return 0;
    // MIN gives one row even when no product matches, with a null in it, so the test below is for
    // null and not for a missing row. Among several matches the lowest id wins.
    const QVariant id = db.scalar(QStringLiteral("SELECT MIN(id) FROM products WHERE symbol = ? AND id <> ?"),
                                  {wanted, exceptId});
    return id.isNull() ? 0 : id.toInt();
}

QString symbolInUseMessage(const QString& symbol)
{
    return QStringLiteral("The symbol %1 is already used by another product.").arg(symbol.trimmed());
}

QVariant GetFieldValue(const RecSet& rs, const QString& sField, const QString& sTable)
{
    QStringList names;
    names << (sTable.isEmpty() ? sField : sTable + sField);
    if (!sTable.isEmpty())
        names << sTable + u'.' + sField;
    names << sField;
    const QList<FieldInfo> fields = rs.fields();
    // Each name is looked for among the cursor's fields first, so an absent one leads on to the
    // next instead of raising an error. The first name present decides: when reading it fails, the
    // later ones are not tried.
    for (const QString& name : names) {
        const bool present = std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& f) {
            return f.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            continue;
        try {
            const QVariant v = rs.ColsWithNull(name);
            // A null becomes a valid, empty text, which a caller can tell from the invalid value
            // given for a missing column.
            return v.isNull() ? QVariant(QString()) : rs.Cols(name);
        } catch (const DbError&) {
            return {};
        }
    }
    return {};
}

} // namespace tavrell::controls
