#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace tavrell::shell {

class ShellSession;

/// One File-menu item. Every index 0 to 10, 102 and 103 has an item, shown or
/// not, so that an item's index always names its area.
struct FileMenuItem {
    int kind = 0;
    QString caption;
    QString buttonText;  ///< caption of the left-toolbar button
    bool visible = false;
    bool button = false; ///< has a left-toolbar button (only when visible)
};

/// The File menu for the session: an area is shown when the user holds its
/// right and its subsystem can open it (`available`).
QList<FileMenuItem> BuildFileMenu(const ShellSession& session, const std::function<bool(int kind)>& available);

enum class ToolsMenu { General, New, Setup };

/// One item of the three Tools menus; its key is the command it runs.
struct ToolsMenuItem {
    ToolsMenu menu = ToolsMenu::General;
    QString caption;
    QString key;         ///< "-" for a separator
    bool visible = true;
    QString imageKey;    ///< the tools-toolbar button's image; empty: no button
    QString tooltip;

    bool isSeparator() const { return key == QLatin1String("-"); }
    bool hasButton() const { return visible && !imageKey.isEmpty(); }
};

/// The Tools menus for the session, in menu order. An item whose command no
/// built subsystem runs (`available`) is left out, as is one whose creation
/// condition fails; separators are kept and collapse in the menu when they
/// have nothing to separate.
QList<ToolsMenuItem> BuildToolsMenu(const ShellSession& session, const std::function<bool(const QString& key)>& available);

} // namespace tavrell::shell
