/*
 * Guards a save against changes another user made to the same row, and words what the user is told
 * about them. A snapshot of the loaded row is compared with the row read again from the database;
 * SaveWithChangeCheck asks before the write, then compares once more inside the transaction and
 * asks again if the row moved meanwhile. Snapshot, fresh values and the cursor's field list are
 * matched by position, so all three must keep the same field order. The record properties are read
 * here as well.
 */
#include "shell/ChangeCheck.h"

#include "foundation/AppMsgBox.h"
#include "foundation/BusyRetry.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"

#include <QLocale>

#include <algorithm>

namespace tavrell::shell {

namespace {

// Reduces a value to its calendar day; nothing for a null or for a value that gives no valid date.
std::optional<QDate> dayOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const std::optional<QDateTime> dt = ReadDateTime(v);
    if (!dt || !dt->date().isValid())
        return std::nullopt;
    return dt->date();
}

// Compares by column type, so that variants of different types can still be equal. Callers that
// care about nulls test for them first: here a null text equals an empty one and a null number
// equals 0.
bool sameValue(const QVariant& a, const QVariant& b, ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return a.toString() == b.toString();
    case ColumnType::Date:
        return a.toDateTime() == b.toDateTime();
    case ColumnType::Currency:
        return a.value<Currency>().raw() == b.value<Currency>().raw();
    case ColumnType::Price:
        return a.value<Price>().raw() == b.value<Price>().raw();
    case ColumnType::Double:
        return a.toDouble() == b.toDouble();
    case ColumnType::Boolean:
        return a.toBool() == b.toBool();
    // Snapshots and fresh values hold only a placeholder for binary columns, so there is nothing
    // to compare.
    case ColumnType::Binary:
        return true;
    default:
        // Text on either side forces a text comparison, because toLongLong turns unreadable text
        // into 0 and "A1" would then equal "B2".
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return a.toString() == b.toString();
        return a.toLongLong() == b.toLongLong();
    }
}

// A column the cursor lacks gives an invalid QVariant, which whenText and ReadRecordProperties
// treat like a null.
QVariant colsOrNull(const RecSet& rs, const QString& name)
{
    for (const FieldInfo& f : rs.fields())
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return rs.ColsNoErr(f.name);
    return {};
}

FieldCaptionLookup& captionLookup()
{
    // Empty until setFieldCaptionLookup fills it; captionOf tests for that before calling it.
    static FieldCaptionLookup lookup;
    return lookup;
}

/// The column whose value `column` only follows, written with it and never
/// typed itself (the product name in capitals, kept for the name search;
/// whether the contact has a picture); `column` itself when it follows none.
/// Named by its own name, such a column read to the user as a field the
/// screen has nowhere.
QString typedColumn(const RecSet& rs, const QString& column)
{
    struct Copy {
        const char* table;
        const char* column;
        const char* of;
    };
    // Table and column must both match: upper_secname is shown as secname only for a cursor on
    // products.
    static constexpr Copy copies[] = {{"products", "upper_secname", "secname"}, {"clients", "HasImage", "Image"}};
    for (const Copy& c : copies)
        if (rs.baseTable().compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.of);
    return column;
}

// Gives the name a changed column is shown under. The column's own name is the fallback when no
// lookup is installed, the lookup returns an empty caption or it throws.
QString captionOf(const RecSet& rs, const QString& shownColumn)
{
    const QString column = typedColumn(rs, shownColumn);
    if (const FieldCaptionLookup& lookup = captionLookup()) {
        // The lookup gets -1 for every table but files, where the row's intype is passed along.
        int kind = -1;
        if (rs.baseTable().compare(QStringLiteral("files"), Qt::CaseInsensitive) == 0)
            kind = colsOrNull(rs, QStringLiteral("intype")).toInt();
        try {
            const QString caption = lookup(rs.baseTable(), column, kind);
            if (!caption.isEmpty())
                return caption;
        } catch (...) {
            // A catalogue not built yet names nothing: the column's name serves.
        }
    }
    return column;
}

/// The locale's long time: hours, minutes and seconds as it writes them,
/// without the time zone that Qt's long format ends with ("14:05:09 UTC"),
/// which the stored time, written in no zone, does not have.
QString longTime(const QTime& time, const QLocale& locale)
{
    QString format;
    bool quoted = false;
    // Quotes enclose literal text in the format, so a t inside them stays and one outside, the
    // zone mark, is dropped. "h:mm:ss AP t" becomes "h:mm:ss AP " and the trimming below takes the
    // blank left at the end.
    for (QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        format += c;
    }
    return locale.toString(time, format.trimmed());
}

QString whenText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Unknown");
    const QDateTime dt = v.toDateTime();
    const QLocale locale;
    return locale.toString(dt.date(), QStringLiteral("MMMM dd, yyyy")) + u' ' + longTime(dt.time(), locale);
}

} // namespace

// Orders by day only, so 09:00 and 17:00 of the same day give 0. A missing or unreadable first
// date gives -1 before the second is looked at, so two empty dates also give -1, not 0.
int CompareDates(const QVariant& a, const QVariant& b)
{
    const std::optional<QDate> da = dayOf(a);
    if (!da)
        return -1;
    const std::optional<QDate> db = dayOf(b);
    if (!db)
        return 1;
    return *da > *db ? 1 : (*da < *db ? -1 : 0);
}

// Replaces the whole snapshot with the cursor's current row. A binary column leaves an invalid
// placeholder, so that index i still belongs to fields[i].
void SnapshotRecord(RecordSnapshot& snapshot, const RecSet& rs)
{
    snapshot.clear();
    const QList<FieldInfo> fields = rs.fields();
    snapshot.reserve(fields.size());
    for (const FieldInfo& f : fields)
        snapshot.append(f.type == ColumnType::Binary ? QVariant() : rs.Cols(f.name));
}

// Reads the cursor's row again by its key and lists the values in the order of rs.fields().
// Returns false and leaves `values` untouched when the row is gone; throws DbError when the base
// table is not in the schema.
bool CurrentRowValues(DBase& db, const RecSet& rs, QVariantList& values, bool lockRow)
{
    const TableDef* table = db.schema().table(rs.baseTable());
    if (!table)
        throw DbError(DbError::Kind::NotUpdatable, QStringLiteral("This cursor cannot be updated."));
    const QList<FieldInfo> fields = rs.fields();
    // Only columns of the base table can be read again; names are checked against the schema.
    QStringList columns;
    for (const FieldInfo& f : fields)
        if (f.type != ColumnType::Binary && table->hasColumn(f.name))
            columns << SqlDialect::identifier(table->column(f.name)->name);
    // The SELECT needs at least one column; the key is enough to learn whether the row still
    // exists.
    if (columns.isEmpty())
        columns << table->key;
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                  + table->name + QStringLiteral(" WHERE ") + table->key + QStringLiteral(" = ?");
    // The row lock lasts until the surrounding transaction ends, so a caller that sets lockRow
    // needs one open around both this read and its write.
    if (lockRow && db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    auto now = db.OpenRecordset(sql, {rs.Cols(table->key)});
    if (now->eof())
        return false;
    values.clear();
    // A binary column gets a placeholder and a column from outside the base table gets the
    // cursor's own value, so no position shifts against the snapshot.
    for (const FieldInfo& f : fields) {
        if (f.type == ColumnType::Binary)
            values.append(QVariant());
        else if (table->hasColumn(f.name))
            values.append(now->Cols(f.name));
        else
            values.append(rs.Cols(f.name));
    }
    now->CloseRS();
    return true;
}

// Returns the index of the first field that differs, or -1. Audit columns count too, so a newer
// LastEdit alone is enough to report a change.
int FirstDifference(const RecordSnapshot& snapshot, const QVariantList& now, const RecSet& rs)
{
    const QList<FieldInfo> fields = rs.fields();
    for (int i = 0; i < fields.size() && i < snapshot.size() && i < now.size(); ++i) {
        const FieldInfo& f = fields[i];
        if (f.type == ColumnType::Binary)
            continue;
        const QVariant& a = snapshot[i];
        const QVariant& b = now[i];
        // A null on either side is passed over, so a field filled or emptied by the other user
        // does not raise the question by itself; keepOthersChanges does count it, through
        // differs().
        if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
            continue;
        if (!sameValue(a, b, f.type))
            return i;
    }
    return -1;
}

// Builds a sentence such as "Changed by user 12: Phone." from the fresh row. The list of fields is
// left out when no listed field differs, for instance when only LastEdit moved.
QString ChangedByOtherText(DBase& db, const RecordSnapshot& snapshot, const QVariantList& now, const RecSet& rs)
{
    const QList<FieldInfo> fields = rs.fields();
    QStringList changed;
    QString by;
    for (int i = 0; i < fields.size() && i < snapshot.size() && i < now.size(); ++i) {
        const FieldInfo& f = fields[i];
        // The name comes from the fresh row's LastModBy in three steps: the record access, then
        // the users table, then "user" with the id. An id of 0 or less leaves it empty, which
        // gives "another user".
        if (f.name.compare(AuditColumns::LastModBy, Qt::CaseInsensitive) == 0) {
            const int id = now[i].toInt();
            if (id > 0)
                by = hasRecordAccess() ? recordAccess().employeeName(id) : QString();
            // A colleague whose records this user does not see still has a name.
            if (by.isEmpty() && id > 0) {
                try {
                    by = db.scalar(QStringLiteral("SELECT Name FROM users WHERE id = ?"), {id}).toString();
                } catch (const DbError&) {
                }
            }
            if (by.isEmpty() && id > 0)
                by = QStringLiteral("user %1").arg(id);
            continue;
        }
        // LastEdit moves along with an edit and would only add noise to the list of fields.
        if (f.name.compare(AuditColumns::LastEdit, Qt::CaseInsensitive) == 0 || f.type == ColumnType::Binary)
            continue;
        const QVariant& a = snapshot[i];
        const QVariant& b = now[i];
        if (a.isValid() && !a.isNull() && b.isValid() && !b.isNull() && !sameValue(a, b, f.type)) {
            // A field and its copy changed together are one field to the user.
            const QString caption = captionOf(rs, f.name);
            if (!changed.contains(caption))
                changed << caption;
        }
    }
    QString text = by.isEmpty() ? QStringLiteral("Changed by another user") : QStringLiteral("Changed by %1").arg(by);
    if (!changed.isEmpty())
        text += QStringLiteral(": ") + changed.join(QStringLiteral(", "));
    return text + u'.';
}

QString changesDetectedTitle()
{
    return QStringLiteral("Changes Detected");
}

QString changesDetectedPrompt()
{
    return QStringLiteral("The record you are trying to save has been modified by another user since you began "
                          "making changes.  If you save changes, changes made by the other user will be lost.  "
                          "Do you wish to continue?")
           + QStringLiteral("\n\n")
           + QStringLiteral("Note:  It is recommended that you do not save changes now.  If you select No, the "
                            "record will be refreshed and then you can re-enter your changes.");
}

// Asked instead of changesDetectedPrompt when the save runs with OthersChanges::KeepUntouched; the
// promise about untouched fields is carried out by keepOthersChanges.
QString changesDetectedKeepingPrompt()
{
    return QStringLiteral("The record you are trying to save has been modified by another user since you began "
                          "making changes.  If you save changes, your changes are written over the other user's "
                          "where you both changed a field; the other user's changes to the fields you did not "
                          "change are kept.  Do you wish to continue?")
           + QStringLiteral("\n\n")
           + QStringLiteral("Note:  It is recommended that you do not save changes now.  If you select No, the "
                            "record will be refreshed and then you can re-enter your changes.");
}

// Replaces any earlier lookup; an empty function brings back the plain column names.
void setFieldCaptionLookup(FieldCaptionLookup lookup)
{
    captionLookup() = std::move(lookup);
}

namespace {

// Top of a per-thread stack of notices, linked through m_outer, so a notice on one thread never
// catches a report made on another.
thread_local RowGoneNotice* innermostNotice = nullptr;

} // namespace

// Becomes the receiver of report() for as long as it lives and remembers the notice it covers.
RowGoneNotice::RowGoneNotice() : m_outer(innermostNotice)
{
    innermostNotice = this;
}

// Hands the role back to the outer notice. This holds only if notices end in the reverse order of
// their creation, as local variables do.
RowGoneNotice::~RowGoneNotice()
{
    innermostNotice = m_outer;
}

QString RowGoneNotice::text()
{
    return QStringLiteral("The record you are trying to save has been deleted by another user.");
}

QString RowGoneNotice::title()
{
    return changesDetectedTitle();
}

void RowGoneNotice::tell()
{
    AppMsgBox(text(), vbOKOnly | vbExclamation, title());
}

// With a notice open on this thread, only the innermost one is marked and no message appears here;
// without one the user is told at once.
void RowGoneNotice::report()
{
    if (innermostNotice)
        innermostNotice->m_found = true;
    else
        RowGoneNotice::tell();
}

namespace {

// Compares and asks; on a Yes, `agreed` holds the row the user chose to overwrite.
bool askIfChanged(DBase& db, const RecordSnapshot& snapshot, const RecSet& rs, QVariantList& agreed,
                  OthersChanges others)
{
    // Returns true when the save must not go on: the row is gone or the user did not answer Yes.
    // False means go on, with `agreed` as the row to be found again at the write.
    QVariantList now;
    if (!CurrentRowValues(db, rs, now)) {
        RowGoneNotice::report();
        return true;
    }
    // Without a difference the later check is made against the snapshot itself; only a Yes
    // replaces it with the row the user was asked about.
    agreed = snapshot;
    if (FirstDifference(snapshot, now, rs) < 0)
        return false;
    // No, the answer the message recommends, is the one Enter gives.
    const QString question =
        others == OthersChanges::KeepUntouched ? changesDetectedKeepingPrompt() : changesDetectedPrompt();
    const QString prompt = question + QStringLiteral("\n\n") + ChangedByOtherText(db, snapshot, now, rs);
    // Anything but a clear Yes, such as closing the box, counts as a No.
    if (AppMsgBox(prompt, vbYesNo | vbDefaultButton2 | vbQuestion, changesDetectedTitle()) != vbYes)
        return true;
    agreed = now;
    return false;
}

// Whether two values of a column differ, a Null against a value included:
// the other user's filling of an empty date is a change to keep.
bool differs(const QVariant& a, const QVariant& b, ColumnType type)
{
    // Two nulls are equal here and a null against a value is a difference, unlike in
    // FirstDifference, which skips both cases.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull != bNull;
    return !sameValue(a, b, type);
}

// Keeps the audit columns out of keepOthersChanges, so that the other user's LastModBy and
// LastEdit are not written over those of this save.
bool isAuditColumn(const QString& name)
{
    for (const QString& audit : {QString(AuditColumns::AddedOn), QString(AuditColumns::AddedBy),
                                 QString(AuditColumns::LastEdit), QString(AuditColumns::LastModBy)})
        if (name.compare(audit, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// After this user's write: the other user's values go back into the fields
// the write left as this user loaded them. True when any went back.
bool keepOthersChanges(DBase& db, RecSet& rs, const RecordSnapshot& loaded, const QVariantList& theirs)
{
    const TableDef* table = db.schema().table(rs.baseTable());
    if (!table)
        return false;
    const QList<FieldInfo> fields = rs.fields();
    // Only fields that can be written back to the base table take part: no binary or joined
    // columns, no audit columns and not the key.
    const auto compared = [&](int i) {
        const FieldInfo& f = fields[i];
        return f.type != ColumnType::Binary && table->hasColumn(f.name) && !isAuditColumn(f.name)
               && f.name.compare(table->key, Qt::CaseInsensitive) != 0;
    };
    const int n = int(std::min({fields.size(), loaded.size(), theirs.size()}));
    QList<int> changedByThem;
    for (int i = 0; i < n; ++i)
        if (compared(i) && differs(loaded[i], theirs[i], fields[i].type))
            changedByThem << i;
    // Most saves meet no other change: the row is read back only when there is one.
    if (changedByThem.isEmpty())
        return false;
    // Read from the database, not from the cursor, to see what the write really stored.
    QVariantList written;
    if (!CurrentRowValues(db, rs, written))
        return false;
    QList<int> keep;
    // Still at the loaded value means this user left the field alone. Loaded "A", theirs "B": if
    // "A" was written, "B" goes back; if "C" was written, "C" stays; if "B" is already there,
    // nothing needs doing.
    for (int i : changedByThem)
        if (i < written.size() && !differs(loaded[i], written[i], fields[i].type))
            keep << i;
    if (keep.isEmpty())
        return false;
    // A second update of the same row, made inside the caller's transaction, so both writes are
    // committed together.
    rs.Edit();
    for (int i : keep)
        rs.setCols(fields[i].name, theirs[i]);
    rs.Update();
    return true;
}

} // namespace

// Asks with the overwriting prompt and takes no lock. True also covers a deleted row and the
// answer No, not just a change; false also covers a change the user agreed to overwrite.
bool RecordChangedByOther(DBase& db, const RecordSnapshot& snapshot, const RecSet& rs)
{
    QVariantList agreed;
    return askIfChanged(db, snapshot, rs, agreed, OthersChanges::Overwrite);
}

CheckedSave SaveWithChangeCheck(DBase& db, RecordSnapshot& snapshot, RecSet& rs,
                                const std::function<void(RecSet&)>& write, const std::function<void()>& lockFirst,
                                OthersChanges others)
{
    // The baseline moves forward with each answer, while `snapshot` stays at the loaded row, which
    // keepOthersChanges needs to tell who changed what.
    RecordSnapshot baseline = snapshot;
    for (;;) {
        QVariantList agreed;
        // The question is asked before the transaction opens, so no lock waits on the user's
        // answer.
        if (askIfChanged(db, baseline, rs, agreed, others))
            return CheckedSave::Refused;
        // Carries the outcome out of the block below, whose early returns leave without a commit.
        enum class Found { Same, Changed, Gone } found = Found::Same;
        bool kept = false;
        QVariantList now;
        // Run again as a whole when the database refuses it as busy: the row
        // is then compared afresh with what the user agreed to.
        runRetryingBusy(
            db,
            [&] {
                DBase::Transaction tx(db);
                // Runs inside the transaction and before the row itself is locked. Like `write`,
                // it is called again on each retry, so both must bear being repeated.
                if (lockFirst)
                    lockFirst();
                if (!CurrentRowValues(db, rs, now, /*lockRow*/ true)) {
                    found = Found::Gone;
                    return;
                }
                // The row must still be the one the user agreed to. From here to the commit the
                // row lock, where the engine takes one, keeps others from changing it between this
                // check and the write.
                if (FirstDifference(agreed, now, rs) >= 0) {
                    found = Found::Changed;
                    return;
                }
                // Both results are set afresh, since an earlier run of this block may have left
                // other values in them.
                found = Found::Same;
                kept = false;
                write(rs);
                // Also a change the question does not count (an empty date
                // filled) is kept.
                if (others == OthersChanges::KeepUntouched)
                    kept = keepOthersChanges(db, rs, snapshot, now);
                tx.commit();
            },
            {&rs});
        if (found == Found::Gone) {
            // Told once the transaction has ended, so that no lock is held while the user reads.
            RowGoneNotice::report();
            return CheckedSave::Refused;
        }
        if (found == Found::Changed) {
            // Changed again while the user was deciding: ask about the newer row.
            baseline = agreed;
            // The next question compares with the row already agreed to, so it lists only what
            // changed since that answer.
            continue;
        }
        // The saved row becomes the new starting point; otherwise the next save would take this
        // one's values for another user's change.
        SnapshotRecord(snapshot, rs);
        return kept ? CheckedSave::SavedKeepingOthers : CheckedSave::Saved;
    }
}

// Turns the cursor's current row into display texts. A missing column and a null are treated
// alike: "Unknown" for dates and users, and no line at all for the owner and the internal id.
RecordProperties ReadRecordProperties(const RecSet& rs, const QString& dataType, const RecordAccess& access)
{
    RecordProperties p;
    p.created = whenText(colsOrNull(rs, AuditColumns::AddedOn));
    const QVariant addedBy = colsOrNull(rs, AuditColumns::AddedBy);
    if (!addedBy.isValid() || addedBy.isNull())
        p.createdBy = QStringLiteral("Unknown");
    else if (addedBy.toInt() == 0)
        p.createdBy = QStringLiteral("N. A.");
    else
        p.createdBy = access.employeeName(addedBy.toInt());
    p.lastModified = whenText(colsOrNull(rs, AuditColumns::LastEdit));
    const QVariant modBy = colsOrNull(rs, AuditColumns::LastModBy);
    p.lastModifiedBy = !modBy.isValid() || modBy.isNull() ? QStringLiteral("Unknown") : access.employeeName(modBy.toInt());
    const QVariant owner = colsOrNull(rs, QStringLiteral("userid"));
    p.showOwner = owner.isValid() && !owner.isNull();
    if (p.showOwner)
        p.owner = access.employeeName(owner.toInt());
    // Documents carry their id in DocID and use the data type line to show who has them checked
    // out; 0 or null there means nobody.
    const bool document = dataType == QStringLiteral("RefDocuments");
    const QVariant id = colsOrNull(rs, document ? QStringLiteral("DocID") : QStringLiteral("id"));
    p.showInternalId = id.isValid() && !id.isNull();
    if (p.showInternalId)
        p.internalId = id.toString();
    p.showDataType = !dataType.isEmpty();
    if (document) {
        p.dataTypeCaption = QStringLiteral("Checked Out by:");
        const QVariant by = colsOrNull(rs, QStringLiteral("CheckedOutBy"));
        p.dataType = !by.isValid() || by.isNull() || by.toInt() == 0 ? QStringLiteral("Not checked out")
                                                                       : access.employeeName(by.toInt());
    } else {
        p.dataType = dataType;
    }
    return p;
}

// Reads the row again so that the properties show what is stored now, not what the cursor loaded.
// Gives nothing when the row has been deleted meanwhile.
std::optional<RecordProperties> ReadStoredRecordProperties(DBase& db, const RecSet& rs, const QString& dataType,
                                                           const RecordAccess& access)
{
    const QString table = rs.baseTable();
    const QVariant id = colsOrNull(rs, QStringLiteral("id"));
    // Without a base table or a usable id, as with a new record whose id is still 0, there is no
    // row to look up and the cursor's own values serve.
    if (table.isEmpty() || !id.isValid() || id.isNull() || id.toLongLong() == 0)
        return ReadRecordProperties(rs, dataType, access);
    auto stored = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
    if (stored->eof())
        return std::nullopt;
    return ReadRecordProperties(*stored, dataType, access);
}

} // namespace tavrell::shell
