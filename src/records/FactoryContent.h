#pragma once

namespace tavrell {
class DBase;
}
namespace tavrell::records {

/// The account side of a new office: the account types ("acctypes") and the
/// investment objectives of accounts and products ("invobj"). A list the
/// office holds any entry of stays as it is. Throws DbError.
void writeFactoryContent(DBase& db);

} // namespace tavrell::records
