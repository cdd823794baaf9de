#pragma once

#include "recordview/ui/RecordTabs.h"

#include <QString>
#include <QStyle>
#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace tavrell::recordview {

/// The row of buttons below a record view's tabs: New, Edit, Delete and the
/// two extra buttons the shown tab gives a command, caption and picture of
/// its own (`cmdAttach2` starts as the client's "Business Card"). A click
/// runs the button's `TabButton` command; the view shows, captions and
/// enables the buttons as its tab and the tab's selection ask, through the
/// steps every view takes alike below.
struct TabButtonRow {
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdAttach = nullptr;
    QPushButton* cmdAttach2 = nullptr;

    /// Makes the buttons on `view` and adds them as a row at the end of
    /// `layout`, each click running `click` with its command.
    void build(QWidget* view, QBoxLayout* layout, const std::function<void(TabButton)>& click);
    /// Where every tab starts from: Edit and Delete as a list has them, the
    /// extra buttons hidden.
    void showListCommands(const QStyle* style);
    /// Delete as a list of links has it: "Remove", which deletes no record.
    void showRemove(const QStyle* style);
    /// Edit and Delete as the user fields have them: "Properties" and "Remove".
    void showUserFieldCommands(const QStyle* style);
    /// Shows extra button `button` with its caption, picture and tip.
    static void showExtra(QPushButton* button, const QString& caption, const QIcon& icon,
                          const QString& toolTip = {});
    /// Enables Edit and Delete by whether the content has a row selected.
    void enableRowCommands(bool valid);
    /// Disables every button: there is no saved record to work on.
    void disable();
};

} // namespace tavrell::recordview
