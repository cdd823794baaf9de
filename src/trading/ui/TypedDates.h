#pragma once

#include "controls/ui/vText.h"

#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QString>

namespace tavrell::trading {

/// Keeps what the user last typed into date boxes. A date box empties a text
/// it cannot read when it is left; a check that finds the box empty shows
/// the typed text again, so that it is refused as no date rather than taken
/// for a box left empty.
class TypedDates {
public:
    void watch(QObject* owner, controls::vText* box)
    {
        QObject::connect(box->field(), &QLineEdit::textEdited, owner,
                         [this, box](const QString& text) { m_typed[box] = text; });
    }
    /// True when the box is empty because it threw away what was typed last;
    /// the box then shows that text again.
    bool restoreDropped(controls::vText* box) const
    {
        const QString typed = m_typed.value(box);
        if (!box->displayText().trimmed().isEmpty() || typed.trimmed().isEmpty())
            return false;
        box->field()->setText(typed);
        return true;
    }

private:
    QHash<const controls::vText*, QString> m_typed;
};

} // namespace tavrell::trading
