// Backup and restore of a large office database file: each is to end within
// a minute for an office of 1 GB and stay below 100 MB of memory. Then its
// compaction (under 90 s) and emptying (under 30 s). Making it the master
// of a replica set (change tracking switched on, every row given its
// identity) and then a replica of it, under 60 s (the backup, which copies
// the same file, is the yardstick).
//
// The office is generated once per run (seeded contacts, history and trades
// until the file reaches TAVRELL_BENCH_OFFICE_MB megabytes, 1024 when unset)
// in the folder TAVRELL_BENCH_DIR (the system's temporary folder when unset).
// Each operation runs in a fresh process of this program, so that its peak
// memory (`peak_MB`) is its own and not the generator's.

#include "OfficeData.h"
#include "vornick/OfficeArchive.h"
#include "vornick/OfficeEmptying.h"
#include "vornick/OfficeMaintenance.h"
#include "vornick/RemoteDatabases.h"
#include "foundation/IniFile.h"
#include "setup/ChangeTracking.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <cstdio>

using namespace tavrell;

namespace {

/// The generated office, made on first use.
struct LargeOffice {
    std::unique_ptr<QTemporaryDir> dir;
    QString office;
    QString archive;
    double megabytes = 0;

    static LargeOffice& instance()
    {
        static LargeOffice o = make();
        return o;
    }

    static LargeOffice make()
    {
        LargeOffice o;
        const QByteArray base = qgetenv("TAVRELL_BENCH_DIR");
        o.dir = std::make_unique<QTemporaryDir>(
            (base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base)) + QStringLiteral("/vornick-XXXXXX"));
        o.office = o.dir->filePath(QStringLiteral("office.db"));
        o.archive = o.dir->filePath(QStringLiteral("office.zip"));
        const qint64 wanted = qEnvironmentVariableIntValue("TAVRELL_BENCH_OFFICE_MB") > 0
            ? qEnvironmentVariableIntValue("TAVRELL_BENCH_OFFICE_MB")
            : 1024;
        DBase db;
        bench::OfficeData::createOffice(db, o.office);
        const bench::OfficeData data;
        const QList<int> products = data.addProducts(db, 500);
        data.addContacts(db, 20000);
        data.addHistory(db, 50000);
        while (QFileInfo(o.office).size() < wanted * 1024 * 1024) {
            data.addOfficeTrades(db, products, 200, 200000);
            db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db.CloseDB();
        o.megabytes = double(QFileInfo(o.office).size()) / (1024.0 * 1024.0);
        return o;
    }
};

/// Runs this program again with `arguments`; the peak resident memory the
/// operation reported of its own process in MB, or -1 when it failed.
double runChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double kilobytes = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? kilobytes / 1024.0 : -1;
}

/// The peak resident memory of this process in kB (VmHWM): after exec it is
/// the operation's own, not the generator's that started it.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

/// Measures one operation on the large office, run by `option` in a
/// process of its own with the paths `first` and `second`.
void measure(benchmark::State& state, const char* option, const QString& first, const QString& second)
{
    LargeOffice& o = LargeOffice::instance();
    double peak = 0;
    for (auto _ : state) {
        peak = runChild({QString::fromLatin1(option), first, second});
        if (peak < 0)
            state.SkipWithError("the operation failed");
    }
    state.counters["office_MB"] = o.megabytes;
    state.counters["peak_MB"] = peak;
}

void BM_VornickBackup(benchmark::State& state)
{
    LargeOffice& o = LargeOffice::instance();
    measure(state, "--backup", o.office, o.archive);
    state.counters["archive_MB"] = double(QFileInfo(o.archive).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_VornickBackup)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_VornickRestore(benchmark::State& state)
{
    LargeOffice& o = LargeOffice::instance();
    if (!QFileInfo::exists(o.archive))
        runChild({QStringLiteral("--backup"), o.office, o.archive});
    measure(state, "--restore", o.archive, o.office);
}
BENCHMARK(BM_VornickRestore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_VornickCompact(benchmark::State& state)
{
    measure(state, "--compact", LargeOffice::instance().office, QString());
}
BENCHMARK(BM_VornickCompact)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_VornickMakeMaster(benchmark::State& state)
{
    measure(state, "--make-master", LargeOffice::instance().office, QString());
}
BENCHMARK(BM_VornickMakeMaster)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_VornickMakeReplica(benchmark::State& state)
{
    LargeOffice& o = LargeOffice::instance();
    const QString replica = o.dir->filePath(QStringLiteral("remote.db"));
    measure(state, "--make-replica", o.office, replica);
    state.counters["replica_MB"] = double(QFileInfo(replica).size()) / (1024.0 * 1024.0);
    QFile::remove(replica);
}
BENCHMARK(BM_VornickMakeReplica)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_VornickEmpty(benchmark::State& state)
{
    measure(state, "--empty", LargeOffice::instance().office, QString());
}
BENCHMARK(BM_VornickEmpty)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The measured operation itself, in a process of its own.
    const auto is = [&](const char* option) { return argc == 4 && std::strcmp(argv[1], option) == 0; };
    if (is("--backup") || is("--restore") || is("--compact") || is("--empty") || is("--make-master")
        || is("--make-replica")) {
        const QString first = QString::fromLocal8Bit(argv[2]);
        const QString second = QString::fromLocal8Bit(argv[3]);
        try {
            if (is("--backup")) {
                vornick::OfficeArchive::backup(first, second);
            } else if (is("--restore")) {
                vornick::OfficeArchive::restore(first, second);
            } else if (is("--compact")) {
                vornick::OfficeMaintenance::compact(first);
            } else if (is("--make-master")) {
                DBase db;
                QString error;
                if (!db.openOffice(ConnectionSettings::sqlite(first), &error))
                    throw vornick::OfficeFileError(error);
                vornick::CheckMakeMaster(db);
                setup::ChangeTracking::grantReplica(db);  // every row given its identity
                db.CloseDB();
            } else if (is("--make-replica")) {
                // The registration goes beside an ini file of the run's own.
                setIniFilePath(QFileInfo(second).dir().filePath(QStringLiteral("ostavo.ini")));
                vornick::CreateRemoteDB(ConnectionSettings::sqlite(first), second);
            } else {
                DBase db;
                QString error;
                if (!db.openOffice(ConnectionSettings::sqlite(first), &error))
                    throw vornick::OfficeFileError(error);
                vornick::OfficeEmptying::empty(db);
                db.CloseDB();
            }
        } catch (const vornick::OfficeFileError& e) {
            fprintf(stderr, "%s\n", e.what());
            return 1;
        } catch (const DbError& e) {
            fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        printf("%ld\n", peakKilobytes());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
