#pragma once

#include "reports/designer/ui/ReportDesign.h"

#include <QDialog>
#include <QHash>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace tavrell::reports {

/// "Report Design - <title>": the modal window of the report designer. It
/// hosts one canvas `ReportDesign1`, gives it a menu bar and a toolbar that
/// forward every command to it, and turns the canvas's events into the
/// enabled and checked states of its items and into its caption. A command
/// the canvas does not offer is not shown.
///
/// The opener makes a window, calls `NewReport` or `EditReport` on the
/// canvas, offers the report type's field maps, shows it modally and reads
/// `Saved` afterwards. Closing asks the canvas first ("Save Changes?"); a
/// close the canvas refuses leaves the window open.
class frmReportDesign : public QDialog {
    Q_OBJECT
public:
    /// The help page F1 opens over the window.
    static constexpr int HelpContext = 1134;

    explicit frmReportDesign(DesignServices services, QWidget* parent = nullptr);
    ~frmReportDesign() override;

    /// True once the canvas reported a save; never set back.
    bool Saved = false;

    ReportDesign* ReportDesign1 = nullptr;
    QMenuBar* menuBar = nullptr;
    QToolBar* Toolbar1 = nullptr;

    /// The menu item of a command (null when the canvas does not offer it).
    QAction* item(DesignCommand command) const { return m_items.value(command); }
    /// The toolbar button of a key ("Save", "Text", ...); null when not shown.
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    /// Runs the handler of a toolbar key, as a click on its button does.
    void toolbarClick(const QString& key);

protected:
    /// Escape, the title-bar close and a close by the opener: only when the canvas agrees.
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    /// Sized to show the page's whole width (as far as the screen allows),
    /// centred on the owner and wholly on its screen.
    void placeOnScreen();
    void buildMenus();
    void buildToolbar();
    void enableCommands(std::initializer_list<DesignCommand> commands, bool enabled);
    void runCommand(DesignCommand command);
    void closeCommand();

    QHash<DesignCommand, QAction*> m_items;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, DesignCommand> m_keys;
    bool m_placed = false;
};

} // namespace tavrell::reports
