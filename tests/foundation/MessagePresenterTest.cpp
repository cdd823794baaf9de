/*
 * Checks that AppMsgBox and the hourglass calls behave properly when a WidgetMessagePresenter
 * shows them as real Qt widgets. The fixture installs its presenter for the length of one test,
 * and the free functions then work through it. AppMsgBox blocks until its box is closed, so each
 * test first queues a zero timer. That timer fires inside the box's own event loop, reads what is
 * shown and closes it, after which the expectations run.
 */
#include "foundation/AppMsgBox.h"
#include "foundation/ui/WidgetMessagePresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

/// Presses the button with `text` on the message box once it is up, and
/// notes what the box showed.
struct Clicker {
    QString text;
    QString shownText, shownTitle;
    void arm()
    {
        // Has to be queued before the blocking call. The lambda holds `this`, so the Clicker must
        // outlive the box it answers.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            shownTitle = box->windowTitle();
            // Button labels may carry a mnemonic mark, so "&Yes" is compared as "Yes".
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(u'&') == text)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
    }
};

class MessagePresenterTest : public ::testing::Test {
protected:
    void SetUp() override { setMessagePresenter(&presenter); }
    void TearDown() override
    {
        presenter.setBusy(false);
        // Unregistered here because the presenter is a member and is destroyed soon after
        // TearDown.
        setMessagePresenter(nullptr);
    }
    WidgetMessagePresenter presenter;
};

} // namespace

TEST_F(MessagePresenterTest, AnswersAreTheButtonsPressed)
{
    struct Case {
        const char* name;
        int style;
        QString button;
        int answer;
    } cases[] = {
        {"OK", vbOKOnly, "OK", vbOK},
        {"Yes", vbYesNo, "Yes", vbYes},
        {"No", vbYesNo, "No", vbNo},
        {"Cancel", vbYesNoCancel, "Cancel", vbCancel},
        {"Retry", vbRetryCancel, "Retry", vbRetry},
    };
    for (const Case& c : cases) {
        Clicker click{c.button};
        click.arm();
        EXPECT_EQ(AppMsgBox("Go on?", c.style, "Question"), c.answer) << c.name;
        EXPECT_EQ(click.shownText, "Go on?") << c.name;
        EXPECT_EQ(click.shownTitle, "Question") << c.name;
    }
}

TEST_F(MessagePresenterTest, TextsAreShownAsThePlainCharactersTheyHold)
{
    const QString cases[] = {
        "Send the message to <a href=\"file:///etc/passwd\">Bob</a>?",
        "<b>Bold</b> Smith & <i>Sons</i>",
        "<html><img src=\"http://example.com/x.png\"></html>",
        "1 < 2 and 3 > 2",
    };
    for (const QString& text : cases) {
        QString shown;
        // The starting values are the failing ones: if the box or its label is not found, the
        // checks below fail instead of passing unseen.
        Qt::TextFormat format = Qt::AutoText;
        bool linksOpen = true;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The object name QMessageBox gives to the label holding its main text.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                shown = label->text();
                format = label->textFormat();
                linksOpen = label->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            }
            // Outside the label check, so a missing label gives a failed expectation and not a box
            // that waits forever.
            box->accept();
        });
        AppMsgBox(text);
        EXPECT_EQ(format, Qt::PlainText) << text.toStdString();
        EXPECT_EQ(shown, text) << "every character shown as it stands";
        EXPECT_FALSE(linksOpen) << text.toStdString();
    }
}

TEST_F(MessagePresenterTest, AMessageWithoutTitleShowsTheProgramsTitle)
{
    Clicker click{"OK"};
    click.arm();
    AppMsgBox("Saved.");
    EXPECT_EQ(click.shownTitle, appTitle());
}

TEST_F(MessagePresenterTest, OneHourglassOffEndsAnyNumberOfHourglassOn)
{
    // Qt keeps override cursors on a stack. If each call pushed one, a single HourglassOff would
    // leave the first wait cursor in place.
    HourglassOn();
    HourglassOn();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    HourglassOff();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
