#include "foundation/ui/WidgetMessagePresenter.h"

#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavrell {

namespace {

struct Button {
    QMessageBox::StandardButton button;
    int answer;
};

QList<Button> buttonsFor(int style)
{
    switch (style & 7) {
    case vbOKCancel: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default: return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon iconFor(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int WidgetMessagePresenter::show(const QString& text, int style, const QString& title)
{
    return showWithHelp(text, style, title, 0);
}

int WidgetMessagePresenter::showWithHelp(const QString& text, int style, const QString& title, int helpContext)
{
    // A message must be readable whatever the program was busy with.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);

    QMessageBox box(iconFor(style), title, QString(), QMessageBox::NoButton, QApplication::activeWindow());
    // Messages carry data (a contact's name, a file's path, a server's
    // words): shown as the characters they are, never as markup, so no tag
    // in the data styles the text or becomes a link that opens anything.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setText(text);
    const QList<Button> buttons = buttonsFor(style);
    for (const Button& b : buttons)
        box.addButton(b.button);
    const int defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    box.setDefaultButton(buttons.value(defaultIndex, buttons.first()).button);
    if (helpContext != 0 && helpOpenerInstalled()) {
        setHelpContext(&box, helpContext);
        QPushButton* help = box.addButton(QMessageBox::Help);
        // Help is no answer: the box would close on any of its buttons, so
        // this one is taken from it and only opens the page.
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(help, &QAbstractButton::clicked, &box, [helpContext] { OpenHelp(helpContext); });
        if (buttons.size() == 1)
            box.setEscapeButton(box.button(buttons.first().button));
    }
    const int pressed = box.exec();

    if (busy)
        QApplication::restoreOverrideCursor();
    for (const Button& b : buttons)
        if (b.button == pressed)
            return b.answer;
    // Closed with Esc or the window's close button: the cancelling answer.
    return buttons.size() == 1 ? buttons.first().answer : buttons.last().answer;
}

void WidgetMessagePresenter::setBusy(bool busy)
{
    if (busy) {
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace tavrell
