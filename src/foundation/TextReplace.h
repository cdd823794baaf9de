#pragma once

#include <QString>

namespace tavrell {

/// `text` with every occurrence of `find` replaced (case-sensitive, left to
/// right, no overlaps; replaced text is not searched again).
QString ReplaceText(const QString& text, const QString& find, const QString& replacement);

/// Replaces `find` in `text` without regard to case, searching the changed
/// text again from its start until no occurrence is left, so "&amp;amp;"
/// becomes "&" in one call. A replacement that itself contains `find` is
/// replaced in one pass only, so the call always ends.
void ReplaceTextNoCase(QString& text, const QString& find, const QString& replacement);

} // namespace tavrell
