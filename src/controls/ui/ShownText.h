#pragma once

#include <QLineEdit>
#include <QString>

#include <algorithm>

namespace tavrell::controls {

/// Puts a stored value into a box as the user would read it: from its
/// start. A box given text keeps its cursor at the end, and a text wider
/// than the box then shows only its last characters.
///
/// `typedLimit`, when given, is the most the box takes typed: a value stored
/// longer (an import, a part the program worked out) is shown whole and an
/// edit of it keeps the rest, where the box would cut it to the limit.
inline void showText(QLineEdit* box, const QString& text, int typedLimit = 0)
{
    if (typedLimit > 0)
        box->setMaxLength(std::max(typedLimit, int(text.size())));
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace tavrell::controls
