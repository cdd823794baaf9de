#pragma once

#include "foundation/AppMsgBox.h"

class QWidget;

namespace tavrell {

/// Shows the program's messages in a QMessageBox and the wait cursor as an
/// application override cursor. The program installs one at start.
class WidgetMessagePresenter : public MessagePresenter {
public:
    int show(const QString& text, int style, const QString& title) override;
    /// Adds a Help button when the program has help: it opens the help at
    /// `helpContext` and leaves the message up, as F1 on the message does.
    int showWithHelp(const QString& text, int style, const QString& title, int helpContext) override;
    void setBusy(bool busy) override;
};

} // namespace tavrell
