#include "foundation/AppMsgBox.h"
#include "foundation/ui/WidgetMessagePresenter.h"

#include <QApplication>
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
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            shownTitle = box->windowTitle();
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

TEST_F(MessagePresenterTest, AMessageWithoutTitleShowsTheProgramsTitle)
{
    Clicker click{"OK"};
    click.arm();
    AppMsgBox("Saved.");
    EXPECT_EQ(click.shownTitle, appTitle());
}

TEST_F(MessagePresenterTest, OneHourglassOffEndsAnyNumberOfHourglassOn)
{
    HourglassOn();
    HourglassOn();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    HourglassOff();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
