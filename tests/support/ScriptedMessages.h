#pragma once

#include "foundation/AppMsgBox.h"

#include <QList>
#include <QString>
#include <functional>
#include <QStringList>
#include "support/QtPrinters.h"

namespace tavrell::test {

/// Records every message shown and answers from a script (default answer
/// when the script is empty). Installs itself for its lifetime.
class ScriptedMessages : public MessagePresenter {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    int show(const QString& text, int style, const QString& title) override;
    void setBusy(bool busy) override { m_busy = busy; }

    void answer(int result) { m_answers.append(result); }
    const QStringList& texts() const { return m_texts; }
    const QStringList& titles() const { return m_titles; }
    /// The buttons, icon and default button each message was shown with.
    const QList<int>& styles() const { return m_styles; }
    bool busy() const { return m_busy; }
    void clear() { m_texts.clear(); m_titles.clear(); m_styles.clear(); }
    /// Run as each message shows, before it is answered: what the window
    /// behind it shows meanwhile.
    std::function<void()> whileShown;

private:
    MessagePresenter* m_previous;
    QList<int> m_answers;
    QStringList m_texts;
    QStringList m_titles;
    QList<int> m_styles;
    bool m_busy = false;
};

} // namespace tavrell::test
