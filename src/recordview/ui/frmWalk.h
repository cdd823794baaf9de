#pragma once

#include "shell/AutoScripts.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTextBrowser;

namespace tavrell::recordview {

/// The step window of an automation run: a small window on top of the main
/// window showing the instructions of the step being run, with up to two
/// buttons. Next runs on (or, after the last step, repeats the script);
/// Cancel, like the close box, ends the run.
class frmWalk : public QWidget {
    Q_OBJECT
public:
    explicit frmWalk(QWidget* owner);
    ~frmWalk() override;

    /// The script run, by its id (its place among the loaded scripts may move).
    int nIndex = -1;
    /// Set once the contact the run waits for was saved.
    bool bContinue = false;

    /// The view's members the window calls (the view that runs the script).
    std::function<void(int index, bool reset)> runAuto;
    std::function<void(int index, bool reset)> repeatAuto;
    std::function<void()> stopAuto;

    /// The script whose steps the window shows.
    void setScript(shell::AutoScript script);
    /// Shows step `nNextStep` (-1: the finish text) with the script's title
    /// as caption, the Next and Cancel buttons only with a caption.
    void msg(int nNextStep, const QString& sNextCaption, const QString& sCancelCaption);
    /// Waits for the view to report a save (`continueAfterSave`), then runs on.
    void WaitForOutsideResponse();
    /// The view saved its record: a waiting run goes on once the save is done.
    void continueAfterSave();
    bool waiting() const { return m_waiting; }
    bool showsFinish() const { return m_finished; }

    // The controls, for the tests.
    QTextBrowser* txtInstruc = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void nextClicked();
    void cancelClicked();

    shell::AutoScript m_script;
    bool m_waiting = false;
    bool m_finished = false;
};

} // namespace tavrell::recordview
