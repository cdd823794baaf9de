#pragma once

#include <QString>
#include <QVariant>

namespace tavrell {
class DBase;
class RecSet;
class Visibility;
}
namespace tavrell::controls {


/// Small reads of one record by id, for the places that show a record they
/// do not load themselves. The four text lookups give an empty text for id 0,
/// for a missing row, for a record the visibility hides and on any database
/// error, and show no message.

/// The contact's name; `bIsClient` (when given) is set only when the row
/// exists: true exactly when the person type is "Client" (case counts).
QString GetContactName(DBase& db, const Visibility& visibility, int id, bool* bIsClient = nullptr);
/// The contact's name; appends to `text` one line per phone that is not
/// empty ("Home: ...", "Office: ", "Fax: ", "Cellular: ", "Beeper: ",
/// "Other: "), separated by carriage returns.
QString GetContactPhones(DBase& db, const Visibility& visibility, int id, QString& text);
/// The invoice's number (an invoice is seen through its billing account); `type` -1 for any type.
QString GetInvoiceNumber(DBase& db, const Visibility& visibility, int id, int type = -1);
/// The account number of a `files` row; `type` and `subtype` are set only when the row exists.
QString GetFileAccNum(DBase& db, const Visibility& visibility, int id, int* type = nullptr,
                      QString* subtype = nullptr);

/// The employee who owns the contact (clients.userid), which the records of
/// the contact take as theirs when they are loaded and saved; 0 for id 0, for
/// a missing contact and for one the visibility hides. Unlike the text
/// lookups above it throws DbError when the read fails, since a caller that
/// took 0 would store a record without its owner.
int GetContactUserID(DBase& db, const Visibility& visibility, int id);

/// The id of a product other than `exceptId` whose symbol is `symbol`
/// (compared without regard to case, blanks around it ignored); 0 for none
/// or an empty symbol. Products are found by their symbol (the pseudo
/// products among them), so a symbol names one product. Throws DbError.
int ProductWithSymbol(DBase& db, const QString& symbol, int exceptId = 0);
/// "The symbol ... is already used by another product."
QString symbolInUseMessage(const QString& symbol);

/// The value of a column of the cursor's current row, looked up as
/// sTable + sField ("clientsid"), then sTable + "." + sField, then sField.
/// Null reads as an empty text; no such column, no current row or any other
/// error gives an invalid QVariant.
QVariant GetFieldValue(const RecSet& rs, const QString& sField, const QString& sTable = {});

} // namespace tavrell::controls
