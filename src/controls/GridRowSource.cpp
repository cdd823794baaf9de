/*
 * Builds the query that feeds a record grid and turns the rows read with it into cell texts.
 * BuildGridQuery looks the table up in the schema, adds the condition that limits rows to those
 * the user may see, and settles the order. Parameters are positional, so whatever adds a condition
 * must append its values in the same order as its question marks. GridCellFiller then takes one
 * row at a time: fillRow hands each configured column to cellText, which chooses by the column's
 * type code and may also leave a date, a picture or a colour mark in the row. Looked-up names are
 * kept in caches until reset() is called, so a name changed in the database meanwhile still shows
 * in its old form.
 */
#include "controls/GridRowSource.h"

#include "controls/GridServices.h"
#include "controls/RecordTexts.h"
#include "controls/RecordLookups.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/TransFlags.h"
#include "foundation/UserFilter.h"

#include <QTextDocument>

namespace tavrell::controls {

namespace {

/// The text a user reads in a rich-text column: old offices hold RTF, the
/// program's own rich-text boxes write an HTML document; never the markup.
QString richTextShownPlain(const QString& text)
{
    // Only the first 64 characters are examined, which is enough to tell HTML by its opening tag
    // without trimming a long text. Whatever does not open as HTML goes to the RTF reader.
    const QString head = text.left(64).trimmed();
    if (head.startsWith(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive)
        || head.startsWith(QLatin1String("<html"), Qt::CaseInsensitive)) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText().trimmed();
    }
    return RtfToPlainText(text);
}

const TableDef& requireTable(const DBase& db, const QString& table)
{
    const TableDef* def = db.schema().table(table);
    if (!def)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("No table %1").arg(table));
    return *def;
}

// Names cannot be bound as parameters, so a column must exist in the schema before its quoted name
// goes into the SQL. The trim lets callers pass the pieces of a comma-separated list as they are.
QString requireColumn(const TableDef& def, const QString& column)
{
    const QString name = column.trimmed();
    if (!def.hasColumn(name))
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("No column %1 in %2").arg(name, def.name));
    return SqlDialect::identifier(name);
}

bool isTable(const GridConfig& c, const char* name)
{
    return c.table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// How the rows of a grid table reach the contact whose owner decides who may
// see them: a column holding the contact, or one holding its project or
// account. Tables of the whole office (products, prices) have no entry.
struct OwnerPath {
    const char* table;
    const char* column;
    // True when the column holds a file's id, so that the contact has to be reached through the
    // file; false when it holds the contact's id itself.
    bool viaFile;
};
constexpr OwnerPath OwnerPaths[] = {
    {"files", "ownerid", false},   {"relpple", "clientid", false}, {"history", "client_id", false},
    {"reminder", "client_id", false}, {"flags", "ContactID", false},  {"reldocs", "accid", true},
    {"trans", "acc_id", true},     {"balance", "accid", true},     {"charges", "accid", true},
    {"invoice", "accid", true},
};

Visibility::Condition ownerCondition(const TableDef& def, const Visibility& visibility)
{
    // Library entries belong to an employee (owner 0: everyone's).
    if (def.name.compare(QLatin1String("reflib"), Qt::CaseInsensitive) == 0)
        return visibility.condition(requireColumn(def, QStringLiteral("userid")), Visibility::SharedRows::Shown);
    for (const OwnerPath& path : OwnerPaths) {
        if (def.name.compare(QLatin1String(path.table), Qt::CaseInsensitive) != 0)
            continue;
        const QString column = requireColumn(def, QString::fromLatin1(path.column));
        return path.viaFile ? visibility.fileCondition(column) : visibility.contactCondition(column);
    }
    // A table without an entry gets an empty condition; a new table whose rows belong to a contact
    // therefore needs a line in OwnerPaths to be limited.
    return {};
}

} // namespace

// Four cases are tried in order: the files table, a host's own filter, then the owner column with
// either a fixed order for known tables or the configured sort. Throws DbError when the table or a
// column checked here is not in the schema.
GridQuery BuildGridQuery(const GridConfig& c, int ownerId, const Visibility& visibility, const DBase& db)
{
    const TableDef& def = requireTable(db, c.table);
    const Visibility::Condition owner = ownerCondition(def, visibility);
    GridQuery q;
    if (isTable(c, "files")) {
        // A contact's own files and those it is a related person of: the
        // latter may belong to a contact the user does not see.
        q.sql = QStringLiteral("SELECT id, accnum, title, intype, ownerid, addedon, addedby, lastedit FROM files"
                               " WHERE (ownerid = ? OR id IN (SELECT accid FROM relpple WHERE reltype IS NULL"
                               " AND clientid = ?))");
        q.params = {ownerId, ownerId};
        Visibility::restrict(q.sql, q.params, owner);
        return q;
    }
    // The host's filter replaces the owner column entirely: `ownerId` is not used here, so the
    // filter has to name the owner itself. The order below needs the trade columns, so this case
    // suits only tables that have them.
    if (!c.specialFilter.isEmpty()) {
        QString where = c.specialFilter;
        q.params = c.specialFilterParams;
        if (!owner.all()) {
            // A filter of blanks alone is not empty and so arrives here; it means the whole table,
            // limited only by what the user may see.
            if (where.trimmed().isEmpty()) {
                where = QStringLiteral(" WHERE ") + owner.sql;
                q.params += owner.params;
            } else {
                const QString own = where.trimmed();
                if (!own.startsWith(QStringLiteral("WHERE "), Qt::CaseInsensitive))
                    throw DbError(DbError::Kind::Other, QStringLiteral("A grid's own condition must start with WHERE."));
                where = QStringLiteral(" WHERE (") + own.mid(6).trimmed() + u')';
                Visibility::restrict(where, q.params, owner);
            }
        }
        // The id last: batches re-read with a growing limit must meet the
        // rows in the same order, also among trades of one day and product.
        q.sql = QStringLiteral("SELECT * FROM %1%2 ORDER BY transdate, prod_id, typeoftrans, id").arg(def.name, where);
        return q;
    }
    q.sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(def.name, requireColumn(def, c.ownerColumn));
    q.params = {ownerId};
    Visibility::restrict(q.sql, q.params, owner);
    if (isTable(c, "charges")) {
        q.sql += QStringLiteral(" AND iid = 0");
    } else if (isTable(c, "trans")) {
        // The id last, as above: batches read again with a larger limit and
        // must meet trades of one day, product and type in the same order.
        q.sql += QStringLiteral(" ORDER BY transdate DESC, prod_id, typeoftrans, id");
    } else if (isTable(c, "balance")) {
        // Only the composite rows (type 0) are listed here; BalanceClassQuery reads the other
        // types of one end date.
        q.sql += QStringLiteral(" AND bal_type = 0 ORDER BY end_date DESC, id");
    } else if (c.preSort && c.sortColumn >= 0 && c.sortColumn < c.columns.size()) {
        // Empty values where SQLite puts them, and the id last: batches read
        // again with a larger limit must meet the rows of one day in the same
        // order, which a server does not keep among equal keys, so entries
        // came twice or not at all.
        const QString dir = db.dialect().sortDirection(!c.sortAscending);
        q.sql += QStringLiteral(" ORDER BY ") + requireColumn(def, c.columns[c.sortColumn].sdbCol) + dir;
        // The added columns and the id take the same direction as the main column, so reversing
        // the sort reverses the whole order, ties included.
        if (!c.addedSortColumns.trimmed().isEmpty())
            for (const QString& more : c.addedSortColumns.split(u','))
                q.sql += u',' + requireColumn(def, more) + dir;
        if (def.hasColumn(QStringLiteral("id")))
            q.sql += QStringLiteral(", id") + dir;
    }
    return q;
}

// Reads the rows by class that belong to one composite balance: same owner, same end date, type
// other than 0. They come in type order, so Equity (1) precedes Fixed (2).
GridQuery BalanceClassQuery(const GridConfig& c, int ownerId, const QVariant& endDate)
{
    return {QStringLiteral("SELECT * FROM balance WHERE %1 = ? AND bal_type <> 0 AND end_date = ? ORDER BY bal_type")
                .arg(SqlDialect::identifier(c.ownerColumn)),
            {ownerId, endDate}};
}

QString BalanceTypeName(int type)
{
    static const char* const names[] = {"Composite", "Equity", "Fixed", "Direct", "Other", "Cash"};
    // The range test guards the array index; a type outside 0 to 5 has no name and gives an empty
    // text.
    return type >= 0 && type <= 5 ? QString::fromLatin1(names[type]) : QString();
}

GridCellFiller::GridCellFiller(DBase& db, const GridConfig& config) : m_db(db), m_config(config) {}

void GridCellFiller::reset()
{
    // The product texts and product types must be emptied together. productSymbol fills its text
    // through productType, which returns early for a type it already knows, so clearing the texts
    // alone would leave the symbols blank.
    for (auto* cache : {&m_contacts, &m_products, &m_accounts, &m_projRelations, &m_accRelations, &m_employees})
        cache->clear();
    m_productTypes.clear();
}

QString GridCellFiller::productSymbol(int id)
{
    if (!m_products.contains(id))
        (void)productType(id);
    return m_products.value(id);
}

std::optional<int> GridCellFiller::productType(int id)
{
    auto it = m_productTypes.constFind(id);
    if (it != m_productTypes.constEnd())
        return *it;
    // The symbol and the type in one read: the trades grid shows both.
    int type = -1;
    m_products.insert(id, ProductInfoText(m_db, id, &type));
    // A type still at -1 after the read counts as unknown. That result is stored too, so a product
    // without a type is not read again for every row.
    const std::optional<int> found = type >= 0 ? std::optional<int>(type) : std::nullopt;
    m_productTypes.insert(id, found);
    return found;
}

QString GridCellFiller::cached(QHash<int, QString>& cache, int id, const std::function<QString()>& read)
{
    auto it = cache.constFind(id);
    if (it != cache.constEnd())
        return *it;
    // An empty text is cached like any other, which spares a repeated read for ids without a name.
    // If the read throws, nothing is stored and the next call tries again.
    const QString text = read();
    cache.insert(id, text);
    return text;
}

GridRow GridCellFiller::fillRow(const RecSet& rs)
{
    GridRow row;
    row.cells.reserve(m_config.columns.size());
    // The row goes along with each call because date and picture columns put more into it than
    // their text, keyed by the column's index.
    for (int c = 0; c < m_config.columns.size(); ++c)
        row.cells << cellText(rs, m_config.columns[c], c, row);
    return row;
}

QString GridCellFiller::keyText(const RecSet& rs)
{
    if (m_config.columns.isEmpty())
        return {};
    // A throwaway row takes the dates and picture data cellText may set; only the text of the
    // first column is wanted.
    GridRow row;
    return cellText(rs, m_config.columns[0], 0, row);
}

Currency GridCellFiller::totalValue(const RecSet& rs) const
{
    // Zero or less means no total, so the first column cannot be totalled.
    if (m_config.totalColumn <= 0 || m_config.totalColumn >= m_config.columns.size())
        return {};
    const QVariant v = rs.Cols(m_config.columns[m_config.totalColumn].sdbCol);
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (v.metaType() == QMetaType::fromType<Price>())
        return v.value<Price>().toCurrency();
    // Values of other types are read from their text, and one that does not parse adds a default
    // Currency instead of failing the total.
    return Currency::parse(VariantText(v)).value_or(Currency());
}

QString GridCellFiller::fileRelation(const RecSet& rs)
{
    const int fileId = rs.Cols(m_config.idField).toInt();
    const int intype = rs.Cols(QStringLiteral("intype")).toInt();
    // Files of type 3 count as owned whoever their owner is; for the rest the relation is read
    // from the database, one query per cell, since this result is not cached.
    if (rs.Cols(QStringLiteral("ownerid")).toInt() == m_ownerId || intype == 3)
        return QStringLiteral("Owner");
    try {
        auto rel = m_db.OpenRecordset(QStringLiteral("SELECT relation FROM relpple WHERE reltype IS NULL AND accid = ?"
                                                     " AND clientid = ?"),
                                      {fileId, m_ownerId});
        // No relation row gives code 0, which is still looked up in the choice list that fits the
        // file's type.
        const int code = rel->eof() ? 0 : rel->Cols(QStringLiteral("relation")).toInt();
        return ChoiceDescText(m_db, intype == 1 ? QStringLiteral("projrelations") : QStringLiteral("accountrelations"),
                             code);
    } catch (const DbError&) {
        // A failed read leaves this one cell empty, so the other cells of the row can still be
        // filled.
        return {};
    }
}

QString GridCellFiller::cellText(const RecSet& rs, const GridColumn& col, int column, GridRow& row)
{
    namespace K = GridColumnType;
    auto value = [&] { return rs.Cols(col.sdbCol); };
    // Cells that must tell a missing value from zero or an empty text ask this first, because
    // `value` converts a null to 0 under toInt.
    auto isNull = [&] { return rs.ColsWithNull(col.sdbCol).isNull(); };
    auto number = [&](const QVariant& v) {
        return FormatFieldValue(v, FieldType::Number, col.nNumDecimal, col.bShowZero);
    };
    auto chargeType = [&] { return rs.Cols(QStringLiteral("Type")).toInt(); };
    const GridServices& services = gridServices();

    switch (col.nDataType) {
    case K::Number:
        return col.nNumDecimal == -1 ? VariantText(value()) : number(value());
    case K::Currency:
        return FormatFieldValue(value(), FieldType::Currency, col.nNumDecimal, true);
    case K::Date: {
        const QVariant v = rs.ColsWithNull(col.sdbCol);
        const QString text = FormatFieldValue(v, FieldType::Date);
        // The date is kept beside its text with the time set to midnight, so two entries of one
        // day carry equal dates whatever their clock times. An empty cell stores no date.
        if (!text.isEmpty() && v.canConvert<QDateTime>())
            row.dates.insert(column, LocalDateTime(v.toDateTime().date(), QTime(0, 0)));
        return text;
    }
    case K::Rate:
        // For charge type 2 the rate is a percentage and the quantity, further down, an amount of
        // money; for other types the rate is money and the quantity a plain number.
        if (chargeType() == 2)
            return FormatFieldValue(value(), FieldType::Number, 2, true) + u'%';
        return FormatFieldValue(value(), FieldType::Currency, -1, true);
    case K::ActivityIcon:
    case K::FileIcon:
        // The cell has no text; the value goes into the row as its data and as the picture to
        // draw. A row holds one picture, so a second picture column would replace the first.
        row.data = value().toLongLong();
        row.pictureKind = col.nDataType;
        row.pictureColumn = column;
        row.pictureValue = static_cast<int>(row.data);
        return {};
    case K::FileName: {
        if (isNull())
            return {};
        const QString path = value().toString();
        // The later of the two separators wins: in "C:\docs\a.pdf" the last one is at 7, so the
        // name starts at 8. With no separator both searches give -1 and the whole text is kept.
        return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
    }
    case K::HistoryText: {
        if (isNull())
            return {};
        const QString pertains = rs.Cols(QStringLiteral("Pertains")).toString();
        const QString text = pertains.isEmpty() ? value().toString()
                                                : pertains + QStringLiteral(" : ") + value().toString();
        return FirstLineMore(text);
    }
    case K::Contact: {
        const int id = value().toInt();
        // The name is read under `m_visibility` and then cached, so a changed visibility shows for
        // known ids only after reset().
        return cached(m_contacts, id, [&] { return GetContactName(m_db, m_visibility, id); });
    }
    case K::TransType:
        // The services are optional functions; where the program has not set one, the cell stays
        // empty.
        return services.transTypeName ? services.transTypeName(value().toInt()) : QString();
    case K::Product:
        return productSymbol(value().toInt());
    case K::NetAmount: {
        // A net value does not depend on the product's type.
        const auto net = services.transDisplayValue ? services.transDisplayValue(rs, true, std::nullopt) : std::nullopt;
        return net ? FormatFieldValue(*net, FieldType::Currency, -1, true) : QString();
    }
    case K::PriceFactor: {
        // The product is taken digit for digit: in floating point 1.0005 x 0.001
        // comes out just under 0.0010005 and would show 0.001000.
        const auto price = DecimalNumber::fromVariant(rs.Cols(QStringLiteral("price")));
        const auto factor = DecimalNumber::fromVariant(rs.Cols(QStringLiteral("factor")));
        const DecimalNumber product = price && factor ? price->times(*factor) : DecimalNumber();
        return FormatFieldValue(QVariant::fromValue(product), FieldType::Number, 6, true);
    }
    case K::Employee: {
        const int id = value().toInt();
        return cached(m_employees, id, [&] { return GetEmployeeName(id); });
    }
    case K::AccountNumber: {
        const int id = value().toInt();
        return cached(m_accounts, id, [&] { return GetFileAccNum(m_db, m_visibility, id); });
    }
    case K::BillingCode:
        return chargeType() == 3 ? QStringLiteral("(Exp.) ") + value().toString() : value().toString();
    case K::BillableMark: {
        // A null must leave before toInt, which would turn it into 0, the status shown as a green
        // "$".
        if (isNull())
            return {};
        const int status = value().toInt();
        if (status == 0) {
            row.greenColumn = column;
            return QStringLiteral("$");
        }
        return status == 2 ? QStringLiteral("X") : QString();
    }
    case K::ProjectRelation: {
        const int code = value().toInt();
        // Project and account relations have separate caches because the same code can stand for
        // different texts in the two lists.
        return cached(m_projRelations, code, [&] { return ChoiceDescText(m_db, QStringLiteral("projrelations"), code); });
    }
    case K::AccountRelation: {
        const int code = value().toInt();
        return cached(m_accRelations, code,
                      [&] { return ChoiceDescText(m_db, QStringLiteral("accountrelations"), code); });
    }
    case K::FileRelation:
        return fileRelation(rs);
    case K::TransFlags:
        return GetTransFlagsText(value().toInt());
    case K::BalanceType:
        return BalanceTypeName(value().toInt());
    case K::YesNo: {
        const QVariant v = value();
        // A null converts to false and therefore shows "No", not an empty cell.
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    case K::Quantity: {
        if (isTable(m_config, "trans")) {
            // In the units of the product's type as it stands, as the posting
            // dialog edits the trade, not of the type stored with the trade.
            const auto q = services.transDisplayValue
                               ? services.transDisplayValue(rs, false, productType(rs.ColsNoErr(QStringLiteral("prod_id")).toInt()))
                               : std::nullopt;
            if (!q)
                return {};
            return col.nNumDecimal == -1 ? VariantText(*q) : number(*q);
        }
        if (chargeType() == 2)
            return FormatFieldValue(value(), FieldType::Currency, -1, true);
        return number(value());
    }
    case K::RichText:
        return richTextShownPlain(value().toString());
    default:
        return VariantText(value());
    }
}

} // namespace tavrell::controls
