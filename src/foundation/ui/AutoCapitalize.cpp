/*
 * Rewrites a line edit's text through AutoCapitalizeText, touching the box only when the result
 * differs.
 */
#include "foundation/ui/AutoCapitalize.h"

#include "foundation/FieldFormat.h"

#include <QLineEdit>

namespace tavrell {

void AutoCapitalize(QLineEdit& box)
{
    const QString text = box.text();
    const QString capitalised = AutoCapitalizeText(text, box.cursorPosition());
    // Without this return, setText would emit textChanged and re-enter a handler that calls this,
    // without end.
    if (capitalised == text)
        return;
    box.setText(capitalised);
    box.setCursorPosition(static_cast<int>(capitalised.size()));
}

} // namespace tavrell
