#pragma once

#include <QCoreApplication>
#include <QHelpEvent>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace tavrell::test {

/// What a tool tip's text reads on the screen: a text that looks like HTML
/// is laid out as HTML by the tool tip, every other one shown as it is.
inline QString toolTipAsRead(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument page;
    page.setHtml(tip);
    return page.toPlainText();
}

/// What a label reads on the screen: its text laid out as its format says.
inline QString labelAsRead(const QLabel* label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument page;
    page.setHtml(text);
    return page.toPlainText();
}

/// The pointer rests at `pos` of `viewport` until its tool tip shows;
/// returns the tip's text as the user reads it, empty when none shows.
inline QString restPointer(QWidget* viewport, const QPoint& pos)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? toolTipAsRead(QToolTip::text()) : QString();
}

/// How many pixels of `colour` the widget shows: a picture drawn in it is
/// told by a colour nothing else of it has.
inline int pixelsOf(QWidget* widget, const QColor& colour)
{
    const QImage shown = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += shown.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace tavrell::test
