/*
 * Feeds hand-written export text to MdbExportRows and compares the rows it yields. Most checks go
 * through split(), which appends the text piece by piece and drains the finished rows after each
 * piece, so the splitter must carry its state across cuts. It reports bad input through failure()
 * and an unfinished row through atRowStart().
 */
#include "vornick/MdbExportRows.h"

#include <gtest/gtest.h>

using namespace tavrell::vornick;

namespace {

/// The rows of `output` split as it arrives in chunks of `chunk` bytes, each
/// field written as its text in brackets, or "NULL".
std::vector<std::string> split(const QByteArray& output, qsizetype chunk, QString* failure = nullptr,
                               bool* atRowStart = nullptr)
{
    MdbExportRows rows(1 << 20);
    std::vector<std::string> got;
    QList<OldField> fields;
    for (qsizetype at = 0; at < output.size(); at += chunk) {
        rows.append(output.mid(at, chunk));
        // One chunk may finish several rows or none, so rows are drained until takeRow returns
        // false before more bytes come.
        while (rows.takeRow(&fields)) {
            std::string row;
            for (const OldField& f : fields)
                row += f.null ? std::string("NULL") : '[' + f.text.toStdString() + ']';
            got.push_back(row);
        }
    }
    if (failure)
        *failure = rows.failure();
    if (atRowStart)
        *atRowStart = rows.atRowStart();
    return got;
}

} // namespace

TEST(MdbExportRowsTest, QuotedTextsKeepTheirLineBreaksCommasAndQuotesInEveryChunkSize)
{
    // A bare empty field means Null while "" means an empty text, so the first row ends in NULL
    // and then [].
    const QByteArray output = "1,\"Zeile eins\r\nzwei, \"\"drei\"\"\",,\"\"\n"
                              "2,\"\",0,\n"
                              ",,,\n";
    const std::vector<std::string> expected = {
        "[1][Zeile eins\r\nzwei, \"drei\"]NULL[]",
        "[2][][0]NULL",
        "NULLNULLNULLNULL",
    };
    // Chunks of one byte part each doubled quote and the CR LF pair.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(7), output.size()}) {
        bool atRowStart = false;
        EXPECT_EQ(split(output, chunk, nullptr, &atRowStart), expected) << "chunks of " << chunk;
        EXPECT_TRUE(atRowStart);
    }
}

TEST(MdbExportRowsTest, ARowOfOneNullColumnIsAnEmptyLine)
{
    EXPECT_EQ(split("\n\"x\"\n", 3), (std::vector<std::string>{"NULL", "[x]"}));
}

TEST(MdbExportRowsTest, OutputOfAnotherFormFailsTheSplit)
{
    struct Case {
        const char* name;
        QByteArray output;
    };
    const Case cases[] = {
        {"a quote inside a bare value", "12\"3\n"},
        {"text after a closing quote", "\"abc\"d\n"},
    };
    for (const Case& c : cases) {
        QString failure;
        EXPECT_TRUE(split(c.output, 4, &failure).empty()) << c.name;
        EXPECT_FALSE(failure.isEmpty()) << c.name;
    }
}

TEST(MdbExportRowsTest, AnUnfinishedRowIsNotGivenAndARowBeyondTheLimitFails)
{
    bool atRowStart = true;
    EXPECT_TRUE(split("1,\"open text\n", 5, nullptr, &atRowStart).empty());
    EXPECT_FALSE(atRowStart);

    MdbExportRows rows(16);
    // The row takes 43 bytes: 40 letters, two quotes and the line feed.
    rows.append("\"" + QByteArray(40, 'x') + "\"\n");
    QList<OldField> fields;
    EXPECT_FALSE(rows.takeRow(&fields));
    EXPECT_TRUE(rows.failure().contains(QStringLiteral("16 bytes"))) << rows.failure().toStdString();
}
