#pragma once

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

/// The project classes ("projtypes") and project types ("projsubtypes") of a
/// new office. The shell, home of the code-list editor, keeps them until the
/// projects area arrives and takes them over. A list the office holds any
/// entry of stays as it is. Throws DbError.
void writeFactoryContent(DBase& db);

} // namespace tavrell::shell
