#pragma once

#include "foundation/AppMsgBox.h"

class QWidget;

namespace tavrell {

/// Shows the program's messages in a QMessageBox and the wait cursor as an
/// application override cursor. The program installs one at start.
class WidgetMessagePresenter : public MessagePresenter {
public:
    int show(const QString& text, int style, const QString& title) override;
    void setBusy(bool busy) override;
};

} // namespace tavrell
