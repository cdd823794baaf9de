#include "exchange/ImportFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace tavrell::exchange;

namespace {

struct ReaderCase {
    const char* name;
    FieldSeparator separator;
    const char* text;
    QList<QStringList> records;   // the good records, in order
    QList<int> problems;          // record numbers reported
    QList<int> numbers = {};      // the good records' numbers, when they matter
    QList<int> lines = {};        // the lines the good records start on, when they matter
};

QString dump(const QList<ImportRecord>& records)
{
    QStringList out;
    for (const ImportRecord& r : records)
        out.append(QString::number(r.number) + u':' + r.values.join(u'|'));
    return out.join(QStringLiteral(" / "));
}

// The text in a Unicode encoding, its byte-order mark first.
QByteArray marked(QStringConverter::Encoding encoding, QStringView text)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// A file of `bytes` at `path`, over what stood there.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

QList<ReaderCase> readerCases()
{
    const auto C = FieldSeparator::Comma;
    const auto T = FieldSeparator::Tab;
    return {
        {"plain comma", C, "A,B\r\n1,2\r\n3,4\r\n", {{"1", "2"}, {"3", "4"}}, {}},
        {"no final line break", C, "A,B\n1,2", {{"1", "2"}}, {}},
        {"quoted comma", C, "A,B\n\"x, y\",2\n", {{"x, y", "2"}}, {}},
        {"doubled quote", C, "A,B\n\"say \"\"hi\"\"\",2\n", {{"say \"hi\"", "2"}}, {}},
        {"line break in quotes", C, "A,B\n\"one\r\ntwo\",2\n3,4\n", {{"one\r\ntwo", "2"}, {"3", "4"}}, {}},
        {"empty values", C, "A,B,C\n,,\n", {{"", "", ""}}, {}},
        {"short line reported alone", C, "A,B,C\n1,2,3\n4,5\n6,7,8\n", {{"1", "2", "3"}, {"6", "7", "8"}}, {2}, {1, 3}},
        {"long comma line reported", C, "A,B\n1,2,3\n4,5\n", {{"4", "5"}}, {1}},
        {"unclosed quote at the end", C, "A,B\n1,2\n3,\"open\n", {{"1", "2"}}, {2}},
        {"empty line uses its number", C, "A,B\n1,2\n\n3,4\n", {{"1", "2"}, {"3", "4"}}, {}, {1, 3}},
        {"tab keeps quotes", T, "A\tB\n\"x\"\t2\n", {{"\"x\"", "2"}}, {}},
        {"tab with commas", T, "A\tB\nx,y\t2\n", {{"x,y", "2"}}, {}},
        {"tab short line", T, "A\tB\tC\n1\t2\n4\t5\t6\n", {{"4", "5", "6"}}, {1}, {2}},
        {"tab surplus ignored", T, "A\tB\n1\t2\t3\n", {{"1", "2"}}, {}},
        {"tab empty line", T, "A\tB\n1\t2\n\n3\t4\n", {{"1", "2"}, {"3", "4"}}, {}, {1, 3}},
        {"header only", C, "A,B\r\n", {}, {}},
        {"blanks around quotes", C, "A,B\n  \"x, y\"  ,2\n", {{"x, y", "2"}}, {}},
        {"a quote inside a value", C, "A,B\nab\"c,\" \"\n", {{"ab\"c", " "}}, {}},
        {"blanks only", C, "A,B\n \n,\n", {{"", ""}}, {1}, {2}},
        // Values put together from several parts, and the characters that
        // end a run of plain ones or only look as if they might.
        {"text after the closing quote", C, "A,B\n\"ab\"c,d\n", {{"abc", "d"}}, {}},
        {"blanks after the closing quote", C, "A,B\n\"ab\"  ,d\n", {{"ab", "d"}}, {}},
        {"blanks before text kept", C, "A,B\n  ,x\n  a b ,y\n", {{"  ", "x"}, {"  a b ", "y"}}, {}},
        {"quote after text", C, "A,B\n a\"b\",c\n", {{" a\"b\"", "c"}}, {}},
        {"doubled quotes only", C, "A,B\n\"\"\"\"\"\",\"\"\n", {{"\"\"", ""}}, {}},
        {"empty quoted value is a record", C, "A\n\"\"\n", {{""}}, {}},
        {"doubled quotes around text", C, "A,B\n  \"\"\"x\"\" y\"\"\",z\n", {{"\"x\" y\"", "z"}}, {}},
        {"no-break space before a quote", C, "A,B\n\u00a0\"x,y\",z\n", {{"x,y", "z"}}, {}},
        {"characters below a comma", C, "A,B\n!#$%&'()*+,\t;:<=>?@[]\n", {{"!#$%&'()*+", "\t;:<=>?@[]"}}, {}},
        {"letters beyond ascii", C, "A,B\nM\u00fcller \u20ac,\U0001F600 x\n", {{"M\u00fcller \u20ac", "\U0001F600 x"}}, {}},
        {"line breaks in quotes counted", C, "A,B\n\"1\r2\n3\r\n4\",x\n5,y\r\n\r\n6,z\n",
         {{"1\r2\n3\r\n4", "x"}, {"5", "y"}, {"6", "z"}}, {}, {1, 2, 4}, {2, 6, 8}},
        {"lone carriage returns end records", C, "A,B\r1,2\r3,4", {{"1", "2"}, {"3", "4"}}, {}, {1, 2}, {2, 3}},
        {"quote opened mid-field is kept", C, "A,B\nx\"y,z\"\n", {{"x\"y", "z\""}}, {}},
        // Runs longer than the eight characters looked at together, ending
        // at every kind of character that ends one.
        {"long runs", C,
         "A,B,C\nabcdefghij,\"klmnopqrstu\"  ,vwxyz0123456789\"q\n123456789,1234567890123456,12345678\r\n"
         "\"a b c d e f g h i\"\"j k\",x y z w v u t s r,\n\"line one is long\nline two\"   x,\"quoted then more\"tail8chars,z\n",
         {{"abcdefghij", "klmnopqrstu", "vwxyz0123456789\"q"},
          {"123456789", "1234567890123456", "12345678"},
          {"a b c d e f g h i\"j k", "x y z w v u t s r", ""},
          {"line one is long\nline twox", "quoted then moretail8chars", "z"}},
         {}},
    };
}

TEST(ImportFileReader, RecordsAndProblems)
{
    for (const ReaderCase& c : readerCases()) {
        const ImportFileContent got = ImportFileReader::parse(QString::fromUtf8(c.text), c.separator);
        QList<QStringList> values;
        for (const ImportRecord& r : got.records)
            values.append(r.values);
        EXPECT_EQ(values, c.records) << c.name << ": got " << dump(got.records).toStdString();
        QList<int> problems;
        for (const ImportProblem& p : got.problems)
            problems.append(p.number);
        EXPECT_EQ(problems, c.problems) << c.name;
        if (!c.numbers.isEmpty()) {
            QList<int> numbers;
            for (const ImportRecord& r : got.records)
                numbers.append(r.number);
            EXPECT_EQ(numbers, c.numbers) << c.name;
        }
        if (!c.lines.isEmpty()) {
            QList<int> lines;
            for (const ImportRecord& r : got.records)
                lines.append(r.line);
            EXPECT_EQ(lines, c.lines) << c.name;
        }
    }
}

// The stream takes the file a few bytes at a time here, so that every record,
// quote, doubled quote and line break meets the end of a part somewhere:
// it reads what the whole-file reader reads.
TEST(ImportFileStream, ReadsInPartsWhatTheWholeFileGives)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    QList<std::pair<QByteArray, FieldSeparator>> files;
    for (const ReaderCase& c : readerCases())
        files.append({QByteArray(c.text), c.separator});
    files.append({QByteArray("\xEF\xBB\xBFName,City\r\n\"M\xC3\xBCller\",K\xC3\xB6ln\r\n\xF0\x9F\x98\x80,x\r\n"), FieldSeparator::Comma});
    files.append({QByteArray("Name,City\r\nAnn,Koln\r\nBo,K\xF6ln\r\n"), FieldSeparator::Comma});   // 1252 only at the end
    files.append({QByteArray("Name\r\n'=1+1\r\n"), FieldSeparator::Comma});
    // Bytes no UTF-8 file holds, wherever a part ends: such a file is Windows-1252.
    files.append({QByteArray("Name,City\r\nAnn,K\xC3\r\n"), FieldSeparator::Comma});          // a character cut short
    files.append({QByteArray("Name,City\r\nAnn,\xC0\xAF\xC3\xA9\r\n"), FieldSeparator::Comma});  // a slash written long
    files.append({QByteArray("Name,City\r\nAnn,\xED\xA0\x80x\r\n"), FieldSeparator::Comma});     // half a surrogate pair
    files.append({QByteArray("Name,City\r\nAnn,\xF4\x90\x80\x80\r\n"), FieldSeparator::Comma});  // beyond the last character
    files.append({QByteArray("Name,City\r\nAnn,\xE2\x82\xAC\x80\r\n"), FieldSeparator::Comma});  // one byte too many
    // Values longer than a part, quoted and not, so that a record is carried
    // from one part into the next more than once.
    {
        QByteArray longValues("Name,Note\r\n");
        for (int i = 0; i < 4; ++i)
            longValues += QByteArray(150 + i, 'a' + i) + ",\"" + QByteArray(140, 'q') + "\"\"\r\n" + QByteArray(70, 'z') + "\"\r\n";
        files.append({longValues, FieldSeparator::Comma});
    }
    files.append({QByteArray("\xEF\xBB\xBF\"Name\"\r\n\"\xC3\xA9\"\r\n"), FieldSeparator::Comma});   // a mark before a quoted name
    // "Unicode text" as spreadsheets save it: a part may end inside a character.
    for (const QStringConverter::Encoding wide : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        files.append({marked(wide, u"Name\tCity\r\nM\u00fcller\tK\u00f6ln\r\n\U0001F600\t\"x\"\r\n"), FieldSeparator::Tab});
        files.append({marked(wide, u"\"Name\",City\r\n\"M\u00fcller, A\",K\u00f6ln\r\n"), FieldSeparator::Comma});
    }
    for (const auto& [bytes, separator] : files) {
        writeFile(path, bytes);
        const ImportFileContent whole = ImportFileReader::parse(ImportFileReader::decode(bytes), separator);
        for (const qint64 chunk : {1, 2, 3, 5, 64, 1 << 20}) {
            const std::string name = bytes.left(24).toStdString() + " in parts of " + std::to_string(chunk);
            ImportFileStream stream(path, separator, chunk);
            EXPECT_EQ(stream.header(), whole.header) << name;
            QList<ImportRecord> records;
            QList<ImportProblem> problems;
            for (QList<ImportRecord> part = stream.next(2, &problems); !part.isEmpty(); part = stream.next(2, &problems)) {
                EXPECT_LE(part.size(), 2) << name;
                records += part;
            }
            EXPECT_EQ(dump(records), dump(whole.records)) << name;
            ASSERT_EQ(records.size(), whole.records.size()) << name;
            for (qsizetype i = 0; i < records.size(); ++i)
                EXPECT_EQ(records[i].line, whole.records[i].line) << name;
            ASSERT_EQ(problems.size(), whole.problems.size()) << name;
            for (qsizetype i = 0; i < problems.size(); ++i)
                EXPECT_EQ(problems[i].text, whole.problems[i].text) << name;
            EXPECT_EQ(stream.recordCount(), whole.recordCount) << name;
            // The check before an import counts the same good records and
            // finds the same problems without keeping any value.
            ImportFileStream check(path, separator, chunk);
            QList<ImportProblem> checked;
            EXPECT_EQ(check.countGood(&checked), whole.records.size()) << name;
            ASSERT_EQ(checked.size(), whole.problems.size()) << name;
            for (qsizetype i = 0; i < checked.size(); ++i)
                EXPECT_EQ(checked[i].text, whole.problems[i].text) << name;
            EXPECT_EQ(check.recordCount(), whole.recordCount) << name;
        }
    }
}

// The check reads a file's bytes as they stand, the import its decoded text:
// for every file and every size of part they find the same good records, the
// same problems at the same lines and use up the same numbers. The files hold
// what only the decoded text tells: blanks beyond ASCII before a quote (in
// UTF-8 and in Windows-1252, where a byte's character differs), the mark at
// the start, a character the file ends inside of, line ends of every kind.
TEST(ImportFileStream, CheckOfTheBytesFindsWhatTheTextReadingFinds)
{
    struct Case {
        const char* name;
        FieldSeparator separator;
        QByteArray bytes;
        int good;   // the good records
    };
    const auto C = FieldSeparator::Comma;
    const auto T = FieldSeparator::Tab;
    const Case cases[] = {
        {"no-break space before a quote", C, "A,B\n\xC2\xA0\"x,y\",z\n", 1},
        {"ideographic space and line separator before a quote", C, "A,B\n\xE3\x80\x80\xE2\x80\xA8 \"x,y\",z\r\n", 1},
        {"next-line character before a quote", C, "A,B\n\xC2\x85\"x,y\",z\n", 1},
        {"a letter beyond ascii before a quote", C, "A,B\n\xC3\xA9\"x,y\",z\n1,2\n", 1},
        {"a zero-width no-break space inside is no blank", C, "A,B\n\xEF\xBB\xBF\"x,y\",z\n", 0},
        {"windows-1252 no-break space before a quote", C, "A,B\n\xA0\"x,y\",z\n", 1},
        {"windows-1252 ellipsis before a quote", C, "A,B\n\x85\"x,y\",z\n", 0},
        {"mark before a quoted header", C, "\xEF\xBB\xBF\"A\",B\n1,2\n", 1},
        {"mark before a blank and a quote", C, "\xEF\xBB\xBF \"A,B\"\n1\n1,2\n", 1},
        {"mark before a windows-1252 file's quoted header", C, "\xEF\xBB\xBF\"A\",B\n\xA0\"1,2\",3\n", 1},
        {"mark before a windows-1252 file's quoted comma", C, "\xEF\xBB\xBF\"A,B\",C\n\xE9,1\n", 1},
        {"mark of a windows-1252 tab file", T, "\xEF\xBB\xBF\"A\tB\"\tC\n\xE9\t1\t2\n", 1},
        {"blanks beyond ascii only", C, "A,B\n\xC2\xA0\n\xE3\x80\x80,\n", 1},
        {"line breaks of every kind in quotes", C, "A,B\n\"\xC3\xA9\r\r\n\n\xE2\x82\xAC\r\",x\r\r\n3,4\n\r5,6", 3},
        {"unclosed quote over the rest", C, "A,B\n1,2\n\"\xC3\xA9,\n3,4\n", 1},
        {"ends inside a character after a line", C, "A,B\n1,2\n\xE2\x82", 1},
        {"ends inside a character of a value", C, "A,B\n1,\xE2\x82", 1},
        {"ends inside a character after a comma", C, "A,B,C\n1,2,\xF0\x9F\x98", 1},
        // Long lines, whose commas are counted many at a time up to a quote.
        {"long values around a quote", C,
         "A,B,C,D\naaaaaaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb,\xC2\xA0 \"q,\"\"q\r\n\",cccccccccccccccccccccc\n"
         "aaaaaaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb,\xC3\xA9 \"q,q\",cccccccccccccccccccccc\n", 1},
        {"many short values", C,
         "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S\n1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9\n1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8\r\n"
         ",,,,,,,,,,,,,,,,,,\n,,,,,,,,,,,,,,,,,,,\n", 2},
        {"tab lines with blanks beyond ascii", T, "A\tB\n\xC2\xA0\t\"x\"\r\n\r\n1\t2\r3\r\n\xC3\xA9\t\t\n", 3},
        {"tab file ends inside a character", T, "A\tB\n1\t2\n\xE2\x82", 1},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        for (const qint64 chunk : {1, 2, 3, 4, 5, 7, 64, 1 << 20}) {
            const std::string name = std::string(c.name) + " in parts of " + std::to_string(chunk);
            ImportFileStream stream(path, c.separator, chunk);
            QList<ImportProblem> problems;
            qsizetype good = 0;
            for (QList<ImportRecord> part = stream.next(2, &problems); !part.isEmpty(); part = stream.next(2, &problems))
                good += part.size();
            EXPECT_EQ(good, c.good) << name;
            ImportFileStream check(path, c.separator, chunk);
            QList<ImportProblem> checked;
            EXPECT_EQ(check.countGood(&checked), good) << name;
            QStringList found, read;
            for (const ImportProblem& p : checked)
                found.append(p.text);
            for (const ImportProblem& p : problems)
                read.append(p.text);
            EXPECT_EQ(found, read) << name;
            EXPECT_EQ(check.recordCount(), stream.recordCount()) << name;
            EXPECT_TRUE(check.next(5).isEmpty()) << name;
            // A check after the first records were taken counts the rest.
            ImportFileStream later(path, c.separator, chunk);
            const qsizetype taken = later.next(1).size();
            EXPECT_EQ(later.countGood() + taken, good) << name;
            EXPECT_EQ(later.recordCount(), stream.recordCount()) << name;
        }
    }
}

// An empty value of a comma-separated record is a null text (stored as
// Null), one of a tab-separated line an empty text (stored as such); a value
// is a text of its own, whose characters end at a zero, and changing it
// leaves the record's other values as they were.
namespace {

/// A file on a share that drops: it gives `served` bytes in all, then every
/// read fails with the system's reason, the file not at its end. A reader
/// that reads on after the failure is stopped after a while.
class DroppingShare : public QBuffer {
public:
    DroppingShare(const QByteArray& bytes, qint64 served, int& failedReads)
        : m_bytes(bytes)
        , m_left(served)
        , m_failedReads(failedReads)
    {
        setBuffer(&m_bytes);
        open(QIODevice::ReadOnly);
    }
protected:
    qint64 readData(char* data, qint64 size) override
    {
        if (m_left <= 0) {
            setErrorString(QString::fromLocal8Bit(std::strerror(EIO)));
            if (++m_failedReads > 1000)
                throw std::logic_error("read on after the failure");
            return -1;
        }
        const qint64 got = QBuffer::readData(data, std::min(size, m_left));
        m_left -= std::max<qint64>(got, 0);
        return got;
    }

private:
    QByteArray m_bytes;
    qint64 m_left;
    int& m_failedReads;
};

} // namespace

// A read that fails midway gives nothing but leaves the file short of its
// end: the reading went round for ever, the import wizard frozen. It stops
// with the system's reason, and the wizard then stores nothing.
TEST(ImportFileStream, AReadThatFailsMidwayStopsTheReadingWithTheSystemsReason)
{
    QByteArray bytes("Name,City\r\n");
    for (int i = 0; i < 400; ++i)
        bytes += "Contact " + QByteArray::number(i) + ",Springfield\r\n";
    const qint64 size = bytes.size();
    struct Case {
        const char* name;
        qint64 served;   // the look through the file at its opening reads it whole once
        std::function<void(ImportFileStream&)> read;
    };
    const Case cases[] = {
        {"the look through the file when it is opened", size / 2, [](ImportFileStream&) {}},
        {"the check of the records", size + size / 2, [](ImportFileStream& s) { s.countGood(); }},
        {"the reading of the records",
         size + size / 2,
         [](ImportFileStream& s) {
             while (!s.next(50).isEmpty()) {
             }
         }},
    };
    for (const Case& c : cases) {
        int failedReads = 0;
        auto share = std::make_unique<DroppingShare>(bytes, c.served, failedReads);
        QString reason;
        try {
            ImportFileStream stream(std::move(share), QStringLiteral("contacts.csv"), FieldSeparator::Comma, 256);
            c.read(stream);
        } catch (const std::logic_error& e) {
            reason = QString::fromUtf8(e.what());
        } catch (const std::runtime_error& e) {
            reason = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(reason, QStringLiteral("Unable to read contacts.csv: %1").arg(QString::fromLocal8Bit(std::strerror(EIO))))
            << c.name;
        EXPECT_EQ(failedReads, 1) << c.name;
    }
}

// Each part of the file read under a record not yet ended was looked
// through again with all of the record before it: a file of one line of
// 128 MB took six seconds and most of a gigabyte, one of 2 GB hours and more
// memory than the computer had. A record past the longest is refused, in
// the check, the reading and the header alike.
TEST(ImportFileStream, ARecordLongerThanTheLongestIsRefusedInWords)
{
    const qsizetype most = ImportFileStream::mostRecordLength;
    const QByteArray longest(most - 16, 'a');
    const QByteArray tooLong(most + 1, 'a');
    struct Case {
        const char* name;
        FieldSeparator separator;
        QByteArray text;
        int line;   // where the refused record begins; 0: read whole
    };
    const auto C = FieldSeparator::Comma;
    const auto T = FieldSeparator::Tab;
    const Case cases[] = {
        {"a comma record", C, "Name,Notes\r\nAmes,x\r\nBell," + tooLong + "\r\nCole,y\r\n", 3},
        {"a quoted value over lines", C, "Name,Notes\r\nBell,\"x\r\n" + tooLong + "\"\r\n", 2},
        {"a quote never closed", C, "Name,Notes\r\nBell,\"" + tooLong, 2},
        {"a tab line", T, "Name\tNotes\nBell\t" + tooLong + "\n", 2},
        {"the header", C, "Name," + tooLong + "\r\nBell,x\r\n", 1},
        {"the longest record is read", C, "Name,Notes\r\nAmes,x\r\nBell," + longest + "\r\n", 0},
    };
    const QString refusal =
        QStringLiteral("Unable to read notes.csv: the record beginning on line %1 is longer than %2 characters.");
    const auto opened = [](const QByteArray& text) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(text);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
    for (const Case& c : cases) {
        const QString expected = c.line == 0 ? QString() : refusal.arg(c.line).arg(most);
        QString checked;
        int good = 0;
        try {
            ImportFileStream check(opened(c.text), QStringLiteral("notes.csv"), c.separator);
            good = check.countGood();
        } catch (const std::runtime_error& e) {
            checked = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(checked, expected) << c.name << ": the check";
        QString read;
        QList<ImportRecord> records;
        try {
            ImportFileStream stream(opened(c.text), QStringLiteral("notes.csv"), c.separator);
            for (QList<ImportRecord> batch; !(batch = stream.next(50)).isEmpty();)
                records += batch;
        } catch (const std::runtime_error& e) {
            read = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(read, expected) << c.name << ": the reading";
        if (c.line == 0) {
            EXPECT_EQ(good, 2) << c.name;
            ASSERT_EQ(records.size(), 2) << c.name;
            EXPECT_EQ(records[1].values.value(1).size(), longest.size()) << c.name;
        }
    }
}

TEST(ImportFileStream, ValuesAreTextsOfTheirOwnNullWhereEmptyInCommaFiles)
{
    struct Case {
        const char* name;
        FieldSeparator separator;
        const char* text;
        QStringList values;
        QList<bool> isNull;
    };
    const auto C = FieldSeparator::Comma;
    const auto T = FieldSeparator::Tab;
    const Case cases[] = {
        {"comma empty, quoted empty, blanks", C, "A,B,C,D\n,\"\",  ,x\n", {"", "", "  ", "x"}, {true, true, false, false}},
        {"comma blanks before an empty quote", C, "A,B\n  \"\",\"y\"\n", {"", "y"}, {true, false}},
        {"comma doubled quote only", C, "A,B\n\"\"\"\",\n", {"\"", ""}, {false, true}},
        {"tab empty values", T, "A\tB\tC\n\tx\t\n", {"", "x", ""}, {false, false, false}},
        {"tab quotes kept", T, "A\tB\n\"\"\t \n", {"\"\"", " "}, {false, false}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    for (const Case& c : cases) {
        writeFile(path, c.text);
        QList<QList<ImportRecord>> reads = {ImportFileReader::parse(QString::fromUtf8(c.text), c.separator).records};
        for (const qint64 chunk : {1, 3, 1 << 20}) {
            ImportFileStream stream(path, c.separator, chunk);
            reads.append(stream.next(5));
        }
        for (QList<ImportRecord>& records : reads) {
            ASSERT_EQ(records.size(), 1) << c.name;
            QStringList& values = records.first().values;
            EXPECT_EQ(values, c.values) << c.name;
            QList<bool> isNull;
            for (const QString& v : values) {
                isNull.append(v.isNull());
                EXPECT_EQ(v.utf16()[v.size()], 0) << c.name;
            }
            EXPECT_EQ(isNull, c.isNull) << c.name;
            const QStringList before = values;
            for (qsizetype i = 0; i < values.size(); ++i) {
                values[i].append(QStringLiteral("more"));
                values[i].prepend(u'<');
                for (qsizetype k = i + 1; k < values.size(); ++k)
                    EXPECT_EQ(values[k], before[k]) << c.name << ": value " << k << " after a change of " << i;
            }
        }
    }
}

TEST(ImportFileReader, HeaderNames)
{
    struct Case {
        const char* name;
        FieldSeparator separator;
        const char* line;
        QStringList names;
    };
    const auto C = FieldSeparator::Comma;
    const auto T = FieldSeparator::Tab;
    const Case cases[] = {
        {"quoted names", C, "\"Last Name\",\"First Name\"", {"Last Name", "First Name"}},
        {"quoted comma", C, "\"Name, Full\",Email", {"Name, Full", "Email"}},
        {"empty between", C, "A,,B", {"A", "BLANK", "B"}},
        {"ending separator", C, "A,B,", {"A", "B", "BLANK"}},
        {"leading blanks dropped", C, "  A, B", {"A", "B"}},
        {"trailing blanks kept", C, "A ,B", {"A ", "B"}},
        {"empty line", C, "", {"BLANK"}},
        {"unclosed quote", C, "\"A,B", {}},
        {"tab quoted", T, "\"A\"\tB", {"A", "B"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportFileReader::headerNames(QString::fromUtf8(c.line), c.separator), c.names) << c.name;
}

TEST(ImportFileReader, DecodesUnicodeAndWindows1252)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"utf-8", QByteArray("Name\nM\xc3\xbcller\n")},
        {"utf-8 with bom", QByteArray("\xef\xbb\xbfName\nM\xc3\xbcller\n")},
        {"windows-1252", QByteArray("Name\nM\xfcller\n")},
        {"utf-8 mark before windows-1252 bytes", QByteArray("\xef\xbb\xbfName\nM\xfcller\n")},
        {"utf-16le with bom", marked(QStringConverter::Utf16LE, u"Name\nM\u00fcller\n")},
        {"utf-16be with bom", marked(QStringConverter::Utf16BE, u"Name\r\nM\u00fcller\r\n")},
        {"utf-32le with bom", marked(QStringConverter::Utf32LE, u"Name\nM\u00fcller\n")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const ImportFileContent got = ImportFileReader::readFile(path, FieldSeparator::Comma);
        EXPECT_EQ(got.header, QStringList{QStringLiteral("Name")}) << c.name;
        ASSERT_EQ(got.records.size(), 1) << c.name;
        EXPECT_EQ(got.records.first().values.first(), QStringLiteral("M\u00fcller")) << c.name;
        ImportFileStream stream(path, FieldSeparator::Comma, 3);
        EXPECT_EQ(stream.header(), QStringList{QStringLiteral("Name")}) << c.name;
        const QList<ImportRecord> streamed = stream.next(5);
        ASSERT_EQ(streamed.size(), 1) << c.name;
        EXPECT_EQ(streamed.first().values, QStringList{QStringLiteral("M\u00fcller")}) << c.name;
    }
    EXPECT_EQ(ImportFileReader::decode(QByteArray("\x80 \x93q\x94")), QStringLiteral("\u20ac \u201cq\u201d"));
}

TEST(ImportFileReader, PadsShortNames)
{
    EXPECT_EQ(ImportFileReader::Pad(QStringLiteral("12345678901234")).size(), 16);
    EXPECT_EQ(ImportFileReader::Pad(QStringLiteral("123456789012345")), QStringLiteral("123456789012345"));
}
