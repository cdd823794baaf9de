#pragma once

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/model/ReportGroups.h"
#include "support/DbFixture.h"

#include <memory>

namespace tavrell::test {

/// An office with a logged-on user 3 (member of workgroup 12), who holds
/// every right unless a test takes one away, and the report groups of that
/// session.
class ReportGroupTest : public DbTest {
protected:
    static constexpr int Me = 3;
    static constexpr int Team = 12;
    static constexpr int Colleague = 7;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().setCurrentUserId(Me);
        m_session.CurrentLogon = QStringLiteral("me");
        m_session.VisibleUsers = {{QStringLiteral("Me"), Me, 0, false},
                                  {QStringLiteral("Team"), Team, 1, true},
                                  {QStringLiteral("Colleague"), Colleague, 0, false}};
        m_session.rights.setLevelRights(QString(245, u'1'));
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(Me);
        m_groups = std::make_unique<reports::ReportGroups>(db(), m_session, *m_options);
    }

    void TearDown() override
    {
        m_groups.reset();
        m_options.reset();
        DbTest::TearDown();
    }

    void withoutRight(int right)
    {
        QString level(245, u'1');
        level[right] = u'0';
        m_session.rights.setLevelRights(level);
    }

    /// A report header of `table` (reports or reportsdef); returns its id.
    qint32 addReport(const QString& name, reports::ReportGroupKind group, int type, int owner = 0,
                     const QString& table = QStringLiteral("reports"))
    {
        return qint32(db().insertReturningKey(QStringLiteral("INSERT INTO ") + table
                                                  + QStringLiteral(" (Name, Description, UserID, RptType, RptGroup, "
                                                                   "NumSections) VALUES (?, ?, ?, ?, ?, 0)"),
                                              {name, name + QStringLiteral(" described"), owner, type, int(group)}));
    }

    /// `count` reports of a group named "Report 01" ... in name order.
    QList<qint32> addReports(reports::ReportGroupKind group, int type, int count)
    {
        QList<qint32> ids;
        for (int i = 1; i <= count; ++i)
            ids << addReport(QStringLiteral("Report %1").arg(i, 2, 10, QChar(u'0')), group, type);
        return ids;
    }

    Session m_session;
    std::unique_ptr<OptionsStore> m_options;
    std::unique_ptr<reports::ReportGroups> m_groups;
};

} // namespace tavrell::test
