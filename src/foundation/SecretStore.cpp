/*
 * Keeps secrets in the desktop keyring through QtKeychain and gives the program one store to reach
 * them. Every keyring access is an asynchronous job that runJob() turns into a blocking call with
 * a nested event loop. The desktop store is chosen by a probe when first needed and then kept; an
 * installed store takes precedence over it.
 */
#include "foundation/SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace tavrell {

namespace {

const QString Service = QStringLiteral("Tavrell");

/// Runs one keyring job to its end; the keyring answers over D-Bus, so the
/// wait is bounded in case no keyring daemon ever answers.
QKeychain::Error runJob(QKeychain::Job& job)
{
    // The callers' jobs live on the stack and are still asked for error() and text after they
    // finish, so a job must not delete itself.
    job.setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    job.start();
    // A job that finishes inside start() has already called quit(), which does nothing to a loop
    // not yet running; exec() would then sit out the ten seconds.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished ? job.error() : QKeychain::OtherError;
}

class KeychainStore : public SecretStore {
public:
    bool available() const override
    {
        // Asking for a key that is not there tells whether a keyring answers at all.
        if (!m_probed) {
            QKeychain::ReadPasswordJob job(Service);
            job.setInsecureFallback(false);
            job.setKey(QStringLiteral("availability probe"));
            const QKeychain::Error e = runJob(job);
            m_available = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
            // The answer is kept for this object's life, so a silent keyring costs the wait once.
            m_probed = true;
        }
        return m_available;
    }

    bool save(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(Service);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(secret);
        return runJob(job) == QKeychain::NoError;
    }

    std::optional<QString> load(const QString& key) override
    {
        QKeychain::ReadPasswordJob job(Service);
        job.setInsecureFallback(false);
        job.setKey(key);
        // A missing entry, a refusal and a timeout all read as nullopt.
        if (runJob(job) != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    }

    void remove(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(Service);
        job.setInsecureFallback(false);
        job.setKey(key);
        runJob(job);
    }

private:
    mutable bool m_probed = false;
    mutable bool m_available = false;
};

SecretStore* g_store = nullptr;

} // namespace

std::unique_ptr<SecretStore> makeDesktopSecretStore()
{
    auto keychain = std::make_unique<KeychainStore>();
    if (keychain->available())
        return keychain;
    return std::make_unique<NoSecretStore>();
}

SecretStore& secretStore()
{
    if (g_store)
        return *g_store;
    static const std::unique_ptr<SecretStore> desktop = makeDesktopSecretStore();
    return *desktop;
}

void setSecretStore(SecretStore* store)
{
    g_store = store;
}

} // namespace tavrell
