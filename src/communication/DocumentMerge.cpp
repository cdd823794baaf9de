#include "communication/DocumentMerge.h"

#include "communication/CommunicationError.h"
#include "communication/ExchangeFile.h"
#include "communication/MergeCorrespondence.h"

#include <QFileInfo>

#include <array>

namespace tavrell::communication {

void MergeState::SetMergeIds(const QList<qint32>& ids, const QStringList& texts, qint32 count)
{
    m_ids.clear();
    m_texts.clear();
    const qint32 n = std::max<qint32>(0, std::min<qint32>(count, qint32(ids.size())));
    m_ids.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
        m_ids << ids[i];
        m_texts << texts.value(i);
    }
}

QString FallbackSalutation(const QString& title, const QString& firstName, const QString& surname, const QString& name)
{
    const QString last = surname.trimmed();
    if (!last.isEmpty()) {
        const QString before = !title.trimmed().isEmpty() ? title.trimmed() : firstName.trimmed();
        return before.isEmpty() ? last : before + u' ' + last;
    }
    return name.trimmed();
}

QString NoListMembersText()
{
    return QStringLiteral("The selected list either has no members or has no members for the active filters.");
}

QString DeletedRecordsText()
{
    return QStringLiteral("There is nothing to merge: the chosen records have been deleted meanwhile.");
}

MergeOutcome MergeTemplate(const MergeEnvironment& env, TemplateMerge& templ, const QString& documentName,
                           MergeLayout layout, const MergeSource& source, bool logHistory, const MergeProgress& progress)
{
    // A product list's members have no contact to write to: no matter of rights.
    if (!IsMergeableKind(source.kind))
        throw CommunicationError(UnmergeableKindText());
    const QList<catalog::FieldMap*> catalogues = CataloguesOfKind(env.dictionary, env.hasRight, source.kind);
    if (catalogues.isEmpty())
        throw CommunicationError(QStringLiteral("You do not have the right to merge these records."));
    QList<MergeColumn> columns;
    MergeOutcome out;
    // The column of a field, read once however often the template names it.
    const auto columnOf = [&](const QString& name) -> int {
        const std::optional<MergeColumn> column = FindMergeField(catalogues, name);
        if (!column)
            return -1;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns[i].field == column->field && columns[i].map == column->map)
                return int(i);
        columns << *column;
        return int(columns.size()) - 1;
    };
    out.unknownFields = templ.bind(columnOf);
    // A field the catalogues of other merges have is no typing error: the
    // user pasted it from "Merge Fields" into the letter of another kind.
    const QList<catalog::FieldMap*> everyCatalogue = MergeCatalogues(env.dictionary, env.hasRight);
    for (qsizetype i = out.unknownFields.size() - 1; i >= 0; --i)
        if (FindMergeField(everyCatalogue, out.unknownFields[i]))
            out.otherKindFields.prepend(out.unknownFields.takeAt(i));
    // A salutation left empty reads as the name dialog would fill it, so a
    // letter never opens "Dear ,": the parts it is made of are read too.
    int salutation = -1;
    for (qsizetype i = 0; i < columns.size() && salutation < 0; ++i)
        if (columns[i].field->FieldName.compare(QLatin1String("dear"), Qt::CaseInsensitive) == 0
            && columns[i].map->TableName.compare(QLatin1String("clients"), Qt::CaseInsensitive) == 0)
            salutation = int(i);
    std::array<int, 4> nameParts{-1, -1, -1, -1};
    if (salutation >= 0)
        nameParts = {columnOf(QStringLiteral("clients.Salute")), columnOf(QStringLiteral("clients.FirstNme")),
                     columnOf(QStringLiteral("clients.Surname")), columnOf(QStringLiteral("clients.Name"))};
    // Reading and writing count as one half of the way each.
    const qint64 expected = source.isList() ? 0 : source.ids.size();
    bool stopped = false;
    MergeRows rows = ReadMergeRows(
        env.db, env.dictionary, env.visibility, source, columns,
        [&](qint64 done) { return !progress || progress(done, std::max(expected, done) * 2); }, &stopped);
    if (stopped) {
        out.stopped = true;
        return out;
    }
    // A list whose members were all deleted (or have other statuses) is no
    // matter of the user's rights, as the records' message would have it:
    // it is told as the list's e-mail tells it.
    if (rows.size() == 0 && source.isList())
        throw CommunicationError(NoListMembersText());
    if (rows.size() == 0) {
        // Records deleted from another window or workstation since they were
        // chosen (a flag's contact, a record still shown) are no matter of
        // the user's rights either: the user would look for a setting.
        if (ReadMergeRows(env.db, env.dictionary, Visibility::everyone(), source, {}).size() == 0)
            throw CommunicationError(DeletedRecordsText());
        throw CommunicationError(QStringLiteral("There is nothing to merge: none of the chosen records is one you may see."));
    }
    if (salutation >= 0)
        for (QStringList& row : rows.values)
            if (row.value(salutation).trimmed().isEmpty())
                row[salutation] = FallbackSalutation(row.value(nameParts[0]), row.value(nameParts[1]),
                                                     row.value(nameParts[2]), row.value(nameParts[3]));
    const QByteArray content = templ.merge(layout, rows.values, [&](qint64 done, qint64 total) {
        return !progress || progress(total + done, total * 2);
    });
    if (content.isEmpty()) {
        out.stopped = true;
        return out;
    }
    out.records = rows.size();
    out.path = env.folder.freshFile(documentName, formatSuffix(templ.format()));
    writePrivateFile(out.path, content);
    if (logHistory)
        out.historyIds = LogMergeCorrespondence(env.db, env.stamps, env.userId, rows.contactIds,
                                                {QFileInfo(out.path).fileName(), out.path});
    return out;
}

} // namespace tavrell::communication
