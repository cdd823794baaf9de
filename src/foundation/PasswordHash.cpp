/*
 * Hashes passwords with libsodium and checks typed ones against stored hashes. Both hash and
 * verify start the library on first use and wipe their UTF-8 copy of the password before they
 * return; setCost affects only hashes made after it.
 */
#include "foundation/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace tavrell::PasswordHash {

namespace {
void ensureInit()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    static const int ok = sodium_init();
    if (ok < 0)
        throw std::runtime_error("the password hashing library could not start");
}
Cost& currentCost()
{
    static Cost cost = Cost::Interactive;
    return cost;
}
} // namespace

void setCost(Cost cost)
{
    currentCost() = cost;
}

QString hash(const QString& password)
{
    ensureInit();
    QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool minimum = currentCost() == Cost::Minimum;
    const int failed = crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                                         minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                         minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wiped before the result is checked, so the copy is cleared on the throwing path too.
    wipe(utf8);
    if (failed != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

bool verify(const QString& stored, const QString& password)
{
    // A stored clear password never matches here, even when the typed one equals it.
    if (!isHash(stored))
        return false;
    ensureInit();
    const QByteArray h = stored.toLatin1();
    QByteArray utf8 = password.toUtf8();
    const bool same = crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    wipe(utf8);
    return same;
}

void wipe(QString& secret)
{
    // The isDetached test must come before data(), which would detach a shared string, so that
    // only a fresh copy was zeroed. The size counts UTF-16 units: 8 of them are 16 bytes.
    if (!secret.isEmpty() && secret.isDetached())
        sodium_memzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipe(QByteArray& secret)
{
    if (!secret.isEmpty() && secret.isDetached())
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace tavrell::PasswordHash
