/*
 * Carries out the commands of merge templates, which trade data with the program through files of
 * fixed names in the merge folder. `DoDDECommand` picks the handler by its verb and turns what the
 * handler throws into the answer's error text. `BuildMergeDataSource` replaces a request file with
 * the merged rows and keeps their contacts in the shared `MergeState`; `LogMergeCorrespondence`
 * later writes history for those contacts, so the data has to be built first.
 */
#include "communication/MergeCommands.h"

#include "catalog/FieldMap.h"
#include "catalog/ListQuery.h"
#include "communication/CommunicationError.h"
#include "communication/ExchangeFile.h"
#include "communication/MergeCorrespondence.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "lists/ListCatalogue.h"

#include <QFile>
#include <QRegularExpression>

namespace tavrell::communication {

namespace {

/// A request or exchange file larger than this is not read.
constexpr qint64 MaxExchangeFile = 1024 * 1024;

} // namespace

// Both arguments are kept as references and must outlive this object.
MergeCommands::MergeCommands(const MergeEnvironment& env, MergeState& state) : m_env(env), m_state(state) {}

QString MergeCommands::readFile(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        throw CommunicationError(QStringLiteral("The file %1 could not be read.").arg(name));
    // The size is checked before anything is read into memory; a file of exactly 1,048,576 bytes
    // still passes.
    if (f.size() > MaxExchangeFile)
        throw CommunicationError(QStringLiteral("The file %1 is too large.").arg(name));
    return QString::fromUtf8(f.readAll());
}

// Splits at the first blank only: "SelectList 12" gives the verb "SelectList" and the argument
// "12". `accepted` is set after the handler has returned, so a handler that throws leaves it false
// with an error text, while an unknown verb leaves it false with none.
CommandAnswer MergeCommands::DoDDECommand(const QString& command)
{
    const qsizetype blank = command.indexOf(u' ');
    const QString verb = blank < 0 ? command : command.left(blank);
    const QString argument = blank < 0 ? QString() : command.mid(blank + 1);
    const bool hasArgument = blank >= 0;
    CommandAnswer answer;
    try {
        if (verb == QLatin1String("Correspondence")) {
            m_env.stamps.SetDataChanged(ChangeKind::ContactHistory);
            if (correspondenceChanged)
                correspondenceChanged();
        } else if (verb == QLatin1String("SelectOwners")) {
            WriteOwnersFile();
        } else if (verb == QLatin1String("SelectField")) {
            WriteFieldMapFiles();
        } else if (verb == QLatin1String("SelectList")) {
            int userId = -1;
            if (hasArgument) {
                // A blank with nothing after it counts as an argument and is refused here, unlike
                // the bare verb, which writes an empty file.
                bool ok = false;
                userId = argument.trimmed().toInt(&ok);
                if (!ok)
                    throw CommunicationError(QStringLiteral("Type mismatch: \"%1\" is not a user's id.").arg(argument));
            }
            WriteListsFile(userId);
        } else if (verb == QLatin1String("AddCorrespondence")) {
            // The callback runs only once the rows are written, since a failure jumps to the
            // handlers below. The ids returned are not passed on in the answer.
            LogMergeCorrespondence();
            if (correspondenceChanged)
                correspondenceChanged();
        } else if (verb == QLatin1String("GetPath")) {
            answer.data = path();
        } else if (verb == QLatin1String("MergeComplete")) {
            m_state.mergeInProgress = false;
        } else if (verb == QLatin1String("BuildDataSource")) {
            // No argument, an empty one or exactly "2" means the list flag is a number; other
            // text, even " 2" after a second blank, means a Boolean.
            const bool numberFlag = !hasArgument || argument.isEmpty() || argument == QLatin1String("2");
            BuildMergeDataSource(numberFlag, false);
        } else {
            return answer;
        }
        answer.accepted = true;
    } catch (const CommunicationError& e) {
        answer.error = e.text();
    } catch (const DbError& e) {
        answer.error = e.text();
    } catch (const std::exception& e) {
        answer.error = QString::fromLocal8Bit(e.what());
    }
    return answer;
}

// The number in a file's name is the catalogue's position for this user, not a fixed number per
// table. The first line describes the table, each further line one field that is not hidden.
void MergeCommands::WriteFieldMapFiles()
{
    const QList<catalog::FieldMap*> maps = MergeCatalogues(m_env.dictionary, m_env.hasRight);
    for (qsizetype n = 0; n < maps.size(); ++n) {
        const catalog::FieldMap& map = *maps[n];
        ExchangeWriter w;
        w.text(map.TableName).text(map.TableDesc).number(map.SubType).endLine();
        for (int i = 1; i <= map.ItemCount(); ++i) {
            const auto field = map.GetField(i);
            if (!field || field->Hidden)
                continue;
            w.text(field->FieldName).text(field->FieldDesc).endLine();
        }
        writePrivateFile(file(QStringLiteral("tsff%1.tmp").arg(n)), w.content().toUtf8());
    }
}

void MergeCommands::WriteListsFile(int userId)
{
    ExchangeWriter w;
    // An id the user may not see (-1 without an argument) has no lists.
    if (userId > 0 && m_env.visibility.sees(userId)) {
        const QList<lists::ListEntry> entries = lists::ReadListCatalogue(m_env.db, m_env.visibility, m_env.hasRight, userId);
        for (const lists::ListEntry& e : entries) {
            // Lists the user may see but that belong to someone else are left out as well.
            if (e.type == catalog::ltProducts || e.ownerId != userId)
                continue;
            w.text(e.name).number(int(e.type)).number(e.id).endLine();
        }
    }
    writePrivateFile(file(QStringLiteral("tslf.tmp")), w.content().toUtf8());
}

void MergeCommands::WriteOwnersFile()
{
    ExchangeWriter w;
    for (const auto& [name, id] : m_env.owners)
        w.text(name).number(id).endLine();
    writePrivateFile(file(QStringLiteral("tsow.tmp")), w.content().toUtf8());
}

// The request is read in a fixed order: select text, id, list flag, kind, member statuses, field
// list. All checks come before the write at the end, so a refused request changes neither the file
// nor the contacts remembered from the last build.
void MergeCommands::BuildMergeDataSource(bool numberFlag, bool useStoredIds)
{
    ExchangeReader request(readFile(QStringLiteral("tswds.tmp")));
    const QString select = request.next();
    bool ok = false;
    const qint64 id = request.nextNumber(&ok);
    // The id is narrowed to 32 bits further down, so 2147483648 is refused here instead of turning
    // into another record's id. 0 is let through: outside a list it asks for the stored ids.
    if (!ok || id < 0 || id > std::numeric_limits<qint32>::max())
        throw CommunicationError(QStringLiteral("The merge request names no record."));
    // The flag has its own result because reading the kind overwrites `ok`.
    bool flagOk = true;
    const bool isList = numberFlag ? request.nextNumber(&flagOk) != 0 : request.nextBoolean(&flagOk);
    const qint64 kindNumber = request.nextNumber(&ok);
    if (!flagOk || !ok)
        throw CommunicationError(QStringLiteral("The merge request could not be read."));
    // "0, 3,3" yields the statuses 0 and 3, "8" is refused, and an empty text yields no statuses.
    QList<int> statuses;
    if (!parseStatuses(request.next(), statuses))
        throw CommunicationError(QStringLiteral("The merge request's member statuses are no statuses."));
    const QString fieldList = request.next();

    const auto kind = RecordKind(int(kindNumber));
    // The range is tested on the 64-bit number, because the cast to int could fold a huge value
    // onto a valid kind.
    if (kindNumber < 0 || kindNumber > 3 || !IsMergeableKind(kind))
        throw CommunicationError(UnmergeableKindText());
    // The select text only names columns: each must be table.column of a
    // catalogue the user may use for this kind; nothing of it is run.
    static const QRegularExpression shape(QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(select);
    if (!m.hasMatch())
        throw CommunicationError(QStringLiteral("The merge request's columns are not of the form SELECT ... FROM."));
    static const QRegularExpression qualified(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    const QList<catalog::FieldMap*> catalogues = CataloguesOfKind(m_env.dictionary, m_env.hasRight, kind);
    QList<MergeColumn> columns;
    for (const QString& item : m.captured(1).split(u',')) {
        const QString text = item.trimmed();
        if (!qualified.match(text).hasMatch())
            throw CommunicationError(QStringLiteral("\"%1\" is not a column of the field catalogue.").arg(text));
        const std::optional<MergeColumn> column = FindMergeField(catalogues, text);
        // `FindMergeField` also accepts aliases and descriptions; this comparison keeps only a
        // column whose table and field are the ones asked for.
        if (!column || column->sql().compare(text, Qt::CaseInsensitive) != 0)
            throw CommunicationError(QStringLiteral("\"%1\" is not a column of the field catalogue you may use.").arg(text));
        columns << *column;
    }
    const QStringList names = fieldList.split(u',');
    // The field list becomes the header line as raw text, so a line break or quote in it would
    // break the file's layout. Three columns need exactly two commas.
    if (names.size() != columns.size() || fieldList.contains(u'\r') || fieldList.contains(u'\n') || fieldList.contains(u'"'))
        throw CommunicationError(QStringLiteral("The merge request's field list does not match its columns."));

    MergeSource source;
    source.kind = kind;
    if (isList) {
        source.listId = qint32(id);
        source.statuses = statuses;
        if (source.listId == 0)
            throw CommunicationError(QStringLiteral("The merge request names no list."));
    } else if (useStoredIds || id == 0) {
        // Id 0 merges the ids held in the state, id 57 that one record.
        source.ids = m_state.mergeIds();
    } else {
        source.ids = {qint32(id)};
    }
    const MergeRows rows = ReadMergeRows(m_env.db, m_env.dictionary, m_env.visibility, source, columns);
    ExchangeWriter w;
    // The header gains a leading "id" column, which holds the contact's id even when projects or
    // accounts are merged.
    w.raw(QStringLiteral("id")).raw(fieldList).endLine();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        w.text(QString::number(rows.contactIds[r]));
        for (const QString& value : rows.values[r])
            w.text(value);
        w.endLine();
    }
    // This overwrites the request, so each build needs a newly written one.
    writePrivateFile(file(QStringLiteral("tswds.tmp")), w.content().toUtf8());
    // Set last, so an exception further up leaves the contacts of the previous build in place.
    m_state.lastDataContacts = rows.contactIds;
}

QString MergeCommands::LogMergeCorrespondence()
{
    const QString path = file(QStringLiteral("tscorr.tmp"));
    QString content;
    try {
        content = readFile(QStringLiteral("tscorr.tmp"));
    } catch (...) {
        // The file is used up even when it cannot be read or is too large, so a stale one is not
        // taken for the next document.
        QFile::remove(path);
        throw;
    }
    QFile::remove(path);
    ExchangeReader fields(content);
    MergedDocument document;
    document.name = fields.next().left(200);
    document.path = fields.next();
    // A path that is only a backslash and the name holds no folder: "\Letter.doc" for "Letter.doc"
    // is cleared. One over 255 characters is dropped whole, since a shortened path would point to
    // a different file.
    if (document.path == u'\\' + document.name || document.path.size() > 255)
        document.path.clear();
    // The namespace is needed: inside the class the plain name finds this method, not the free
    // function.
    const QList<int> ids = communication::LogMergeCorrespondence(m_env.db, m_env.stamps, m_env.userId,
                                                                 m_state.lastDataContacts, document);
    return joinIds(ids);
}

} // namespace tavrell::communication
