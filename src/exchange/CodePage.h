#pragma once

#include <QByteArray>
#include <QString>

namespace tavrell::exchange {

/// Windows-1252, the single-byte code page older import files and the
/// accounting program's journal files use. It differs from Latin-1 only in
/// 0x80..0x9F; the five codes it leaves unassigned keep their C1 meaning.
class CodePage1252 {
public:
    /// The bytes as text; every byte has a character.
    static QString decode(const QByteArray& bytes);
    /// The character of one byte.
    static char16_t character(unsigned char byte);
    /// The text as bytes; a character the code page cannot hold becomes "?"
    /// and is counted in `replaced`.
    static QByteArray encode(const QString& text, int& replaced);
};

} // namespace tavrell::exchange
