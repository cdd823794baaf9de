#pragma once

#include <QByteArray>
#include <QString>

namespace tavrell {

/// Users' passwords are kept as salted argon2id hashes in the text form of
/// libsodium ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), which the
/// administration utility writes the same way. Letter case counts.
namespace PasswordHash {

/// How much work and memory a new hash costs. The programs always hash at
/// Interactive; the test programs choose Minimum, since the employees of each
/// test office would otherwise spend most of a suite's time in hashing. A
/// stored hash names its own cost, so verify() reads hashes of either.
enum class Cost { Interactive, Minimum };
void setCost(Cost cost);

/// A new hash of `password` with a fresh salt. Throws std::runtime_error
/// when the hashing library cannot work (out of memory).
QString hash(const QString& password);
/// True when `stored` is in hash form rather than an older clear password.
bool isHash(const QString& stored);
/// Compares a typed password with a stored hash.
bool verify(const QString& stored, const QString& password);

/// The longest password the program takes where one is set or typed. Only
/// its hash is stored, so the length costs no room in the database.
constexpr int MaxLength = 128;
/// The shortest password the program sets: the administration's for every
/// employee, the new office's for its first one, its administrator.
constexpr int MinLength = 8;

/// Overwrites a password's characters and empties the string. Only a copy
/// no other string shares is overwritten (the others still read it); every
/// holder wipes its own once it is done with it.
void wipe(QString& secret);
void wipe(QByteArray& secret);

} // namespace PasswordHash

} // namespace tavrell
