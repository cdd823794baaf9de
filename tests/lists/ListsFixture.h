#pragma once

#include "catalog/ListFixture.h"
#include "catalog/ListMembers.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"

#include <QHash>
#include <QString>

namespace tavrell::test {

/// An office of a few hundred contacts: `Contacts` owned by Pat (7) and Sam
/// (9) in turn, surnames "S000".. in the opposite order of their ids, and
/// three owned by Lee (11), whom the users of these tests may not see.
class ListsOffice : public DbTest {
protected:
    static constexpr int Pat = 7, Sam = 9, Lee = 11;
    static constexpr int Contacts = 300;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().setCurrentUserId(Pat);
        QList<QVariantList> rows;
        for (int i = 0; i < Contacts; ++i)
            rows.append({i + 1, QStringLiteral("S%1").arg(Contacts - 1 - i, 3, 10, QChar('0')), QStringLiteral("N%1").arg(i),
                         i % 2 ? Sam : Pat, QStringLiteral("555-%1").arg(i)});
        for (int i = 0; i < 3; ++i)
            rows.append({Contacts + 1 + i, QStringLiteral("Hidden%1").arg(i), QStringLiteral("H"), Lee, QString()});
        db().bulkInsert(QStringLiteral("clients"), {"id", "Surname", "Name", "userid", "PHome"}, rows);
        db().syncKeyGenerator(QStringLiteral("clients"));
    }

    /// Every right, and only Pat's and Sam's contacts to see.
    static void seesPatAndSam(Session& session)
    {
        QString rights(245, u'1');
        rights[rightIndex(Right::AccessAllClientsAndNonClients)] = u'0';
        session.rights.setLevelRights(rights);
        session.VisibleUsers = {{"Pat", Pat, 0, false}, {"Sam", Sam, 0, false}};
    }
    qint32 addList(const QString& name, int type, qint32 owner, const QString& sql = {}, QVariant total = {})
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO lists (ListName, ListType, UserID, Total, numtabls, sql) VALUES (?, ?, ?, ?, 0, ?)",
            {name, type, owner, total, sql}));
    }
    /// Members `first`..`last` (record ids) with status id % 8.
    void addMembers(qint32 list, int first, int last)
    {
        QList<QVariantList> rows;
        for (int id = first; id <= last; ++id)
            rows.append({list, id, id % 8});
        db().bulkInsert(QStringLiteral("listmmbr"), {"ListID", "LstMemID", "Status"}, rows);
    }
    void addOutput(qint32 list, int idx, const QString& table, const QString& field, int type = 1)
    {
        db().Execute("INSERT INTO listflds (ListId, lstfdtyp, idx, TablName, FldName, SubType, flddesc, fldtype) "
                     "VALUES (?, 1, ?, ?, ?, 0, ?, ?)",
                     {list, idx, table, field, field, type});
    }

    ListDictionary t;
};

} // namespace tavrell::test
