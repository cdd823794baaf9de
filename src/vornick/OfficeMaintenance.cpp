/*
 * Compacts an office database by writing a vacuumed copy beside it and swapping that copy into its
 * place, and lists the damage SQLite finds in an office under lock. The session count comes first,
 * then the lock, the damage check, the copy and the check of the copy; the office's file is
 * replaced only in the last step. Between these steps the caller's keepGoing is asked again, since
 * a statement it interrupted looks like a failure of the database.
 */
#include "vornick/OfficeMaintenance.h"

#include "vornick/OfficeArchive.h"

#include "foundation/OfficeSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace tavrell::vornick {

namespace {

void tell(const StageText& stage, const QString& text)
{
    // The stage callback is optional, and calling an empty std::function would throw.
    if (stage)
        stage(text);
}

} // namespace

QStringList OfficeMaintenance::damage(OfficeLock& lock, int limit)
{
    const QByteArray sql = "PRAGMA integrity_check(" + QByteArray::number(limit) + ")";
    QStringList found;
    try {
        found = lock.connection().values(sql.constData(), QString());
    } catch (const OfficeFileError&) {
        // So damaged that the check itself cannot read it.
        return {lock.connection().errorText()};
    }
    // A sound file answers with the single row "ok"; a single row with other text is a problem and
    // is returned.
    if (found.size() == 1 && found.first().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
        return {};
    return found;
}

void OfficeMaintenance::compact(const QString& officePath, const StageText& stage,
                                const std::function<bool()>& keepGoing)
{
    const QString shown = QDir::toNativeSeparators(officePath);
    if (!QFileInfo(officePath).isFile())
        throw OfficeFileError(QStringLiteral("The database %1 does not exist.").arg(shown));
    tell(stage, QStringLiteral("Checking the database..."));
    if (const int sessions = OfficeArchive::openSessions(officePath); sessions > 0)
        throw OfficeFileError(QStringLiteral("%1 of the database %2. Every employee must log off before the database "
                                             "is compressed (the administration program's Clear RTS ends sessions "
                                             "that were left behind). Nothing was changed.")
                                  .arg(sessions == 1 ? QStringLiteral("A session is open")
                                                     : QStringLiteral("%1 sessions are open").arg(sessions),
                                       shown));
    // Declared before the lock, so that the folder is removed only after the lock object is gone.
    const auto work = privateFolderBeside(officePath);
    OfficeLock lock(officePath);
    const EngineInterrupt interrupt(lock.connection().get(), keepGoing);
    // Each call asks keepGoing afresh, so once it has said no it must go on saying no: otherwise
    // an interrupted check would pass for damage.
    const auto stopped = [&keepGoing] { return keepGoing && !keepGoing(); };
    const QString stoppedText = QStringLiteral("The compression of %1 was stopped; nothing was changed.").arg(shown);
    const QStringList problems = damage(lock);
    // An interrupted check reads as damage, which would lead on to a repair.
    if (stopped())
        throw OfficeFileError(stoppedText);
    if (!problems.isEmpty())
        throw OfficeDamaged(QStringLiteral("The database %1 is damaged:\n\n%2\n\nIt was not compressed: restore "
                                             "its last backup on the Backup/Restore tab.")
                                  .arg(shown, problems.join(u'\n')));

    tell(stage, QStringLiteral("Compressing the database..."));
    // VACUUM INTO refuses a target that already has content; the new private folder holds no such
    // file.
    const QString compacted = work->filePath(QStringLiteral("compacted.db"));
    sqlite3_stmt* statement = nullptr;
    sqlite3* db = lock.connection().get();
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &statement, nullptr) != SQLITE_OK)
        throw OfficeFileError(QStringLiteral("The database %1 could not be compressed.\n\n%2")
                                  .arg(shown, lock.connection().errorText()));
    const QByteArray target = QFile::encodeName(compacted);
    sqlite3_bind_text(statement, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // Asked before rc is looked at, because an interrupted VACUUM does not end with SQLITE_DONE
    // either and would be reported as a failure.
    if (stopped())
        throw OfficeFileError(stoppedText);
    if (rc != SQLITE_DONE)
        throw OfficeFileError(QStringLiteral("The database %1 could not be compressed.\n\n%2")
                                  .arg(shown, lock.connection().errorText()));

    tell(stage, QStringLiteral("Checking the compressed database..."));
    checkOfficeFile(compacted, QStringLiteral("The compressed copy of %1").arg(shown));
    // The check of the copy is not given keepGoing, so a stop requested during it is noticed here,
    // before the swap.
    if (stopped())
        throw OfficeFileError(stoppedText);
    swapInOffice(compacted, officePath, QStringLiteral(".before-compress"), QStringLiteral("compression"), &lock);
}

} // namespace tavrell::vornick
