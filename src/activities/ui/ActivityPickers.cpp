#include "activities/ui/ActivityPickers.h"

#include "catalog/DataDictionary.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/SharedImages.h"

#include <QComboBox>

namespace tavrell::activities {

namespace {
const QString allText = QStringLiteral("All");
}

void LoadTypeImageCombo(QComboBox& combo, bool includeAll)
{
    combo.clear();
    // With "All" first the types keep their positions (a type's position is
    // its code), so "All" takes the place of the first type, "Travel": the
    // planner's filter reads its choice, and stores it, by position.
    if (includeAll)
        combo.addItem(allText, -1);
    const QStringList& names = Vocabulary::activityTypes();
    for (int code = includeAll ? 1 : 0; code < names.size(); ++code)
        combo.addItem(SharedImages::activityTypeIcon(code), names[code], code);
}

void LoadPriorityCombo(QComboBox& combo, bool includeAll)
{
    combo.clear();
    if (includeAll)
        combo.addItem(allText, -1);
    QStringList texts;
    QList<qint32> ids;
    catalog::InitPriorities(texts, ids);
    for (int i = 0; i < texts.size(); ++i)
        combo.addItem(SharedImages::priorityIcon(ids[i]), texts[i], ids[i]);
}

void LoadTypeCombo(QComboBox& combo)
{
    combo.addItems(Vocabulary::activityTypes());
}

} // namespace tavrell::activities
