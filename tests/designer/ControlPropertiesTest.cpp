#include "DesignerFixture.h"

#include "catalog/FieldMap.h"
#include "foundation/AppMsgBox.h"
#include "foundation/FieldFormat.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/ReportFieldSource.h"
#include "reports/render/ReportLayout.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "reports/RecordingCharts.h"
#include "foundation/Currency.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

namespace ft = tavrell::FieldType;

struct FieldRow {
    const char* name;
    const char* desc;
    int type;
};

std::shared_ptr<catalog::FieldMap> fieldMap(const char* alias, const char* desc, std::initializer_list<FieldRow> fields)
{
    auto map = std::make_shared<catalog::FieldMap>();
    map->TableName = QString::fromLatin1(alias);
    map->TableDesc = QString::fromLatin1(desc);
    for (const FieldRow& f : fields)
        map->AddField(QString::fromLatin1(f.name), QString::fromLatin1(f.desc), f.type);
    return map;
}

/// Two field groups: clients (a text and a number) and trades (numbers),
/// and the size a placed control hands in.
void addMaps(frmRptCtlConfig& d)
{
    d.setControlHeight(285);
    d.setControlWidth(1275);
    d.AddMap(fieldMap("clients", "Contacts", {{"Name", "Name", ft::Text}, {"Balance", "Balance", ft::Currency}}));
    d.AddMap(fieldMap("trades", "Trades", {{"Amount", "Amount", ft::Currency}, {"Fee", "Fee", ft::Currency}}));
}

/// Shows the dialog as a caller does, lets it settle, presses a button.
void showAndPress(frmRptCtlConfig& d, QPushButton* button)
{
    d.show();
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// ---- the dialog ---------------------------------------------------------------------------------

TEST(ControlPropertiesDialog, ASizeNotEditedComesBackExactlyAndAnEditedOneFromTheEntry)
{
    struct Case {
        qint32 twips;
        const char* shown;
    };
    for (const Case k : {Case{1000, "0.69"}, Case{1440, "1.00"}, Case{0, "0.00"}, Case{40000, "27.78"}}) {
        frmRptCtlConfig d;
        d.setControlType(int(ReportControlKind::Label));
        d.setControlHeight(k.twips);
        d.setControlWidth(k.twips);
        EXPECT_EQ(d.txtProperties[0]->text(), QString::fromLatin1(k.shown)) << k.twips;
        showAndPress(d, d.cmdOkay);
        EXPECT_FALSE(d.Cancel()) << k.twips;
        EXPECT_EQ(d.ControlHeight(), k.twips);
        EXPECT_EQ(d.ControlWidth(), k.twips);
    }
    frmRptCtlConfig d;
    d.setControlType(int(ReportControlKind::Label));
    d.setControlHeight(1000);
    d.setControlWidth(1000);
    d.show();
    d.txtProperties[0]->selectAll();
    QTest::keyClicks(d.txtProperties[0], QStringLiteral("0.5"));
    QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    EXPECT_EQ(d.ControlHeight(), 720);
    EXPECT_EQ(d.ControlWidth(), 1000);
}

TEST(ControlPropertiesDialog, MeasurementsAreCheckedAtOk)
{
    struct Case {
        const char* name;
        const char* typed;
        bool accepted;
        int messagesWhileTyping;
    };
    const Case cases[] = {
        {"zero", "0", true, 0},           {"a page's width", "8.5", true, 0},
        {"beyond the page", "9", false, 1}, {"beyond 100 inches", "100.01", false, 1},
        {"negative", "-1", false, 1},     {"letters", "abc", false, 1},
        {"empty", "", false, 0},          {"a lone point", ".", false, 0},
        {"not a number", "nan", false, 1}, {"infinite", "inf", false, 1},
    };
    for (const Case& k : cases) {
        test::ScriptedMessages messages;
        frmRptCtlConfig d;
        d.setSizeLimits(15840, 12240);
        d.setControlType(int(ReportControlKind::Label));
        d.setControlHeight(300);
        d.setControlWidth(1440);
        d.show();
        d.txtProperties[1]->clear();
        QTest::keyClicks(d.txtProperties[1], QString::fromLatin1(k.typed));
        // A message at most once per typed text: the last keystroke decides.
        EXPECT_EQ(messages.texts().size() > 0, k.messagesWhileTyping > 0) << k.name;
        messages.clear();
        QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        EXPECT_EQ(!d.Cancel(), k.accepted) << k.name;
        EXPECT_EQ(d.isVisible(), !k.accepted) << k.name;
        if (!k.accepted) {
            ASSERT_EQ(messages.texts().size(), 1) << k.name;
            EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Invalid measurement"))) << k.name;
        }
    }
}

TEST(ControlPropertiesDialog, EnterInASizeBoxIsOkAndEscapeIsCancel)
{
    for (const int kind : {int(ReportControlKind::Label), int(ReportControlKind::DataField),
                           int(ReportControlKind::Summary), int(ReportControlKind::MathResult),
                           frmRptCtlConfig::SeveralControls}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            frmRptCtlConfig d;
            addMaps(d);
            d.AddMathField(QStringLiteral("Sum of Amount"));
            d.setControlType(kind);
            if (kind == int(ReportControlKind::DataField))
                d.setData(QStringLiteral("trades.Fee")), d.setDataDesc(QStringLiteral("Fee"));
            ASSERT_TRUE(test::showActive(&d)) << kind;
            d.tabProperties->setCurrentIndex(frmRptCtlConfig::PropertiesPage);
            d.txtProperties[0]->setFocus();
            d.txtProperties[0]->selectAll();
            QTest::keyClicks(d.txtProperties[0], QStringLiteral("0.5"));
            QTest::keyClick(d.txtProperties[0], key);
            EXPECT_FALSE(d.isVisible()) << kind << " key " << key;
            EXPECT_EQ(d.Cancel(), key == Qt::Key_Escape) << kind << " key " << key;
            if (key != Qt::Key_Escape) {
                EXPECT_EQ(d.ControlHeight(), 720) << kind;
            }
        }
    }
}

TEST(ControlPropertiesDialog, CtrlTabTurnsOnlyToTheKindsOwnPages)
{
    for (const int kind : {int(ReportControlKind::Label), int(ReportControlKind::Picture),
                           int(ReportControlKind::DataField), int(ReportControlKind::Summary),
                           int(ReportControlKind::MathResult), frmRptCtlConfig::SeveralControls}) {
        frmRptCtlConfig d;
        addMaps(d);
        d.AddMathField(QStringLiteral("Sum of Amount"));
        d.setControlType(kind);
        ASSERT_TRUE(test::showActive(&d)) << kind;
        QList<int> shown{d.tabProperties->currentIndex()};
        for (int i = 0; i < 8; ++i) {
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
            // Four pages on, then four back.
            const bool on = i < 4;
            QTest::keyClick(focus, on ? Qt::Key_Tab : Qt::Key_Backtab,
                            on ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            shown << d.tabProperties->currentIndex();
        }
        for (const int page : std::as_const(shown))
            EXPECT_TRUE(d.tabProperties->isTabVisible(page)) << "kind " << kind << " turned to hidden page " << page;
        int visible = 0;
        for (int page = 0; page < d.tabProperties->count(); ++page)
            visible += d.tabProperties->isTabVisible(page) ? 1 : 0;
        EXPECT_EQ(QSet<int>(shown.begin(), shown.end()).size(), visible) << "kind " << kind << " reaches its pages";
    }
}

TEST(ControlPropertiesDialog, TabLeavesALabelsTextForTheButtons)
{
    frmRptCtlConfig d;
    d.setControlType(int(ReportControlKind::Label));
    ASSERT_TRUE(test::showActive(&d));
    ASSERT_EQ(QApplication::focusWidget(), d.rtfData);
    QTest::keyClicks(d.rtfData, QStringLiteral("Prepared by"));
    QTest::keyClick(d.rtfData, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), d.rtfData);
    EXPECT_EQ(d.rtfData->toPlainText(), QStringLiteral("Prepared by")) << "no tab in the label";
}

TEST(ControlPropertiesDialog, SeveralControlsReturnNothingTheyDidNotChoose)
{
    frmRptCtlConfig d;
    d.setControlBackColor(0x123456);
    d.setControlType(frmRptCtlConfig::SeveralControls);
    EXPECT_EQ(d.ControlBackColor(), 0xFFFFFF);
    EXPECT_FALSE(d.tabProperties->isTabVisible(frmRptCtlConfig::DataPage));
    showAndPress(d, d.cmdOkay);
    EXPECT_FALSE(d.Cancel());
    EXPECT_EQ(d.ControlHeight(), -1);
    EXPECT_EQ(d.ControlWidth(), -1);
    EXPECT_EQ(d.Alignment(), -1);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(d.Border(side), -1) << side;
    EXPECT_TRUE(d.Data().isEmpty());
    EXPECT_TRUE(d.DataDesc().isEmpty());
    EXPECT_FALSE(d.FontChanged() || d.BackColorChanged() || d.BorderColorChanged() || d.ShadowChanged());
}

TEST(ControlPropertiesDialog, AStoredFieldIsFoundByItsNameThenByItsDescriptionElseKept)
{
    struct Case {
        const char* name;
        const char* data;
        const char* desc;
        const char* expectData;
        const char* expectDesc;
        bool kept;
    };
    const Case cases[] = {
        {"as stored", "trades.Fee", "Fee", "trades.Fee", "Fee", false},
        {"a description renamed in the catalogue", "trades.Fee", "Commission", "trades.Fee", "Fee", false},
        {"a field renamed, its description kept", "trades.OldFee", "Fee", "trades.Fee", "Fee", false},
        {"a table no longer offered", "gone.Fee", "Fee", "gone.Fee", "Fee", true},
        {"a field no longer offered", "trades.Gone", "Gone", "trades.Gone", "Gone", true},
    };
    for (const Case& k : cases) {
        frmRptCtlConfig d;
        addMaps(d);
        d.setControlType(int(ReportControlKind::DataField));
        d.setData(QString::fromLatin1(k.data));
        d.setDataDesc(QString::fromLatin1(k.desc));
        showAndPress(d, d.cmdOkay);
        EXPECT_FALSE(d.Cancel()) << k.name;
        EXPECT_EQ(d.Data(), QString::fromLatin1(k.expectData)) << k.name;
        EXPECT_EQ(d.DataDesc(), QString::fromLatin1(k.expectDesc)) << k.name;
        EXPECT_EQ(d.storedFieldKept(), k.kept) << k.name;
        EXPECT_EQ(!d.lblKept->isHidden(), k.kept) << k.name;
    }
    // A kept field gives way to one the user chooses.
    frmRptCtlConfig d;
    addMaps(d);
    d.setControlType(int(ReportControlKind::DataField));
    d.setData(QStringLiteral("gone.Fee"));
    d.setDataDesc(QStringLiteral("Fee"));
    d.show();
    d.lbxTable->setCurrentRow(0);
    d.lbxFields->setCurrentRow(1);
    QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    EXPECT_EQ(d.Data(), QStringLiteral("clients.Balance"));
    EXPECT_FALSE(d.storedFieldKept());
}

TEST(ControlPropertiesDialog, ANewFieldStartsWithTheFirstOfferedField)
{
    for (ReportControlKind kind : {ReportControlKind::DataField, ReportControlKind::Summary, ReportControlKind::Section}) {
        frmRptCtlConfig d;
        addMaps(d);
        d.setControlType(int(kind));
        d.setData(kind == ReportControlKind::Section ? QStringLiteral("Section 6") : QStringLiteral("Unbound"));
        d.setDataDesc(kind == ReportControlKind::Summary ? QStringLiteral("Unselected") : QString());
        EXPECT_FALSE(d.cmdOkay->isEnabled()) << int(kind);
        showAndPress(d, d.cmdOkay);
        EXPECT_FALSE(d.Cancel()) << int(kind);
        // A summary offers numbers only: the first numeric field.
        if (kind == ReportControlKind::Summary)
            EXPECT_EQ(d.Data(), QStringLiteral("SUM({clients.Balance})"));
        else
            EXPECT_EQ(d.Data(), QStringLiteral("clients.Name")) << int(kind);
    }
    // Without any field group nothing can be bound: OK stays disabled.
    frmRptCtlConfig d;
    d.setControlType(int(ReportControlKind::DataField));
    d.setData(QStringLiteral("Unbound"));
    d.setDataDesc(QStringLiteral("Unbound"));
    showAndPress(d, d.cmdOkay);
    EXPECT_TRUE(d.Cancel());
}

TEST(ControlPropertiesDialog, ASummaryLoadsItsChoicesAndReturnsThemUnchanged)
{
    struct Case {
        const char* name;
        const char* data;
        const char* desc;
        const char* expectDesc;
        QRadioButton* frmRptCtlConfig::*option;
    };
    const Case cases[] = {
        {"sum of the grand total", "SUM({trades.Amount})", "Sum of Amount", "Sum of Amount", &frmRptCtlConfig::optGrandTotal},
        {"sum by group", "SUM({trades.Amount},{g.clients.State})", "Sum of Amount By State", "Sum of Amount By State",
         &frmRptCtlConfig::optSubTotal},
        {"older For", "SUM({trades.Amount},{g.clients.State})", "Sum of Amount For State", "Sum of Amount By State",
         &frmRptCtlConfig::optSubTotal},
        {"percent by group", "PERCENT({trades.Fee},{g.clients.State})", "Percent of Fee By State",
         "Percent of Fee By State", &frmRptCtlConfig::optPercentGroup},
        {"percent per item", "PERCENT({trades.Fee})", "Percent of Fee", "Percent of Fee", &frmRptCtlConfig::optPercentItem},
        {"count by group", "COUNT({trades.Amount},{g.clients.State})", "Count of Amount By State",
         "Count of Amount By State", &frmRptCtlConfig::optCount},
        {"count of the report", "COUNT({trades.Amount})", "Count of Amount", "Count of Amount",
         &frmRptCtlConfig::optGrandTotal},
        {"share within a group", "SHARE({trades.Fee},{g.clients.State})", "Percent of Fee Within State",
         "Percent of Fee Within State", &frmRptCtlConfig::optPercentWithin},
    };
    for (const Case& k : cases) {
        frmRptCtlConfig d;
        addMaps(d);
        d.AddGrouping(QStringLiteral("City"), QStringLiteral("g.clients.City"));
        d.AddGrouping(QStringLiteral("State"), QStringLiteral("g.clients.State"));
        d.setControlType(int(ReportControlKind::Summary));
        d.setData(QString::fromLatin1(k.data));
        d.setDataDesc(QString::fromLatin1(k.desc));
        EXPECT_TRUE((d.*k.option)->isChecked()) << k.name;
        showAndPress(d, d.cmdOkay);
        EXPECT_EQ(d.Data(), QString::fromLatin1(k.data)) << k.name;
        EXPECT_EQ(d.DataDesc(), QString::fromLatin1(k.expectDesc)) << k.name;
    }
    // Without groupings the per-group choices stay disabled whatever is clicked.
    frmRptCtlConfig d;
    addMaps(d);
    d.setControlType(int(ReportControlKind::Summary));
    d.show();
    QTest::mouseClick(d.optPercentage, Qt::LeftButton);
    EXPECT_FALSE(d.optPercentGroup->isEnabled());
    EXPECT_FALSE(d.cmbPercentageGroup->isEnabled());
    EXPECT_FALSE(d.optSubTotal->isEnabled());
    // The group without a number is not offered for a summary.
    EXPECT_EQ(d.lbxTable->count(), 2);
}

TEST(ControlPropertiesDialog, ASummaryOfAGroupNoLongerInTheReportKeepsItsGrouping)
{
    // The group's sections were deleted, the summary elsewhere stayed: OK
    // (meant for its font, say) gives it back as stored, with its group's
    // name on the Calculation page, whether other groups are offered or none.
    struct Case {
        const char* name;
        const char* data;
        const char* desc;
        QComboBox* frmRptCtlConfig::*list;
        bool cityOffered;
    };
    const Case cases[] = {
        {"count by a gone group", "COUNT({trades.Amount},{g.clients.State})", "Count of Amount By State",
         &frmRptCtlConfig::cmbSubTotalGroup, true},
        {"sum, no group left", "SUM({trades.Amount},{g.clients.State})", "Sum of Amount By State",
         &frmRptCtlConfig::cmbSubTotalGroup, false},
        {"percent by a gone group", "PERCENT({trades.Fee},{g.clients.State})", "Percent of Fee By State",
         &frmRptCtlConfig::cmbPercentageGroup, true},
        {"share, no group left", "SHARE({trades.Fee},{g.clients.State})", "Percent of Fee Within State",
         &frmRptCtlConfig::cmbShareGroup, false},
    };
    for (const Case& k : cases) {
        frmRptCtlConfig d;
        addMaps(d);
        if (k.cityOffered)
            d.AddGrouping(QStringLiteral("City"), QStringLiteral("g.clients.City"));
        d.setControlType(int(ReportControlKind::Summary));
        d.setData(QString::fromLatin1(k.data));
        d.setDataDesc(QString::fromLatin1(k.desc));
        d.show();
        for (int i = 0; i < d.tabProperties->count(); ++i)
            if (d.tabProperties->tabText(i) == QLatin1String("&Calculation"))
                d.tabProperties->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ((d.*k.list)->currentText(), QStringLiteral("State")) << k.name;
        EXPECT_TRUE((d.*k.list)->isEnabled()) << k.name;
        QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        EXPECT_FALSE(d.Cancel()) << k.name;
        EXPECT_EQ(d.Data(), QString::fromLatin1(k.data)) << k.name;
        EXPECT_EQ(d.DataDesc(), QString::fromLatin1(k.desc)) << k.name;
    }
    // Its group is still offered to choose: choosing it takes it.
    frmRptCtlConfig d;
    addMaps(d);
    d.AddGrouping(QStringLiteral("City"), QStringLiteral("g.clients.City"));
    d.setControlType(int(ReportControlKind::Summary));
    d.setData(QStringLiteral("SUM({trades.Amount},{g.clients.State})"));
    d.setDataDesc(QStringLiteral("Sum of Amount By State"));
    d.show();
    QApplication::processEvents();
    d.cmbSubTotalGroup->setCurrentIndex(d.cmbSubTotalGroup->findText(QStringLiteral("City")));
    EXPECT_EQ(d.Data(), QStringLiteral("SUM({trades.Amount},{g.clients.City})"));
    EXPECT_EQ(d.DataDesc(), QStringLiteral("Sum of Amount By City"));
}

TEST(ControlPropertiesDialog, CountsAndSharesAreChosenWithTheMouse)
{
    frmRptCtlConfig d;
    addMaps(d);
    d.AddGrouping(QStringLiteral("City"), QStringLiteral("g.clients.City"));
    d.AddGrouping(QStringLiteral("State"), QStringLiteral("g.clients.State"));
    d.setControlType(int(ReportControlKind::Summary));
    d.setData(QStringLiteral("SUM({trades.Amount})"));
    d.setDataDesc(QStringLiteral("Sum of Amount"));
    d.show();
    for (int i = 0; i < d.tabProperties->count(); ++i)
        if (d.tabProperties->tabText(i) == QLatin1String("&Calculation"))
            d.tabProperties->setCurrentIndex(i);
    QApplication::processEvents();
    // A count per group.
    // On its mark: a radio button takes a click on its mark or its text only.
    const auto choose = [](QRadioButton* option) {
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    };
    choose(d.optCount);
    EXPECT_TRUE(d.optCount->isChecked());
    EXPECT_TRUE(d.optSubTotal->isEnabled()) << "a count is of the report or of a group, as a sum is";
    choose(d.optSubTotal);
    d.cmbSubTotalGroup->setCurrentIndex(1);
    EXPECT_EQ(d.Data(), QStringLiteral("COUNT({trades.Amount},{g.clients.State})"));
    EXPECT_EQ(d.DataDesc(), QStringLiteral("Count of Amount By State"));
    // Each line's share of its group's total.
    choose(d.optPercentage);
    EXPECT_FALSE(d.optSubTotal->isEnabled());
    choose(d.optPercentWithin);
    EXPECT_FALSE(d.cmbPercentageGroup->isEnabled());
    EXPECT_TRUE(d.cmbShareGroup->isEnabled());
    d.cmbShareGroup->setCurrentIndex(0);
    EXPECT_EQ(d.Data(), QStringLiteral("SHARE({trades.Amount},{g.clients.City})"));
    EXPECT_EQ(d.DataDesc(), QStringLiteral("Percent of Amount Within City"));
}

TEST(ControlPropertiesDialog, AMathResultLoadsItsOperandsAndOperator)
{
    frmRptCtlConfig d;
    for (const char* operand : {"Sum of X", "Sum of Y", "Balance"})
        d.AddMathField(QString::fromLatin1(operand));
    d.setControlType(int(ReportControlKind::MathResult));
    EXPECT_EQ(d.ControlBackColor(), 0xFFFFFF);
    d.setData(QStringLiteral("(Sum of X) / (Sum of Y)* 100"));
    d.setDataDesc(QStringLiteral("(Sum of X) / (Sum of Y)* 100"));
    EXPECT_EQ(d.cmbOperator->currentText(), QStringLiteral("/ (divide)"));
    EXPECT_TRUE(d.chkAsPercent->isChecked());
    EXPECT_EQ(d.Data(), QStringLiteral("(Sum of X) / (Sum of Y)* 100"));
    // Any other operator clears and disables "As Percentage".
    d.cmbOperator->setCurrentIndex(0);
    EXPECT_FALSE(d.chkAsPercent->isChecked());
    EXPECT_FALSE(d.chkAsPercent->isEnabled());
    EXPECT_EQ(d.Data(), QStringLiteral("(Sum of X) + (Sum of Y)"));
    // An operand not offered falls back to the first.
    frmRptCtlConfig other;
    other.AddMathField(QStringLiteral("Sum of X"));
    other.AddMathField(QStringLiteral("Sum of Y"));
    other.setControlType(int(ReportControlKind::MathResult));
    other.setData(QStringLiteral("(Gone) - (Sum of Y)"));
    EXPECT_EQ(other.Data(), QStringLiteral("(Sum of X) - (Sum of Y)"));
}

TEST(ControlPropertiesDialog, AFileThatIsNoPictureIsRefusedAndThePathKept)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("logo.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();

    test::ScriptedMessages messages;
    frmRptCtlConfig d;
    d.setControlType(int(ReportControlKind::Picture));
    d.setData(QStringLiteral("{None}"));
    QString answer = picture;
    d.choosePictureFile = [&](const QString&, QWidget*) { return answer; };
    d.show();
    QTest::mouseClick(d.cmdPath, Qt::LeftButton);
    EXPECT_EQ(d.txtImageFile->text(), picture);
    EXPECT_FALSE(d.picImage->pixmap().isNull());
    answer = notPicture;
    QTest::mouseClick(d.cmdPath, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("not a picture")));
    EXPECT_EQ(d.txtImageFile->text(), picture);
    QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    EXPECT_EQ(d.Data(), picture);
    EXPECT_EQ(d.DataDesc(), picture);
}

// A picture's stored name may be a pipe (written by another workstation): the
// dialog shows no picture for it and does not wait on it. A writer stands by
// for a second with a picture, so a dialog that read the pipe shows it rather
// than hanging.
TEST(ControlPropertiesDialog, AStoredPictureThatIsAPipeIsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    std::thread writer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, 0);
                [[maybe_unused]] const ssize_t written = ::write(fd, png.constData(), size_t(png.size()));
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    test::ScriptedMessages messages;
    frmRptCtlConfig d;
    d.setControlType(int(ReportControlKind::Picture));
    d.setData(pipe);
    writer.join();
    EXPECT_EQ(d.txtImageFile->text(), pipe);
    EXPECT_TRUE(d.picImage->pixmap().isNull());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST(ControlPropertiesDialog, SeveralControlsStartTheFontDialogFromThePlainFontEachTime)
{
    frmRptCtlConfig d;
    d.setControlType(frmRptCtlConfig::SeveralControls);
    QList<ReportFont> starts;
    d.chooseFont = [&](const ReportFont& start, QWidget*) {
        starts << start;
        return std::optional<ReportFont>(ReportFont{QStringLiteral("Arial"), 14, true});
    };
    d.show();
    QTest::mouseClick(d.cmdFont, Qt::LeftButton);
    QTest::mouseClick(d.cmdFont, Qt::LeftButton);
    ASSERT_EQ(starts.size(), 2);
    for (const ReportFont& f : starts) {
        EXPECT_EQ(f.name, QStringLiteral("Times New Roman"));
        EXPECT_EQ(f.size, 10);
    }
    EXPECT_TRUE(d.FontChanged());
    EXPECT_EQ(d.ControlFont().name, QStringLiteral("Arial"));
}

TEST(ControlPropertiesDialog, TheStoredFieldStandsInViewWhenTheDialogOpens)
{
    // A long field group whose stored field lies far below the list's first page.
    auto map = std::make_shared<catalog::FieldMap>();
    map->TableName = QStringLiteral("clients");
    map->TableDesc = QStringLiteral("Contacts");
    for (int f = 1; f <= 60; ++f)
        map->AddField(QStringLiteral("F%1").arg(f), QStringLiteral("Field %1").arg(f), ft::Text);
    for (const ReportControlKind kind : {ReportControlKind::DataField, ReportControlKind::Section}) {
        frmRptCtlConfig d;
        d.setControlHeight(285);
        d.setControlWidth(1275);
        d.AddMap(map);
        d.setControlType(int(kind));
        d.setData(QStringLiteral("clients.F55"));
        d.setDataDesc(QStringLiteral("Field 55"));
        d.show();
        QApplication::processEvents();
        QListWidgetItem* current = d.lbxFields->currentItem();
        ASSERT_NE(current, nullptr) << int(kind);
        EXPECT_EQ(current->text(), QStringLiteral("Field 55")) << int(kind);
        EXPECT_TRUE(d.lbxFields->viewport()->rect().contains(d.lbxFields->visualItemRect(current)))
            << "kind " << int(kind) << ": the chosen field is scrolled out of sight";
    }
}

TEST(ControlPropertiesDialog, TheFontDialogOpensOnTheDrawnFaceAndKeepsAReportFaceLeftAsItWas)
{
    struct Case {
        ReportFont stored;
        const char* chosenFace; // nullptr: the face is left as shown
        const char* storedAfter;
    };
    const Case cases[] = {
        {ReportFont{QStringLiteral("Arial"), 9, true}, nullptr, "Arial"},
        {ReportFont{QStringLiteral("Times New Roman"), 11, false, true}, nullptr, "Times New Roman"},
        {ReportFont{QStringLiteral("Courier New"), 10}, nullptr, "Courier New"},
        {ReportFont{QStringLiteral("Arial"), 9, true}, "DejaVu Serif", "DejaVu Serif"},
    };
    for (const Case& k : cases) {
        const QString label = k.stored.name + u'/' + QString::fromLatin1(k.chosenFace ? k.chosenFace : "-");
        frmRptCtlConfig d;
        addMaps(d);
        d.setControlFont(k.stored);
        d.setControlType(int(ReportControlKind::DataField));
        d.show();
        QApplication::processEvents();
        d.tabProperties->setCurrentIndex(d.tabProperties->count() - 1);
        QFont shown;
        QTimer::singleShot(0, [&] {
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fonts, nullptr);
            shown = fonts->currentFont();
            if (k.chosenFace) {
                // Another face picked, its style as shown: the dialog keeps
                // the style selected only while it lays out its lists.
                QFont picked(QString::fromLatin1(k.chosenFace), int(k.stored.size));
                picked.setBold(shown.bold());
                picked.setItalic(shown.italic());
                fonts->setCurrentFont(picked);
            }
            QTest::mouseClick(fonts->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(d.cmdFont, Qt::LeftButton);
        EXPECT_EQ(shown.family(), QFontInfo(k.stored.toQFont()).family()) << qPrintable(label);
        EXPECT_EQ(shown.bold(), k.stored.bold) << qPrintable(label);
        ASSERT_TRUE(d.FontChanged()) << qPrintable(label);
        const ReportFont after = d.ControlFont();
        EXPECT_EQ(after.name, QString::fromLatin1(k.storedAfter)) << qPrintable(label);
        EXPECT_EQ(after.size, k.stored.size) << qPrintable(label);
        EXPECT_EQ(after.bold, k.stored.bold) << qPrintable(label);
        EXPECT_EQ(after.italic, k.stored.italic) << qPrintable(label);
    }
}

// ---- the canvas ---------------------------------------------------------------------------------

namespace {

class ControlPropertiesTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        m_canvas.reset();
        DesignerTest::TearDown();
    }

    ReportDesign& newReport()
    {
        m_canvas = std::make_unique<ReportDesign>(services());
        m_canvas->resize(1200, 800);
        m_canvas->show();
        ReportKind type{0};
        EXPECT_TRUE(m_canvas->NewReport(type, ReportGroupKind::Contact));
        m_canvas->AddMap(fieldMap("clients", "Contacts", {{"Name", "Name", ft::Text}, {"State", "State", ft::Text},
                                                          {"Balance", "Balance", ft::Currency}}));
        // Each dialog the canvas shows is answered by the next scripted step.
        m_canvas->runPropertiesDialog = [this](frmRptCtlConfig& d) {
            d.show();
            QApplication::processEvents();
            ++m_dialogs;
            const auto step = m_steps.isEmpty() ? std::function<void(frmRptCtlConfig&)>() : m_steps.takeFirst();
            if (step)
                step(d);
            if (d.isVisible())
                QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        };
        QApplication::processEvents();
        return *m_canvas;
    }

    /// A new report holding one label: the label.
    ReportControlWidget* reportWithLabel()
    {
        ReportDesign& c = newReport();
        c.tbAddTextControl();
        return c.control(0);
    }

    static void cancel(frmRptCtlConfig& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }

    /// A new report grouped by state, then by client name. Sections: 2 state
    /// header, 3 name header, 4 detail, 5 name footer, 6 state footer, 7
    /// report footer.
    ReportDesign& reportByStateAndName();
    /// Saves the report on the canvas as `title` and runs it over four
    /// clients (`runOverClients`): the pages printed and the charts drawn.
    void saveAndRun(const QString& title, test::RecordingCharts& charts, std::vector<ReportPage>& pages);
    /// In the report by state and name, the name group breaks on the
    /// account type instead (the Accounts group added second); true when done.
    bool nameGroupByAccountType();

    std::unique_ptr<ReportDesign> m_canvas;
    QList<std::function<void(frmRptCtlConfig&)>> m_steps;
    int m_dialogs = 0;
};

} // namespace

TEST_P(ControlPropertiesTest, AnAddedControlAsksItsContentAndACancelTakesItAway)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    m_steps << cancel;
    c.tbAddDataControl();
    ASSERT_NE(c.control(0), nullptr);
    EXPECT_TRUE(c.control(0)->isHidden());
    EXPECT_TRUE(c.selection().isEmpty());

    m_steps << [](frmRptCtlConfig& d) { d.lbxFields->setCurrentRow(2); };
    c.tbAddDataControl();
    ReportControlWidget* field = c.control(1);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isHidden());
    EXPECT_EQ(field->settings().Data, QStringLiteral("clients.Balance"));
    EXPECT_EQ(field->shownText(), QStringLiteral("[Balance]"));

    m_steps << [](frmRptCtlConfig& d) {
        d.rtfData->selectAll();
        QTest::keyClicks(d.rtfData, QStringLiteral("Total"));
    };
    c.tbAddTextControl();
    ReportControlWidget* label = c.control(2);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->settings().Data, QStringLiteral("Total"));
    EXPECT_EQ(m_dialogs, 3);

    // A double click on a placed control edits it; a font chosen and then
    // cancelled leaves the control as it was.
    m_steps << [](frmRptCtlConfig& d) {
        d.chooseFont = [](const ReportFont&, QWidget*) { return std::optional<ReportFont>(ReportFont{QStringLiteral("Arial"), 20}); };
        QTest::mouseClick(d.cmdFont, Qt::LeftButton);
        cancel(d);
    };
    QTest::mouseDClick(label, Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(m_dialogs, 4);
    EXPECT_EQ(label->settings().FontName, QStringLiteral("Times New Roman"));
    EXPECT_FALSE(label->isHidden());

    // Saved and stored as shown; the cancelled control is not stored.
    m_propertyAnswers << QStringLiteral("Bound");
    ASSERT_TRUE(c.tbSave());
    EXPECT_EQ(storedControls(c.document().rpt()->id()), 2);
}

TEST_P(ControlPropertiesTest, AChosenPictureTakesItsOwnProportions)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QTemporaryDir dir;
    const auto picture = [&](const char* name, int width, int height) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString logo = picture("logo.png", 60, 40);
    const QString banner = picture("banner.png", 3000, 2000);
    const QString column = picture("column.png", 100, 3000);
    const auto choose = [](const QString& path) {
        return [path](frmRptCtlConfig& d) {
            d.choosePictureFile = [path](const QString&, QWidget*) { return path; };
            QTest::mouseClick(d.cmdPath, Qt::LeftButton);
        };
    };
    ReportDesign& c = newReport();
    struct Case {
        const char* name;
        QString path;
        qint32 width, height;
    };
    // 15 twips a pixel, as the canvas shows it; no wider than the page prints
    // (10,080 twips between a new report's margins), no higher than the page.
    const Case cases[] = {{"a logo", logo, 900, 600},
                          {"a picture wider than the page", banner, 10080, 6720},
                          {"a picture higher than the page", column, 528, 15840}};
    for (const Case& k : cases) {
        QTest::mouseClick(c.sectionTray(), Qt::LeftButton, {}, c.labelRect(0).center());
        m_steps << choose(k.path);
        c.tbAddLogo();
        ReportControlWidget* w = c.control(int(c.document().controls().size()) - 1);
        ASSERT_FALSE(w->isHidden()) << k.name;
        EXPECT_EQ(w->settings().Data, k.path) << k.name;
        EXPECT_EQ(w->settings().Width, k.width) << k.name;
        EXPECT_EQ(w->settings().Height, k.height) << k.name;
        EXPECT_EQ(w->size(), QSize(k.width / 15, k.height / 15)) << k.name;
        // Its section holds it.
        const design::Band& band = c.bands().bands[w->settings().ContainerIndex];
        EXPECT_LE(band.top + w->settings().RelTop + w->settings().Height, band.dragBarTop) << k.name;
    }
    // Confirmed again without another file, a picture sized by hand keeps its size.
    ReportControlWidget* w = c.control(0);
    w->setSize(2000, 500);
    c.SelectControl(w);
    ASSERT_TRUE(c.tbControlProperties());
    EXPECT_EQ(w->settings().Width, 2000);
    EXPECT_EQ(w->settings().Height, 500);
}

// The status bar names the selected control by what it holds: a label's
// text is shown there as typed, markup and all, as on the canvas.
TEST_P(ControlPropertiesTest, TheStatusBarShowsALabelsMarkupAsTyped)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString typed = QStringLiteral("<b>Due</b> <font size=7>now</font> &amp; later");
    m_steps << [&typed](frmRptCtlConfig& d) {
        d.rtfData->selectAll();
        QTest::keyClicks(d.rtfData, typed);
    };
    ReportControlWidget* label = reportWithLabel();
    ASSERT_NE(label, nullptr);
    ReportDesign& c = *m_canvas;
    c.SelectControl(label);
    const auto* panel = c.findChild<QLabel*>(QStringLiteral("panel1"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->text(), QStringLiteral("Text: ") + typed);
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(panel->font());
    plain.setText(panel->text());
    EXPECT_EQ(panel->sizeHint(), plain.sizeHint()) << "read as markup, not shown as typed";
}

TEST_P(ControlPropertiesTest, AWidthTypedNearThePagesEdgeKeepsTheControlOnThePage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportControlWidget* label = reportWithLabel();
    ASSERT_NE(label, nullptr);
    ReportDesign& c = *m_canvas;
    // Moved by the keys as far right as the page lets it: 10080 - 1275.
    c.SelectControl(label);
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(&c, Qt::Key_Right);
    ASSERT_EQ(label->settings().RelLeft, 10080 - 1275);
    // Three inches wide: the page has room for it only further left.
    m_steps << [](frmRptCtlConfig& d) {
        d.txtProperties[1]->setFocus();
        d.txtProperties[1]->selectAll();
        QTest::keyClicks(d.txtProperties[1], QStringLiteral("3"));
    };
    ASSERT_TRUE(c.tbControlProperties());
    EXPECT_EQ(label->settings().Width, 4320);
    EXPECT_EQ(label->settings().RelLeft, 10080 - 4320);
    EXPECT_EQ(label->settings().ContainerIndex, 0);
    EXPECT_LE(label->geometry().right(), c.pageSurface()->width()) << "shown on the page";
    EXPECT_EQ(c.selection(), QList<ReportControlWidget*>{label});
}

TEST_P(ControlPropertiesTest, SeveralControlsTakeOnlyWhatWasChosen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.tbAddTextControl();
    c.tbAddLogo();
    ASSERT_EQ(m_dialogs, 2);
    ReportControlWidget* label = c.control(0);
    ReportControlWidget* picture = c.control(1);
    const ReportControl pictureBefore = picture->settings();
    c.SelectControl(label);
    c.AddToSelection(1, picture);
    m_steps << [](frmRptCtlConfig& d) {
        d.txtProperties[0]->setFocus();
        QTest::keyClicks(d.txtProperties[0], QStringLiteral("0.5"));
    };
    ASSERT_TRUE(c.tbControlProperties());
    EXPECT_EQ(label->settings().Height, 720);
    EXPECT_EQ(picture->settings().Height, pictureBefore.Height) << "a picture keeps its size";
    EXPECT_EQ(picture->settings().Data, pictureBefore.Data);
    EXPECT_EQ(label->settings().Data, QStringLiteral("ReportControl1"));
}

// Clicking a control to look at it, or opening its dialog and cancelling,
// changes nothing: closing the designer then asked to save the report.
TEST_P(ControlPropertiesTest, AClickOrACancelledDoubleClickLeavesTheReportUnchanged)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportControlWidget* label = reportWithLabel();
    ASSERT_NE(label, nullptr);
    ReportDesign& c = *m_canvas;
    m_propertyAnswers << QStringLiteral("Looked at");
    ASSERT_TRUE(c.tbSave());
    ASSERT_FALSE(c.document().isChanged());
    const ReportControl before = label->settings();
    QTest::mouseClick(label, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(c.selection(), QList<ReportControlWidget*>{label});
    EXPECT_FALSE(c.document().isChanged()) << "a click only selects";

    const int dialogs = m_dialogs;
    m_steps << cancel;
    QTest::mouseDClick(label, Qt::LeftButton, {}, {3, 3});
    QTest::mouseRelease(label, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(m_dialogs, dialogs + 1) << "the double click opens the control's dialog";
    EXPECT_FALSE(c.document().isChanged()) << "a cancelled dialog changes nothing";
    EXPECT_EQ(label->settings().Height, before.Height);

    // A height typed and confirmed is a change.
    m_steps << [](frmRptCtlConfig& d) {
        d.txtProperties[0]->setFocus();
        d.txtProperties[0]->selectAll();
        QTest::keyClicks(d.txtProperties[0], QStringLiteral("0.5"));
    };
    QTest::mouseDClick(label, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(label->settings().Height, 720);
    EXPECT_TRUE(c.document().isChanged());
}

TEST_P(ControlPropertiesTest, SeveralControlsConfirmedWithoutAChoiceLeaveTheReportUnchanged)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.tbAddTextControl();
    c.tbAddTextControl();
    ReportControlWidget* first = c.control(0);
    ReportControlWidget* second = c.control(1);
    m_propertyAnswers << QStringLiteral("Two labels");
    ASSERT_TRUE(c.tbSave());
    ASSERT_FALSE(c.document().isChanged());
    const ReportControl before = second->settings();
    c.SelectControl(first);
    c.AddToSelection(1, second);
    // OK with nothing chosen.
    ASSERT_TRUE(c.tbControlProperties());
    EXPECT_FALSE(c.document().isChanged()) << "closing would ask to save a report nothing changed in";
    EXPECT_EQ(second->settings().TopBorder, before.TopBorder);
    EXPECT_EQ(second->settings().Width, before.Width);
    EXPECT_EQ(c.selection().size(), 2);

    // A border chosen for both is a change.
    m_steps << [](frmRptCtlConfig& d) { d.cmbStyle[0]->setCurrentIndex(2); };
    ASSERT_TRUE(c.tbControlProperties());
    EXPECT_TRUE(c.document().isChanged());
    EXPECT_EQ(first->settings().TopBorder, second->settings().TopBorder);
    EXPECT_GE(second->settings().TopBorder, 0);
}

TEST_P(ControlPropertiesTest, GroupSectionsAreAddedWithTheirFieldAndDeletedWithTheirControls)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    test::ScriptedMessages messages;
    ReportDesign& c = newReport();
    ReportDef& def = *c.document().rpt();
    ASSERT_EQ(def.NumSections(), 5);
    // A label in the detail section and one in the page footer.
    c.SelectSection(2);
    c.tbAddTextControl();
    c.SelectSection(4);
    c.tbAddTextControl();

    // A cancelled grouping field takes the new pair away again.
    m_steps << cancel;
    c.tbAddSection();
    EXPECT_EQ(def.NumSections(), 5);
    EXPECT_EQ(c.control(0)->settings().ContainerIndex, 2);
    EXPECT_EQ(c.control(1)->settings().ContainerIndex, 4);

    m_steps << [](frmRptCtlConfig& d) {
        d.lbxFields->setCurrentRow(1);
        d.chkKeepTogether->setChecked(true);
        d.chkNewPage->setChecked(true);
    };
    c.tbAddSection();
    ASSERT_EQ(def.NumSections(), 7);
    EXPECT_EQ(def.Sections(2).Data, QStringLiteral("clients.State"));
    EXPECT_EQ(def.Sections(2).DataDesc, QStringLiteral("State"));
    EXPECT_EQ(def.Sections(4).Data, QStringLiteral("clients.State"));
    EXPECT_TRUE(def.Sections(4).KeepTogether);
    EXPECT_TRUE(def.Sections(2).NewPage) << "each group on a page of its own";
    EXPECT_EQ(def.Sections(2).Height, 740);
    EXPECT_EQ(c.currentSection(), 2);
    EXPECT_TRUE(c.groupSectionSelected());
    EXPECT_EQ(c.control(0)->settings().ContainerIndex, 3) << "the detail moved one down";
    EXPECT_EQ(c.control(1)->settings().ContainerIndex, 6) << "the page footer two";

    // A label in the group footer: deleting the group asks, No keeps all.
    c.SelectSection(4);
    c.tbAddTextControl();
    ASSERT_EQ(c.control(2)->settings().ContainerIndex, 4);
    c.SelectSection(2);
    messages.answer(vbNo);
    c.tbDeleteSection();
    EXPECT_EQ(def.NumSections(), 7);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.titles().first(), QStringLiteral("Confirm Section Delete"));
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("contain controls which will be also deleted")));
    messages.answer(vbYes);
    c.tbDeleteSection();
    ASSERT_EQ(def.NumSections(), 5);
    EXPECT_TRUE(c.control(2)->isHidden());
    EXPECT_EQ(c.control(0)->settings().ContainerIndex, 2);
    EXPECT_EQ(c.control(1)->settings().ContainerIndex, 4);
    // The selection is at a fixed section now, so the group commands are off.
    EXPECT_FALSE(c.groupSectionSelected());

    // Stored, read back and run: the report still prints its labels.
    m_propertyAnswers << QStringLiteral("Grouped");
    ASSERT_TRUE(c.tbSave());
    const qint32 id = def.id();
    EXPECT_EQ(storedControls(id), 2);
    ReportDef& stored = cached(id);
    EXPECT_EQ(stored.NumSections(), 5);
    QString error;
    const std::vector<ReportPage> pages = runLabels(stored, error);
    ASSERT_FALSE(pages.empty()) << error.toStdString();
    int labels = 0;
    for (const PageItem& item : pages.front().items)
        labels += item.kind == PageItemKind::Text && item.text.startsWith(QStringLiteral("ReportControl"));
    EXPECT_EQ(labels, 2);
}

// Add Section asks the new group's field at once; cancelling it there
// adds nothing, so closing the report afterwards asked to save it.
TEST_P(ControlPropertiesTest, ACancelledAddSectionLeavesTheReportUnchanged)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    ReportDef& def = *c.document().rpt();
    c.SelectSection(2);
    c.tbAddTextControl();
    c.SelectSection(4);
    c.tbAddTextControl();
    m_propertyAnswers << QStringLiteral("Saved before");
    ASSERT_TRUE(c.tbSave());
    ASSERT_FALSE(c.document().isChanged());
    m_steps << cancel;
    c.tbAddSection();
    EXPECT_EQ(def.NumSections(), 5);
    EXPECT_EQ(c.control(0)->settings().ContainerIndex, 2);
    EXPECT_EQ(c.control(1)->settings().ContainerIndex, 4);
    EXPECT_FALSE(c.document().isChanged()) << "closing would ask to save a report nothing changed in";
    // A group added and then deleted is a change the user made.
    c.tbAddSection();
    ASSERT_EQ(def.NumSections(), 7);
    m_propertyAnswers << QStringLiteral("Saved before");
    ASSERT_TRUE(c.tbSave());
    c.SelectSection(2);
    c.tbDeleteSection();
    EXPECT_EQ(def.NumSections(), 5);
    EXPECT_TRUE(c.document().isChanged());
}

TEST_P(ControlPropertiesTest, AtMostThreeGroupsAndOnlyGroupSectionsAreRemoved)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    ReportDef& def = *c.document().rpt();
    for (int i = 0; i < 4; ++i)
        c.tbAddSection();
    EXPECT_EQ(def.NumSections(), 11);
    EXPECT_EQ(m_dialogs, 3);
    for (int fixed : {0, 1, 5, 9, 10}) {
        c.SelectSection(fixed);
        EXPECT_FALSE(c.groupSectionSelected()) << fixed;
        c.tbDeleteSection();
        EXPECT_EQ(def.NumSections(), 11) << fixed;
        EXPECT_FALSE(c.tbSectionField()) << fixed;
    }
    // Colour and auto shrink of any section; auto shrink alone is no change.
    int colourAsked = 0;
    c.pickColor = [&](qint32) { ++colourAsked; return qint32(0x00FF00); };
    c.SelectSection(0);
    c.tbSectionColor();
    EXPECT_EQ(def.Sections(0).BackColor, 0x00FF00);
    m_propertyAnswers << QStringLiteral("Shrinking");
    ASSERT_TRUE(c.tbSave());
    c.tbSectionCanShrink(true);
    EXPECT_TRUE(def.Sections(0).CanShrink);
    EXPECT_FALSE(c.document().isChanged());
    // Printing only with data changes what prints.
    c.tbSectionOnlyWithData(true);
    EXPECT_TRUE(def.Sections(0).OnlyWithData);
    EXPECT_TRUE(c.document().isChanged());
}

TEST_P(ControlPropertiesTest, ASectionsNewColourShowsOnTheCanvasAtOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.pickColor = [](qint32) { return qint32(0x00FFFF); }; // yellow, red in the low byte
    const design::Band& detail = c.bands().bands[2];
    const QPoint at(100, int((detail.top + detail.height / 2) / design::TwipsPerPixel));
    const auto seen = [&] {
        QApplication::processEvents();
        const QPoint onWindow = c.pageSurface()->mapTo(c.window(), at);
        return c.window()->screen()->grabWindow(c.window()->winId()).toImage().pixelColor(onWindow);
    };
    ASSERT_EQ(seen(), QColor(Qt::white));
    // A double click on a band colours its section, as Sections > Section Color does.
    // (QTest's double click sends no first press, which selects the band.)
    QTest::mouseClick(c.pageSurface(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(c.pageSurface(), Qt::LeftButton, {}, at);
    EXPECT_EQ(c.document().rpt()->Sections(2).BackColor, 0x00FFFF);
    EXPECT_EQ(seen(), QColor(Qt::yellow)) << "the band still shows its old colour";
}

TAVRELL_BOTH_ENGINES(ControlPropertiesTest);

namespace {

/// The fields of the grouped report below, as a run finds them.
class GroupedFields : public ReportFieldSource {
public:
    std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const override
    {
        if (alias == QLatin1String("clients") && name == QLatin1String("Balance"))
            return ReportFieldInfo{ft::Currency, 0};
        return ReportFieldInfo{ft::Text};
    }
    QList<ReportFieldColumn> reportFields() const override { return {{QStringLiteral("reportfields.ReportTitle"), 0}}; }
    QString codeText(const QString&, const QString&, const QVariant&) const override { return {}; }
    QImage codeImage(const QString&, const QString&, int) const override { return {}; }
};

/// Runs a stored definition over four clients sorted by state and account
/// type (balances 1, 2, 4 and 8) to its end.
void runOverClients(ReportDef& stored, test::RecordingCharts& charts, std::vector<ReportPage>& pages)
{
    GroupedFields fields;
    ActiveReport1 report(fields);
    report.SourceReport = &stored;
    auto data = BuildReportLayout(stored, report, {.charts = &charts});
    const QStringList columns = {"clients.Name", "clients.State", "accts.Type", "clients.Balance"};
    const QList<QVariantList> rows = {{"Ann", "CA", "Gold", 1}, {"Bob", "CA", "Gold", 2},
                                      {"Cid", "NY", "Gold", 4}, {"Dan", "NY", "Silver", 8}};
    for (const QString& column : columns)
        data->AddField(column, false, true);
    for (const QVariantList& row : rows) {
        data->AddNew();
        for (int i = 0; i < 3; ++i)
            data->setCols(columns[i], row[i]);
        data->setCols(columns[3], QVariant::fromValue(Currency::fromUnits(row[3].toInt())));
    }
    data->MoveFirst();
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    pages = paginator.takePages();
}

/// A step choosing the field at `row` of the field group at `table`.
std::function<void(frmRptCtlConfig&)> chooseField(int table, int row)
{
    return [table, row](frmRptCtlConfig& d) {
        d.lbxTable->setCurrentRow(table);
        d.lbxFields->setCurrentRow(row);
    };
}

/// A step making a sum of the clients' balance, of the group described
/// `group` (or of the whole report when empty).
std::function<void(frmRptCtlConfig&)> sumOf(const char* group)
{
    return [group](frmRptCtlConfig& d) {
        d.lbxTable->setCurrentRow(0);
        d.lbxFields->setCurrentRow(2);
        if (!*group)
            return;
        for (int i = 0; i < d.tabProperties->count(); ++i)
            if (d.tabProperties->tabText(i) == QLatin1String("&Calculation"))
                d.tabProperties->setCurrentIndex(i);
        QApplication::processEvents();
        // A radio button takes a click on its mark or its text only.
        QTest::mouseClick(d.optSubTotal, Qt::LeftButton, {}, QPoint(8, d.optSubTotal->height() / 2));
        d.cmbSubTotalGroup->setCurrentIndex(d.cmbSubTotalGroup->findText(QString::fromLatin1(group)));
    };
}

ReportDesign& ControlPropertiesTest::reportByStateAndName()
{
    ReportDesign& c = newReport();
    m_steps << chooseField(0, 1);
    c.tbAddSection();
    m_steps << chooseField(0, 0);
    c.tbAddSection();
    return c;
}

void ControlPropertiesTest::saveAndRun(const QString& title, test::RecordingCharts& charts,
                                       std::vector<ReportPage>& pages)
{
    m_propertyAnswers << title;
    ASSERT_TRUE(m_canvas->tbSave());
    ASSERT_NO_FATAL_FAILURE(runOverClients(cached(m_canvas->document().rpt()->id()), charts, pages));
}

bool ControlPropertiesTest::nameGroupByAccountType()
{
    m_steps << chooseField(1, 0);
    m_canvas->SelectSection(3);
    return m_canvas->tbSectionField();
}

/// The texts the pages print, in order.
QStringList printedTexts(const std::vector<ReportPage>& pages)
{
    QStringList printed;
    for (const ReportPage& page : pages)
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Text)
                printed << item.text;
    return printed;
}

/// Runs an add command on `section`: the control it placed.
ReportControlWidget* addTo(ReportDesign& c, int section, void (ReportDesign::*add)())
{
    c.SelectSection(section);
    (c.*add)();
    return c.control(int(c.document().controls().size()) - 1);
}

} // namespace

// Groups by state, then by client name, each with its totals, a grand
// total and a chart of the inner group's totals. The inner group is then
// made to break on the account type: its totals and chart follow it; the
// state's totals and the grand total stay.
TEST_P(ControlPropertiesTest, AGroupsTotalsAndTheirChartFollowItsNewField)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = reportByStateAndName();
    c.AddMap(fieldMap("accts", "Accounts", {{"Type", "Account Type", ft::Text}}));
    ReportDef& def = *c.document().rpt();
    ASSERT_EQ(def.NumSections(), 9);
    ASSERT_EQ(def.Sections(3).Data, QStringLiteral("clients.Name"));
    const struct {
        int section;
        const char* group;
    } totals[] = {{5, "Name"}, {6, "State"}, {7, ""}};
    for (const auto& t : totals) {
        m_steps << sumOf(t.group);
        c.SelectSection(t.section);
        c.tbAddSummaryControl();
    }
    ASSERT_EQ(c.control(0)->settings().Data, QStringLiteral("SUM({clients.Balance},{clients.Name})"));
    m_steps << [](frmRptCtlConfig& d) {
        d.cmbGraphField->setCurrentIndex(d.cmbGraphField->findText(QStringLiteral("Sum of Balance By Name")));
    };
    ReportControlWidget* chart = addTo(c, 5, &ReportDesign::tbAddChart);
    ASSERT_EQ(chart, c.control(3));
    ASSERT_EQ(chart->settings().Data, QStringLiteral("SUM({clients.Balance},{clients.Name})"));

    // A double click on the name header's label asks its field again.
    ASSERT_TRUE(nameGroupByAccountType());
    EXPECT_EQ(def.Sections(5).Data, QStringLiteral("accts.Type"));
    EXPECT_EQ(c.control(0)->shownText(), QStringLiteral("Sum of Balance By Account Type"));
    EXPECT_EQ(c.control(1)->shownText(), QStringLiteral("Sum of Balance By State"));
    EXPECT_EQ(c.control(2)->shownText(), QStringLiteral("Sum of Balance"));
    EXPECT_EQ(chart->settings().DataDesc, QStringLiteral("Graph of Sum of Balance By Account Type"));

    // Stored, read back and run over clients sorted by state and type.
    test::RecordingCharts charts;
    std::vector<ReportPage> pages;
    ASSERT_NO_FATAL_FAILURE(saveAndRun(QStringLiteral("By type"), charts, pages));
    // Gold and Silver in New York are totalled apart; each state and the report as before.
    EXPECT_EQ(printedTexts(pages), QStringList({"3", "3", "4", "8", "12", "15"}));
    QStringList points;
    for (const ChartValues& drawn : *charts.drawn)
        for (int i = 0; i < drawn.labels.size(); ++i)
            points << drawn.labels[i] + u' ' + QString::number(drawn.series.front().values.value(i));
    EXPECT_EQ(points, QStringList({"Gold 3", "Gold 4", "Silver 8"}));
}

// A math result names its operands by the descriptions of their controls:
// when the inner group breaks on another field, a share of each name's
// total in the report's follows the renamed total and still runs; so it
// does when the total is made another in Control Properties.
TEST_P(ControlPropertiesTest, AMathResultFollowsTheTotalsItNamesToTheirGroupsNewField)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = reportByStateAndName();
    c.AddMap(fieldMap("accts", "Accounts", {{"Type", "Account Type", ft::Text}}));
    // Section 5 is the name footer: each name's total and the report's.
    for (const char* group : {"Name", ""}) {
        m_steps << sumOf(group);
        c.SelectSection(5);
        c.tbAddSummaryControl();
    }
    m_steps << [](frmRptCtlConfig& d) {
        d.cmbOperationField1->setCurrentIndex(d.cmbOperationField1->findText(QStringLiteral("Sum of Balance By Name")));
        d.cmbOperator->setCurrentIndex(3);
        d.chkAsPercent->setChecked(true);
        d.cmbOperationField2->setCurrentIndex(d.cmbOperationField2->findText(QStringLiteral("Sum of Balance")));
    };
    ReportControlWidget* share = addTo(c, 5, &ReportDesign::tbAddMathResult);
    ASSERT_EQ(share, c.control(2));
    ASSERT_EQ(share->settings().Data, QStringLiteral("(Sum of Balance By Name) / (Sum of Balance)* 100"));

    ASSERT_TRUE(nameGroupByAccountType());
    ASSERT_EQ(c.control(0)->shownText(), QStringLiteral("Sum of Balance By Account Type"));
    EXPECT_EQ(share->settings().Data, QStringLiteral("(Sum of Balance By Account Type) / (Sum of Balance)* 100"));
    EXPECT_EQ(share->shownText(), share->settings().Data);

    // Run over clients sorted by state and type: each type's share of the 15 in all.
    test::RecordingCharts charts;
    std::vector<ReportPage> pages;
    ASSERT_NO_FATAL_FAILURE(saveAndRun(QStringLiteral("Shares by type"), charts, pages));
    EXPECT_EQ(printedTexts(pages), QStringList({"3", "15", "20.00", "4", "15", "26.67", "8", "15", "53.33"}));

    // The total made one of each state in Control Properties: the share follows it too.
    c.SelectControl(c.control(0));
    m_steps << sumOf("State");
    ASSERT_TRUE(c.tbControlProperties());
    ASSERT_EQ(c.control(0)->shownText(), QStringLiteral("Sum of Balance By State"));
    EXPECT_EQ(share->settings().Data, QStringLiteral("(Sum of Balance By State) / (Sum of Balance)* 100"));
}

// A chart of a detail field finds the field's control in the section it
// was charted from: a group added around the detail, and deleted again,
// moves that section, and the chart follows it and still draws each line.
TEST_P(ControlPropertiesTest, AChartOfADetailFieldFollowsTheDetailWhenGroupsAreAddedAndDeleted)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    ReportDef& def = *c.document().rpt();
    m_steps << chooseField(0, 2);
    c.SelectSection(2);
    c.tbAddDataControl();
    m_steps << [](frmRptCtlConfig& d) {
        d.cmbGraphField->setCurrentIndex(d.cmbGraphField->findText(QStringLiteral("Balance")));
    };
    ReportControlWidget* chart = addTo(c, 3, &ReportDesign::tbAddChart);
    ASSERT_EQ(chart, c.control(1));
    ASSERT_EQ(chart->settings().Data, QStringLiteral("clients.Balance"));
    ASSERT_EQ(chart->settings().CompanionSection, 2);

    m_steps << chooseField(0, 1);
    c.tbAddSection();
    ASSERT_EQ(def.NumSections(), 7);
    ASSERT_EQ(c.control(0)->settings().ContainerIndex, 3);
    EXPECT_EQ(chart->settings().CompanionSection, 3) << "the detail, below the state's header";
    test::RecordingCharts charts;
    std::vector<ReportPage> pages;
    ASSERT_NO_FATAL_FAILURE(saveAndRun(QStringLiteral("Balances by state"), charts, pages));
    ASSERT_EQ(charts.drawn->size(), 1);
    ASSERT_EQ(charts.drawn->front().series.size(), 1u);
    EXPECT_EQ(charts.drawn->front().series.front().values, QList<double>({1, 2, 4, 8}));

    test::ScriptedMessages messages;
    c.SelectSection(2);
    c.tbDeleteSection();
    ASSERT_EQ(def.NumSections(), 5);
    EXPECT_EQ(chart->settings().CompanionSection, 2);
}

// The state group is deleted; the name group's total of each state stays
// in the name footer, and a grand total of the states in the report footer.
// Opening either to look and pressing OK gives it back as it was: it went
// to the name group, or (with no group left) to "By " and an empty grouping.
TEST_P(ControlPropertiesTest, ASummaryOfADeletedGroupKeepsItsGroupOnOK)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = reportByStateAndName();
    ReportDef& def = *c.document().rpt();
    ASSERT_EQ(def.NumSections(), 9);
    m_steps << sumOf("State");
    c.SelectSection(5);
    c.tbAddSummaryControl();
    m_steps << sumOf("State");
    c.SelectSection(7);
    c.tbAddSummaryControl();
    ReportControlWidget* inNameFooter = c.control(0);
    ReportControlWidget* inReportFooter = c.control(1);
    const QString data = QStringLiteral("SUM({clients.Balance},{clients.State})");
    ASSERT_EQ(inNameFooter->settings().Data, data);
    ASSERT_EQ(inReportFooter->settings().Data, data);

    c.SelectSection(2);
    c.tbDeleteSection();
    ASSERT_EQ(def.NumSections(), 7);
    ASSERT_EQ(def.Sections(2).Data, QStringLiteral("clients.Name"));
    for (ReportControlWidget* summary : {inNameFooter, inReportFooter}) {
        c.SelectControl(summary);
        QString shown;
        m_steps << [&shown](frmRptCtlConfig& d) { shown = d.cmbSubTotalGroup->currentText(); };
        ASSERT_TRUE(c.tbControlProperties());
        EXPECT_EQ(shown, QStringLiteral("State"));
        EXPECT_EQ(summary->settings().Data, data);
        EXPECT_EQ(summary->shownText(), QStringLiteral("Sum of Balance By State"));
    }
    // With no group left at all (the name footer's total goes with it).
    test::ScriptedMessages messages;
    messages.answer(vbYes);
    c.SelectSection(2);
    c.tbDeleteSection();
    EXPECT_TRUE(inNameFooter->isHidden());
    ASSERT_EQ(def.NumSections(), 5);
    c.SelectControl(inReportFooter);
    ASSERT_TRUE(c.tbControlProperties());
    EXPECT_EQ(inReportFooter->settings().Data, data);
    EXPECT_EQ(inReportFooter->shownText(), QStringLiteral("Sum of Balance By State"));
}

// The report header prints before any row: a chart placed there charts the
// whole report, so it is drawn once the run has given it every value, in its
// place at the top of the first page.
TEST_P(ControlPropertiesTest, AChartInTheReportHeaderShowsTheWholeReportsValues)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    ReportDef& def = *c.document().rpt();
    m_steps << chooseField(0, 0);
    c.tbAddSection();
    // Sections: 0 report header, 2 name header, 3 detail, 4 name footer.
    m_steps << sumOf("Name");
    c.SelectSection(4);
    c.tbAddSummaryControl();
    m_steps << [](frmRptCtlConfig& d) {
        d.cmbGraphField->setCurrentIndex(d.cmbGraphField->findText(QStringLiteral("Sum of Balance By Name")));
    };
    c.SelectSection(0);
    c.tbAddChart();
    ReportControlWidget* chart = c.control(1);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->settings().ContainerIndex, 0);
    m_propertyAnswers << QStringLiteral("Charted");
    ASSERT_TRUE(c.tbSave());

    test::RecordingCharts charts;
    std::vector<ReportPage> pages;
    ASSERT_NO_FATAL_FAILURE(runOverClients(cached(def.id()), charts, pages));
    ASSERT_EQ(charts.drawn->size(), 1) << "drawn once, with every name's total";
    const ChartValues& drawn = charts.drawn->front();
    EXPECT_EQ(drawn.labels, QStringList({"Ann", "Bob", "Cid", "Dan"}));
    ASSERT_EQ(drawn.series.size(), 1u);
    EXPECT_EQ(drawn.series.front().values, QList<double>({1, 2, 4, 8}));
    ASSERT_FALSE(pages.empty());
    const auto placed = std::count_if(pages.front().items.cbegin(), pages.front().items.cend(), [](const PageItem& i) {
        return i.kind == PageItemKind::Chart && i.section == Section::ReportHeader;
    });
    EXPECT_EQ(placed, 1) << "in the report header's place on the first page";
}

// A group header or footer showing its grouping field shows each group's
// value: when the group breaks on another field, that field follows. Their
// other fields, and the old field in the detail or in another group's header
// or footer, stay.
TEST_P(ControlPropertiesTest, AGroupsOwnFieldOfItsOldGroupingFollowsTheNewField)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.AddMap(fieldMap("accts", "Accounts", {{"Type", "Account Type", ft::Text}}));
    ReportDef& def = *c.document().rpt();
    m_steps << chooseField(0, 1) << chooseField(0, 0);
    c.tbAddSection();
    c.tbAddSection();
    ASSERT_EQ(def.NumSections(), 9);
    // Sections: 2 state header, 3 name header, 4 detail, 5 name footer,
    // 6 state footer.
    const struct {
        int section;
        int field;
        const char* shownAfter;
    } fields[] = {
        {3, 0, "[Account Type]"}, // the name header's name: the group's value
        {3, 1, "[State]"},        // another field of the header
        {2, 0, "[Name]"},         // the name in the state's header
        {4, 0, "[Name]"},         // the name on every detail line
        {5, 0, "[Account Type]"}, // the name footer's name: the group's value
        {5, 1, "[State]"},        // another field of the footer
        {6, 0, "[Name]"},         // the name in the state's footer
    };
    for (const auto& f : fields) {
        m_steps << chooseField(0, f.field);
        c.SelectSection(f.section);
        c.tbAddDataControl();
    }
    ASSERT_EQ(c.control(0)->shownText(), QStringLiteral("[Name]"));
    c.SelectSection(3);
    m_steps << chooseField(1, 0);
    ASSERT_TRUE(c.tbSectionField());
    ASSERT_EQ(def.Sections(3).Data, QStringLiteral("accts.Type"));
    for (int i = 0; i < int(std::size(fields)); ++i) {
        EXPECT_EQ(c.control(i)->shownText(), QString::fromLatin1(fields[i].shownAfter)) << "control " << i;
        EXPECT_EQ(c.control(i)->settings().ContainerIndex, fields[i].section) << "control " << i;
    }
    EXPECT_EQ(c.control(0)->settings().Data, QStringLiteral("accts.Type"));
}

// Two groups on one field: a total names its group by the field alone, so
// when the inner group takes another field only the totals and charts
// standing in its own sections follow; the outer group's stay with it.
TEST_P(ControlPropertiesTest, OnlyTheChangedGroupsTotalsAndChartsFollowWhenAnotherGroupHasTheSameField)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.AddMap(fieldMap("accts", "Accounts", {{"Type", "Account Type", ft::Text}}));
    m_steps << chooseField(0, 0) << chooseField(0, 0);
    c.tbAddSection();
    c.tbAddSection();
    ASSERT_EQ(c.document().rpt()->NumSections(), 9);
    for (int section : {5, 6}) {
        m_steps << sumOf("Name");
        c.SelectSection(section);
        c.tbAddSummaryControl();
    }
    // A chart of the inner group's totals beside a further series named by the user.
    c.SelectSection(5);
    ReportControlWidget* chart = c.AddReportControl(ReportControlKind::Chart);
    chart->setData(QStringLiteral("SUM({clients.Balance},{clients.Name})"));
    chart->setDataDesc(QStringLiteral("Graph of Sum of Balance By Name"));
    chart->chartSettings().SeriesLabel = QStringLiteral("Sum of Balance By Name");
    chart->chartSettings().ChartSeries = {{QStringLiteral("SUM({clients.Fee},{clients.Name})"), QStringLiteral("Fees")}};
    m_steps << chooseField(1, 0);
    ASSERT_TRUE(c.tbSectionField());
    const ReportControl& drawn = chart->settings();
    EXPECT_EQ(drawn.Data, QStringLiteral("SUM({clients.Balance},{accts.Type})"));
    EXPECT_EQ(drawn.DataDesc, QStringLiteral("Graph of Sum of Balance By Account Type"));
    EXPECT_EQ(drawn.SeriesLabel, QStringLiteral("Sum of Balance By Account Type"));
    EXPECT_EQ(drawn.ChartSeries, (QList<ReportChartSeries>{{QStringLiteral("SUM({clients.Fee},{accts.Type})"),
                                                             QStringLiteral("Fees")}}));
    EXPECT_EQ(c.control(0)->settings().Data, QStringLiteral("SUM({clients.Balance},{accts.Type})"));
    EXPECT_EQ(c.control(0)->shownText(), QStringLiteral("Sum of Balance By Account Type"));
    EXPECT_EQ(c.control(1)->settings().Data, QStringLiteral("SUM({clients.Balance},{clients.Name})"));
    EXPECT_EQ(c.control(1)->shownText(), QStringLiteral("Sum of Balance By Name"));
}
