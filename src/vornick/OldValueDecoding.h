#pragma once

#include "vornick/OldOfficeReader.h"

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace tavrell::vornick {

/// One field of an old table as the reading tools deliver it: its UTF-8
/// text, or Null.
struct OldField {
    QByteArray text;
    bool null = false;
};

/// The typed value of `field` in a column of `type`; nullopt when the text is
/// no value of that type (a damaged file or a tool that misspoke).
///
/// The texts read are the tools' own forms, whatever this machine's locale:
/// - Boolean: "1" or "0" (or "TRUE", "FALSE"); Byte, Integer, Long: a whole
///   number within the type's range, as int.
/// - Currency: a decimal number of at most four places (further zeros
///   allowed), read digit by digit into a `Currency`, never through a float;
///   a value outside its 64 bits is refused. Numeric: a `DecimalNumber`, exact.
/// - Single (float) and Double: a number with a point for decimals.
/// - DateTime: "yyyy-MM-dd HH:mm:ss" (a year before 1000 may have fewer
///   digits). The old engine keeps no time zone: the value is a QDateTime in
///   UTC holding the file's wall-clock date and time, so that no summer-time
///   rule of this machine shifts it; use its date() and time().
/// - Text, Memo and Unknown: the text, line breaks and every script kept;
///   invalid UTF-8 is refused.
/// - ReplicationId: a GUID in braces, given as that text or as the
///   hexadecimal digits of its bytes; the value is the braced text.
/// - Binary and OLE: the bytes in hexadecimal digits, two a byte.
/// A Null field is an invalid QVariant for every type; an empty text stays an
/// empty QString, and a 0 stays 0.
std::optional<QVariant> decodeOldValue(OldColumnType type, const OldField& field);

} // namespace tavrell::vornick
