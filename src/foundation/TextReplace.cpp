#include "foundation/TextReplace.h"

namespace tavrell {

QString ReplaceText(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    return result.replace(find, replacement, Qt::CaseSensitive);
}

void ReplaceTextNoCase(QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return;
    if (replacement.contains(find, Qt::CaseInsensitive)) {
        text.replace(find, replacement, Qt::CaseInsensitive);
        return;
    }
    // Each replacement shortens or changes the text so that the search ends;
    // the text is bounded, and every pass removes one occurrence of `find`.
    for (qsizetype at = text.indexOf(find, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(find, 0, Qt::CaseInsensitive))
        text.replace(at, find.size(), replacement);
}

} // namespace tavrell
