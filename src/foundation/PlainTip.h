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

/// A stored text (a contact's name, a phone number) as a menu item shows
/// it: as typed. A menu takes an ampersand as the mark of its access key, so
/// "Smith & Jones" showed as "Smith  Jones" with the J underlined; each one
/// is doubled to stand for itself.
inline QString plainMenuText(const QString& text)
{
    return QString(text).replace(u'&', QLatin1String("&&"));
}

} // namespace tavrell
