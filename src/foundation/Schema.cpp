#include "foundation/Schema.h"

namespace tavrell {

const ColumnDef* TableDef::column(const QString& name) const
{
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool TableDef::autoKey() const
{
    const ColumnDef* k = column(key);
    return k && k->type == ColumnType::AutoId;
}

const TableDef* Schema::table(const QString& name) const
{
    for (const TableDef& t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QList<SetIndex>& Schema::indexSet()
{
    static const QList<SetIndex> set = [] {
        QList<SetIndex> list;
        const auto primary = [&list](const char* table, const char* key = "id") {
            list.append({QStringLiteral("idx"), QString::fromLatin1(table), {QString::fromLatin1(key)}, true});
        };
        const auto secondary = [&list](const char* name, const char* table, std::initializer_list<const char*> columns) {
            QStringList names;
            for (const char* c : columns)
                names << QString::fromLatin1(c);
            list.append({QString::fromLatin1(name), QString::fromLatin1(table), names, false});
        };
        for (const char* table : {"acctudf", "auto", "autostep", "balance"})
            primary(table);
        secondary("accidx", "balance", {"accid"});
        for (const char* table : {"billsetup", "budgets", "busdev", "choices"})
            primary(table);
        secondary("tagidx", "choices", {"tag"});
        for (const char* table : {"defaddrs", "disburse", "extaccess"})
            primary(table);
        secondary("cnt_idx", "files", {"intype", "accnum"});
        for (const char* table : {"flags", "funds", "listflds", "listmmbr", "listudf", "message", "modeling", "options",
                                  "price"})
            primary(table);
        secondary("prodidx", "price", {"prod_id"});
        for (const char* table : {"products", "produdf", "reldocs", "relpple"})
            primary(table);
        secondary("clnt_idx", "relpple", {"clientid"});
        primary("reportsdef");
        primary("rptcntlsdef", "ctlid");
        primary("rts");
        primary("split");
        secondary("prodidx", "split", {"prod_id"});
        primary("trans");
        secondary("accidx", "trans", {"acc_id"});
        secondary("prodidx", "trans", {"prod_id"});
        primary("udfs");
        primary("users");
        secondary("acct_date", "balance", {"AccId", "end_date"});
        secondary("acct_date_type_idx", "balance", {"AccId", "end_date", "bal_type"});
        secondary("date_idx", "price", {"price_date"});
        secondary("prod_date_idx", "price", {"prod_id", "price_date"});
        secondary("date_idx", "split", {"split_date"});
        secondary("prod_date_idx", "split", {"prod_id", "split_date"});
        secondary("acct_date_idx", "trans", {"acc_id", "transdate"});
        secondary("reports_idx", "trans", {"acc_id", "prod_id", "transdate", "typeoftrans"});
        primary("reports");
        secondary("rptgrp_idx", "reports", {"rptgroup", "name"});
        primary("rptcntls", "ctlid");
        secondary("rpt_idx", "rptcntls", {"rptid"});
        return list;
    }();
    return set;
}

const IndexDef* Schema::servingIndex(const TableDef& table, const SetIndex& entry)
{
    // An index that begins with the entry's columns serves every selection
    // and ordering by them; a second index of them alone would cost every
    // write of the table and serve nothing more.
    for (const IndexDef& index : table.indexes) {
        if (index.search || index.keyOrder || !index.where.isEmpty() || !index.carried.isEmpty()
            || index.columns.size() < entry.columns.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < entry.columns.size() && same; ++i)
            same = index.columns[i].compare(entry.columns[i], Qt::CaseInsensitive) == 0;
        if (same)
            return &index;
    }
    return nullptr;
}

namespace {

/// Gives each table the secondary indexes of the set that none of its own
/// indexes already serves (the same columns in the same order, at its
/// head), named ix_<table>_<set name>, so that no index is made twice.
void addIndexSet(QList<TableDef>& tables)
{
    for (const SetIndex& entry : Schema::indexSet()) {
        if (entry.primary)
            continue;
        for (TableDef& table : tables) {
            if (table.name.compare(entry.table, Qt::CaseInsensitive) != 0)
                continue;
            if (!Schema::servingIndex(table, entry))
                table.indexes.append({QStringLiteral("ix_%1_%2").arg(table.name.toLower(), entry.name), entry.columns});
        }
    }
}

// A small builder so that each table below reads as its list of columns.
class T {
public:
    explicit T(const QString& name, const QString& key = QStringLiteral("id"), bool autoKey = true)
    {
        m_def.name = name;
        m_def.key = key;
        m_def.columns.append({key, autoKey ? ColumnType::AutoId : ColumnType::Long, 0, true, {}});
    }
    T& col(const QString& n, ColumnType t, int size = 0)
    {
        m_def.columns.append({n, t, size, false, {}});
        return *this;
    }
    T& text(const QString& n, int size) { return col(n, ColumnType::Text, size); }
    T& memo(const QString& n) { return col(n, ColumnType::Memo); }
    T& lng(const QString& n) { return col(n, ColumnType::Long); }
    T& integer(const QString& n) { return col(n, ColumnType::Integer); }
    T& boolean(const QString& n) { return col(n, ColumnType::Boolean); }
    T& dbl(const QString& n) { return col(n, ColumnType::Double); }
    T& money(const QString& n) { return col(n, ColumnType::Currency); }
    /// A percentage (18 means 18 %), exact to four decimals: stored as money is.
    T& percent(const QString& n) { return col(n, ColumnType::Currency); }
    T& price(const QString& n) { return col(n, ColumnType::Price); }
    T& date(const QString& n) { return col(n, ColumnType::Date); }
    T& binary(const QString& n) { return col(n, ColumnType::Binary); }
    /// All four audit columns.
    T& audit() { return addedOnBy().date(AuditColumns::LastEdit).lng(AuditColumns::LastModBy); }
    T& addedOnBy() { return date(AuditColumns::AddedOn).lng(AuditColumns::AddedBy); }
    T& index(const QStringList& cols, bool unique = false)
    {
        m_def.indexes.append({QStringLiteral("ix_%1_%2").arg(m_def.name.toLower(), cols.join(u'_').toLower()),
                              cols, unique});
        return *this;
    }
    /// An index of only the rows `where` selects, named ix_<table>_<name>.
    T& partialIndex(const QString& name, const QStringList& cols, const QString& where, const QStringList& carried = {})
    {
        IndexDef def{QStringLiteral("ix_%1_%2").arg(m_def.name.toLower(), name), cols};
        def.where = where;
        def.carried = carried;
        m_def.indexes.append(def);
        return *this;
    }
    /// A unique index of only the rows `where` selects, made only while no
    /// two of them share its columns (see IndexDef::onlyWhenUnique).
    T& uniqueWhere(const QString& name, const QStringList& cols, const QString& where)
    {
        IndexDef def{QStringLiteral("ix_%1_%2").arg(m_def.name.toLower(), name), cols, true};
        def.where = where;
        def.onlyWhenUnique = true;
        m_def.indexes.append(def);
        return *this;
    }
    /// An index made on SQLite only, for the order of its columns and then
    /// of the row's key (see IndexDef::keyOrder), named ix_<table>_<name>.
    T& keyOrderIndex(const QString& name, const QStringList& cols)
    {
        IndexDef def{QStringLiteral("ix_%1_%2").arg(m_def.name.toLower(), name), cols};
        def.keyOrder = true;
        m_def.indexes.append(def);
        return *this;
    }
    /// An index for typed prefix searches on one text column.
    T& searchIndex(const QString& col)
    {
        m_def.indexes.append({QStringLiteral("ix_%1_%2_search").arg(m_def.name.toLower(), col.toLower()), {col}, false, true});
        return *this;
    }
    /// A prefix-search index that also carries the columns the search reads,
    /// so a one-letter search over many rows never visits the table.
    T& coveringSearchIndex(const QString& col, const QStringList& carried)
    {
        m_def.indexes.append({QStringLiteral("ix_%1_%2_find").arg(m_def.name.toLower(), col.toLower()),
                              QStringList{col} + carried, false, true});
        return *this;
    }
    TableDef def() const { return m_def; }
    operator TableDef() const { return m_def; }

private:
    TableDef m_def;
};

// How a bill's income is shared among up to three employees: allochow (0 by
// the percentages, 1 by each one's share of the charges), percent1 to
// percent3 and the employees alloc1 to alloc3. Billing accounts keep the
// default of their new bills; each bill keeps its own.
void allocation(T& table)
{
    table.integer(QStringLiteral("allochow"));
    for (int n = 1; n <= 3; ++n)
        table.percent(QStringLiteral("percent%1").arg(n));
    for (int n = 1; n <= 3; ++n)
        table.lng(QStringLiteral("alloc%1").arg(n));
}

QList<TableDef> officeTables()
{
    QList<TableDef> t;

    // Session, settings and people.
    // Password holds a salted hash (about 100 characters) or, in an older
    // database, the clear text it is replaced by at the next logon.
    t << T(QStringLiteral("users"))
             .text(QStringLiteral("Name"), 50).text(QStringLiteral("Logon"), 50)
             .text(QStringLiteral("Password"), 255).integer(QStringLiteral("accLevel"))
             .integer(QStringLiteral("type")).lng(QStringLiteral("Num"))
             .date(QStringLiteral("ScheduleChanged"))
             .audit().index({QStringLiteral("Logon")})
             // One employee to a logon, without regard to case (the column
             // compares so on both engines): two workstations saving at once
             // cannot both pass the check before the write. Workgroups and
             // equipment all hold "na".
             .uniqueWhere(QStringLiteral("employee_logon"), {QStringLiteral("Logon")}, QStringLiteral("type = 0"));
    t << T(QStringLiteral("extaccess")).lng(QStringLiteral("userid")).lng(QStringLiteral("extid"))
             .index({QStringLiteral("userid")}).index({QStringLiteral("extid")});
    t << T(QStringLiteral("rts")).date(QStringLiteral("lt")).lng(QStringLiteral("uid"))
             .index({QStringLiteral("uid")});
    {
        T sysinfo(QStringLiteral("sysinfo"));
        sysinfo.text(QStringLiteral("dbversion"), 10)
            .text(QStringLiteral("CompanyName"), 255).memo(QStringLiteral("Address"))
            .text(QStringLiteral("companyphone"), 50).text(QStringLiteral("companyfax"), 50)
            .text(QStringLiteral("companyemail"), 255).text(QStringLiteral("companywebsite"), 255)
            .memo(QStringLiteral("Disclaimer")).integer(QStringLiteral("NewsDelay"))
            // The bill number proposed for the next new bill (not the last one used).
            .text(QStringLiteral("invnum"), 50)
            // When the cash-fund rows an older office kept were linked to their
            // trades (trans.cashofid); Null until that one-time pass ran.
            .date(QStringLiteral("fundrowslinked"))
            // The version of the factory report set the office's factory
            // copies hold; Null before an office had any.
            .integer(QStringLiteral("reportset"));
        for (int n = 1; n <= 10; ++n)
            sysinfo.text(QStringLiteral("level%1name").arg(n), 50);
        for (int n = 1; n <= 10; ++n)
            sysinfo.text(QStringLiteral("level%1").arg(n), 255);
        t << sysinfo;
    }
    {
        T options(QStringLiteral("options"));
        options.lng(QStringLiteral("userid")).text(QStringLiteral("section"), 50);
        for (int i = 1; i <= 25; ++i)
            options.memo(QStringLiteral("value%1").arg(i));
        options.index({QStringLiteral("userid"), QStringLiteral("section")}, true);
        t << options;
    }
    t << T(QStringLiteral("choices")).text(QStringLiteral("tag"), 50).text(QStringLiteral("Descrpn"), 255)
             .integer(QStringLiteral("idx")).lng(QStringLiteral("Map")).index({QStringLiteral("tag")})
             // One code per entry of a list: two workstations adding at once cannot give one code twice.
             .index({QStringLiteral("tag"), QStringLiteral("idx")}, true);
    {
        // Day counts of the home page's alerts; the low-charges threshold is money.
        T busdev(QStringLiteral("busdev"));
        busdev.lng(QStringLiteral("userid"));
        for (const char* c : {"Contacts", "Projects", "Accounts", "Lists", "maillist", "CallList", "emaillist",
                              "trades", "charge", "Invoice", "payment", "billdays"})
            busdev.integer(QString::fromLatin1(c));
        busdev.money(QStringLiteral("billamount")).integer(QStringLiteral("Style"))
            .index({QStringLiteral("userid")});
        t << busdev;
    }
    {
        // One row per slot of a value table (userid 0), and one per personal
        // field a user keeps on a class C slot (userid the owner).
        T udfs(QStringLiteral("udfs"));
        udfs.text(QStringLiteral("Parent"), 50).text(QStringLiteral("Col"), 50).text(QStringLiteral("Descrpn"), 80)
            .integer(QStringLiteral("Type")).integer(QStringLiteral("Decimals")).integer(QStringLiteral("Class"))
            .lng(QStringLiteral("userid"));
        for (int n = 1; n <= 24; ++n)
            udfs.text(QStringLiteral("Choice%1").arg(n), 60);
        udfs.index({QStringLiteral("Parent"), QStringLiteral("Col")});
        t << udfs;
    }
    // User-field values: one row per owning record, one text column per slot
    // (values kept in their sortable text form).
    for (const char* udf : {"clntudf", "clntudf2", "projudf", "acctudf", "produdf", "listudf"}) {
        T values(QString::fromLatin1(udf), QStringLiteral("id"), /*autoKey*/ false);
        for (int slot = 1; slot <= Schema::UserFieldSlots; ++slot)
            values.text(QStringLiteral("udf%1").arg(slot), 255);
        t << values;
    }

    // Contacts and their satellites.
    {
        // The Find dialog searches by surname, name and company as the user
        // types, each as a prefix match limited to the visible owners: each
        // index holds what that search reads, so it never visits the rows.
        T clients(QStringLiteral("clients"));
        clients.text(QStringLiteral("Name"), 255).text(QStringLiteral("Surname"), 50)
            .text(QStringLiteral("FirstNme"), 60).text(QStringLiteral("Middle"), 20)
            .text(QStringLiteral("Salute"), 10).text(QStringLiteral("Suffix"), 10)
            .text(QStringLiteral("Dear"), 80).text(QStringLiteral("PersType"), 50)
            .text(QStringLiteral("Field1"), 255).integer(QStringLiteral("Addr_Use"));
        for (const char* block : {"H", "O", "T"}) {
            const QString b = QString::fromLatin1(block);
            clients.text(b + QStringLiteral("Address"), 255).text(b + QStringLiteral("Apt"), 255)
                .text(b + QStringLiteral("City"), 50).text(b + QStringLiteral("State"), 50)
                .text(b + QStringLiteral("Zip"), 20).text(b + QStringLiteral("Country"), 50);
        }
        for (const char* phone : {"PHome", "POffice", "PFax", "PCell", "PBeeper", "Email", "email2", "POther"})
            clients.text(QString::fromLatin1(phone), 255);
        for (int n = 1; n <= 4; ++n)
            clients.integer(QStringLiteral("Phone%1").arg(n));
        // The further phones, notes and fields that lists and reports name.
        for (const char* phone : {"PHome2", "PHome3", "POffice2", "POffice3", "POffice4", "PFax2", "PCell2", "PCar",
                                  "PCar2", "PAssist", "PCompany", "PVacation", "PTemp", "POther2"})
            clients.text(QString::fromLatin1(phone), 255);
        clients.memo(QStringLiteral("Comments")).text(QStringLiteral("Field2"), 255).text(QStringLiteral("Field3"), 255);
        // The picture: the bytes of the file the user picked, meaningful
        // only while HasImage is set. palmid names the contact in an outside
        // address book; the system only ever clears it.
        clients.boolean(QStringLiteral("HasImage")).binary(QStringLiteral("Image")).lng(QStringLiteral("palmid"));
        clients.lng(QStringLiteral("userid")).audit()
            .index({QStringLiteral("Surname"), QStringLiteral("Name"), QStringLiteral("userid"), QStringLiteral("Field1")})
            .index({QStringLiteral("Name"), QStringLiteral("userid"), QStringLiteral("Surname"), QStringLiteral("Field1")})
            .index({QStringLiteral("Field1"), QStringLiteral("Surname"), QStringLiteral("userid"), QStringLiteral("Name")})
            // The home page's growth alerts ask whether anything of an owner
            // was added since a moment, here and in files, trans, charges and
            // invoice: the index holds what they read, so they never visit the rows.
            .index({QStringLiteral("addedon"), QStringLiteral("userid")});
        const QStringList found = {QStringLiteral("userid"), QStringLiteral("id"), QStringLiteral("Surname"),
                                   QStringLiteral("Name"), QStringLiteral("Field1"), QStringLiteral("PersType")};
        for (const QString& searched : {QStringLiteral("Surname"), QStringLiteral("Name"), QStringLiteral("Field1")})
            clients.coveringSearchIndex(searched, found);
        t << clients;
    }
    // Zip-code defaults: the place of each zip or postal code. A zip may
    // stand in several rows (one zip, several towns). The address dialog
    // lists them in zip order and searches zip, city and state as typed.
    t << T(QStringLiteral("defaddrs")).text(QStringLiteral("zip"), 20).text(QStringLiteral("city"), 40)
             .text(QStringLiteral("state"), 40).text(QStringLiteral("country"), 40).audit()
             .index({QStringLiteral("zip"), QStringLiteral("id")})
             .searchIndex(QStringLiteral("zip")).searchIndex(QStringLiteral("city")).searchIndex(QStringLiteral("state"));
    // People related to a project or account (relation codes of the files'
    // kind, reltype Null), and contacts related to a contact (reltype
    // "contact", the other contact in relationid); documents attached to one.
    t << T(QStringLiteral("relpple")).lng(QStringLiteral("accid")).lng(QStringLiteral("clientid"))
             .integer(QStringLiteral("relation")).text(QStringLiteral("reltype"), 20).lng(QStringLiteral("relationid"))
             .memo(QStringLiteral("thetext"))
             .audit().index({QStringLiteral("accid")}).index({QStringLiteral("clientid")})
             .index({QStringLiteral("relationid")});
    t << T(QStringLiteral("reldocs")).lng(QStringLiteral("accid")).text(QStringLiteral("attach"), 255)
             .memo(QStringLiteral("thetext")).audit().index({QStringLiteral("accid")});
    t << T(QStringLiteral("history")).lng(QStringLiteral("client_id")).memo(QStringLiteral("theText"))
             .text(QStringLiteral("pertains"), 255).text(QStringLiteral("attach"), 255)
             .integer(QStringLiteral("Type")).date(QStringLiteral("theDay")).date(QStringLiteral("theTime"))
             .lng(QStringLiteral("duration")).lng(QStringLiteral("userid")).audit()
             .index({QStringLiteral("client_id")});
    // Requests that a document, envelope or label be printed for a contact later.
    t << T(QStringLiteral("flags")).lng(QStringLiteral("UserID")).lng(QStringLiteral("ContactID"))
             .text(QStringLiteral("Document"), 255).memo(QStringLiteral("Instructions"))
             .boolean(QStringLiteral("printeddoc")).boolean(QStringLiteral("printedenv"))
             .boolean(QStringLiteral("printedlabel")).index({QStringLiteral("UserID")});
    // Intra-office messages, one row per recipient; whofrom is the sender's name.
    t << T(QStringLiteral("message")).lng(QStringLiteral("clientid")).date(QStringLiteral("when"))
             .text(QStringLiteral("whofrom"), 50).memo(QStringLiteral("message")).lng(QStringLiteral("to"))
             .boolean(QStringLiteral("viewed")).index({QStringLiteral("to")});


    // Files (projects, accounts, billing accounts), activities, automation.
    // Projects (intype 1), investment accounts (2) and billing accounts (3).
    {
        T files(QStringLiteral("files"));
        // A project's name/number takes 60 characters; the account views type 50 at most.
        files.integer(QStringLiteral("intype")).text(QStringLiteral("accnum"), 60)
            .text(QStringLiteral("title"), 255).lng(QStringLiteral("ownerid")).integer(QStringLiteral("Type"))
            .text(QStringLiteral("subType"), 50).text(QStringLiteral("status"), 50)
            .money(QStringLiteral("balance")).lng(QStringLiteral("userid"));
        // The columns of the project, account and billing-account fields.
        files.text(QStringLiteral("Name2"), 255).date(QStringLiteral("DateOpen")).date(QStringLiteral("DateClose"))
            .memo(QStringLiteral("Notes")).text(QStringLiteral("field1"), 255).lng(QStringLiteral("investobj"))
            .lng(QStringLiteral("cash_fund"))
            .boolean(QStringLiteral("Performance")).boolean(QStringLiteral("closedcash")).boolean(QStringLiteral("ffrep"));
        for (const char* c : {"fundsbal", "market_val", "debtbal", "cashbal", "cashbal1", "cashbal2", "LongMarketVal",
                              "ShortMarketVal"})
            files.money(QString::fromLatin1(c));
        // An investment account's date of its latest market trade (moved by
        // posting) and of its last value calculation.
        files.date(QStringLiteral("last_trade")).date(QStringLiteral("ValSaveDate"));
        for (int n = 1; n <= 4; ++n)
            files.dbl(QStringLiteral("asset_class_target%1").arg(n));
        for (int n = 1; n <= 8; ++n)
            files.dbl(QStringLiteral("risk%1").arg(n));
        for (int n = 1; n <= 4; ++n)
            files.lng(QStringLiteral("index%1").arg(n));
        // A project's billing account (0: none), where its time is charged.
        files.lng(QStringLiteral("billacc"));
        // A billing account's default income allocation of new bills.
        allocation(files);
        files.audit()
            .index({QStringLiteral("intype"), QStringLiteral("accnum")})
            .index({QStringLiteral("intype"), QStringLiteral("title")})
            .index({QStringLiteral("ownerid")})
            .index({QStringLiteral("addedon"), QStringLiteral("intype"), QStringLiteral("ownerid")})
            .searchIndex(QStringLiteral("accnum")).searchIndex(QStringLiteral("title"));
        t << files;
    }
    {
        // Activities and recurring series. RCompleted lists the done days of a
        // series as ISO dates joined by ","; palmid is Null when a handheld
        // must be sent the row again.
        T reminder(QStringLiteral("reminder"));
        reminder.lng(QStringLiteral("client_id")).memo(QStringLiteral("theText"))
            .date(QStringLiteral("StartD")).date(QStringLiteral("StartT")).date(QStringLiteral("EndT"))
            .integer(QStringLiteral("Type")).integer(QStringLiteral("Priority")).integer(QStringLiteral("status"))
            .boolean(QStringLiteral("IsTask")).text(QStringLiteral("Attachment"), 255)
            .date(QStringLiteral("CompletedOn")).lng(QStringLiteral("CompletedBy")).lng(QStringLiteral("userid"))
            .lng(QStringLiteral("listid")).lng(QStringLiteral("accid"));
        for (const char* c : {"AlarmT", "AlarmT2", "AlarmT3", "AlarmT4"})
            reminder.date(QString::fromLatin1(c));
        reminder.integer(QStringLiteral("isphase")).lng(QStringLiteral("projpar")).lng(QStringLiteral("listpar"))
            .integer(QStringLiteral("duration")).lng(QStringLiteral("palmid"))
            .boolean(QStringLiteral("IsRecurring")).integer(QStringLiteral("RecurrenceType"))
            .integer(QStringLiteral("Interval")).integer(QStringLiteral("Instance"))
            .integer(QStringLiteral("DayOfMonth")).integer(QStringLiteral("MonthOfYear"))
            .integer(QStringLiteral("DayOfWeekMask")).boolean(QStringLiteral("RHasEnd"))
            .date(QStringLiteral("REndDate")).memo(QStringLiteral("RCompleted"))
            .audit()
            .index({QStringLiteral("client_id")}).index({QStringLiteral("accid")})
            .index({QStringLiteral("userid"), QStringLiteral("StartD")}).index({QStringLiteral("listid")})
            .index({QStringLiteral("projpar")}).index({QStringLiteral("listpar")});
        t << reminder;
    }
    // Automation scripts and their steps; the offsets of a step are 32-bit.
    t << T(QStringLiteral("auto")).text(QStringLiteral("Title"), 100).lng(QStringLiteral("UserID"))
             .integer(QStringLiteral("startwith")).memo(QStringLiteral("Describe")).audit()
             .index({QStringLiteral("UserID")});
    {
        T autostep(QStringLiteral("autostep"));
        autostep.lng(QStringLiteral("autoid")).integer(QStringLiteral("Steppos")).memo(QStringLiteral("InStruc"))
            .integer(QStringLiteral("activity"));
        for (int n = 1; n <= 5; ++n)
            autostep.memo(QStringLiteral("strfld%1").arg(n));
        for (int n = 1; n <= 5; ++n)
            autostep.integer(QStringLiteral("intfld%1").arg(n));
        autostep.index({QStringLiteral("autoid"), QStringLiteral("Steppos")});
        t << autostep;
    }

    // Portfolios.
    {
        // upper_secname keeps the name in capitals for the Find dialog's name search.
        T products(QStringLiteral("products"));
        products.text(QStringLiteral("symbol"), 50).text(QStringLiteral("update_symbol"), 50)
            .text(QStringLiteral("secname"), 255)
            .text(QStringLiteral("upper_secname"), 255).text(QStringLiteral("cusip"), 50)
            .integer(QStringLiteral("prod_cat_asset")).integer(QStringLiteral("prod_cat_sectype"))
            .lng(QStringLiteral("UserID"));
        // The columns of the product fields.
        products.date(QStringLiteral("expiration_date"))
            .text(QStringLiteral("secname2"), 255).text(QStringLiteral("secname3"), 255)
            .lng(QStringLiteral("suitability")).lng(QStringLiteral("ind_cat")).integer(QStringLiteral("risk_cat"))
            .price(QStringLiteral("price")).dbl(QStringLiteral("factor")).date(QStringLiteral("price_date"))
            .boolean(QStringLiteral("autoprice")).boolean(QStringLiteral("beensplit"))
            .lng(QStringLiteral("rating1")).date(QStringLiteral("rating1_date"))
            .lng(QStringLiteral("rating2")).date(QStringLiteral("rating2_date"))
            .money(QStringLiteral("dividend")).date(QStringLiteral("div_date")).integer(QStringLiteral("div_freq"))
            .memo(QStringLiteral("theText")).money(QStringLiteral("stk_current_dividend"))
            .boolean(QStringLiteral("tax_status_fed")).boolean(QStringLiteral("tax_status_state"))
            .boolean(QStringLiteral("tax_free_local"))
            .text(QStringLiteral("tax_free_state"), 50).text(QStringLiteral("tax_free_locality"), 50)
            .date(QStringLiteral("stk_ex_div_date")).dbl(QStringLiteral("stk_beta"))
            .money(QStringLiteral("stk_marketcap")).dbl(QStringLiteral("stk_p2e"))
            .date(QStringLiteral("bnd_issue_date")).money(QStringLiteral("bnd_issue_price"))
            .money(QStringLiteral("bnd_redemption_value")).boolean(QStringLiteral("bnd_prerefunded"))
            .money(QStringLiteral("bnd_call_price")).date(QStringLiteral("bnd_call_date"))
            .date(QStringLiteral("bnd_par_call_date"))
            .boolean(QStringLiteral("opt_put")).money(QStringLiteral("opt_strike_price"))
            .text(QStringLiteral("opt_underlying_secy"), 20).money(QStringLiteral("opt_stock_price"))
            .lng(QStringLiteral("opt_shares_per_contract"));
        for (const char* c : {"mut_pc_equity", "mut_pc_fixed", "mut_pc_cash", "mut_pc_direct", "mut_pc_other",
                              "mbk_averagelife"})
            products.dbl(QString::fromLatin1(c));
        products.text(QStringLiteral("mbk_poolnumber"), 50).date(QStringLiteral("mbk_issuedate"))
            .date(QStringLiteral("mbk_projectedmaturity")).text(QStringLiteral("mbk_psa_type"), 50)
            .text(QStringLiteral("mbk_collateral"), 50).audit()
            .index({QStringLiteral("symbol")}).index({QStringLiteral("upper_secname")})
            .index({QStringLiteral("cusip")})
            .searchIndex(QStringLiteral("symbol")).searchIndex(QStringLiteral("upper_secname"))
            .searchIndex(QStringLiteral("cusip"));
        t << products;
    }
    t << T(QStringLiteral("price")).lng(QStringLiteral("prod_id")).date(QStringLiteral("price_date"))
             .price(QStringLiteral("price")).dbl(QStringLiteral("factor")).audit()
             .index({QStringLiteral("price_date")})
             .index({QStringLiteral("prod_id"), QStringLiteral("price_date")})
             // Led by the one of product and date; on SQLite it also hands
             // out a product's prices by key (see keyOrderIndex).
             .keyOrderIndex(QStringLiteral("prod_id"), {QStringLiteral("prod_id")});
    t << T(QStringLiteral("split")).lng(QStringLiteral("prod_id")).date(QStringLiteral("split_date"))
             .dbl(QStringLiteral("quantfactor")).dbl(QStringLiteral("basisfactor"))
             .boolean(QStringLiteral("rounding")).integer(QStringLiteral("decimals"))
             .boolean(QStringLiteral("isnlk")).boolean(QStringLiteral("wasnlk")).audit()
             .index({QStringLiteral("split_date")})
             .index({QStringLiteral("prod_id"), QStringLiteral("split_date")})
             // Led by the one of product and date, as the prices' is.
             .keyOrderIndex(QStringLiteral("prod_id"), {QStringLiteral("prod_id")});
    {
        // Quantities keep four decimals and more (factored bonds), factors and
        // yields are ratios: all stay doubles. Prices per unit keep eight
        // decimals (a bond's price per unit of par), fees are money.
        T trans(QStringLiteral("trans"));
        trans.lng(QStringLiteral("acc_id")).lng(QStringLiteral("prod_id"))
            .integer(QStringLiteral("typeoftrans")).integer(QStringLiteral("sectype"))
            .integer(QStringLiteral("AssetType")).integer(QStringLiteral("transsubcat"))
            .integer(QStringLiteral("thecurrency")).lng(QStringLiteral("buyid"))
            .date(QStringLiteral("transdate")).date(QStringLiteral("dateentered"))
            .dbl(QStringLiteral("bsquant")).dbl(QStringLiteral("qonhand")).dbl(QStringLiteral("qathome"))
            .price(QStringLiteral("unitprice")).money(QStringLiteral("otherexp")).money(QStringLiteral("miscfees"))
            .money(QStringLiteral("secfees")).price(QStringLiteral("AllFeesPerShareAdj"))
            .price(QStringLiteral("carryprice")).date(QStringLiteral("carrydate"))
            .date(QStringLiteral("origfactordate")).date(QStringLiteral("currfactordate"))
            .dbl(QStringLiteral("origmortfactor")).dbl(QStringLiteral("currmortfactor"))
            .dbl(QStringLiteral("ytm")).dbl(QStringLiteral("ytc"))
            .boolean(QStringLiteral("SolicitedTrade")).lng(QStringLiteral("SourceDest"))
            .lng(QStringLiteral("flags")).text(QStringLiteral("risk_cat"), 1)
            .price(QStringLiteral("UnitPriceAdj")).price(QStringLiteral("CarryPriceAdj"))
            .money(QStringLiteral("noncommission")).integer(QStringLiteral("Country"))
            .integer(QStringLiteral("whereheld"))
            // A cash-fund row names the trade whose cash it carries (a fund
            // sale split over several fund lots is several rows naming one
            // trade); Null or 0 in every other row, and in the fund rows of
            // an older office that could not be told apart.
            .lng(QStringLiteral("cashofid")).audit()
            // An account's grid reads its trades newest first (this index also
            // serves lookups by account alone and by account and date); the
            // position engine reads an account's product by date and type, a
            // product's trades across accounts by date, and a lot's closes by
            // the buy they close (from the index of closes below). The trade blotter reads a period of every
            // account by date. The month-end history of an account reads, of
            // its years before the month, only the lots still holding
            // something, and its capital returns, rare among its trades: a few
            // of its rows, found without visiting the others.
            .index({QStringLiteral("acc_id"), QStringLiteral("transdate"), QStringLiteral("prod_id"), QStringLiteral("typeoftrans")})
            .index({QStringLiteral("acc_id"), QStringLiteral("prod_id"), QStringLiteral("transdate"), QStringLiteral("typeoftrans")})
            .index({QStringLiteral("prod_id"), QStringLiteral("transdate")})
            .index({QStringLiteral("transdate")})
            .index({QStringLiteral("addedon"), QStringLiteral("acc_id")})
            // The lots still holding something, with every column a lot is
            // read from: a month's read of an office's open lots takes them
            // from here in account order instead of visiting each row.
            .partialIndex(QStringLiteral("open_lot_rows"),
                          {QStringLiteral("acc_id"), QStringLiteral("transdate"), QStringLiteral("typeoftrans")},
                          QString::fromLatin1(OpenLotCondition),
                          {QStringLiteral("id"), QStringLiteral("prod_id"), QStringLiteral("transsubcat"),
                           QStringLiteral("thecurrency"), QStringLiteral("buyid"), QStringLiteral("dateentered"),
                           QStringLiteral("bsquant"), QStringLiteral("qonhand"), QStringLiteral("qathome"),
                           QStringLiteral("unitprice"), QStringLiteral("UnitPriceAdj"), QStringLiteral("AllFeesPerShareAdj"),
                           QStringLiteral("otherexp"), QStringLiteral("miscfees"), QStringLiteral("secfees"),
                           QStringLiteral("carryprice"), QStringLiteral("CarryPriceAdj"), QStringLiteral("carrydate"),
                           QStringLiteral("origfactordate"), QStringLiteral("currfactordate"),
                           QStringLiteral("origmortfactor"), QStringLiteral("currmortfactor"), QStringLiteral("ytm"),
                           QStringLiteral("ytc"), QStringLiteral("flags")})
            .partialIndex(QStringLiteral("capital_returns"), {QStringLiteral("acc_id"), QStringLiteral("transdate")},
                          QString::fromLatin1(CapitalReturnCondition))
            // The closes of those lots before the month count only for what
            // they took of each lot: this index holds all that, so they are
            // read from it alone, without a visit to each row. Every read of a
            // lot's closes states its condition and takes them from here: an
            // index of buyid over every row, most of them naming no lot, would
            // cost each trade a posting writes one entry more.
            .partialIndex(QStringLiteral("closes"),
                          {QStringLiteral("buyid"), QStringLiteral("acc_id"), QStringLiteral("transdate"),
                           QStringLiteral("typeoftrans"), QStringLiteral("prod_id"), QStringLiteral("bsquant"),
                           QStringLiteral("unitprice"), QStringLiteral("flags"), QStringLiteral("id")},
                          QString::fromLatin1(CloseCondition))
            .partialIndex(QStringLiteral("fund_rows"), {QStringLiteral("cashofid")}, QString::fromLatin1(FundRowCondition))
            // The set's indexes of account, product, and account and date,
            // led by those above: on SQLite they also hand out the trades of
            // an account by day and key (the lot recomputation, the links
            // of fund rows, the flows of a period), of an account or a
            // product by key, without a sort. A posting that rewrites
            // thousands of lots keeps them up for each on either engine.
            .keyOrderIndex(QStringLiteral("accidx"), {QStringLiteral("acc_id")})
            .keyOrderIndex(QStringLiteral("prodidx"), {QStringLiteral("prod_id")})
            .keyOrderIndex(QStringLiteral("acct_date_idx"), {QStringLiteral("acc_id"), QStringLiteral("transdate")});
        t << trans;
    }
    {
        // Month-end values: bal_type 0 is the whole account, 1 to 5 its asset classes.
        T balance(QStringLiteral("balance"));
        balance.lng(QStringLiteral("accid")).date(QStringLiteral("end_date")).integer(QStringLiteral("bal_type"));
        for (const char* c : {"cash_balance", "market_val", "Contributions", "Withdrawals", "Fees", "interest_paid",
                              "dividends_paid", "accrued_int", "accrued_div", "capital_gains", "capital_returns",
                              "cap_base_correction"})
            balance.money(QString::fromLatin1(c));
        // Not written by anything yet; listed by the history grid and reports.
        balance.money(QStringLiteral("monthly_interest")).money(QStringLiteral("monthly_dividend"));
        // The account's target percentages of Equity, Fixed, Cash and Direct when the month was saved.
        for (int n = 1; n <= 4; ++n)
            balance.dbl(QStringLiteral("asset_class_target%1").arg(n));
        // One row per account, month end and type: the save replaces the row it
        // finds. An office that already holds two rows of one key gets the
        // index without the promise (see upgradeOfficeSchema).
        // The indexes of the account, and of account and month end, are led
        // by that one; on SQLite they also hand out an account's rows, and
        // those of a month end, by key (see keyOrderIndex).
        balance.audit()
            .index({QStringLiteral("accid"), QStringLiteral("end_date"), QStringLiteral("bal_type")}, true)
            .keyOrderIndex(QStringLiteral("accid"), {QStringLiteral("accid")})
            .keyOrderIndex(QStringLiteral("accid_end_date"), {QStringLiteral("accid"), QStringLiteral("end_date")});
        t << balance;
    }
    // Model portfolios: one row per target of a user's model of an investment
    // objective (modeltag, the objective's code as text). Field is the item's
    // key at level FieldType: an asset class name, a product type or sector
    // code, a product id.
    t << T(QStringLiteral("modeling")).lng(QStringLiteral("userid")).text(QStringLiteral("modeltag"), 50)
             .text(QStringLiteral("Field"), 255).integer(QStringLiteral("FieldType")).dbl(QStringLiteral("Value"))
             .index({QStringLiteral("userid"), QStringLiteral("modeltag")});

    // Billing. Amounts, rates, fee bounds and balances are money; percentages
    // (18 means 18 %) are kept exact to four decimals in the same stored form.
    // Every row names its billing account (a files row of intype 3) in accid.
    {
        // Time, products and services, expenses and portfolio fees of an
        // account; iid is the invoice that billed them (0: not yet), which the
        // Find dialog's "With WIP" filter reads. Quantity is hours or units
        // (a base amount for a contingency) and stays as stored before.
        T charges(QStringLiteral("charges"));
        charges.lng(QStringLiteral("accid")).lng(QStringLiteral("iid"))
            .integer(QStringLiteral("Type")).date(QStringLiteral("date")).text(QStringLiteral("code"), 50)
            .lng(QStringLiteral("userid")).dbl(QStringLiteral("quantity")).money(QStringLiteral("cost"))
            .money(QStringLiteral("total")).integer(QStringLiteral("billable")).memo(QStringLiteral("descrip"))
            .integer(QStringLiteral("ctype")).date(QStringLiteral("StartT")).date(QStringLiteral("EndT"))
            .audit()
            .index({QStringLiteral("accid"), QStringLiteral("iid")})
            .index({QStringLiteral("userid"), QStringLiteral("date")})
            .index({QStringLiteral("addedon"), QStringLiteral("userid"), QStringLiteral("billable"), QStringLiteral("total")});
        t << charges;
    }
    {
        // Bills and the other transactions of the receivable; Total is always
        // positive and the type gives its sign. Tiein: the funds row a payment
        // from the retainer mirrors.
        T invoice(QStringLiteral("invoice"));
        invoice.text(QStringLiteral("INumber"), 50).integer(QStringLiteral("type"))
            .lng(QStringLiteral("accid")).date(QStringLiteral("date")).money(QStringLiteral("Total"));
        for (const char* c : {"services", "expenses", "interest"})
            invoice.money(QString::fromLatin1(c));
        invoice.percent(QStringLiteral("SalesTax")).percent(QStringLiteral("servTax"));
        for (const char* c : {"taxsales", "taxserv", "servtaxamt", "exptaxamt", "prevbal", "balatinv"})
            invoice.money(QString::fromLatin1(c));
        invoice.date(QStringLiteral("dueDate")).text(QStringLiteral("Pertains"), 255)
            .lng(QStringLiteral("UserID")).text(QStringLiteral("theText"), 255).text(QStringLiteral("howpaid"), 50)
            .lng(QStringLiteral("Tiein")).boolean(QStringLiteral("mailed"));
        allocation(invoice);
        invoice.audit()
            .index({QStringLiteral("accid"), QStringLiteral("type"), QStringLiteral("date")})
            .index({QStringLiteral("Tiein")})
            // The save of a new Invoice looks its number up among the office's bills.
            .index({QStringLiteral("INumber")})
            .index({QStringLiteral("addedon"), QStringLiteral("type"), QStringLiteral("UserID")});
        t << invoice;
    }
    // A payment applied to an invoice: one row per payment and bill paid.
    t << T(QStringLiteral("disburse")).lng(QStringLiteral("paymentid")).lng(QStringLiteral("invoiceid"))
             .date(QStringLiteral("datepaid")).money(QStringLiteral("servpaid")).money(QStringLiteral("exppaid"))
             .money(QStringLiteral("intpaid")).audit()
             .index({QStringLiteral("paymentid")}).index({QStringLiteral("invoiceid")});
    // The retainer ledger; tiein: the invoice row a payment to the receivable
    // mirrors, 0 for none.
    t << T(QStringLiteral("funds")).lng(QStringLiteral("accid")).date(QStringLiteral("theDate"))
             .integer(QStringLiteral("type")).text(QStringLiteral("theText"), 255).money(QStringLiteral("amount"))
             .lng(QStringLiteral("tiein")).audit()
             .index({QStringLiteral("accid")}).index({QStringLiteral("tiein")});
    // Billing codes; UserID and AccId 0 mean any employee and any account.
    // Rate is an amount, or the percentage of a contingency code.
    t << T(QStringLiteral("billcode")).integer(QStringLiteral("Type")).text(QStringLiteral("Code"), 50)
             .money(QStringLiteral("Rate")).integer(QStringLiteral("ctype")).memo(QStringLiteral("Descrpn"))
             .integer(QStringLiteral("BILLABLE")).lng(QStringLiteral("UserID")).lng(QStringLiteral("AccId"))
             .audit().index({QStringLiteral("Type"), QStringLiteral("Code")});
    {
        // The billing arrangement: the default row (accid 0) and one row per
        // account with its own. range1 to range6 bound the portfolio-fee tiers.
        T setup(QStringLiteral("billsetup"));
        setup.lng(QStringLiteral("accid")).boolean(QStringLiteral("itemize")).integer(QStringLiteral("billcode"))
            .text(QStringLiteral("descrip"), 50).integer(QStringLiteral("times"))
            .percent(QStringLiteral("SalesTax")).percent(QStringLiteral("servTax")).integer(QStringLiteral("due"))
            .boolean(QStringLiteral("latefees")).percent(QStringLiteral("Apr")).integer(QStringLiteral("grace"))
            .boolean(QStringLiteral("compound"));
        for (int n = 1; n <= 6; ++n)
            setup.money(QStringLiteral("range%1").arg(n));
        for (int n = 1; n <= 7; ++n)
            setup.percent(QStringLiteral("percent%1").arg(n));
        setup.percent(QStringLiteral("discount")).integer(QStringLiteral("Cycle")).boolean(QStringLiteral("household"))
            .audit().index({QStringLiteral("accid")});
        t << setup;
    }
    {
        // Targets of a billing account (type 0, parentid the account) or an
        // employee (type 1, parentid the user): total, billable, non-billable
        // and billed, over all charges, products and services, and expenses.
        T budgets(QStringLiteral("budgets"));
        budgets.lng(QStringLiteral("parentid")).integer(QStringLiteral("type"))
            .date(QStringLiteral("Start")).date(QStringLiteral("End"));
        for (const char* c : {"tottot", "bbletot", "nbtot", "bldtot", "totserv", "bbleserv", "nbserv", "bldserv",
                              "totexp", "bbleexp", "nbexp", "bldexp"})
            budgets.money(QString::fromLatin1(c));
        budgets.audit().index({QStringLiteral("parentid")});
        t << budgets;
    }

    // Lists, reports, library, feeds.
    // Marketing lists: the list, its members (each record once per list) and
    // its output columns and holdings conditions.
    t << T(QStringLiteral("lists")).text(QStringLiteral("ListName"), 255).integer(QStringLiteral("ListType"))
             .lng(QStringLiteral("UserID")).lng(QStringLiteral("Total")).integer(QStringLiteral("numtabls"))
             .memo(QStringLiteral("sql")).date(QStringLiteral("lastmail")).date(QStringLiteral("lastemail"))
             .date(QStringLiteral("lastcall")).audit()
             .index({QStringLiteral("UserID")});
    t << T(QStringLiteral("listmmbr")).lng(QStringLiteral("ListID")).lng(QStringLiteral("LstMemID"))
             .integer(QStringLiteral("Status"))
             .index({QStringLiteral("ListID"), QStringLiteral("LstMemID")}, true).index({QStringLiteral("LstMemID")});
    t << T(QStringLiteral("listflds")).lng(QStringLiteral("ListId")).integer(QStringLiteral("lstfdtyp"))
             .integer(QStringLiteral("idx")).text(QStringLiteral("TablName"), 50).text(QStringLiteral("FldName"), 100)
             .integer(QStringLiteral("SubType")).text(QStringLiteral("flddesc"), 255).integer(QStringLiteral("fldtype"))
             .text(QStringLiteral("opsym"), 50).lng(QStringLiteral("Value")).text(QStringLiteral("Binding"), 50)
             .date(QStringLiteral("StartDate")).date(QStringLiteral("EndDate"))
             .index({QStringLiteral("ListId")});
    // Report definitions: one header row per report and one row per section
    // (ctltype 3), sort level (ctltype 8) and placed control. The rows reuse
    // columns by kind: a section keeps CanShrink in BOLD and KeepTogether in
    // Underline; a sort level its level in Alignment, field type in SectionID
    // and direction in Borders; a chart its chart type in Alignment, ThreeD in
    // BOLD, legend in Italics, titles in Borders, grids in Underline and
    // Strikethrough, label field in text (followed, for a chart of several
    // series, by a line with the first series' name and a line "data: name"
    // a further series), companion section in TopBorderstyle, divisor in
    // BottomBorderstyle (0 or Null: 1) and description in FontName. Lengths are whole twips, margins inches,
    // colours RGB with red in the low byte. The font texts are
    // "name,size,stylebits,colour". reportsdef and rptcntlsdef hold the
    // factory copies in the same shape.
    const auto reportHeaders = [](const QString& name) {
        return T(name).text(QStringLiteral("Name"), 255).text(QStringLiteral("Description"), 255)
            .memo(QStringLiteral("Comments")).text(QStringLiteral("Author"), 255).lng(QStringLiteral("UserID"))
            .integer(QStringLiteral("NumSections")).integer(QStringLiteral("RptType")).lng(QStringLiteral("RptGroup"))
            .dbl(QStringLiteral("TopMargin")).dbl(QStringLiteral("BottomMargin")).dbl(QStringLiteral("LeftMargin"))
            .dbl(QStringLiteral("RightMargin")).integer(QStringLiteral("PageOrientation"))
            .integer(QStringLiteral("PaperSize")).integer(QStringLiteral("PortfolioParams"))
            .text(QStringLiteral("WhatIfFont"), 255).text(QStringLiteral("CurrentPriceFont"), 255)
            .text(QStringLiteral("NonStreetFont"), 255).audit()
            .index({QStringLiteral("RptGroup")}).index({QStringLiteral("UserID")});
    };
    const auto reportRows = [](const QString& name) {
        return T(name, QStringLiteral("ctlid")).lng(QStringLiteral("RptID")).integer(QStringLiteral("ctltype"))
            .text(QStringLiteral("Name"), 255).memo(QStringLiteral("text")).text(QStringLiteral("Data"), 255)
            .lng(QStringLiteral("Width")).lng(QStringLiteral("Height")).lng(QStringLiteral("Top"))
            .lng(QStringLiteral("Left")).integer(QStringLiteral("SectionID")).lng(QStringLiteral("BackColor"))
            .lng(QStringLiteral("BorderColor")).lng(QStringLiteral("FontColor")).text(QStringLiteral("FontName"), 255)
            .dbl(QStringLiteral("FontSize")).boolean(QStringLiteral("BOLD")).boolean(QStringLiteral("Italics"))
            .boolean(QStringLiteral("Underline")).boolean(QStringLiteral("Strikethrough"))
            .integer(QStringLiteral("Alignment")).boolean(QStringLiteral("Borders")).boolean(QStringLiteral("Shadow"))
            .integer(QStringLiteral("TopBorderstyle")).integer(QStringLiteral("BottomBorderstyle"))
            .integer(QStringLiteral("LeftBorderstyle")).integer(QStringLiteral("RightBorderstyle")).audit()
            .index({QStringLiteral("RptID")});
    };
    t << reportHeaders(QStringLiteral("reports"));
    t << reportRows(QStringLiteral("rptcntls"));
    t << reportHeaders(QStringLiteral("reportsdef"));
    t << reportRows(QStringLiteral("rptcntlsdef"));
    t << T(QStringLiteral("reflib")).lng(QStringLiteral("userid")).text(QStringLiteral("title"), 255)
             .text(QStringLiteral("doctitle"), 255).memo(QStringLiteral("script"))
             .lng(QStringLiteral("CheckedOutBy")).memo(QStringLiteral("CheckedOutPath"))
             .date(QStringLiteral("CheckedOutOn")).text(QStringLiteral("CheckedOutComputerName"), 255).audit()
             .lng(QStringLiteral("ParentID")).boolean(QStringLiteral("IsBook")).lng(QStringLiteral("FileID"))
             .lng(QStringLiteral("DocID")).index({QStringLiteral("FileID")}).index({QStringLiteral("ParentID")});
    t << T(QStringLiteral("RefDocuments")).addedOnBy().binary(QStringLiteral("document"));
    t << T(QStringLiteral("DocumentHistory")).lng(QStringLiteral("DocId")).lng(QStringLiteral("userid"))
             .text(QStringLiteral("action"), 255).date(QStringLiteral("when"))
             .text(QStringLiteral("ComputerName"), 255).memo(QStringLiteral("path"))
             .memo(QStringLiteral("comment")).index({QStringLiteral("DocId")});
    t << T(QStringLiteral("DocumentPermissions")).lng(QStringLiteral("DocID")).lng(QStringLiteral("userid"))
             .lng(QStringLiteral("Permissions")).index({QStringLiteral("DocID")});
    // One news-feed subscription of one user; readers list them by title.
    t << T(QStringLiteral("RSSFeeds")).text(QStringLiteral("Title"), 255).text(QStringLiteral("URL"), 255)
             .integer(QStringLiteral("NumberToShow")).lng(QStringLiteral("userid")).integer(QStringLiteral("theOrder"))
             .index({QStringLiteral("userid")});
    t << T(QStringLiteral("watch_branch")).lng(QStringLiteral("branchid"));
    return t;
}

} // namespace

const Schema& Schema::office()
{
    static const Schema schema([] {
        QList<TableDef> tables = officeTables();
        addIndexSet(tables);
        return tables;
    }());
    return schema;
}

} // namespace tavrell
