/*
 * Carries a user's flagged mailings from reading to being marked as printed. ReadFlags supplies
 * the rows, ClaimFlags marks them in the database before their merge runs, and afterwards either
 * RecordFlagsPrinted ties them to the history rows written or ReleaseFlags takes the marks back.
 * The printed values inside each FlagRow are the state at reading time, and claiming does not
 * update them. ReleaseFlags relies on this to tell new marks from old ones, so it needs the rows
 * as ClaimFlags returned them. The steps that change marks run in a transaction that is repeated
 * when the database is busy, so each attempt has to start from fresh local state.
 */
#include "communication/FlaggedMailings.h"

#include "foundation/BusyRetry.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/PgCopy.h"
#include "foundation/RecSet.h"
#include "reports/render/ChosenIds.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace tavrell::communication {

// A flag printed as document and label gives "Doc, Lbl"; one not printed at all gives an empty
// text.
QString BuildPrinted(const FlagRow& flag)
{
    QStringList parts;
    if (flag.printedDoc)
        parts << QStringLiteral("Doc");
    if (flag.printedEnv)
        parts << QStringLiteral("Env");
    if (flag.printedLabel)
        parts << QStringLiteral("Lbl");
    return parts.join(QStringLiteral(", "));
}

QList<FlagRow> ReadFlags(DBase& db, const Visibility& visibility, int userId)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT f.id, f.ContactID, f.Document, f.Instructions, f.printeddoc, f.printedenv, f.printedlabel, "
                       "c.id AS cid, c.Name AS cname, c.userid AS cowner FROM flags f "
                       "LEFT JOIN clients c ON c.id = f.ContactID WHERE f.UserID = ? ORDER BY f.id"),
        {userId});
    QList<FlagRow> out;
    QList<qint32> orphans;
    for (; !rs->eof(); rs->MoveNext()) {
        const qint32 id = rs->Cols(QStringLiteral("id")).toInt();
        // The join matches on c.id, so a null here means that no contact was found. This has to be
        // tested before the owner, which is null as well for such a row.
        if (rs->Cols(QStringLiteral("cid")).isNull()) {
            orphans << id;
            continue;
        }
        // The flag is only left out of the result; unlike an orphan it stays stored.
        if (!visibility.sees(rs->Cols(QStringLiteral("cowner")).toInt()))
            continue;
        FlagRow flag;
        flag.id = id;
        flag.contactId = rs->Cols(QStringLiteral("ContactID")).toInt();
        flag.contactName = rs->Cols(QStringLiteral("cname")).toString();
        flag.document = rs->Cols(QStringLiteral("Document")).toString();
        flag.instructions = rs->Cols(QStringLiteral("Instructions")).toString();
        flag.printedDoc = rs->Cols(QStringLiteral("printeddoc")).toBool();
        flag.printedEnv = rs->Cols(QStringLiteral("printedenv")).toBool();
        flag.printedLabel = rs->Cols(QStringLiteral("printedlabel")).toBool();
        out << flag;
    }
    // Ends the read before the delete below changes the table it reads from.
    rs.reset();
    if (!orphans.isEmpty()) {
        reports::ChosenIds chosen(db, orphans);
        const reports::SqlCondition ids = chosen.condition(QStringLiteral("flags"));
        // The user's id goes first because its placeholder stands before those of the id
        // condition.
        QVariantList params{userId};
        params << ids.params;
        db.Execute(QStringLiteral("DELETE FROM flags WHERE flags.UserID = ? AND ") + ids.sql, params);
    }
    return out;
}

bool AnyFlagContactExists(DBase& db, const QList<FlagRow>& flags)
{
    QList<qint32> contacts;
    for (const FlagRow& flag : flags)
        contacts << flag.contactId;
    // Without contacts the answer is known, and no query is sent.
    if (contacts.isEmpty())
        return false;
    reports::ChosenIds chosen(db, contacts);
    const reports::SqlCondition ids = chosen.condition(QStringLiteral("clients"));
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE ") + ids.sql, ids.params).toInt() > 0;
}

// The user is part of the condition, so another user's flag id deletes nothing.
void DeleteFlag(DBase& db, qint32 id, int userId)
{
    db.Execute(QStringLiteral("DELETE FROM flags WHERE id = ? AND UserID = ?"), {id, userId});
}

// One bad part voids the whole answer: "12, 13" gives 12 and 13, while "12,x" and "12,0" give
// nothing. Empty parts are passed over, so "12,,13" still gives both ids.
QList<int> parseHistoryIds(const QString& answer)
{
    QList<int> ids;
    for (const QString& part : answer.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            return {};
        ids << id;
    }
    return ids;
}

namespace {

/// Rows of texts per statement on PostgreSQL, each column one bound array.
constexpr qsizetype HistoryTextsPerStatement = 5000;

/// Writes `texts` into the history rows `rows`, in a transaction, without
/// waiting for the server: on PostgreSQL as one statement joining the ids
/// to their texts (the server runs thousands of single-row statements far
/// slower than one of the same rows), on SQLite row by row.
void writeHistoryTexts(DBase& db, const QList<int>& rows, const QHash<int, QString>& texts)
{
    if (db.engine() != Engine::PostgreSQL) {
        for (int row : rows)
            db.executeQueued(QStringLiteral("UPDATE history SET theText = ? WHERE id = ?"), {texts[row], row});
        return;
    }
    // With 12000 rows this sends three statements, of 5000, 5000 and 2000 rows.
    for (qsizetype first = 0; first < rows.size(); first += HistoryTextsPerStatement) {
        // Both lists are filled in step, since unnest pairs the two arrays by position: the third
        // id gets the third text.
        QVariantList ids;
        QVariantList values;
        for (int row : rows.mid(first, HistoryTextsPerStatement)) {
            ids << row;
            values << texts[row];
        }
        db.executeQueued(QStringLiteral("UPDATE history SET theText = v.text FROM unnest(CAST(? AS integer[]), "
                                        "CAST(? AS text[])) AS v(id, text) WHERE history.id = v.id"),
                         {arrayOfStored(ids), arrayOfStored(values)});
    }
}

} // namespace

namespace {

// A column name cannot be bound as a parameter, so it is joined into the SQL; only these three
// fixed names can come out of here.
QString printedColumn(FlagPrint what)
{
    return what == FlagPrint::Document   ? QStringLiteral("printeddoc")
           : what == FlagPrint::Envelope ? QStringLiteral("printedenv")
                                         : QStringLiteral("printedlabel");
}

// Has to pair each kind with the same flag as printedColumn, because callers choose rows by this
// value and then update that column.
bool printedAs(const FlagRow& flag, FlagPrint what)
{
    return what == FlagPrint::Document ? flag.printedDoc : what == FlagPrint::Envelope ? flag.printedEnv : flag.printedLabel;
}

} // namespace

QList<FlagRow> ClaimFlags(DBase& db, const QList<FlagRow>& flags, FlagPrint what)
{
    if (flags.isEmpty())
        return {};
    const QString column = printedColumn(what);
    // Splits by the state at reading: fresh flags must still be won, those in again were already
    // printed and are being repeated.
    QList<qint32> fresh, again;
    for (const FlagRow& flag : flags)
        (printedAs(flag, what) ? again : fresh) << flag.id;
    QSet<qint32> taken;
    runRetryingBusy(db, [&] {
        // A repeated attempt must not keep ids collected by one that was rolled back.
        taken.clear();
        DBase::Transaction tx(db);
        auto take = [&](const QString& sql, const QVariantList& params) {
            db.readRows(sql, params, [&taken](QSqlQuery& q) {
                while (q.next())
                    taken.insert(q.value(0).toInt());
            });
        };
        if (!fresh.isEmpty()) {
            // The mark is the claim: the workstation whose statement marks
            // the row first takes it, the other's finds it marked.
            const reports::ChosenIds chosen(db, fresh);
            const reports::SqlCondition ids = chosen.condition(QStringLiteral("flags"));
            // The order follows the placeholders: the new mark, the ids, then the old value the
            // row must still have.
            QVariantList params{true};
            params << ids.params << false;
            // RETURNING lists just the rows this statement changed, so a flag marked by someone
            // else in the meantime is missing from taken. A null mark counts as not printed.
            take(QStringLiteral("UPDATE flags SET ") + column + QStringLiteral(" = ? WHERE ") + ids.sql + QStringLiteral(" AND (")
                     + column + QStringLiteral(" = ? OR ") + column + QStringLiteral(" IS NULL) RETURNING id"),
                 params);
        }
        if (!again.isEmpty()) {
            const reports::ChosenIds chosen(db, again);
            const reports::SqlCondition ids = chosen.condition(QStringLiteral("flags"));
            // A repeated print has no mark to set; reading the ids back drops the flags deleted
            // since they were listed.
            take(QStringLiteral("SELECT flags.id FROM flags WHERE ") + ids.sql, ids.params);
        }
        tx.commit();
    });
    // Built from the argument and not from the set, which has no order, so the flags keep the
    // caller's order and their values as read.
    QList<FlagRow> out;
    for (const FlagRow& flag : flags)
        if (taken.contains(flag.id))
            out << flag;
    return out;
}

// A flag that was already printed when read keeps its mark, since the claim did not set it.
void ReleaseFlags(DBase& db, const QList<FlagRow>& claimed, FlagPrint what)
{
    QList<qint32> fresh;
    for (const FlagRow& flag : claimed)
        if (!printedAs(flag, what))
            fresh << flag.id;
    if (fresh.isEmpty())
        return;
    runRetryingBusy(db, [&] {
        DBase::Transaction tx(db);
        const reports::ChosenIds chosen(db, fresh);
        const reports::SqlCondition ids = chosen.condition(QStringLiteral("flags"));
        QVariantList params{false};
        params << ids.params;
        db.Execute(QStringLiteral("UPDATE flags SET ") + printedColumn(what) + QStringLiteral(" = ? WHERE ") + ids.sql, params);
        tx.commit();
    });
}

// Without history rows or flags nothing is written or stamped, and the flags come back unchanged.
QList<FlagRow> RecordFlagsPrinted(DBase& db, ChangeStamps& stamps, const QList<FlagRow>& flags, FlagPrint what,
                                  const QList<int>& historyIds)
{
    QList<FlagRow> out = flags;
    if (historyIds.isEmpty() || flags.isEmpty())
        return out;
    const QString column = printedColumn(what);
    runRetryingBusy(db, [&] {
        // Undoes the printed values that a failed attempt may have set on the copies.
        out = flags;
        DBase::Transaction tx(db);
        // The merge's rows by contact, in the order it wrote them, with their texts.
        QHash<qint32, QList<int>> rowsOf;
        // Holds the texts as they will be stored, so that several instructions for one row add up
        // here before a single write.
        QHash<int, QString> texts;
        {
            reports::ChosenIds chosen(db, historyIds);
            const reports::SqlCondition ids = chosen.condition(QStringLiteral("history"));
            auto rs = db.OpenRecordset(QStringLiteral("SELECT history.id, history.client_id, history.theText FROM history WHERE ")
                                           + ids.sql + QStringLiteral(" ORDER BY history.id"),
                                       ids.params);
            for (; !rs->eof(); rs->MoveNext()) {
                const int id = rs->Cols(QStringLiteral("id")).toInt();
                rowsOf[rs->Cols(QStringLiteral("client_id")).toInt()] << id;
                texts[id] = rs->Cols(QStringLiteral("theText")).toString();
            }
        }
        // Counts for each contact how many of its flags have been given a row so far.
        QHash<qint32, int> taken;
        QList<int> changedRows;
        QList<qint32> marked;
        for (FlagRow& flag : out) {
            const QList<int> rows = rowsOf.value(flag.contactId);
            if (rows.isEmpty())
                continue;
            const int turn = taken.value(flag.contactId);
            taken[flag.contactId] = turn + 1;
            // With rows 41 and 42 and three flags of one contact, the turns 0, 1 and 2 give rows
            // 41, 42 and 42, so row 42 ends up with two instructions. The list is not empty here,
            // so the last index is valid.
            const int row = rows[std::min<qsizetype>(turn, rows.size() - 1)];
            texts[row] += QStringLiteral(", Instructions: ") + flag.instructions;
            // A shared row is listed once; its text is looked up after the loop and then holds all
            // the additions.
            if (!changedRows.contains(row))
                changedRows << row;
            marked << flag.id;
            (what == FlagPrint::Document ? flag.printedDoc : what == FlagPrint::Envelope ? flag.printedEnv : flag.printedLabel) = true;
        }
        // The marks are one statement and the rows' texts are not read
        // back: they go out with the commit rather than as a wait each.
        const reports::ChosenIds markedIds(db, marked);
        const reports::SqlCondition markedFlags = markedIds.condition(QStringLiteral("flags"));
        QVariantList params{true};
        params << markedFlags.params;
        db.executeQueued(QStringLiteral("UPDATE flags SET ") + column + QStringLiteral(" = ? WHERE ") + markedFlags.sql,
                         params);
        writeHistoryTexts(db, changedRows, texts);
        tx.commit();
    });
    // Comes after the commit, so that the change is announced only once it is stored; an exception
    // above skips it.
    stamps.SetDataChanged(ChangeKind::ContactHistory);
    return out;
}

QString FlagInstructionsText(const QList<FlagRow>& flags)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // The closing line ends of one flag and the opening one of the next put two empty lines
    // between them. No flags give an empty text.
    for (const FlagRow& flag : flags)
        text += crlf + flag.contactName + QStringLiteral(": ") + flag.document + crlf + crlf + flag.instructions + crlf + crlf;
    return text;
}

} // namespace tavrell::communication
