#pragma once

#include <QString>
#include <QTextDocument>

namespace tavrell {

/// A stored text (a name, an activity's text, a path) as a tool tip shows
/// it: as it was typed. A tool tip, like a label left to decide for itself,
/// takes a text that looks like HTML as HTML, so that a colleague's "<img
/// src=...>" in a name would show a picture read from this computer, or a
/// heading in place of the text; such a text is handed over escaped, kept
/// on its lines, and every other text as it stands.
inline QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace tavrell
