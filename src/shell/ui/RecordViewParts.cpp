#include "shell/ui/RecordViewParts.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"

#include <QAction>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>

namespace tavrell::shell {

namespace {

class FocusLeftWatcher : public QObject {
public:
    FocusLeftWatcher(QWidget* watched, std::function<void()> act) : QObject(watched), m_act(std::move(act))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_act();
        return false;
    }

private:
    std::function<void()> m_act;
};

} // namespace

void onFocusLeft(QWidget* watched, std::function<void()> act)
{
    new FocusLeftWatcher(watched, std::move(act));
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
        const int result = pick ? pick(id, request.showNew, request.owner) : -1;
        if (result < 0) {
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

bool showRecordById(int& shownId, int id, const std::function<bool()>& load)
{
    const int previous = shownId;
    shownId = id;
    if (load())
        return true;
    shownId = previous;
    return false;
}

QString changedRecordQuestion(const QString& record)
{
    return record + QStringLiteral(" has changed.  Do you wish to save changes?");
}

std::optional<bool> askSaveChanges(const QString& question, bool& changed)
{
    const int answer = AppMsgBox(question, vbYesNoCancel | vbQuestion, QStringLiteral("Save?"));
    if (answer == vbCancel)
        return false;
    if (answer == vbNo) {
        changed = false;
        return true;
    }
    return std::nullopt;
}

void SetViewCaption(QWidget* view, const QString& text)
{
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
    for (QAction* action : menu->actions())
        if (action->data().toString() == key)
            return action;
    return nullptr;
}

QAction* addRefreshItem(QMenu* menu)
{
    if (!menu)
        return nullptr;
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
