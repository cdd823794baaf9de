/*
 * Checks the printing of flagged mailings: a window lists one employee's flags, merges letters,
 * envelopes or labels for the selected ones, marks them as printed and adds their instructions to
 * the history. Clicks on its buttons reach a runMerge hook that records the command and can fail
 * or cancel it before handing it to the program's own merge. The tests compare what has to agree
 * afterwards: the commands run, the flags and history stored, and the list shown. A derived
 * fixture calls RecordFlagsPrinted directly to count the round trips and check the rollback.
 */
#include "foundation/RecSet.h"
#include "MergeOffice.h"
#include "foundation/RecSet.h"
#include "RecordingOpener.h"

#include "communication/FlaggedMailings.h"
#include "communication/ui/DocumentMerges.h"
#include "communication/ui/frmPrintFlags.h"
#include "foundation/Session.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::communication;

namespace {

TEST(BuildPrinted, NamesWhatWasPrinted)
{
    // The marks come in a fixed order with a comma only between those present, so a document and a
    // label without an envelope give "Doc, Lbl".
    const std::tuple<bool, bool, bool, const char*> cases[] = {
        {false, false, false, ""}, {true, false, false, "Doc"}, {false, true, false, "Env"},
        {false, false, true, "Lbl"}, {true, false, true, "Doc, Lbl"}, {true, true, true, "Doc, Env, Lbl"},
    };
    for (const auto& [doc, env, label, text] : cases) {
        FlagRow flag;
        flag.printedDoc = doc;
        flag.printedEnv = env;
        flag.printedLabel = label;
        EXPECT_EQ(BuildPrinted(flag), text);
    }
}

TEST(FlagInstructionsText, EachFlagAsNameDocumentAndInstructions)
{
    FlagRow a;
    a.contactName = "Ann";
    a.document = "/d/letter.rtf";
    a.instructions = "Sign it";
    // The line breaks are part of what is compared: one before the name, a blank line before the
    // instructions and another after them.
    EXPECT_EQ(FlagInstructionsText({a}), "\r\nAnn: /d/letter.rtf\r\n\r\nSign it\r\n\r\n");
}

/// The window over Pat's flags, merging through the program's own merge
/// with the shipped templates; `failing` makes every merge do nothing.
class PrintFlagsTest : public test::MergeOffice {
protected:
    void SetUp() override
    {
        MergeOffice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setUrlOpener(&opener);
        merges = std::make_unique<DocumentMerges>(*env, [] { return TemplateFormat::Rtf; }, tempPath("templates"));
        // Takes the proposed template at once, where a dialog would wait for a user.
        merges->chooseTemplate = [](QWidget*, const QString& proposed) { return proposed; };
        // A document flag needs a file that exists, or its print stops with "not found"; the
        // default template serves as one.
        letter = merges->defaultTemplatePath(MergeLayout::Document);
    }
    void TearDown() override
    {
        // The window's hooks call into `merges`, so the window goes first. The opener is withdrawn
        // while it still exists.
        dialog.reset();
        merges.reset();
        setUrlOpener(nullptr);
        MergeOffice::TearDown();
    }
    // Adds a flag with nothing printed yet and returns its id. Without a user it is Pat's, whose
    // flags the window shows when it opens.
    qint32 flag(int contact, const QString& document, const QString& instructions, int user = Pat)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO flags (UserID, ContactID, Document, Instructions, printeddoc, printedenv, printedlabel) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {user, contact, document, instructions, false, false, false}));
    }
    // Opens the window on the flags stored now. The reference is good until the next open() or the
    // tear-down, as `dialog` owns the window.
    frmPrintFlags& open()
    {
        FlagsEnvironment fe{db(), *stamps, env->visibility, {{"Pat", Pat}, {"Sam", Sam}}, Pat, {}, {}, {}, {}};
        fe.runMerge = [this](const QString& command, qint32 id, const QString& path) {
            // Recorded before the outcome is known, so failed and cancelled merges count as well.
            commands << command + u' ' + QString::number(id);
            // The user cancels this merge's "Merging..." progress: it writes nothing.
            cancelled = commands.size() - 1 == cancelAt;
            // An empty path says that the merge wrote nothing; whether it was cancelled or failed
            // is told by mergeCancelled below.
            return failing || cancelled ? QString() : merges->RunWPCommand(command, id, 0, path, QString(), nullptr);
        };
        fe.mergeCancelled = [this] { return cancelled; };
        // A merge for several flags is run with the id -1, which names no contact; its contacts
        // come from the ids stored here.
        fe.setMergeIds = [this](const QList<qint32>& ids, const QStringList& texts, qint32 count) {
            merges->state().SetMergeIds(ids, texts, count);
        };
        fe.printInstructions = [this](const QString& text) { printed << text; };
        dialog = std::make_unique<frmPrintFlags>(std::move(fe));
        dialog->show();
        return *dialog;
    }
    // Replaces the selection; lines count from 0 in the order of the list.
    void select(const QList<int>& lines)
    {
        dialog->lstFlags->clearSelection();
        for (int line : lines)
            dialog->lstFlags->topLevelItem(line)->setSelected(true);
    }
    QString printedOf(int line) const { return dialog->lstFlags->topLevelItem(line)->text(1); }
    /// Nothing was left claimed by the run before: the letters of lines 1
    /// and 2 (contacts 2 and 3) are merged and marked when printed again.
    void expectLinesTwoAndThreeGoOutWhenPrintedAgain(frmPrintFlags& w, qint32 second, qint32 third)
    {
        // Also restarts the count that cancelAt is compared with.
        commands.clear();
        select({1, 2});
        QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
        EXPECT_EQ(commands, (QStringList{"WordContactMerge 2", "WordContactMerge 3"}));
        EXPECT_TRUE(stored(second, "printeddoc"));
        EXPECT_TRUE(stored(third, "printeddoc"));
    }
    // Reads the mark from the table, not from the list, since the two can differ until the list is
    // filled again. The column name becomes part of the statement because a bound value cannot
    // name a column, so pass only fixed names.
    bool stored(qint32 id, const char* column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM flags WHERE id = ?").arg(column), {id}).toBool();
    }
    // Sorted by row id, so the texts stand in the order in which the rows were added.
    QStringList historyTexts(int contact)
    {
        QStringList texts;
        auto rs = db().OpenRecordset("SELECT theText FROM history WHERE client_id = ? ORDER BY id", {contact});
        for (; !rs->eof(); rs->MoveNext())
            texts << rs->Cols("theText").toString();
        return texts;
    }

    test::RecordingOpener opener;
    test::ScriptedMessages messages;
    std::unique_ptr<DocumentMerges> merges;
    std::unique_ptr<frmPrintFlags> dialog;
    QString letter;
    QStringList commands;
    QStringList printed;
    // Read at each merge, so a test may change it while the window is open.
    bool failing = false;
    // The position, counted from 0, of the merge the user cancels; -1 cancels none.
    int cancelAt = -1;
    // Set anew by each merge, so it tells of the last one only.
    bool cancelled = false;
};

TEST_P(PrintFlagsTest, ListsTheEmployeesFlagsAndDropsThoseOfDeletedContacts)
{
    flag(1, letter, "Sign");
    flag(2, {}, "Envelope only");
    // No contact has this id. Filling the list deletes such a flag from the table, whereas the
    // flag of the hidden contact is only left out and stays stored.
    const qint32 orphan = flag(999, {}, "Gone");
    flag(Hidden, {}, "Not for Pat's eyes");
    flag(3, {}, "Sam's", Sam);
    frmPrintFlags& w = open();
    // Of the five flags, one is deleted, one belongs to a hidden contact and one to Sam, which
    // leaves contacts 1 and 2.
    ASSERT_EQ(w.lstFlags->topLevelItemCount(), 2);
    EXPECT_EQ(w.lstFlags->topLevelItem(0)->text(0), "Contact 01");
    EXPECT_EQ(w.lstFlags->topLevelItem(1)->text(3), "Envelope only");
    EXPECT_EQ(w.txtInstructions->toPlainText(), "Sign");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags WHERE id = ?", {orphan}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags WHERE ContactID = ?", {Hidden}).toInt(), 1);
    EXPECT_TRUE(w.cmdPrintEnvelope->isEnabled());

    w.txtEmployee->setCurrentIndex(w.txtEmployee->findText("Sam"));
    ASSERT_EQ(w.lstFlags->topLevelItemCount(), 1);
    db().Execute("DELETE FROM flags WHERE UserID = ?", {Sam});
    // The row was deleted behind the window's back, and the list shows it until it is filled
    // again.
    w.FillMeUp();
    EXPECT_EQ(w.lstFlags->topLevelItemCount(), 0);
    // These four act on flags of the list, so an empty list disables them; cmdPrint stays enabled.
    for (QPushButton* b : {w.cmdDelete, w.cmdPrintDoc, w.cmdPrintEnvelope, w.cmdPrintLabels})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w.cmdPrint->isEnabled());
}

TEST_P(PrintFlagsTest, EnvelopesForThreeFlagsAreOneMergeEachMarkedWithItsInstructions)
{
    const qint32 a = flag(1, letter, "First"), b = flag(2, {}, "Second"), c = flag(3, {}, "Third");
    // This flag's document counts as printed already, so the envelope has to add its mark and keep
    // the old one: "Doc, Env".
    db().Execute("UPDATE flags SET printeddoc = ? WHERE id = ?", {true, a});
    frmPrintFlags& w = open();
    select({0, 1, 2});
    QTest::mouseClick(w.cmdPrintEnvelope, Qt::LeftButton);
    // One command for all three flags, where letters take one command each.
    EXPECT_EQ(commands, QStringList{"WordContactLabelMerge -1"});
    EXPECT_EQ(printedOf(0), "Doc, Env");
    EXPECT_EQ(printedOf(1), "Env");
    for (qint32 id : {a, b, c})
        EXPECT_TRUE(stored(id, "printedenv"));
    EXPECT_FALSE(stored(b, "printedlabel"));
    ASSERT_EQ(historyTexts(1).size(), 1);
    // One merge wrote the three rows, yet each must end with the instructions of its own contact's
    // flag. What stands before them is the merge's own text.
    EXPECT_TRUE(historyTexts(1)[0].endsWith(", Instructions: First")) << historyTexts(1)[0].toStdString();
    EXPECT_TRUE(historyTexts(2)[0].endsWith(", Instructions: Second"));
    EXPECT_TRUE(historyTexts(3)[0].endsWith(", Instructions: Third"));
}

TEST_P(PrintFlagsTest, TwoDocumentFlagsOfOneContactEachGoToTheirOwnRow)
{
    // The two flags share contact and document and differ only in their instructions. Matching
    // history rows to flags by contact alone would mix them up.
    flag(1, letter, "Blue copy");
    flag(1, letter, "Pink copy");
    frmPrintFlags& w = open();
    select({0, 1});
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    EXPECT_EQ(commands, (QStringList{"WordContactMerge 1", "WordContactMerge 1"}));
    const QStringList texts = historyTexts(1);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].endsWith(", Instructions: Blue copy")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].endsWith(", Instructions: Pink copy")) << texts[1].toStdString();
    EXPECT_EQ(printedOf(0), "Doc");
    EXPECT_EQ(printedOf(1), "Doc");
}

TEST_P(PrintFlagsTest, FlagsOfAContactDeletedMeanwhileAreSaidAsDeletedAndLeaveTheList)
{
    const qint32 kept = flag(1, {}, "Stays");
    flag(2, {}, "Gone later");
    flag(3, {}, "Gone");
    int templatesAsked = 0;
    // Counts how often the template is asked for, which shows whether the check for deleted
    // contacts came before it.
    merges->chooseTemplate = [&templatesAsked](QWidget*, const QString& proposed) {
        ++templatesAsked;
        return proposed;
    };
    frmPrintFlags& w = open();
    ASSERT_EQ(w.lstFlags->topLevelItemCount(), 3);

    // Nobody of the selection is left: said as deleted, not as hidden, and
    // before the template is asked for, which could only lead to that.
    db().Execute("DELETE FROM clients WHERE id = ?", {3});
    select({2});
    QTest::mouseClick(w.cmdPrintLabels, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().contains(DeletedRecordsText())) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(messages.texts().filter("you may see").size(), 0);
    EXPECT_EQ(templatesAsked, 0) << "the template was asked for first";
    EXPECT_TRUE(commands.isEmpty()) << commands.join(" | ").toStdString();
    EXPECT_EQ(historyRows(), 0);
    // The print that found nobody also takes the flag of contact 3 off the list.
    ASSERT_EQ(w.lstFlags->topLevelItemCount(), 2);
    EXPECT_EQ(w.lstFlags->topLevelItem(1)->text(3), "Gone later");

    // One of two left: the merge goes to it, the other flag leaves the list.
    db().Execute("DELETE FROM clients WHERE id = ?", {2});
    messages.clear();
    select({0, 1});
    QTest::mouseClick(w.cmdPrintEnvelope, Qt::LeftButton);
    EXPECT_EQ(messages.texts().filter("deleted meanwhile").size(), 0);
    // Asked once in the whole test, for the merge that still had a contact to go to.
    EXPECT_EQ(templatesAsked, 1);
    EXPECT_TRUE(stored(kept, "printedenv"));
    ASSERT_EQ(w.lstFlags->topLevelItemCount(), 1);
    EXPECT_EQ(w.lstFlags->topLevelItem(0)->text(3), "Stays");
    EXPECT_EQ(printedOf(0), "Env");
}

TEST_P(PrintFlagsTest, AFailedMergeLeavesTheFlagsUnmarked)
{
    const qint32 a = flag(1, letter, "First"), b = flag(2, {}, "Second");
    failing = true;
    frmPrintFlags& w = open();
    select({0, 1});
    QTest::mouseClick(w.cmdPrintEnvelope, Qt::LeftButton);
    QTest::mouseClick(w.cmdPrintLabels, Qt::LeftButton);
    select({0});
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    // Envelopes, labels and letter were each tried once, so the missing marks come from the
    // failure and not from merges that never started.
    EXPECT_EQ(commands.size(), 3);
    for (qint32 id : {a, b})
        for (const char* column : {"printeddoc", "printedenv", "printedlabel"})
            EXPECT_FALSE(stored(id, column)) << column;
    EXPECT_EQ(printedOf(0), "");
    EXPECT_EQ(historyRows(), 0);
}

TEST_P(PrintFlagsTest, ARefusedMarkGivesBackItsFlagAndTheFlagsNotYetMerged)
{
    const qint32 first = flag(1, letter, "Refuse me"), second = flag(2, letter, "Second"), third = flag(3, letter, "Third");
    // Refuses the write that would add the first flag's instructions to the history, so its merge
    // goes through and the marking after it fails.
    test::refuseWrites(db(), "history", "NEW.theText LIKE '%Refuse me%'");
    frmPrintFlags& w = open();
    select({0, 1, 2});
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    // The first letter was merged, its mark refused, said; the others never ran.
    EXPECT_EQ(commands, QStringList{"WordContactMerge 1"});
    EXPECT_EQ(messages.texts().filter("write refused by the test").size(), 1) << messages.texts().join(" | ").toStdString();
    // The second and third flags were selected but never merged. A mark left on them would keep
    // their letters from going out later.
    for (qint32 id : {first, second, third})
        EXPECT_FALSE(stored(id, "printeddoc")) << id;
    // Fills the list from the table, so that it shows what is stored and not what the run left on
    // the screen.
    w.FillMeUp();
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(printedOf(line), "") << line;

    // Nothing is left claimed: the same print goes through once the server takes it.
    db().Execute(db().engine() == Engine::SQLite ? "DROP TRIGGER refuse_history_UPDATE" : "DROP TRIGGER refuse_history ON history");
    // A trigger in SQLite answers to one kind of write, so the refusal consists of two there and
    // both must go.
    if (db().engine() == Engine::SQLite) {
        db().Execute("DROP TRIGGER refuse_history_INSERT");
    }
    expectLinesTwoAndThreeGoOutWhenPrintedAgain(w, second, third);
}

TEST_P(PrintFlagsTest, CancellingOneLetterStopsTheRunAndTheLettersNotMergedKeepTheirFlags)
{
    const qint32 first = flag(1, letter, "First"), second = flag(2, letter, "Second"), third = flag(3, letter, "Third");
    // Counted from 0: the second of the three letters.
    cancelAt = 1;
    frmPrintFlags& w = open();
    select({0, 1, 2});
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    // The first letter was printed, the second cancelled, the third never merged.
    EXPECT_EQ(commands, (QStringList{"WordContactMerge 1", "WordContactMerge 2"}));
    EXPECT_EQ(messages.texts().filter("cancelled").join(" | "),
              "The merge was cancelled: 1 of the 3 letters were printed.  The others keep their flags.")
        << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(stored(first, "printeddoc"));
    EXPECT_FALSE(stored(second, "printeddoc"));
    EXPECT_FALSE(stored(third, "printeddoc"));
    // The letters that did not go out must leave no history row either, or the contact would seem
    // to have been written to.
    EXPECT_EQ(historyTexts(2), QStringList());
    EXPECT_EQ(historyTexts(3), QStringList());
    w.FillMeUp();
    EXPECT_EQ(printedOf(0), "Doc");
    EXPECT_EQ(printedOf(1), "");
    EXPECT_EQ(printedOf(2), "");

    // Nothing is left claimed: the rest go out when printed again.
    cancelAt = -1;
    expectLinesTwoAndThreeGoOutWhenPrintedAgain(w, second, third);
}

TEST_P(PrintFlagsTest, FlagsAnotherWorkstationPrintedMeanwhileAreNotSentAgain)
{
    const qint32 a = flag(1, letter, "First"), b = flag(2, {}, "Second"), c = flag(3, {}, "Third");
    frmPrintFlags& w = open();
    // Both workstations list the three flags; the other one prints the
    // second's envelope first, then every label.
    db().Execute("UPDATE flags SET printedenv = ? WHERE id = ?", {true, b});
    // The list was filled before the other workstation's mark, so the second flag still looks
    // unprinted here and is selected with the others.
    select({0, 1, 2});
    QTest::mouseClick(w.cmdPrintEnvelope, Qt::LeftButton);
    EXPECT_EQ(commands, QStringList{"WordContactLabelMerge -1"});
    // Rows for contacts 1 and 3 only: the second flag was dropped from the merge, because its
    // stored mark is looked at and not the one in the list.
    EXPECT_EQ(historyRows(), 2);
    EXPECT_TRUE(historyTexts(2).isEmpty());
    EXPECT_TRUE(historyTexts(3).value(0).endsWith(", Instructions: Third"));
    // The list also takes over the mark that was set at the other workstation.
    for (int line : {0, 1, 2})
        EXPECT_EQ(printedOf(line), "Env") << line;
    // Only the merge's own word that it saved the envelopes.
    EXPECT_EQ(messages.texts().filter("another workstation").size(), 0);
    messages.clear();

    db().Execute("UPDATE flags SET printedlabel = ? WHERE id IN (?, ?, ?)", {true, a, b, c});
    select({0, 1, 2});
    QTest::mouseClick(w.cmdPrintLabels, Qt::LeftButton);
    // Still the envelope merge alone: with all three labels printed elsewhere, no merge is
    // started.
    EXPECT_EQ(commands.size(), 1);
    EXPECT_EQ(historyRows(), 2);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "The selected flags have been printed or deleted at another workstation meanwhile: "
                                   "nothing was printed.");
    // This window printed no label, so "Lbl" shows that the list was brought up to date even
    // though nothing was merged.
    EXPECT_EQ(printedOf(0), "Env, Lbl");

    // A document flag the other workstation finished and deleted.
    db().Execute("DELETE FROM flags WHERE id = ?", {a});
    select({0});
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    EXPECT_EQ(commands.size(), 1);
    // A second message, after the one about the labels; the deleted flag is not passed over in
    // silence.
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(w.lstFlags->topLevelItemCount(), 2);
}

TEST_P(PrintFlagsTest, AMissingDocumentStopsTheDocumentPrintBeforeAnything)
{
    flag(1, letter, "Fine");
    // Comes after a flag whose document exists. That one must not go out either, so the files of
    // the whole selection have to be checked before the first merge.
    const qint32 missing = flag(2, tempPath("gone.rtf"), "Lost");
    frmPrintFlags& w = open();
    select({0, 1});
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "File " + tempPath("gone.rtf") + " not found.");
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_FALSE(stored(missing, "printeddoc"));
}

TEST_P(PrintFlagsTest, WithoutASelectionNothingIsMergedAndDeleteEmptiesTheList)
{
    const qint32 only = flag(1, letter, "Only");
    frmPrintFlags& w = open();
    // No selection means no flags: the clicks must not fall back on the whole list.
    select({});
    QTest::mouseClick(w.cmdPrintEnvelope, Qt::LeftButton);
    QTest::mouseClick(w.cmdPrintLabels, Qt::LeftButton);
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_FALSE(stored(only, "printedenv"));

    select({0});
    // Hands the instructions to the printInstructions hook as text and runs no merge.
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains("Contact 01: " + letter));
    QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(w.lstFlags->topLevelItemCount(), 0);
    // With its flag deleted, the field must not go on showing the old instructions.
    EXPECT_TRUE(w.txtInstructions->toPlainText().isEmpty());
    EXPECT_FALSE(w.cmdDelete->isEnabled());
    EXPECT_FALSE(w.cmdPrintEnvelope->isEnabled());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags").toInt(), 0);
}

/// What the cells of one column of a list are drawn with: their text as the
/// column cuts it to its width.
class ColumnTextRecorder : public QProxyStyle {
public:
    explicit ColumnTextRecorder(int column) : m_column(column) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // Cuts the text with the font, elide mode and width that the cell is drawn with, so the
        // result follows the column's own settings. Other columns and other elements are only
        // passed on.
        if (const auto* cell = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            element == CE_ItemViewItem && cell && cell->index.column() == m_column)
            shown << cell->fontMetrics.elidedText(cell->text, cell->textElideMode, cell->rect.width());
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl is const and still has to add to it.
    mutable QStringList shown;

private:
    int m_column;
};

/// The texts of the cells of `column` as the list draws them now.
QStringList shownTexts(QTreeWidget& list, int column)
{
    ColumnTextRecorder recorder(column);
    list.setStyle(&recorder);
    // Paints at once, without waiting for the event loop, and so calls drawControl for the cells
    // in view.
    list.viewport()->grab();
    // A widget does not own its style, so the list must let go of the recorder before this
    // function destroys it.
    list.setStyle(nullptr);
    return recorder.shown;
}

TEST_P(PrintFlagsTest, ALongDocumentPathKeepsItsFileNameInSightAndShowsWhollyAsATip)
{
    const QString path = QStringLiteral("/srv/office/clients/correspondence/2026/annual reviews/letters/"
                                        "covering-letter-final.rtf");
    flag(1, path, "Send with the review pack");
    flag(2, {}, "Envelope only");
    frmPrintFlags& w = open();
    constexpr int document = 2;
    // Far too narrow for the path, so that it has to be cut.
    w.lstFlags->setColumnWidth(document, 160);
    const QStringList shown = shownTexts(*w.lstFlags, document);
    ASSERT_FALSE(shown.isEmpty());
    const QString cut = shown.first();
    EXPECT_NE(cut, path);
    // Start and end must both survive, so the cut has to fall in the middle; cutting at the end
    // would lose the file name.
    EXPECT_TRUE(cut.startsWith("/srv")) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith("final.rtf")) << cut.toStdString();

    // The tip shown over the document cell of a line, or an empty text when there is none. It
    // sends the event itself instead of resting the mouse. The point lies 20 pixels into the
    // column at half the height of the line, in viewport coordinates.
    const auto tipOver = [&w](int line) {
        QToolTip::hideText();
        const QRect cell = w.lstFlags->visualItemRect(w.lstFlags->topLevelItem(line));
        const QPoint at(w.lstFlags->header()->sectionViewportPosition(document) + 20, cell.center().y());
        QHelpEvent tip(QEvent::ToolTip, at, w.lstFlags->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w.lstFlags->viewport(), &tip);
        return tip.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOver(0), path);
    // A flag without a document has nothing to show, so no tip may appear.
    EXPECT_EQ(tipOver(1), QString());
    QToolTip::hideText();
}

// As the dialog opens, a path of a usual length shows whole and a long one
// keeps its file name; the header's first widths showed "/tmp/n...e.docx".
TEST_P(PrintFlagsTest, TheDocumentColumnOpensWideEnoughForItsPaths)
{
    const QString usual = QStringLiteral("/home/ann/Letters/welcome.docx");
    const QString deep = QStringLiteral("/srv/office/clients/correspondence/2026/annual reviews/letters/"
                                        "covering-letter-final.rtf");
    flag(1, usual, "Sign");
    flag(2, deep, "Send with the review pack");
    frmPrintFlags& w = open();
    // The widths are judged as the window opens with them, so it must be on the screen first; the
    // test sets none itself.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    constexpr int document = 2;
    const QStringList shown = shownTexts(*w.lstFlags, document);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], usual);
    EXPECT_TRUE(shown[1].startsWith("/srv")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].endsWith("final.rtf")) << shown[1].toStdString();
    // Column 3 holds the instructions. Its left edge must lie within the first three quarters: in
    // a viewport 800 wide it has to start before 600, however long the paths are.
    EXPECT_GT(w.lstFlags->header()->sectionViewportPosition(3), 0);
    EXPECT_LT(w.lstFlags->header()->sectionViewportPosition(3), w.lstFlags->viewport()->width() * 3 / 4)
        << "the instructions keep their room";
}

// The "Printed" column opened as wide as the marks of the fill: the marks a
// print added showed cut, "Doc, ..." where the flag read "Doc, Env".
TEST_P(PrintFlagsTest, ThePrintedColumnShowsTheMarksAPrintAddedWhole)
{
    flag(1, letter, "Sign");
    frmPrintFlags& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Selected once for three prints, so the selection has to outlast the update of the list after
    // each of them.
    select({0});
    QTest::mouseClick(w.cmdPrintEnvelope, Qt::LeftButton);
    QTest::mouseClick(w.cmdPrintLabels, Qt::LeftButton);
    QTest::mouseClick(w.cmdPrintDoc, Qt::LeftButton);
    // Checks the full text first; the line after the next then shows that the column draws it
    // uncut.
    ASSERT_EQ(printedOf(0), "Doc, Env, Lbl");
    constexpr int printedColumn = 1;
    EXPECT_EQ(shownTexts(*w.lstFlags, printedColumn), QStringList{"Doc, Env, Lbl"});
}

TAVRELL_BOTH_ENGINES(PrintFlagsTest);

// "Flagged Mailings for" offered the office's workgroups and equipment,
// whose flagged mailings are always none: a flag names an employee.
TEST(FlagEmployees, AreTheEmployeesTheSessionSeesWithoutWorkgroupsOrEquipment)
{
    const QList<VisibleUser> users{{QStringLiteral("Pat"), 7, int(UserKind::Employee)},
                                   {QStringLiteral("Advisory Team"), 20, int(UserKind::Workgroup)},
                                   {QStringLiteral("Conference Room"), 21, int(UserKind::Equipment)},
                                   {QStringLiteral("Sam"), 9, int(UserKind::Employee)},
                                   {QStringLiteral("North Branch"), 22, int(UserKind::Branch)}};
    // The employees keep the order in which they were given, and the branch is left out as well.
    EXPECT_EQ(FlagEmployees(users), (QList<std::pair<QString, int>>{{QStringLiteral("Pat"), 7}, {QStringLiteral("Sam"), 9}}));
}


/// The marks after a label merge of every contact: two flags each, one
/// history row each, as the merge wrote them.
class FlagMarksTest : public PrintFlagsTest {
protected:
    // What RecordFlagsPrinted is given: the flags of one merge and the ids of the history rows
    // that merge wrote.
    struct Printed {
        QList<FlagRow> flags;
        QList<int> rows;
    };
    // Stores two flags and one row for each of the twelve contacts, 24 flags and 12 rows in all,
    // with the rows in contact order. The given instructions go to the very last flag only, the
    // second of contact 12; the others read "Copy 0" or "Copy 1".
    Printed labels(const QString& instructions = QStringLiteral("Hand it over"))
    {
        Printed p;
        for (int contact = 1; contact <= Visible; ++contact)
            for (int copy = 0; copy < 2; ++copy) {
                FlagRow f;
                f.contactId = contact;
                f.instructions = contact == Visible && copy == 1 ? instructions : QStringLiteral("Copy %1").arg(copy);
                f.id = flag(contact, {}, f.instructions);
                p.flags << f;
            }
        for (int contact = 1; contact <= Visible; ++contact)
            p.rows << int(db().insertReturningKey("INSERT INTO history (client_id, Type, theText) VALUES (?, 1, ?)",
                                                  {contact, QStringLiteral("Label")}));
        return p;
    }
    int marked() { return db().scalar("SELECT COUNT(*) FROM flags WHERE printedlabel = ?", {true}).toInt(); }
};

TEST_P(FlagMarksTest, EveryFlagsMarkAndRowWaitForTheServerABoundedNumberOfTimes)
{
    // Quotes, commas, braces and backslashes: what an array of texts
    // must carry through unchanged.
    const QString instructions = QStringLiteral("Say \"hi\", {then} \\ NULL; na\u00efve");
    const Printed p = labels(instructions);
    // Taken after the flags and rows were stored, so that only the marking is counted.
    const qint64 trips = db().roundTrips();
    const QList<FlagRow> out = RecordFlagsPrinted(db(), *stamps, p.flags, FlagPrint::Label, p.rows);
    // The rows' read and the commit, not a wait per flag or per row.
    if (db().engine() == Engine::PostgreSQL) {
        // A wait for each row would take at least 12 trips and one for each flag 24, so a limit of
        // 8 rules out both.
        EXPECT_LE(db().roundTrips() - trips, 8);
    }
    EXPECT_EQ(marked(), p.flags.size());
    // The flags returned must carry the new mark too, not only those in the table.
    EXPECT_TRUE(std::all_of(out.cbegin(), out.cend(), [](const FlagRow& f) { return f.printedLabel; }));
    // The contact has two flags but one row, so the row takes the instructions of both, in the
    // order of the flags.
    EXPECT_EQ(historyTexts(1), QStringList{"Label, Instructions: Copy 0, Instructions: Copy 1"});
    EXPECT_EQ(historyTexts(Visible), QStringList{"Label, Instructions: Copy 0, Instructions: " + instructions});
}

TEST_P(FlagMarksTest, ARowTheServerRefusesLeavesEveryFlagUnmarked)
{
    // The last contact's row is the last write: it fails after every mark
    // before it was sent.
    const Printed p = labels(QStringLiteral("refuse me"));
    test::refuseWrites(db(), "history", "NEW.theText LIKE '%refuse%'");
    EXPECT_THROW(RecordFlagsPrinted(db(), *stamps, p.flags, FlagPrint::Label, p.rows), DbError);
    // The failed save must have closed its transaction, or the queries below would still run
    // inside it.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(marked(), 0) << "no mark of the failed save was stored";
    // The first contact's row, which the server did not refuse, must have lost its added
    // instructions as well.
    EXPECT_EQ(historyTexts(1), QStringList{"Label"});
}

// Parameters belong to one fixture by name, so the derived fixture needs a line of its own. The
// tests of PrintFlagsTest are not run again by it.
TAVRELL_BOTH_ENGINES(FlagMarksTest);


} // namespace
