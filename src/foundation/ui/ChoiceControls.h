#pragma once

#include <QString>
#include <functional>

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

/// What the selected entry of a code-list combo means.
enum class ChoiceAction {
    Entry,        ///< an ordinary entry, or nothing selected
    Separator,    ///< the line before the editing entry
    EditChoices,  ///< "Edit Choices..."
};
ChoiceAction ChoiceComboAction(const QComboBox* combo);

/// The choice handler of a code-list box: an entry becomes the box's last
/// code; "Edit Choices..." first runs `editChoices` (the code-list editor,
/// which refills the box); after it, as after the separator, the box shows
/// its last code again, with `quiet` set meanwhile so that the owner's own
/// change handler lets the reselection pass. Returns what was chosen.
ChoiceAction settleCodeChoice(QComboBox* combo, int& lastCode, bool& quiet, const std::function<void()>& editChoices);

/// Shows a record's stored code in a code-list box: selects the entry with
/// that code. When the list has none (an entry deleted on another
/// workstation, a code written by an import) the code itself is added as an
/// entry, ahead of the editing entries, and selected: a stored value is
/// never shown as "Unspecified", and saving the record keeps it. Such an
/// entry stays only while its record is shown: the next call takes it out.
/// Code 0
/// selects "Unspecified" (or the first entry when the box has none).
void ShowStoredChoice(QComboBox* combo, int code);
/// The same for a list whose records store the entry's text (person types):
/// a text the list lacks is added as an entry of its own.
void ShowStoredChoiceText(QComboBox* combo, const QString& text);

/// Whether the box holds an entry added for the record's stored value that
/// the list lacks (by `ShowStoredChoice` or `ShowStoredChoiceText`), whichever
/// entry is current.
bool ShowsStoredOnlyEntry(const QComboBox* combo);
/// Selects `code` again in a box just refilled from its list (after "Edit
/// Choices..."): a value that was shown as an entry of its own is shown so
/// again; a code the editor deleted gives "Unspecified" (the first entry).
void ReselectChoice(QComboBox* combo, int code, bool wasStoredOnly);
/// Refills a code-list box through `refill` and selects `code` again as
/// `ReselectChoice` does (a code the refill lost gives the first entry);
/// returns the code now selected.
int RefillKeepingChoice(QComboBox* combo, int code, const std::function<void()>& refill);
/// The same for a list whose records store the entry's text.
void ReselectChoiceText(QComboBox* combo, const QString& text, bool wasStoredOnly);

/// The item data (the code) of a combo's current entry; 0 when none is current.
int comboItemData(const QComboBox* combo);

} // namespace tavrell
