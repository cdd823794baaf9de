#pragma once

#include "shell/AutoScripts.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTextEdit;
class QTreeWidget;

namespace tavrell {
class OptionsStore;
class Session;
} // namespace tavrell

namespace tavrell::planner {

class AutoScriptTable;

/// The automation editor "Automation": page 1 names the script, its start
/// area, owner and description; page 2 holds its steps, a menu of the step
/// kinds the start area offers and the selected step's properties. It works
/// on a copy and writes it (table and database) only on a Finish that saved.
class frmEditAuto : public QDialog {
    Q_OBJECT
public:
    frmEditAuto(AutoScriptTable& scripts, const Session& session, OptionsStore& options, QWidget* owner);

    /// Prepares a new script (`bIsNew`, index -1) or script `nTheIndex` of
    /// the table (its steps loaded) and shows the editor modally.
    void ShowForm(bool bIsNew, int nTheIndex);
    /// Only the page-building part of ShowForm, for a caller that shows the
    /// editor itself.
    void prepare(bool bIsNew, int nTheIndex);
    /// False once a Finish saved the script.
    bool bCanceled = true;

    /// The furthest a commitment may be placed from the base date.
    static constexpr int MaxOffsetDays = 36525;
    static constexpr int MaxOffsetWeeks = 5218;

    // Page 1.
    QLineEdit* txtTitle = nullptr;
    QComboBox* cmbStart = nullptr;
    QComboBox* txtEmployee = nullptr;
    QPlainTextEdit* txtDescribe = nullptr;
    // Page 2.
    QTreeWidget* lstList = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdChange = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* lblCombo = nullptr;
    QComboBox* cmbCombo = nullptr;
    QLabel* lblItem = nullptr;
    QPlainTextEdit* txtItem = nullptr;
    QTextEdit* txtInstructions = nullptr;
    QPushButton* cmdFont = nullptr;
    QRadioButton* lblDOW = nullptr;
    QComboBox* cmbDayOfWeek = nullptr;
    QSpinBox* txtWeeks = nullptr;
    QLabel* lblWksPrior = nullptr;
    QRadioButton* lblDays = nullptr;
    QSpinBox* txtDays = nullptr;
    QCheckBox* chkWeekend = nullptr;
    QCheckBox* chkWeekday = nullptr;
    QMenu* mnAuto = nullptr;
    // The form.
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdPrev = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdFinish = nullptr;

    int page() const { return m_page; }
    const shell::AutoScript& workingCopy() const { return m_script; }
    /// Opens the step menu in add (New Step) or change (Change To) mode at once.
    void chooseStep(int code, bool add);

private:
    void nextPage();
    void previousPage();
    void buildStepMenu();
    void LoadSteps();
    void AddMenuStep(const QString& caption, int code);
    void AddListItem(const QString& caption, int stepPosition);
    void UpdateStep(int listPosition);
    void fitProperties();
    void SavePrevSel();
    void ShowStepProperties(int code);
    void itemChosen();
    void stepChosen(QAction* entry);
    void deleteStep();
    void moveStep(int by);
    void chooseFont();
    void modeChosen();
    void finish();
    QString menuCaption(int code) const;
    int shownStepIndex() const;

    AutoScriptTable& m_scripts;
    const Session& m_session;
    OptionsStore& m_options;
    shell::AutoScript m_script;
    bool m_new = true;
    int m_index = -1;
    int m_page = 1;
    bool m_loading = false;
    int m_shown = -1;
    bool m_addMode = true;
    bool m_menuBuilt = false;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_dateGroup = nullptr;
};

/// Opens the editor on script `index` of `scripts` (-1: a new one); true
/// once it saved.
bool editAutoScript(AutoScriptTable& scripts, const Session& session, OptionsStore& options, int index,
                    QWidget* owner);

} // namespace tavrell::planner
