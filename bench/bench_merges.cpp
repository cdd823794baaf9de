// A letter merged for 5,000 contacts into one DOCX (reading the contacts
// through the visibility in one ordered query, filling the template, the
// package written owner-only, one history row per contact in one bulk
// insert) should take under 5 s on both engines. Yardsticks in the same run:
// the read of the same columns alone, and the merge without the history.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"

#include "communication/DefaultTemplates.h"
#include "communication/DocumentMerge.h"
#include "foundation/ChangeStamps.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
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

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, MergeFixture>(argc, argv);
}
