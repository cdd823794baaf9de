#pragma once

#include <QString>

namespace tavrell {

/// A user's name (a report, a window's title, a record) as the text of a
/// menu entry: shown as it stands, so the "&" of "Smith & Jones" is no
/// access key and does not vanish.
inline QString MenuText(const QString& name)
{
    return QString(name).replace(u'&', QLatin1String("&&"));
}

} // namespace tavrell
