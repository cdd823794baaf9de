#pragma once

#include "exchange/ImportDriver.h"
#include "exchange/ImportExportMode.h"
#include "foundation/RightCheck.h"
#include "foundation/Visibility.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace tavrell {
class DBase;
}

namespace tavrell::exchange {

/// The user's defaults of a new contact (options section Defaults).
struct NewContactValues {
    QString personType = QStringLiteral("Prospect");
    int addressUse = 1;                      ///< the address in use: 0 home, 1 office, 2 other
    std::array<int, 4> phoneSlots{0, 1, 2, 5}; ///< the kinds of the four phone boxes
};

/// What the wizard's first page says about an import, handed to the importer.
struct ImportOptions {
    bool createNewContact = true;   ///< "Create New Contact Even if Name is Found"
    int ownerId = 0;                ///< the owner of new rows: the logged-on user
    Visibility visibility;          ///< whose contacts and projects a record may match
    /// The user's rights, checked by the importer for what it writes.
    RightCheck hasRight;
    NewContactValues defaults;
};

/// What an export reads from the wizard.
struct ExportRequest {
    ImportExportMode mode = ImportExportMode::ExportContacts;
    QString file;
    int employeeId = 0;             ///< 0: every employee whose records the user may see
    Visibility visibility;          ///< whose records the user may see
    QDate start;                    ///< the ledger period (ledger exports only)
    QDate end;
    QHash<int, QString> accounts;   ///< the ledger account names by their IO tag (3-9, 12)
    QLocale locale;                 ///< the short date format of the ledger's dates
    std::function<void(const QString& line)> status;
    /// Rows done and in all, now and then; false cancels the export, which
    /// then writes no file (ExportCancelled).
    std::function<bool(int done, int total)> progress;

    /// The condition on an owner column (a contact's `userid`): the chosen
    /// employee when the user may see that employee's records (else no row),
    /// or every employee the user may see; the shared owner 0 is not among them.
    Visibility::Condition ownerCondition(QStringView column) const;
    /// Tells the status box, when there is one.
    void say(const QString& line) const
    {
        if (status)
            status(line);
    }
    /// Tells the progress; throws ExportCancelled when the user cancelled.
    void advance(int done, int total) const;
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
