/*
 * Building blocks for record views: saving when focus leaves a box, running button commands,
 * finding a record, setting the caption and adding Refresh. The callers supply the callbacks and
 * the busy flag, so the functions keep no state of their own between calls. Only the focus watcher
 * lives on, owned by a widget.
 */
#include "shell/ui/RecordViewParts.h"

#include "controls/ui/LUText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>

namespace tavrell::shell {

namespace {

// One filter serves several boxes and, as a QObject child of `owner`, is deleted with it. It only
// observes: each path returns false, so the box still handles its own focus event.
class FocusLeftSave : public QObject {
public:
    FocusLeftSave(QWidget* owner, std::function<void()> save) : QObject(owner), m_save(std::move(save)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::FocusOut || m_saving)
            return false;
        // Only the user leaving the box: a message box or menu opening over it is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        m_saving = true;
        // The guard resets the flag on every way out, also when `m_save` throws; otherwise no
        // later leaving would save.
        const auto done = qScopeGuard([this] { m_saving = false; });
        m_save();
        return false;
    }

private:
    std::function<void()> m_save;
    bool m_saving = false;
};

} // namespace

void saveOnFocusLeft(std::initializer_list<QWidget*> boxes, std::function<void()> save)
{
    if (boxes.size() == 0)
        return;
    // The first box becomes the parent, so an empty list has to be turned away before this
    // dereference.
    auto* watcher = new FocusLeftSave(*boxes.begin(), std::move(save));
    for (QWidget* box : boxes)
        box->installEventFilter(watcher);
}

void saveOnFocusLeft(controls::LUText& client, std::initializer_list<QWidget*> boxes, std::function<void()> save)
{
    QWidget* field = client.txtField();
    // The lookup is captured by address and must stay valid as long as the watcher on its field.
    // True from `resolveTyped` skips the direct save.
    auto* watcher = new FocusLeftSave(field, [lookup = &client, save = std::move(save)] {
        if (!lookup->resolveTyped())
            save();
    });
    field->installEventFilter(watcher);
    for (QWidget* box : boxes)
        box->installEventFilter(watcher);
}

void RunButtonCommand(bool& busy, const std::function<void()>& command)
{
    if (busy)
        return;
    busy = true;
    try {
        command();
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
    busy = false;
}

void refuseRight(const NoAccessHook& showNoAccess, std::optional<Right> right)
{
    if (showNoAccess && right)
        showNoAccess(*right);
}

FindOutcome findRecord(const FindRequest& request, const RecordPicker& pick, const std::function<void()>& startNew,
                       const std::function<bool(int id)>& show)
{
    int id = request.id;
    if (id == 0) {
        // Without a picker the result is -1, as for Cancel. A positive result falls through with
        // the id the picker wrote: picking record 57 leads to `show(57)`, which gives Shown, or
        // Kept if it returns false.
        const int result = pick ? pick(id, request.showNew, request.owner) : -1;
        if (result < 0) {
            // Even when a new record is started here, the caller is told Cancelled, not New.
            if (request.inLoad)
                startNew();
            return FindOutcome::Cancelled;
        }
        if (result == 0) {
            startNew();
            return FindOutcome::New;
        }
    }
    return show(id) ? FindOutcome::Shown : FindOutcome::Kept;
}

void SetViewCaption(QWidget* view, const QString& text)
{
    // Climbs from the parent to the nearest enclosing MDI child window; a null view or one outside
    // any such window changes nothing.
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            return;
        }
}

QAction* findRefreshItem(const QMenu* menu)
{
    if (!menu)
        return nullptr;
    const QString key = QString::fromLatin1(RefreshKey);
    // Matched by the key stored in the action's data, so the caption can change without breaking
    // the search.
    for (QAction* action : menu->actions())
        if (action->data().toString() == key)
            return action;
    return nullptr;
}

QAction* addRefreshItem(QMenu* menu)
{
    if (!menu)
        return nullptr;
    // A repeated call returns the item already there and adds no second separator.
    if (QAction* existing = findRefreshItem(menu))
        return existing;
    const QString key = QString::fromLatin1(RefreshKey);
    menu->addSeparator();
    QAction* refresh = menu->addAction(QStringLiteral("&Refresh"));
    refresh->setObjectName(QStringLiteral("mnRefresh"));
    refresh->setData(key);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    return refresh;
}

} // namespace tavrell::shell
