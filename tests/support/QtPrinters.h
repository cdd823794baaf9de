/*
 * Gives GoogleTest readable text for Qt values and the program's amounts; it finds each overload
 * by argument-dependent lookup, so an overload belongs in its type's own namespace.
 */
#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Lets GoogleTest print Qt values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
// ISODate leaves out milliseconds, so times differing only there print alike.
inline void PrintTo(const QTime& t, std::ostream* os) { *os << t.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QDateTime& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
// The type name comes first, so an int 5 ("int 5") and a text 5 ("QString 5") stay
// distinguishable.
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << (v.isNull() ? "Null" : v.typeName()) << ' ' << v.toString().toStdString();
}

namespace tavrell {
inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.toString().toStdString(); }
inline void PrintTo(const Price& p, std::ostream* os) { *os << p.toPlain().toStdString(); }
} // namespace tavrell
