#pragma once

#include "controls/UDFMaster.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"

#include <QString>
#include <memory>

namespace tavrell::test {

/// A suite over user fields: none of the new office's slots (the suite lays
/// out its own with `slot`), a session of Ann with every right, her options
/// and the user-field master of the session's user.
class UserFieldTest : public DbTest {
public:
    static constexpr int AnnUser = 7;

protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("DELETE FROM udfs");
        m_session.VisibleUsers = {{"Ann", AnnUser, 0, false}};
        m_session.rights.setLevelRights(QString(245, u'1'));
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(AnnUser);
        m_master = std::make_unique<controls::UDFMaster>(db(), *m_options, [this] { return m_session.userId(); });
    }
    void TearDown() override
    {
        m_master.reset();
        m_options.reset();
        DbTest::TearDown();
    }
    /// Adds the slot `col` of the values table `parent` in class `cls`, of
    /// user `user` (0: everyone's).
    void slot(const QString& parent, const QString& col, int cls, const QString& descr = {}, int user = 0,
              int type = 0, int decimals = 0)
    {
        db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {parent, col, descr, type, decimals, cls, user});
    }

    Session m_session;
    std::unique_ptr<OptionsStore> m_options;
    std::unique_ptr<controls::UDFMaster> m_master;
};

} // namespace tavrell::test
