#pragma once

#include "catalog/ListQuery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::catalog {

class DataDictionary;

/// The status of a list member (column Status of listmmbr).
enum ListMemberStatus : int {
    lmsNone = 0,
    lmsSuccessful = 1,
    lmsResponded = 2,
    lmsInquired = 3,
    lmsNoInterest = 4,
    lmsCallBack = 5,
    lmsWillCall = 6,
    lmsBusy = 7,
};

/// The eight status names in code order; the default status is 0.
QStringList InitListStatuses();
constexpr int ListStatusCount = 8;

/// The statuses of a mask (bit i for status i) in ascending order joined by
/// ","; "" for a mask with none of bits 0 to 7 (0 means every status).
QString StatusMaskToList(int mask);
/// The statuses of a mask as numbers, ascending; empty for 0.
QList<int> StatusesOfMask(int mask);

/// Column width in twips, alignment and decimals of a member-grid column by field type.
int ColumnWidthForType(int type);
/// Qt alignment flags: centred for types 1 to 4, 7 and 54, else left; always vertically centred.
int ColumnAlignForType(int type);
int DecimalsForType(int type);

/// One column of the member grid: column 0 the hidden record id, column 1
/// the status, then one per output field.
struct MemberColumn {
    QString header;
    int width = 0;
    int alignment = 0;
};
QList<MemberColumn> SetupMemberGrid(const FieldMap& outputFields);

/// One row of the member grid.
struct MemberRow {
    qint32 id = -1;       ///< the member's record id; -1 for a row of an unsaved query result
    qint32 recordId = -1; ///< the record's id, also in an unsaved query result; -1 when not read
    int status = 0;
    QStringList cells;    ///< id text, status name, then one text per output field
};

/// How a cell value is shown: (value, field type, decimals) to text. The
/// default shows it as `FormatFieldValue` does, zero included.
using CellFormatter = std::function<QString(const QVariant&, int, int)>;

/// The rows of a list for its member grid, read from a query result in
/// batches, with each member's status. The statuses are read once per list.
class ListMemberRows {
public:
    ListMemberRows(DBase& db, DataDictionary& dictionary, CellFormatter formatter = {});

    /// Reads rows from `result` starting after `startRow` rows, at most
    /// `batch` of them (0: all). `listId` 0 shows an unsaved result: every row
    /// has status "None" and id -1, and the mask becomes 0. Rows whose status
    /// is not in `mask` (0: all) are skipped but still count against the batch.
    QList<MemberRow> FillListMembers(RecSet& result, const FieldMap& outputFields, qint32 listId, int listType,
                                     int& mask, int batch, int startRow);

private:
    DBase& m_db;
    DataDictionary& m_dictionary;
    CellFormatter m_format;
    qint32 m_statusList = 0;
    QHash<qint32, int> m_statuses;
};

/// The contacts behind the members of a list (for e-mail), limited to the
/// statuses of `mask` and to the contacts the user may see, ordered by
/// surname and name. nullptr for lists of products and library documents.
std::unique_ptr<RecSet> LoadListContacts(DBase& db, qint32 listId, int listType, int mask, const Visibility& visibility);

} // namespace tavrell::catalog
