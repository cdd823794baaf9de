#include "foundation/ui/CodeListBox.h"

#include "foundation/CodeLists.h"

#include <QSignalBlocker>

namespace tavrell {

CodeListBox::CodeListBox(ChoiceCache& choices, QString tag, QString caption, QWidget* parent)
    : QComboBox(parent), m_choices(choices), m_tag(std::move(tag)), m_caption(std::move(caption))
{
    connect(this, qOverload<int>(&QComboBox::activated), this, &CodeListBox::chosen);
    // An entry selected from code (a script's step, a test) is the code too.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (ChoiceComboAction(this) == ChoiceAction::Entry)
            m_code = comboItemData(this);
    });
}

void CodeListBox::fill(bool editEntries, bool reload)
{
    const QSignalBlocker quiet(this);
    LoadChoices(m_choices, m_tag, reload, true, true, this, editEntries);
    ShowStoredChoice(this, m_code);
}

void CodeListBox::refill(bool editEntries)
{
    const QSignalBlocker quiet(this);
    m_code = RefillKeepingChoice(this, m_code, [this, editEntries] {
        LoadChoices(m_choices, m_tag, true, true, true, this, editEntries);
    });
}

void CodeListBox::showCode(int code)
{
    const QSignalBlocker quiet(this);
    ShowStoredChoice(this, code);
    m_code = comboItemData(this);
}

void CodeListBox::chosen()
{
    // After the separator or the editor, back to the code the record holds
    // (after a refill by the editor: the code the refill kept, "Unspecified"
    // for one it deleted).
    bool quiet = false;
    const ChoiceAction action = settleCodeChoice(this, m_code, quiet, [this] {
        if (m_edit)
            m_edit(m_caption, m_tag);
    });
    if (action == ChoiceAction::Entry)
        emit codeChosen(m_code);
}

} // namespace tavrell
