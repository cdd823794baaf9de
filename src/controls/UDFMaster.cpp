/*
 * Keeps the definitions of user-defined fields in memory, one list per value table and user, and
 * carries changes to the udfs table, the value columns and the saved display order. FillUDFList
 * finds or builds a list and, given a grid, applies the saved order and lays the fields out. Lists
 * and fields are addressed by positions counted from 1, with 0 for not found. EditUDF writes what
 * m_buffer holds, so the buffer must be filled beforehand. Edits and deletions reach the database
 * first, then the cached orders and the saved order, and end by filling the grid again.
 */
#include "controls/UDFMaster.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"

#include <QHash>

#include <algorithm>

namespace tavrell::controls {

namespace {

// SaveOrder writes and GetOrder reads under this section, with the number from orderTag as the
// key; both must use the same pair to find an order again.
const QString OrderSection = QStringLiteral("UDFOrder");

// Reads one cursor row of udfs into a definition.
UdfDefinition definitionFrom(const RecSet& rs)
{
    // The display order is not read here: it comes from the options, through GetOrder, or from the
    // list cached before.
    UdfDefinition d;
    d.Col = rs.Cols(QStringLiteral("Col")).toString();
    d.Descrpn = rs.Cols(QStringLiteral("Descrpn")).toString();
    d.Type = rs.Cols(QStringLiteral("Type")).toInt();
    d.Decimals = rs.Cols(QStringLiteral("Decimals")).toInt();
    d.Class = rs.Cols(QStringLiteral("Class")).toInt();
    d.UserId = rs.Cols(QStringLiteral("userid")).toInt();
    // The columns count from 1 and the array from 0: Choice1 goes to Choices[0], Choice24 to
    // Choices[23].
    for (int i = 0; i < 24; ++i)
        d.Choices[i] = rs.Cols(QStringLiteral("Choice%1").arg(i + 1)).toString();
    return d;
}

// Writes just the parts that an edit may change; EditUDF itself sets column, type, class, owner
// and parent, for a new field. The cursor must be in Edit or AddNew, and the caller calls Update.
void writeDefinition(RecSet& rs, const UdfDefinition& d)
{
    rs.setCols(QStringLiteral("Descrpn"), d.Descrpn);
    rs.setCols(QStringLiteral("Decimals"), d.Decimals);
    for (int i = 0; i < 24; ++i)
        rs.setCols(QStringLiteral("Choice%1").arg(i + 1), d.Choices[i]);
}

// Same field across two builds of a list: a column holds one field per owner.
bool sameField(const UdfDefinition& a, const UdfDefinition& b)
{
    return a.Col == b.Col && a.UserId == b.UserId;
}

// Hourglass for the length of a scope, also when a database error leaves it.
struct Hourglass {
    Hourglass() { HourglassOn(); }
    ~Hourglass() { HourglassOff(); }
};

} // namespace

// Any class other than 0 and 1 asks for the right of the C class.
Right udfClassRight(int udfClass)
{
    switch (udfClass) {
    case 0: return Right::ConfigureAClassUserDefinedFields;
    case 1: return Right::ConfigureBClassUserDefinedFields;
    default: return Right::ConfigureCClassUserDefinedFields;
    }
}

UDFMaster::UDFMaster(DBase& db, OptionsStore& options, std::function<int()> loggedOnUser)
    : m_db(db), m_options(options), m_loggedOnUser(std::move(loggedOnUser))
{
}

// The names are matched exactly, case included. clearValues writes a table name straight into its
// statement, and DeleteUDF lets only names from this list get that far, by way of isSlotColumn.
const QStringList& UDFMaster::valueTables()
{
    static const QStringList tables{QStringLiteral("clntudf"), QStringLiteral("clntudf2"), QStringLiteral("projudf"),
                                    QStringLiteral("listudf"), QStringLiteral("acctudf"), QStringLiteral("produdf")};
    return tables;
}

// The table whose records the values belong to; empty for a name that is no value table. Projects
// and accounts share `files`.
QString UDFMaster::ownerTable(const QString& table)
{
    if (table == u"clntudf" || table == u"clntudf2")
        return QStringLiteral("clients");
    if (table == u"projudf" || table == u"acctudf")
        return QStringLiteral("files");
    if (table == u"produdf")
        return QStringLiteral("products");
    if (table == u"listudf")
        return QStringLiteral("lists");
    return {};
}

bool UDFMaster::isValueTable(const QString& table) const
{
    return valueTables().contains(table) && m_db.schema().table(table) != nullptr;
}

// Tells whether a column can hold a user field's values: a text or memo column of a value table
// other than its key. The key is ruled out because clearing a field empties its whole column.
bool UDFMaster::isSlotColumn(const QString& table, const QString& col) const
{
    if (!isValueTable(table))
        return false;
    // The table is known to be in the schema here, since isValueTable has just found it; `def`
    // needs no null test.
    const TableDef* def = m_db.schema().table(table);
    const ColumnDef* c = def->column(col);
    return c && c->name.compare(def->key, Qt::CaseInsensitive) != 0
           && (c->type == ColumnType::Text || c->type == ColumnType::Memo);
}

// The number is part of the key of saved orders, so this list must keep its sequence; moving a
// name would give tables each other's orders. It differs from valueTables on purpose of lookup:
// listudf is 5 here but fourth there. An unknown table gives 0, from an index of -1.
int UDFMaster::orderTag(const QString& table)
{
    static const QStringList byTag{QStringLiteral("clntudf"), QStringLiteral("clntudf2"), QStringLiteral("projudf"),
                                   QStringLiteral("produdf"), QStringLiteral("listudf"), QStringLiteral("acctudf")};
    return int(byTag.indexOf(table)) + 1;
}

// Reads the named fields of one table: those of classes 0 and 1, and the user's own of class 2. An
// empty Descrpn marks a column without a field. A cursor passed in `rsOR` is used instead of a
// query, and its rows must already be limited to this user.
QList<UdfDefinition> UDFMaster::readDefinitions(const QString& table, int user, RecSet* rsOR) const
{
    std::unique_ptr<RecSet> own;
    RecSet* rs = rsOR;
    if (!rs) {
        own = m_db.OpenRecordset(
            QStringLiteral("SELECT * FROM udfs WHERE Descrpn <> '' AND Parent = ? "
                           "AND (Class IN (0,1) OR (Class = 2 AND userid = ?)) ORDER BY id"),
            {table, user});
        rs = own.get();
    }
    QList<UdfDefinition> rows;
    // A shared cursor stands at its end after the table before, so it is rewound for each table.
    if (rs->RecordCount() > 0)
        rs->MoveFirst();
    for (; !rs->eof(); rs->MoveNext()) {
        // A shared cursor holds the fields of all tables; only those of this one are taken.
        if (rs->Cols(QStringLiteral("Parent")).toString().compare(table, Qt::CaseInsensitive) != 0)
            continue;
        rows.append(definitionFrom(*rs));
    }
    return rows;
}

// Builds or rebuilds the cached list at `nPos`. A position of 0 appends a list and comes back as
// its new position.
void UDFMaster::RegisterUDFControl(const QString& sParentTable, int& nPos, int lUser, RecSet* rsOR)
{
    if (nPos == 0) {
        UdfList l;
        l.ParentTable = sParentTable;
        m_lists.append(l);
        nPos = int(m_lists.size());
    }
    // Taken only after the append above, which may move the lists in memory.
    UdfList& l = m_lists[nPos - 1];
    const QList<UdfDefinition> rows = readDefinitions(sParentTable, lUser, rsOR);

    // Fields already cached keep their places (an older saved display order
    // names fields by place); fields new to the list follow in the order
    // they were created.
    QList<UdfDefinition> rebuilt;
    // With A, B and C cached and B, D and A read, the result is A, B, D: C is gone, D is new.
    // Definitions come from the rows just read, while the order is carried over from the cache.
    for (const UdfDefinition& old : l.Fields) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const UdfDefinition& r) { return sameField(r, old); });
        if (it != rows.end()) {
            UdfDefinition d = *it;
            d.Order = old.Order;
            rebuilt.append(d);
        }
    }
    for (const UdfDefinition& r : rows)
        if (std::none_of(rebuilt.begin(), rebuilt.end(), [&](const UdfDefinition& d) { return sameField(d, r); }))
            rebuilt.append(r);
    // FindUDFPos matches table and user, so a new list can be found for its user only from here
    // on.
    l.UserId = lUser;
    l.Fields = rebuilt;
    // Called after the list has been replaced, so that a listener asking for the fields gets the
    // new ones.
    if (UDFChange)
        UDFChange(sParentTable);
}

// Reads udfs once and passes the same cursor on for every value table, instead of one query per
// table. No grid is given, so saved orders are not applied yet; that happens when a grid is first
// filled.
void UDFMaster::LoadAllUDFs()
{
    const int user = loggedOnUser();
    auto rs = m_db.OpenRecordset(
        QStringLiteral("SELECT * FROM udfs WHERE Descrpn <> '' AND (Class IN (0,1) OR (Class = 2 AND userid = ?)) "
                       "ORDER BY id"),
        {user});
    for (const QString& table : valueTables())
        FillUDFList(table, user, true, nullptr, rs.get());
}

void UDFMaster::FillUDFList(const QString& sParentTable, int lUser, bool ReRegister, UdfFieldGrid* g, RecSet* rsOR)
{
    Hourglass busy;
    int pos = FindUDFPos(sParentTable, lUser);
    if (ReRegister || pos == 0) {
        RegisterUDFControl(sParentTable, pos, lUser, rsOR);
        // Looked up again by table and user, now that the list is registered under both.
        pos = FindUDFPos(sParentTable, lUser);
    }
    // The saved order is read anew each time a grid is filled, and must be applied before the rows
    // are sorted by it.
    if (g && pos > 0) {
        GetOrder(pos, sParentTable);
        layOut(pos, g);
    }
}

void UDFMaster::layOut(int pos, UdfFieldGrid* g) const
{
    QList<UdfGridRow> rows;
    for (const UdfDefinition& d : m_lists[pos - 1].Fields)
        rows.append({d.Col, d.Order, d.Descrpn});
    // A stable sort leaves fields with equal order numbers in the order of the list.
    std::stable_sort(rows.begin(), rows.end(), [](const UdfGridRow& a, const UdfGridRow& b) { return a.order < b.order; });
    g->setFieldRows(rows);
}

int UDFMaster::FindUDFPos(const QString& sTable, int lUser) const
{
    for (int i = 0; i < m_lists.size(); ++i)
        if (m_lists[i].ParentTable == sTable && m_lists[i].UserId == lUser)
            return i + 1;
    return 0;
}

// A position of 0 from FindUDFPos may be passed straight in: there is no such list, and the answer
// is 0 again.
int UDFMaster::FindRowPos(int nPos, const QString& sRow) const
{
    const UdfList* l = list(nPos);
    if (!l)
        return 0;
    for (int i = 0; i < l->Fields.size(); ++i)
        if (l->Fields[i].Col == sRow)
            return i + 1;
    return 0;
}

// The pointer leads into the cache, so it must not be kept while lists are added.
const UdfList* UDFMaster::list(int nPos) const
{
    return nPos >= 1 && nPos <= m_lists.size() ? &m_lists[nPos - 1] : nullptr;
}

// Copies the cached definition into m_buffer, where EditUDF takes it from. When the field is not
// found, the buffer keeps what it held before.
void UDFMaster::FillMyUDF(const QString& sTable, const QString& sRow, int lUser)
{
    const int pos = FindUDFPos(sTable, lUser);
    const int row = FindRowPos(pos, sRow);
    if (row > 0)
        m_buffer = m_lists[pos - 1].Fields[row - 1];
}

int UDFMaster::GetNumUDFs(const QString& sTable, int lUser) const
{
    const UdfList* l = list(FindUDFPos(sTable, lUser));
    return l ? l->Count() : 0;
}

// `row` counts from 1; null when the list or the row does not exist. The pointer leads into the
// cached fields and goes stale when the list is registered again.
const UdfDefinition* UDFMaster::FillUDF(const QString& sTable, int lUserLookup, int row) const
{
    const UdfList* l = list(FindUDFPos(sTable, lUserLookup));
    return l && row >= 1 && row <= l->Count() ? &l->Fields[row - 1] : nullptr;
}

// Asks whether udfs still holds the field under the same column, owner, type and description as
// the cache, and with `withClass` under the same class too. Decimals and choices take no part in
// the comparison.
bool UDFMaster::isStoredAsKept(const QString& sTable, const UdfDefinition& kept, bool withClass) const
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND Col = ? AND userid = ? "
                                 "AND Type = ? AND Descrpn = ?");
    QVariantList params{sTable, kept.Col, kept.UserId, kept.Type, kept.Descrpn};
    if (withClass) {
        sql += QStringLiteral(" AND Class = ?");
        params << kept.Class;
    }
    return m_db.scalar(sql, params).toInt() > 0;
}

// Sets the order number of each cached field from the saved text. An equals sign tells the form by
// column from the older one by position; with nothing saved, each field gets its place in the
// list.
void UDFMaster::GetOrder(int nIndex, const QString& sParent)
{
    if (!list(nIndex))
        return;
    QString rest = m_options.GetOption(orderTag(sParent), OrderSection, QString()).toString();
    UdfList& l = m_lists[nIndex - 1];

    // The order is kept by column ("udf3=1,udf1=2"), so that it names the
    // same fields at the next logon, when the list is read in another order.
    // Fields it does not name follow in list order.
    if (rest.contains(u'=')) {
        // With "udf3=1,udf1=2" and the fields udf1, udf2, udf3, `last` ends at 2; udf1 gets 2,
        // udf2 the next free number 3, and udf3 gets 1.
        QHash<QString, int> byColumn;
        int last = 0;
        for (const QString& entry : rest.split(u',')) {
            const qsizetype eq = entry.indexOf(u'=');
            bool ok = false;
            const int n = eq > 0 ? entry.mid(eq + 1).trimmed().toInt(&ok) : 0;
            // An entry without a column name, an equals sign or a whole number is passed over, and
            // its field is numbered like one not named.
            if (!ok)
                continue;
            byColumn.insert(entry.left(eq).trimmed().toLower(), n);
            last = std::max(last, n);
        }
        for (UdfDefinition& d : l.Fields) {
            const auto saved = byColumn.constFind(d.Col.toLower());
            d.Order = saved != byColumn.constEnd() ? *saved : ++last;
        }
        return;
    }

    // An older saved order: positions in the list as it was read then.
    for (int k = 1; k <= l.Count(); ++k) {
        // Each pass takes one number off the front: "2,1,3" gives the first field 2 and leaves
        // "1,3", gives the second 1 and leaves "3", which goes to the third. A number that cannot
        // be read leaves the field at its place k.
        int& order = l.Fields[k - 1].Order;
        order = k;
        bool ok = false;
        const int comma = int(rest.indexOf(u','));
        if (comma >= 0) {
            if (rest.size() > 2) {
                const int n = rest.left(comma).trimmed().toInt(&ok);
                if (ok)
                    order = n;
                rest = rest.mid(comma + 1);
            }
        } else if (!rest.isEmpty()) {
            const int n = rest.trimmed().toInt(&ok);
            if (ok)
                order = n;
        }
    }
}

// Writes the cached orders by column. `nDeleteRow` is the position of a field to leave out; 0
// leaves out none, since positions start at 1.
void UDFMaster::SaveOrder(int nIndex, const QString& sParent, bool bNew, int nDeleteRow)
{
    const UdfList* l = list(nIndex);
    if (!l)
        return;
    QStringList parts;
    for (int k = 1; k <= l->Count(); ++k)
        if (k != nDeleteRow)
            parts << l->Fields[k - 1].Col + u'=' + QString::number(l->Fields[k - 1].Order);
    // A new field is not in the cache yet, so its column comes from m_buffer and its number
    // follows the count: after three cached fields it is saved as 4.
    if (bNew)
        parts << m_buffer.Col + u'=' + QString::number(l->Count() + 1);
    m_options.SaveOption(orderTag(sParent), OrderSection, parts.join(u','), false);
}

// Only the column is set here; the rest of the new definition must already be in m_buffer.
void UDFMaster::AddUDF(const QString& sTable, UdfFieldGrid* g, const QString& sAvailableCol)
{
    Hourglass busy;
    m_buffer.Col = sAvailableCol;
    EditUDF(sTable, sAvailableCol, g, true);
}

void UDFMaster::EditUDF(const QString& sTable, const QString& sRow, UdfFieldGrid* g, bool NewOne)
{
    if (!isSlotColumn(sTable, m_buffer.Col))
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("%1.%2 is no user-field column").arg(sTable, m_buffer.Col));
    const int user = loggedOnUser();
    int pos = FindUDFPos(sTable, user);
    // The saved order is loaded along with the new list, since SaveOrder below writes the cached
    // numbers back and would otherwise replace it with unset ones.
    if (pos == 0) {
        RegisterUDFControl(sTable, pos, user);
        GetOrder(pos, sTable);
    }
    Hourglass busy;
    UdfList& l = m_lists[pos - 1];
    const int p = m_buffer.Order;

    // Changed at another workstation since it was read, the field may be
    // another one now: this edit would overwrite that field's definition.
    if (!NewOne) {
        const int i = FindRowPos(pos, sRow);
        // A class changed meanwhile is a change too: the right checked
        // before this edit was that of the class as it was read.
        if (i > 0 && !isStoredAsKept(sTable, l.Fields[i - 1], true)) {
            // Copied before the refresh, which replaces the cached fields and with them this text.
            const QString name = l.Fields[i - 1].Descrpn;
            FillUDFList(sTable, user, true, g);
            throw DbError(DbError::Kind::NoCurrentRow,
                          QStringLiteral("The user field \"%1\" has been changed or deleted by another user.  "
                                         "Nothing was saved.")
                              .arg(name));
        }
    }

    // Write the definition first: a refused write leaves cache and order as they were.
    {
        auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM udfs WHERE Parent = ? AND Col = ? AND userid = ?"),
                                     {sTable, m_buffer.Col, m_buffer.UserId});
        const bool exists = rs->RecordCount() > 0;
        if (!NewOne && !exists)
            throw DbError(DbError::Kind::NoCurrentRow,
                          QStringLiteral("no definition of %1.%2").arg(sTable, m_buffer.Col));
        // A new field can meet a row already there, because deleting a shared field only empties
        // its Descrpn; that row is then filled again rather than doubled.
        if (exists) {
            rs->MoveFirst();
            rs->Edit();
        } else {
            rs->AddNew();
        }
        // An edit leaves column, type, class, owner and parent of the stored row as they are.
        if (NewOne) {
            rs->setCols(QStringLiteral("Col"), m_buffer.Col);
            rs->setCols(QStringLiteral("Type"), m_buffer.Type);
            rs->setCols(QStringLiteral("Class"), m_buffer.Class);
            rs->setCols(QStringLiteral("userid"), m_buffer.UserId);
            rs->setCols(QStringLiteral("Parent"), sTable);
        }
        writeDefinition(*rs, m_buffer);
        rs->Update();
    }

    if (NewOne) {
        for (UdfDefinition& d : l.Fields)
            if (d.Order >= p)
                ++d.Order;
        SaveOrder(pos, sTable, true, 0);
    } else {
        const int i = FindRowPos(pos, sRow);
        if (i > 0) {
            UdfDefinition& f = l.Fields[i - 1];
            f.Descrpn = m_buffer.Descrpn;
            f.Decimals = m_buffer.Decimals;
            f.Class = m_buffer.Class;
            f.UserId = m_buffer.UserId;
            f.Choices = m_buffer.Choices;
            // The fields between the old place and the new one close up. With A to D at 1 to 4,
            // moving A to 3 shifts B to 1 and C to 2; moving D to 2 shifts B to 3 and C to 4.
            // Fields outside that span keep their numbers.
            const int o = f.Order;
            for (UdfDefinition& d : l.Fields) {
                if (&d == &f)
                    continue;
                if (o < p && d.Order > o && d.Order <= p)
                    --d.Order;
                else if (p < o && d.Order >= p && d.Order < o)
                    ++d.Order;
            }
            f.Order = p;
            SaveOrder(pos, sTable, false, 0);
        }
    }
    // A new field has to be read into the cache, so the list is registered again; after an edit
    // the cache is already up to date and only the grid needs filling.
    FillUDFList(sTable, user, NewOne, g);
}

// Empties the values that go with a deleted field. Fields of the shared classes lose the whole
// column, a personal field only the cells that belong to `lUser`. It opens no transaction;
// DeleteUDF calls it inside its own.
void UDFMaster::clearValues(const QString& table, const QString& col, int nClass, int lUser)
{
    // Table and column names cannot be bound as parameters, so they become part of the statement's
    // text.
    const QString column = SqlDialect::identifier(col);
    const QString update = QStringLiteral("UPDATE %1 SET %2 = '' ").arg(table, column);
    if (nClass != int(UdfClass::Personal)) {
        m_db.Execute(update);
        return;
    }
    // A personal field's values are the cells of records its owner owns;
    // other users' personal fields on the same column keep theirs.
    if (table == QLatin1String("clntudf") || table == QLatin1String("clntudf2")) {
        m_db.Execute(update + QStringLiteral("WHERE id IN (SELECT id FROM clients WHERE userid = ?)"), {lUser});
    } else if (table == QLatin1String("projudf") || table == QLatin1String("acctudf")) {
        // A file carries no user of its own here; its user is that of the contact it belongs to,
        // hence the join.
        m_db.Execute(update + QStringLiteral("WHERE id IN (SELECT f.id FROM files f INNER JOIN clients c "
                                             "ON c.id = f.ownerid WHERE c.userid = ?)"),
                     {lUser});
    } else if (table == QLatin1String("listudf")) {
        m_db.Execute(update + QStringLiteral("WHERE id IN (SELECT id FROM lists WHERE UserID = ?)"), {lUser});
    } else {
        // Products have no owner: their values are cleared only once no
        // other user keeps a personal field on the column.
        const QVariant others = m_db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND Col = ? AND Class = 2 AND userid <> ? "
                           "AND Descrpn <> ''"),
            {table, col, lUser});
        if (others.toInt() == 0)
            m_db.Execute(update);
    }
}

// True once the deletion is committed; false, after a message, when the field has changed
// meanwhile or the database refuses. A column that is no slot throws instead. `lUser` is the owner
// of a personal field, while the cached list is that of the logged-on user. A field missing from
// that list is deleted without the comparison and without saving an order.
bool UDFMaster::DeleteUDF(const QString& sTable, const QString& col, UdfFieldGrid* g, int nClass, int lUser)
{
    if (!isSlotColumn(sTable, col))
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("%1.%2 is no user-field column").arg(sTable, col));
    const int user = loggedOnUser();
    const int pos = FindUDFPos(sTable, user);
    const int d = FindRowPos(pos, col);
    // Removed at another workstation since it was read, its column perhaps
    // another field's now: that field and every value of it would go. Given
    // another class meanwhile, it is no more the class whose right was checked.
    if (d > 0 && !isStoredAsKept(sTable, m_lists[pos - 1].Fields[d - 1], true)) {
        const QString name = m_lists[pos - 1].Fields[d - 1].Descrpn;
        FillUDFList(sTable, user, true, g);
        AppMsgBox(QStringLiteral("The user field \"%1\" has been changed or deleted by another user.  Nothing was "
                                 "changed.")
                      .arg(name),
                  vbExclamation);
        return false;
    }
    try {
        Hourglass busy;
        // Definition and values change in one transaction, committed only after both statements,
        // so that no values are left for a later field on the column to show.
        DBase::Transaction tx(m_db);
        // A personal field's row is removed for its owner alone. A shared field's row stays with
        // an empty Descrpn, which the reads of definitions pass over.
        if (nClass == int(UdfClass::Personal))
            m_db.Execute(QStringLiteral("DELETE FROM udfs WHERE Parent = ? AND Col = ? AND userid = ?"),
                         {sTable, col, lUser});
        else
            m_db.Execute(QStringLiteral("UPDATE udfs SET Descrpn = '' WHERE Parent = ? AND Col = ?"), {sTable, col});
        clearValues(sTable, col, nClass, lUser);
        tx.commit();
    } catch (const DbError& e) {
        // Say what happened: only a lock is another process's doing.
        QString text;
        if (e.kind() == DbError::Kind::Busy)
            text = QStringLiteral("Unable to modify user defined fields because the data is locked by another "
                                  "process.  You can either close all other windows or restart %1 to free the process.")
                       .arg(productName());
        else if (e.kind() == DbError::Kind::DiskFull)
            text = QStringLiteral("Unable to modify user defined fields because the disk is full.  Nothing was "
                                  "changed; free some space and try again.");
        else
            text = QStringLiteral("Unable to modify user defined fields.  Nothing was changed.\n\n") + e.text();
        AppMsgBox(text, vbExclamation);
        return false;
    }
    // Done only after the commit, so a refused deletion leaves cache and saved order alone.
    // Removing the field at 2 of four moves 3 to 2 and 4 to 3. The field is still cached at this
    // point, which is why SaveOrder is told to skip it.
    if (d > 0) {
        UdfList& l = m_lists[pos - 1];
        const int removed = l.Fields[d - 1].Order;
        for (UdfDefinition& f : l.Fields)
            if (f.Order > removed)
                --f.Order;
        SaveOrder(pos, sTable, false, d);
    }
    FillUDFList(sTable, user, true, g);
    return true;
}

UDFMaster& UDFMaster1()
{
    // Built at the first call, with the database and options that are current then. The user is
    // asked for through a function, so each request sees the session's user at that moment.
    static UDFMaster master(DBase::Current(), sessionOptions(), [] { return currentSession().userId(); });
    return master;
}

} // namespace tavrell::controls
