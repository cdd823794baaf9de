/*
 * Pairs each box's stored number with the text the box showed for it, so that a later read can
 * tell an untouched box from one typed into.
 */
#include "records/ui/ShownNumbers.h"

#include "controls/ui/vText.h"

namespace tavrell::records {

void ShownNumbers::show(controls::vText* box, const QString& stored)
{
    box->setText(stored);
    // Read back from the box, whose text may hold fewer places than `stored`.
    m_numbers[box] = Shown{stored, box->text().toString()};
}

QString ShownNumbers::in(const controls::vText* box) const
{
    const QString text = box->text().toString();
    if (const auto shown = m_numbers.find(box); shown != m_numbers.end() && shown->second.shown == text)
        return shown->second.stored;
    return text;
}

void ShownNumbers::keepTyped()
{
    for (auto& [box, number] : m_numbers) {
        const QString text = box->text().toString();
        if (text != number.shown)
            number = Shown{text, text};
    }
}

} // namespace tavrell::records
