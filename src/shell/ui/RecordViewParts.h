#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QToolBar;
class QWidget;

namespace tavrell::shell {

struct ActionMenus;

// What the record views (products, billing accounts) show alike: the
// Actions menu, the toolbar's record buttons, the history of the records
// found and the child window's caption.

/// Titles the first action menu `title` and fills it with New, Save,
/// Find..., Delete, Back, Forward and Properties...; the second menu is hidden.
void SetRecordViewMenu(ActionMenus& menus, const QString& title);

/// Adds Find, Back, Forward, New and Save to the actions toolbar; `record`
/// names the kind of record in the tool tips ("Find Billing Account").
void AddRecordViewButtons(QToolBar* tb, const QString& record, bool canGoBack, bool canGoForward);

/// The records a view showed, for Back and Forward: a record found after
/// stepping back drops the records ahead.
struct RecordHistory {
    QList<std::pair<int, QString>> entries;
    int position = -1;

    void add(int id, const QString& name);
    void clear();
    bool canGoBack() const { return position > 0; }
    bool canGoForward() const { return position + 1 < entries.size(); }
    /// The id one step back (-1) or forward (1); 0 when there is none.
    int step(int direction) const;
    /// Moves the position to the entry of `id` (the last, when it is there twice).
    void moveTo(int id);
};

/// Runs the command of one of a view's buttons unless that button's previous
/// command is still running (`busy` is set meanwhile, so a second click that
/// reaches the view while a dialog of the first is open is ignored). A
/// database error the command throws is shown.
void RunButtonCommand(bool& busy, const std::function<void()>& command);

/// Shows `text` as the caption of the child window that holds `view`.
void SetViewCaption(QWidget* view, const QString& text);

} // namespace tavrell::shell
