#pragma once

#include "communication/FlaggedMailings.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace tavrell {
struct VisibleUser;
}

namespace tavrell::communication {

/// Who may be chosen under "Flagged Mailings for": the employees among the
/// users the session sees, in their order. A workgroup or an equipment
/// prints nothing, and no flag is set for one.
QList<std::pair<QString, int>> FlagEmployees(const QList<VisibleUser>& users);

/// What the flagged-mailings window works with.
struct FlagsEnvironment {
    DBase& db;
    ChangeStamps& stamps;
    Visibility visibility;
    /// The employees whose flags may be shown, by name.
    QList<std::pair<QString, int>> employees;
    /// The employee shown first (the user).
    int userId = 0;
    /// Runs a merge command (as `RunWPCommand`: name, id or -1, template
    /// path); answers the ids of the history rows it wrote, empty when the
    /// merge did not run.
    std::function<QString(const QString& command, qint32 id, const QString& path)> runMerge;
    /// Stores the contacts (with their instructions) of a merge with id -1.
    std::function<void(const QList<qint32>& ids, const QStringList& texts, qint32 count)> setMergeIds;
    /// Prints the instructions to the default printer without a window.
    std::function<void(const QString& text)> printInstructions;
    /// Whether the user cancelled the last runMerge's progress.
    std::function<bool()> mergeCancelled;
};

/// "Print Flagged Mailings": the flags addressed to an employee; prints
/// their instructions, merges their documents, envelopes and labels,
/// marks what the merge printed and adds the instructions to the history
/// rows it wrote; Delete removes a finished flag.
class frmPrintFlags : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintFlags(FlagsEnvironment env, QWidget* parent = nullptr);

    QComboBox* txtEmployee;
    QTreeWidget* lstFlags;
    QPlainTextEdit* txtInstructions;
    QPushButton* cmdPrintDoc;
    QPushButton* cmdPrintEnvelope;
    QPushButton* cmdPrintLabels;
    QPushButton* cmdDelete;
    QPushButton* cmdPrint;
    QPushButton* cmdClose;

    /// Reloads the list for the chosen employee.
    void FillMeUp();
    /// Shows the selected line's instructions.
    void ShowInstr();
    void EnableEm(bool enable);
    /// True when every selected line names an existing document file.
    bool VerifyDocs();

private:
    QList<int> selectedRows() const;
    QList<FlagRow> selectedFlags() const;
    void showFlag(int row);
    void updateLines(const QList<FlagRow>& changed);
    void printDocuments();
    void printMerged(FlagPrint what);
    /// The selected flags this workstation takes for printing as `what`;
    /// nothing (said so) when another took them all or the claim failed.
    std::optional<QList<FlagRow>> claim(FlagPrint what);
    /// Records the merge's history rows on the claimed flags and gives back
    /// those it did not reach; false (said so) on a database error.
    bool settle(const QList<FlagRow>& claimed, FlagPrint what, const QList<int>& historyRows);
    /// Gives back the claim of `claimed` after a refused write, so that no
    /// flag reads as printed that was never marked or never merged.
    void giveBack(const QList<FlagRow>& claimed, FlagPrint what);
    void deleteFlag();
    void printInstr();
    int employee() const;

    FlagsEnvironment m_env;
    QList<FlagRow> m_flags;  ///< one per line, in list order
};

} // namespace tavrell::communication
