#include "controls/ui/FieldPickers.h"
#include "controls/ui/frmDate.h"
#include "controls/ui/vText.h"
#include "foundation/DateMath.h"
#include "foundation/DateText.h"
#include "support/LocalTimeZone.h"
#include "support/WidgetFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace tavrell;
using namespace tavrell::controls;

namespace {

// A form with one validated field and a plain box to move the focus to.
class FieldForm : public test::UsLocaleTest, protected test::FocusForm<vText> {
protected:
    void SetUp() override
    {
        UsLocaleTest::SetUp();
        ASSERT_TRUE(open());
    }
    void TearDown() override
    {
        close();
        SetSlotMinutes(30);
        UsLocaleTest::TearDown();
    }

    // Types `keys` into the field as a user would, then leaves it with Tab.
    QString typeAndLeave(const QString& keys)
    {
        field->field()->setFocus();
        field->field()->selectAll();
        QTest::keyClick(field->field(), Qt::Key_Delete);
        QTest::keyClicks(field->field(), keys);
        QTest::keyClick(field->field(), Qt::Key_Tab);
        EXPECT_FALSE(field->field()->hasFocus()) << "the field was not left";
        return field->displayText();
    }

    void typeWithoutLeaving(const QString& keys)
    {
        field->field()->setFocus();
        field->field()->clear();
        QTest::keyClicks(field->field(), keys);
    }
};

// Runs `act` on the window that `find` finds once it shows (a modal
// dialog, a popup menu), polling, since the test waits in its exec().
void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = find();
        if (!w && ++*tries < 200)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(10);
}

// A dialog the test's keys failed to close is closed here, so that a
// failing test fails instead of waiting for ever.
void whenModalShows(std::function<void(QWidget*)> act)
{
    whenShown([] { return QApplication::activeModalWidget(); }, [act](QWidget* w) {
        act(w);
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

QString shortDate(const QDate& d)
{
    return FormatShortDate(d);
}

} // namespace

TEST_F(FieldForm, DateFieldReadsWhatUsersType)
{
    const QDate today = QDate::currentDate();
    field->setTexttype(3);
    struct Case { const char* name; QString typed; QString shown; };
    const Case cases[] = {
        {"day of this month", "3", shortDate(QDate(today.year(), today.month(), 3))},
        {"month and day", "0704", shortDate(QDate(today.year(), 7, 4))},
        {"days ahead", "+30", shortDate(today.addDays(30))},
        {"yesterday", "-1", shortDate(today.addDays(-1))},
        {"dots read as dashes", "12.25.2007", "12/25/2007"},
        {"two-digit year", "7/5/06", "7/5/2006"},
        {"month and day with slash", "12/31", shortDate(QDate(today.year(), 12, 31))},
        {"impossible date", "13/45/2007", ""},
        {"impossible day of this month", "32", ""},
        {"impossible month and day", "1345", ""},
        {"letters", "soon", ""},
        {"three digits", "123", ""},
        {"not a day count", "+x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeAndLeave(c.typed), c.shown) << c.name;
    EXPECT_TRUE(field->text().isNull()) << "the last entry was cleared, so the value is Null";
    typeAndLeave("7/5/2006");
    EXPECT_EQ(field->text().toDateTime(), QDateTime(QDate(2006, 7, 5), QTime(0, 0)));
}

// Where the short date names the month (the C locale: "21 Dec 2026"), the
// shown date typed over with the year's last two digits is read as a
// numeric date's two digits are; it emptied the field, and a user field then
// stored the emptied value over the date it had.
TEST_F(FieldForm, ADateWithANamedMonthTakesATwoDigitYear)
{
    QLocale::setDefault(QLocale::c());
    field->setTexttype(3);
    struct Case { const char* name; QString typed; QString shown; };
    const Case cases[] = {
        {"as shown", "21 Dec 26", "21 Dec 2026"},
        {"month written out", "5 March 29", "5 Mar 2029"},
        {"month first", "Dec 21, 26", "21 Dec 2026"},
        {"month first without a comma", "Feb 29 24", "29 Feb 2024"},
        {"the last century from 30", "1 Jan 30", "1 Jan 1930"},
        {"four digits as before", "21 Dec 2026", "21 Dec 2026"},
        {"dashes as before", "21-Dec-26", "21 Dec 2026"},
        {"no such day", "29 Feb 25", ""},
        // "00" is 2000, as in a numeric date, whose 29 February is a day;
        // 1900's is none.
        {"the leap day of 2000", "29 Feb 00", "29 Feb 2000"},
        {"the leap day of 2000, month first", "Feb 29, 00", "29 Feb 2000"},
        {"the leap day of 2000 with dashes", "29-Feb-00", "29 Feb 2000"},
        {"1930 had none", "29 Feb 30", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeAndLeave(c.typed), c.shown) << c.name;
}

TEST_F(FieldForm, ADateShownWithBlanksOrAWordUnderItsSettingsStaysInTheField)
{
    // Hungarian and Korean settings write "2026. 12. 18.", Bulgarian ones
    // "18.12.2026 г.", Serbian "18.12.2026.", Persian "۲۰۲۶/۱۲/۱۸": a record's
    // date set into the field, and the same text typed, were read as no date
    // and the field was emptied.
    field->setTexttype(3);
    const QDate day(2026, 12, 18);
    for (const QLocale& locale : {QLocale(QLocale::Hungarian, QLocale::Hungary),
                                  QLocale(QLocale::Korean, QLocale::SouthKorea),
                                  QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
                                  QLocale(QLocale::Serbian, QLocale::Serbia),
                                  QLocale(QLocale::Persian, QLocale::Iran)}) {
        QLocale::setDefault(locale);
        const QString shown = FormatShortDate(day);
        field->setText(day);
        EXPECT_EQ(field->displayText(), shown) << locale.name().toStdString();
        // Typed over: the keyboard of these letters is not the test's, so
        // the text goes in as a typed word does and the field is left.
        const auto enterAndLeave = [this](const QString& text) {
            field->field()->setFocus();
            field->field()->selectAll();
            field->field()->insert(text);
            QTest::keyClick(field->field(), Qt::Key_Tab);
            return field->displayText();
        };
        EXPECT_EQ(enterAndLeave(shown), shown) << locale.name().toStdString();
        EXPECT_EQ(enterAndLeave("2026. 2. 30."), "") << locale.name().toStdString() << ": no such day";
    }
}

// A date or time the check empties is kept for the dialog's refusal to show
// again as typed, and only while it is the user's last word in the box.
TEST_F(FieldForm, ADroppedDateOrTimeIsShownAgainAsTypedUntilTypedOverOrSet)
{
    struct Case { const char* name; int type; QString typed; };
    const Case cases[] = {
        {"date", 3, "31/31/2027"},
        {"time", 4, "25:99"},
    };
    for (const Case& c : cases) {
        field->setTexttype(c.type);
        field->setText(QString());
        EXPECT_FALSE(field->restoreDropped()) << c.name << ": nothing was typed";

        EXPECT_EQ(typeAndLeave(c.typed), QString()) << c.name;
        field->Check();  // a dialog's OK checks every field again
        EXPECT_TRUE(field->restoreDropped()) << c.name;
        EXPECT_EQ(field->displayText(), c.typed) << c.name << ": shown as typed";
        // An OK pressed again, by Enter from inside the box, meets the same
        // entry: still one that does not read, not a box left empty.
        EXPECT_TRUE(field->restoreDropped()) << c.name << ": shown again, still unread";
        EXPECT_EQ(field->displayText(), c.typed) << c.name;
        typeWithoutLeaving(c.typed);
        EXPECT_TRUE(field->restoreDropped()) << c.name << ": typed and not yet left";

        EXPECT_EQ(typeAndLeave(c.typed), QString()) << c.name;
        field->field()->setFocus();
        QTest::keyClick(field->field(), Qt::Key_1);
        QTest::keyClick(field->field(), Qt::Key_Backspace);  // emptied on purpose
        EXPECT_FALSE(field->restoreDropped()) << c.name << ": the user emptied the box";

        EXPECT_EQ(typeAndLeave(c.typed), QString()) << c.name;
        field->setText(QString());
        EXPECT_FALSE(field->restoreDropped()) << c.name << ": the program set the box";
        field->setText(c.typed);
        EXPECT_FALSE(field->restoreDropped()) << c.name << ": a value the program set is not typing";
    }
    // A text typed for another type, emptied when the program gives the box
    // a date's type, was never typed as a date.
    field->setTexttype(FieldType::Text);
    typeAndLeave("Smith");
    field->setTexttype(FieldType::Date);
    EXPECT_EQ(field->displayText(), QString());
    EXPECT_FALSE(field->restoreDropped()) << "a text of another type";
    EXPECT_EQ(field->displayText(), QString());
}

// A dialog's OK over boxes that may be left empty: the first whose entry
// does not read is shown again, refused by the name the dialog gives it and
// focused; boxes that read, or were left empty, pass.
TEST_F(FieldForm, AnUnreadEntryIsRefusedByItsNameAndShownAgain)
{
    test::ScriptedMessages messages;
    vText other(field->parentWidget());
    other.setTexttype(FieldType::Time);
    other.show();
    struct Case { const char* name; QString date; QString time; QString message; QString shown; };
    const Case cases[] = {
        {"both read", "7/5/2006", "2:30 pm", QString(), "7/5/2006"},
        {"both empty", "", "", QString(), ""},
        {"the date does not read", "31/31/2026", "2:30 pm",
         "\"Opened\" is not a date. Enter it as, for example, " + FormatShortDate(QDate::currentDate())
             + ", or leave it empty.",
         "31/31/2026"},
        {"the time does not read", "", "25:99",
         "\"Start\" is not a time. Enter it as, for example, 02:30 PM, or leave it empty.", ""},
    };
    field->setTexttype(FieldType::Date);
    for (const Case& c : cases) {
        messages.clear();
        typeAndLeave(c.date);
        other.field()->setFocus();
        other.field()->selectAll();
        QTest::keyClicks(other.field(), c.time);
        QTest::keyClick(other.field(), Qt::Key_Tab);
        const bool refused = refuseUnreadEntry({{field, QStringLiteral("Opened")}, {&other, QStringLiteral("Start")}});
        EXPECT_EQ(refused, !c.message.isEmpty()) << c.name;
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        EXPECT_EQ(field->displayText(), c.shown) << c.name;
        if (QString(c.name) == "the time does not read") {
            EXPECT_EQ(other.displayText(), c.time) << c.name;
            EXPECT_TRUE(other.field()->hasFocus()) << c.name;
        }
        if (QString(c.name) == "the date does not read") {
            EXPECT_TRUE(field->field()->hasFocus()) << c.name;
        }
    }
}

// Where summer time begins at midnight, that day's midnight is no local time:
// the day is typed, stepped onto and shown like any other, and the field
// hands back a date on it; in a zone that changes its clocks later in the
// night nothing differs.
TEST_F(FieldForm, ADayWhoseMidnightTheZoneSkipsIsAcceptedAndShown)
{
    struct Case { const char* zone; QDate day; };
    const Case cases[] = {
        {"America/Santiago", QDate(2024, 9, 8)}, {"America/Asuncion", QDate(2024, 10, 6)},
        {"America/Havana", QDate(2024, 3, 10)},  {"Asia/Beirut", QDate(2024, 3, 31)},
        {"Europe/Berlin", QDate(2024, 3, 31)},
    };
    field->setTexttype(FieldType::Date);
    for (const Case& c : cases) {
        const test::LocalTimeZone zone(c.zone);
        const QString shown = FormatShortDate(c.day);
        const auto handsBackTheDay = [&](const char* how) {
            EXPECT_EQ(field->displayText(), shown) << c.zone << " " << how;
            const QVariant value = field->text();
            EXPECT_TRUE(value.toDateTime().isValid()) << c.zone << " " << how;
            EXPECT_EQ(value.toDateTime().date(), c.day) << c.zone << " " << how;
        };

        EXPECT_EQ(typeAndLeave(shown), shown) << c.zone;
        handsBackTheDay("typed");
        typeAndLeave(c.day.toString(QStringLiteral("M/d/yy")));
        handsBackTheDay("typed with a two-digit year");

        typeAndLeave(FormatShortDate(c.day.addDays(-1)));
        field->field()->setFocus();
        QTest::keyClick(field->field(), Qt::Key_Down);
        handsBackTheDay("stepped onto");

        // A new row's date as editors set it: the day's midnight, or the date.
        field->setText(QDateTime(c.day, QTime(0, 0)));
        handsBackTheDay("set as its midnight");
        field->setText(c.day);
        handsBackTheDay("set as a date");
        field->setText(c.day.startOfDay());
        handsBackTheDay("set as its first moment");
    }
}

TEST_F(FieldForm, DateAndTimeKeysStepTheValue)
{
    field->setTexttype(3);
    typeAndLeave("2/28/2008");
    field->field()->setFocus();
    QTest::keyClick(field->field(), Qt::Key_Down);
    EXPECT_EQ(field->displayText(), "2/29/2008");
    QTest::keyClick(field->field(), Qt::Key_Up);
    QTest::keyClick(field->field(), Qt::Key_Up);
    EXPECT_EQ(field->displayText(), "2/27/2008");

    // The keys stop at the days a date field takes: a step past them showed
    // a date that the field itself, and so every dialog, refuses.
    struct Edge { const char* name; QString typed; Qt::Key key; QString shown; };
    const Edge edges[] = {
        {"last day, Down", "12/31/9999", Qt::Key_Down, "12/31/9999"},
        {"last day, Up", "12/31/9999", Qt::Key_Up, "12/30/9999"},
        {"first day, Up", "1/1/0100", Qt::Key_Up, "1/1/0100"},
        {"first day, Down", "1/1/0100", Qt::Key_Down, "1/2/0100"},
    };
    for (const Edge& e : edges) {
        EXPECT_EQ(typeAndLeave(e.typed), e.typed) << e.name;
        field->field()->setFocus();
        QTest::keyClick(field->field(), e.key);
        EXPECT_EQ(field->displayText(), e.shown) << e.name;
        EXPECT_EQ(typeAndLeave(field->displayText()), e.shown) << e.name << ": read back when left";
    }

    field->setTexttype(4);
    EXPECT_EQ(typeAndLeave("2:30 pm"), "02:30 PM");
    field->field()->setFocus();
    QTest::keyClick(field->field(), Qt::Key_Down);
    EXPECT_EQ(field->displayText(), "03:00 PM");
    SetSlotMinutes(15);
    QTest::keyClick(field->field(), Qt::Key_Up);
    EXPECT_EQ(field->displayText(), "02:45 PM");
    // An interval whose seconds pass 32 bits steps by its time of day:
    // 35,791,395 minutes are 24,855 days and 3:15.
    SetSlotMinutes(35791395);
    QTest::keyClick(field->field(), Qt::Key_Down);
    EXPECT_EQ(field->displayText(), "06:00 PM");
    SetSlotMinutes(15);

    typeAndLeave("");
    field->field()->setFocus();
    QSignalSpy keys(field, &vText::KeyDown);
    QTest::keyClick(field->field(), Qt::Key_Down);
    EXPECT_EQ(field->displayText(), "");
    EXPECT_EQ(keys.count(), 0) << "Down on an empty time field raises no event";
}

TEST_F(FieldForm, TimeFieldNormalises)
{
    field->setTexttype(4);
    struct Case { const char* name; QString typed; QString shown; };
    const Case cases[] = {
        {"afternoon", "2:30 pm", "02:30 PM"},
        {"24-hour", "14:05", "02:05 PM"},
        {"hour only", "9 am", "09:00 AM"},
        {"not a time", "lunch", ""},
        {"a date and its time", "12/25/2026 2:30 PM", "02:30 PM"},
        // A date alone has no time: read as 30 September, "9.30" was
        // taken as midnight and stored as "12:00 AM".
        {"a date alone", "9.30", ""},
        {"a full date alone", "12/25/2026", ""},
        {"a named date alone", "Dec 25", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeAndLeave(c.typed), c.shown) << c.name;
    typeAndLeave("9:15 AM");
    EXPECT_EQ(field->text().toDateTime().time(), QTime(9, 15));
    typeWithoutLeaving("9.30");
    EXPECT_FALSE(field->text().isValid()) << "a date alone read before the box is left";
    field->setText(QDateTime(QDate(2026, 12, 21), QTime(0, 0)));
    EXPECT_EQ(field->displayText(), "12:00 AM") << "a stored midnight";
    EXPECT_EQ(field->text().toDateTime().time(), QTime(0, 0));
}

TEST_F(FieldForm, NumberLimitsAreReported)
{
    test::ScriptedMessages messages;
    field->setTexttype(1);
    field->setLowLimit(1);
    field->setHighLimit(10);
    EXPECT_EQ(typeAndLeave("11"), "0") << "reverts to the last accepted number, 0 at first";
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "Number must be between 1 and 10.");
    EXPECT_EQ(messages.titles()[0], "Notice");
    EXPECT_EQ(typeAndLeave("5"), "5");
    EXPECT_EQ(typeAndLeave("10.5"), "5") << "rounded 11 is past the limit";
    EXPECT_EQ(typeAndLeave(""), "") << "an empty field is not checked";
    EXPECT_EQ(messages.texts().size(), 2);

    field->setLowLimit(0.5);
    field->setHighLimit(16777216);
    EXPECT_EQ(typeAndLeave("16777217"), "5") << "a limit is never passed by rounding to single precision";
    EXPECT_EQ(messages.texts().last(), "Number must be between 0.5 and 16777216.");
}

TEST_F(FieldForm, NumbersAndAmountsShowExactly)
{
    test::ScriptedMessages messages;
    struct Case { const char* name; int type; int decimals; QString typed; QString shown; QVariant value; };
    const Case cases[] = {
        {"number grouped", 1, 2, "1234.5", "1,234.50", "1,234.50"},
        {"number without limits", 1, 0, "-99999", "-99,999", "-99,999"},
        {"number letters", 1, 2, "abc", "", 0},
        {"number pattern", 1, 0, "1*", "", 0},
        {"currency two decimals by default", 2, 0, "1234.5", "$1,234.50", "1234.5"},
        {"currency exact", 2, 2, "12345678.91", "$12,345,678.91", "12345678.91"},
        {"currency pattern", 2, 2, "1*", "", 0},
        {"currency empty", 2, 2, "", "", 0},
    };
    for (const Case& c : cases) {
        field->setTexttype(c.type);
        field->setNumberDecimals(c.decimals);
        EXPECT_EQ(typeAndLeave(c.typed), c.shown) << c.name;
        EXPECT_EQ(field->text(), c.value) << c.name;
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FieldForm, WildcardPatterns)
{
    field->setAllowWildCards(true);
    field->setTexttype(3);
    EXPECT_EQ(typeAndLeave("12/*/2007"), "12/*/2007");
    EXPECT_EQ(field->text(), QVariant("12/*/2007"));
    EXPECT_EQ(typeAndLeave("a*"), "");
    field->setTexttype(4);
    EXPECT_EQ(typeAndLeave("1?:*"), "1?:*");
    field->setTexttype(2);
    EXPECT_EQ(typeAndLeave("1*"), "");
    field->setTexttype(1);
    EXPECT_EQ(typeAndLeave("1*"), "");
}

TEST_F(FieldForm, YesNoField)
{
    field->setTexttype(7);
    EXPECT_EQ(typeAndLeave("maybe"), "No");
    EXPECT_EQ(typeAndLeave("YES"), "YES");
    EXPECT_EQ(typeAndLeave("no"), "no");

    typeAndLeave("yes");
    bool yesChecked = false;
    whenShown([] { return QApplication::activePopupWidget(); }, [&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        const auto closeAnyway = qScopeGuard([menu] {
            if (menu && menu->isVisible())
                menu->close();
        });
        ASSERT_NE(menu, nullptr);
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        yesChecked = actions[0]->isChecked() && !actions[1]->isChecked();
        menu->setActiveAction(actions[1]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_TRUE(yesChecked);
    EXPECT_EQ(field->displayText(), "No");
}

TEST_F(FieldForm, KeysReachTheHost)
{
    QList<int> seen;
    QObject::connect(field, &vText::KeyDown, [&](int& key) { seen.append(key); });
    field->setTexttype(1);
    field->field()->setFocus();
    QTest::keyClick(field->field(), Qt::Key_Up);
    EXPECT_EQ(seen, QList<int>{Qt::Key_Up});

    seen.clear();
    field->setTexttype(0);
    QTest::keyClick(field->field(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(seen.isEmpty()) << "no event while Ctrl is held";

    field->setTexttype(3);
    field->bIsUDFEntry = true;
    QTest::keyClick(field->field(), Qt::Key_Down);
    EXPECT_EQ(seen, QList<int>{Qt::Key_Down}) << "the user-field grid moves between rows on Down";
}

// A caption names the field itself, as every form's do: its access key
// reaches the box, a click into the box or on the picker's button takes the
// focus there, and Tab stops once.
TEST_F(FieldForm, ACaptionsKeyAndAClickReachTheBoxAndTabStopsOnce)
{
    auto* caption = new QLabel(QStringLiteral("&Date"), form.get());
    caption->setBuddy(field);
    form->layout()->addWidget(caption);
    caption->show();
    field->setTexttype(3);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(form->focusWidget(), field->field()) << "Alt+D";

    other->setFocus();
    QTest::mouseClick(field->field(), Qt::LeftButton);
    EXPECT_EQ(form->focusWidget(), field->field()) << "a click into the box";

    other->setFocus();
    field->setFocus();
    EXPECT_EQ(form->focusWidget(), field->field()) << "a host focusing the field";

    QTest::keyClick(field->field(), Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), other) << "Tab from the box";
    QTest::keyClick(other, Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), field->field()) << "Tab back round";
    QTest::keyClick(field->field(), Qt::Key_Backtab);
    EXPECT_EQ(form->focusWidget(), other) << "Shift+Tab";

    // The picker's button hands the box the focus once it has picked.
    field->setTexttype(7);
    ASSERT_TRUE(field->button()->isVisible());
    whenShown([] { return QApplication::activePopupWidget(); }, [](QWidget* popup) { popup->close(); });
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(form->focusWidget(), field->field()) << "a click on the button";
}

TEST_F(FieldForm, NullAndButtons)
{
    field->setTexttype(3);
    field->setText(QVariant());
    EXPECT_EQ(field->displayText(), "");
    EXPECT_TRUE(field->text().isNull());
    field->setText(QDate(2006, 7, 5));
    EXPECT_EQ(field->displayText(), "7/5/2006");

    EXPECT_TRUE(field->button()->isVisibleTo(field));
    field->setTexttype(0);
    EXPECT_FALSE(field->button()->isVisibleTo(field));
    EXPECT_EQ(field->field()->width(), field->width());

    field->setTexttype(3);
    field->setLocked(true);
    EXPECT_FALSE(field->button()->isEnabled());
    field->setFieldEnabled(false);
    field->setLocked(false);
    EXPECT_TRUE(field->button()->isEnabled());
    EXPECT_FALSE(field->Enabled());
}

TEST_F(FieldForm, APasteCutAtTheLengthKeepsWholeCharacters)
{
    const QString face = QString::fromUtf8("\U0001F600");
    const struct {
        const char* name;
        QString pasted, shown;
    } cases[] = {
        {"half an emoji at the limit", QStringLiteral("abcd") + face, QStringLiteral("abcd")},
        {"an emoji that fits", QStringLiteral("abc") + face, QStringLiteral("abc") + face},
    };
    field->setTexttype(0);
    field->setMaxLength(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(QString());
        field->field()->setFocus();
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field->field(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->displayText(), c.shown);
    }
}

TEST_F(FieldForm, CapitalisesNamesAsTyped)
{
    field->setTexttype(0);
    QObject::connect(field, &vText::Changed, field, &vText::CapNameVText);
    typeWithoutLeaving("anne-marie de la rue");
    EXPECT_EQ(field->displayText(), "Anne-Marie De La Rue");
}

namespace {

class FakePickers : public FieldPickers {
public:
    std::optional<QString> pickChoices(QWidget*, const QStringList& choices, const QString& selected,
                                       bool singleOnly) override
    {
        offered = choices;
        preselected = selected;
        single = singleOnly;
        return answer;
    }
    QString browseForFile(QWidget*) override { return file; }
    void openDocument(QWidget*, const QString& path) override { opened = path; }

    std::optional<QString> answer;
    QStringList offered;
    QString preselected;
    bool single = false;
    QString file;
    QString opened;
};

} // namespace

TEST_F(FieldForm, ChoiceAndFilePickers)
{
    FakePickers pickers;
    setFieldPickers(&pickers);
    field->setTexttype(6);
    field->AddSelection("Red");
    field->AddSelection("Blue");
    typeWithoutLeaving("Red");
    pickers.answer = std::nullopt;
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(field->displayText(), "Red") << "cancel keeps the text";
    EXPECT_EQ(pickers.offered, (QStringList{"Red", "Blue"}));
    EXPECT_EQ(pickers.preselected, "Red");
    EXPECT_FALSE(pickers.single);
    pickers.answer = QString();
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(field->displayText(), "") << "OK with nothing chosen clears the text";

    field->setTexttype(8);
    pickers.file = "/home/adviser/plan.pdf";
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(field->displayText(), "/home/adviser/plan.pdf");
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(pickers.opened, "/home/adviser/plan.pdf");
    setFieldPickers(nullptr);
}

TEST_F(FieldForm, DatePickerCancelRewritesAValidDate)
{
    field->setTexttype(3);
    typeWithoutLeaving("2006-07-05");
    QDate shownOn;
    whenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<frmDate*>(w);
        ASSERT_NE(dialog, nullptr);
        shownOn = dialog->calendar()->selectedDate();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(field->field(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(shownOn, QDate(2006, 7, 5));
    EXPECT_EQ(field->displayText(), "7/5/2006");

    typeWithoutLeaving("whenever");
    whenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<frmDate*>(w);
        ASSERT_NE(dialog, nullptr);
        shownOn = dialog->calendar()->selectedDate();
        dialog->cancelButton()->click();
    });
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(shownOn, QDate::currentDate());
    EXPECT_EQ(field->displayText(), "whenever");
}

TEST_F(FieldForm, DatePickerTakesTheCalendarDay)
{
    field->setTexttype(3);
    typeAndLeave("7/5/2006");
    whenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<frmDate*>(w);
        ASSERT_NE(dialog, nullptr);
        // The calendar's day table is what takes the keys.
        auto* days = dialog->calendar()->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
    });
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(field->displayText(), "7/6/2006");
}

TEST_F(FieldForm, TimePickerTakesTheSlot)
{
    field->setTexttype(4);
    typeAndLeave("10:00 AM");
    whenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<frmDate*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->timeList()->currentItem()->text(), "10:00 AM");
        QTest::keyClick(dialog->timeList(), Qt::Key_Down);
        QTest::keyClick(dialog->timeList(), Qt::Key_Return);
    });
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(field->displayText(), "10:30 AM");

    typeAndLeave("10:10 AM");
    whenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<frmDate*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->timeList()->selectedItems().isEmpty()) << "no slot matches 10:10";
        QTest::keyClick(dialog->timeList(), Qt::Key_Return);
    });
    QTest::mouseClick(field->button(), Qt::LeftButton);
    EXPECT_EQ(field->displayText(), "10:10 AM") << "no slot chosen leaves the text";
}

// A window squeezed as narrow as its layout lets it be (multiple window mode,
// Tile Vertically) must still show a date or an amount whole: cut from the left,
// 24,978.30 read as "8.30" and a date as its year.
TEST_F(FieldForm, ADateOrAnAmountStaysWholeInANarrowWindow)
{
    struct Case { const char* name; int type; QString typed; };
    const Case cases[] = {
        {"amount", 2, "24978.3"},
        {"large amount", 2, "922337203685477.58"},
        {"date", 3, "9/28/2026"},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new QLabel(QStringLiteral("As Of "), &window));
        auto* box = new vText(&window);
        box->setTexttype(c.type);
        box->setNumberDecimals(2);
        row->addWidget(box, 1);
        row->addWidget(new QPushButton(QStringLiteral("Calculate"), &window));
        window.resize(10, 10);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
        box->field()->setFocus();
        QTest::keyClicks(box->field(), c.typed);
        QTest::keyClick(box->field(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        window.resize(10, 10);
        QCoreApplication::processEvents();
        const QString shown = box->field()->text();
        ASSERT_FALSE(shown.isEmpty()) << c.name;
        // With the cursor at the end, as typing leaves it, the first character
        // still stands at the box's left edge: nothing scrolled out of sight.
        box->field()->setCursorPosition(int(shown.size()));
        const QRect contents = box->field()->contentsRect();
        EXPECT_EQ(box->field()->cursorPositionAt(QPoint(contents.left() + 3, contents.center().y())), 0)
            << c.name << ": " << shown.toStdString() << " in " << box->field()->width() << " pixels";
        EXPECT_GE(box->field()->width(), box->field()->fontMetrics().horizontalAdvance(shown)) << c.name;
    }
}

// A text past the widest value a box holds (an amount typed as "1e200", a
// run of digits, a line typed into a date box) keeps no room for all of
// itself: the budget editor, its twelve targets in one row, stretched to
// 2,335 pixels and the payment dialog, from its date box, past 1024: OK and
// Cancel beyond the screen. The largest amount held still shows whole.
TEST_F(FieldForm, ATextPastTheWidestValueDoesNotWidenItsWindowPastTheScreen)
{
    struct Case { const char* name; int type; QString typed; bool leave; };
    const Case cases[] = {
        {"an amount as an exponent", 2, "1e200", true},
        {"a run of digits", 2, QString(80, u'9'), true},
        {"a negative run of digits", 2, u'-' + QString(80, u'9'), true},
        {"a line typed into a date box", 3, "12/12/2026 " + QString(150, u'x'), false},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* box = new vText(&window);
        box->setTexttype(c.type);
        box->setNumberDecimals(2);
        row->addWidget(box, 1);
        row->addWidget(new QPushButton(QStringLiteral("OK"), &window));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
        box->field()->setFocus();
        QTest::keyClicks(box->field(), c.typed);
        if (c.leave)
            QTest::keyClick(box->field(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_GT(box->field()->text().size(), 60) << c.name << ": " << box->field()->text().toStdString();
        EXPECT_LE(window.minimumSizeHint().width(), 1024) << c.name;
        EXPECT_LE(window.width(), 1024) << c.name;
    }
    // The largest amount, negative, is still given room for all of it.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* box = new vText(&window);
    box->setTexttype(2);
    box->setNumberDecimals(2);
    row->addWidget(box, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->field()->setFocus();
    QTest::keyClicks(box->field(), "-922337203685477.58");
    QTest::keyClick(box->field(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    window.resize(10, 10);
    QCoreApplication::processEvents();
    EXPECT_GE(box->field()->width(), box->field()->fontMetrics().horizontalAdvance(box->field()->text()))
        << box->field()->text().toStdString();
}
