#pragma once

#include <QLineEdit>
#include <QString>

namespace tavrell::controls {

/// Puts a stored value into a box as the user would read it: from its
/// start. A box given text keeps its cursor at the end, and a text wider
/// than the box then shows only its last characters.
inline void showText(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace tavrell::controls
