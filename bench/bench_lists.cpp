// Marketing lists on an office of 50,000 contacts with their user fields:
// building and running a list of three conditions takes well under half a
// second, storing 50,000 members under one second, and merging two lists
// of 50,000 members that share half of them under one second.
#include "OfficeData.h"

#include "catalog/DataDictionary.h"
#include "catalog/ListMerge.h"
#include "catalog/ListStore.h"
#include "foundation/RecSet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;

namespace {

constexpr int Contacts = 50000;

struct Choices : ChoiceListSource {
    ValueList GetChoiceArrays(const QString& tag) const override
    {
        ValueList v{{QStringLiteral("Unspecified")}, {0}};
        if (tag == QLatin1String("persontypes")) {
            v.texts << QStringLiteral("Client") << QStringLiteral("Prospect") << QStringLiteral("Vendor") << QStringLiteral("Other");
            v.ids << 1 << 2 << 3 << 4;
        }
        return v;
    }
};

struct UserFields : UserFieldSource {
    QList<UserFieldDefinition> contact{{QStringLiteral("udf1"), QStringLiteral("Birthday"), ftDate},
                                       {QStringLiteral("udf2"), QStringLiteral("Hobby"), ftSingleChoice},
                                       {QStringLiteral("udf3"), QStringLiteral("Metals"), ftMultipleChoice},
                                       {QStringLiteral("udf4"), QStringLiteral("Nickname"), ftText}};
    int GetNumUDFs(const QString& table, qint32) const override { return table == QLatin1String("clntudf") ? 4 : 0; }
    bool FillUDF(const QString& table, qint32, int row, UserFieldDefinition& d) const override
    {
        if (table != QLatin1String("clntudf") || row < 1 || row > 4)
            return false;
        d = contact.at(row - 1);
        return true;
    }
};

/// One office for the whole program: 50,000 contacts and two lists of
/// 50,000 members that share 25,000.
struct Office {
    QTemporaryDir dir;
    DBase db;
    Choices choices;
    UserFields userFields;
    DataDictionary dd;
    qint32 listA = 0, listB = 0;

    Office()
    {
        bench::OfficeData::createOffice(db, dir.filePath(QStringLiteral("lists.db")));
        db.setCurrentUserId(1);
        bench::OfficeData().addContacts(db, Contacts);
        DictionarySources s;
        s.currentUserId = 1;
        for (int u = 1; u <= 5; ++u)
            s.visibleUsers.append({QStringLiteral("User %1").arg(u), u, 0});
        s.choices = &choices;
        s.userFields = &userFields;
        s.projectsTerm = QStringLiteral("Projects");
        s.projectTerm = QStringLiteral("Project");
        s.financialTerm = QStringLiteral("Financial");
        s.classTerm = QStringLiteral("Class");
        s.activityTypeNames = {"Travel", "Phone", "Mail", "E-Mail", "Fax", "Appointment", "Meeting", "Task", "Other"};
        s.activityImages = std::make_shared<const ImageList>(9, QImage(16, 16, QImage::Format_ARGB32));
        s.assetClassNames = {"Equity", "Fixed", "Cash", "Direct", "Other"};
        for (int code = 0; code <= 46; ++code)
            s.transTypeNames.append(QStringLiteral("Type %1").arg(code));
        dd.BuildFieldMaps(s);

        listA = addList(QStringLiteral("A"), 1, Contacts);
        listB = addList(QStringLiteral("B"), Contacts / 2 + 1, Contacts / 2 + Contacts);
        // B's second half are ids past the contacts: members of other kinds
        // are just ids to a merge.
    }

    qint32 addList(const QString& name, int from, int to)
    {
        const qint32 id = qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, 0, 1, 0, 0)"), {name}));
        DBase::Transaction t(db);
        db.Execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT ? UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                  "INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, x, x % 8 FROM n"),
                   {from, to, id});
        t.commit();
        return id;
    }

    ListDefinition threeConditions()
    {
        auto field = [this](const char* alias, const char* name) {
            return dd.GetFieldMap(QString::fromLatin1(alias))->GetField(QString::fromLatin1(name));
        };
        ListDefinition def;
        def.tableFlags = 0x61;
        def.conditions = {{field("clients", "PersType"), QStringLiteral("LIKE"), {}, QStringLiteral("Client")},
                          {field("clntudf", "udf2"), QStringLiteral("LIKE"), QStringLiteral("Or"), QStringLiteral("Golf")},
                          {field("clients", "Field1"), QStringLiteral("FULL"), QStringLiteral("And")}};
        def.outputFields.AddField(QStringLiteral("Surname"), QStringLiteral("Last Name"), ftText, {.table = QStringLiteral("clients")});
        def.outputFields.AddField(QStringLiteral("udf4"), QStringLiteral("Nickname"), ftText, {.table = QStringLiteral("clntudf")});
        def.sort[0] = {QStringLiteral("Surname"), QStringLiteral("clients"), false};
        return def;
    }
};

Office& office()
{
    static Office o;
    return o;
}

const ListViewer kViewer{{1, 2, 3, 4, 5}, false};

void BM_BuildAndRunThreeConditions(benchmark::State& state)
{
    Office& o = office();
    ListStore store(o.db, o.dd, kViewer);
    int count = 0;
    for (auto _ : state) {
        ListDefinition def = o.threeConditions();
        const ListRun run = store.RunListQuery(def);
        auto rows = o.db.OpenRecordset(run.query.sql, run.query.params);
        rows->MoveLast();
        count = rows->RecordCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}
BENCHMARK(BM_BuildAndRunThreeConditions)->Unit(benchmark::kMillisecond);

void BM_StoreFiftyThousandMembers(benchmark::State& state)
{
    Office& o = office();
    ListStore store(o.db, o.dd, kViewer);
    ListDefinition def;
    def.tableFlags = 0x61;
    def.conditions = {{o.dd.ContactFieldMap().GetField(QStringLiteral("id")), QStringLiteral(">"), {}, 0}};
    const ListRun run = store.RunListQuery(def);
    const qint32 list = o.addList(QStringLiteral("Store"), 0, -1);
    int stored = 0;
    for (auto _ : state)
        stored = store.StoreListMembers(list, run.query, true);
    state.counters["members"] = stored;
}
BENCHMARK(BM_StoreFiftyThousandMembers)->Unit(benchmark::kMillisecond);

void BM_MergeTwoListsHalfOverlap(benchmark::State& state)
{
    Office& o = office();
    ListMerge merge(o.db, o.dd);
    int total = 0;
    for (auto _ : state) {
        const qint32 id = merge.MergeLists(o.listA, o.listB, QStringLiteral("Merged"));
        state.PauseTiming();
        total = o.db.scalar(QStringLiteral("SELECT Total FROM lists WHERE id = ?"), {id}).toInt();
        o.db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ?"), {id});
        o.db.Execute(QStringLiteral("DELETE FROM listflds WHERE ListId = ?"), {id});
        o.db.Execute(QStringLiteral("DELETE FROM lists WHERE id = ?"), {id});
        state.ResumeTiming();
    }
    state.counters["members"] = total;
}
BENCHMARK(BM_MergeTwoListsHalfOverlap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
