/*
 * Sends a message to the innermost holder on the calling thread, to the installed presenter, or to
 * standard error with a computed default answer. The presenter and the title are shared by the
 * whole process, while holders form a stack per thread, linked through m_outer, so they must end
 * in the reverse order of their making.
 */
#include "foundation/AppMsgBox.h"

#include <QTextStream>

#include <utility>

namespace tavrell {

namespace {

MessagePresenter* g_presenter = nullptr;
thread_local HeldMessages* t_held = nullptr;
QString g_title = QStringLiteral("Tavrell");

int defaultAnswer(int style)
{
    // The low three bits pick the row and the default-button bits the index: vbYesNo with
    // vbDefaultButton2 is 260, so row 4 and index 1 give vbNo. Shorter rows repeat their last
    // answer, which keeps index 2 valid.
    const int buttons = style & 7;
    const int defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    static const int answers[6][3] = {
        {vbOK, vbOK, vbOK}, {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel}, {vbYes, vbNo, vbNo}, {vbRetry, vbCancel, vbCancel},
    };
    return answers[buttons <= 5 ? buttons : 0][defaultIndex];
}

} // namespace

void setMessagePresenter(MessagePresenter* presenter) { g_presenter = presenter; }
MessagePresenter* messagePresenter() { return g_presenter; }
void setAppTitle(const QString& title) { g_title = title; }
QString appTitle() { return g_title; }

int AppMsgBox(const QString& text, int style, const QString& title, int helpContext)
{
    // Only a message with the one button OK is held: its answer is known.
    if (t_held && (style & 7) == vbOKOnly) {
        t_held->m_held.append({text, style, title, helpContext});
        return vbOK;
    }
    const QString shownTitle = title.isEmpty() ? g_title : title;
    if (g_presenter)
        return helpContext != 0 ? g_presenter->showWithHelp(text, style, shownTitle, helpContext)
                                : g_presenter->show(text, style, shownTitle);
    QTextStream(stderr) << shownTitle << ": " << text << Qt::endl;
    return defaultAnswer(style);
}

HeldMessages::HeldMessages() : m_outer(t_held)
{
    t_held = this;
}

HeldMessages::~HeldMessages()
{
    // Unlinking first means that release does not find this holder current, and so does not put
    // the dying object back into t_held.
    t_held = m_outer;
    try {
        release();
    } catch (...) {
        // A presenter that fails cannot fail the operation that has ended.
    }
}

void HeldMessages::truncate(qsizetype count)
{
    if (count < m_held.size())
        m_held.resize(count);
}

void HeldMessages::release()
{
    // The list is emptied before anything is shown, so a nested call finds nothing to show twice.
    const QList<Held> held = std::exchange(m_held, {});
    // Shown past this holder, so that an outer one keeps them if it still holds.
    HeldMessages* const self = t_held;
    if (self == this)
        t_held = m_outer;
    for (const Held& m : held)
        AppMsgBox(m.text, m.style, m.title, m.helpContext);
    if (self == this)
        t_held = this;
}

void HourglassOn()
{
    if (g_presenter)
        g_presenter->setBusy(true);
}

void HourglassOff()
{
    if (g_presenter)
        g_presenter->setBusy(false);
}

} // namespace tavrell
