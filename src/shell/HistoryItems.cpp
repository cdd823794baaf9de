/*
 * Writes the rows that record dealings with a contact: history entries, related rows and flags for
 * mailings to be printed. AddHistoryItem prepares a new row and leaves its completion to an editor
 * form, while LogCorrespondence fills and stores a row in the caller's record set without asking
 * the user. For print flags, CheckPrintFlag gives the message for an incomplete flag, and
 * SavePrintFlag stores one after checking the employee again in the database.
 */
#include "shell/HistoryItems.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"
#include "foundation/Vocabulary.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tavrell::shell {

namespace {

bool isZero(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty() || v.toString().trimmed() == QLatin1String("0");
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime)
        return false;
    return v.toDouble() == 0;
}

} // namespace

bool AddHistoryItem(DBase& db, HistoryEditor& editor, int nTheInType, int ownerId, int activityType,
                    const QString& text, HistoryRowKind rowKind)
{
    HourglassOn();
    static const char* const tables[] = {"history", "reldocs", "relpple"};
    // The enum's value is the index, so the names must stay in the order of HistoryRowKind, and a
    // new kind needs its table added here.
    const QString table = QString::fromLatin1(tables[static_cast<int>(rowKind)]);
    // An empty selection of the table: the cursor only adds the new row.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {-1});
    rs->AddNew();
    if (rowKind == HistoryRowKind::History) {
        rs->setCols(QStringLiteral("client_id"), ownerId);
        rs->setCols(QStringLiteral("Type"), activityType);
    } else {
        // The other two tables name their owner in AccId and are given no activity type.
        rs->setCols(QStringLiteral("AccId"), ownerId);
    }
    rs->setCols(QStringLiteral("theText"), text);
    HourglassOff();
    // The row is still pending here and nothing below calls Update, so the editor has to store it
    // before it returns true.
    const bool saved = editor.ShowForm(nTheInType, *rs, rowKind);
    // The editor may already have ended the edit itself; only a row still pending is dropped, so
    // the record set is not left in the middle of an add.
    if (!saved && rs->editPending())
        rs->CancelUpdate();
    HourglassOff();
    return saved;
}

int LogCorrespondence(RecSet& history, const Session& session, int contactId, const QString& kind,
                      const QString& text, const QString& attachment, int chargeType, const QVariant& day,
                      const QVariant& time)
{
    // Read once, so that a default day and a default time come from the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    history.AddNew();
    history.setCols(QStringLiteral("client_id"), contactId);
    history.setCols(QStringLiteral("UserID"), session.userId());
    history.setCols(QStringLiteral("theDay"), isZero(day) ? QVariant(QDateTime(now.date(), QTime(0, 0))) : day);
    // The time is stored on 1899-12-30, the zero day of OLE Automation dates, and without
    // milliseconds: 14:05:09.730 becomes 1899-12-30 14:05:09.
    history.setCols(QStringLiteral("theTime"),
                    isZero(time) ? QVariant(QDateTime(QDate(1899, 12, 30), QTime(now.time().hour(),
                                                                                 now.time().minute(),
                                                                                 now.time().second())))
                                 : time);
    if (!attachment.isEmpty())
        history.setCols(QStringLiteral("attach"), attachment);
    struct Entry {
        const char* kind;
        int type;  // -1: the charge's own type
        const char* prefix;
    };
    // The kind must match one of these names exactly for Type and theText to be set. The types -2
    // and -3 are markers for the activity types looked up below under "Mail" and "E-Mail". So
    // "Invoice" with the text "1042" is stored as "Invoice: 1042" under the Mail type, and
    // chargeType counts for "Charge" alone.
    static const Entry entries[] = {{"Mail", -2, "Mail Document: "},
                                    {"E-Mail", -3, "E-Mail message: "},
                                    {"Invoice", -2, "Invoice: "},
                                    {"Charge", -1, "Charge: "}};
    for (const Entry& e : entries) {
        if (kind != QLatin1String(e.kind))
            continue;
        int type = chargeType;
        if (e.type == -2)
            type = GetActivityTypeIndex(QStringLiteral("Mail"));
        else if (e.type == -3)
            type = GetActivityTypeIndex(QStringLiteral("E-Mail"));
        history.setCols(QStringLiteral("Type"), type);
        history.setCols(QStringLiteral("theText"), QString::fromLatin1(e.prefix) + text);
        break;
    }
    history.Update();
    return int(history.newKey());
}

int GetActivityTypeIndex(const QString& name)
{
    // A negative index is turned into 0, so the lookup never puts a negative marker into a row's
    // Type.
    const int index = Vocabulary::activityTypeIndex(name);
    return index < 0 ? 0 : index;
}

int GetUserType(const Session& session, int userId)
{
    // Stays 0 when the id is not among the session's visible users.
    int kind = 0;
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.ID == userId)
            kind = u.UserType;
    return kind;
}

QString CheckPrintFlag(const PrintFlag& flag)
{
    // An empty result means the flag may be saved. The document is checked first, so with both
    // missing the user is told of the document.
    if (flag.withDocument && flag.document.trimmed().isEmpty())
        return QStringLiteral("You must select a document.");
    // "[None]" and "All" name nobody: the flag would be listed in no one's
    // flagged mailings and never printed.
    if (flag.userId <= 0)
        return QStringLiteral("You must select the employee who will print it.");
    return {};
}

// Returns the new flag's key, or 0 without writing anything when the employee is no longer in the
// users table.
int SavePrintFlag(DBase& db, const PrintFlag& flag)
{
    // Its contact may have been deleted at another workstation while the
    // dialog was open: read in the write's transaction.
    return writeForContactsNow(db, {flag.contactId}, [&] {
        // The box was filled when the dialog opened: the employee may have been
        // deleted since, and his flag would be listed in no one's mailings.
        if (!EmployeesNow(db).contains(flag.userId))
            return 0;
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM flags WHERE UserID = ?"), {-1});
        rs->AddNew();
        rs->setCols(QStringLiteral("UserID"), flag.userId);
        rs->setCols(QStringLiteral("ContactID"), flag.contactId);
        // A document name left over in the flag is not stored when withDocument is off.
        rs->setCols(QStringLiteral("Document"), flag.withDocument ? flag.document : QString());
        rs->setCols(QStringLiteral("Instructions"), flag.instructions);
        // The document, the envelope and the label each have their own printed mark, and a new
        // flag starts with none of them set.
        rs->setCols(QStringLiteral("printeddoc"), false);
        rs->setCols(QStringLiteral("printedenv"), false);
        rs->setCols(QStringLiteral("printedlabel"), false);
        rs->Update();
        return int(rs->newKey());
    });
}

// Reads the table afresh at each call instead of using the session's user list, which is what lets
// SavePrintFlag notice an employee deleted in the meantime.
QSet<int> EmployeesNow(DBase& db)
{
    QSet<int> ids;
    db.readRows(QStringLiteral("SELECT id FROM users"), {}, [&ids](QSqlQuery& q) {
        while (q.next())
            ids.insert(q.value(0).toInt());
    });
    return ids;
}

} // namespace tavrell::shell
