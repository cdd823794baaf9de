#pragma once

#include "exchange/ExchangeOperations.h"
#include "exchange/FieldMap.h"
#include "exchange/ImportExportMode.h"
#include "exchange/ImportTargets.h"

#include <QDialog>
#include <QElapsedTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QStackedWidget;

namespace tavrell {
class ChoiceCache;
class DBase;
class OptionsStore;
class Session;
}

namespace tavrell::controls {
class LUText;
class vText;
}

namespace tavrell::exchange {

/// What the wizard stands on besides the database.
struct WizardContext {
    OptionsStore& options;                ///< section IO of the user's options
    const Session& session;               ///< rights and the logged-on user
    const ExchangeOperations& operations; ///< the operations offered
    UserFieldSource userFields;           ///< the user's user fields, for the targets
    NewContactValues contactDefaults = {}; ///< what a new imported contact starts with
};

/// The Import/Export Wizard: the user picks an operation the program has and
/// the user's rights allow, names the data file, maps the file's fields on the
/// Format page (imports) or gives the period (ledger exports), and runs it on
/// the last page, whose status box logs the run. Closing after a run stores
/// the choices in options section IO; Cancel stores nothing.
class frmImportExport : public QDialog {
    Q_OBJECT
public:
    frmImportExport(DBase& db, const WizardContext& context, QWidget* parent = nullptr);
    ~frmImportExport() override;

    /// Appends one line to the status box and lets the window repaint.
    void ShowStatus(const QString& text);

    ImportExportMode mode() const { return m_mode; }
    const FieldMap& fieldMap() const { return m_map; }
    const ImportTargets& targets() const { return m_targets; }
    /// The status box's text.
    QString statusText() const;
    /// The map menu the Format page offers for the current mode.
    QMenu* mapMenu() const { return m_mapMenu; }
    /// True once Finish ran the operation.
    bool ran() const { return m_ran; }
    /// Records per batch of an import run (tests make it small).
    void setBatchSize(int size) { m_batchSize = size; }
    /// Escape and the window's close box; while a run goes on they cancel it.
    void reject() override;

private:
    enum class Page { Main, Format, DateRange, Finish };

    void buildPages();
    void loadSettings();
    void chooseOperation();
    void browse();
    void goNext();
    void goPrevious();
    void finishOrClose();
    void showPage(Page page);
    void showFinishPage(const QString& ready, bool employee);
    /// Fills the Employee box once: every visible employee, after the entry
    /// that stands for all of them.
    void loadEmployees();
    void rebuildMapMenu();
    void refreshFieldLines();
    /// The Format page's selected line; -1 when none shows as selected.
    int selectedFieldRow() const;
    void mapSelected(const ImportTarget& target);
    void clearSelected();
    void openMapMenu();
    bool checkPeriod();
    void runImport();
    /// Whether the file's header still names the fields of the map, in its order.
    bool mappedHeader(const QStringList& header) const;
    void runExport();
    void saveSettings();
    QString fileFilter() const;

    DBase& m_db;
    OptionsStore& m_options;
    const Session& m_session;
    const ExchangeOperations& m_operations;
    NewContactValues m_contactDefaults;
    ImportTargets m_targets;
    FieldMap m_map;
    ImportExportMode m_mode = ImportExportMode::ImportContacts;
    Page m_page = Page::Main;
    bool m_ran = false;
    bool m_running = false;                 // from Finish to the run's end
    bool m_ledgerPosted = false;            // a ledger export wrote its file
    QProgressDialog* m_progress = nullptr;  // the run's, while it shows one
    QString m_replaceConfirmed;   // the export file the user agreed to replace
    int m_batchSize = ImportDriver::defaultBatchSize;
    QElapsedTimer m_repaint;

    QStackedWidget* m_pages = nullptr;
    QListWidget* lstType = nullptr;
    QLineEdit* txtFile = nullptr;
    QPushButton* cmdFileBrowse = nullptr;
    QCheckBox* chkNew = nullptr;
    QLabel* lblSeparator = nullptr;
    QComboBox* cmbSeparator = nullptr;
    QListWidget* lstFields = nullptr;
    QPushButton* cmdMap = nullptr;
    QPushButton* cmdClear = nullptr;
    QMenu* m_mapMenu = nullptr;
    QHash<int, QLineEdit*> m_accounts;   // by IO tag
    controls::vText* txtStartDate = nullptr;
    controls::vText* txtEndDate = nullptr;
    QLabel* lblReady = nullptr;
    QLabel* lblEmployee = nullptr;
    controls::LUText* txtEmployee = nullptr;
    QPlainTextEdit* txtStatus = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdFinish = nullptr;
};

/// After an import ran: the code lists it may have added to (person types,
/// project classes) are read again into `choices`, what keeps their values
/// follows (`shell::codeListChanged`), and the set-up (the views refill their
/// code-list boxes) and the kinds it wrote are stamped, so that open views
/// show the new rows and entries.
void refreshAfterImport(ImportExportMode mode, ChoiceCache& choices);

/// Shows the wizard modally (the Tools command "ImportExport").
void ShowImportExport(DBase& db, QWidget* parent = nullptr);

} // namespace tavrell::exchange
