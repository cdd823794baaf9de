#include "foundation/ui/ChoiceControls.h"

#include "foundation/CodeLists.h"

#include <QComboBox>
#include <QListWidget>

namespace tavrell {

namespace {

// Both kinds of control are filled the same way; only how an item is added differs.
template <typename Control, typename Add>
void fillControl(ChoiceCache& cache, const QString& tag, bool reload, bool fill, bool includeUnspecified,
                 Control* control, bool editEntries, Add add)
{
    if (!fill || !control) {
        cache.LoadChoices(tag, reload);
        return;
    }
    const QList<ChoiceItem> items = cache.controlItems(tag, reload, includeUnspecified, editEntries);
    control->clear();
    for (const ChoiceItem& item : items)
        add(item);
}

} // namespace

void LoadChoices(ChoiceCache& cache, const QString& tag, bool reload, bool fill, bool includeUnspecified,
                 QComboBox* combo, bool editEntries)
{
    // An entry may be 255 characters long: a box as wide as one stretched its
    // window (a fixed-size dialog) far past the screen, its buttons out of
    // reach. A box of a list holding one longer than a stored name keeps the
    // width of a usual entry and shows the long one cut; lists of shorter
    // entries keep their own width.
    constexpr int LongEntry = 50;
    constexpr int UsualEntry = 24;
    bool longEntry = false;
    fillControl(cache, tag, reload, fill, includeUnspecified, combo, editEntries,
                [combo, &longEntry](const ChoiceItem& item) {
                    longEntry = longEntry || item.text.size() > LongEntry;
                    combo->addItem(item.text, item.itemData);
                });
    if (longEntry && combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
        combo->setMinimumContentsLength(UsualEntry);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
}

void LoadChoices(ChoiceCache& cache, const QString& tag, bool reload, bool fill, bool includeUnspecified,
                 QListWidget* list, bool editEntries)
{
    fillControl(cache, tag, reload, fill, includeUnspecified, list, editEntries, [list](const ChoiceItem& item) {
        auto* row = new QListWidgetItem(item.text, list);
        row->setData(Qt::UserRole, item.itemData);
    });
}

ChoiceAction ChoiceComboAction(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return ChoiceAction::Entry;
    const int data = combo->currentData().toInt();
    if (data == ChoiceCache::SeparatorData)
        return ChoiceAction::Separator;
    if (data == ChoiceCache::EditChoicesData)
        return ChoiceAction::EditChoices;
    return ChoiceAction::Entry;
}

ChoiceAction settleCodeChoice(QComboBox* combo, int& lastCode, bool& quiet, const std::function<void()>& editChoices)
{
    const ChoiceAction action = ChoiceComboAction(combo);
    if (action == ChoiceAction::EditChoices && editChoices)
        editChoices();
    if (action != ChoiceAction::Entry) {
        // The separator and the editing entry are no codes: back to the last one.
        const bool was = quiet;
        quiet = true;
        ShowStoredChoice(combo, lastCode);
        quiet = was;
    }
    lastCode = comboItemData(combo);
    return action;
}

namespace {

/// Marks the entries a box shows only for the record on it.
constexpr int StoredOnlyRole = Qt::UserRole + 1;

/// Takes out the entries added for the record shown before, and returns
/// where an entry the list lacks goes: before the separator of the editing
/// entries, else last.
int dropStoredOnlyEntries(QComboBox* combo)
{
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, StoredOnlyRole).toBool())
            combo->removeItem(i);
    const int separator = combo->findData(ChoiceCache::SeparatorData);
    return separator >= 0 ? separator : combo->count();
}

void selectOrFirst(QComboBox* combo, int row)
{
    combo->setCurrentIndex(row >= 0 ? row : (combo->count() > 0 ? 0 : -1));
}

} // namespace

void ShowStoredChoice(QComboBox* combo, int code)
{
    if (!combo)
        return;
    const int end = dropStoredOnlyEntries(combo);
    int row = combo->findData(code);
    if (row < 0 && code != 0) {
        row = end;
        combo->insertItem(row, QString::number(code), code);
        combo->setItemData(row, true, StoredOnlyRole);
    }
    selectOrFirst(combo, row);
}

void ShowStoredChoiceText(QComboBox* combo, const QString& text)
{
    if (!combo)
        return;
    const int end = dropStoredOnlyEntries(combo);
    int row = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0 && !text.isEmpty()) {
        row = end;
        combo->insertItem(row, text, 0);
        combo->setItemData(row, true, StoredOnlyRole);
    }
    selectOrFirst(combo, row);
}

bool ShowsStoredOnlyEntry(const QComboBox* combo)
{
    if (!combo)
        return false;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, StoredOnlyRole).toBool())
            return true;
    return false;
}

void ReselectChoice(QComboBox* combo, int code, bool wasStoredOnly)
{
    if (!combo)
        return;
    if (wasStoredOnly) {
        ShowStoredChoice(combo, code);
        return;
    }
    dropStoredOnlyEntries(combo);
    selectOrFirst(combo, combo->findData(code));
}

int RefillKeepingChoice(QComboBox* combo, int code, const std::function<void()>& refill)
{
    const bool storedOnly = ShowsStoredOnlyEntry(combo);
    refill();
    ReselectChoice(combo, code, storedOnly);
    return comboItemData(combo);
}

void ReselectChoiceText(QComboBox* combo, const QString& text, bool wasStoredOnly)
{
    if (!combo)
        return;
    if (wasStoredOnly) {
        ShowStoredChoiceText(combo, text);
        return;
    }
    dropStoredOnlyEntries(combo);
    selectOrFirst(combo, combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

int comboItemData(const QComboBox* combo)
{
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
}

} // namespace tavrell
