#include "exchange/ExchangeOperations.h"

namespace tavrell::exchange {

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
