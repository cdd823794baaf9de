#include "DocumentText.h"
#include "MergeOffice.h"
#include "RecordingOpener.h"

#include "communication/DefaultTemplates.h"
#include "communication/MergeCatalogue.h"
#include "communication/ui/DocumentMerges.h"
#include "communication/ui/frmMergeFields.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DocumentOpener.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::communication;

namespace {

/// The word-processor commands as the views run them, with the template
/// choice answered by the test and the desktop's opener recording.
class DocumentMergesTest : public test::MergeOffice {
protected:
    void SetUp() override
    {
        MergeOffice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setUrlOpener(&opener);
        merges = std::make_unique<DocumentMerges>(*env, [this] { return templateFormatOfOption(wordProcessor); },
                                                  tempPath("templates"));
        merges->chooseTemplate = [this](QWidget*, const QString& proposed) {
            proposals << QFileInfo(proposed).fileName();
            return chosen.isNull() ? proposed : chosen;
        };
        merges->correspondenceChanged = [this] { ++refreshes; };
    }
    void TearDown() override
    {
        merges.reset();
        setUrlOpener(nullptr);
        MergeOffice::TearDown();
    }
    QString run(const QString& command, qint32 id, int kind = 0, const QString& path = {}, const QString& status = {})
    {
        return merges->RunWPCommand(command, id, kind, path, status, nullptr);
    }
    /// A template file of the test's folder holding `content`.
    QString templateFile(const QString& name, const QByteArray& content)
    {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.write(content);
        return path;
    }
    QString openedText()
    {
        if (opener.urls.isEmpty())
            return {};
        QFile f(opener.urls.last().toLocalFile());
        TemplateFormat format;
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray content = f.readAll();
        return formatOfFile(f.fileName(), content, format) ? test::visibleText(format, content) : QString();
    }

    test::RecordingOpener opener;
    std::unique_ptr<DocumentMerges> merges;
    int wordProcessor = 1;
    QString chosen;  ///< null: the proposed template
    QStringList proposals;
    int refreshes = 0;
};
TAVRELL_BOTH_ENGINES(DocumentMergesTest);

TEST_P(DocumentMergesTest, EachCommandMergesItsLayoutAndOpensTheDocument)
{
    const struct {
        const char* command;
        const char* proposed;
    } cases[] = {{"WordContactMerge", "Letter.docx"},
                 {"WordContactEnvelopeMerge", "Labels.docx"},
                 {"WordContactLabelMerge", "Envelope.docx"}};
    int rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString ids = run(c.command, 4);
        ++rows;
        ASSERT_EQ(historyRows(), rows);
        EXPECT_EQ(ids, db().scalar("SELECT MAX(id) FROM history").toString()) << "the history row's id";
        EXPECT_EQ(proposals.last(), c.proposed);
        ASSERT_EQ(opener.urls.size(), rows);
        EXPECT_TRUE(opener.urls.last().isLocalFile());
        EXPECT_EQ(QFileInfo(opener.urls.last().toLocalFile()).path(), env->folder.path());
        EXPECT_TRUE(openedText().contains("Contact 04")) << openedText().toStdString();
    }
    EXPECT_EQ(refreshes, 3);
    // The stored merge ids, and another template set.
    wordProcessor = 2;
    merges->state().SetMergeIds({6, Hidden, 2}, {}, 3);
    EXPECT_EQ(run("WordContactMerge", -1).split(u',').size(), 2);
    EXPECT_EQ(proposals.last(), "Letter.odt");
    EXPECT_TRUE(openedText().contains("Contact 02")) ;
    EXPECT_FALSE(openedText().contains("Contact Hidden"));
}

TEST_P(DocumentMergesTest, AListMergeTakesItsStatusesAndAnswersItsDocument)
{
    const qint32 list = addList("Mailing");
    addMembers(list, {1, 2, 3, 9, Hidden});
    const QString merged = run("WordListLabelMerge", list, 0, {}, "1,3");
    ASSERT_FALSE(opener.urls.isEmpty());
    EXPECT_EQ(merged, opener.urls.last().toLocalFile()) << "the document opened";
    const QString text = openedText();
    EXPECT_TRUE(text.contains("Contact 01") && text.contains("Contact 03") && text.contains("Contact 09")) << text.toStdString();
    EXPECT_FALSE(text.contains("Contact 02"));
    EXPECT_EQ(historyRows(), 3);
    test::ScriptedMessages messages;
    EXPECT_EQ(run("WordListDocMerge", list, 0, {}, "1;3"), "");
    EXPECT_EQ(messages.texts().size(), 1) << "statuses that are none are said";
}

// A list whose members were deleted meanwhile, or that holds none of the
// chosen statuses, merges nothing and says that the list holds nobody, not
// that its records are not the user's to see; it says so first, asking for
// no template to merge nobody into.
TEST_P(DocumentMergesTest, AListWhoseMembersWereDeletedSaysItHoldsNobodyToMerge)
{
    const qint32 list = addList("Vendors");
    addMembers(list, {1, 2});
    // As a contact's deletion leaves it: gone, and its memberships with it.
    db().Execute(QStringLiteral("DELETE FROM clients WHERE id IN (1, 2)"));
    db().Execute(QStringLiteral("DELETE FROM listmmbr WHERE LstMemID IN (1, 2)"));
    const qint32 others = addList("Prospects");
    addMembers(others, {3});   // of status 3, none of those chosen
    for (const auto& [id, statuses] : {std::pair{list, "1,2"}, std::pair{others, "1,2"}}) {
        for (const char* command : {"WordListDocMerge", "WordListLabelMerge", "WordListEnvelopeMerge"}) {
            SCOPED_TRACE(command);
            test::ScriptedMessages messages;
            proposals.clear();
            EXPECT_EQ(run(command, id, 0, {}, statuses), "");
            EXPECT_EQ(messages.texts(),
                      QStringList{"The selected list either has no members or has no members for the active filters."});
            EXPECT_TRUE(proposals.isEmpty()) << "no template is asked for";
        }
    }
    EXPECT_EQ(historyRows(), 0);
    EXPECT_TRUE(opener.urls.isEmpty());
}

// A product list's merge asked for a template and then said the user had no
// right to merge these records: the user looked for a right that is none.
TEST_P(DocumentMergesTest, AProductListIsSaidToBeNoMergeBeforeATemplateIsAskedFor)
{
    const qint32 product = qint32(db().insertReturningKey("INSERT INTO products (symbol, secname) VALUES (?, ?)", {"AAA", "A"}));
    const qint32 list = addList("Products", int(RecordKind::Product));
    addMembers(list, {product});
    for (const char* command : {"WordListDocMerge", "WordListLabelMerge", "WordListEnvelopeMerge"}) {
        SCOPED_TRACE(command);
        test::ScriptedMessages messages;
        proposals.clear();
        EXPECT_EQ(run(command, list, int(RecordKind::Product)), "");
        EXPECT_EQ(messages.texts(), QStringList{"Records of this kind cannot be merged."});
        EXPECT_TRUE(proposals.isEmpty()) << "no template is asked for";
    }
    EXPECT_TRUE(folderFiles().isEmpty());
}

// The lists view turns the wait cursor on around a merge: the user chose the
// list's template under it, as if the program were still busy.
TEST_P(DocumentMergesTest, TheTemplateIsChosenWithoutTheWaitCursor)
{
    const qint32 list = addList("Mailing");
    addMembers(list, {1, 2});
    test::ScriptedMessages messages;
    QList<bool> busyWhileChoosing;
    merges->chooseTemplate = [&](QWidget*, const QString&) {
        busyWhileChoosing << messages.busy();
        return QString();
    };
    for (const char* command : {"WordListDocMerge", "WordContactLabelMerge"}) {
        HourglassOn();
        run(command, QString::fromLatin1(command).startsWith("WordList") ? list : 4);
    }
    EXPECT_EQ(busyWhileChoosing, (QList<bool>{false, false}));
}

TEST_P(DocumentMergesTest, CancellingTheChoiceOrAnUnknownCommandWritesNothing)
{
    chosen = QStringLiteral("");
    EXPECT_EQ(run("WordContactMerge", 4), "");
    chosen = QString();
    EXPECT_EQ(run("wordcontactmerge", 4), "") << "commands compare exactly";
    EXPECT_EQ(run("WordOLLogon", 4), "");
    EXPECT_EQ(historyRows(), 0);
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_P(DocumentMergesTest, AnUnknownFieldIsSaidOnceAndLeftInTheDocument)
{
    const QString path = templateFile(
        "odd.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard \\'abShoe size\\'bb \\'abShoe size\\'bb \\'abName\\'bb\\par}");
    test::ScriptedMessages messages;
    run("WordContactMerge", 5, 0, path);
    ASSERT_EQ(messages.texts().size(), 2) << "then where the document is";
    EXPECT_TRUE(messages.texts()[0].endsWith("as written: Shoe size.")) << messages.texts()[0].toStdString();
    EXPECT_TRUE(openedText().contains(QStringLiteral("\u00abShoe size\u00bb \u00abShoe size\u00bb Contact 05")));
    EXPECT_TRUE(proposals.isEmpty()) << "a given path is not asked for";
}

// An account's field pasted from "Merge Fields" into a contact's letter was
// said to be "not in the field catalogue", where the window had just shown
// it: the user looked for a typing error.
TEST_P(DocumentMergesTest, AFieldOfAnotherKindOfRecordIsSaidSoAndLeftInTheDocument)
{
    const QString path = templateFile("mixed.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard \\'abAccount Number\\'bb "
                                                   "\\'abShoe size\\'bb \\'abName\\'bb\\par}");
    test::ScriptedMessages messages;
    run("WordContactMerge", 5, 0, path);
    ASSERT_EQ(messages.texts().size(), 2) << "then where the document is";
    EXPECT_EQ(messages.texts()[0],
              "The template names fields that are not in the field catalogue; they were left as written: Shoe size."
              "\r\rThe template names fields of other records than those merged, which this merge does not fill; they "
              "were left as written: Account Number.");
    EXPECT_TRUE(openedText().contains(QStringLiteral("\u00abAccount Number\u00bb \u00abShoe size\u00bb Contact 05")));
}

// With twenty templates the user could not tell which one failed.
TEST_P(DocumentMergesTest, ATemplateThatCannotBeUsedIsNamed)
{
    chosen = templateFile("Broken Letter.docx", "not a package");
    test::ScriptedMessages messages;
    EXPECT_EQ(run("WordContactMerge", 5), "");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("The template Broken Letter.docx is no document package"))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(historyRows(), 0);
    EXPECT_TRUE(opener.urls.isEmpty());
}

// A template's name may fill the 255 bytes a file name holds (120 Cyrillic
// letters take 240): the merged document's stamp made its name too long, and
// the merge ended in "could not be written" with nothing merged.
TEST_P(DocumentMergesTest, ATemplateWithALongNameInCyrillicStillMerges)
{
    QString stem;
    for (int i = 0; i < 120; ++i)
        stem += QChar(0x0430 + i % 32);
    const QString path = templateFile(stem + ".rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard \\'abName\\'bb\\par}");
    test::ScriptedMessages messages;
    run("WordContactMerge", 5, 0, path);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("The merged document of 1 record(s) is saved as:"))
        << messages.texts()[0].toStdString();
    ASSERT_EQ(opener.urls.size(), 1);
    const QString merged = QFileInfo(opener.urls.last().toLocalFile()).fileName();
    EXPECT_TRUE(merged.startsWith(stem.left(60))) << merged.toStdString();
    EXPECT_TRUE(merged.endsWith(".rtf"));
    EXPECT_LE(QFile::encodeName(merged).size(), 255);
    EXPECT_TRUE(openedText().contains("Contact 05"));
    EXPECT_EQ(historyRows(), 1);
}

// The shipped template cannot be placed (its folder read-only, or, as here,
// not a folder): the reason is said and the user still chooses a template of
// their own; the merge ended at the reason, the choice never offered.
TEST_P(DocumentMergesTest, AShippedTemplateThatCannotBePlacedStillLetsTheUserChoose)
{
    QFile blocker(tempPath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DocumentMerges blocked(*env, [] { return TemplateFormat::Rtf; }, tempPath("not-a-folder/Templates"));
    const QString own = templateFile("own.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard \\'abName\\'bb\\par}");
    QStringList offered;
    blocked.chooseTemplate = [&](QWidget*, const QString& proposed) {
        offered << QFileInfo(proposed).fileName();
        return own;
    };
    test::ScriptedMessages messages;
    blocked.RunWPCommand("WordContactMerge", 5, 0, {}, {}, nullptr);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[0].contains("could not be made")) << messages.texts()[0].toStdString();
    EXPECT_EQ(offered, QStringList{"Letter.rtf"});
    EXPECT_TRUE(messages.texts()[1].startsWith("The merged document of 1 record(s)")) << messages.texts()[1].toStdString();
    EXPECT_TRUE(openedText().contains("Contact 05"));
    EXPECT_EQ(historyRows(), 1);
}

// Amounts merge to the cent as the account view shows them, not in the
// ten-thousandths they are stored in.
TEST_P(DocumentMergesTest, AnAccountsAmountsMergeAsTheyAre)
{
    db().Execute("INSERT INTO files (id, intype, ownerid, accnum, market_val, cashbal) VALUES (101, 2, 5, 'A-1', ?, ?)",
                 {QVariant::fromValue(Currency::parse("218731.55").value()),
                  QVariant::fromValue(Currency::parse("-25259.2").value())});
    db().Execute("INSERT INTO acctudf (id) VALUES (101)");
    const QString path = templateFile("amounts.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard \\'abfiles.accnum\\'bb: "
                                                     "\\'abfiles.market_val\\'bb / \\'abfiles.cashbal\\'bb\\par}");
    test::ScriptedMessages messages;
    EXPECT_FALSE(run("WordContactMerge", 101, int(RecordKind::Account), path).isEmpty());
    EXPECT_TRUE(openedText().contains(QStringLiteral("A-1: 218,731.55 / -25,259.20"))) << openedText().toStdString();
    // The same account as a member of an account list.
    const qint32 list = addList("Accounts", int(RecordKind::Account));
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, 101, 1)", {list});
    chosen = path;
    EXPECT_FALSE(run("WordListDocMerge", list, int(RecordKind::Account), {}, "1").isEmpty());
    EXPECT_TRUE(openedText().contains(QStringLiteral("A-1: 218,731.55 / -25,259.20"))) << openedText().toStdString();
}

TEST_P(DocumentMergesTest, ANewDocumentIsAnOwnLetterOpened)
{
    run("NewWordDocument", 0);
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_TRUE(opener.urls[0].toLocalFile().endsWith(".docx"));
    EXPECT_TRUE(openedText().contains(QStringLiteral("\u00abName\u00bb")));
    EXPECT_EQ(historyRows(), 0);

    // With a documents folder, the new document goes there, where the user finds it.
    const QString documents = tempPath("Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    merges->documentsFolder = [&] { return documents; };
    run("NewWordDocument", 0);
    ASSERT_EQ(opener.urls.size(), 2);
    EXPECT_EQ(QFileInfo(opener.urls[1].toLocalFile()).path(), documents);
}

// The merged document lies in the program's own folder: the user is told
// where, and the document opens only when the user wants it and a program
// of the desktop can open it; otherwise the message says why and where.
TEST_P(DocumentMergesTest, AfterAMergeTheUserIsToldWhereTheDocumentIsAndChoosesToOpenIt)
{
    test::ScriptedMessages messages;
    messages.answer(vbNo);
    run("WordContactMerge", 4);
    ASSERT_EQ(messages.texts().size(), 1);
    const QStringList files = folderFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QDir::toNativeSeparators(QDir(env->folder.path()).filePath(files[0]))))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].endsWith("Do you want to open it now?"));
    EXPECT_TRUE(opener.urls.isEmpty()) << "No opens nothing";
    EXPECT_EQ(historyRows(), 1) << "the letter is logged all the same";

    messages.clear();
    messages.answer(vbYes);
    run("WordContactMerge", 4);
    EXPECT_EQ(opener.urls.size(), 1) << "Yes opens it";

    messages.clear();
    opener.hasProgram = false;
    messages.answer(vbYes);
    run("WordContactMerge", 4);
    EXPECT_EQ(opener.urls.size(), 1) << "nothing is started in vain";
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].startsWith("No program on this computer is registered to open DOCX documents"))
        << messages.texts()[1].toStdString();

    messages.clear();
    run("NewWordDocument", 0);
    ASSERT_EQ(messages.texts().size(), 1) << "the new document says why it does not open";
    EXPECT_TRUE(messages.texts()[0].startsWith("No program on this computer"));
}

// A letter to a contact without a salutation greets the contact as the name
// dialog would have filled it, never "Dear ,".
TEST_P(DocumentMergesTest, AnEmptySalutationReadsAsTheNameDialogWouldFillIt)
{
    db().Execute("UPDATE clients SET dear = '', Salute = 'Dr.', FirstNme = 'Ada', Surname = 'Byron' WHERE id = 4");
    db().Execute("UPDATE clients SET dear = NULL, Salute = '', FirstNme = 'Bo', Surname = 'Kay' WHERE id = 5");
    db().Execute("UPDATE clients SET dear = ' ', Salute = NULL, FirstNme = NULL, Surname = '', Name = 'Acme Ltd' "
                 "WHERE id = 6");
    merges->state().SetMergeIds({4, 5, 6, 7}, {}, 4);
    run("WordContactMerge", -1);
    const QString text = openedText();
    for (const char* greeting : {"Dear Dr. Byron,", "Dear Bo Kay,", "Dear Acme Ltd,", "Dear Friend 7,"})
        EXPECT_TRUE(text.contains(QLatin1String(greeting))) << greeting << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Dear ,"))) << text.toStdString();
}

TEST_P(DocumentMergesTest, TheMergeFieldsWindowListsTheFieldsToPaste)
{
    merges->showMergeFields(nullptr);
    frmMergeFields* window = merges->mergeFieldsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Merge Fields");
    QTreeWidget* tree = window->tree();
    EXPECT_EQ(tree->topLevelItemCount(), 8) << "every catalogue the user may merge from";
    EXPECT_FALSE(tree->topLevelItem(1)->isHidden()) << "the personal user fields have fields";
    EXPECT_TRUE(tree->topLevelItem(2)->isHidden()) << "the financial ones have none here";
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Contacts Information");
    // Which merges fill a catalogue: a contact's letter fills no account's field.
    QStringList filledIn;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        filledIn << tree->topLevelItem(i)->text(1);
    EXPECT_EQ(filledIn, (QStringList{"Filled in every merge", "Filled in every merge", "Filled in every merge",
                                     "Filled in project merges", "Filled in project merges",
                                     "Filled in billing account merges", "Filled in account merges",
                                     "Filled in account merges"}));
    QTreeWidgetItem* name = tree->topLevelItem(0)->child(0);
    EXPECT_EQ(name->text(1), QStringLiteral("\u00abContact's Full Name\u00bb"));
    EXPECT_FALSE(window->copyButton()->isEnabled());
    tree->setCurrentItem(name);
    ASSERT_TRUE(window->copyButton()->isEnabled());
    QTest::mouseClick(window->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\u00abContact's Full Name\u00bb"));
    // A description two catalogues share is named by its table.
    bool found = false;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        if (tree->topLevelItem(0)->child(i)->text(0) == QLatin1String("Last Modified")) {
            EXPECT_EQ(tree->topLevelItem(0)->child(i)->text(1), QStringLiteral("\u00abclients.LastEdit\u00bb"));
            found = true;
        }
    EXPECT_TRUE(found);
    // Named by its catalogue, not by the files table the three kinds share:
    // the accounts' id pasted into a project letter is not the project's.
    QStringList ids;
    for (int g = 3; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            if (tree->topLevelItem(g)->child(i)->text(0) == QLatin1String("Internal ID #"))
                ids << tree->topLevelItem(g)->child(i)->text(1);
    EXPECT_EQ(ids, (QStringList{"\u00abprojects.id\u00bb", "\u00abbilling.id\u00bb", "\u00abaccounts.id\u00bb"}));
    EXPECT_FALSE(FindMergeField(CataloguesOfKind(t.dd, env->hasRight, RecordKind::Project), "accounts.id"));
    EXPECT_EQ(FindMergeField(CataloguesOfKind(t.dd, env->hasRight, RecordKind::Account), "accounts.id")->map,
              &t.dd.AccountFieldMap());
    // Without the Accounts right its two catalogues are gone, once the fields are taken again.
    refused << 1;
    merges->userFieldsChanged("acctudf");
    EXPECT_EQ(tree->topLevelItemCount(), 6);
}

TEST_P(DocumentMergesTest, ACommandServerThatCannotListenIsSaid)
{
    // Something else holds the socket's name in the merge folder.
    ASSERT_TRUE(QDir(env->folder.path()).mkdir(QStringLiteral("commands")));
    test::ScriptedMessages messages;
    EXPECT_FALSE(merges->startServer());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("could not be started")) << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(env->folder.path())) << "where it tried";
}

} // namespace
