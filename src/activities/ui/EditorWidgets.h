#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <initializer_list>

namespace tavrell::activities {

/// Selects the entry of `combo` holding `value`, else its first entry.
inline void selectByItemData(QComboBox* combo, int value)
{
    const int at = combo->findData(value);
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
}

/// Makes `buttons` one exclusive group: a click on the chosen one keeps it chosen.
inline void exclusive(QObject* owner, std::initializer_list<QAbstractButton*> buttons)
{
    auto* group = new QButtonGroup(owner);
    for (QAbstractButton* b : buttons)
        group->addButton(b);
}

} // namespace tavrell::activities
