#pragma once

#include "catalog/ListFixture.h"
#include "communication/DocumentMerge.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"

#include <QDir>
#include <memory>

namespace tavrell::test {

/// A small office to merge from: contacts 1 to 12 of Pat (7) and Sam (9)
/// named "Contact 01" .. "Contact 12" but with surnames in the opposite
/// order, and contact 13 of Lee (11), whom the merging user may not see;
/// the merge environment of a user who sees Pat's and Sam's records and
/// holds every right, with its private folder in the test's folder.
class MergeOffice : public DbTest {
protected:
    static constexpr int Pat = 7, Sam = 9, Lee = 11;
    static constexpr int Visible = 12, Hidden = 13;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().setCurrentUserId(Pat);
        QList<QVariantList> rows;
        for (int i = 1; i <= Visible; ++i)
            rows.append({i, QStringLiteral("Contact %1").arg(i, 2, 10, QChar('0')),
                         QStringLiteral("S%1").arg(Visible - i, 2, 10, QChar('0')), QStringLiteral("Friend %1").arg(i),
                         QStringLiteral("%1 Main Street").arg(i), i % 2 ? Sam : Pat});
        rows.append({Hidden, QStringLiteral("Contact Hidden"), QStringLiteral("H"), QStringLiteral("Secret"),
                     QStringLiteral("Nowhere"), Lee});
        db().bulkInsert(QStringLiteral("clients"), {"id", "Name", "Surname", "dear", "HAddress", "userid"}, rows);
        db().syncKeyGenerator(QStringLiteral("clients"));
        stamps = std::make_unique<ChangeStamps>(db());
        stamps->InitChangeStamps();
        env = std::make_unique<communication::MergeEnvironment>(communication::MergeEnvironment{
            db(), *stamps, t.dd, Visibility::owners({Pat, Sam}), Pat, [this](Right right) { return !refused.contains(rightIndex(right)); },
            {{QStringLiteral("Pat"), Pat}, {QStringLiteral("Sam"), Sam}},
            communication::MergeFolder::create(tempPath(QStringLiteral("merges")))});
    }

    qint32 addList(const QString& name, int type = 0)
    {
        return qint32(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID, numtabls) VALUES (?, ?, ?, 0)",
                                              {name, type, Pat}));
    }
    /// Members with status id % 8.
    void addMembers(qint32 list, const QList<int>& ids)
    {
        QList<QVariantList> rows;
        for (int id : ids)
            rows.append({list, id, id % 8});
        db().bulkInsert(QStringLiteral("listmmbr"), {"ListID", "LstMemID", "Status"}, rows);
    }
    int historyRows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM history")).toInt(); }
    QStringList folderFiles() const { return QDir(env->folder.path()).entryList(QDir::Files); }

    ListDictionary t;
    QList<int> refused;  ///< rights the user does not hold
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<communication::MergeEnvironment> env;
};

} // namespace tavrell::test
