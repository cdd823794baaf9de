#include "controls/UDFMaster.h"
#include "controls/ui/UDF.h"
#include "controls/ui/frmUDF.h"
#include "controls/ui/vText.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ui/FlexGrid.h"
#include "UserFieldFixture.h"
#include "support/WidgetFixture.h"
#include "support/EventualChecks.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

constexpr int Ann = UserFieldTest::AnnUser;
constexpr int Bob = 8;

class UDFGridTest : public UserFieldTest {
protected:
    void SetUp() override
    {
        UserFieldTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_session.VisibleUsers << VisibleUser{"Bob", Bob, 0, false};
        slot("udf1", 1, "Budget", 0, 2, 0);
        slot("udf2", 1, "Start", 0, 3);
        slot("udf3", 2);
        slot("udf3", 2, "Bob's own", Bob);
        slot("udf4", 1);
        slot("udf5", 1);
        // The projects whose values the tests show.
        for (int id : {41, 42})
            db().Execute("INSERT INTO files (id, intype, ownerid) VALUES (?, 1, 0)", {id});
        db().syncKeyGenerator("files");
    }
    void TearDown() override
    {
        m_udf.reset();
        QLocale::setDefault(m_locale);
        UserFieldTest::TearDown();
    }
    void slot(const QString& col, int cls, const QString& descr = {}, int user = 0, int type = 0, int decimals = 2)
    {
        UserFieldTest::slot(QStringLiteral("projudf"), col, cls, descr, user, type, decimals);
    }
    controls::UDF& show(int owner, int id)
    {
        m_udf = std::make_unique<controls::UDF>(*m_master, db(), m_session);
        m_udf->setParentTable("projudf");
        m_udf->resize(500, 300);
        EXPECT_TRUE(test::showActive(m_udf.get()));
        m_udf->setCurrentUserId(owner);
        m_udf->setId(id);
        return *m_udf;
    }
    void click(int row)
    {
        FlexGrid* g = m_udf->gridUDF();
        const QRect r = g->visualRect(g->model()->index(row - 1, 2));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Types over the value of a row, as a user who clicked its cell.
    void typeOver(int row, const QString& text)
    {
        click(row);
        ASSERT_TRUE(m_udf->txtEdit()->isVisible());
        m_udf->txtEdit()->field()->selectAll();
        QTest::keyClicks(m_udf->txtEdit()->field(), text);
    }
    QString stored(int id, const QString& col)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM projudf WHERE id = ?").arg(col), {id}).toString();
    }
    QStringList descriptions()
    {
        QStringList out;
        for (int r = 1; r < m_udf->gridUDF()->Rows(); ++r)
            out << m_udf->gridUDF()->TextMatrix(r, 2);
        return out;
    }

    QLocale m_locale;
    std::unique_ptr<controls::UDF> m_udf;
};

TEST_P(UDFGridTest, ARecordWithoutValuesGetsItsRowAndShowsItsFields)
{
    controls::UDF& u = show(Ann, 41);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM projudf WHERE id = 41").toInt(), 1);
    EXPECT_EQ(descriptions(), QStringList({"Budget", "Start"}));
    EXPECT_EQ(u.gridUDF()->TextMatrix(0, 2), "User Field");
    EXPECT_EQ(u.gridUDF()->TextMatrix(0, 3), "Value");
    EXPECT_TRUE(u.gridUDF()->isColumnHidden(0));
}

TEST_P(UDFGridTest, AValueIsWrittenAsItsSortableKeyWhenTheCellIsLeft)
{
    controls::UDF& u = show(Ann, 41);
    click(1);
    ASSERT_TRUE(u.txtEdit()->isVisible());
    EXPECT_EQ(u.txtEdit()->texttype(), 2);
    QTest::keyClicks(u.txtEdit()->field(), "1234.5");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    EXPECT_EQ(stored(41, "udf1"), "00000000000000001234.500000000000");
    EXPECT_EQ(u.gridUDF()->TextMatrix(1, 3), "$1,234.50");
    EXPECT_EQ(u.gridUDF()->Row(), 2);
    u.setId(41);
    EXPECT_EQ(u.gridUDF()->TextMatrix(1, 3), "$1,234.50") << "after a reload as after the save";
}

// An amount's cell shows what its edit box shows. The field editor asks no
// decimals of an amount, so an amount field keeps 0: the box showed "$7.00"
// and the cell "$7", the cell turned to two decimals after a save, and every
// visit wrote the box's text back. Decimals set above 0 are shown in both.
TEST_P(UDFGridTest, AnAmountShowsTheSameDecimalsInItsCellAndItsBox)
{
    db().Execute("UPDATE udfs SET Descrpn = 'Fee', Type = 2, Decimals = 3 WHERE Parent = 'projudf' AND Col = 'udf4'");
    db().Execute("INSERT INTO projudf (id, udf1, udf4) VALUES (41, '00000000000000000007.000000000000', "
                 "'00000000000000000002.500000000000')");
    struct Case { const char* name; int row; QString col; QString shown; QString typed; QString after; QString stored; };
    const Case cases[] = {
        {"no decimals chosen", 1, "udf1", "$7.00", "7.456", "$7.46", "00000000000000000007.460000000000"},
        {"three decimals", 3, "udf4", "$2.500", "2.1234", "$2.123", "00000000000000000002.123000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls::UDF& u = show(Ann, 41);
        ASSERT_EQ(descriptions(), QStringList({"Budget", "Start", "Fee"}));
        const Qt::Key leave = c.row == 1 ? Qt::Key_Down : Qt::Key_Up;
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), c.shown);
        click(c.row);
        ASSERT_TRUE(u.txtEdit()->isVisible());
        EXPECT_EQ(u.txtEdit()->field()->displayText(), c.shown) << "the box as the cell";
        const QString before = stored(41, c.col);
        db().Execute(QStringLiteral("UPDATE projudf SET %1 = 'untouched' WHERE id = 41").arg(c.col));
        QTest::keyClick(u.txtEdit()->field(), leave);
        EXPECT_EQ(stored(41, c.col), "untouched") << "a visit writes nothing";
        db().Execute(QStringLiteral("UPDATE projudf SET %1 = ? WHERE id = 41").arg(c.col), {before});
        u.setId(41);
        click(c.row);
        u.txtEdit()->field()->selectAll();
        QTest::keyClicks(u.txtEdit()->field(), c.typed);
        QTest::keyClick(u.txtEdit()->field(), leave);
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), c.after) << "the cell after a save";
        EXPECT_EQ(stored(41, c.col), c.stored);
        click(c.row);
        EXPECT_EQ(u.txtEdit()->field()->displayText(), c.after);
        u.setId(41);
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), c.after) << "after a reload";
    }
}

// A text longer than the value column holds is refused with a message when
// its cell is left by a key; the grid keeps working.
TEST_P(UDFGridTest, ATooLongTextIsRefusedAndTheGridLives)
{
    db().Execute("UPDATE udfs SET Descrpn = 'Notes' WHERE Parent = 'projudf' AND Col = 'udf4'");
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 41);
    ASSERT_EQ(descriptions(), QStringList({"Budget", "Start", "Notes"}));
    click(3);
    ASSERT_TRUE(u.txtEdit()->isVisible());
    QTest::keyClicks(u.txtEdit()->field(), QString(300, u'x'));
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(),
              "A user field holds at most 255 characters; the 300 characters entered in \"Notes\" were not saved.");
    EXPECT_EQ(stored(41, "udf4"), "");
    EXPECT_EQ(u.gridUDF()->TextMatrix(3, 3), "");
    EXPECT_EQ(u.gridUDF()->Row(), 2);

    click(3);
    QTest::keyClicks(u.txtEdit()->field(), QString(255, u'y'));
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(stored(41, "udf4"), QString(255, u'y'));
    EXPECT_EQ(messages.texts().size(), 1);
}

// An amount or a number larger than the office holds is refused by the
// field's name, and nothing is written; it was stored as a key of 27 whole
// digits where every other has 20, and lists compare the keys as text.
// A date typed so that it does not read is emptied by the field's check;
// written when the cell is left, it cleared the date the field had.
TEST_P(UDFGridTest, ADateThatDoesNotReadIsRefusedByItsFieldAndTheDateKept)
{
    db().Execute("INSERT INTO projudf (id) VALUES (42)");
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 42);
    ASSERT_EQ(descriptions().value(1), "Start");
    click(2);
    ASSERT_TRUE(u.txtEdit()->isVisible());
    u.txtEdit()->field()->selectAll();
    QTest::keyClicks(u.txtEdit()->field(), "3/1/2026");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    const QString kept = stored(42, "udf2");
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());

    click(2);
    u.txtEdit()->field()->selectAll();
    QTest::keyClicks(u.txtEdit()->field(), "31/31/2026");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(messages.texts(), QStringList({"\"31/31/2026\" is not a date and was not saved in \"Start\"."}));
    EXPECT_EQ(stored(42, "udf2"), kept);
}

// Enter in the value box commits the cell as leaving it does, on the same
// row: the value was saved only when the focus left, and a date that does not
// read got no word until then.
TEST_P(UDFGridTest, EnterCommitsTheCellAsLeavingItDoes)
{
    db().Execute("INSERT INTO projudf (id, udf1, udf2) VALUES (41, '00000000000000000007.000000000000', '2024/03/05')");
    struct Case { const char* name; int row; QString col; QString typed; QString cell; QString stored; QString message; };
    const Case cases[] = {
        {"date", 2, "udf2", "3/1/2026", "3/1/2026", "2026/03/01", {}},
        {"amount", 1, "udf1", "12.5", "$12.50", "00000000000000000012.500000000000", {}},
        {"impossible date", 2, "udf2", "31/02/2026", "3/5/2024", "2024/03/05",
         "\"31/02/2026\" is not a date and was not saved in \"Start\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("UPDATE projudf SET udf1 = '00000000000000000007.000000000000', udf2 = '2024/03/05' WHERE id = 41");
        ScriptedMessages messages;
        controls::UDF& u = show(Ann, 41);
        QSignalSpy saved(&u, &controls::UDF::ValueSaved);
        typeOver(c.row, c.typed);
        ASSERT_FALSE(HasFatalFailure());
        QTest::keyClick(u.txtEdit()->field(), Qt::Key_Return);
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        EXPECT_EQ(stored(41, c.col), c.stored);
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), c.cell);
        EXPECT_EQ(saved.count(), c.message.isEmpty() ? 1 : 0);
        EXPECT_EQ(u.gridUDF()->Row(), c.row) << "the row stays";
        EXPECT_TRUE(u.txtEdit()->isVisible());
        EXPECT_TRUE(u.txtEdit()->field()->hasFocus());
        // Leaving afterwards writes nothing more and says nothing more.
        QTest::keyClick(u.txtEdit()->field(), c.row == 1 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(messages.texts().size(), c.message.isEmpty() ? 0 : 1) << "the box shows the value kept";
        EXPECT_EQ(stored(41, c.col), c.stored);
    }
}

TEST_P(UDFGridTest, AnAmountOrNumberTooLargeIsRefusedByItsField)
{
    db().Execute("UPDATE udfs SET Descrpn = 'Units', Type = 1, Decimals = 0 WHERE Parent = 'projudf' AND Col = 'udf4'");
    db().Execute("INSERT INTO projudf (id, udf1, udf4) VALUES (41, '00000000000000000007.000000000000', "
                 "'00000000000000000003.000000000000')");
    struct Case { const char* name; int row; QString col; QString typed; QString message; QString kept; };
    const Case cases[] = {
        {"amount", 1, "udf1", "123456789012345678901234567",
         "\"Budget\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58.",
         "00000000000000000007.000000000000"},
        {"negative amount", 1, "udf1", "-1000000000000000",
         "\"Budget\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58.",
         "00000000000000000007.000000000000"},
        {"number", 3, "udf4", "1e30",
         "\"Units\" is larger than the office can hold: the largest is 922,337,203,685,477.58.",
         "00000000000000000003.000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        controls::UDF& u = show(Ann, 41);
        ASSERT_EQ(descriptions(), QStringList({"Budget", "Start", "Units"}));
        typeOver(c.row, c.typed);
        ASSERT_FALSE(HasFatalFailure());
        QTest::keyClick(u.txtEdit()->field(), c.row == 1 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(messages.texts(), QStringList({c.message}));
        EXPECT_EQ(stored(41, c.col), c.kept);
    }
    // The largest amount itself is kept.
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 41);
    click(1);
    u.txtEdit()->field()->selectAll();
    QTest::keyClicks(u.txtEdit()->field(), "922337203685477.58");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(stored(41, "udf1"), "00000922337203685477.580000000000");
}

// A date, time or number typed so that it does not read is refused by the
// field's name, and the value held stays: the field's check emptied the text,
// and the empty cell was written over the stored date without a word (a
// number as 0).
TEST_P(UDFGridTest, AValueThatDoesNotReadIsRefusedAndTheStoredValueStays)
{
    db().Execute("UPDATE udfs SET Descrpn = 'Call at', Type = 4 WHERE Parent = 'projudf' AND Col = 'udf4'");
    db().Execute("UPDATE udfs SET Descrpn = 'Units', Type = 1, Decimals = 0 WHERE Parent = 'projudf' AND Col = 'udf5'");
    db().Execute("UPDATE udfs SET Decimals = 2 WHERE Parent = 'projudf' AND Col = 'udf1'");
    db().Execute("INSERT INTO projudf (id, udf1, udf2, udf4, udf5) VALUES (41, '00000000000000000007.000000000000',"
                 " '2024/03/05', '14:30:00', '00000000000000000003.000000000000')");
    struct Case { const char* name; int row; QString col; QString typed; QString message; QString kept; QString shown; };
    const Case cases[] = {
        {"date", 2, "udf2", "31/31/2024", "\"31/31/2024\" is not a date and was not saved in \"Start\".",
         "2024/03/05", "3/5/2024"},
        {"time", 3, "udf4", "25:99 XM", "\"25:99 XM\" is not a time and was not saved in \"Call at\".",
         "14:30:00", ""},
        {"number", 4, "udf5", "abc", "\"abc\" is not a number and was not saved in \"Units\".",
         "00000000000000000003.000000000000", "3"},
        {"amount", 1, "udf1", "seven", "\"seven\" is not a number and was not saved in \"Budget\".",
         "00000000000000000007.000000000000", "$7.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        controls::UDF& u = show(Ann, 41);
        ASSERT_EQ(descriptions(), QStringList({"Budget", "Start", "Call at", "Units"}));
        const QString before = u.gridUDF()->TextMatrix(c.row, 3);
        typeOver(c.row, c.typed);
        ASSERT_FALSE(HasFatalFailure());
        QTest::keyClick(u.txtEdit()->field(), c.row == 1 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(messages.texts(), QStringList({c.message}));
        EXPECT_EQ(stored(41, c.col), c.kept);
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), before);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(before, c.shown);
        }
        // Leaving the box for another part of the window refuses it too, and
        // the box shows the value kept.
        messages.clear();
        click(c.row);
        u.txtEdit()->field()->selectAll();
        QTest::keyClicks(u.txtEdit()->field(), c.typed);
        u.gridUDF()->setFocus();
        EXPECT_EQ(messages.texts(), QStringList({c.message}));
        EXPECT_EQ(u.txtEdit()->displayText(), before);
        EXPECT_EQ(stored(41, c.col), c.kept);
        u.setId(41);
        EXPECT_EQ(messages.texts().size(), 1) << "refused once";
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), before) << "read again";
    }
}

// A write the database refuses is shown; the cell keeps the value it had.
TEST_P(UDFGridTest, ARefusedWriteIsShownNotThrown)
{
    db().Execute("INSERT INTO projudf (id, udf1) VALUES (41, '00000000000000000007.000000000000')");
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 41);
    const QString before = u.gridUDF()->TextMatrix(1, 3);
    click(1);
    db().Execute("ALTER TABLE projudf RENAME TO projudf_gone");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(u.txtEdit()->field(), "12");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    db().Execute("ALTER TABLE projudf_gone RENAME TO projudf");
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(u.gridUDF()->TextMatrix(1, 3), before);
    EXPECT_EQ(u.gridUDF()->Row(), 2);
    u.setId(41);
    EXPECT_EQ(u.gridUDF()->TextMatrix(1, 3), before);
}

// A record deleted at another workstation (its values with it) before its
// window showed them: no value row is made for it, and a value typed there
// is refused in words, as one whose row went after it was shown.
TEST_P(UDFGridTest, ARecordDeletedElsewhereGetsNoValuesAndAValueTypedIsRefused)
{
    db().Execute("DELETE FROM files WHERE id = 41");
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 41);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM projudf WHERE id = 41").toInt(), 0);
    typeOver(1, "12");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    EXPECT_EQ(messages.texts(), QStringList{"The record was deleted by another user."});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM projudf WHERE id = 41").toInt(), 0);
    EXPECT_EQ(u.gridUDF()->TextMatrix(1, 3), "");
}

// The fields are read at logon. Removed at another workstation since, or its
// column given to another field there, a field shown here took the value
// typed into it into the column: kept in a free column for the next field
// made on it, or under the other field's name.
TEST_P(UDFGridTest, AValueTypedIntoAFieldRemovedElsewhereIsRefusedAndTheFieldsShownAgain)
{
    struct Case {
        const char* name;
        const char* elsewhere;
        QStringList fieldsAfter;
    };
    const Case cases[] = {
        {"removed", "UPDATE udfs SET Descrpn = '' WHERE Parent = 'projudf' AND Col = 'udf1'", {"Start"}},
        {"column given to another field",
         "UPDATE udfs SET Descrpn = 'Risk', Type = 0 WHERE Parent = 'projudf' AND Col = 'udf1'",
         {"Start", "Risk"}},
    };
    for (const Case& c : cases) {
        db().Execute("UPDATE udfs SET Descrpn = 'Budget', Type = 2 WHERE Parent = 'projudf' AND Col = 'udf1'");
        m_master->LoadAllUDFs();
        ScriptedMessages messages;
        controls::UDF& u = show(Ann, 41);
        ASSERT_TRUE(descriptions().contains("Budget")) << c.name;
        db().Execute(QString::fromLatin1(c.elsewhere));
        typeOver(int(descriptions().indexOf("Budget")) + 1, "12");
        QTest::keyClick(u.txtEdit()->field(), Qt::Key_Return);
        EXPECT_EQ(messages.texts(),
                  QStringList{"The user field \"Budget\" has been changed or deleted by another user, and \"$12.00\" "
                              "was not saved in it."})
            << c.name;
        EXPECT_EQ(stored(41, "udf1"), "") << c.name;
        const auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };
        TAVRELL_EXPECT_EVENTUALLY_EQ(sorted(descriptions()), sorted(c.fieldsAfter));
        // A field still stored as shown takes its value.
        typeOver(int(descriptions().indexOf("Start")) + 1, "3/4/2026");
        QTest::keyClick(u.txtEdit()->field(), Qt::Key_Return);
        EXPECT_EQ(stored(41, "udf2"), "2026/03/04") << c.name;
        EXPECT_EQ(messages.texts().size(), 1) << c.name;
        db().Execute("UPDATE projudf SET udf2 = '' WHERE id = 41");
    }
}

TEST_P(UDFGridTest, LeavingAnUnchangedCellWritesNothing)
{
    db().Execute("INSERT INTO projudf (id, udf2) VALUES (41, '2024/03/05')");
    controls::UDF& u = show(Ann, 41);
    EXPECT_EQ(u.gridUDF()->TextMatrix(2, 3), "3/5/2024");
    // Another workstation changes the value after it was shown here.
    db().Execute("UPDATE projudf SET udf2 = '2025/01/01' WHERE id = 41");
    click(2);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(stored(41, "udf2"), "2025/01/01");
}

// An empty Yes/No field is a question not answered: stepping through it
// showed "No" in its box and wrote it, so every record a user passed over
// came to read "No", and a "Yes" could never be taken back to empty.
TEST_P(UDFGridTest, AnEmptyYesNoFieldStaysEmptyUntilAnswered)
{
    slot("udf4", 1, "Signed", 0, 7);
    db().Execute("INSERT INTO projudf (id, udf4) VALUES (42, 'Yes')");
    controls::UDF& u = show(Ann, 41);
    ASSERT_EQ(descriptions(), QStringList({"Budget", "Start", "Signed"}));
    click(2);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    ASSERT_EQ(u.gridUDF()->Row(), 3);
    EXPECT_EQ(u.txtEdit()->displayText(), "") << "the box shows the field as stored";
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_TRUE(db().scalar("SELECT udf4 FROM projudf WHERE id = 41").isNull()) << "a visit that typed nothing";
    EXPECT_EQ(u.gridUDF()->TextMatrix(3, 3), "");

    typeOver(3, "no");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(stored(41, "udf4"), "no") << "an answer typed is written";

    u.setId(42);
    ASSERT_EQ(u.gridUDF()->TextMatrix(3, 3), "Yes");
    click(3);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Delete);
    u.txtEdit()->field()->selectAll();
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Delete);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(stored(42, "udf4"), "") << "a Yes emptied is taken back";
    EXPECT_EQ(u.gridUDF()->TextMatrix(3, 3), "");
}

// Escape takes back what was typed in the cell, as in any grid: the typed
// text stayed in the box and was written when the cell was left, so a user
// who pressed Escape to drop a slip found it stored.
TEST_P(UDFGridTest, EscapeTakesBackWhatWasTypedAndLeavingWritesNothing)
{
    db().Execute("INSERT INTO projudf (id, udf1, udf2) VALUES (41, '00000000000000000007.000000000000', '2024/03/05')");
    struct Case { const char* name; int row; QString col; QString typed; QString cell; QString stored; };
    const Case cases[] = {
        {"amount", 1, "udf1", "99", "$7.00", "00000000000000000007.000000000000"},
        {"date", 2, "udf2", "1/1/2030", "3/5/2024", "2024/03/05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        controls::UDF& u = show(Ann, 41);
        QSignalSpy saved(&u, &controls::UDF::ValueSaved);
        typeOver(c.row, c.typed);
        ASSERT_FALSE(HasFatalFailure());
        QTest::keyClick(u.txtEdit()->field(), Qt::Key_Escape);
        EXPECT_EQ(u.txtEdit()->displayText(), c.cell) << "the box shows the value kept";
        EXPECT_TRUE(u.txtEdit()->field()->hasFocus());
        QTest::keyClick(u.txtEdit()->field(), c.row == 1 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(stored(41, c.col), c.stored);
        EXPECT_EQ(u.gridUDF()->TextMatrix(c.row, 3), c.cell);
        EXPECT_EQ(saved.count(), 0);
        EXPECT_TRUE(messages.texts().isEmpty());
    }
}

// Tab leaves the value for the next box of the form, as from any other box:
// the grid kept the cursor in the cell and the next keys were added to the
// value, which was not written.
TEST_P(UDFGridTest, TabLeavesTheCellForTheNextBoxAndWritesTheValue)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* u = new controls::UDF(*m_master, db(), m_session);
    u->setParentTable("projudf");
    u->setMinimumSize(500, 200);
    auto* next = new QLineEdit;
    layout->addWidget(u);
    layout->addWidget(next);
    ASSERT_TRUE(test::showActive(&form));
    u->setCurrentUserId(Ann);
    u->setId(41);
    FlexGrid* g = u->gridUDF();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 2)).center());
    ASSERT_TRUE(u->txtEdit()->field()->hasFocus());
    QTest::keyClicks(u->txtEdit()->field(), "1234.5");
    QTest::keyClick(u->txtEdit()->field(), Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(stored(41, "udf1"), "00000000000000001234.500000000000");
    EXPECT_EQ(g->TextMatrix(1, 3), "$1,234.50");
}

// A record shown anew has no field chosen (Properties and Remove wait for a
// click): no row may look chosen either, where the rows from the one clicked
// before down to the last were drawn selected.
TEST_P(UDFGridTest, ANewRecordShowsNoRowSelected)
{
    controls::UDF& u = show(Ann, 41);
    click(1);
    ASSERT_FALSE(u.gridUDF()->selectionModel()->selectedIndexes().isEmpty());
    u.setId(42);
    EXPECT_TRUE(u.gridUDF()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(u.mnRemove()->isEnabled());
    click(2);
    EXPECT_EQ(u.gridUDF()->selectionModel()->selectedRows().size(), 1);
}

TEST_P(UDFGridTest, UpOnTheFirstAndDownOnTheLastRowStay)
{
    controls::UDF& u = show(Ann, 41);
    click(1);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(u.gridUDF()->Row(), 1);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Down);
    EXPECT_EQ(u.gridUDF()->Row(), 2);
}

TEST_P(UDFGridTest, AnotherUsersRecordShowsTheirFieldsAndOffersNoConfiguration)
{
    m_udf = nullptr;
    controls::UDF& u = show(Bob, 42);
    EXPECT_EQ(descriptions(), QStringList({"Budget", "Start", "Bob's own"}));
    QSignalSpy valid(&u, &controls::UDF::Valid);
    click(3);
    ASSERT_FALSE(valid.isEmpty());
    EXPECT_FALSE(valid.last().at(0).toBool());
    EXPECT_FALSE(valid.last().at(1).toBool());
    EXPECT_FALSE(u.mnNew()->isEnabled());
    EXPECT_FALSE(u.mnProperties()->isEnabled());
    EXPECT_FALSE(u.mnRemove()->isEnabled());
    QTest::keyClicks(u.txtEdit()->field(), "blue");
    QTest::keyClick(u.txtEdit()->field(), Qt::Key_Up);
    EXPECT_EQ(stored(42, "udf3"), "blue") << "values of another owner's record may be edited";
}

TEST_P(UDFGridTest, ATableWithoutFieldsShowsOnlyCaptions)
{
    m_udf = std::make_unique<controls::UDF>(*m_master, db(), m_session);
    m_udf->setParentTable("listudf");
    m_udf->show();
    m_udf->setCurrentUserId(Ann);
    m_udf->setId(3);
    EXPECT_EQ(m_udf->gridUDF()->Rows(), 1);
    m_udf->CheckStatus();
    EXPECT_FALSE(m_udf->mnProperties()->isEnabled());
    EXPECT_TRUE(m_udf->mnNew()->isEnabled());
}

TEST_P(UDFGridTest, NewFieldThroughTheEditorIsShownLast)
{
    controls::UDF& u = show(Ann, 41);
    QSignalSpy changed(&u, &controls::UDF::Changed);
    u.runEditor = [](controls::frmUDF& f) {
        EXPECT_FALSE(f.spinOrder()->isVisibleTo(&f));
        f.txtDescription()->setText("Region");
        f.show();
        QTest::mouseClick(f.cmdFinish(), Qt::LeftButton);
        return f.result();
    };
    u.Add();
    EXPECT_EQ(descriptions(), QStringList({"Budget", "Start", "Region"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(db().scalar("SELECT Col FROM udfs WHERE Descrpn = 'Region'").toString(), "udf4");
}

TEST_P(UDFGridTest, RemovingAsksFirst)
{
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 41);
    click(2);
    messages.answer(vbNo);
    u.Delete();
    EXPECT_EQ(descriptions(), QStringList({"Budget", "Start"}));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(),
              "Are you sure you want to delete the user defined field 'Start', including all data stored in it?");
    EXPECT_EQ(messages.titles().front(), "Proceed with delete?");
    click(2);
    messages.answer(vbYes);
    u.Delete();
    EXPECT_EQ(descriptions(), QStringList({"Budget"}));
}

// Given to another field at another workstation since this one read it, the
// field is left as stored there, and the grid shows that field with its values.
TEST_P(UDFGridTest, RemovingAFieldGivenToAnotherElsewhereShowsThatFieldWithItsValues)
{
    ScriptedMessages messages;
    controls::UDF& u = show(Ann, 41);
    db().Execute("UPDATE udfs SET Descrpn = 'Region', Type = 0 WHERE Parent = 'projudf' AND Col = 'udf2'");
    db().Execute("UPDATE projudf SET udf2 = 'North' WHERE id = 41");
    click(2);
    messages.answer(vbYes);
    u.Delete();
    EXPECT_EQ(messages.texts().value(1),
              "The user field \"Start\" has been changed or deleted by another user.  Nothing was changed.");
    EXPECT_EQ(descriptions(), QStringList({"Budget", "Region"}));
    EXPECT_EQ(u.gridUDF()->TextMatrix(2, 3), "North");
    EXPECT_EQ(stored(41, "udf2"), "North");
}

// The field definitions are one cache for every grid of the program: the
// question names the field the grid removes, not the one another grid (the
// other user-field tab of the same contact) selected last.
TEST_P(UDFGridTest, RemovingNamesTheFieldOfItsOwnGrid)
{
    ScriptedMessages messages;
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) "
                 "VALUES ('acctudf', 'udf1', 'Custodian', 0, 0, 1, 0)");
    controls::UDF& u = show(Ann, 41);
    click(2);
    controls::UDF other(*m_master, db(), m_session);
    other.setParentTable("acctudf");
    other.resize(500, 300);
    ASSERT_TRUE(test::showActive(&other));
    other.setCurrentUserId(Ann);
    other.setId(41);
    FlexGrid* g = other.gridUDF();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 2)).center());
    ASSERT_TRUE(u.mnRemove()->isEnabled());
    messages.answer(vbYes);
    u.mnRemove()->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(),
              "Are you sure you want to delete the user defined field 'Start', including all data stored in it?");
    EXPECT_EQ(descriptions(), QStringList({"Budget"}));
    EXPECT_EQ(db().scalar("SELECT Descrpn FROM udfs WHERE Parent = 'acctudf' AND Col = 'udf1'").toString(), "Custodian");
}

TEST_P(UDFGridTest, ConfigurationNeedsARight)
{
    ScriptedMessages messages;
    QString rights(245, u'1');
    rights[77] = rights[78] = rights[79] = u'0';
    m_session.rights.setLevelRights(rights);
    controls::UDF& u = show(Ann, 41);
    bool editorShown = false;
    u.runEditor = [&](controls::frmUDF&) {
        editorShown = true;
        return 0;
    };
    u.Add();
    EXPECT_FALSE(editorShown);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), "You do not have access to modify user defined fields.");
    click(1);
    u.Edit();
    EXPECT_FALSE(editorShown);
    EXPECT_EQ(messages.texts().size(), 2) << "the missing class right is named";
}

TAVRELL_BOTH_ENGINES(UDFGridTest);

} // namespace
