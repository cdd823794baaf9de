#include "communication/DocumentMerge.h"

#include "communication/CommunicationError.h"
#include "communication/ExchangeFile.h"
#include "communication/MergeCorrespondence.h"

#include <QFileInfo>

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

MergeOutcome MergeTemplate(const MergeEnvironment& env, TemplateMerge& templ, const QString& documentName,
                           MergeLayout layout, const MergeSource& source, bool logHistory, const MergeProgress& progress)
{
    const QList<catalog::FieldMap*> catalogues = CataloguesOfKind(env.dictionary, env.hasRight, source.kind);
    if (catalogues.isEmpty())
        throw CommunicationError(QStringLiteral("You do not have the right to merge these records."));
    QList<MergeColumn> columns;
    MergeOutcome out;
    out.unknownFields = templ.bind([&](const QString& name) -> int {
        const std::optional<MergeColumn> column = FindMergeField(catalogues, name);
        if (!column)
            return -1;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns[i].field == column->field && columns[i].map == column->map)
                return int(i);
        columns << *column;
        return int(columns.size()) - 1;
    });
    // Reading and writing count as one half of the way each.
    const qint64 expected = source.isList() ? 0 : source.ids.size();
    bool stopped = false;
    const MergeRows rows = ReadMergeRows(
        env.db, env.dictionary, env.visibility, source, columns,
        [&](qint64 done) { return !progress || progress(done, std::max(expected, done) * 2); }, &stopped);
    if (stopped) {
        out.stopped = true;
        return out;
    }
    if (rows.size() == 0)
        throw CommunicationError(QStringLiteral("There is nothing to merge: none of the chosen records is one you may see."));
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
