#pragma once

namespace tavrell {
class DBase;
}
namespace tavrell::contacts {

/// The contact side of a new office: the person types ("persontypes", with
/// "Client", which cannot be deleted, and "Prospect") and the relations of
/// people to projects and to accounts ("projrelations",
/// "accountrelations"). A list the office holds any entry of stays as it is.
/// Throws DbError.
void writeFactoryContent(DBase& db);

} // namespace tavrell::contacts
