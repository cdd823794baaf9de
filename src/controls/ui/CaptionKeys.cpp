#include "controls/ui/CaptionKeys.h"

#include "controls/ui/LUText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace tavrell::controls {

namespace {

class CaptionKeys : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        auto* label = qobject_cast<QLabel*>(watched);
        QWidget* field = label ? label->buddy() : nullptr;
        if (!field || field->focusPolicy() != Qt::NoFocus)
            return false; // the label gives the focus itself
        // A typed field's box is its focus proxy; a lookup field hands the
        // focus on to the box it shows.
        QWidget* box = field->focusProxy();
        while (box && box->focusProxy())
            box = box->focusProxy();
        if (auto* lookup = qobject_cast<LUText*>(field))
            box = lookup->forceCombo() ? static_cast<QWidget*>(lookup->cmbField()) : lookup->txtField();
        if (!box || box->focusPolicy() == Qt::NoFocus || !box->isEnabled())
            return false;
        // As the label does for a buddy that takes the focus; a key that two
        // captions share moves between them, as the label's own would.
        box->setFocus(Qt::ShortcutFocusReason);
        label->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        return true;
    }
};

} // namespace

void installCaptionKeys()
{
    static QPointer<CaptionKeys> installed;
    if (installed || !qApp)
        return;
    installed = new CaptionKeys(qApp);
    qApp->installEventFilter(installed);
}

} // namespace tavrell::controls
