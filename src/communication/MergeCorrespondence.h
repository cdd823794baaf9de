#pragma once

#include <QList>
#include <QString>

namespace tavrell {
class ChangeStamps;
class DBase;
}

namespace tavrell::communication {

/// What a merged document leaves in the contacts' history.
struct MergedDocument {
    QString name;  ///< the document's name, after "Mail Document: "
    QString path;  ///< its file, the rows' attachment; empty: none
};

/// Writes one history row per contact of `contactIds` (0 skipped, each
/// contact once) by `userId`, now, of the activity type named `type`, with
/// `text` and the attachment (empty: none), in one bulk insert inside one
/// transaction, then stamps the contact history. Returns the new rows' ids
/// in the contacts' order; a contact no longer stored gets none. Throws
/// DbError (nothing written).
QList<int> LogContactHistory(DBase& db, ChangeStamps& stamps, int userId, const QList<qint32>& contactIds,
                             const QString& type, const QString& text, const QString& attachmentPath = {});

/// Writes one history row per contact of `contactIds` (0 skipped, each
/// contact once): a "Mail" row by `userId`, now, "Mail Document: " and the
/// name, the path as its attachment; all in one bulk insert inside one
/// transaction, then stamps the contact history. Returns the new rows' ids
/// in the contacts' order; a contact no longer stored gets none. Throws
/// DbError (nothing written).
QList<int> LogMergeCorrespondence(DBase& db, ChangeStamps& stamps, int userId, const QList<qint32>& contactIds, const MergedDocument& document);

/// The ids as the merge commands answer them: joined by commas.
QString joinIds(const QList<int>& ids);

} // namespace tavrell::communication
