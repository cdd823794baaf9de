// Report definitions of 1,000 controls: a save (header, sections, sort levels
// and every control replaced in one transaction) and a full read
// (StartLoad, then GetControl of every control) each stay well under 100 ms,
// in an office whose report tables hold 200 other reports of 60 rows.
// Yardsticks in the same run: the rows read by one plain query, and the
// same rows written the naive way, one prepared insert per row.
// With TAVRELL_TEST_PG set ("host port user database") every benchmark also
// runs on PostgreSQL, in a schema of its own that is dropped at the end.
#include "BenchMain.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDef.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Measures saving and loading one report of 1,000 controls, next to a plain query and row-by-row
// inserts on the same table. Each benchmark first calls skipWithoutEngine, then office(), which
// builds that engine's database on first use and keeps it for the later benchmarks.
// generateControls and fillDefinition supply the content, both for the report under test and for
// the 200 others that fill the tables. The benchmarks share the office's database, definition and
// control list, so whatever one of them writes is still there for the next.
constexpr int Controls = 1000;
constexpr int OtherReports = 200;

// The generator is seeded, so the same count and seed give the same list on every run and on both
// engines. The values depend on the order of the rng calls: a call added or moved changes
// everything drawn after it.
QList<ReportControl> generateControls(int count, quint32 seed)
{
    static const ReportControlKind kinds[] = {ReportControlKind::Label, ReportControlKind::DataField,
                                              ReportControlKind::DataField, ReportControlKind::DataField,
                                              ReportControlKind::Summary, ReportControlKind::ReportField,
                                              ReportControlKind::Line, ReportControlKind::MathResult,
                                              ReportControlKind::Picture, ReportControlKind::Chart};
    QRandomGenerator rng(seed);
    QList<ReportControl> controls;
    controls.reserve(count);
    for (int i = 0; i < count; ++i) {
        ReportControl c;
        // DataField stands three times among the ten kinds, so about 30 percent of the controls
        // are data fields and about 10 percent each of the others.
        c.ControlType = kinds[rng.bounded(10)];
        c.Name = QStringLiteral("Field%1").arg(i);
        c.Width = 200 + int(rng.bounded(3000));
        c.Height = 240;
        c.RelTop = int(rng.bounded(1440));
        c.RelLeft = int(rng.bounded(15840));
        // Gives 0 to 6, as many values as fillDefinition adds sections.
        c.ContainerIndex = int(rng.bounded(7));
        c.FontName = QStringLiteral("Arial");
        c.FontSize = 8 + int(rng.bounded(4));
        c.BOLD = rng.bounded(2);
        c.Data = QStringLiteral("clients.Field%1").arg(rng.bounded(200));
        c.DataDesc = QStringLiteral("Description of field %1").arg(i);
        c.ChartGroup = QStringLiteral("clients.Surname");
        controls.append(c);
    }
    return controls;
}

void fillDefinition(ReportDef& def, const QString& name)
{
    def.setName(name);
    def.setReportGroup(ReportGroupKind::Portfolio);
    def.setReportType(ReportKind{3});
    static const char* const names[] = {"ReportHeader", "PageHeader", "GroupHeader1", "Detail", "GroupFooter1",
                                        "ReportFooter", "PageFooter"};
    for (int i = 0; i < 7; ++i) {
        ReportSection s;
        s.Name = QString::fromLatin1(names[i]);
        // Index 2 is GroupHeader1. It alone names a field, the same clients.Surname that the sort
        // level below uses; the others get plain text, so index 3 holds "Section 4".
        s.Data = i == 2 ? QStringLiteral("clients.Surname") : QStringLiteral("Section %1").arg(i + 1);
        s.DataDesc = i == 2 ? QStringLiteral("Last Name") : QString();
        s.Height = 360;
        int at = -1;
        def.AddSection(s, at);
    }
    def.SortFields = {{.SortField = QStringLiteral("clients.Surname"), .SortDirection = true}};
}

/// One office per engine, with the report under test saved once.
struct Office {
    QTemporaryDir dir;
    DBase db;
    QString pgSchema;
    ConnectionSettings settings;
    std::unique_ptr<ReportDef> def;
    QList<ReportControl> controls = generateControls(Controls, 20261216);

    explicit Office(Engine engine)
    {
        if (engine == Engine::SQLite) {
            settings = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("reports.db")));
        } else {
            // Split by position, with repeated spaces ignored: "db1 5432 ann test" gives host db1,
            // port 5432, user ann and database test. The user comes before the database.
            const QStringList pg = qEnvironmentVariable("TAVRELL_TEST_PG").split(u' ', Qt::SkipEmptyParts);
            settings.engine = Engine::PostgreSQL;
            settings.host = pg.value(0);
            settings.port = pg.value(1).toInt();
            settings.user = pg.value(2);
            settings.database = pg.value(3);
            // The random suffix keeps runs on one server apart. It is lower-case hex, so 255 would
            // give bench_reports_ff, and PostgreSQL's folding of unquoted names in the CREATE and
            // DROP statements leaves it unchanged.
            pgSchema = QStringLiteral("bench_reports_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
            DBase admin;
            if (!admin.DBInit(settings))
                throw DbError(DbError::Kind::Other, QStringLiteral("no PostgreSQL server"));
            admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(pgSchema));
            // Set only after the admin connection has created the schema: that connection must
            // open without it, while createDatabase below gets settings that name it.
            settings.schema = pgSchema;
        }
        db.createDatabase(settings);
        db.setCurrentUserId(1);
        for (int r = 0; r < OtherReports; ++r) {
            ReportDef other(db);
            fillDefinition(other, QStringLiteral("Other %1").arg(r));
            // 52 controls, seven sections and one sort level make the 60 rows of each other
            // report. The seed is the report's number, so their contents differ.
            other.Save(true, generateControls(60 - 8, quint32(r)));
        }
        def = std::make_unique<ReportDef>(db);
        fillDefinition(*def, QStringLiteral("Thousand controls"));
        if (!def->Save(true, controls))
            throw DbError(DbError::Kind::Other, QStringLiteral("the report could not be saved"));
    }

    ~Office()
    {
        // The definition works on db, so it goes before the connection is closed. The schema is
        // then dropped over a second connection whose settings name no schema, like the one that
        // created it.
        def.reset();
        db.CloseDB();
        if (!pgSchema.isEmpty()) {
            ConnectionSettings s = settings;
            s.schema.clear();
            DBase admin;
            if (admin.DBInit(s))
                admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(pgSchema));
        }
    }
};

// Call this before the timed loop, since the first call for an engine creates and fills a whole
// database. The library may call a benchmark function several times to settle its iteration count;
// the static slot spares the seeding on those repeats. If the constructor throws, the slot stays
// empty and the next call tries again.
Office& office(Engine engine)
{
    static std::unique_ptr<Office> offices[2];
    auto& o = offices[engine == Engine::SQLite ? 0 : 1];
    if (!o)
        o = std::make_unique<Office>(engine);
    return *o;
}

// SkipWithError does not leave the benchmark function, so the caller must return when this gives
// true, before office() tries to connect.
bool skipWithoutEngine(benchmark::State& state, Engine engine)
{
    if (engine == Engine::PostgreSQL && qEnvironmentVariableIsEmpty("TAVRELL_TEST_PG")) {
        state.SkipWithError("no PostgreSQL test server (set TAVRELL_TEST_PG)");
        return true;
    }
    return false;
}

void BM_SaveThousandControls(benchmark::State& state, Engine engine)
{
    if (skipWithoutEngine(state, engine))
        return;
    Office& o = office(engine);
    for (auto _ : state) {
        if (!o.def->Save(false, o.controls))
            state.SkipWithError("save failed");
    }
    state.counters["rows"] = o.db.scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {o.def->id()}).toInt();
}

void BM_StartLoadAndGetEveryControl(benchmark::State& state, Engine engine)
{
    if (skipWithoutEngine(state, engine))
        return;
    Office& o = office(engine);
    int read = 0;
    for (auto _ : state) {
        // A fresh definition each time, as a report window or the designer opens it.
        ReportDef def(o.db);
        auto header = o.db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {o.def->id()});
        def.Load(*header);
        header->CloseRS();
        const int count = def.StartLoad();
        ReportControl c;
        // GetControl reads the current control and NextControl moves on, so they are called in
        // pairs, after StartLoad has given the count and before LoadDone. The counter read is
        // declared outside the timed loop to report the last pass.
        for (read = 0; read < count; ++read) {
            def.GetControl(c);
            def.NextControl();
        }
        def.LoadDone();
        benchmark::DoNotOptimize(c);
    }
    state.counters["controls"] = read;
}

void BM_Yardstick_PlainQueryOfTheRows(benchmark::State& state, Engine engine)
{
    if (skipWithoutEngine(state, engine))
        return;
    Office& o = office(engine);
    int cells = 0;
    for (auto _ : state) {
        QSqlQuery q = o.db.run(QStringLiteral("SELECT * FROM rptcntls WHERE RptID = ? ORDER BY ctlid"), {o.def->id()}, true);
        // Reset on each pass, so the counter shows the cells of one read: rows times columns.
        cells = 0;
        const int columns = q.record().count();
        while (q.next())
            for (int i = 0; i < columns; ++i, ++cells)
                benchmark::DoNotOptimize(q.value(i));
    }
    state.counters["cells"] = cells;
}

void BM_Yardstick_InsertRowByRow(benchmark::State& state, Engine engine)
{
    if (skipWithoutEngine(state, engine))
        return;
    Office& o = office(engine);
    // Far above the ids of the seeded reports, so these rows stay out of the queries on the report
    // under test. With id 201 the scratch id is 1000201.
    const qint32 scratch = o.def->id() + 1000000;  // rows of no report
    for (auto _ : state) {
        DBase::Transaction tx(o.db);
        // Clears what the previous pass committed, so the table does not grow with the iterations.
        // The first pass in a new office finds nothing to delete.
        o.db.Execute(QStringLiteral("DELETE FROM rptcntls WHERE RptID = ?"), {scratch});
        // Values are bound by position and must keep the order of the column list. Left goes
        // through the dialect because LEFT is a reserved word in PostgreSQL.
        for (const ReportControl& c : o.controls)
            o.db.Execute(QStringLiteral("INSERT INTO rptcntls (RptID, ctltype, Name, text, Width, Height, Top, %1, "
                                        "SectionID, FontName, FontSize, BOLD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(SqlDialect::identifier(QStringLiteral("Left"))),
                         {scratch, code(c.ControlType), c.Name, c.Data, c.Width, c.Height, c.RelTop, c.RelLeft,
                          c.ContainerIndex, c.FontName, c.FontSize, c.BOLD});
        tx.commit();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_SaveThousandControls, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartLoadAndGetEveryControl, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yardstick_PlainQueryOfTheRows, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
// Registered last for its engine: the scratch rows it leaves behind are then not in the table
// while the other three run.
BENCHMARK_CAPTURE(BM_Yardstick_InsertRowByRow, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveThousandControls, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartLoadAndGetEveryControl, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yardstick_PlainQueryOfTheRows, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yardstick_InsertRowByRow, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No widgets are created here, so a QCoreApplication is enough; Qt needs one to load its SQL
    // drivers.
    return tavrell::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
