/*
 * Shows one modeless progress window for a long operation and keeps it in a guarded pointer at
 * file level. ShowProgressWindow makes it, the setters change it while it stands and do nothing
 * without it, and HideProgressWindow destroys it. These calls touch widgets, so a worker thread
 * has to post them to the window's thread.
 */
#include "vornick/ui/frmConvert.h"

#include "vornick/ui/ButtonKeys.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QStyle>

namespace tavrell::vornick {

namespace {

// Becomes null by itself when the window is destroyed, also when its owner takes it along, so the
// null checks below hold in both cases.
QPointer<frmConvert> g_progressWindow;

} // namespace

frmConvert::frmConvert(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConvert"));
    // No control box: the window goes when its operation ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QApplication::applicationName());
    enterPressesFocusedButton(this);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_lblDone = new QLabel;
    m_lblDone->setObjectName(QStringLiteral("lblDone"));
    m_lblDone->setMinimumWidth(320);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setRange(0, 100);
    m_bar->setVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(false);
    auto* text = new QVBoxLayout;
    text->addWidget(m_lblDone);
    text->addWidget(m_bar);
    text->addWidget(m_cancel, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addLayout(text, 1);
}

void frmConvert::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps the window system's close command from ending the window;
    // HideProgressWindow hides and deletes it, which this does not stop.
    event->ignore();
}

void ShowProgressWindow(QWidget* owner)
{
    if (!g_progressWindow)
        g_progressWindow = new frmConvert(owner);
    g_progressWindow->show();
    g_progressWindow->raise();
}

void SetProgressText(const QString& text)
{
    if (g_progressWindow)
        g_progressWindow->lblDone()->setText(text);
}

void SetProgressValue(int percent)
{
    if (!g_progressWindow)
        return;
    g_progressWindow->bar()->setVisible(true);
    // 130 is shown as 100, and -5 as 0.
    g_progressWindow->bar()->setValue(std::clamp(percent, 0, 100));
}

void ShowProgressCancel(std::function<void()> cancel)
{
    if (!g_progressWindow)
        return;
    QPushButton* button = g_progressWindow->cancelButton();
    button->setVisible(true);
    button->setEnabled(true);
    // Drops the handler of an earlier offer, or one click would call both.
    QObject::disconnect(button, nullptr, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, button, [button, cancel = std::move(cancel)] {
        button->setEnabled(false);
        cancel();
    });
}

void HideProgressWindow()
{
    if (!g_progressWindow)
        return;
    g_progressWindow->hide();
    delete g_progressWindow.data();
}

frmConvert* progressWindow()
{
    return g_progressWindow.data();
}

} // namespace tavrell::vornick
