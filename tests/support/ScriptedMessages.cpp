/*
 * Stands in as the program's message presenter for its own lifetime, noting each message and
 * taking its answer from a queue, or else from the buttons shown.
 */
#include "support/ScriptedMessages.h"

namespace tavrell::test {

ScriptedMessages::ScriptedMessages() : m_previous(messagePresenter())
{
    setMessagePresenter(this);
}

ScriptedMessages::~ScriptedMessages()
{
    setMessagePresenter(m_previous);
}

int ScriptedMessages::show(const QString& text, int style, const QString& title)
{
    m_texts.append(text);
    m_titles.append(title);
    m_styles.append(style);
    if (whileShown)
        whileShown();
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // The low three bits of a style hold its button set.
    switch (style & 7) {
    case vbYesNo:
    case vbYesNoCancel: return vbYes;
    case vbRetryCancel: return vbRetry;
    case vbAbortRetryIgnore: return vbAbort;
    default: return vbOK;
    }
}

} // namespace tavrell::test
