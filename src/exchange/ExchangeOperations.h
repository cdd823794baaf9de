#pragma once

#include "exchange/ImportDriver.h"
#include "exchange/ImportExportMode.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace tavrell {
class DBase;
}

namespace tavrell::exchange {

/// What the wizard's first page says about an import, handed to the importer.
struct ImportOptions {
    bool createNewContact = true;   ///< "Create New Contact Even if Name is Found"
    int ownerId = 0;                ///< the owner of new rows: the logged-on user
};

/// What an export reads from the wizard.
struct ExportRequest {
    ImportExportMode mode = ImportExportMode::ExportContacts;
    QString file;
    int employeeId = 0;             ///< 0: every employee whose records the user may see
    QDate start;                    ///< the ledger period (ledger exports only)
    QDate end;
    QHash<int, QString> accounts;   ///< the ledger account names by their IO tag (3-9, 12)
    std::function<void(const QString& line)> status;
};

/// The operations the program has. The importers and exports register here,
/// each for its mode; the wizard offers a mode only when its operation is
/// registered (and the user's rights allow it), so nothing is offered that
/// would not run.
class ExchangeOperations {
public:
    using ImporterFactory = std::function<std::unique_ptr<ImportRecordWriter>(const ImportOptions& options)>;
    /// Runs one export; throws std::exception with the reason on failure.
    using ExportRun = std::function<void(DBase& db, const ExportRequest& request)>;

    void addImport(ImportExportMode mode, ImporterFactory factory) { m_imports.insert(int(mode), std::move(factory)); }
    void addExport(ImportExportMode mode, ExportRun run) { m_exports.insert(int(mode), std::move(run)); }
    void clear();

    bool has(ImportExportMode mode) const { return m_imports.contains(int(mode)) || m_exports.contains(int(mode)); }
    /// The importer of an import mode; nullptr when none is registered.
    std::unique_ptr<ImportRecordWriter> importer(ImportExportMode mode, const ImportOptions& options) const;
    /// The export of an export mode; empty when none is registered.
    ExportRun exporter(ImportExportMode mode) const { return m_exports.value(int(mode)); }

private:
    QHash<int, ImporterFactory> m_imports;
    QHash<int, ExportRun> m_exports;
};

/// The program's operations.
ExchangeOperations& exchangeOperations();

} // namespace tavrell::exchange
