/*
 * Checks which stored paths and links are opened, what the user is told or asked, and how a mail
 * leaves with or without an attachment. A recording opener, scripted messages and a replaceable
 * launcher stand between the code and the desktop, so a test can see the URL, the message and the
 * arguments that would have gone out. Opener, launcher, document folders and PATH belong to the
 * whole process, so whatever a test sets has to be put back before the next one runs. The registry
 * tests go without the fixture and let small shell scripts play the desktop's tools.
 */
#include "foundation/DocumentOpener.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

class RecordingOpener : public UrlOpener {
public:
    // The URL is recorded even when the answer is a failure, so a test can tell a refused attempt
    // from no attempt.
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return succeed;
    }
    QList<QUrl> opened;
    bool succeed = true;
};

class DocumentOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUrlOpener(&opener);
        addDocumentFolder(dir.path());   // the files made here are the office's
    }
    void TearDown() override
    {
        removeDocumentFolder(dir.path());
        // The opener is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        setUrlOpener(nullptr);
    }
    QString file(const QString& name)
    {
        // The name may contain a subfolder, but that folder must exist already: opening for
        // writing creates the file and not the directories above it.
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        // This is the path with the temporary folder in front. The content is flushed and the file
        // closed when f goes out of scope on return.
        return f.fileName();
    }
    RecordingOpener opener;
    test::ScriptedMessages messages;
    QTemporaryDir dir;
};

} // namespace

TEST_F(DocumentOpenerTest, WhatIsOpenedAndWhatIsRefused)
{
    const QString letter = file("letter.rtf");
    const QString dashed = file("-rf");
    // A row expects either a URL and no message or a message and no URL; the loop checks both
    // sides, so a refusal that still opened something would fail.
    struct Case {
        const char* name;
        QString path;
        QString expectedUrl;  // empty: nothing opened
        QString message;
    } cases[] = {
        {"empty path", "", {}, "No file specified."},
        {"blank path", "   ", {}, "No file specified."},
        {"local file", letter, QUrl::fromLocalFile(letter).toString(), {}},
        {"a file named like an option", dashed, QUrl::fromLocalFile(dashed).toString(), {}},
        {"missing file", dir.filePath("gone.doc"), {}, "File not found"},
        {"a folder is not a document", dir.path(), {}, "File not found"},
        {"command text", "xterm -e rm -rf ~", {}, "File not found"},
        {"http link", "http://example.com/a?b=1", "http://example.com/a?b=1", {}},
        {"https link", "HTTPS://example.com/", "https://example.com/", {}},
        {"mail link", "mailto:ann@example.com", "mailto:ann@example.com", {}},
        {"script scheme", "javascript:alert(1)", {}, "File not found"},
        {"file scheme", "file:///etc/passwd", {}, "File not found"},
        {"other program's scheme", "ssh://host", {}, "File not found"},
    };
    for (const Case& c : cases) {
        opener.opened.clear();
        messages.clear();
        // A link with a scheme that is not accepted gets the same answer as a missing file, and a
        // file: URL is among them even if its target exists.
        OpenDocument(c.path);
        if (c.expectedUrl.isEmpty()) {
            EXPECT_TRUE(opener.opened.isEmpty()) << c.name;
        } else {
            // Stops the test when nothing was opened, since the next line reads the first element.
            ASSERT_EQ(opener.opened.size(), 1) << c.name;
            EXPECT_EQ(opener.opened[0].toString(), c.expectedUrl) << c.name;
        }
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    }
}

TEST_F(DocumentOpenerTest, NoAssociatedProgramIsReported)
{
    // The file exists, so the path passes the earlier checks and the message can come only from
    // the failed opening.
    opener.succeed = false;
    OpenDocument(file("data.xyz"));
    EXPECT_EQ(messages.texts(), QStringList{"No association exists for this file extension"});
}

#include "foundation/EmailItem.h"

namespace {

TEST_F(DocumentOpenerTest, AnAttachmentGoesToXdgEmailAsArgumentsNeverThroughAShell)
{
    QString program;
    QStringList arguments;
    setMailProgramLauncher([&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        // Returning true plays a mail program that started.
        return true;
    });
    // The name has leading dashes, a semicolon and blanks. It must arrive as one argument,
    // unchanged, and because the full path comes before it, it cannot be read as an option.
    const QString path = file("--help; rm -rf ~.txt");
    EmailItem("  See the file  ", true, path);
    // The launcher refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    setMailProgramLauncher({});
    EXPECT_EQ(program, "xdg-email");
    // One argument for the encoding, then a pair for the user's file and a pair for the file with
    // the text; the count is asserted because the last one is read by index below.
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{"--utf8", "--attach", path, "--attach"}));
    EXPECT_TRUE(opener.opened.isEmpty());
    // The text is no argument: a file of the user's alone carries it.
    EXPECT_FALSE(arguments.join(' ').contains("See the file"));
    const QFileInfo message(arguments[4]);
    EXPECT_EQ(message.fileName(), "Message.txt");
    // The file must still be there after the call has returned, since a mail program reads it in
    // its own time. Its content is the text without the blanks around it.
    QFile text(message.filePath());
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), "See the file");
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(message.permissions() & others, QFileDevice::Permissions());
    // The folder is checked as well as the file, so that other accounts can neither list nor enter
    // it.
    EXPECT_EQ(QFileInfo(message.path()).permissions() & others, QFileDevice::Permissions());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("attached as Message.txt")) << "the user is told where the text is";
}

TEST_F(DocumentOpenerTest, AnAttachmentWithoutATextGoesAlone)
{
    QStringList arguments;
    setMailProgramLauncher([&](const QString&, const QStringList& a) {
        arguments = a;
        return true;
    });
    const QString path = file("report.pdf");
    // A text of blanks only is trimmed to nothing, so no text file is attached and there is
    // nothing to tell the user.
    EmailItem("   ", true, path);
    setMailProgramLauncher({});
    EXPECT_EQ(arguments, (QStringList{"--utf8", "--attach", path}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocumentOpenerTest, WithoutXdgEmailTheTextGoesAsALinkAndTheUserIsTold)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());  // no xdg-email to be found
    EmailItem("Hello & goodbye", true, file("report.pdf"));
    // Put back right after the call and before the assertions, because a failing ASSERT leaves the
    // function and would leave the changed PATH to later tests.
    qputenv("PATH", path);
    ASSERT_EQ(opener.opened.size(), 1);
    // The ampersand must be encoded as %26; a bare one would end the body and begin another field
    // of the mailto link.
    EXPECT_EQ(opener.opened[0].toEncoded(), QByteArray("mailto:?body=Hello%20%26%20goodbye"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("not attached"));
}

TEST_F(DocumentOpenerTest, AnAttachmentThatIsNoFileIsRefused)
{
    // This launcher would accept anything, so the refusal has to come from the check of the path,
    // here a folder.
    setMailProgramLauncher([](const QString&, const QStringList&) { return true; });
    EmailItem("x", true, dir.path());
    setMailProgramLauncher({});
    EXPECT_EQ(messages.texts(), QStringList{"File not found"});
}

// Callers record a mailing by the answer: it is true only where the mail
// program was handed the message as asked.
TEST_F(DocumentOpenerTest, EmailItemAnswersWhetherTheMailProgramTookTheMessage)
{
    struct Case {
        const char* name;
        bool attach;
        bool launcherStarts;
        bool openerSucceeds;
        bool missingFile;
        // The answer expected from EmailItem. Each row with false also expects a message, so a
        // failure is never silent.
        bool taken;
        const char* message;
    };
    const Case cases[] = {
        {"attachment taken", true, true, true, false, true, ""},
        {"mail program did not start", true, false, true, false, false,
         "Your system does not support this form of email."},
        {"missing file", true, true, true, true, false, "File not found"},
        {"link taken", false, true, true, false, true, ""},
        {"link refused", false, true, false, false, false, "Your system does not support this form of email."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        opener.succeed = c.openerSucceeds;
        setMailProgramLauncher([&c](const QString&, const QStringList&) { return c.launcherStarts; });
        // Rows with an attachment pass no text, which keeps the notice about a text file out of
        // the messages. Rows without one still pass a path, which must not matter to the link.
        const bool taken = EmailItem(c.attach ? QString() : QStringLiteral("Hello"), c.attach, c.missingFile ? dir.filePath("gone.pdf") : file("report.pdf"));
        setMailProgramLauncher({});
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(messages.texts(), *c.message ? QStringList{c.message} : QStringList());
    }
    opener.succeed = true;
}

/// Writes a stand-in for one of the desktop's tools into `bin`: a shell
/// script of `body`.
void fakeTool(const QTemporaryDir& bin, const char* name, const QByteArray& body)
{
    QFile script(bin.filePath(QString::fromLatin1(name)));
    // The ASSERT macros can be used only in functions that return nothing, so this helper has no
    // result to give.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    // The script must be closed before it is run: its content has to be on disk, and Linux refuses
    // to execute a file that is still open for writing.
    script.close();
    // Without the execute permission the script would not be found as a program on PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(DesktopRegistryTest, ALinkIsTakenOnlyWhereTheDesktopNamesAProgramForItsScheme)
{
    // The desktop's registry as this test makes it: a stand-in for xdg-mime
    // that notes what it was asked and names what the case says.
    struct Case {
        const char* name;
        const char* answer;  // nullptr: no registry on this computer
        bool taken;
    };
    // An empty answer from the registry means that no program takes the scheme, but a missing
    // registry proves nothing, so there the link counts as taken.
    const Case cases[] = {
        {"a mail program registered", "mail-client.desktop\n", true},
        {"nothing registered", "", false},
        {"only blanks", "  \n", false},
        {"no registry to ask", nullptr, true},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows expect different answers for the same scheme, so an answer kept during one row
        // must not serve the next.
        QTemporaryDir bin;
        ASSERT_TRUE(bin.isValid());
        const QString asked = bin.filePath(QStringLiteral("asked"));
        // The script notes its arguments by appending, so a second question would leave a second
        // line. It needs only echo and printf, which the usual shells have built in, because PATH
        // will hold nothing but this folder. With no answer there is no script, and xdg-mime
        // cannot be found.
        if (c.answer)
            fakeTool(bin, "xdg-mime", "echo \"$@\" >> '" + asked.toUtf8() + "'\nprintf '" + QByteArray(c.answer) + "'\n");
        qputenv("PATH", QFile::encodeName(bin.path()));
        // The two spellings differ in case only and must share one kept answer, asked for in lower
        // case.
        const bool taken = programTakesScheme(QStringLiteral("MailTo"));
        // Asked again at once (a grid's next selection): the answer is kept.
        const bool again = programTakesScheme(QStringLiteral("mailto"));
        qputenv("PATH", path);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(again, c.taken);
        if (c.answer) {
            QFile note(asked);
            ASSERT_TRUE(note.open(QIODevice::ReadOnly));
            // Equality with a single line proves both the wording of the question and that it was
            // put just once.
            EXPECT_EQ(note.readAll().trimmed(), "query default x-scheme-handler/mailto") << "asked once";
        }
    }
    // An empty scheme is never taken, whatever the registry on the computer says.
    EXPECT_FALSE(programTakesScheme(QString()));
}

TEST(DesktopRegistryTest, AttachmentsAreOfferedOnlyWhereXdgEmailHasAMailProgramToHandTheMessageTo)
{
    struct Case {
        const char* name;
        bool xdgEmail;
        const char* mailProgram;  // what the registry names for "mailto"
        bool offered;
    };
    const Case cases[] = {
        {"xdg-email and a mail program", true, "mail-client.desktop\n", true},
        {"xdg-email without a mail program", true, "", false},
        {"a mail program without xdg-email", false, "mail-client.desktop\n", false},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bin;
        ASSERT_TRUE(bin.isValid());
        fakeTool(bin, "xdg-mime", "printf '" + QByteArray(c.mailProgram) + "'\n");
        if (c.xdgEmail)
            fakeTool(bin, "xdg-email", "exit 3\n");
        qputenv("PATH", QFile::encodeName(bin.path()));
        const bool offered = attachmentMailAvailable();
        qputenv("PATH", path);
        EXPECT_EQ(offered, c.offered);
    }
}

} // namespace

namespace {

/// Stored paths: a document folder of the test's own, and files inside it,
/// outside it and reached through a link from inside it.
class StoredFileTest : public DocumentOpenerTest {
protected:
    void SetUp() override
    {
        DocumentOpenerTest::SetUp();
        // The base has registered the whole temporary folder; unless that is undone, the file
        // meant to lie outside would count as inside.
        removeDocumentFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("office"));
        folder = dir.filePath(QStringLiteral("office"));
        addDocumentFolder(folder);
        inside = file(QStringLiteral("office/letter.rtf"));
        outside = file(QStringLiteral("id_rsa"));
        // The link has its name in the document folder and its target outside, so a check of the
        // name alone would let it through.
        QFile::link(outside, dir.filePath(QStringLiteral("office/innocent.txt")));
        linked = dir.filePath(QStringLiteral("office/innocent.txt"));
    }
    void TearDown() override
    {
        removeDocumentFolder(folder);
        // The base removes its own folder a second time here, so removing one that is no longer
        // registered must do no harm.
        DocumentOpenerTest::TearDown();
    }
    QString folder, inside, outside, linked;
};

TEST_F(StoredFileTest, AFileOutsideTheDocumentFoldersIsOpenedOnlyAfterTheUserSawItsPathAndSaidYes)
{
    const struct {
        const char* name;
        QString path;
        bool asked;
        // Used only in rows where a question is expected; the others leave it at 0.
        int answer;
        bool opened;
    } cases[] = {
        {"inside a document folder", inside, false, 0, true},
        {"outside, answered No", outside, true, vbNo, false},
        {"outside, answered Yes", outside, true, vbYes, true},
        {"a link inside pointing outside", linked, true, vbNo, false},
        {"a web link", QStringLiteral("https://example.com/a"), false, 0, true},
    };
    for (const auto& c : cases) {
        opener.opened.clear();
        messages.clear();
        // The answer has to be waiting before the call, because the question is put and answered
        // inside it.
        if (c.asked)
            messages.answer(c.answer);
        OpenStoredDocument(c.path);
        EXPECT_EQ(opener.opened.size(), c.opened ? 1 : 0) << c.name;
        ASSERT_EQ(messages.texts().size(), c.asked ? 1 : 0) << c.name;
        if (c.asked) {
            // For the link too, the path shown must be that of the target, so the user decides
            // about the file that would really be opened.
            EXPECT_TRUE(messages.texts()[0].contains(QDir::toNativeSeparators(outside))) << c.name << ": the full path";
            // The second button is No, so pressing Enter without reading does not open the file.
            EXPECT_EQ(messages.styles()[0] & vbDefaultButton2, vbDefaultButton2) << c.name << ": No the default";
        }
    }
}

TEST_F(StoredFileTest, AFileOutsideTheDocumentFoldersIsAttachedOnlyAfterTheUserSaidYes)
{
    int started = 0;
    // Counts the start and then answers true through the comma operator.
    setMailProgramLauncher([&](const QString&, const QStringList&) { return ++started, true; });
    // With an empty text there is no notice about a text file, so any message seen in this test is
    // the question about the folder.
    EmailItem("", true, inside);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(messages.texts().isEmpty());
    messages.answer(vbNo);
    EmailItem("", true, outside);
    EXPECT_EQ(started, 1) << "nothing attached after No";
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(outside));
    messages.answer(vbYes);
    EmailItem("", true, outside);
    setMailProgramLauncher({});
    // Only the Yes added a start: one for the file inside, none after No, one after Yes.
    EXPECT_EQ(started, 2);
}

} // namespace
