#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace tavrell {

/// Where a saved password is kept: the desktop keyring. The ini file holds
/// only a marker that one is saved, never the password itself.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    /// False when there is nowhere safe to keep a secret; callers then save nothing.
    virtual bool available() const = 0;
    virtual bool save(const QString& key, const QString& secret) = 0;
    /// The saved secret; nullopt when there is none or it cannot be read.
    virtual std::optional<QString> load(const QString& key) = 0;
    virtual void remove(const QString& key) = 0;
};

/// The keyring of the desktop session (Secret Service, KWallet) when one
/// answers; otherwise a store that saves nothing.
std::unique_ptr<SecretStore> makeDesktopSecretStore();

/// Saves nothing and says so.
class NoSecretStore : public SecretStore {
public:
    bool available() const override { return false; }
    bool save(const QString&, const QString&) override { return false; }
    std::optional<QString> load(const QString&) override { return std::nullopt; }
    void remove(const QString&) override {}
};

/// What the ini file holds in place of a password kept in the keyring. Older
/// versions, the only ones that saved a password in clear, kept at most 8
/// characters, so a saved one can never look like this.
inline QString keyringMarker() { return QStringLiteral("(in keyring)"); }

/// The store the session uses; the desktop keyring unless one was installed.
SecretStore& secretStore();
/// Installs `store` (not owned); nullptr returns to the desktop keyring.
void setSecretStore(SecretStore* store);

} // namespace tavrell
