#pragma once

#include <QString>

class QComboBox;
class QListWidget;

namespace tavrell {

class ChoiceCache;

/// Fills a combo or list box with a code list: makes sure the tag is cached
/// (reading it again with `reload`) and, with `fill`, clears the control and
/// adds the entries with their codes as item data (Qt::UserRole), entry 0
/// "Unspecified" only with `includeUnspecified`, and the separator and
/// "Edit Choices..." with `editEntries` for a user who may modify the set-up.
void LoadChoices(ChoiceCache& cache, const QString& tag, bool reload, bool fill, bool includeUnspecified,
                 QComboBox* combo, bool editEntries = false);
void LoadChoices(ChoiceCache& cache, const QString& tag, bool reload, bool fill, bool includeUnspecified,
                 QListWidget* list, bool editEntries = false);

/// What the selected entry of a code-list combo means: 2 an ordinary entry
/// or nothing selected, -1 the separator, -2 "Edit Choices...".
int ChoiceComboAction(const QComboBox* combo);

/// The item data (the code) of a combo's current entry; 0 when none is current.
int comboItemData(const QComboBox* combo);

} // namespace tavrell
