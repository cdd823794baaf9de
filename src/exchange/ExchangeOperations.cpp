/*
 * Narrows an export to the chosen owner's rows, ends it when the progress callback returns false,
 * and looks up importers by mode in one registry shared by the whole program.
 */
#include "exchange/ExchangeOperations.h"

#include "exchange/ExportFile.h"

namespace tavrell::exchange {

Visibility::Condition ExportRequest::ownerCondition(QStringView column) const
{
    if (employeeId == 0)
        return visibility.condition(column);
    if (!visibility.sees(employeeId))
        return {QStringLiteral("1 = 0"), {}};
    // The column name becomes SQL text and only the id is bound, so callers must pass a fixed
    // name.
    return {column.toString() + QStringLiteral(" = ?"), {employeeId}};
}

void ExportRequest::advance(int done, int total) const
{
    if (progress && !progress(done, total))
        throw ExportCancelled();
}

void ExchangeOperations::clear()
{
    m_imports.clear();
    m_exports.clear();
}

std::unique_ptr<ImportRecordWriter> ExchangeOperations::importer(ImportExportMode mode, const ImportOptions& options) const
{
    const auto it = m_imports.constFind(int(mode));
    return it == m_imports.constEnd() ? nullptr : (*it)(options);
}

ExchangeOperations& exchangeOperations()
{
    static ExchangeOperations operations;
    return operations;
}

} // namespace tavrell::exchange
