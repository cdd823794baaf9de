/*
 * Runs the database management window: backup to and restore from a zip archive, compaction with
 * repair, emptying, upgrades, SQL statements and remote databases. The button handlers check the
 * fields and ask their questions in the window's thread, then pass long work to one BackgroundWork
 * through startOperation or startUpgrade, whose finishing callback frees the button, shows the
 * result and emits operationFinished. Creating and synchronizing remote databases run in the
 * window's thread instead, with the tabs disabled. The tabs share six path fields known by index.
 * Closing the window stops running work first and then saves the settings.
 */
#include "vornick/ui/frmVornick.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Logon.h"
#include "foundation/DocumentOpener.h"
#include "foundation/DBase.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeLocation.h"
#include "foundation/OfficeSwap.h"
#include "foundation/ui/FileDialogs.h"
#include "setup/RemoteSync.h"
#include "setup/ui/frmSelectDB.h"
#include "vornick/OfficeEmptying.h"
#include "vornick/OfficeMaintenance.h"
#include "vornick/OfficeMigration.h"
#include "vornick/OfficeRepair.h"
#include "vornick/RemoteDatabases.h"
#include "vornick/UpgradeDriver.h"
#include "vornick/VornickSettings.h"
#include "vornick/ui/BackgroundWork.h"
#include "vornick/ui/ButtonKeys.h"
#include "vornick/ui/frmConvert.h"
#include "vornick/ui/frmSQLStatement.h"
#include "vornick/ui/ServerCopyPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace tavrell::vornick {

namespace {

// The fields are known by bare index: 0 the office to back up, 1 the office of the operations tab,
// 2 and 3 the old and new office of an upgrade, 4 the folder to restore to, 5 the master database.
// pathRow stores by index into lists of this length, so a further field needs a higher count here.
constexpr int kPathFields = 6;
const QString kDatabaseFilter = QStringLiteral("Database Files|*.db");
const QString kZipFilter = QStringLiteral("Zip File|*.zip");
/// The old office of an upgrade: an old program's file, or an office of this one.
const QString kOldDatabaseFilter = QStringLiteral("Database Files|*.mdb;*.db");

QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}


} // namespace

frmVornick::frmVornick(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVornick"));
    setWindowTitle(QStringLiteral("Database Management"));
    // A fixed dialog border with a close box, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_work = new BackgroundWork(this);
    // Full length before the tabs are made: they ask for rows in the order 0, 4, 1, 2, 3, 5, and
    // pathRow assigns by index into lists that must already reach that far.
    m_txtDB.fill(nullptr, kPathFields);
    m_cmdDatabase.fill(nullptr, kPathFields);
    m_pathRows.fill(nullptr, kPathFields);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // Every tab in sight: the window is as wide as its tab captions.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->addTab(makeBackupTab(), QStringLiteral("Backup/Restore"));
    m_tabs->addTab(makeOperationsTab(), QStringLiteral("&Database Operations"));
    m_tabs->addTab(makeUpgradeTab(), QStringLiteral("Upgrade"));
    m_tabs->addTab(makeRemoteTab(), QStringLiteral("Remote Database Manager"));
    m_tabs->setCurrentIndex(1);

    auto* cmdClose = new QPushButton(QStringLiteral("Close"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // The dialog keeps to the size its layout asks for, so it cannot be resized by hand and
    // follows when rows are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    enterPressesFocusedButton(this);

    // Fields on all four tabs are filled here, so the tabs have to exist by now. showBackupMode
    // then hides the restore folder's row, which shares its place with the office's row.
    readSettings();
    showBackupMode();
    FillSyncList();
}

frmVornick::~frmVornick()
{
    // Covers a window destroyed without having been closed; after a normal close nothing is
    // running and the work part returns at once. The child widgets it touches still exist here,
    // since Qt deletes them after this body.
    stopOperation();
}

// Makes one path field with its browse button and enters both, and the row holding them, under
// `index`. The row has no parent until the caller puts it in a layout. The whole row is kept as
// well, so the backup and restore modes can swap rows 0 and 4 by visibility.
QWidget* frmVornick::pathRow(int index)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("txtDB%1").arg(index));
    field->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral(".."));
    browse->setObjectName(QStringLiteral("cmdDatabase%1").arg(index));
    browse->setAutoDefault(false);
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this, index] { browseDatabase(index); });
    layout->addWidget(field);
    layout->addWidget(browse);
    m_txtDB[index] = field;
    m_cmdDatabase[index] = browse;
    m_pathRows[index] = row;
    return row;
}

QWidget* frmVornick::makeBackupTab()
{
    auto* tab = new QWidget;
    auto* frame = new QGroupBox;
    auto* grid = new QGridLayout(frame);

    m_optBackup = new QRadioButton(QStringLiteral("Backup Database"));
    m_optBackup->setObjectName(QStringLiteral("optBackup"));
    m_optBackup->setChecked(true);
    m_optRestore = new QRadioButton(QStringLiteral("Restore Database"));
    m_optRestore->setObjectName(QStringLiteral("optRestore"));
    // clicked comes from the user's click, where toggled would also fire for the button being
    // switched off and for setChecked. The starting mode is therefore set by the constructor's own
    // call of showBackupMode.
    connect(m_optBackup, &QRadioButton::clicked, this, &frmVornick::showBackupMode);
    connect(m_optRestore, &QRadioButton::clicked, this, &frmVornick::showRestoreMode);
    m_cmdBackup = new QPushButton(QStringLiteral("Backup"));
    m_cmdBackup->setObjectName(QStringLiteral("cmdBackup"));
    m_cmdBackup->setAutoDefault(false);
    connect(m_cmdBackup, &QPushButton::clicked, this, &frmVornick::runAction);

    m_label1 = new QLabel(QStringLiteral("Database"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    // The Backup-mode and Restore-mode fields share one place.
    auto* databaseRows = new QVBoxLayout;
    databaseRows->addWidget(pathRow(0));
    databaseRows->addWidget(pathRow(4));

    m_txtZipPath = new QLineEdit;
    m_txtZipPath->setObjectName(QStringLiteral("txtZipPath"));
    auto* cmdBrowse = new QPushButton(QStringLiteral(".."));
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAutoDefault(false);
    cmdBrowse->setFixedWidth(32);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmVornick::browseArchive);
    auto* zipRow = new QHBoxLayout;
    zipRow->addWidget(m_txtZipPath);
    zipRow->addWidget(cmdBrowse);

    // Archives no longer span diskettes: the choice is kept in the settings
    // as it was, and not offered.
    m_chkSpan = new QCheckBox(QStringLiteral("Span Multiple Disks"));
    m_chkSpan->setObjectName(QStringLiteral("chkSpan"));
    m_chkSpan->setVisible(false);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("lblFlood"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->setAlignment(Qt::AlignCenter);
    auto* lblProgress = new QLabel(QStringLiteral("Progress"));
    lblProgress->setObjectName(QStringLiteral("lblProgress"));

    auto* modes = new QVBoxLayout;
    modes->addWidget(m_optBackup);
    modes->addWidget(m_optRestore);
    grid->addLayout(modes, 0, 0, 1, 2);
    grid->addWidget(m_cmdBackup, 0, 2, Qt::AlignTop);
    grid->addWidget(m_label1, 1, 0, 1, 3);
    grid->addLayout(databaseRows, 2, 0, 1, 3);
    grid->addWidget(wrappedLabel(QStringLiteral("Please enter the path and filename of the archive file (filename.zip)")),
                    3, 0, 1, 3);
    grid->addLayout(zipRow, 4, 0, 1, 3);
    grid->addWidget(m_chkSpan, 5, 0, 1, 3);
    grid->addWidget(lblProgress, 6, 0);
    grid->addWidget(m_progress, 6, 1, 1, 2);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(frame);
    layout->addStretch();
    return tab;
}

QWidget* frmVornick::makeOperationsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Database")));
    layout->addWidget(pathRow(1));

    auto* operations = new QGroupBox;
    auto* grid = new QGridLayout(operations);
    m_cmdCompress = new QPushButton(QStringLiteral("Compress/Repair"));
    m_cmdCompress->setObjectName(QStringLiteral("cmdCompress"));
    m_cmdCompress->setAutoDefault(false);
    connect(m_cmdCompress, &QPushButton::clicked, this, &frmVornick::CompressDatabase);
    grid->addWidget(m_cmdCompress, 0, 0, Qt::AlignTop);
    grid->addWidget(wrappedLabel(QStringLiteral("Compressing and repairing a database can clean up errors and save "
                                                "hard drive space.")),
                    0, 1);
    m_cmdEmpty = new QPushButton(QStringLiteral("Empty Database"));
    m_cmdEmpty->setObjectName(QStringLiteral("cmdEmpty"));
    m_cmdEmpty->setAutoDefault(false);
    connect(m_cmdEmpty, &QPushButton::clicked, this, &frmVornick::ClearData);
    grid->addWidget(m_cmdEmpty, 1, 0, Qt::AlignTop);
    grid->addWidget(wrappedLabel(QStringLiteral("For new users, emptying the database will clear out any sample data "
                                                "and data you entered in your product evaluation.  CAUTION:  This "
                                                "will DELETE all data from the database.")),
                    1, 1);
    auto* cmdSQLStatement = new QPushButton(QStringLiteral("SQL Statement"));
    cmdSQLStatement->setObjectName(QStringLiteral("cmdSQLStatement"));
    cmdSQLStatement->setAutoDefault(false);
    connect(cmdSQLStatement, &QPushButton::clicked, this, [this] {
        // An empty field does nothing.
        if (m_txtDB[1]->text().trimmed().isEmpty())
            return;
        // officeFile has told or asked the user whenever it gives an empty path, so nothing is
        // added here. The statement window is modal, and the call returns when it is closed.
        if (const QString office = officeFile(m_txtDB[1]->text()); !office.isEmpty())
            ShowSqlStatementWindow(office, this);
    });
    grid->addWidget(cmdSQLStatement, 2, 0, Qt::AlignTop);
    grid->addWidget(wrappedLabel(QStringLiteral("Execute a SQL Statement against the database")), 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(operations);

    // Passed as a function, so that the path is read from field 1 at the time of the call. The
    // true argument leaves out the question about an office already on a server, as the copy is
    // meant for a server.
    m_serverCopy = new ServerCopyPanel([this] { return officeFile(m_txtDB[1]->text(), true); });
    connect(m_serverCopy, &ServerCopyPanel::finished, this, &frmVornick::operationFinished);
    layout->addWidget(m_serverCopy);
    layout->addStretch();
    return tab;
}

QWidget* frmVornick::makeUpgradeTab()
{
    auto* tab = new QWidget;
    auto* frame = new QGroupBox(QStringLiteral("Upgrade from a Previous Version"));
    auto* layout = new QVBoxLayout(frame);
    m_label5 = new QLabel(QStringLiteral("Enter the path and name of the database from the old version:"));
    m_label5->setObjectName(QStringLiteral("Label5"));
    layout->addWidget(m_label5);
    layout->addWidget(pathRow(2));
    m_label4 = new QLabel(QStringLiteral("Enter a path and name for the new database:"));
    m_label4->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(m_label4);
    layout->addWidget(pathRow(3));
    m_chkSqlServerUpgrade = new QCheckBox(QStringLiteral("The original office is on a PostgreSQL server"));
    m_chkSqlServerUpgrade->setObjectName(QStringLiteral("chkSqlServerUpgrade"));
    connect(m_chkSqlServerUpgrade, &QCheckBox::toggled, this, &frmVornick::upgradeKindChanged);
    layout->addWidget(m_chkSqlServerUpgrade);
    auto* noSqlServer = wrappedLabel(QStringLiteral("An office of the old program kept in a SQL Server database is not "
                                                    "read here: copy it into an Access file (.mdb) with SQL Server's "
                                                    "own tools, and upgrade that file."));
    noSqlServer->setObjectName(QStringLiteral("lblNoSqlServer"));
    layout->addWidget(noSqlServer);
    m_cmdUpgrade = new QPushButton(QStringLiteral("&Upgrade"));
    m_cmdUpgrade->setObjectName(QStringLiteral("cmdUpgrade"));
    m_cmdUpgrade->setAutoDefault(false);
    connect(m_cmdUpgrade, &QPushButton::clicked, this, &frmVornick::upgrade);
    layout->addWidget(m_cmdUpgrade, 0, Qt::AlignLeft);
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->addWidget(frame);
    tabLayout->addStretch();
    return tab;
}

QWidget* frmVornick::makeRemoteTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    m_lstRemoteDBs = new QTreeWidget;
    m_lstRemoteDBs->setObjectName(QStringLiteral("lstRemoteDBs"));
    m_lstRemoteDBs->setHeaderLabels({QStringLiteral("Database"), QStringLiteral("Status")});
    m_lstRemoteDBs->setRootIsDecorated(false);
    m_lstRemoteDBs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstRemoteDBs->header()->resizeSection(0, 380);
    layout->addWidget(m_lstRemoteDBs);

    const auto button = [this](const QString& name, const QString& caption, void (frmVornick::*handler)()) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto* sync = new QGroupBox(QStringLiteral("Synchronize Selected Database(s)"));
    auto* syncLayout = new QHBoxLayout(sync);
    m_cmdSync = button(QStringLiteral("cmdSync"), QStringLiteral("Synchronize..."), &frmVornick::showSyncMenu);
    syncLayout->addWidget(m_cmdSync);
    syncLayout->addWidget(button(QStringLiteral("cmdViewLog"), QStringLiteral("View Log File..."), &frmVornick::viewSyncLog));
    layout->addWidget(sync);

    m_mnSyncPopup = new QMenu(QStringLiteral("Sync"), this);
    m_mnSyncPopup->setObjectName(QStringLiteral("mnSyncPopup"));
    // The three sync entries differ in the index they pass: 0 for a full exchange, 1 for import, 2
    // for export; mnSync turns it into a SyncKind.
    QAction* full = m_mnSyncPopup->addAction(QStringLiteral("&Synchronize Selected Database(s)"), this, [this] { mnSync(0); });
    full->setObjectName(QStringLiteral("mnSync"));
    m_mnSyncPopup->setDefaultAction(full);
    m_mnSyncPopup->addSeparator();
    QMenu* advanced = m_mnSyncPopup->addMenu(QStringLiteral("&Advanced"));
    advanced->setObjectName(QStringLiteral("mnAdvanced"));
    advanced->addAction(QStringLiteral("&Import Changes from Selected Database(s)"), this, [this] { mnSync(1); })
        ->setObjectName(QStringLiteral("mnSync2"));
    advanced->addAction(QStringLiteral("&Export Changes to Selected Database(s)"), this, [this] { mnSync(2); })
        ->setObjectName(QStringLiteral("mnSync3"));

    auto* manage = new QGroupBox(QStringLiteral("Manage Remote Databases"));
    auto* manageLayout = new QVBoxLayout(manage);
    manageLayout->addWidget(
        button(QStringLiteral("cmdNewRemote"), QStringLiteral("Create New Remote Database..."), &frmVornick::newRemote));
    manageLayout->addWidget(
        button(QStringLiteral("cmdRemoveRemote"), QStringLiteral("Remove Remote DB from List"), &frmVornick::removeRemote));
    manageLayout->addWidget(
        button(QStringLiteral("cmdAddRemote"), QStringLiteral("Add Existing Remote DB to List..."), &frmVornick::addRemote));
    layout->addWidget(manage);

    layout->addWidget(new QLabel(QStringLiteral("Master Database")));
    layout->addWidget(pathRow(5));
    return tab;
}

void frmVornick::FillSyncList()
{
    m_lstRemoteDBs->clear();
    for (const RemoteDatabases::Registration& r : RemoteDatabases::registered()) {
        auto* row = new QTreeWidgetItem(m_lstRemoteDBs, {r.path, QString()});
        // The registration's number travels with the row because removeRemote asks for it; the
        // row's position in the list need not be the same.
        row->setData(0, Qt::UserRole, r.number);
    }
}

// Reads the master from field 5. Without a usable one it shows the message and moves the focus
// there, so callers simply return on nullopt.
std::optional<ConnectionSettings> frmVornick::remoteMaster()
{
    const std::optional<ConnectionSettings> master = masterSettings(m_txtDB[5]->text());
    if (!master) {
        AppMsgBox(QStringLiteral("You must specify the master database."));
        m_txtDB[5]->setFocus();
    }
    return master;
}

void frmVornick::newRemote()
{
    const std::optional<ConnectionSettings> master = remoteMaster();
    if (!master)
        return;
    // A master file that is not there is told before the user picks a file
    // for a replica that cannot be made.
    try {
        checkMasterPresent(*master);
    } catch (const OfficeFileError& e) {
        AppMsgBox(e.text() + QStringLiteral("  Remote database not created."));
        m_txtDB[5]->setFocus();
        return;
    }
    // The dialog starts beside a master file, else where file dialogs start.
    QString folder = FileDialogStartFolder();
    // A master on a server has no folder here, and a folder that does not exist is no use to the
    // dialog, so both keep the general start folder. A master /data/office.db makes the dialog
    // propose /data/remote.db.
    if (master->engine == Engine::SQLite && QFileInfo(QFileInfo(master->path).absolutePath()).isDir())
        folder = QFileInfo(master->path).absolutePath();
    const QString start = QDir(folder).filePath(QStringLiteral("remote.db"));
    // chooseReplicaFile, when set, takes the place of the file dialog; true asks for a new file,
    // false in addRemote for an existing one.
    const QString chosen = chooseReplicaFile ? chooseReplicaFile(true, start) : AskSaveFileName(start, this, kDatabaseFilter, QStringLiteral("db"));
    if (chosen.isEmpty())
        return;
    // The error text is carried out of the block so that its message appears after the wait cursor
    // is gone and the tabs are enabled again.
    QString failure;
    {
        WaitCursor wait;
        m_tabs->setEnabled(false);
        try {
            CreateRemoteDB(*master, chosen, [this](const ConnectionSettings& server) {
                return setup::askServerPassword(server, this, QStringLiteral("Master Database"));
            });
        } catch (const OfficeFileError& e) {
            failure = e.text();
        }
        m_tabs->setEnabled(true);
    }
    FillSyncList();
    if (failure.isEmpty())
        AppMsgBox(QStringLiteral("Remote database created."));
    else
        AppMsgBox(failure + QStringLiteral("  Remote database not created."));
}

void frmVornick::addRemote()
{
    const QString chosen = chooseReplicaFile ? chooseReplicaFile(false, FileDialogStartFolder())
                                             : BrowseForFile(QString(), kDatabaseFilter, true, this);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    const QString path = absoluteDatabasePath(chosen);
    bool replica = false;
    QString error;
    {
        // The block ends the wait cursor and the database object's life before the messages below,
        // and leaves two results: `error` for an office that would not open, `replica` for one
        // that did.
        WaitCursor wait;
        DBase database;
        if (database.openOffice(ConnectionSettings::sqlite(path), &error))
            replica = setup::IsReplica(database);
    }
    if (!error.isEmpty()) {
        AppMsgBox(error);
        return;
    }
    if (!replica) {
        AppMsgBox(QStringLiteral("The database you selected is not a remote database."));
        return;
    }
    if (!RemoteDatabases::add(path))
        AppMsgBox(QStringLiteral("The list of remote databases could not be written to %1.")
                      .arg(QDir::toNativeSeparators(RemoteDatabases::iniPath())));
    FillSyncList();
}

void frmVornick::removeRemote()
{
    // Only the registrations go: no database file is touched.
    for (int i = 0; i < m_lstRemoteDBs->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = m_lstRemoteDBs->topLevelItem(i); row->isSelected())
            if (!RemoteDatabases::remove(row->data(0, Qt::UserRole).toInt())) {
                AppMsgBox(QStringLiteral("The list of remote databases could not be written to %1.")
                              .arg(QDir::toNativeSeparators(RemoteDatabases::iniPath())));
                // The other registrations are in the same file, so going on would repeat the
                // message. Those removed before the failure stay removed, and FillSyncList shows
                // the rest.
                break;
            }
    FillSyncList();
}

void frmVornick::showSyncMenu()
{
    m_mnSyncPopup->popup(m_cmdSync->mapToGlobal(QPoint(0, m_cmdSync->height())));
}

void frmVornick::viewSyncLog()
{
    // The same choice of path as in mnSync, so what opens is the log the last run wrote.
    OpenDocument(m_syncLogPath.isEmpty() ? setup::SyncLog::defaultPath() : m_syncLogPath);
}

// Synchronizes the selected databases with the master of field 5 in the window's own thread. The
// order matters: the master is opened and checked to be no replica, then the log is opened, then
// the exchanges run, and log and master are closed before the user is asked about viewing the log.
void frmVornick::mnSync(int index)
{
    const std::optional<ConnectionSettings> settings = remoteMaster();
    if (!settings)
        return;
    // Filled together, so the row number a status comes with finds the right list item in `rows`,
    // whatever gaps the selection has: with items 1 and 4 selected, status row 1 is item 4.
    QList<QTreeWidgetItem*> rows;
    QStringList paths;
    for (int i = 0; i < m_lstRemoteDBs->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = m_lstRemoteDBs->topLevelItem(i); row->isSelected()) {
            rows << row;
            paths << row->text(0);
        }
    const auto password = [this](const ConnectionSettings& server) {
        return setup::askServerPassword(server, this, QStringLiteral("Master Database"));
    };
    // The master is open for this run only, and checked before the last
    // run's log is touched.
    DBase master;
    QString error;
    // No scope object restores the cursor here, so each return below calls HourglassOff first,
    // before its message.
    HourglassOn();
    if (!openMaster(master, *settings, password, &error)) {
        HourglassOff();
        AppMsgBox(QStringLiteral("The master database could not be opened: ") + error);
        m_txtDB[5]->setFocus();
        return;
    }
    // A remote database cannot serve as the master of others, and is refused before the log is
    // opened.
    if (setup::IsReplica(master)) {
        HourglassOff();
        AppMsgBox(remoteMasterText());
        m_txtDB[5]->setFocus();
        return;
    }
    setup::SyncLog log;
    if (!log.open(m_syncLogPath.isEmpty() ? setup::SyncLog::defaultPath() : m_syncLogPath, &error)) {
        HourglassOff();
        AppMsgBox(error);
        return;
    }
    log.preamble();
    // Import takes changes from the selected databases, export sends changes to them; an index
    // other than 1 or 2 means a full exchange.
    const SyncKind kind = index == 1 ? SyncKind::Import : index == 2 ? SyncKind::Export : SyncKind::Full;
    SyncRun run;
    {
        // No event loop runs during the exchanges: each status is drawn as it is set.
        m_tabs->setEnabled(false);
        run = syncReplicas(master, paths, kind, log,
                           [&](int row, const QString& status) {
                               rows[row]->setText(1, status);
                               m_lstRemoteDBs->viewport()->repaint();
                           },
                           password);
        m_tabs->setEnabled(true);
    }
    // Closed before viewSyncLog may open the file in another program, which then finds the full
    // text.
    log.close();
    master.CloseDB();
    HourglassOff();
    if (setup::askToViewSyncLog(run.conflicts, run.failed, run.ran))
        viewSyncLog();
}

void frmVornick::readSettings()
{
    const VornickSettings settings = VornickSettings::read();
    // One remembered database serves the backup, operations and master fields; writeSettings saves
    // it from field 0 alone, so a path typed in field 1 or 5 lasts until the window closes.
    for (const int index : {0, 1, 5})
        m_txtDB[index]->setText(settings.database);
    m_txtZipPath->setText(settings.zipFile);
    m_chkSpan->setChecked(settings.spanDisks);
    m_txtDB[2]->clear();
    // The upgrade's new office goes where a new office of this installation
    // goes, the user's data folder: the program's own folder is no place for
    // an office (and an installed program's is not writable).
    m_txtDB[3]->setText(QFileInfo(defaultDatabasePath()).dir().filePath(QStringLiteral("torvik.db")));
}

// Tidies up after an earlier run that was stopped midway, first the swap of the office file, then
// a backup's work folder beside the archive, and tells the user about everything in one message.
// The paths come from the saved settings and not from the fields.
void frmVornick::settleInterruptedWork()
{
    const VornickSettings settings = VornickSettings::read();
    const QString office = looksLikeServerAddress(settings.database) ? QString() : absoluteDatabasePath(settings.database);
    QStringList told = OfficeSwap::recover(office);
    if (const QString archive = absoluteDatabasePath(settings.zipFile); !archive.isEmpty()) {
        const QString folder = QFileInfo(archive).absolutePath();
        // With the office in /data and the archive in /backup, /backup is searched for abandoned
        // folders here; an archive in /data as well adds no search of its own.
        if (folder != QFileInfo(office).absolutePath()) {
            const QStringList removed = WorkFolder::removeAbandoned(folder, WorkFolder::besidePrefix());
            if (!removed.isEmpty())
                told << QStringLiteral("A stopped backup had left its work folder beside the archive, with a copy of "
                                       "the office in it; it has been removed: %1")
                            .arg(QDir::toNativeSeparators(removed.join(QStringLiteral(", "))));
        }
    }
    if (!told.isEmpty())
        AppMsgBox(told.join(QStringLiteral("\n\n")), vbOKOnly | vbInformation);
}

void frmVornick::writeSettings()
{
    // Saves once in the window's life: a second close neither writes again nor repeats the message
    // about a failure, since the flag is set before the write.
    if (m_settingsWritten)
        return;
    m_settingsWritten = true;
    VornickSettings settings;
    settings.database = m_txtDB[0]->text();
    settings.zipFile = m_txtZipPath->text();
    settings.spanDisks = m_chkSpan->isChecked();
    const QStringList failed = settings.write();
    if (!failed.isEmpty())
        AppMsgBox(QStringLiteral("The settings %1 could not be saved in %2; they will not be remembered at the next "
                                 "start.")
                      .arg(failed.join(QStringLiteral(", ")), QDir::toNativeSeparators(iniFilePath())));
}

void frmVornick::closeEvent(QCloseEvent* event)
{
    // Stopped first, because writeSettings may wait on a message and the work would run on behind
    // it.
    stopOperation();
    writeSettings();
    // Nothing asks and nothing cancels the close.
    event->accept();
}

// Going through close() brings Escape to closeEvent, which stops the work and saves the settings.
void frmVornick::reject()
{
    // Escape closes the window as its close box does (and so ends the program).
    close();
}

// Rows 0 and 4 take turns in one place. Field 4 keeps its text while hidden, but showRestoreMode
// sets it anew.
void frmVornick::showBackupMode()
{
    m_cmdBackup->setText(QStringLiteral("Backup"));
    m_label1->setText(QStringLiteral("Database"));
    m_pathRows[0]->setVisible(true);
    m_pathRows[4]->setVisible(false);
}

void frmVornick::showRestoreMode()
{
    m_cmdBackup->setText(QStringLiteral("Restore"));
    m_label1->setText(QStringLiteral("Database (Path)"));
    m_pathRows[0]->setVisible(false);
    m_pathRows[4]->setVisible(true);
    // Worked out from field 0 on each click of the option, so a folder typed earlier gives way to
    // the current office's folder.
    m_txtDB[4]->setText(GetFolderPath(m_txtDB[0]->text()));
}

void frmVornick::browseArchive()
{
    // A cancelled dialog leaves the field as it was.
    const QString chosen = BrowseForFile(m_txtZipPath->text(), kZipFilter, false, this);
    if (!chosen.isEmpty())
        m_txtZipPath->setText(chosen);
}

void frmVornick::browseDatabase(int index)
{
    // The new database of an upgrade and a restore's folder need not exist.
    const bool mustExist = index != 3 && index != 4;
    const QString chosen =
        BrowseForFile(m_txtDB[index]->text(), index == 2 ? kOldDatabaseFilter : kDatabaseFilter, mustExist, this);
    if (chosen.isEmpty())
        return;
    // A restore goes to a folder, so a file chosen for field 4 is cut down to the folder it lies
    // in; Restore adds the office's file name itself.
    m_txtDB[index]->setText(index == 4 ? GetFolderPath(chosen) : chosen);
}

// With the box ticked, field 2 takes a server address and the office is upgraded in place. The new
// database's field and label and both browse buttons then have no use and are disabled.
void frmVornick::upgradeKindChanged(bool sqlServer)
{
    for (QWidget* w : {static_cast<QWidget*>(m_cmdDatabase[2]), static_cast<QWidget*>(m_cmdDatabase[3]),
                       static_cast<QWidget*>(m_txtDB[3]), static_cast<QWidget*>(m_label4)})
        w->setEnabled(!sqlServer);
    m_label5->setText(sqlServer ? QStringLiteral("Enter the address of the office's server (user@host:port/database):")
                                : QStringLiteral("Enter the path and name of the database from the old version:"));
}

void frmVornick::SetProgressBar(int FloodPercent)
{
    // QProgressBar ignores a value outside its range, so without the clamp 120 would leave the old
    // percentage standing.
    m_progress->setValue(std::clamp(FloodPercent, 0, 100));
}

void frmVornick::runAction()
{
    if (busy())
        return;
    // Disabled before the checks, since Backup and Restore show message boxes while they decide.
    // startOperation disables it again for the work itself and enables it at the end.
    m_cmdBackup->setEnabled(false);
    if (m_optBackup->isChecked())
        Backup();
    else
        Restore();
    // An operation under way enables the button when it ends.
    if (!busy())
        m_cmdBackup->setEnabled(true);
}

// Turns the text of a field into the full path of an office file, or gives an empty string after
// telling or asking the user. Callers therefore stop on an empty result without a message of their
// own. `toServer` is set when the file is to be copied to a server, and drops the question about a
// server office in use.
QString frmVornick::officeFile(const QString& typedText, bool toServer)
{
    const QString typed = typedText.trimmed();
    // An empty field counts as a server office when the installation remembers a server; with none
    // remembered, the next check asks for a path.
    if (looksLikeServerAddress(typed) || (typed.isEmpty() && rememberedServer(programSection()))) {
        AppMsgBox(QStringLiteral("The office is on a database server. This program works on an office database file "
                                 "only; back up and maintain a server office with the server's own tools."));
        return {};
    }
    if (typed.isEmpty()) {
        AppMsgBox(QStringLiteral("Please enter the path and filename of the database."));
        return {};
    }
    const QString path = absoluteDatabasePath(typed);
    // The programs open the server's office, and the file left named here
    // (the one copied to the server) would be backed up, restored or
    // emptied with a success that never reaches the office in use.
    if (const std::optional<ConnectionSettings> server = rememberedServer(programSection()); server && !toServer
        && AppMsgBox(QStringLiteral("This installation opens its office from the database %1 on the server %2, not "
                                    "from the file %3: what is done here to the file does not reach the office on "
                                    "the server.  Do you wish to go on with the file?")
                         .arg(server->database, server->host, QDir::toNativeSeparators(path)),
                     vbYesNo | vbExclamation | vbDefaultButton2)
               != vbYes)
        return {};
    return path;
}

// Makes the checks that can refuse the backup first and puts the overwrite question last, then
// starts the archive in the background.
void frmVornick::Backup()
{
    const QString office = officeFile(m_txtDB[0]->text());
    if (office.isEmpty())
        return;
    const QString archive = absoluteDatabasePath(m_txtZipPath->text().trimmed());
    if (archive.isEmpty()) {
        AppMsgBox(QStringLiteral("Please enter the path and filename of the archive file (filename.zip)"));
        // Where the missing path is typed; the focus would otherwise go back
        // to the field it left.
        m_txtZipPath->setFocus();
        return;
    }
    // Refused before the overwrite question: Yes there would destroy the office.
    if (const QString problem = OfficeArchive::archivePathProblem(office, archive); !problem.isEmpty()) {
        AppMsgBox(problem, vbOKOnly | vbExclamation);
        return;
    }
    // Said before the overwrite question too: an answer to it would lead to
    // nothing but this message.
    if (const QString problem = OfficeArchive::officeFileProblem(office); !problem.isEmpty()) {
        AppMsgBox(problem);
        return;
    }
    const QFileInfo existing(archive);
    if (existing.isFile() && existing.size() > 0
        && AppMsgBox(QStringLiteral("The specified file already exists.  Do you wish to overwrite it?"), vbYesNo,
                     QStringLiteral("Overwrite?"))
               == vbNo)
        return;
    // The paths are copied into the work, which outlives this function. An empty error text in the
    // finishing callback means success, as it does for each operation started here.
    startOperation(m_cmdBackup, [office, archive](const ArchiveProgress& progress) { OfficeArchive::backup(office, archive, progress); },
                   [](const QString& error) {
                       if (error.isEmpty())
                           AppMsgBox(QStringLiteral("Backup completed successfully"));
                       else
                           AppMsgBox(error);
                   });
}

// Works out the target file, asks, checks the archive, looks for open sessions in the target, and
// then starts the restore. The target is not replaced before startOperation is reached.
void frmVornick::Restore()
{
    // Field 0 is used though it is hidden in this mode: it gives the file name of the office, and
    // its folder when field 4 is empty.
    const QString office = officeFile(m_txtDB[0]->text());
    if (office.isEmpty())
        return;
    // The restore goes to the folder the Restore-mode field names, under the
    // name of the current database file.
    QString folder = m_txtDB[4]->text().trimmed();
    folder = folder.isEmpty() ? GetFolderPath(office) : absoluteDatabasePath(folder);
    // A file typed there (the office itself, as the Backup-mode field shows
    // it) stands for its folder, as a file chosen with the browse button does.
    if (QFileInfo(folder).isFile())
        folder = GetFolderPath(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // With the office /data/torvik.db and the folder /spare, the target is /spare/torvik.db; the
    // slash added above keeps the two parts apart.
    const QString target = folder + QFileInfo(office).fileName();
    if (AppMsgBox(QStringLiteral("Restoring the archived copy of the database will replace the current database in "
                                 "the path (")
                      + QDir::toNativeSeparators(folder)
                      + QStringLiteral(") with the backup, losing any changes since the last backup.  Are you sure "
                                       "you wish to continue?"),
                  vbYesNoCancel)
        != vbYes)
        return;
    const QString archive = absoluteDatabasePath(m_txtZipPath->text().trimmed());
    const QFileInfo archiveFile(archive);
    // An empty archive file is refused like a missing one, since there is nothing in it to
    // restore.
    if (archive.isEmpty() || !archiveFile.isFile() || archiveFile.size() == 0) {
        AppMsgBox(QStringLiteral("The specified file does not exist.  Please specify a valid archive file."), vbCritical,
                  QStringLiteral("File Not Found"));
        return;
    }
    int sessions = 0;
    try {
        // Counted in the target, which is the file to be replaced and may lie elsewhere than the
        // office of field 0.
        sessions = OfficeArchive::openSessions(target);
    } catch (const OfficeFileError& e) {
        AppMsgBox(e.text());
        return;
    }
    if (sessions > 0
        && AppMsgBox(QStringLiteral("%1 of the office database %2 (employees logged on, or sessions that ended "
                                    "without logging off). Whatever they have not saved is lost when the backup "
                                    "replaces the database.  Do you wish to restore anyway?")
                         .arg(sessions == 1 ? QStringLiteral("A session is open")
                                            : QStringLiteral("%1 sessions are open").arg(sessions),
                              QDir::toNativeSeparators(target)),
                     vbYesNo | vbExclamation | vbDefaultButton2)
               != vbYes)
        return;
    startOperation(m_cmdBackup, [archive, target](const ArchiveProgress& progress) { OfficeArchive::restore(archive, target, progress); },
                   [](const QString& error) {
                       if (error.isEmpty())
                           AppMsgBox(QStringLiteral("Restoration completed successfully"), vbExclamation,
                                     QStringLiteral("Success"));
                       else
                           AppMsgBox(QStringLiteral("Error restoring the database.\n\n") + error, vbExclamation,
                                     QStringLiteral("Error"));
                   });
}

// Compacts the office, or repairs it when compaction finds it damaged. The two cases meet in the
// finishing callback, which tells them apart by whether `repaired` names a file.
void frmVornick::CompressDatabase()
{
    // An empty field does nothing.
    if (m_txtDB[1]->text().trimmed().isEmpty() || busy())
        return;
    const QString office = officeFile(m_txtDB[1]->text());
    if (office.isEmpty())
        return;
    ShowProgressWindow(this);
    SetProgressText(QStringLiteral("Compressing the database..."));
    // Filled by the work's thread when the office was damaged and repaired.
    const auto repaired = std::make_shared<RepairOutcome>();
    startOperation(
        m_cmdCompress,
        [this, office, repaired](const ArchiveProgress&) {
            const StageText stage = [this](const QString& text) {
                // The stage texts come up in the worker thread, and widgets belong to the window's
                // thread, so the text is copied and posted there. If the progress window is gone
                // by then, SetProgressText does nothing.
                QMetaObject::invokeMethod(this, [text] { SetProgressText(text); }, Qt::QueuedConnection);
            };
            try {
                // Closing the window stops the compaction where it is.
                OfficeMaintenance::compact(office, stage, [this] { return !m_work->stopRequested(); });
            } catch (const OfficeDamaged&) {
                // A damaged office is not compacted but repaired: what can be
                // read goes into a new office beside it.
                *repaired = OfficeRepair::repair(office, stage);
            }
        },
        [this, office, repaired](const QString& error) {
            HideProgressWindow();
            // Three ends: an error is shown, no repaired file means a plain compaction that
            // succeeded, and a repaired file leads to the question of using it.
            if (!error.isEmpty() || repaired->repairedFile.isEmpty()) {
                AppMsgBox(error.isEmpty() ? QStringLiteral("Compression complete.") : error);
                return;
            }
            offerRepairedOffice(office, *repaired);
        });
}

// Reports the repair and lets the user choose which file is the office from now on. Neither answer
// gives up a file: No leaves both as they are, Yes swaps the repaired one in and keeps the damaged
// one under another name.
void frmVornick::offerRepairedOffice(const QString& office, const RepairOutcome& repaired)
{
    const QString name = QFileInfo(office).fileName();
    if (AppMsgBox(repaired.report()
                      + QStringLiteral("\n\nThe repaired database is %1. Do you want to use it in place of the damaged "
                                       "database? The damaged file is kept beside it as %2.damaged.")
                            .arg(QDir::toNativeSeparators(repaired.repairedFile), name),
                  vbYesNo | vbQuestion, QStringLiteral("Repair"))
        != vbYes) {
        AppMsgBox(QStringLiteral("The damaged database %1 is still in use; the repaired database is kept as %2.")
                      .arg(QDir::toNativeSeparators(office), QDir::toNativeSeparators(repaired.repairedFile)));
        return;
    }
    try {
        // The name comes from useRepaired and is shown as returned, so the message holds even when
        // the damaged file is not kept under the name offered above.
        const QString kept = OfficeRepair::useRepaired(office, repaired.repairedFile);
        AppMsgBox(QStringLiteral("The repaired database is now %1. The damaged file is kept as %2.")
                      .arg(QDir::toNativeSeparators(office), QDir::toNativeSeparators(kept)));
    } catch (const OfficeFileError& e) {
        AppMsgBox(e.text());
    }
}

void frmVornick::ClearData()
{
    if (busy())
        return;
    // Cancel is the default button, so Enter alone deletes nothing. The question comes before the
    // field is looked at.
    if (AppMsgBox(QStringLiteral("Emptying the database will DELETE all data from the database.  This action cannot be "
                                 "undone.  Do you wish to continue?"),
                  vbYesNoCancel | vbDefaultButton3)
        != vbYes)
        return;
    const QString office = officeFile(m_txtDB[1]->text());
    if (office.isEmpty())
        return;
    ShowProgressWindow(this);
    SetProgressText(QStringLiteral("Emptying the database..."));
    auto missing = std::make_shared<QStringList>();
    startOperation(
        m_cmdEmpty,
        [this, office, missing](const ArchiveProgress&) {
            // Another program's database would otherwise be refused by the
            // engine's words about a table it lacks.
            checkOfficeFile(office, QDir::toNativeSeparators(office));
            // A connection of this thread, closed before it ends.
            DBase db;
            QString error;
            if (!db.openOffice(ConnectionSettings::sqlite(office), &error))
                throw OfficeFileError(error);
            try {
                // Closing the window stops the emptying where it is, and
                // nothing is deleted.
                *missing = OfficeEmptying::empty(
                               db,
                               [this](int done, int total) {
                                   // Posted to the window's thread, where the counts become a
                                   // percentage: 3 of 12 gives 25, and a total of 0 gives 100,
                                   // which avoids a division by zero.
                                   QMetaObject::invokeMethod(
                                       this, [done, total] { SetProgressValue(total > 0 ? done * 100 / total : 100); },
                                       Qt::QueuedConnection);
                               },
                               [this] { return !m_work->stopRequested(); })
                               .missing;
            } catch (const DbError& e) {
                // Closed before the new exception leaves, so that the connection ends in the
                // thread that opened it.
                db.CloseDB();
                throw OfficeFileError(e.text() + QStringLiteral("\n\nNothing was deleted."));
            }
            db.CloseDB();
        },
        [missing](const QString& error) {
            HideProgressWindow();
            if (!error.isEmpty()) {
                AppMsgBox(error);
                return;
            }
            QString text = QStringLiteral("Finished.  Database is empty.");
            if (!missing->isEmpty())
                text += QStringLiteral("\n\nThis database has no table %1; it was skipped.")
                            .arg(missing->join(QStringLiteral(", ")));
            AppMsgBox(text);
        });
}

// Runs `work` in the background and `done` in the window's thread. `work` must not touch widgets
// and reports failure by throwing; `done` gets the error text, empty on success. The caller has to
// make sure beforehand that nothing else is running. The percentages the work reports go to the
// bar of the backup tab.
void frmVornick::startOperation(QPushButton* button, std::function<void(const ArchiveProgress&)> work,
                                std::function<void(const QString&)> done)
{
    m_busyButton = button;
    button->setEnabled(false);
    m_work->start(
        std::move(work),
        [this, done = std::move(done)](const QString& error) {
            // Enabled before `done`, which may wait on a message box; operationFinished follows
            // when that message has been answered.
            m_busyButton->setEnabled(true);
            // A bar left part way would read as an archive or office part
            // written, where a failure leaves everything as it was.
            if (!error.isEmpty())
                SetProgressBar(0);
            done(error);
            emit operationFinished();
        },
        [this](int percent) { SetProgressBar(percent); });
}

bool frmVornick::busy() const
{
    // The server copy has work of its own, and counts here so that the operations that ask busy()
    // do not start beside it.
    return m_work->running() || m_serverCopy->busy();
}

void frmVornick::stopOperation()
{
    // The server copy is stopped in any case; the lines after the check need a running operation,
    // which is also what guarantees that m_busyButton is set.
    m_serverCopy->stop();
    if (!m_work->running())
        return;
    // The window is going: the operation stops where it is and leaves
    // nothing changed; its message is not shown.
    m_work->stop();
    // The finishing callback is not coming any more, so the progress window and the button are put
    // right here.
    HideProgressWindow();
    m_busyButton->setEnabled(true);
}

namespace {

const QString kUpgradeTitle = QStringLiteral("Nembra Upgrade");

/// Whether the file at `path` is an SQLite database (an office of this
/// program) rather than an old office file.
bool isSqliteFile(const QString& path)
{
    QFile file(path);
    // The header is 15 characters and a closing zero byte, and the length 16 makes the comparison
    // include that byte. A missing, unreadable or shorter file gives false, so upgrade() then
    // treats it as an old office.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

/// The server an address names, with its password from the keyring or
/// asked; nullopt, after saying why, when there is none.
std::optional<ConnectionSettings> serverOffice(const QString& address, QWidget* parent)
{
    std::optional<ConnectionSettings> server = parseServerAddress(address.trimmed());
    if (!server) {
        AppMsgBox(QStringLiteral("Please enter the address of the server as user@host:port/database."));
        return std::nullopt;
    }
    // A password found in the keyring is used without a question. If it is asked, Cancel gives
    // nullopt without a message, while OK on an empty field goes on with an empty password.
    if (const auto saved = readSavedServerPassword(programSection(), *server))
        server->password = *saved;
    else {
        bool ok = false;
        server->password = QInputDialog::getText(parent, kUpgradeTitle,
                                                 QStringLiteral("Password of %1:").arg(server->describe()),
                                                 QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
    }
    return server;
}

} // namespace

// Upgrades in one of two ways. An office of this program, on a server or in an SQLite file, is
// migrated where it is; an old program's file is read into a new office, with the old file as the
// source. The questions come first, and the work then goes through startUpgrade.
void frmVornick::upgrade()
{
    if (busy())
        return;
    const QString version = QLocale().toString(Schema::version().toDouble());
    const QString oldText = m_txtDB[2]->text().trimmed();
    // The ticked box decides at once, without looking at a file. Otherwise the header of the named
    // file decides, and an empty field leads to the second way.
    const bool inPlace = m_chkSqlServerUpgrade->isChecked() || (!oldText.isEmpty() && isSqliteFile(absoluteDatabasePath(oldText)));
    if (inPlace) {
        // An office of this program is upgraded where it is.
        if (AppMsgBox(QStringLiteral("Vornick will upgrade the database (") + oldText + QStringLiteral(") it to version ")
                          + version + QStringLiteral(".  Do you wish to continue?"),
                      vbYesNo)
            != vbYes)
            return;
        std::optional<ConnectionSettings> office;
        if (m_chkSqlServerUpgrade->isChecked()) {
            if (AppMsgBox(QStringLiteral("Please make a backup of ") + oldText
                              + QStringLiteral(" with the server's own tools before continuing.  Are you ready to "
                                               "convert the database?"),
                          vbYesNo)
                != vbYes)
                return;
            office = serverOffice(oldText, this);
        } else {
            office = ConnectionSettings::sqlite(absoluteDatabasePath(oldText));
        }
        if (!office)
            return;
        startUpgrade(
            [settings = *office](const UpgradeProgress& progress) {
                DBase db;
                QString error;
                if (!db.openAsIs(settings, &error))
                    throw OfficeFileError(error);
                migrateOffice(db, progress);
                db.CloseDB();
            },
            [](const QString& error) {
                // The office stays at its path, so on success the database fields need no change,
                // unlike after an upgrade into a new one.
                AppMsgBox(error.isEmpty() ? upgradeSuccessText() : error, vbOKOnly, kUpgradeTitle);
            });
        return;
    }

    const QString newText = m_txtDB[3]->text().trimmed();
    if (AppMsgBox(QStringLiteral("Vornick will create a new database (") + newText
                      + QStringLiteral(") and upgrade it to version ") + version
                      + QStringLiteral(".  Do you wish to continue?"),
                  vbYesNo)
        != vbYes)
        return;
    UpgradeRequest request;
    request.oldFile = absoluteDatabasePath(oldText);
    request.openReader = m_openOldOffice;
    // The new office may be on a server as well. The checks on overwriting below concern files and
    // are made for those alone.
    if (looksLikeServerAddress(newText)) {
        const std::optional<ConnectionSettings> server = serverOffice(newText, this);
        if (!server)
            return;
        request.newOffice = *server;
    } else {
        request.newOffice = ConnectionSettings::sqlite(absoluteDatabasePath(newText));
        if (newText.isEmpty()) {
            AppMsgBox(QStringLiteral("Please enter a path and name for the new database."), vbOKOnly, kUpgradeTitle);
            return;
        }
        // Refused before the overwrite question: Yes there would replace the
        // old office with its upgrade, and a failure midway would lose it.
        if (const QString problem = newOfficeProblem(request.oldFile, request.newOffice); !problem.isEmpty()) {
            AppMsgBox(problem, vbOKOnly | vbExclamation, kUpgradeTitle);
            return;
        }
        if (QFileInfo::exists(request.newOffice.path)
            && AppMsgBox(QStringLiteral("The new database ") + newText
                             + QStringLiteral(" already exists.  Would you like to overwrite it?"),
                         vbYesNoCancel, kUpgradeTitle)
                   != vbYes)
            return;
    }
    // Filled by the upgrade's thread, read once it has ended.
    const auto unread = std::make_shared<QStringList>();
    startUpgrade(
        [request, unread](const UpgradeProgress& progress) {
            // The captured request is const inside the lambda, so a copy takes the progress
            // callback, which exists from now on.
            UpgradeRequest run = request;
            run.progress = progress;
            *unread = UpgradeDatabase(run).unreadValues;
        },
        [this, newText, unread](const QString& error) {
            AppMsgBox(error.isEmpty() ? upgradeResultText(*unread) : error, vbOKOnly, kUpgradeTitle);
            // Only a finished upgrade makes the new database the office: the
            // Backup/Restore field is remembered at close, and the programs
            // would then open (or offer to create) a database that is not there.
            if (error.isEmpty()) {
                // Both fields get the text as it was typed. Field 0 is the one writeSettings
                // saves, which makes the new office the remembered one.
                m_txtDB[0]->setText(newText);
                m_txtDB[1]->setText(newText);
            }
        });
}

// The counterpart of startOperation for upgrades: progress comes as a text with row counts and
// goes to the separate progress window, not to the bar of the backup tab. It wraps `work` so that
// its reports are posted to the window's thread.
void frmVornick::startUpgrade(std::function<void(const UpgradeProgress&)> work, std::function<void(const QString&)> done)
{
    m_busyButton = m_cmdUpgrade;
    m_cmdUpgrade->setEnabled(false);
    ShowProgressWindow(this);
    SetProgressText(QStringLiteral("Copying database..."));
    m_work->start(
        [this, work = std::move(work)](const ArchiveProgress& report) {
            // `report` is held by reference, which holds as long as `work` keeps no copy of this
            // callback beyond the call.
            work([this, &report](const QString& text, qint64 rowsDone, qint64 total) {
                // 50 of 200 rows give 25; a total of 0 gives -1, which leaves the bar alone and
                // changes the text. The product is made in 64 bits before the cast, since 30
                // million rows times 100 would not fit in a 32-bit int.
                const int percent = total > 0 ? int(rowsDone * 100 / total) : -1;
                QMetaObject::invokeMethod(
                    this,
                    [text, percent] {
                        SetProgressText(text);
                        if (percent >= 0)
                            SetProgressValue(percent);
                    },
                    Qt::QueuedConnection);
                // Answers whether the window still wants the work.
                return report(-1);
            });
        },
        [this, done = std::move(done)](const QString& error) {
            HideProgressWindow();
            m_busyButton->setEnabled(true);
            done(error);
            emit operationFinished();
        });
}

} // namespace tavrell::vornick
