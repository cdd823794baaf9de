/*
 * Holds the fixed word lists for activities, asset classes and projects, each built on first use
 * and handed out by reference. Activity types also convert between name and code.
 */
#include "foundation/Vocabulary.h"

namespace tavrell::Vocabulary {

const QStringList& activityTypes()
{
    // The position is the code, so reordering or inserting names changes what existing codes mean:
    // 0 is "Travel", 3 is "E-Mail".
    static const QStringList names{
        QStringLiteral("Travel"),      QStringLiteral("Phone"),   QStringLiteral("Mail"),
        QStringLiteral("E-Mail"),      QStringLiteral("Fax"),     QStringLiteral("Appointment"),
        QStringLiteral("Meeting"),     QStringLiteral("Task"),    QStringLiteral("Other"),
    };
    return names;
}

int activityTypeCount()
{
    return int(activityTypes().size());
}

QString activityTypeName(int code)
{
    // The range test comes first because at() requires a valid index; codes -1 and 9 give an empty
    // text.
    return code >= 0 && code < activityTypeCount() ? activityTypes().at(code) : QString();
}

int activityTypeIndex(const QString& name)
{
    // The match is exact and case-sensitive, and an unknown name gives -1.
    return int(activityTypes().indexOf(name));
}

const QStringList& assetClassNames()
{
    static const QStringList names{
        QStringLiteral("Equity"), QStringLiteral("Fixed"), QStringLiteral("Cash"),
        QStringLiteral("Direct"), QStringLiteral("Other"),
    };
    return names;
}

const QStringList& projectStatuses()
{
    static const QStringList names{
        QStringLiteral("Active"),    QStringLiteral("Closed"),    QStringLiteral("In Planning"),
        QStringLiteral("In Progress"), QStringLiteral("Completed"), QStringLiteral("Cancelled"),
    };
    return names;
}

} // namespace tavrell::Vocabulary
