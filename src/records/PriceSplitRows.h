#pragma once

#include "shell/ChangeCheck.h"

#include <QString>
#include <QVariant>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::records {

/// What the price and split editor holds: the date as a QDateTime or Null
/// (no valid date), numbers as the boxes' texts.
struct PriceRowInput {
    QVariant date;
    QString price = QStringLiteral("0");
    QString factor = QStringLiteral("1");
};

struct SplitRowInput {
    QVariant date;
    QString ratio = QStringLiteral("0");
    QString basisFactor = QStringLiteral("1");
    QString decimals = QStringLiteral("0");
    bool rounding = true;
};

/// Which box a refused input is about, so the editor can put the focus there.
enum class RowInputField { None, Date, Price, Factor, Ratio, BasisFactor, Decimals };

struct RowInputProblem {
    RowInputField field = RowInputField::None;
    QString message;
    explicit operator bool() const { return field != RowInputField::None; }
};

/// The input of a price row that cannot be stored: no date, a negative price
/// or one larger than the office can hold, a factor of 0 or less. None when it may be written.
RowInputProblem checkPriceRow(const PriceRowInput& input);
/// The same for a split: no date, a ratio of 0 or less (it would zero every
/// lot), a basis factor below 0, decimals outside 0 to 8.
RowInputProblem checkSplitRow(const SplitRowInput& input);

/// The id of another price row of the product on the same day (`exceptId`
/// left out); 0 when there is none. Throws DbError.
qint32 priceRowOnDate(DBase& db, qint32 prodId, const QDate& day, qint32 exceptId);
/// "There is already a price ..." for the row found by `priceRowOnDate`.
QString priceRowOnDateMessage(DBase& db, qint32 rowId);

/// Whether the product a new price or split row belongs to is still stored
/// (another window or workstation may have deleted it). Throws DbError.
bool productExists(DBase& db, qint32 prodId);
/// "The product of this row has been deleted by another user. ..."
QString productGoneMessage();

/// The dates dropped to their day, numbers into the columns' exact types.
void writePriceRow(const PriceRowInput& input, RecSet& rs);
void writeSplitRow(const SplitRowInput& input, RecSet& rs);
/// The current row's values as the editor shows them.
PriceRowInput readPriceRow(const RecSet& rs);
SplitRowInput readSplitRow(const RecSet& rs);

/// Stores a split row and, in the same transaction, the product's split flag
/// (beensplit: whether any split row is left) and the quantities on hand of
/// its open lots in every account. A new row: `rs` holds it begun with
/// AddNew and its prod_id set. An existing row goes through the change check
/// against `snapshot` (Refused: nothing written). A failure anywhere,
/// the recomputation included, writes nothing and reaches the caller (DbError).
shell::CheckedSave SaveSplitRow(DBase& db, RecSet& rs, bool isNew, shell::RecordSnapshot& snapshot,
                                const SplitRowInput& input);
/// Deletes the cursor's current split row, with the flag and the lots as above.
void DeleteSplitRow(DBase& db, RecSet& rs);
/// The flag and the lots of a product after its split rows changed from
/// `changedFrom` on (the earliest day a row was added, deleted or edited
/// from or to; null: any day): its open lots, and those a close on or after
/// that day took from; inside the caller's transaction when one is open.
void SplitHistoryChanged(DBase& db, qint32 prodId, const QDate& changedFrom);

} // namespace tavrell::records
