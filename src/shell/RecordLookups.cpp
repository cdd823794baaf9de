/*
 * Looks up names, phones, invoice and account numbers by record id, lists an owner's files and
 * reads one field from an open recordset. Each query built here passes through
 * Visibility::restrict before it runs. The four lookups by id answer with an empty string for id
 * 0, for no matching row and for a DbError alike, so a caller cannot tell these apart. OwnerFiles
 * lets a DbError through to its caller.
 */
#include "shell/RecordLookups.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"

namespace tavrell {

namespace {

// Rights that open the three kinds of files.
constexpr int AccountsRight = 1;
constexpr int BillingAccountsRight = 2;
constexpr int ProjectsRight = 3;

// Swallows DbError only; other exceptions pass. An output argument that `read` had set before the
// error keeps its new value.
template <typename Read>
QString quietly(Read read)
{
    try {
        return read();
    } catch (const DbError&) {
        return {};
    }
}

} // namespace

QString GetContactName(DBase& db, const Visibility& visibility, int id, bool* bIsClient)
{
    if (id == 0)
        return {};
    return quietly([&] {
        QString sql = QStringLiteral("SELECT Name, perstype FROM clients WHERE id = ?");
        QVariantList params{id};
        Visibility::restrict(sql, params, visibility.condition(u"userid"));
        auto rs = db.OpenRecordset(sql, params);
        if (rs->eof())
            return QString();
        // Written only once a row is found: for id 0 or no row the caller's flag keeps its earlier
        // value, so initialise it before the call.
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
        QString sql = QStringLiteral("SELECT Name, PHome, POffice, PFax, PCell, PBeeper, POther FROM clients WHERE id = ?");
        QVariantList params{id};
        Visibility::restrict(sql, params, visibility.condition(u"userid"));
        auto rs = db.OpenRecordset(sql, params);
        if (rs->eof())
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
        // Appends to what `text` already holds, with no separator before the first line. Home 555
        // and Cellular 777 add "Home: 555" and "Cellular: 777" parted by a carriage return; a
        // contact without numbers leaves `text` alone.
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
        // -1 accepts an invoice of any type. The condition and its value are added together, which
        // keeps the positional placeholders in step with `params`.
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
        QString sql = QStringLiteral("SELECT accnum, Type, subType FROM files WHERE id = ?");
        QVariantList params{id};
        Visibility::restrict(sql, params, visibility.fileCondition(u"id"));
        auto rs = db.OpenRecordset(sql, params);
        if (rs->eof())
            return QString();
        if (type)
            *type = rs->Cols(QStringLiteral("Type")).toInt();
        if (subtype)
            *subtype = rs->Cols(QStringLiteral("subType")).toString();
        return rs->Cols(QStringLiteral("accnum")).toString();
    });
}

QList<OwnerFile> OwnerFiles(DBase& db, const RecordAccess& access, int ownerId, const QString& projectTerm)
{
    // Collects the `intype` codes to leave out, which differ from the right numbers: right 1 opens
    // intype 2, right 2 intype 3 and right 3 intype 1. A user with right 1 alone gets NOT IN
    // (1,3).
    QStringList hidden;
    if (!access.hasRight(AccountsRight))
        hidden << QStringLiteral("2");
    if (!access.hasRight(ProjectsRight))
        hidden << QStringLiteral("1");
    if (!access.hasRight(BillingAccountsRight))
        hidden << QStringLiteral("3");
    QString sql = QStringLiteral("SELECT accnum, id, intype FROM files WHERE ownerid = ?");
    QVariantList params{ownerId};
    // Skipped when nothing is hidden, as an empty NOT IN () is not portable SQL. The codes are
    // fixed literals, so joining them into the text needs no parameters.
    if (!hidden.isEmpty())
        sql += QStringLiteral(" AND intype NOT IN (") + hidden.join(u',') + u')';
    Visibility::restrict(sql, params, access.visibility().contactCondition(u"ownerid"));
    // Added last, because no further WHERE condition may follow ORDER BY.
    sql += QStringLiteral(" ORDER BY accnum");
    QList<OwnerFile> files;
    auto rs = db.OpenRecordset(sql, params);
    for (; !rs->eof(); rs->MoveNext()) {
        QString prefix;
        switch (rs->Cols(QStringLiteral("intype")).toInt()) {
        case 1: prefix = projectTerm + QStringLiteral(": "); break;
        case 2: prefix = QStringLiteral("Account: "); break;
        case 3: prefix = QStringLiteral("Billing Account: "); break;
        default: break;
        }
        files.append({prefix + rs->Cols(QStringLiteral("accnum")).toString(), rs->Cols(QStringLiteral("id")).toInt()});
    }
    rs->CloseRS();
    return files;
}

// Tries the qualified names before the bare one: table "clients" and field "Name" give
// "clientsName", "clients.Name", then "Name", compared without regard to case. The first one
// present decides, even when its value is null or reading it fails.
QVariant GetFieldValue(const RecSet& rs, const QString& sField, const QString& sTable)
{
    QStringList names;
    names << (sTable.isEmpty() ? sField : sTable + sField);
    if (!sTable.isEmpty())
        names << sTable + u'.' + sField;
    names << sField;
    const QList<FieldInfo> fields = rs.fields();
    for (const QString& name : names) {
        const bool present = std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& f) {
            return f.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            continue;
        try {
            const QVariant v = rs.ColsWithNull(name);
            // A null field becomes an empty string, while an absent or unreadable one gives an
            // invalid QVariant, so isValid() tells them apart.
            return v.isNull() ? QVariant(QString()) : rs.Cols(name);
        } catch (const DbError&) {
            return {};
        }
    }
    return {};
}

} // namespace tavrell
