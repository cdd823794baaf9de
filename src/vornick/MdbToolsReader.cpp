/*
 * Reads a Jet 4 .mdb database through the mdbtools programs, run as child processes under time
 * limits. The constructor checks the file's header, asks mdb-ver for the version and turns the
 * output of mdb-schema into the list of tables. After that, rows starts an mdb-export for one
 * table; each call of next feeds its output through ToolProcess into MdbExportRows until a row is
 * complete, then decodes the fields by the column types of the schema. Trouble found on the way
 * ends in an OfficeFileError naming the file, not in a row quietly left out.
 */
#include "vornick/MdbToolsReader.h"

#include "vornick/MdbExportRows.h"
#include "vornick/OfficeFile.h"
#include "vornick/OldValueDecoding.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>

namespace tavrell::vornick {

namespace {

// A Jet 4 file is a whole number of pages of this size.
constexpr qint64 kJet4PageSize = 4096;
// mdb-export binds each value into a buffer of 200,000 bytes: a text that
// fills it to the last byte was cut.
constexpr qsizetype kExportBufferText = 200000 - 1;
// How much of a program's error output a message shows.
constexpr qsizetype kShownErrorBytes = 600;
// The date form asked of mdb-export for both of its date formats.
const char* const kDateFormat = "%Y-%m-%d %H:%M:%S";

QString shownOldFile(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// `why` continues the sentence after a colon, so it is a clause without a capital or a full stop.
[[noreturn]] void refuseOldFile(const QString& path, const QString& why)
{
    throw OfficeFileError(QStringLiteral("The old database %1 cannot be read: %2.").arg(shownOldFile(path), why));
}

// A folder given in the options is the only place searched, with no fall back to the system's
// path. An empty result means not found, which ToolProcess::start turns into a message.
QString mdbToolPath(const MdbToolsOptions& options, const QString& name)
{
    if (!options.folder.isEmpty()) {
        const QFileInfo file(QDir(options.folder).filePath(name));
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

/// What a program wrote on its error output, shortened for a message.
QString toolErrorLines(const QByteArray& err)
{
    QString text = QString::fromUtf8(err.left(kShownErrorBytes)).trimmed();
    text.replace(QLatin1Char('\n'), QStringLiteral("; "));
    // keepErrors stores one byte more than is shown, so a size of 601 is the sign that something
    // was cut off.
    if (err.size() > kShownErrorBytes)
        text += QStringLiteral(" ...");
    return text;
}

/// One mdbtools program run as a child process under the time limits: its
/// standard output handed on as it comes, its error output kept.
class ToolProcess {
public:
    /// `deadline`: when the program must have finished, `limit` the time
    /// that stands for in a message.
    /// `where` opens each message ("table Users: ").
    ToolProcess(QString file, QString tool, std::chrono::milliseconds quiet, QDeadlineTimer deadline,
                std::chrono::milliseconds limit, QString where = {})
        : m_file(std::move(file)),
          m_tool(std::move(tool)),
          m_where(std::move(where)),
          m_quiet(quiet),
          m_whole(limit),
          m_deadline(deadline)
    {
    }
    // Ends a program that is still running when its reader is dropped early, for example when a
    // caller stops in the middle of a table.
    ~ToolProcess() { stop(); }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void start(const QString& program, const QStringList& arguments)
    {
        if (program.isEmpty())
            refuseOldFile(m_file, QStringLiteral("the program %1 of mdbtools is not installed").arg(m_tool));
        // Starts out empty, so the child inherits none of this process's variables that might
        // change the form of its output.
        QProcessEnvironment environment;
        // The C locale, so that numbers are written with a point whatever
        // this machine's locale; mdbtools writes UTF-8 unless told otherwise.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        m_process.setProcessEnvironment(environment);
        // A program that tries to read input meets the end at once instead of waiting for it.
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start(QIODevice::ReadOnly);
        if (!m_process.waitForStarted(int(m_quiet.count())))
            refuseOldFile(m_file, QStringLiteral("%1 could not be started (%2)").arg(m_tool, m_process.errorString()));
    }

    /// The next bytes of the standard output; false once the program has
    /// ended and everything is read. Throws OfficeFileError, the program
    /// killed, when it stays silent or runs beyond its time.
    bool read(QByteArray* chunk)
    {
        // Begins anew with each call, so it measures the silence while someone is waiting for
        // output. m_deadline runs on between calls and includes the time the caller spends on the
        // rows.
        QDeadlineTimer silence(m_quiet);
        for (;;) {
            // Emptied on each turn so that a talkative program's error output does not pile up in
            // memory.
            keepErrors();
            // Asked before the state of the process: output may still be waiting after the program
            // has ended, and the other order would lose it.
            if (m_process.bytesAvailable() > 0) {
                *chunk = m_process.readAllStandardOutput();
                return true;
            }
            // Says only that the program is gone. Whether it ended well is for finish to judge.
            if (m_process.state() == QProcess::NotRunning)
                return false;
            if (m_deadline.hasExpired())
                overran(QStringLiteral("did not finish within %1").arg(spanText(m_whole)));
            if (silence.hasExpired())
                overran(QStringLiteral("wrote nothing for %1").arg(spanText(m_quiet)));
            // Waits no longer than the nearer of the two limits, so that the checks above get
            // their turn in time.
            const int wait = int(std::min(silence.remainingTime(), m_deadline.remainingTime()));
            // A program that closed its output but runs on makes the wait
            // return at once: wait for its end a little instead of spinning.
            if (!m_process.waitForReadyRead(wait) && m_process.state() != QProcess::NotRunning)
                m_process.waitForFinished(std::min(wait, 100));
        }
    }

    /// Checks how the program ended. Throws OfficeFileError when it crashed,
    /// failed or wrote on its error output.
    void finish()
    {
        // The error output is collected after the wait, because a program may write its last
        // message just before it ends.
        m_process.waitForFinished(int(m_quiet.count()));
        keepErrors();
        if (m_process.state() != QProcess::NotRunning)
            overran(QStringLiteral("did not end"));
        const QString said = m_errors.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(toolErrorLines(m_errors));
        // Tested before the exit code, which has no meaning for a program that crashed.
        if (m_process.exitStatus() == QProcess::CrashExit)
            refuseOldFile(m_file, QStringLiteral("%1 ended abnormally, the file may be damaged%2").arg(m_tool, said));
        if (m_process.exitCode() != 0)
            refuseOldFile(m_file, QStringLiteral("%1 failed%2").arg(m_tool, said));
        // Exit code 0 is not enough: a program can complain about the data and still end normally,
        // and its output might then be incomplete.
        if (!said.isEmpty())
            refuseOldFile(m_file, QStringLiteral("%1 reported a problem%2").arg(m_tool, said));
    }

    /// Kills the program if it still runs.
    void stop()
    {
        // Makes repeated calls harmless: overran stops the program, and the destructor does so
        // again.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        // Gives the killed program a moment to be gone before the QProcess is destroyed.
        m_process.waitForFinished(5000);
    }

    // A crash gives -1, so a caller that tests for anything other than 0 catches it as well.
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

private:
    static QString spanText(std::chrono::milliseconds span)
    {
        // Short spans stay in milliseconds, as whole seconds would be too coarse: 1500 is shown as
        // 1500 ms, while 2500 is cut to 2 seconds.
        if (span < std::chrono::seconds(2))
            return QStringLiteral("%1 ms").arg(span.count());
        return QStringLiteral("%1 seconds").arg(std::chrono::duration_cast<std::chrono::seconds>(span).count());
    }

    void keepErrors()
    {
        const QByteArray more = m_process.readAllStandardError();
        // Keeps only the beginning, where the first complaint stands, and drops the rest.
        if (m_errors.size() < kShownErrorBytes + 1)
            m_errors += more.left(kShownErrorBytes + 1 - m_errors.size());
    }

    // Stops the program before throwing, so that no child outlives the error.
    [[noreturn]] void overran(const QString& how)
    {
        stop();
        refuseOldFile(m_file, QStringLiteral("%1 %2 and was stopped").arg(m_tool, how));
    }

    // Hides the function of the same name outside the class, so that every refusal made here
    // begins with m_where. The qualified call is needed: without it the method would call itself.
    [[noreturn]] void refuseOldFile(const QString& file, const QString& why) const
    {
        vornick::refuseOldFile(file, m_where + why);
    }

    QString m_file;
    QString m_tool;
    QString m_where;
    std::chrono::milliseconds m_quiet;
    std::chrono::milliseconds m_whole;
    // Set by the creator of the object. Programs that are given the same deadline share one span
    // of time between them.
    QDeadlineTimer m_deadline;
    QProcess m_process;
    QByteArray m_errors;
};

/// The whole standard output of a program that must end within the listing time.
QByteArray runMdbTool(const QString& file, const MdbToolsOptions& options, const QString& tool,
                   const QStringList& arguments, QDeadlineTimer listing, bool checkEnd = true,
                   int* exitCode = nullptr)
{
    // The deadline may have been running since an earlier program, while the message names the
    // whole listing time.
    ToolProcess process(file, tool, options.quiet, listing, options.listing);
    process.start(mdbToolPath(options, tool), arguments);
    QByteArray out, chunk;
    while (process.read(&chunk))
        out += chunk;
    // Without the check, error output is ignored and only the exit code is handed back, so that
    // the caller can word its own refusal.
    if (checkEnd) {
        process.finish();
    } else if (exitCode) {
        *exitCode = process.exitCode();
    }
    return out;
}

/// Refuses a file whose first page does not open as a Jet 4 database's does:
/// mdbtools takes even an empty file for a Jet 3 one.
void checkJet4Header(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuseOldFile(path, QStringLiteral("it cannot be opened (%1)").arg(file.errorString()));
    // Enough for the 20 bytes of the signature and the version byte that follows at 0x14.
    const QByteArray head = file.read(0x18);
    // The length is given because the signature contains zero bytes; without it the array would
    // end at the first of them and be empty.
    static const QByteArray jet = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    static const QByteArray ace = QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20);
    // Tested first so that an .accdb file gets its own message instead of the general one.
    if (head.startsWith(ace))
        refuseOldFile(path, QStringLiteral("it is an Access 2007 or later (.accdb) database, not a Jet 4 .mdb file"));
    if (head.size() < 0x18 || !head.startsWith(jet))
        refuseOldFile(path, QStringLiteral("it is not a Jet 4 database (.mdb) file"));
    // The check of the size above guarantees that this byte exists.
    const char version = head[0x14];
    if (version == 0)
        refuseOldFile(path, QStringLiteral("it is an Access 97 (Jet 3) database; only Jet 4 .mdb files are read"));
    if (version != 1)
        refuseOldFile(path, QStringLiteral("it is not a Jet 4 database (.mdb) file"));
}

// Compares the whole name with its capitals, as mdb-schema writes it. An unfamiliar type gives
// Unknown and does not fail the schema.
OldColumnType oldTypeNamed(const QString& name)
{
    static const struct {
        const char* name;
        OldColumnType type;
    } names[] = {
        {"Boolean", OldColumnType::Boolean},   {"Byte", OldColumnType::Byte},
        {"Integer", OldColumnType::Integer},   {"Long Integer", OldColumnType::Long},
        {"Currency", OldColumnType::Currency}, {"Single", OldColumnType::Single},
        {"Double", OldColumnType::Double},     {"DateTime", OldColumnType::DateTime},
        {"Binary", OldColumnType::Binary},     {"Text", OldColumnType::Text},
        {"OLE", OldColumnType::OLE},           {"Memo/Hyperlink", OldColumnType::Memo},
        {"Replication ID", OldColumnType::ReplicationId}, {"Numeric", OldColumnType::Numeric},
    };
    for (const auto& n : names)
        if (name == QLatin1String(n.name))
            return n.type;
    return OldColumnType::Unknown;
}

/// The bytes a value of a fixed type takes in a row of the file.
int oldFixedSize(OldColumnType type)
{
    // 0 stands for types without a fixed width, such as Text and Memo, and for Unknown. For Text
    // the caller puts the declared length in its place.
    switch (type) {
    case OldColumnType::Boolean:
    case OldColumnType::Byte: return 1;
    case OldColumnType::Integer: return 2;
    case OldColumnType::Long:
    case OldColumnType::Single: return 4;
    case OldColumnType::Currency:
    case OldColumnType::Double:
    case OldColumnType::DateTime: return 8;
    case OldColumnType::ReplicationId: return 16;
    case OldColumnType::Numeric: return 17;
    default: return 0;
    }
}

/// One column line of mdb-schema: "\t[name]\t\t\tType (n) NOT NULL, ".
bool parseSchemaColumn(const QString& line, OldColumn* column)
{
    // Worked through for a column [City] declared as Text (50) NOT NULL: the name is City, the
    // type Text, the size 50, and nullable becomes false. False is returned for a line of another
    // shape, and the column may then be partly filled.
    if (!line.startsWith(QLatin1String("\t[")))
        return false;
    // The bracket ends the name only together with the tab after it, so a bracket inside a name
    // does not cut it short.
    const qsizetype close = line.indexOf(QLatin1String("]\t"), 2);
    if (close < 0)
        return false;
    column->name = line.mid(2, close - 2);
    QString declared = line.mid(close + 1).trimmed();
    if (declared.endsWith(QLatin1Char(',')))
        declared.chop(1);
    // Trimmed again because removing the comma may leave a blank, and the tests of the ending need
    // the last character to count.
    declared = declared.trimmed();
    // Keeps the declaration as written, NOT NULL and numbers included, before the parts are taken
    // off below.
    column->typeText = declared;
    column->nullable = true;
    if (declared.endsWith(QLatin1String(" NOT NULL"))) {
        column->nullable = false;
        // The nine characters of NOT NULL with the blank before it. It has to go first, because
        // the numbers are looked for at the very end.
        declared.chop(9);
    }
    QList<int> numbers;
    if (declared.endsWith(QLatin1Char(')'))) {
        const qsizetype open = declared.lastIndexOf(QLatin1String(" ("));
        if (open < 0)
            return false;
        // Takes what stands between the parentheses. In "Numeric (18, 4)" `open` is 7 and the
        // length 15, so five characters from position 9 are split into 18 and 4.
        for (const QString& part : declared.mid(open + 2, declared.size() - open - 3).split(QLatin1Char(','))) {
            bool ok = false;
            numbers.append(part.trimmed().toInt(&ok));
            if (!ok)
                return false;
        }
        declared.truncate(open);
    }
    column->type = oldTypeNamed(declared);
    column->size = oldFixedSize(column->type);
    column->precision = column->scale = 0;
    // Numbers after other types are read but not used; those types keep their fixed size.
    if (column->type == OldColumnType::Text && numbers.size() == 1)
        column->size = numbers[0];
    if (column->type == OldColumnType::Numeric && numbers.size() == 2) {
        column->precision = numbers[0];
        column->scale = numbers[1];
    }
    // A Jet Yes/No column holds no Null, whatever the schema line says.
    if (column->type == OldColumnType::Boolean)
        column->nullable = false;
    return true;
}

/// The rows of one table from mdb-export, typed by the table's columns.
class MdbToolsRows final : public OldRowStream {
public:
    // The table's time limit starts here, when the stream is made, not at the first call of next.
    MdbToolsRows(QString file, OldTable table, const MdbToolsOptions& options)
        : m_file(std::move(file)),
          m_table(std::move(table)),
          m_process(m_file, QStringLiteral("mdb-export"), options.quiet, QDeadlineTimer(options.table), options.table,
                    QStringLiteral("table %1: ").arg(m_table.name)),
          m_split(options.rowBytes)
    {
        const QString format = QString::fromLatin1(kDateFormat);
        // The header line is switched off because MdbExportRows would take it for a row. The
        // double dash ends the options, so a table whose name begins with a dash is still read as
        // a name.
        m_process.start(mdbToolPath(options, QStringLiteral("mdb-export")),
                        {QStringLiteral("-H"), QStringLiteral("-D"), format, QStringLiteral("-T"), format,
                         QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("--"), m_file, m_table.name});
    }

    bool next(QVariantList* row) override
    {
        QList<OldField> fields;
        while (!m_split.takeRow(&fields)) {
            // Looked at only when no complete row is left, so the rows before a fault are
            // delivered before the error is thrown.
            if (!m_split.failure().isEmpty())
                fail(QStringLiteral("the output of mdb-export could not be split (%1)").arg(m_split.failure()));
            // Lets a call after the last row return false again without touching the finished
            // process.
            if (m_ended)
                return false;
            QByteArray chunk;
            if (m_process.read(&chunk)) {
                m_split.append(chunk);
                continue;
            }
            // Comes before the check for a broken row: when the program crashed halfway, the crash
            // is reported and not the cut row it caused.
            m_process.finish();
            if (!m_split.atRowStart())
                fail(QStringLiteral("the output of mdb-export ends inside a row"));
            m_ended = true;
        }
        // Counts from 1, for use in the messages.
        ++m_row;
        // Also guards the loop below, which uses one index for both fields and columns.
        if (fields.size() != m_table.columns.size())
            fail(QStringLiteral("row %1 has %2 values for %3 columns")
                     .arg(m_row)
                     .arg(fields.size())
                     .arg(m_table.columns.size()));
        row->clear();
        row->reserve(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const OldColumn& column = m_table.columns[i];
            const OldField& field = fields[i];
            // A text of 199,998 bytes passes. One of 199,999 is refused even if it is whole,
            // because it cannot be told from a text that was cut there.
            if ((column.type == OldColumnType::Text || column.type == OldColumnType::Memo)
                && field.text.size() >= kExportBufferText)
                fail(QStringLiteral("the text of column %1 in row %2 is longer than mdbtools can deliver whole")
                         .arg(column.name, QString::number(m_row)));
            // An empty optional means that the field does not fit its column's type. The message
            // quotes at most 40 bytes of it, since a value may be very long.
            const std::optional<QVariant> value = decodeOldValue(column.type, field);
            if (!value)
                fail(QStringLiteral("column %1 of row %2 holds \"%3\", which is no %4 value")
                         .arg(column.name)
                         .arg(m_row)
                         .arg(QString::fromUtf8(field.text.left(40)), oldColumnTypeName(column.type)));
            row->append(*value);
        }
        return true;
    }

private:
    // Ends mdb-export before throwing, since the rest of its output is of no use. The table is
    // named here because this refusal does not pass through ToolProcess.
    [[noreturn]] void fail(const QString& why)
    {
        m_process.stop();
        refuseOldFile(m_file, QStringLiteral("table %1: %2").arg(m_table.name, why));
    }

    // The order of declaration matters: m_process is initialised from m_file and m_table, so both
    // must stand before it.
    QString m_file;
    OldTable m_table;
    ToolProcess m_process;
    MdbExportRows m_split;
    qint64 m_row = 0;
    bool m_ended = false;
};

} // namespace

// The path is made absolute so that a later call of rows finds the same file even if the working
// directory has changed.
MdbToolsReader::MdbToolsReader(const QString& path, MdbToolsOptions options)
    : m_path(QFileInfo(path).absoluteFilePath()), m_options(std::move(options))
{
    const QFileInfo file(m_path);
    if (!file.exists())
        throw OfficeFileError(QStringLiteral("The old database %1 does not exist.").arg(shownOldFile(m_path)));
    if (!file.isFile() || !file.isReadable())
        refuseOldFile(m_path, QStringLiteral("it is no file this program may read"));

    // Runs before any program of mdbtools is started on the file.
    checkJet4Header(m_path);

    // One span for mdb-ver and mdb-schema together: time used by the first is missing for the
    // second.
    const QDeadlineTimer listing(m_options.listing);
    int versionExit = 0;
    // The end is not checked by finish, so that a file mdb-ver rejects gets the plain message
    // below rather than the text of a failed program.
    const QByteArray versionText = runMdbTool(m_path, m_options, QStringLiteral("mdb-ver"),
                                              {QStringLiteral("--"), m_path}, listing, false, &versionExit);
    const QString version = QString::fromUtf8(versionText).trimmed();
    if (versionExit != 0 || version.isEmpty())
        refuseOldFile(m_path, QStringLiteral("it is not a Jet 4 database (.mdb) file"));
    if (version == QLatin1String("JET3"))
        refuseOldFile(m_path, QStringLiteral("it is an Access 97 (Jet 3) database; only Jet 4 .mdb files are read"));
    if (version != QLatin1String("JET4"))
        refuseOldFile(m_path, QStringLiteral("it is a %1 database, not a Jet 4 .mdb file").arg(version));
    // A file of 10,000 bytes leaves a remainder of 1,808 and is refused, while 8,192 bytes are two
    // whole pages. Checked before mdb-schema has to walk through the pages.
    if (file.size() % kJet4PageSize != 0)
        refuseOldFile(m_path,
                      QStringLiteral("the file is cut short (%1 bytes, not a whole number of its 4 KB pages)")
                          .arg(file.size()));

    // The options reduce the output to the CREATE TABLE blocks that parseSchema accepts, since an
    // unexpected line inside a table is an error there. Not-null is asked for because
    // parseSchemaColumn reads it.
    const QByteArray ddl = runMdbTool(m_path, m_options, QStringLiteral("mdb-schema"),
                                      {QStringLiteral("--no-drop-table"), QStringLiteral("--not-null"),
                                       QStringLiteral("--no-default-values"), QStringLiteral("--no-not_empty"),
                                       QStringLiteral("--no-comments"), QStringLiteral("--no-indexes"),
                                       QStringLiteral("--no-relations"), QStringLiteral("--"), m_path,
                                       QStringLiteral("access")},
                                      listing);
    QString error;
    if (!parseSchema(ddl, &m_tables, &error))
        refuseOldFile(m_path, QStringLiteral("the list of its tables could not be understood (%1)").arg(error));
}

// Each call starts a new mdb-export, so several streams can be open at once. A stream keeps its
// own copies of the path and the table and does not depend on the reader afterwards.
std::unique_ptr<OldRowStream> MdbToolsReader::rows(const QString& name)
{
    const OldTable* found = table(name);
    if (!found)
        throw OfficeFileError(
            QStringLiteral("The old database %1 has no table %2.").arg(shownOldFile(m_path), name));
    return std::make_unique<MdbToolsRows>(m_path, *found, m_options);
}

// On failure `tables` may hold the tables read so far, so the list counts only when true is
// returned.
bool MdbToolsReader::parseSchema(const QByteArray& ddl, QList<OldTable>* tables, QString* error)
{
    tables->clear();
    const QStringList lines = QString::fromUtf8(ddl).split(QLatin1Char('\n'));
    OldTable* current = nullptr;
    bool inColumns = false;
    // Two variables hold the position: `current` is set from the name of a table to its end,
    // `inColumns` from the opening parenthesis on. Lines outside a table are passed over, but
    // between the name and the parenthesis nothing else may stand.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("CREATE TABLE ["))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                *error = QStringLiteral("line %1").arg(i + 1);
                return false;
            }
            // The opening words with the bracket are 14 characters long, and one more falls away
            // at the end: "CREATE TABLE [Users]" has 20 characters, so five are taken from
            // position 14.
            tables->append(OldTable{line.mid(14, line.size() - 15), {}});
            // Points into the list, which may move its elements when it grows, so it is set anew
            // after each append.
            current = &tables->last();
            inColumns = false;
        } else if (current && line == QLatin1String(" (")) {
            inColumns = true;
        } else if (inColumns && line == QLatin1String(");")) {
            inColumns = false;
            current = nullptr;
        } else if (inColumns) {
            OldColumn column;
            if (!parseSchemaColumn(line, &column)) {
                *error = QStringLiteral("line %1").arg(i + 1);
                return false;
            }
            current->columns.append(column);
        } else if (current) {
            *error = QStringLiteral("line %1").arg(i + 1);
            return false;
        }
    }
    // Without this check, output cut off in the middle would pass as a table with fewer columns.
    if (inColumns || current) {
        *error = QStringLiteral("it ends inside a table");
        return false;
    }
    return true;
}

} // namespace tavrell::vornick
