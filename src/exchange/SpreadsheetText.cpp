#include "exchange/SpreadsheetText.h"

namespace tavrell::exchange {

namespace {

bool startsFormula(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// True when the value is a run of apostrophes (none included) followed by a
// formula's first character.
bool guarded(const QString& value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] == u'\'')
        ++i;
    return i < value.size() && startsFormula(value[i]);
}

} // namespace

QString toSpreadsheetText(const QString& value)
{
    return guarded(value) ? u'\'' + value : value;
}

QString fromSpreadsheetText(const QString& value)
{
    return value.startsWith(u'\'') && guarded(value) ? value.mid(1) : value;
}

} // namespace tavrell::exchange
