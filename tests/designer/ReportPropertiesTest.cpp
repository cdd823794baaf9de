/*
 * Drives the report properties dialog through EditReportProperties and checks what it leaves in
 * the ReportDef. A test builds a report with definition(), sets rights with grant() or sort fields
 * with sortMap() where it needs them, and gives edit() a step that works the shown widgets. edit()
 * then presses OK, so the checks after it see the values written back. Rights and lookup users are
 * read from the session and a global source, so both are set before the dialog opens.
 */
#include "DesignerFixture.h"

#include "catalog/FieldMap.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "foundation/FieldFormat.h"
#include "reports/designer/ui/frmReportProps.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// The alias and the field name together form the key a sort level is stored under, as in
// "trades.TradeDate", while the description is what the group list shows.
std::shared_ptr<catalog::FieldMap> sortMap(const char* alias, const char* desc,
                                           std::initializer_list<std::pair<const char*, int>> fields)
{
    auto map = std::make_shared<catalog::FieldMap>();
    map->TableName = QString::fromLatin1(alias);
    map->TableDesc = QString::fromLatin1(desc);
    for (const auto& [name, type] : fields)
        map->AddField(QString::fromLatin1(name), QString::fromLatin1(name), type);
    return map;
}

/// Two field groups to sort by, Trades (the last) shown when the dialog opens.
std::vector<std::shared_ptr<const catalog::FieldMap>> contactsAndTrades()
{
    return {sortMap("clients", "Contacts", {{"Name", FieldType::Text}, {"State", FieldType::Text}}),
            sortMap("trades", "Trades", {{"Amount", FieldType::Currency}, {"TradeDate", FieldType::Date}})};
}

QStringList entriesOf(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

class ReportPropertiesTest : public test::DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        // The source is set through a free function and not on the dialog, so it stays in force
        // until TearDown() clears it. "All" is not among these users; whether the owner list has
        // it depends on the rights.
        controls::setLookupScopeSource([] {
            controls::LookupScope scope;
            scope.visibleUsers = {{QStringLiteral("Me"), Me, 0}, {QStringLiteral("Colleague"), Colleague, 0}};
            return scope;
        });
    }
    void TearDown() override
    {
        controls::setLookupScopeSource(nullptr);
        DesignerTest::TearDown();
    }

    // Sets two positions, counted from 0, in a string of 245 rights and leaves the others on.
    // grant(true, false) puts '1' at 74 and '0' at 75: personal reports allowed, office-wide ones
    // not.
    void grant(bool personal, bool global)
    {
        QString level(245, u'1');
        level[74] = personal ? u'1' : u'0';
        level[75] = global ? u'1' : u'0';
        m_session.rights.setLevelRights(level);
    }

    // Builds a report in memory without storing it. Owner 0 makes it an office report; type 0 on a
    // new report leaves the choice of type to the dialog.
    std::unique_ptr<ReportDef> definition(ReportGroupKind group, int type, int owner = Me)
    {
        auto def = std::make_unique<ReportDef>(db());
        def->setName(QStringLiteral("Holdings of Smith"));
        def->setReportGroup(group);
        def->setReportType(ReportKind{type});
        def->setUserID(QString::number(owner));
        def->Description = QStringLiteral("What they hold");
        return def;
    }

    /// Runs the properties over `def`; `step` acts in the shown dialog, then OK
    /// is pressed unless the step closed it.
    bool edit(ReportDef& def, bool isNew, const std::function<void(frmReportProps&)>& step = {},
              std::vector<std::shared_ptr<const catalog::FieldMap>> maps = {})
    {
        // Returns whether the dialog was accepted, so a step that cancels yields false. An ASSERT
        // that fails inside a step leaves only the step, and OK is still pressed afterwards.
        return EditReportProperties(def, isNew, db(), m_session, maps, nullptr, [&](frmReportProps& d) {
            d.show();
            QApplication::processEvents();
            if (step)
                step(d);
            if (d.isVisible())
                QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        });
    }
};

} // namespace

// Only a new report may change its type, so the list is disabled for an existing one. The Sorting
// tab goes the other way and is hidden while the report is new.
TEST_P(ReportPropertiesTest, TheTypeListOffersTheGroupsTypesAndKeepsAStoredOne)
{
    // Ends the body when the fixture has already skipped or failed the test; each test of this
    // suite opens with this guard.
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        ReportGroupKind group;
        int stored;
        bool isNew;
        const char* shown;
        bool listEnabled;
        int storedAfter;
    };
    // A new report with type 0 gets the first entry of its group: 3 for Portfolio, 106 for
    // Managerial. A stored type is left alone, so 16 comes back as 16.
    const Case cases[] = {
        {"an existing account report", ReportGroupKind::Account, 17, false, "Balance History", false, 17},
        {"type 16 in the account group keeps its type", ReportGroupKind::Account, 16, false, "Account Information",
         false, 16},
        {"a new report of a type its group lists", ReportGroupKind::Portfolio, 52, true, "Maturity Schedule", true, 52},
        {"a new report takes the group's first type", ReportGroupKind::Portfolio, 0, true, "Open Positions", true, 3},
        {"managerial lists 106 first", ReportGroupKind::Managerial, 0, true, "Cross Reference Screening", true, 106},
    };
    for (const Case& k : cases) {
        auto def = definition(k.group, k.stored);
        QString shown;
        bool enabled = false;
        bool sortingShown = true;
        ASSERT_TRUE(edit(*def, k.isNew, [&](frmReportProps& d) {
            shown = d.cmbSubType->currentText();
            enabled = d.cmbSubType->isEnabled();
            sortingShown = d.tabProps->isTabVisible(frmReportProps::SortingTab);
        })) << k.name;
        EXPECT_EQ(shown, QString::fromLatin1(k.shown)) << k.name;
        EXPECT_EQ(enabled, k.listEnabled) << k.name;
        EXPECT_EQ(sortingShown, !k.isNew) << k.name;
        EXPECT_EQ(code(def->ReportType()), k.storedAfter) << k.name;
    }
    // A new report whose user picks another type.
    auto def = definition(ReportGroupKind::Account, 15);
    // One Down key moves from type 15 to the next entry of the account list, which is 17; 16 does
    // not stand between them.
    ASSERT_TRUE(edit(*def, true, [](frmReportProps& d) {
        d.cmbSubType->setFocus();
        QTest::keyClick(d.cmbSubType, Qt::Key_Down);
    }));
    EXPECT_EQ(code(def->ReportType()), 17);
}

TEST_P(ReportPropertiesTest, TheOwnerFollowsTheReportRights)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        bool personal;
        bool global;
        int owner;
        bool allOffered;
        bool ownerEnabled;
        int storedOwner;
    };
    // With the personal right alone, owner 0 cannot be kept and becomes Me; with the global right
    // alone, the field is locked and Me becomes 0. Only both rights together give an open field
    // that also offers "All".
    const Case cases[] = {
        {"both rights: an office report stays one", true, true, 0, true, true, 0},
        {"personal only: no All", true, false, Me, false, true, Me},
        {"personal only over an office report: the copy is the user's", true, false, 0, false, true, Me},
        {"global only: always the office", false, true, Me, true, false, 0},
    };
    for (const Case& k : cases) {
        grant(k.personal, k.global);
        auto def = definition(ReportGroupKind::Contact, 0, k.owner);
        QStringList owners;
        bool enabled = false;
        ASSERT_TRUE(edit(*def, false, [&](frmReportProps& d) {
            owners = entriesOf(d.txtEmployee->cmbField());
            enabled = d.txtEmployee->Enabled();
        })) << k.name;
        EXPECT_EQ(owners.contains(QStringLiteral("All")), k.allOffered) << k.name;
        EXPECT_EQ(enabled, k.ownerEnabled) << k.name;
        EXPECT_EQ(def->ownerId(), k.storedOwner) << k.name;
    }
}

// Walks the three sort levels through one dialog session. A level is open only while the one above
// it has a field, and a chosen field survives a change of the group shown.
TEST_P(ReportPropertiesTest, SortLevelsOpenInTurnAndKeepTheirFieldsAcrossGroups)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto maps = contactsAndTrades();
    auto def = definition(ReportGroupKind::Contact, 0);
    // Only two levels are given, the second without a field. Its false direction is what checks
    // the Descending button of level 1 further down.
    def->SortFields = {{QStringLiteral("clients.State"), FieldType::Text, true, false},
                       {QString(), 0, false, false}};
    ASSERT_TRUE(edit(
        *def, false,
        [&](frmReportProps& d) {
            d.tabProps->setCurrentIndex(frmReportProps::SortingTab);
            // The last group is chosen; level 0 keeps its Contacts field as its second entry.
            EXPECT_EQ(d.cmbFieldMap->currentText(), QStringLiteral("Trades"));
            // State belongs to Contacts, so it is added after "(none)", ahead of the two fields of
            // Trades.
            EXPECT_EQ(entriesOf(d.cmbSortField[0]), (QStringList{"(none)", "State", "Amount", "TradeDate"}));
            EXPECT_EQ(d.cmbSortField[0]->currentText(), QStringLiteral("State"));
            EXPECT_TRUE(d.frmSort[1]->isEnabled());
            EXPECT_FALSE(d.frmSort[2]->isEnabled());
            EXPECT_TRUE(d.optDescending[1]->isChecked()) << "a descending level without a field shows it";
            // Back to Contacts: the field is found among that group's own.
            d.cmbFieldMap->setCurrentIndex(0);
            EXPECT_EQ(entriesOf(d.cmbSortField[0]), (QStringList{"(none)", "Name", "State"}));
            EXPECT_EQ(d.cmbSortField[0]->currentText(), QStringLiteral("State"));
            // A field at level 1 opens level 2 alone; "(none)" at level 0 closes both.
            d.cmbFieldMap->setCurrentIndex(1);
            d.cmbSortField[1]->setCurrentIndex(d.cmbSortField[1]->findText(QStringLiteral("Amount")));
            EXPECT_TRUE(d.frmSort[2]->isEnabled());
            // Clearing level 0 also sets level 1 back to entry 0, so the Amount chosen just before
            // is dropped and not kept behind a disabled frame.
            d.cmbSortField[0]->setCurrentIndex(0);
            EXPECT_FALSE(d.frmSort[1]->isEnabled());
            EXPECT_FALSE(d.frmSort[2]->isEnabled());
            EXPECT_EQ(d.cmbSortField[1]->currentIndex(), 0);
            // Level 1 opens again but empty, since its Amount was cleared, and so level 2 stays
            // closed.
            d.cmbSortField[0]->setCurrentIndex(d.cmbSortField[0]->findText(QStringLiteral("TradeDate")));
            QTest::mouseClick(d.optDescending[0], Qt::LeftButton);
            EXPECT_TRUE(d.frmSort[1]->isEnabled());
            EXPECT_FALSE(d.frmSort[2]->isEnabled());
        },
        maps));
    // OK writes three levels even though the report came with two.
    ASSERT_EQ(def->SortFields.size(), 3);
    EXPECT_EQ(def->SortFields[0].SortField, QStringLiteral("trades.TradeDate"));
    // False means descending, as clicked at level 0.
    EXPECT_FALSE(def->SortFields[0].SortDirection);
    EXPECT_EQ(def->SortFields[0].SortType, FieldType::Date);
    // A level without a field is stored with an empty name and type -1; level 1 came in with type
    // 0 and is rewritten too.
    for (int level : {1, 2}) {
        EXPECT_TRUE(def->SortFields[level].SortField.isEmpty()) << level;
        EXPECT_EQ(def->SortFields[level].SortType, -1) << level;
    }
}

// A sort level stored on a field its group no longer has (a user-defined
// field deleted since, or a catalogue changed) shows "(none)", as one of a
// group the report no longer offers, whichever group is shown; OK clears it.
TEST_P(ReportPropertiesTest, ASortFieldItsGroupNoLongerHasShowsNoneAndIsCleared)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto maps = contactsAndTrades();
    auto def = definition(ReportGroupKind::Contact, 0);
    // One stale field belongs to Contacts, which is offered but not on show, the other to Trades,
    // which is. Neither may be added to a list the way State is in the test above.
    def->SortFields = {{QStringLiteral("clients.Gone"), FieldType::Text, true, false},
                       {QStringLiteral("trades.Vanished"), FieldType::Date, true, true}};
    QStringList shown;
    ASSERT_TRUE(edit(
        *def, false,
        [&](frmReportProps& d) {
            ASSERT_EQ(d.cmbFieldMap->currentText(), QStringLiteral("Trades"));
            for (int level : {0, 1})
                shown << d.cmbSortField[level]->currentText() << entriesOf(d.cmbSortField[level]).join(u'|');
        },
        maps));
    EXPECT_EQ(shown, (QStringList{"(none)", "(none)|Amount|TradeDate", "(none)", "(none)|Amount|TradeDate"}));
    ASSERT_EQ(def->SortFields.size(), 3);
    for (int level : {0, 1, 2}) {
        EXPECT_TRUE(def->SortFields[level].SortField.isEmpty()) << level;
        EXPECT_EQ(def->SortFields[level].SortType, -1) << level;
    }
}

TEST_P(ReportPropertiesTest, PortfolioDisplayFollowsTheTypesRule)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        ReportGroupKind group;
        int type;
        PortfolioDisplayKind stored;
        const char* shown;
        bool aggregatesEnabled;
        PortfolioDisplayKind storedAfter;
    };
    // Type 52 turns a stored AggregatesByProduct into tax lots both on screen and in the report.
    // Type 102 still shows the stored option, with the aggregates button disabled, yet stores
    // TaxLots: the value written is not always that of the checked button.
    const Case cases[] = {
        {"open positions", ReportGroupKind::Portfolio, 3, PortfolioDisplayKind::AggregatesByProduct,
         "Aggregates by Product", true, PortfolioDisplayKind::AggregatesByProduct},
        {"maturity schedule shows tax lots", ReportGroupKind::Portfolio, 52, PortfolioDisplayKind::AggregatesByProduct,
         "Tax Lots", false, PortfolioDisplayKind::TaxLots},
        {"managerial: all disabled", ReportGroupKind::Managerial, 102, PortfolioDisplayKind::AggregatesByProduct,
         "Aggregates by Product", false, PortfolioDisplayKind::TaxLots},
        {"totals only", ReportGroupKind::Portfolio, 3, PortfolioDisplayKind::TotalsOnly, "Totals Only", true,
         PortfolioDisplayKind::TotalsOnly},
    };
    for (const Case& k : cases) {
        auto def = definition(k.group, k.type);
        def->PortfolioDisplay = k.stored;
        QString shown;
        bool aggregates = false;
        bool tabShown = false;
        ASSERT_TRUE(edit(*def, false, [&](frmReportProps& d) {
            tabShown = d.tabProps->isTabVisible(frmReportProps::PortfolioTab);
            for (QRadioButton* o : {d.optAggregates, d.optTaxLots, d.optTotalsOnly})
                if (o->isChecked())
                    shown = o->text();
            aggregates = d.optAggregates->isEnabled();
        })) << k.name;
        EXPECT_TRUE(tabShown) << k.name;
        EXPECT_EQ(shown, QString::fromLatin1(k.shown)) << k.name;
        EXPECT_EQ(aggregates, k.aggregatesEnabled) << k.name;
        EXPECT_EQ(def->PortfolioDisplay, k.storedAfter) << k.name;
    }
}

TEST_P(ReportPropertiesTest, OKWritesTheTextsAndFontsAndCancelNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto def = definition(ReportGroupKind::Portfolio, 3);
    const ReportFont arial{QStringLiteral("Arial"), 12, true};
    // Cancelled after a new what-if font: nothing changes.
    EXPECT_FALSE(edit(*def, false, [&](frmReportProps& d) {
        d.tabProps->setCurrentIndex(frmReportProps::PortfolioTab);
        // Stands in for the font and colour choice with a ready answer, Arial 12 bold in colour
        // 0xFF, so no further dialog opens.
        d.chooseLineFont = [&](const LineFont&, QWidget*) { return std::optional<LineFont>(LineFont{arial, 0xFF}); };
        QTest::mouseClick(d.cmdLineFont[frmReportProps::WhatIfLine], Qt::LeftButton);
        d.txtTitle->setText(QStringLiteral("Renamed"));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    }));
    // Title and font were both changed before Cancel, so edits must stay in the dialog until OK.
    EXPECT_EQ(def->Name(), QStringLiteral("Holdings of Smith"));
    EXPECT_EQ(def->WhatIfFont, ReportFont{});

    ASSERT_TRUE(edit(*def, false, [&](frmReportProps& d) {
        d.tabProps->setCurrentIndex(frmReportProps::PortfolioTab);
        d.chooseLineFont = [&](const LineFont&, QWidget*) { return std::optional<LineFont>(LineFont{arial, 0xFF}); };
        // The non-street line is changed this time. The what-if font must still be the default at
        // the end, which shows that the button writes to its own line only.
        QTest::mouseClick(d.cmdLineFont[frmReportProps::NonStreetLine], Qt::LeftButton);
        d.txtTitle->setText(QStringLiteral("Renamed"));
        d.txtAuthor->setText(QStringLiteral("Ann"));
        d.txtComments->setPlainText(QString(300, u'c'));
    }));
    EXPECT_EQ(def->Name(), QStringLiteral("Renamed"));
    EXPECT_EQ(def->Author, QStringLiteral("Ann"));
    EXPECT_EQ(def->Description, QStringLiteral("What they hold"));
    EXPECT_EQ(def->Comments.size(), 255) << "comments take at most 255 characters";
    EXPECT_EQ(def->NonStreetFont, arial);
    EXPECT_EQ(def->NonStreetColor, 0xFF);
    EXPECT_EQ(def->WhatIfFont, ReportFont{});
}

// Uses the real font and colour dialogs: a font confirmed as it opened and a cancelled colour must
// give back Arial 9 bold and 0xFF.
TEST_P(ReportPropertiesTest, ALineFontConfirmedAsShownKeepsItsFaceAndBold)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto def = definition(ReportGroupKind::Portfolio, 3);
    const ReportFont arial{QStringLiteral("Arial"), 9, true};
    def->WhatIfFont = arial;
    def->WhatIfColor = 0xFF;
    // Presses a button of the next modal dialog of that class once it is shown.
    std::function<void(const char*, QDialogButtonBox::StandardButton, int)> press;
    // The click further down does not return while a modal dialog is open, so timers started
    // before it give the answers. A timer that finds no dialog of its class starts another 10 ms
    // later; with 100 tries it gives up after about a second and reports a failure. The lambda
    // refers to press itself, which has to live until the last timer has run.
    press = [&](const char* cls, QDialogButtonBox::StandardButton which, int tries) {
        QTimer::singleShot(10, [&press, cls, which, tries] {
            QWidget* shown = QApplication::activeModalWidget();
            // The check by class name makes the timer waiting for the colour dialog pass over the
            // font dialog while that one is still open.
            if (!shown || !shown->inherits(cls))
                return tries > 0 ? press(cls, which, tries - 1) : void(ADD_FAILURE() << cls << " never shown");
            QTest::mouseClick(shown->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
        });
    };
    ASSERT_TRUE(edit(*def, false, [&](frmReportProps& d) {
        d.tabProps->setCurrentIndex(frmReportProps::PortfolioTab);
        // The font dialog confirmed as it opened, then the colour dialog cancelled.
        press("QFontDialog", QDialogButtonBox::Ok, 100);
        QTimer::singleShot(0, [&] { press("QColorDialog", QDialogButtonBox::Cancel, 100); });
        QTest::mouseClick(d.cmdLineFont[frmReportProps::WhatIfLine], Qt::LeftButton);
    }));
    EXPECT_EQ(def->WhatIfFont, arial);
    EXPECT_EQ(def->WhatIfColor, 0xFF);
}

// A TEST_P suite runs only through an instantiation. GoogleTest applies one to the whole suite, so
// the tests defined below it are covered as well.
TAVRELL_BOTH_ENGINES(ReportPropertiesTest);

// Return in a line edit of a QDialog goes to the dialog's default button. That has to be OK
// whether or not the line font buttons are shown, because another button taking the key would
// leave the dialog open.
TEST_P(ReportPropertiesTest, EnterInTheTitleIsOk)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A portfolio report shows its line font buttons, the others hide them.
    for (const auto& [group, type] : {std::pair{ReportGroupKind::Account, 17}, std::pair{ReportGroupKind::Portfolio, 3}}) {
        auto def = definition(group, type);
        bool open = true;
        // Calls EditReportProperties directly: edit() would press OK itself if Return had failed
        // to close the dialog, and so hide the failure.
        const bool accepted = EditReportProperties(*def, false, db(), m_session, {}, nullptr, [&](frmReportProps& d) {
            ASSERT_TRUE(test::showActive(&d));
            d.txtTitle->setFocus();
            d.txtTitle->selectAll();
            QTest::keyClicks(d.txtTitle, QStringLiteral("Holdings"));
            QTest::keyClick(d.txtTitle, Qt::Key_Return);
            open = d.isVisible();
            if (open)
                d.reject();
        });
        EXPECT_FALSE(open) << int(group);
        EXPECT_TRUE(accepted) << int(group);
        EXPECT_EQ(def->Name(), QStringLiteral("Holdings")) << int(group);
    }
}

// The sort lists must be wide enough for a group that was not on show when the dialog opened; a
// width measured on "Risk" alone would cut off "Account Date Opened".
TEST_P(ReportPropertiesTest, ASortFieldOfAnyGroupReadsWhole)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The group shown first (the last one added) has short fields only.
    auto def = definition(ReportGroupKind::Account, 17);
    const std::vector<std::shared_ptr<const catalog::FieldMap>> maps = {
        sortMap("accounts", "Account Information",
                {{"Account Date Opened", FieldType::Date}, {"Account Date Closed", FieldType::Date}}),
        sortMap("udf", "Account User Fields", {{"Risk", FieldType::Text}}),
    };
    ASSERT_TRUE(edit(*def, false, [](frmReportProps& d) {
        d.tabProps->setCurrentIndex(frmReportProps::SortingTab);
        QApplication::processEvents();
        d.cmbFieldMap->setCurrentIndex(0);
        // Level 0 goes first because level 1 opens only once level 0 has a field.
        for (int level = 0; level < 2; ++level) {
            QComboBox* list = d.cmbSortField[level];
            list->setCurrentIndex(list->findText(level == 0 ? QStringLiteral("Account Date Opened")
                                                            : QStringLiteral("Account Date Closed")));
            QApplication::processEvents();
            // Asks the style for the part of the combo box that holds the text, without frame and
            // arrow. Its width in pixels must be at least that of the text in the list's own font.
            QStyleOptionComboBox option;
            option.initFrom(list);
            const QRect shown =
                list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
            EXPECT_GE(shown.width(), list->fontMetrics().horizontalAdvance(list->currentText()))
                << list->currentText().toStdString();
        }
    }, maps));
    EXPECT_EQ(def->SortFields[0].SortField, QStringLiteral("accounts.Account Date Opened"));
}
