#pragma once

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"
#include "trading/GlobalPostingRun.h"
#include "support/ScriptedMessages.h"

#include "PostingTestSupport.h"

#include <QSet>
#include <functional>
#include <string>
#include <vector>

namespace tavrell::test {

/// The logged-on user of the global posting suites: user 5, seeing user 5's
/// records, with the rights to post and to post every account's trades.
class GlobalPostingAccess : public shell::RecordAccess {
public:
    QSet<int> rights{rightIndex(Right::AccessToPostingOfTransactions), rightIndex(Right::ModifyClientAccountsTransactions),
                     rightIndex(Right::ModifyNonClientAccountsTransactions)};
    Visibility seen = Visibility::owners({5});
    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return seen; }
    QString employeeName(int) const override { return {}; }
};

/// A window stand-in: answers the cancel check and the confirmations from
/// its settings and counts what it was asked.
class ScriptedHost : public trading::GlobalPostingHost {
public:
    int cancelAtCheck = -1;        ///< the 0-based cancel check answered Yes; -1 none
    QSet<qint32> declined;         ///< accounts the user answers No for
    int checks = 0;
    QList<qint32> asked;
    int progress = 0;
    int maximum = 0;
    bool asks = true;              ///< false: every account is confirmed without a question
    std::function<void()> atCheck; ///< run at each cancel check, as another workstation posts meanwhile

    bool CancelRequested() override
    {
        if (atCheck)
            atCheck();
        return checks++ == cancelAtCheck;
    }
    bool asksEachAccount() const override { return asks; }
    bool ConfirmAccount(const trading::HolderPosition& holder, const QString&) override
    {
        asked << holder.acctId;
        return !declined.contains(holder.acctId);
    }
    void setProgress(int value, int max) override
    {
        progress = value;
        maximum = max;
    }
};

/// A stored trans row as a test compares it.
struct StoredRow {
    qint32 acct = 0;
    qint32 prod = 0;
    int type = 0;
    qint32 flags = 0;
    double quantity = 0;
    double onHand = 0;
    Price unitPrice;
    Price carryPrice;
    qint32 buyId = 0;
};

/// The rows of `product` (every product when 0) written after row `afterId`, in id order.
inline std::vector<StoredRow> storedRows(DBase& db, qint32 product, qint32 afterId = 0)
{
    auto rs = db.OpenRecordset("SELECT * FROM trans WHERE id > ? AND (prod_id = ? OR ? = 0) ORDER BY id",
                               {afterId, product, product});
    std::vector<StoredRow> rows;
    for (; !rs->eof(); rs->MoveNext())
        rows.push_back({rs->Cols("acc_id").toInt(), rs->Cols("prod_id").toInt(), rs->Cols("typeoftrans").toInt(),
                        rs->Cols("flags").toInt(), rs->Cols("bsquant").toDouble(), rs->Cols("qonhand").toDouble(),
                        rs->Cols("unitprice").value<Price>(), rs->Cols("carryprice").value<Price>(),
                        rs->Cols("buyid").toInt()});
    return rows;
}

/// Stored rows as a failure message shows them.
inline std::string describeRows(const std::vector<StoredRow>& rows)
{
    std::string text;
    for (const StoredRow& r : rows)
        text += QStringLiteral(" [type %1 flags %2 qty %3 price %4]")
                    .arg(r.type).arg(r.flags).arg(r.quantity, 0, 'g', 12).arg(r.unitPrice.toPlain())
                    .toStdString();
    return text;
}

inline qint32 lastTransId(DBase& db)
{
    return db.scalar("SELECT COALESCE(MAX(id), 0) FROM trans").toInt();
}

/// A contact of `owner` of person type `persType` owning account `acct`.
inline void ownAccount(DBase& db, qint32 acct, int owner, const char* persType)
{
    const qint64 contact = db.insertReturningKey("INSERT INTO clients (userid, PersType, Name) VALUES (?, ?, ?)",
                                                 {owner, QString::fromLatin1(persType), QStringLiteral("Holder")});
    db.Execute("UPDATE files SET ownerid = ? WHERE id = ?", {qint32(contact), acct});
}

/// Records, with each message, whether a transaction was open when it was shown.
class TransactionWatchingMessages : public ScriptedMessages {
public:
    explicit TransactionWatchingMessages(DBase& db) : m_db(db) {}
    int show(const QString& text, int style, const QString& title) override
    {
        if (m_db.transactionDepth() > 0)
            m_inTransaction << text;
        return ScriptedMessages::show(text, style, title);
    }
    const QStringList& inTransaction() const { return m_inTransaction; }

private:
    DBase& m_db;
    QStringList m_inTransaction;
};

} // namespace tavrell::test
