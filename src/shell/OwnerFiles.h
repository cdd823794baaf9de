#pragma once

#include <QList>
#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

class RecordAccess;

/// One entry of a contact's projects, investment accounts and billing accounts.
struct OwnerFile {
    QString text;  ///< "Account: 100", "Project: P-7", "Billing Account: B-1"
    int id = 0;
};
/// The contact's files of the kinds the user has the right to, in
/// account-number order; none for a contact the user may not see. Database
/// errors reach the caller.
QList<OwnerFile> OwnerFiles(DBase& db, const RecordAccess& access, int ownerId,
                            const QString& projectTerm = QStringLiteral("Project"));

} // namespace tavrell::shell
