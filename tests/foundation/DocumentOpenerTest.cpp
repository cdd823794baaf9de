#include "foundation/DocumentOpener.h"
#include "support/ScriptedMessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

class RecordingOpener : public UrlOpener {
public:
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
    void SetUp() override { setUrlOpener(&opener); }
    void TearDown() override { setUrlOpener(nullptr); }
    QString file(const QString& name)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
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
        OpenDocument(c.path);
        if (c.expectedUrl.isEmpty()) {
            EXPECT_TRUE(opener.opened.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(opener.opened.size(), 1) << c.name;
            EXPECT_EQ(opener.opened[0].toString(), c.expectedUrl) << c.name;
        }
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    }
}

TEST_F(DocumentOpenerTest, NoAssociatedProgramIsReported)
{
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
        return true;
    });
    const QString path = file("--help; rm -rf ~.txt");
    EmailItem("See the file", true, path);
    setMailProgramLauncher({});
    EXPECT_EQ(program, "xdg-email");
    EXPECT_EQ(arguments, (QStringList{"--utf8", "--body", "See the file", "--attach", path}));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocumentOpenerTest, WithoutXdgEmailTheTextGoesAsALinkAndTheUserIsTold)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());  // no xdg-email to be found
    EmailItem("Hello & goodbye", true, file("report.pdf"));
    qputenv("PATH", path);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toEncoded(), QByteArray("mailto:?body=Hello%20%26%20goodbye"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("not attached"));
}

TEST_F(DocumentOpenerTest, AnAttachmentThatIsNoFileIsRefused)
{
    setMailProgramLauncher([](const QString&, const QStringList&) { return true; });
    EmailItem("x", true, dir.path());
    setMailProgramLauncher({});
    EXPECT_EQ(messages.texts(), QStringList{"File not found"});
}

} // namespace
