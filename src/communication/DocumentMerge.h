#pragma once

#include "communication/MergeCatalogue.h"
#include "communication/MergeData.h"
#include "communication/MergeFolder.h"
#include "communication/TemplateMerge.h"
#include "foundation/Visibility.h"

#include <QList>
#include <QString>
#include <utility>

namespace tavrell {
class ChangeStamps;
class DBase;
}

namespace tavrell::communication {

/// What the merges of a session read and write with: the database and the
/// change stamps, the field catalogues, whose records the user may see, the
/// user, the rights, the users whose records are visible (name, id; the
/// user first) and the session's private folder.
struct MergeEnvironment {
    DBase& db;
    ChangeStamps& stamps;
    catalog::DataDictionary& dictionary;
    Visibility visibility;
    int userId = 0;
    RightCheck hasRight;
    QList<std::pair<QString, int>> owners;
    MergeFolder folder;
};

/// The merge state one program run shares: the merge ids stored for the
/// next merge with id -1, with a text each (a flag's instructions), the
/// merge-in-progress flag and the contacts of the merge data built last.
class MergeState {
public:
    /// Stores the first `count` ids and texts (32-bit count); missing texts are empty.
    void SetMergeIds(const QList<qint32>& ids, const QStringList& texts, qint32 count);
    const QList<qint32>& mergeIds() const { return m_ids; }
    const QStringList& mergeTexts() const { return m_texts; }
    qint32 mergeIdCount() const { return qint32(m_ids.size()); }

    bool mergeInProgress = false;
    /// The contacts of the rows of the merge data built last.
    QList<qint32> lastDataContacts;

private:
    QList<qint32> m_ids;
    QStringList m_texts;
};

/// How a merge ended.
struct MergeOutcome {
    QString path;                ///< the merged document; empty when nothing was written
    qsizetype records = 0;
    QStringList unknownFields;   ///< fields the catalogue does not have, left as written
    /// Fields of records of another kind (an account's in a contact's
    /// letter), which this merge cannot fill: left as written.
    QStringList otherKindFields;
    QList<int> historyIds;       ///< the history rows written
    bool stopped = false;        ///< cancelled: nothing written
};

/// The salutation of a contact whose own is empty, as the name dialog fills
/// it: the title or else the first name, and the last name; a name without a
/// last name (an organisation's) as it stands.
QString FallbackSalutation(const QString& title, const QString& firstName, const QString& surname, const QString& name);

/// What a list merge with no member to merge says, as the list's e-mail does.
QString NoListMembersText();

/// What a merge of records by id says when none of them is stored any more.
QString DeletedRecordsText();

/// Merges `source`'s records into `templ` in `layout` and writes the result
/// (owner-only) into the session folder, named after `documentName`; with
/// `logHistory` the contacts get a history row each with it as attachment.
/// Throws CommunicationError (nothing to merge, no right), DbError.
MergeOutcome MergeTemplate(const MergeEnvironment& env, TemplateMerge& templ, const QString& documentName,
                           MergeLayout layout, const MergeSource& source, bool logHistory,
                           const MergeProgress& progress = {});

} // namespace tavrell::communication
