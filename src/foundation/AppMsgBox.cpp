#include "foundation/AppMsgBox.h"

#include <QTextStream>

namespace tavrell {

namespace {

MessagePresenter* g_presenter = nullptr;
QString g_title = QStringLiteral("Tavrell");

int defaultAnswer(int style)
{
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

int AppMsgBox(const QString& text, int style, const QString& title)
{
    const QString shownTitle = title.isEmpty() ? g_title : title;
    if (g_presenter)
        return g_presenter->show(text, style, shownTitle);
    QTextStream(stderr) << shownTitle << ": " << text << Qt::endl;
    return defaultAnswer(style);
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
