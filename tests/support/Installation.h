#pragma once

#include "foundation/IniFile.h"
#include "foundation/SecretStore.h"
#include "support/DbFixture.h"
#include "support/FakeSecretStore.h"

#include <memory>

namespace tavrell::test {

/// An installation of the program in a folder of its own: its ini file, its
/// program folder and an in-memory keyring, put back when it goes.
class Installation {
public:
    explicit Installation(const QString& folder)
    {
        setIniFilePath(folder + QStringLiteral("/ostavo.ini"));
        setProgramFolder(folder + QStringLiteral("/app"));
        setSecretStore(&keyring);
    }
    ~Installation()
    {
        setSecretStore(nullptr);
        setIniFilePath({});
        setProgramFolder({});
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    FakeSecretStore keyring;
};

/// A database test with an installation of its own; `prepare()` runs once
/// both are there. It logs on as a workstation does, over the network.
class InstalledDbTest : public DbTest {
protected:
    bool overNetwork() const override { return true; }
    virtual void prepare() {}
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        installation = std::make_unique<Installation>(tempPath(QString()));
        prepare();
    }
    void TearDown() override
    {
        installation.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<Installation> installation;
};

} // namespace tavrell::test
