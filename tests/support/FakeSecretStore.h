/*
 * Keeps secrets in a public hash that a test can fill or inspect directly; loading a key that is
 * not there gives nullopt, so a stored empty secret stays distinct from none.
 */
#pragma once

#include "foundation/SecretStore.h"

#include <QHash>

namespace tavrell::test {

/// A keyring in memory.
class FakeSecretStore : public SecretStore {
public:
    bool available() const override { return true; }
    bool save(const QString& key, const QString& secret) override
    {
        secrets[key] = secret;
        return true;
    }
    std::optional<QString> load(const QString& key) override
    {
        if (!secrets.contains(key))
            return std::nullopt;
        return secrets.value(key);
    }
    void remove(const QString& key) override { secrets.remove(key); }

    QHash<QString, QString> secrets;
};

} // namespace tavrell::test
