#pragma once

#include "foundation/Kinds.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

class RecordAccess;

/// One row the Find dialog found.
struct FoundRow {
    int id = 0;
    QString shown;   ///< the text the list shows first
    QString second;  ///< shown in parentheses after it; may be empty
    QString name;    ///< handed back to the caller: a contact's name, an account number, a symbol
    /// The list's line: the shown text, and "   (second)" when there is a second text.
    QString line() const;
};

/// What the Find dialog searches and how, per record kind (contacts,
/// projects, investment accounts, billing accounts, products).
///
/// The user's text is a begins-with match bound as a LIKE value: "*" stands
/// for any run of characters and "?" for any one character, every other
/// character is itself (apostrophes, "%" and "_" included). Contacts and
/// file records are limited to what the user may see.
namespace FindSearch {

/// "Find Contact", "Find " + project term, "Find Account", ...
QString caption(RecordKind kind, const QString& projectTerm = QStringLiteral("Project"));
int helpContext(RecordKind kind);
/// The "Search By" entries of the kind, from index 0.
QStringList searchByEntries(RecordKind kind, const QString& projectTerm = QStringLiteral("Project"));
/// True for the kinds with a filter: contacts, projects, billing accounts.
bool hasFilter(RecordKind kind);
/// The fixed filter entries after "All": billing accounts only; contacts
/// take their person types and projects their statuses.
QStringList billingFilters();
/// The per-user "System" value that keeps the filter index; 0 for none.
int filterOptionTag(RecordKind kind);

/// Text that the search refuses: a double quote.
bool hasQuotationMark(const QString& text);
QString quotationMarkMessage();

/// Runs one search. `searchBy` is the "Search By" index (one that is no
/// entry of the kind's list counts as 0); `filterIndex` 0 is "All";
/// `filterText` is the chosen filter entry's text (person type or project
/// status). Throws DbError when the query fails.
QList<FoundRow> search(DBase& db, const RecordAccess& access, RecordKind kind, int searchBy, int filterIndex,
                       const QString& filterText, const QString& text);

/// Whether a record picked from a recent list may be handed back: it still
/// exists, is of the kind, and the user may see it.
bool recordAvailable(DBase& db, const RecordAccess& access, RecordKind kind, int id);
/// Of `ids`, those `recordAvailable` would hand back, read set-wise.
QSet<int> availableRecords(DBase& db, const RecordAccess& access, RecordKind kind, const QList<int>& ids);
/// Of `ids`, those `recordAvailable` would hand back, each with the name it
/// is stored under now (as the search hands it back), read set-wise.
QHash<int, QString> availableRecordNames(DBase& db, const RecordAccess& access, RecordKind kind,
                                         const QList<int>& ids);
QString recordUnavailableMessage();
QString recordUnavailableTitle();

} // namespace FindSearch

} // namespace tavrell::shell
