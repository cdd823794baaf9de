/*
 * Shows one step of an automation run and turns its buttons into calls on functions assigned from
 * outside: `runAuto`, `repeatAuto` and `stopAuto`, each skipped while unset. `setScript` has to
 * come before `msg`, which reads title and steps from the stored script. When a step depends on a
 * save, `WaitForOutsideResponse` raises a flag that `continueAfterSave` takes down again before
 * the run goes on.
 */
#include "recordview/ui/frmWalk.h"

#include "recordview/AutoSteps.h"
#include "controls/ui/StoredRichText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell::recordview {

frmWalk::frmWalk(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    txtInstruc = new QTextBrowser(this);
    controls::showStoredTextsOnly(txtInstruc);
    txtInstruc->setOpenLinks(false);
    cmdNext = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(txtInstruc, 1);
    layout->addLayout(buttons);
    resize(300, 200);
    connect(cmdNext, &QPushButton::clicked, this, &frmWalk::nextClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWalk::cancelClicked);
}

frmWalk::~frmWalk() = default;

void frmWalk::setScript(shell::AutoScript script)
{
    m_script = std::move(script);
}

// Ends a pending wait, so `WaitForOutsideResponse` has to be called after `msg` for the same step.
// A number past the last step leaves the previous instructions standing: with three steps, 0 to 2
// replace the text and 3 does not.
void frmWalk::msg(int nNextStep, const QString& sNextCaption, const QString& sCancelCaption)
{
    setWindowTitle(m_script.Title);
    m_finished = nNextStep < 0;
    m_waiting = false;
    if (m_finished)
        txtInstruc->setPlainText(finishedText(m_script.Title));
    else if (nNextStep < m_script.steps.size())
        txtInstruc->setText(m_script.steps[nNextStep].InStruc);
    cmdNext->setText(sNextCaption);
    cmdNext->setVisible(!sNextCaption.isEmpty());
    cmdCancel->setText(sCancelCaption);
    cmdCancel->setVisible(!sCancelCaption.isEmpty());
}

void frmWalk::WaitForOutsideResponse()
{
    bContinue = false;
    m_waiting = true;
}

void frmWalk::continueAfterSave()
{
    bContinue = true;
    if (!m_waiting)
        return;
    // Taken down before the call is queued, so a second save reported meanwhile does not run the
    // script on twice. The timer is bound to this window and is dropped if the window is destroyed
    // first.
    m_waiting = false;
    // The save is still on its way back to whoever asked for it: the run
    // goes on once it has returned, not inside it.
    QTimer::singleShot(0, this, [this] {
        if (runAuto)
            runAuto(nIndex, false);
    });
}

void frmWalk::nextClicked()
{
    if (m_finished) {
        if (repeatAuto)
            repeatAuto(nIndex, true);
    } else if (runAuto) {
        runAuto(nIndex, false);
    }
}

void frmWalk::cancelClicked()
{
    if (stopAuto)
        stopAuto();
}

void frmWalk::closeEvent(QCloseEvent* event)
{
    // The close box ends the run as Cancel does; the view unloads the window.
    event->ignore();
    if (stopAuto)
        stopAuto();
}

} // namespace tavrell::recordview
