#pragma once

#include "BillingTestData.h"
#include "billing/ui/frmBillList.h"
#include "controls/RecordResolver.h"
#include "foundation/ui/FlexGrid.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/ModalDialogs.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace tavrell::test {

/// The billing windows, shown offscreen over a fresh office: user 5 "Ann
/// Adviser" is logged on beside user 6 "Bob Broker", with both rights.
class BillingWindowTest : public BillingTest {
protected:
    void SetUp() override
    {
        BillingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        access.seen = Visibility::owners({5, 6});
        access.names = {{5, QStringLiteral("Ann Adviser")}, {6, QStringLiteral("Bob Broker")}};
        controls::setLookupScopeSource([this] {
            controls::LookupScope scope{{}, access.seen};
            scope.visibleUsers = {{QStringLiteral("Ann Adviser"), 5, 0}, {QStringLiteral("Bob Broker"), 6, 0}};
            return scope;
        });
        db().setCurrentUserId(5);
        messages = std::make_unique<ScriptedMessages>();
    }
    /// Ann and Bob as rows of `users`, for what reads who is a user now.
    void writeUsers()
    {
        for (auto it = access.names.cbegin(); it != access.names.cend(); ++it) {
            db().Execute("DELETE FROM users WHERE id = ?", {it.key()});
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, 0)", {it.key(), it.value()});
        }
    }
    void TearDown() override
    {
        tester.reset();
        list.reset();
        messages.reset();
        controls::setLookupScopeSource(nullptr);
        QLocale::setDefault(m_locale);
        BillingTest::TearDown();
    }

    /// Opens the list as `request` asks, shown, with its model under the tester.
    billing::frmBillList& open(const billing::BillListRequest& request)
    {
        tester.reset();
        list = std::make_unique<billing::frmBillList>(db(), access);
        tester = std::make_unique<QAbstractItemModelTester>(list->lst->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        list->load(request);
        list->show();
        return *list;
    }
    /// The texts of one column of the list, top to bottom.
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < list->lst->topLevelItemCount(); ++i)
            out << list->lst->topLevelItem(i)->text(c);
        return out;
    }
    /// Selects the first row with a cell `text` with a click, as a user does.
    void clickRow(const QString& text)
    {
        for (int i = 0; i < list->lst->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->lst->topLevelItem(i);
            bool found = false;
            for (int c = 0; c < item->columnCount(); ++c)
                found = found || item->text(c) == text;
            if (found) {
                const QRect r = list->lst->visualItemRect(item);
                QTest::mouseClick(list->lst->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    /// Chooses `text` in a combo with the keyboard.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << "no entry " << text.toStdString();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), text);
    }
    /// Whether `act` opened a modal dialog (closed again at once).
    static bool opensADialog(const std::function<void()>& act)
    {
        bool opened = false;
        QTimer guard;
        guard.setInterval(50);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        guard.start();
        act();
        return opened;
    }
    /// Clicks a radio button or check box on its indicator: such a button is
    /// often wider than its text, and a click beside the text misses it.
    static void clickIndicator(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
    }
    /// Replaces the text of a line edit by typing, as a user does.
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    BillingAccess access;
    std::unique_ptr<ScriptedMessages> messages;
    std::unique_ptr<billing::frmBillList> list;
    std::unique_ptr<QAbstractItemModelTester> tester;

private:
    QLocale m_locale = QLocale();
};

/// Every caption of a shown billing grid as the user sees it: its column as
/// wide as the style needs for it, all of it in the grid's view, and the
/// grid not cut by the window around it. Returns how many were checked.
inline int expectCaptionsWhole(const FlexGrid& g)
{
    const QHeaderView* header = g.horizontalHeader();
    int shown = 0;
    for (int c = 0; c < g.Cols(); ++c) {
        if (header->isSectionHidden(c) || g.TextMatrix(0, c).isEmpty())
            continue;
        ++shown;
        const std::string caption = g.TextMatrix(0, c).toStdString();
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption;
        EXPECT_GE(header->sectionViewportPosition(c), 0) << caption;
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), header->viewport()->width()) << caption;
    }
    EXPECT_EQ(g.visibleRegion().boundingRect(), g.rect()) << g.objectName().toStdString();
    return shown;
}

} // namespace tavrell::test
