/*
 * An event filter on the application sees the shortcut event a label gets for its access key
 * before the label does. When the label's buddy takes no focus, it focuses the box keyboardBoxOf
 * finds and ends the event; otherwise the label handles it.
 */
#include "controls/ui/CaptionKeys.h"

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
        QWidget* box = keyboardBoxOf(field);
        if (!box)
            return false;
        // As the label does for a buddy that takes the focus; a key that two
        // captions share moves between them, as the label's own would.
        box->setFocus(Qt::ShortcutFocusReason);
        label->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        return true;
    }
};

} // namespace

QWidget* keyboardBoxOf(QWidget* field)
{
    if (!field)
        return nullptr;
    if (field->focusPolicy() != Qt::NoFocus && !field->focusProxy())
        return field;
    // A proxy settles the answer: if the last in its chain is disabled or takes no focus, the
    // field's children are not searched.
    if (QWidget* proxy = field->focusProxy()) {
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        return proxy->focusPolicy() != Qt::NoFocus && proxy->isEnabled() ? proxy : nullptr;
    }
    // The focus chain is a ring through the whole window, hence the ancestor test and the stop on
    // returning to the field.
    for (QWidget* w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
        if (!field->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(field))
            return w;
    }
    return nullptr;
}

void installCaptionKeys()
{
    static QPointer<CaptionKeys> installed;
    if (installed || !qApp)
        return;
    installed = new CaptionKeys(qApp);
    qApp->installEventFilter(installed);
}

} // namespace tavrell::controls
