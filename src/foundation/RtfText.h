#pragma once

#include <QString>

namespace tavrell {

/// Text as RTF: the control characters escaped, line breaks as \line, tabs
/// as \tab, and every character beyond ASCII as \u with its UTF-16 unit
/// (signed, as RTF reads it); other control characters are left out.
QString rtfEscaped(const QString& text);

} // namespace tavrell
