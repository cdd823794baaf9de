#pragma once

#include <QList>
#include <QString>

namespace tavrell {

/// Buttons and answers of the message box shared by all code. The values are
/// the classic message-box codes, which stored data and callers compare with.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

/// Where messages go. The program installs one that shows a dialog; tests
/// install one that records the messages and answers from a script. Without
/// one installed, messages are written to standard error and answered with
/// the default button.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int show(const QString& text, int style, const QString& title) = 0;
    /// A message that names the help page explaining it: the program's
    /// presenter adds a Help button that opens that page and leaves the
    /// message up; a presenter without help shows it as any other.
    virtual int showWithHelp(const QString& text, int style, const QString& title, int helpContext)
    {
        (void)helpContext;
        return show(text, style, title);
    }
    virtual void setBusy(bool busy) { (void)busy; }
};

/// Installs `presenter` (not owned); nullptr restores the default.
void setMessagePresenter(MessagePresenter* presenter);
MessagePresenter* messagePresenter();

/// The program's title, shown by a message without a title of its own.
void setAppTitle(const QString& title);
QString appTitle();

/// Shows a message; returns the answer (one of MsgBoxResult). A message
/// given a help context (not 0) carries a Help button that opens the help
/// at that context.
int AppMsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}, int helpContext = 0);

/// Holds the messages that need no answer (OK only) shown while it lives,
/// instead of showing them, and shows them when it ends: made before a
/// transaction that may show an engine's error, it keeps every message box
/// closed while the transaction holds its locks. Questions still go to the
/// user (an operation asks before its transaction). The innermost one on a
/// thread holds. `truncate` drops what an attempt rolled back and run again
/// said, as the attempt will say it again.
class HeldMessages {
public:
    HeldMessages();
    /// Shows what is held, in the order it was said.
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    qsizetype size() const { return m_held.size(); }
    /// Forgets what was said after the first `count` messages.
    void truncate(qsizetype count);
    /// Shows what is held now and goes on holding.
    void release();

private:
    friend int AppMsgBox(const QString& text, int style, const QString& title, int helpContext);
    struct Held {
        QString text;
        int style = 0;
        QString title;
        int helpContext = 0;
    };
    QList<Held> m_held;
    HeldMessages* m_outer = nullptr;
};

/// The wait cursor. Calls are not counted: one HourglassOff ends any number of HourglassOn.
void HourglassOn();
void HourglassOff();

/// The wait cursor for the length of a scope: on when made, off however the
/// scope ends (a return, an exception).
class WaitCursor {
public:
    WaitCursor() { HourglassOn(); }
    ~WaitCursor() { HourglassOff(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace tavrell
