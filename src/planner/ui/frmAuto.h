#pragma once

#include "shell/AutoScripts.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavrell {
class Session;
}
namespace tavrell::controls {
class vText;
}

namespace tavrell::planner {

class AutoScriptTable;

/// What the script list works with.
struct AutoListServices {
    AutoScriptTable& scripts;
    const Session& session;
    /// Starts a run of `script` (steps loaded, base date set) in its start view.
    std::function<void(const shell::AutoScript& script)> run;
    /// Opens the automation editor on script `index` of the table (-1: a new
    /// script); true once it saved. Without it New and Edit are not offered.
    std::function<bool(AutoScriptTable& scripts, int index, QWidget* owner)> edit;
    QDate today = QDate::currentDate();
};

/// "Automation Scripts - What Would you Like to do?": the scripts the user
/// may run, filtered by start area, the base date of a run, and (under
/// Configure) New, Edit and Delete.
class frmAuto : public QDialog {
    Q_OBJECT
public:
    frmAuto(AutoListServices services, QWidget* owner);

    QComboBox* cmbWhich = nullptr;
    QListWidget* lstAutos = nullptr;
    QPlainTextEdit* txtDescribe = nullptr;
    controls::vText* txtDate = nullptr;
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdShowEdit = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;

    /// Whether the configuring row is shown.
    bool configuring() const;

private:
    void fillAreas();
    void listScripts();
    void scriptChosen();
    void runScript();
    void newScript();
    void editScript();
    void deleteScript();
    void toggleConfigure();
    /// The table index of the selected script; -1 with none.
    int selectedIndex() const;
    void enableCommands(bool enable);
    /// Reads the script's steps (once); false, told, when the database refuses.
    bool loadSteps(int index);
    /// Refuses to run a script deleted at another workstation, which leaves
    /// the table and the list; true when it was.
    bool forgetDeleted(int index);
    /// Takes the chosen script off the list and chooses the first left.
    void removeChosenItem();

    AutoListServices m_services;
    QWidget* m_configureRow = nullptr;
};

/// Opens the script list over `owner` (the Tools command "Automation").
void showAutomationList(AutoListServices services, QWidget* owner);

} // namespace tavrell::planner
