/*
 * Tests the business card, the properties dialog and the helper that returns the focus to the
 * active view, using real widgets and, except for the focus test, database rows on both engines. A
 * modal dialog blocks its caller, so a test first registers a whenModal handler or starts a timer
 * and then opens the dialog; the handler looks at the widgets and has to bring the dialog to an
 * end, or the test would not go on. The checked flags show that a handler ran, because
 * expectations in one that did not run would go unnoticed. Other tests fill a dialog directly,
 * with no modal loop.
 */
#include "ShellTestData.h"
#include "foundation/RecSet.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/FindSearch.h"
#include "shell/ui/RecordViewServices.h"
#include "shell/ui/frmProperties.h"
#include "support/EventualChecks.h"
#include "support/WidgetFixture.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// The shell is given a plain pointer to the access member, so it has to be withdrawn before the
// fixture is destroyed. The messages member collects the message texts that tests compare.
class RecordDialogsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so it has to be
        // asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        shell::setRecordAccess(&access);
    }
    void TearDown() override
    {
        // GoogleTest also calls this after a SetUp that returned early; setting the pointer to
        // null then changes nothing.
        shell::setRecordAccess(nullptr);
        DbTest::TearDown();
    }
    ScriptedMessages messages;
    TestAccess access;
};
TAVRELL_BOTH_ENGINES(RecordDialogsTest);

TEST_P(RecordDialogsTest, BusinessCardShowsTheContactAndItsEntries)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Ann Smith", "Smith", "Acme", 5, "Client");
    // Phone1 to Phone4 hold the number of the entry shown on each line: 0 is the home number, 1
    // the office number, 5 the e-mail address. Phone3 asks for the office number, which this
    // contact lacks, so the third line stays empty.
    db().Execute("UPDATE clients SET PHome = ?, Email = ?, Phone1 = 0, Phone2 = 5, Phone3 = 1, Phone4 = 0 WHERE id = ?",
                 {"111", "ann@example.com", c});
    bool checked = false;
    whenModal<shell::frmBusinessCard>([&](shell::frmBusinessCard* card) {
        EXPECT_EQ(card->lblName->text(), "Ann Smith");
        EXPECT_EQ(card->lblCompany->text(), "Acme");
        EXPECT_EQ(card->lblPhone[0]->text(), "Home: 111");
        EXPECT_EQ(card->lblPhone[1]->text(), "E-mail: ann@example.com");
        EXPECT_EQ(card->lblPhone[2]->text(), "");
        // The menu counts its entries by the same numbers: 0, the home number, is filled and
        // shows, while 1, the office number, is empty and hides.
        EXPECT_TRUE(card->mnMenu[0]->isVisible());
        EXPECT_FALSE(card->mnMenu[1]->isVisible());
        EXPECT_TRUE(card->cmdCall->isVisible());
        EXPECT_TRUE(card->cmdCall->isEnabled());
        checked = true;
        QTest::mouseClick(card->cmdDone, Qt::LeftButton);
    });
    shell::ShowBusinessCard(db(), c, false);
    EXPECT_TRUE(checked);

    whenModal<shell::frmBusinessCard>([](shell::frmBusinessCard* card) {
        EXPECT_FALSE(card->cmdCall->isVisible()) << "the Find dialog's card has no call button";
        card->reject();
    });
    shell::ShowBusinessCard(db(), c, true);
}

TEST_P(RecordDialogsTest, TheCardCentresItsNameLinesAndItsXClosesIt)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Ann Smith", "Smith", "Acme", 5, "Client");
    db().Execute("UPDATE clients SET HAddress = '9 Elm St', PHome = '111', Phone1 = 0 WHERE id = ?", {c});
    bool checked = false;
    whenModal<shell::frmBusinessCard>([&](shell::frmBusinessCard* card) {
        const int middle = card->width() / 2;
        for (QLabel* line : {card->lblName, card->lblPersonType, card->lblCompany, card->lblAddress}) {
            const QRect text = line->contentsRect();
            const int shown = line->fontMetrics().horizontalAdvance(line->text());
            // The text's left edge is the label's left edge plus half of the spare width, mapped
            // to the card. A text 60 wide in a label 100 wide starts at 20, so its middle is at
            // 50. The tolerance of 2 takes up the rounding of the halves.
            const int left = line->mapTo(card, QPoint(text.left() + (text.width() - shown) / 2, 0)).x();
            EXPECT_TRUE(line->alignment() & Qt::AlignHCenter) << line->text().toStdString();
            EXPECT_NEAR(left + shown / 2, middle, 2) << line->text().toStdString();
        }
        // The mask removes the vertical flags, so only the horizontal alignment is compared.
        EXPECT_EQ(card->lblPhone[0]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        ASSERT_TRUE(card->lblClose->isVisible());
        EXPECT_EQ(card->lblClose->text(), " X");
        EXPECT_EQ(card->lblClose->toolTip(), "Close");
        EXPECT_GE(card->lblClose->mapTo(card, QPoint(card->lblClose->width(), 0)).x(), card->width() - 20)
            << "the X stands at the top right corner";
        QTest::mouseClick(card->lblClose, Qt::LeftButton);
        // Read straight after the click, so the X must close the card at once. If it does not, the
        // reject below ends the modal loop, and the test fails instead of hanging.
        checked = !card->isVisible();
        if (!checked)
            card->reject();
    });
    shell::ShowBusinessCard(db(), c, false);
    EXPECT_TRUE(checked) << "the X closes the card";
}

TEST_P(RecordDialogsTest, BusinessCardShowsMarkupInTheContactsFieldsAsTyped)
{
    OfficeRows rows{db()};
    // A QLabel that works out the format by itself would take these strings for rich text and draw
    // a red heading and a link. The card must therefore set plain text on its labels.
    const QString heading = QStringLiteral("<h1 style=\"color:red\">Call 555-0000</h1>");
    const QString link = QStringLiteral("<a href=\"file:///etc/passwd\">open</a>");
    const int c = rows.contact(heading, "Smith", link, 5, "Client");
    // An address too wide for the screen shows cut, its tool tip whole and as typed.
    const QString street = QStringLiteral("<h1>Heading</h1><img src=\"missing.png\">") + QString(220, u'W');
    db().Execute("UPDATE clients SET PHome = ?, Phone1 = 0, HAddress = ? WHERE id = ?",
                 {QStringLiteral("<b>111</b>"), street, c});
    bool checked = false;
    whenModal<shell::frmBusinessCard>([&](shell::frmBusinessCard* card) {
        const int oneLine = card->fontMetrics().height();
        const struct {
            const char* name;
            QLabel* label;
            QString shown;
        } lines[] = {{"name", card->lblName, heading},
                     {"company", card->lblCompany, link},
                     {"phone", card->lblPhone[0], QStringLiteral("Home: <b>111</b>")}};
        for (const auto& l : lines) {
            EXPECT_EQ(l.label->text(), l.shown) << l.name;
            EXPECT_EQ(l.label->textFormat(), Qt::PlainText) << l.name;
            // A heading would stand taller than a line of the card's text.
            EXPECT_LE(l.label->sizeHint().height(), oneLine + 4) << l.name;
        }
        EXPECT_TRUE(card->lblAddress->text().endsWith(QChar(0x2026))) << card->lblAddress->text().toStdString();
        // A Qt tool tip decides by itself whether its text is rich, so the raw string need not
        // equal what is displayed. The comparison uses the text as read, and only its start, since
        // more of the address may follow the street.
        const QString tip = test::toolTipAsRead(card->lblAddress->toolTip());
        EXPECT_TRUE(tip.startsWith(street)) << tip.toStdString();
        checked = true;
        card->reject();
    });
    shell::ShowBusinessCard(db(), c, false);
    EXPECT_TRUE(checked);
}

// Every field as long as its column holds: the card still fits the screen,
// its Done button on it; a line too wide is shortened, its tooltip whole.
TEST_P(RecordDialogsTest, TheCardOfAContactWithEveryFieldAtItsLongestFitsTheScreen)
{
    OfficeRows rows{db()};
    const QString name(80, u'W');
    const QString street(255, u'W');
    // The 243 letters and the 12 characters of the domain part, with its @, make 255.
    const QString email = QString(243, u'a') + QStringLiteral("@example.org");
    const int c = rows.contact(name, QString(50, u'W'), QString(60, u'W'), 5, "Client");
    db().Execute("UPDATE clients SET HAddress = ?, HCity = ?, HState = ?, HZip = ?, PHome = ?, Email = ?, Phone1 = 0,"
                 " Phone2 = 5 WHERE id = ?",
                 {street, QString(50, u'W'), QString(50, u'W'), QString(20, u'9'), QString(30, u'9'), email, c});
    bool checked = false;
    whenModal<shell::frmBusinessCard>([&](shell::frmBusinessCard* card) {
        const QRect screen = card->screen()->availableGeometry();
        EXPECT_LE(card->frameGeometry().width(), screen.width());
        EXPECT_TRUE(card->rect().contains(card->cmdDone->geometry())) << "the Done button on the card";
        EXPECT_TRUE(card->rect().contains(card->cmdCall->geometry()));
        // A line whose size hint is wider than the card would push the card wider, so this shows
        // that the shortening limits the layout and not just the visible text.
        for (QLabel* line : {card->lblName, card->lblCompany, card->lblAddress, card->lblPhone[1]})
            EXPECT_LE(line->sizeHint().width(), card->width());
        EXPECT_TRUE(card->lblAddress->toolTip().startsWith(street)) << card->lblAddress->toolTip().toStdString();
        EXPECT_EQ(card->lblPhone[1]->toolTip(), "E-mail: " + email);
        // The line is cut at its end: the caption and the start of the address stay readable, and
        // an ellipsis takes the place of the rest.
        EXPECT_TRUE(card->lblPhone[1]->text().startsWith("E-mail: aaaa"));
        EXPECT_TRUE(card->lblPhone[1]->text().endsWith(QChar(0x2026))) << card->lblPhone[1]->text().toStdString();
        EXPECT_EQ(card->mnMenu[5]->text(), "E-mail: " + email) << "the menu keeps the whole address";
        checked = true;
        QTest::mouseClick(card->cmdDone, Qt::LeftButton);
    });
    shell::ShowBusinessCard(db(), c, false);
    EXPECT_TRUE(checked);
}

TEST_P(RecordDialogsTest, CardOfAContactWithoutPhonesAndOfNoContact)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Bare", "Bare");
    // This card is filled directly and not shown, so no modal loop runs and no handler is needed.
    // Text and enabled state can be read from a hidden widget, whereas isVisible would be false
    // for every child.
    shell::frmBusinessCard card;
    const std::optional<shell::BusinessCardData> data = shell::ReadBusinessCard(db(), Visibility::everyone(), c);
    ASSERT_TRUE(data);
    card.fill(*data, false);
    EXPECT_FALSE(card.cmdCall->isEnabled());
    for (QLabel* line : card.lblPhone)
        EXPECT_EQ(line->text(), "");

    // No handler is registered, because an unknown id has to give the message in place of a card.
    // A card that opened here would have nothing to close it.
    shell::ShowBusinessCard(db(), c + 100, false);
    EXPECT_EQ(messages.texts(), QStringList({"Error finding contact."}));
}

// An ampersand in a number or an address is a character of it, not the mark
// of a menu item's access key: the Call/Email menu shows the entries as
// stored, and a choice hands them on whole.
TEST_P(RecordDialogsTest, TheCallMenuShowsAndHandsOnEntriesWithAmpersandsAsStored)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Ann Smith", "Smith");
    db().Execute("UPDATE clients SET POffice = ?, Email = ? WHERE id = ?",
                 {"555-1234 & 555-9999", "tom&jerry@example.org", c});
    QString dialled;
    QString mailed;
    // Dialer and mailer are static and so shared by all cards. These lambdas refer to local
    // variables, which is why both are reset below before the test ends.
    shell::frmBusinessCard::setDialer([&](const QString&, const QString& number) { dialled = number; });
    shell::frmBusinessCard::setMailer([&](const QString& address, int, const QString&) { mailed = address; });
    const struct {
        size_t entry;
        const char* shown;
    } cases[] = {{1, "Office: 555-1234 & 555-9999"}, {5, "E-mail: tom&jerry@example.org"}};
    for (const auto& k : cases) {
        whenModal<shell::frmBusinessCard>([&](shell::frmBusinessCard* card) {
            QAction* item = card->mnMenu[k.entry];
            EXPECT_TRUE(item->isVisible()) << k.shown;
            // The menu draws the text a mnemonic stripped, as the icon text reads it.
            EXPECT_EQ(item->iconText(), QString::fromUtf8(k.shown));
            // The handler does not close the card: choosing an entry must end it by itself, or
            // ShowBusinessCard would not return.
            item->trigger();
        });
        shell::ShowBusinessCard(db(), c, false);
    }
    shell::frmBusinessCard::setDialer({});
    shell::frmBusinessCard::setMailer({});
    EXPECT_EQ(dialled, "555-1234 & 555-9999");
    EXPECT_EQ(mailed, "tom&jerry@example.org");
}

// An employee's name that reads as HTML is shown as it was typed, never laid
// out as a heading and a picture read from a file of this computer.
TEST_P(RecordDialogsTest, PropertiesShowTheEmployeesNamesAsTyped)
{
    const QString name = "<h1>Pat</h1><img src=\"/etc/hostname\"> Adviser";
    // This local object hides the fixture's member of the same name and goes straight into
    // ReadRecordProperties, so the one registered with the shell keeps its own names.
    TestAccess access;
    access.names = {{5, name}};
    db().Execute("INSERT INTO clients (Name, addedby, lastmodby) VALUES ('x', 5, 5)");
    auto rs = db().OpenRecordset("SELECT * FROM clients");
    shell::frmProperties form;
    form.fill(shell::ReadRecordProperties(*rs, "", access));
    form.show();
    // Both kinds of check are needed: this one shows that the label holds the name unescaped, the
    // next ones that it is also displayed that way and not rendered.
    ASSERT_EQ(form.lblProp[2]->text(), name);
    EXPECT_EQ(test::labelAsRead(form.lblProp[2]), name) << "Created By";
    EXPECT_EQ(test::labelAsRead(form.lblProp[6]), name) << "Last Modified By";
}

TEST_P(RecordDialogsTest, PropertiesHideWhatTheRowDoesNotHave)
{
    TestAccess access;
    access.names = {{5, "Pat Adviser"}};
    db().setCurrentUserId(5);
    // A choices row suits this test because it lacks the owner and DocID columns, so the form has
    // lines to hide.
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('x', 'y', 1, 0)");
    auto rs = db().OpenRecordset("SELECT * FROM choices");
    shell::frmProperties form;
    form.fill(shell::ReadRecordProperties(*rs, "", access));
    form.show();
    EXPECT_EQ(form.windowTitle(), "Properties");
    EXPECT_EQ(form.lblProp[0]->text(), "Unknown");
    EXPECT_FALSE(form.lblProp[3]->isVisible()) << "no owner column";
    EXPECT_FALSE(form.Label1[5]->isVisible()) << "no data type given";
    EXPECT_TRUE(form.lblProp[4]->isVisible());

    form.fill(shell::ReadRecordProperties(*rs, "RefDocuments", access));
    EXPECT_EQ(form.Label1[5]->text(), "Checked Out by:");
    EXPECT_EQ(form.lblProp[5]->text(), "Not checked out");
    EXPECT_FALSE(form.lblProp[4]->isVisible()) << "a document shows its DocID, which this row lacks";
}

} // namespace

#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>

namespace {

TEST(FocusActiveView, GivesTheFocusToTheActiveChildWindow)
{
    shell::FocusActiveView();  // no window at all: nothing happens

    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    QMdiSubWindow* first = area->addSubWindow(new QTextEdit);
    // A second window lets the test tell the active window from the one added last.
    area->addSubWindow(new QTextEdit);
    ASSERT_TRUE(test::showActive(&main));
    auto* search = new QLineEdit;
    main.addToolBar(QStringLiteral("tools"))->addWidget(search);
    area->setActiveSubWindow(first);
    search->setFocus();
    // The focus must really be in the tool bar first. Otherwise the final check could pass without
    // FocusActiveView having moved anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }));
    shell::FocusActiveView();
    // The focus may arrive only after further events, so the condition is polled. It may land on
    // the editor inside the sub-window or on the sub-window itself; both count.
    TAVRELL_EXPECT_EVENTUALLY(first->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == first);
}

// A view's cursor holds its record as it was loaded; the properties say who
// changed it last as the database says now, and of a record deleted at
// another workstation meanwhile that it is gone.
TEST_P(RecordDialogsTest, AViewsPropertiesShowItsRecordAsStoredNow)
{
    access.names = {{5, "Pat Adviser"}, {6, "Kim Partner"}};
    access.visible = {5, 6};
    db().setCurrentUserId(5);
    const qint64 id = db().insertReturningKey("INSERT INTO clients (Name, addedby, lastmodby) VALUES (?, 5, 5)", {"Ann"});
    // Read before the update, so this cursor still has user 5 as the last editor. If the form
    // names user 6, the row must have been read again.
    auto loaded = db().OpenRecordset("SELECT * FROM clients WHERE id = ?", {id});
    db().Execute("UPDATE clients SET lastedit = ?, lastmodby = 6 WHERE id = ?",
                 {QDateTime(QDate(2027, 5, 6), QTime(9, 30)), id});
    QStringList shown;
    QTimer closer;
    closer.setInterval(20);
    // The call to properties blocks while its form is open, so this timer looks for the form every
    // 20 ms, notes the last editor and the edit time, and closes it. It keeps running through the
    // second call, where a form that opened would add another entry to shown. The list is declared
    // before the timer and therefore outlives it.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* form = qobject_cast<frmProperties*>(QApplication::activeModalWidget())) {
            shown << form->lblProp[6]->text() + " " + form->lblProp[1]->text();
            form->cmdClose->click();
        }
    });
    closer.start();
    const RecordViewServices services = sessionRecordViewServices(db(), "Contact");
    services.properties(*loaded, nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Kim Partner ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("2027")) << shown[0].toStdString();
    EXPECT_TRUE(messages.texts().isEmpty());

    db().Execute("DELETE FROM clients WHERE id = ?", {id});
    services.properties(*loaded, nullptr);
    EXPECT_EQ(shown.size(), 1) << "no properties of a record that is gone";
    EXPECT_EQ(messages.texts(), QStringList{FindSearch::recordUnavailableMessage()});
}

} // namespace
