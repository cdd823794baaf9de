/*
 * Builds office databases in the shape earlier versions kept, and serves them as the source of a
 * conversion. The table definitions start as a copy of the present office schema, are reduced to
 * the 6.5 shape and then taken back one conversion at a time until the wanted version is reached.
 * The fixture creates those tables in a staging file, seeds sysinfo and users, and lets a test add
 * or query rows. The reader opens such a file by its path and hands its tables and rows out in the
 * vornick types, so the column types it declares and the values it delivers have to agree.
 */
#include "support/OldOfficeFixture.h"

#include "foundation/Rights.h"
#include "foundation/Currency.h"
#include "foundation/SqlDialect.h"
#include "vornick/OfficeFile.h"

#include <QSqlQuery>
#include <stdexcept>

namespace tavrell::test {

namespace {

// The pointer leads into the list itself, so it holds only until a table is added or removed. A
// name that matches nothing throws instead of giving null, which is why callers use the result
// unchecked.
TableDef* findTable(QList<TableDef>& tables, const QString& name)
{
    for (TableDef& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    throw std::logic_error("old office fixture: no table " + name.toStdString());
}

// Ignores case, as findTable does, and points into the table's own column list: dropping or
// appending a column ends its use.
ColumnDef* findColumn(TableDef& table, const QString& name)
{
    for (ColumnDef& c : table.columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    throw std::logic_error("old office fixture: no column " + table.name.toStdString() + "." + name.toStdString());
}

// A name that matches no table leaves the list as it is, without an error; dropColumns, in
// contrast, throws for a name it cannot find.
void dropTable(QList<TableDef>& tables, const QString& name)
{
    tables.removeIf([&](const TableDef& t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; });
}

void dropColumns(QList<TableDef>& tables, const QString& table, const QStringList& columns)
{
    TableDef* t = findTable(tables, table);
    for (const QString& c : columns) {
        // Called only for its exception: removeIf would pass over a missing column in silence,
        // while this stops on a misspelled name or on a column an earlier step has already
        // dropped.
        findColumn(*t, c);
        t->columns.removeIf([&](const ColumnDef& each) { return each.name.compare(c, Qt::CaseInsensitive) == 0; });
    }
}

// The size is overwritten too, so a text column turned into a Double without a size given does not
// keep its former length.
void retype(QList<TableDef>& tables, const QString& table, const QString& column, ColumnType type, int size = 0)
{
    ColumnDef* c = findColumn(*findTable(tables, table), column);
    c->type = type;
    c->size = size;
}

// Changes the name alone: the column keeps its type and its place in the table. Steps taken back
// afterwards have to use the new name.
void renameColumn(QList<TableDef>& tables, const QString& table, const QString& from, const QString& to)
{
    findColumn(*findTable(tables, table), from)->name = to;
}

// Appends at the end without looking for a column of the same name.
void addColumn(QList<TableDef>& tables, const QString& table, const ColumnDef& column)
{
    findTable(tables, table)->columns.append(column);
}

/// The office of 6.5 as the old program kept it.
QList<TableDef> version65()
{
    // The list is a copy, so the edits below and in earlierSchema leave the program's own schema
    // untouched.
    QList<TableDef> tables = Schema::office().tables();
    // What only this program keeps.
    dropTable(tables, QStringLiteral("watch_branch"));
    dropColumns(tables, QStringLiteral("sysinfo"), {QStringLiteral("fundrowslinked")});
    dropColumns(tables, QStringLiteral("trans"), {QStringLiteral("cashofid")});
    for (TableDef& t : tables) {
        t.indexes.clear();
        for (ColumnDef& c : t.columns) {
            // Without NOT NULL and defaults a row may leave columns out and they stay null. The
            // fixture's seed rows rely on this, since they fill just a few columns of sysinfo and
            // users.
            c.notNull = false;
            c.defaultSql.clear();
            // The old program kept prices per unit in doubles.
            if (c.type == ColumnType::Price)
                c.type = ColumnType::Double;
        }
    }
    return tables;
}

/// Takes back what the conversion from `version` to the next one did.
void earlierSchema(QList<TableDef>& t, OldVersion version)
{
    // Each case is labelled with the version it arrives at, and expects the tables as the cases
    // for the later versions left them. The names used are therefore those valid at that point,
    // and running a case alone or out of order can throw on a missing table or column.
    switch (version) {
    case OldVersion::V6: // taken back: the conversion 6 to 6.5
        dropColumns(t, QStringLiteral("clients"), {QStringLiteral("HasImage"), QStringLiteral("Image")});
        return;
    case OldVersion::V5: // the conversion 5 to 6
        dropColumns(t, QStringLiteral("sysinfo"), {QStringLiteral("NewsDelay")});
        dropColumns(t, QStringLiteral("users"), {QStringLiteral("ScheduleChanged")});
        dropColumns(t, QStringLiteral("clients"),
                    {QStringLiteral("PHome2"), QStringLiteral("PHome3"), QStringLiteral("POffice2"),
                     QStringLiteral("POffice3"), QStringLiteral("POffice4"), QStringLiteral("PFax2"),
                     QStringLiteral("PCell2"), QStringLiteral("PCar"), QStringLiteral("PCar2"),
                     QStringLiteral("PAssist"), QStringLiteral("PCompany"), QStringLiteral("PVacation"),
                     QStringLiteral("PTemp"), QStringLiteral("POther2")});
        retype(t, QStringLiteral("clients"), QStringLiteral("Email"), ColumnType::Text, 50);
        retype(t, QStringLiteral("clients"), QStringLiteral("email2"), ColumnType::Text, 50);
        dropTable(t, QStringLiteral("RSSFeeds"));
        return;
    case OldVersion::V42: // the conversion 4.2 to 5
        dropColumns(t, QStringLiteral("trans"),
                    {QStringLiteral("SolicitedTrade"), QStringLiteral("SourceDest"), QStringLiteral("QAtHome"),
                     QStringLiteral("UnitPriceAdj"), QStringLiteral("CarryPriceAdj"),
                     QStringLiteral("AllFeesPerShareAdj")});
        dropColumns(t, QStringLiteral("files"),
                    {QStringLiteral("ShortMarketVal"), QStringLiteral("LongMarketVal"), QStringLiteral("ValSaveDate")});
        dropColumns(t, QStringLiteral("reminder"),
                    {QStringLiteral("IsRecurring"), QStringLiteral("RecurrenceType"), QStringLiteral("Interval"),
                     QStringLiteral("Instance"), QStringLiteral("DayOfMonth"), QStringLiteral("MonthOfYear"),
                     QStringLiteral("DayOfWeekMask"), QStringLiteral("RHasEnd"), QStringLiteral("REndDate"),
                     QStringLiteral("RCompleted"), QStringLiteral("Attachment"), QStringLiteral("CompletedOn"),
                     QStringLiteral("CompletedBy")});
        dropColumns(t, QStringLiteral("history"), {QStringLiteral("Userid")});
        dropColumns(t, QStringLiteral("message"), {QStringLiteral("Viewed")});
        dropColumns(t, QStringLiteral("reflib"),
                    {QStringLiteral("CheckedOutBy"), QStringLiteral("CheckedOutOn"), QStringLiteral("DocTitle"),
                     QStringLiteral("DocID"), QStringLiteral("CheckedOutPath"), QStringLiteral("FileID"),
                     QStringLiteral("CheckedOutComputerName"), QStringLiteral("ParentID"), QStringLiteral("IsBook")});
        for (const char* table : {"RefDocuments", "DocumentHistory", "DocumentPermissions"})
            dropTable(t, QString::fromLatin1(table));
        // The prefix decides the type: mut_tax_status_fed begins with mut_tax_status and becomes
        // Boolean, while mut_tax_free_state does not and becomes Text.
        for (const char* column : {"mut_tax_free_locality", "mut_tax_free_state", "mut_tax_free_local",
                                   "mut_tax_status_state", "mut_tax_status_fed"})
            addColumn(t, QStringLiteral("products"),
                      {QString::fromLatin1(column),
                       QByteArray(column).startsWith("mut_tax_status") ? ColumnType::Boolean : ColumnType::Text, 50});
        return;
    case OldVersion::V41: // the conversion 4.1 to 4.2
        retype(t, QStringLiteral("choices"), QStringLiteral("Map"), ColumnType::Double);
        // An office of 4.2 still has reflib, in the shorter form the previous case left; going
        // down to 4.1 removes the whole table.
        for (const char* table : {"modeling", "rts", "reflib"})
            dropTable(t, QString::fromLatin1(table));
        for (const char* column : {"cash_fund", "index1", "index2", "index3", "index4"})
            retype(t, QStringLiteral("files"), QString::fromLatin1(column), ColumnType::Double);
        addColumn(t, QStringLiteral("files"), {QStringLiteral("debt_fund"), ColumnType::Double});
        retype(t, QStringLiteral("trans"), QStringLiteral("buyid"), ColumnType::Double);
        retype(t, QStringLiteral("products"), QStringLiteral("symbol"), ColumnType::Text, 12);
        retype(t, QStringLiteral("products"), QStringLiteral("cusip"), ColumnType::Text, 12);
        retype(t, QStringLiteral("charges"), QStringLiteral("descrip"), ColumnType::Text, 128);
        retype(t, QStringLiteral("billcode"), QStringLiteral("Descrpn"), ColumnType::Text, 128);
        retype(t, QStringLiteral("clients"), QStringLiteral("Name"), ColumnType::Text, 50);
        retype(t, QStringLiteral("clients"), QStringLiteral("FirstNme"), ColumnType::Text, 30);
        retype(t, QStringLiteral("clients"), QStringLiteral("Dear"), ColumnType::Text, 50);
        dropColumns(t, QStringLiteral("billsetup"),
                    {QStringLiteral("range1"), QStringLiteral("range2"), QStringLiteral("range3"),
                     QStringLiteral("range4"), QStringLiteral("range5"), QStringLiteral("range6"),
                     QStringLiteral("percent1"), QStringLiteral("percent2"), QStringLiteral("percent3"),
                     QStringLiteral("percent4"), QStringLiteral("percent5"), QStringLiteral("percent6"),
                     QStringLiteral("percent7"), QStringLiteral("Cycle"), QStringLiteral("household"),
                     QStringLiteral("discount")});
        for (const char* table : {"autostep", "balance", "billsetup", "busdev", "choices", "extaccess", "flags",
                                  "listflds", "listmmbr", "message", "options", "sysinfo", "udfs"})
            dropColumns(t, QString::fromLatin1(table), {QStringLiteral("id")});
        // Has to follow the changes above that look the table up as trans, here and in the 4.2
        // case. The 4.0 case then finds it as transaction, so moving this rename would make one of
        // them throw.
        findTable(t, QStringLiteral("trans"))->name = QStringLiteral("transaction");
        renameColumn(t, QStringLiteral("choices"), QStringLiteral("idx"), QStringLiteral("index"));
        renameColumn(t, QStringLiteral("listflds"), QStringLiteral("idx"), QStringLiteral("index"));
        dropColumns(t, QStringLiteral("listflds"), {QStringLiteral("opsym"), QStringLiteral("Value"), QStringLiteral("Binding")});
        dropColumns(t, QStringLiteral("reports"),
                    {QStringLiteral("WhatIfFont"), QStringLiteral("CurrentPriceFont"), QStringLiteral("NonStreetFont"),
                     QStringLiteral("PortfolioParams")});
        return;
    case OldVersion::V40: // the conversion 4.0 to 4.1
        for (const char* table : {"auto", "budgets", "defaddrs", "disburse"})
            dropColumns(t, QString::fromLatin1(table), {QStringLiteral("AddedOn"), QStringLiteral("AddedBy")});
        // The tables are listed under their 4.1 names, hence transaction. A table that has no
        // LastModBy at this point must stay off the list, because dropColumns throws for it.
        for (const char* table : {"auto", "balance", "billcode", "billsetup", "budgets", "defaddrs", "disburse",
                                  "charges", "clients", "files", "funds", "history", "invoice", "lists", "price",
                                  "products", "reldocs", "relpple", "reminder", "reports", "rptcntls", "split",
                                  "transaction", "users"})
            dropColumns(t, QString::fromLatin1(table), {QStringLiteral("LastModBy")});
        // The 4.1 case takes id from a list of tables that does not include lists, so the column
        // is still there to be renamed.
        renameColumn(t, QStringLiteral("lists"), QStringLiteral("id"), QStringLiteral("ListID"));
        retype(t, QStringLiteral("files"), QStringLiteral("accnum"), ColumnType::Text, 30);
        retype(t, QStringLiteral("rptcntls"), QStringLiteral("Data"), ColumnType::Text, 50);
        dropColumns(t, QStringLiteral("reminder"), {QStringLiteral("duration"), QStringLiteral("palmid")});
        dropColumns(t, QStringLiteral("clients"), {QStringLiteral("palmid")});
        dropColumns(t, QStringLiteral("files"), {QStringLiteral("billacc")});
        return;
    // The starting shape needs nothing taken back. The loop in oldOfficeTables does not pass this
    // value; the case completes the switch.
    case OldVersion::V65:
        return;
    }
}

} // namespace

// The text goes into sysinfo.dbversion. Whole versions carry no decimal: 4.0 is written "4", not
// "4.0". A value outside the enumerators gives an empty string.
QString oldVersionText(OldVersion version)
{
    switch (version) {
    case OldVersion::V40: return QStringLiteral("4");
    case OldVersion::V41: return QStringLiteral("4.1");
    case OldVersion::V42: return QStringLiteral("4.2");
    case OldVersion::V5: return QStringLiteral("5");
    case OldVersion::V6: return QStringLiteral("6");
    case OldVersion::V65: return QStringLiteral("6.5");
    }
    return {};
}

QList<TableDef> oldOfficeTables(OldVersion version)
{
    QList<TableDef> tables = version65();
    // From 6.5 down, each version's conversion taken back in turn.
    for (OldVersion v : {OldVersion::V6, OldVersion::V5, OldVersion::V42, OldVersion::V41, OldVersion::V40}) {
        // Needs the enumerators to rise with the version. For V42 the loop takes back V6, V5 and
        // V42, then stops at V41, which is lower; for V65 it stops at once and the 6.5 tables are
        // returned unchanged.
        if (int(v) < int(version))
            break;
        earlierSchema(tables, v);
    }
    return tables;
}

OldOfficeFixture::OldOfficeFixture(const QString& path, OldVersion version)
{
    vornick::createOwnerOnlyFile(path);
    m_staging = std::make_unique<vornick::StagingOffice>(path);
    // One transaction covers the tables and the seed rows. An exception from insert leaves the
    // constructor before the commit at its end.
    DBase::Transaction tx(m_staging->db());
    for (const TableDef& t : oldOfficeTables(version))
        m_staging->createTable(t.name, t.columns);
    // The columns seeded in sysinfo and users must exist in each version the fixture is built for,
    // since insert throws for a column that version's table lacks.
    QVariantMap system{{QStringLiteral("dbversion"), oldVersionText(version)}};
    // Fills ten pairs of columns: n = 3 gives level3name the text "Level 3" and level3 a string of
    // StoredLength characters, each '1'. The user added below has accLevel 10, the last of these
    // levels.
    for (int n = 1; n <= 10; ++n) {
        system.insert(QStringLiteral("level%1name").arg(n), QStringLiteral("Level %1").arg(n));
        system.insert(QStringLiteral("level%1").arg(n), QString(RightsTable::StoredLength, u'1'));
    }
    insert(QStringLiteral("sysinfo"), system);
    // The one index of 4.0 that its conversion drops by name.
    if (version == OldVersion::V40)
        m_staging->db().Execute(QStringLiteral("CREATE INDEX LstMem_idx ON listmmbr (LstMemID)"));
    insert(QStringLiteral("users"), {{QStringLiteral("Name"), QStringLiteral("Administrator")},
                                     {QStringLiteral("Logon"), QStringLiteral("admin")},
                                     {QStringLiteral("Password"), QStringLiteral("secret")},
                                     {QStringLiteral("accLevel"), 10},
                                     {QStringLiteral("type"), 0}});
    tx.commit();
}

// Checks the table and each column against the staging definitions before any SQL runs, so a wrong
// name is reported by name in a logic_error.
void OldOfficeFixture::insert(const QString& table, const QVariantMap& values)
{
    const TableDef* t = m_staging->table(table);
    if (!t)
        throw std::logic_error("old office fixture: no table " + table.toStdString());
    QStringList columns;
    QList<QVariant> row;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const ColumnDef* c = t->column(it.key());
        if (!c)
            throw std::logic_error("old office fixture: no column " + table.toStdString() + "." + it.key().toStdString());
        // Column and value are appended in the same pass, which keeps the two lists paired. The
        // SQL gets the name as the definition spells it, not as the caller typed it.
        columns << c->name;
        row << it.value();
    }
    m_staging->db().bulkInsert(t->name, columns, {row});
}

// Gives the first column of each row, in the order the query returns them; no rows give an empty
// list. A null becomes a plain invalid QVariant, so a test can compare it with QVariant() whatever
// type the driver attached.
QVariantList OldOfficeFixture::column(const QString& sql)
{
    QVariantList values;
    QSqlQuery q = m_staging->db().run(sql, {}, true);
    while (q.next())
        values << (q.value(0).isNull() ? QVariant() : q.value(0));
    return values;
}

// Changes the stored value only, not the tables, so a test can make the two disagree. Any QVariant
// is taken, a null or a number included, and there is no WHERE because the constructor writes a
// single sysinfo row.
void OldOfficeFixture::setStoredVersion(const QVariant& stored)
{
    m_staging->db().Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {stored});
}

namespace {

// AutoId is reported as Long and Price as Double. The conversion of values in
// OldOfficeFixtureReader::rows follows the same two choices, so a change here needs its
// counterpart there.
vornick::OldColumnType oldType(ColumnType type)
{
    using vornick::OldColumnType;
    switch (type) {
    case ColumnType::Boolean: return OldColumnType::Boolean;
    case ColumnType::Byte: return OldColumnType::Byte;
    case ColumnType::Integer: return OldColumnType::Integer;
    case ColumnType::AutoId:
    case ColumnType::Long: return OldColumnType::Long;
    case ColumnType::Currency: return OldColumnType::Currency;
    case ColumnType::Price:
    case ColumnType::Double: return OldColumnType::Double;
    case ColumnType::Date: return OldColumnType::DateTime;
    case ColumnType::Text: return OldColumnType::Text;
    case ColumnType::Memo: return OldColumnType::Memo;
    case ColumnType::Binary: return OldColumnType::OLE;
    }
    return OldColumnType::Unknown;
}

/// The rows of one table, read at once: the generated offices are small.
class ListedRows final : public vornick::OldRowStream {
public:
    explicit ListedRows(QList<QVariantList> rows) : m_rows(std::move(rows)) {}
    // Copies the next row out and moves on. After the last row each further call returns false and
    // leaves the caller's row as it was.
    bool next(QVariantList* row) override
    {
        if (m_next >= m_rows.size())
            return false;
        *row = m_rows[m_next++];
        return true;
    }

private:
    QList<QVariantList> m_rows;
    qsizetype m_next = 0;
};

} // namespace

OldOfficeFixtureReader::OldOfficeFixtureReader(const QString& fixtureFile) : m_path(fixtureFile), m_office(fixtureFile)
{
    // The table list is taken once, when the reader is built. A length is passed on for Text
    // columns only; the others report 0.
    for (const TableDef& t : m_office.schema().tables()) {
        vornick::OldTable table{t.name, {}};
        for (const ColumnDef& c : t.columns)
            table.columns << vornick::OldColumn{c.name, oldType(c.type), c.type == ColumnType::Text ? c.size : 0};
        m_tables << table;
    }
}

// Reads the whole table before returning. The stream owns its rows, so walking it needs neither an
// open query nor the reader itself. An unknown table throws OfficeFileError.
std::unique_ptr<vornick::OldRowStream> OldOfficeFixtureReader::rows(const QString& name)
{
    const TableDef* t = m_office.table(name);
    if (!t)
        throw vornick::OfficeFileError(QStringLiteral("The generated office has no table %1.").arg(name));
    QStringList columns;
    // Quoting is needed because old offices use SQL keywords as names, such as the table
    // transaction and the column index. Naming the columns in definition order also makes result
    // column i belong to t->columns[i] below.
    for (const ColumnDef& c : t->columns)
        columns << vornick::StagingOffice::quoted(c.name);
    QList<QVariantList> rows;
    // Ordering by rowid makes the order of the rows repeatable from one read to the next.
    m_office.db().readAllRows(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                  .arg(columns.join(QStringLiteral(", ")), vornick::StagingOffice::quoted(t->name)),
                              {}, [&](QSqlQuery& q) {
                                  while (q.next()) {
                                      QVariantList row;
                                      for (int i = 0; i < t->columns.size(); ++i) {
                                          const ColumnType type = t->columns[i].type;
                                          QVariant v = q.value(i);
                                          // Nulls are settled first, so fromStorage is called only
                                          // with real values. A Price is then unwrapped to a
                                          // double and an AutoId read as a Long, matching the
                                          // types oldType declared for them.
                                          if (v.isNull())
                                              v = QVariant();
                                          else if (type == ColumnType::Price)
                                              v = SqlDialect::fromStorage(v, type).value<Price>().toDouble();
                                          else
                                              v = SqlDialect::fromStorage(v, type == ColumnType::AutoId ? ColumnType::Long : type);
                                          row << v;
                                      }
                                      rows << row;
                                  }
                              });
    return std::make_unique<ListedRows>(std::move(rows));
}

} // namespace tavrell::test
