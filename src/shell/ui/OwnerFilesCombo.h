#pragma once

#include <QString>

class QComboBox;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

class RecordAccess;

/// Adds the contact's projects, investment accounts and billing accounts
/// (the kinds the user has the right to) above the combo's entries, the
/// highest account number first, each with its file id as item data. The
/// combo is not cleared; database errors reach the caller.
void FillOwnerFiles(DBase& db, const RecordAccess& access, int ownerId, QComboBox* combo,
                    const QString& projectTerm = QStringLiteral("Project"));

} // namespace tavrell::shell
