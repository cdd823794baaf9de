// A letter merged for 5,000 contacts into one DOCX (reading the contacts
// through the visibility in one ordered query, filling the template, the
// package written owner-only, one history row per contact in one bulk
// insert) should take under 5 s on both engines. Yardsticks in the same run:
// the read of the same columns alone, and the merge without the history.
// The marks of a flagged label merge for the same contacts (each contact's
// flag marked printed, its instructions added to the contact's history
// row, in one transaction) should take PostgreSQL no more than twice what
// SQLite takes; yardstick: the same marks written by two set-wise
// statements.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"

#include "communication/DefaultTemplates.h"
#include "communication/DocumentMerge.h"
#include "communication/FlaggedMailings.h"
#include "foundation/ChangeStamps.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::communication;

namespace {

constexpr int Contacts = 5000;

struct MergeFixture {
    QTemporaryDir dir;
    DBase db;
    OfficeDictionary dictionary;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<MergeEnvironment> env;
    QList<qint32> ids;
    bool ready = false;
    QString problem;

    explicit MergeFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        db.setCurrentUserId(1);
        OfficeData().addContacts(db, Contacts);
        db.readRows(QStringLiteral("SELECT id FROM clients ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                ids << q.value(0).toInt();
        });
        stamps = std::make_unique<ChangeStamps>(db);
        env = std::make_unique<MergeEnvironment>(MergeEnvironment{
            db, *stamps, dictionary.dd, Visibility::everyone(), 1, [](Right) { return true; }, {},
            MergeFolder::create(dir.filePath(QStringLiteral("merges")))});
    }
    ~MergeFixture()
    {
        if (ready && db.engine() == Engine::PostgreSQL)
            OfficeData::dropOffice(db);
    }
};

void merge(benchmark::State& state, bool history)
{
    MergeFixture* f = preparedOffice<MergeFixture>(state);
    if (!f)
        return;
    const QByteArray letter = defaultTemplate(MergeLayout::Document, TemplateFormat::Docx);
    MergeSource source;
    source.ids = f->ids;
    for (auto _ : state) {
        TemplateMerge templ = TemplateMerge::fromContent(TemplateFormat::Docx, letter);
        const MergeOutcome outcome = MergeTemplate(*f->env, templ, QStringLiteral("Letter"), MergeLayout::Document, source, history);
        state.PauseTiming();
        state.counters["records"] = double(outcome.records);
        state.counters["MB"] = double(QFile(outcome.path).size()) / 1e6;
        QFile::remove(outcome.path);
        state.ResumeTiming();
    }
}

void BM_LetterFor5000Contacts(benchmark::State& state)
{
    merge(state, true);
}
BENCHMARK(BM_LetterFor5000Contacts)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LetterWithoutHistory(benchmark::State& state)
{
    merge(state, false);
}
BENCHMARK(BM_LetterWithoutHistory)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond)->Iterations(3);

// Yardstick: the merge's own read of the letter's columns, stepped through.
void BM_ReadTheLettersColumns(benchmark::State& state)
{
    MergeFixture* f = preparedOffice<MergeFixture>(state);
    if (!f)
        return;
    stepQueryRows(state, f->db,
                  QStringLiteral("SELECT clients.id, clients.Name, clients.HAddress, clients.HApt, clients.HCity, "
                                 "clients.HState, clients.HZip, clients.dear FROM clients ORDER BY clients.Name, clients.id"),
                  {});
}
BENCHMARK(BM_ReadTheLettersColumns)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

// The flags of every contact and the rows a label merge wrote for them,
// made once for the office; each run starts from them unmarked.
struct FlaggedLabels {
    QList<FlagRow> flags;
    QList<int> rows;
};

constexpr int LabelRowType = 99;

const FlaggedLabels& flaggedLabels(MergeFixture& f)
{
    static std::map<MergeFixture*, FlaggedLabels> made;
    auto [it, fresh] = made.try_emplace(&f);
    if (!fresh)
        return it->second;
    QList<QVariantList> flags;
    QList<QVariantList> rows;
    for (qint32 id : f.ids) {
        flags.append({1, id, QString(), QStringLiteral("Hand it over"), false, false, false});
        rows.append({id, LabelRowType, QStringLiteral("Label")});
    }
    DBase::Transaction tx(f.db);
    f.db.bulkInsert(QStringLiteral("flags"),
                    {QStringLiteral("UserID"), QStringLiteral("ContactID"), QStringLiteral("Document"),
                     QStringLiteral("Instructions"), QStringLiteral("printeddoc"), QStringLiteral("printedenv"),
                     QStringLiteral("printedlabel")},
                    flags);
    f.db.bulkInsert(QStringLiteral("history"), {QStringLiteral("client_id"), QStringLiteral("Type"), QStringLiteral("theText")},
                    rows);
    tx.commit();
    f.db.readRows(QStringLiteral("SELECT id, ContactID FROM flags WHERE UserID = 1 ORDER BY id"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            FlagRow flag;
            flag.id = q.value(0).toInt();
            flag.contactId = q.value(1).toInt();
            flag.instructions = QStringLiteral("Hand it over");
            it->second.flags << flag;
        }
    });
    f.db.readRows(QStringLiteral("SELECT id FROM history WHERE Type = ? ORDER BY id"), {LabelRowType}, [&](QSqlQuery& q) {
        while (q.next())
            it->second.rows << q.value(0).toInt();
    });
    return it->second;
}

void unmarkLabels(MergeFixture& f)
{
    DBase::Transaction tx(f.db);
    f.db.Execute(QStringLiteral("UPDATE flags SET printedlabel = ?"), {false});
    f.db.Execute(QStringLiteral("UPDATE history SET theText = ? WHERE Type = ?"), {QStringLiteral("Label"), LabelRowType});
    tx.commit();
}

void BM_MarkTheFlagsOf5000ContactsPrinted(benchmark::State& state)
{
    MergeFixture* f = preparedOffice<MergeFixture>(state);
    if (!f)
        return;
    const FlaggedLabels& labels = flaggedLabels(*f);
    for (auto _ : state) {
        state.PauseTiming();
        unmarkLabels(*f);
        const qint64 trips = f->db.roundTrips();
        state.ResumeTiming();
        RecordFlagsPrinted(f->db, *f->stamps, labels.flags, FlagPrint::Label, labels.rows);
        state.counters["roundTrips"] = double(f->db.roundTrips() - trips);
    }
    state.counters["flags"] = double(labels.flags.size());
}
BENCHMARK(BM_MarkTheFlagsOf5000ContactsPrinted)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond)->Iterations(5);

// Yardstick: the same marks and texts in two statements.
void BM_YardstickMarkEveryFlagSetWise(benchmark::State& state)
{
    MergeFixture* f = preparedOffice<MergeFixture>(state);
    if (!f)
        return;
    flaggedLabels(*f);
    for (auto _ : state) {
        state.PauseTiming();
        unmarkLabels(*f);
        state.ResumeTiming();
        DBase::Transaction tx(f->db);
        f->db.Execute(QStringLiteral("UPDATE flags SET printedlabel = ? WHERE UserID = 1"), {true});
        f->db.Execute(QStringLiteral("UPDATE history SET theText = theText || ? WHERE Type = ?"),
                      {QStringLiteral(", Instructions: Hand it over"), LabelRowType});
        tx.commit();
    }
}
BENCHMARK(BM_YardstickMarkEveryFlagSetWise)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, MergeFixture>(argc, argv);
}
