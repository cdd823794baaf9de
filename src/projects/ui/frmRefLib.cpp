#include "projects/ui/frmRefLib.h"
#include "shell/ui/EmployeeBoxes.h"

#include "controls/ui/LUText.h"
#include "controls/ui/ShownText.h"
#include "controls/ui/StoredRichText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/PlainTip.h"
#include "foundation/RecSet.h"
#include "foundation/Twips.h"
#include "foundation/Vocabulary.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QHash>
#include <QLocale>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrell::projects {

namespace {

// The history's path column and the widest it is laid out (2000 twips).
constexpr int PathColumn = 4;
constexpr int PathTwips = 2000;

constexpr int IdRole = Qt::UserRole;
constexpr int BookRole = Qt::UserRole + 1;

/// The library tree: an item dropped on a book or the root is handed to
/// `moved`; the tree itself never rearranges its nodes.
class LibraryTree : public QTreeWidget {
public:
    std::function<void(int itemId, int bookId)> moved;

protected:
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* dragged = currentItem();
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (!dragged || !target || dragged->data(0, BookRole).toBool() || !target->data(0, BookRole).toBool())
            return;
        if (dragged->parent() == target)
            return;
        if (moved)
            moved(dragged->data(0, IdRole).toInt(), target->data(0, IdRole).toInt());
    }
};

} // namespace

bool GetDocCopy(const LibraryServices& services, int entryId, const QString& docTitle, QWidget* owner)
{
    const QString path = services.askSaveFileName ? services.askSaveFileName(documentFileName(docTitle), owner) : QString();
    if (path.isEmpty())
        return false;
    {
        WaitCursor wait;
        const LibraryResult result = services.store->getCopy(entryId, path);
        if (!result.ok()) {
            AppMsgBox(result.message, vbExclamation);
            return false;
        }
    }
    int opens = services.copyOpens ? services.copyOpens() : 2;
    if (opens == 2)
        opens = AppMsgBox(QStringLiteral("Would you like to open the copy of ") + docTitle + QStringLiteral(" now?"),
                          vbYesNo | vbQuestion, QStringLiteral("Open Copy?"))
                        == vbYes
                    ? 1
                    : 0;
    if (opens == 1 && services.openDocument)
        services.openDocument(path);
    return true;
}

frmCheckIn::frmCheckIn(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Check In"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_checkInFrame = new QWidget(this);
    auto* checkIn = new QVBoxLayout(m_checkInFrame);
    checkIn->setContentsMargins(0, 0, 0, 0);
    checkIn->addWidget(new QLabel(QStringLiteral("Comments:"), m_checkInFrame));
    m_comments = new QPlainTextEdit(m_checkInFrame);
    m_comments->setObjectName(QStringLiteral("txtComments"));
    m_comments->setTabChangesFocus(true);
    checkIn->addWidget(m_comments);
    m_keep = new QCheckBox(QStringLiteral("&Keep Checked Out"), m_checkInFrame);
    checkIn->addWidget(m_keep);
    m_newItemFrame = new QWidget(this);
    auto* newItem = new QVBoxLayout(m_newItemFrame);
    newItem->setContentsMargins(0, 0, 0, 0);
    newItem->addWidget(new QLabel(QStringLiteral("What type of item would you like to create?"), m_newItemFrame));
    m_item = new QRadioButton(QStringLiteral("New Library Item"), m_newItemFrame);
    m_item->setChecked(true);
    m_book = new QRadioButton(QStringLiteral("New Library Book"), m_newItemFrame);
    newItem->addWidget(m_item);
    newItem->addWidget(m_book);
    m_permissionsFrame = new QWidget(this);
    auto* permissions = new QGridLayout(m_permissionsFrame);
    permissions->setContentsMargins(0, 0, 0, 0);
    permissions->addWidget(new QLabel(QStringLiteral("Employee"), m_permissionsFrame), 0, 0);
    const char* captions[] = {"View", "Check Out", "View History", "Change Permissions"};
    for (int b = 0; b < 4; ++b) {
        m_boxes[size_t(b)] = new QCheckBox(QString::fromLatin1(captions[b]), m_permissionsFrame);
        m_boxes[size_t(b)]->setObjectName(QStringLiteral("chkPermissions%1").arg(b));
        permissions->addWidget(m_boxes[size_t(b)], 1 + b, 0, 1, 2);
    }
    layout->addWidget(m_checkInFrame);
    layout->addWidget(m_newItemFrame);
    layout->addWidget(m_permissionsFrame);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmCheckIn::okClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setFormType(CheckIn);
}

void frmCheckIn::setFormType(int mode)
{
    if (mode != CheckIn && mode != Permissions && mode != NewEntry)
        return;
    m_settingMode = true;
    m_mode = mode;
    m_checkInFrame->setVisible(mode == CheckIn);
    m_newItemFrame->setVisible(mode == NewEntry);
    m_permissionsFrame->setVisible(mode == Permissions);
    setWindowTitle(mode == CheckIn       ? QStringLiteral("Check In")
                   : mode == Permissions ? QStringLiteral("Permissions")
                                         : QStringLiteral("New Item"));
    m_settingMode = false;
}

void frmCheckIn::okClicked()
{
    if (m_mode == Permissions && !storeBoxes())
        return;
    Cancelled = false;
    accept();
}

void frmCheckIn::LoadPermissions(LibraryStore& store, const LibraryEntry& entry)
{
    m_store = &store;
    m_entry = entry;
    m_shownEmployee = 0;
    if (!m_employee) {
        m_employee = new controls::LUText(store.db(), m_permissionsFrame);
        m_employee->setObjectName(QStringLiteral("txtEmployee"));
        m_employee->setLookuptype(controls::LookupKind::Employee);
        static_cast<QGridLayout*>(m_permissionsFrame->layout())->addWidget(m_employee, 0, 1);
        connect(m_employee, &controls::LUText::Changed, this, [this](int) { employeeChosen(); });
    }
    // The owner is shown first, as the entry names it.
    const QSignalBlocker quiet(m_employee);
    m_employee->setId(entry.userId);
    employeeChosen();
}

bool frmCheckIn::storeBoxes()
{
    if (!m_store || m_shownEmployee == 0 || m_settingMode)
        return true;
    int bits = 0;
    for (int b = 0; b < 4; ++b)
        if (m_boxes[size_t(b)]->isChecked())
            bits |= 1 << b;
    try {
        const LibraryResult result = m_store->setPermissions(m_entry.id, m_shownEmployee, bits);
        if (!result.ok()) {
            AppMsgBox(result.message, vbExclamation);
            return false;
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        return false;
    }
    return true;
}

void frmCheckIn::employeeChosen()
{
    if (!m_store || !m_employee)
        return;
    storeBoxes();
    m_shownEmployee = m_employee->id();
    int bits = 0;
    try {
        bits = m_shownEmployee > 0 ? m_store->employeePermissions(m_entry, m_shownEmployee) : 0;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
    // The owner always has every permission: shown ticked, not to be changed.
    const bool owner = m_shownEmployee == m_entry.userId;
    for (int b = 0; b < 4; ++b) {
        m_boxes[size_t(b)]->setChecked(bits & (1 << b));
        m_boxes[size_t(b)]->setEnabled(!owner && m_shownEmployee > 0);
    }
}

QString frmCheckIn::Comments() const { return m_comments->toPlainText(); }
void frmCheckIn::setComments(const QString& comments) { m_comments->setPlainText(comments); }
bool frmCheckIn::KeepCheckedOut() const { return m_keep->isChecked(); }
void frmCheckIn::setKeepCheckedOut(bool keep) { m_keep->setChecked(keep); }
int frmCheckIn::ItemType() const { return m_book->isChecked() ? 1 : 0; }

frmDocumentHistory::frmDocumentHistory(const QList<DocHistoryRow>& rows, const QString& docName,
                                       const std::function<QString(int)>& userName, QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("History for ") + docName);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QTableWidget(int(rows.size()), 6, this);
    grid->setObjectName(QStringLiteral("gridHistory"));
    grid->setHorizontalHeaderLabels({QStringLiteral("User"), QStringLiteral("Action"), QStringLiteral("Date"),
                                     QStringLiteral("Computer"), QStringLiteral("Path"), QStringLiteral("Comment")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        const DocHistoryRow& h = rows[r];
        const QStringList cells{userName(h.userId), h.action, QLocale().toString(h.when, QLocale::ShortFormat),
                                h.computerName, h.path, h.comment};
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            if (c == 2)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == PathColumn)
                cell->setToolTip(plainToolTip(cells[c]));
            grid->setItem(r, c, cell);
        }
    }
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->resizeColumnsToContents();
    // A path deep in the user's folders would push the comments, what the
    // history is read for, out of the window: it is shown shortened, whole
    // under the pointer.
    grid->setColumnWidth(PathColumn, std::min(grid->columnWidth(PathColumn), pixelsFromTwips(PathTwips)));
    layout->addWidget(grid);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    resize(760, 320);
}

frmRefLib::frmRefLib(LibraryServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmRefLib"));
    setWindowTitle(QStringLiteral("Document/Reference Library"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    top->addWidget(m_new);
    top->addWidget(m_delete);
    top->addStretch();
    layout->addLayout(top);

    m_splitter = new QSplitter(this);
    auto* tree = new LibraryTree;
    tree->moved = [this](int itemId, int bookId) { moveDropped(itemId, bookId); };
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("lstScripts"));
    m_tree->setHeaderHidden(true);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setAutoScroll(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_splitter->addWidget(m_tree);

    auto* pane = new QWidget;
    auto* grid = new QGridLayout(pane);
    m_name = new QLineEdit(pane);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_name->setMaxLength(255);
    auto* nameLabel = new QLabel(QStringLiteral("N&ame"), pane);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Employee"), pane), 0, 2);
    m_owner = new controls::LUText(m_services.store->db(), pane);
    m_owner->setObjectName(QStringLiteral("txtEmployee"));
    m_owner->setLookuptype(controls::LookupKind::Employee);
    grid->addWidget(m_owner, 0, 3);
    m_permissions = new QPushButton(QStringLiteral("Per&missions"), pane);
    m_permissions->setObjectName(QStringLiteral("cmdPermissions"));
    grid->addWidget(m_permissions, 0, 4);
    m_project = new controls::LUText(m_services.store->db(), pane);
    m_project->setObjectName(QStringLiteral("txtProject"));
    m_project->setLookuptype(controls::LookupKind::Project);
    m_projectLabel = new QLabel(QString::fromLatin1(Vocabulary::ProjectTerm), pane);
    m_projectLabel->setBuddy(m_project);
    grid->addWidget(m_projectLabel, 1, 0);
    grid->addWidget(m_project, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Document"), pane), 1, 2);
    m_documentName = new QLineEdit(pane);
    m_documentName->setObjectName(QStringLiteral("txtDocumentName"));
    m_documentName->setEnabled(false);
    grid->addWidget(m_documentName, 1, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Description/Comments"), pane), 2, 0, 1, 5);
    m_description = new QTextEdit(pane);
    controls::showStoredTextsOnly(m_description);
    m_description->setObjectName(QStringLiteral("rtfRefLib"));
    // Tab goes on to the document buttons, as from the other text boxes.
    m_description->setTabChangesFocus(true);
    grid->addWidget(m_description, 3, 0, 1, 5);
    auto* buttons = new QHBoxLayout;
    m_addGet = new QPushButton(QStringLiteral("&Get Copy"), pane);
    m_checkOut = new QPushButton(QStringLiteral("Check &Out"), pane);
    m_checkIn = new QPushButton(QStringLiteral("Check &In"), pane);
    m_release = new QPushButton(QStringLiteral("&Release"), pane);
    m_properties = new QPushButton(QStringLiteral("&Properties"), pane);
    m_properties->setVisible(bool(m_services.properties));
    m_history = new QPushButton(QStringLiteral("&History"), pane);
    for (QPushButton* b : {m_addGet, m_checkOut, m_checkIn, m_release, m_properties, m_history})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0, 1, 4);
    m_splitter->addWidget(pane);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);
    if (m_services.splitterPlace) {
        const int place = m_services.splitterPlace();
        if (place > 0)
            m_splitter->setSizes({place, 600});
    }

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem*) { showEntry(node); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_paneChanged = true;
        if (QTreeWidgetItem* node = m_tree->currentItem(); node && node->data(0, IdRole).toInt() != 0) {
            node->setText(0, text);
            node->setToolTip(0, plainToolTip(text));
        }
    });
    connect(m_description, &QTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_paneChanged = true;
    });
    connect(m_new, &QPushButton::clicked, this, &frmRefLib::addNew);
    connect(m_delete, &QPushButton::clicked, this, &frmRefLib::deleteEntry);
    connect(m_addGet, &QPushButton::clicked, this, &frmRefLib::addOrGetCopy);
    connect(m_checkOut, &QPushButton::clicked, this, &frmRefLib::checkOut);
    connect(m_checkIn, &QPushButton::clicked, this, &frmRefLib::checkIn);
    connect(m_release, &QPushButton::clicked, this, &frmRefLib::releaseDocument);
    connect(m_history, &QPushButton::clicked, this, &frmRefLib::showHistory);
    connect(m_permissions, &QPushButton::clicked, this, &frmRefLib::showPermissions);
    connect(m_properties, &QPushButton::clicked, this, &frmRefLib::showProperties);
    connect(m_owner, &controls::LUText::Changed, this, [this](int) {
        if (!m_filling)
            m_paneChanged = true;
    });
    connect(m_project, &controls::LUText::Changed, this, [this](int picked) {
        if (m_filling)
            return;
        m_paneChanged = true;
        // The projects' library tabs list what is stored: a project picked is
        // written at once, so its tab shows the document now rather than once
        // the entry is left (a blank name waits for that, to be told then).
        if (m_shown && m_shown->hasDocument() && picked > 0 && picked != m_shown->fileId
            && !m_name->text().trimmed().isEmpty())
            CheckSave();
    });
    resize(900, 420);
    reload();
}

frmRefLib::~frmRefLib() = default;

int frmRefLib::shownId() const
{
    return m_shown ? m_shown->id : 0;
}

bool frmRefLib::report(const LibraryResult& result)
{
    if (!result.ok() || !result.message.isEmpty())
        AppMsgBox(result.message, result.ok() ? vbInformation : vbExclamation);
    return result.ok();
}

void frmRefLib::reload()
{
    const int keep = shownId();
    QList<LibraryEntry> entries;
    try {
        entries = m_services.store->entries();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
    m_filling = true;
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("Library")});
    root->setData(0, IdRole, 0);
    root->setData(0, BookRole, true);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    QHash<int, QTreeWidgetItem*> books;
    QTreeWidgetItem* shown = root;
    for (const LibraryEntry& e : entries) {
        QTreeWidgetItem* parent = e.isBook || e.parentId == 0 ? root : books.value(e.parentId, nullptr);
        if (!parent)
            continue;
        auto* node = new QTreeWidgetItem(parent, {e.title});
        // The tree is narrower than a long name, which it cuts.
        node->setToolTip(0, plainToolTip(e.title));
        node->setData(0, IdRole, e.id);
        node->setData(0, BookRole, e.isBook);
        node->setIcon(0, style()->standardIcon(e.isBook ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        if (!e.isBook)
            node->setFlags(node->flags() | Qt::ItemIsDragEnabled);
        else
            node->setFlags((node->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
        if (e.isBook)
            books.insert(e.id, node);
        if (e.id == keep)
            shown = node;
    }
    m_tree->expandAll();
    m_filling = false;
    m_shown.reset();
    setDocumentButtons();
    m_tree->setCurrentItem(shown);
    showEntry(shown);
}

void frmRefLib::showEntry(QTreeWidgetItem* node)
{
    if (m_filling || !node)
        return;
    if (!CheckSave()) {
        // The entry left has no name yet: the tree goes back to it.
        m_filling = true;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if ((*it)->data(0, IdRole).toInt() == m_shown->id)
                m_tree->setCurrentItem(*it);
        m_filling = false;
        return;
    }
    m_filling = true;
    const int id = node->data(0, IdRole).toInt();
    if (id == 0) {
        // The root: its name only; the document buttons keep their state.
        m_name->setText(QStringLiteral("Library"));
        m_description->clear();
        m_owner->setId(0);
    } else {
        bool failed = false;
        try {
            m_shown = m_services.store->entry(id);
        } catch (const DbError& e) {
            m_shown.reset();
            failed = true;
            AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
        }
        if (m_shown) {
            m_name->setText(m_shown->title);
            m_description->setHtml(m_shown->script);
            shell::keepEmployeesNow(m_services.store->db(), *m_owner);
            m_owner->setId(m_shown->userId);
        } else if (!failed) {
            // Deleted at another workstation since the tree was read: the pane
            // went on naming the entry shown before, under this one's node.
            m_name->clear();
            m_description->clear();
            m_owner->setId(0);
            // Nor its document buttons while the message is read.
            setDocumentButtons();
            AppMsgBox(QStringLiteral("This library entry no longer exists."), vbExclamation);
            // Not from within the tree's own selection change.
            QMetaObject::invokeMethod(this, &frmRefLib::reload, Qt::QueuedConnection);
        }
        setDocumentButtons();
    }
    const bool entry = id != 0 && m_shown;
    if (id == 0)
        m_addGet->setEnabled(false);
    m_delete->setEnabled(entry);
    m_name->setEnabled(entry);
    // Giving an entry away gives its document's permissions with it: only
    // its owner and a holder of right 82 may.
    m_owner->setEnabled(entry && m_services.store->managesEntry(*m_shown));
    m_description->setEnabled(entry && !m_shown->isBook);
    m_paneChanged = false;
    m_filling = false;
}

void frmRefLib::setDocumentButtons()
{
    setCommandButtons();
    const bool document = m_shown && !m_shown->isBook && m_shown->hasDocument();
    // Only an entry with a document is filed under a project.
    const bool was = m_filling;
    m_filling = true;
    m_project->setId(document ? m_shown->fileId : 0);
    m_filling = was;
    m_project->setEnabled(document);
}

void frmRefLib::setCommandButtons()
{
    const bool item = m_shown && !m_shown->isBook;
    const bool document = item && m_shown->hasDocument();
    int bits = 0;
    try {
        bits = document ? m_services.store->permissions(*m_shown) : 0;
    } catch (const DbError&) {
        bits = 0;
    }
    controls::showText(m_documentName, document ? m_shown->docTitle : QString());
    m_addGet->setText(document ? QStringLiteral("&Get Copy") : QStringLiteral("&Add Doc"));
    m_addGet->setEnabled(item && (!document || (bits & DocPermission::View)));
    const int me = document ? m_shown->checkedOutBy : -1;
    const bool mine = document && m_shown->checkedOutBy != 0 && m_shown->checkedOutBy == m_services.store->userId();
    m_checkOut->setEnabled(document && me == 0 && (bits & DocPermission::CheckOut));
    m_checkIn->setEnabled(mine);
    m_release->setEnabled(document && m_shown->checkedOutBy != 0
                          && (mine || m_services.store->hasRight(Right::ReleaseAnyCheckedOutLibraryDocument)));
    m_history->setEnabled(document && (bits & DocPermission::ViewHistory));
    m_permissions->setEnabled(document && (bits & DocPermission::ChangePermissions));
    m_properties->setEnabled(document);
}

void frmRefLib::refreshCheckOut()
{
    if (!m_shown || m_shown->isBook || !m_shown->hasDocument())
        return;
    try {
        const std::optional<LibraryEntry> now = m_services.store->entry(m_shown->id);
        if (!now)
            return;
        m_shown->checkedOutBy = now->checkedOutBy;
        m_shown->checkedOutOn = now->checkedOutOn;
        m_shown->checkedOutPath = now->checkedOutPath;
        m_shown->checkedOutComputer = now->checkedOutComputer;
        setCommandButtons();
    } catch (const DbError&) {
        // The buttons stay as they were; each command reads the entry again.
    }
}

void frmRefLib::readShownAgain(int id)
{
    m_shown = m_services.store->entry(id);
    // Deleted at another workstation meanwhile, as the command has just said:
    // its node leaves the tree and the pane no longer names it, as when it is chosen.
    if (!m_shown) {
        // The root the tree falls back to shows its name only.
        m_description->clear();
        reload();
        return;
    }
    setDocumentButtons();
}

void frmRefLib::checkOutChanged()
{
    // The projects' library tabs offer Check Out by the stored check-out.
    if (m_shown && m_shown->fileId > 0 && m_services.projectsChanged)
        m_services.projectsChanged();
}

void frmRefLib::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window is modeless: the projects' library tab, beside it, checks
    // documents out too, and the buttons would offer what is no longer so.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshCheckOut();
}

bool frmRefLib::CheckSave()
{
    if (!m_paneChanged || !m_shown)
        return true;
    // An entry without a name would stand as a blank line in the tree.
    if (m_name->text().trimmed().isEmpty()) {
        AppMsgBox(QStringLiteral("You must enter a name."), vbOKOnly | vbExclamation);
        m_name->setFocus();
        return false;
    }
    // Given to a user deleted since the box was filled, it would be no one's.
    if (m_owner->id() > 0 && m_owner->id() != m_shown->userId
        && shell::refuseDeletedEmployee(m_services.store->db(), *m_owner))
        return false;
    LibraryEntry e = *m_shown;
    e.title = m_name->text();
    e.script = e.isBook ? e.script : m_description->toHtml();
    const bool ownerPicked = m_owner->id() > 0 && m_owner->id() != m_shown->userId;
    if (ownerPicked)
        e.userId = m_owner->id();
    // A related project can be changed but not removed. Only a project the
    // user picked is written: the one shown may have been deleted since, its
    // entries filed under no project, and would be named again.
    const int picked = m_project->id();
    const bool repicked = e.hasDocument() && picked > 0 && picked != m_shown->fileId;
    e.fileId = repicked ? picked : 0;
    try {
        // Only an owner the user picked is written: another workstation may
        // have given the entry away since it was shown, and a rename would
        // take it back.
        if (!ownerPicked)
            if (const std::optional<LibraryEntry> stored = m_services.store->entry(e.id))
                e.userId = stored->userId;
        const LibraryResult saved = m_services.store->saveEntry(e);
        if (!report(saved)) {
            // An entry deleted meanwhile has nowhere to keep the edits; any
            // other refusal leaves them in the pane, the entry still shown.
            if (saved.outcome != LibraryOutcome::NotFound)
                return false;
            m_paneChanged = false;
        } else {
            m_paneChanged = false;
            // The projects' library tabs show the title and the description
            // too, so any change to an entry filed under a project reaches them.
            const bool filed = e.fileId > 0 || m_shown->fileId > 0;
            if (!repicked)
                e.fileId = m_shown->fileId;
            if (e.userId != m_shown->userId && !ownerPicked) {
                const bool was = m_filling;
                m_filling = true;
                m_owner->setId(e.userId);
                m_filling = was;
            }
            m_shown = e;
            if (filed && m_services.projectsChanged)
                m_services.projectsChanged();
        }
    } catch (const DbError& err) {
        // The edits stay in the pane, marked as changed, for another try
        // once the database answers again.
        AppMsgBox(QString::fromUtf8(err.what()), vbExclamation);
        return false;
    }
    return true;
}

void frmRefLib::addNew()
{
    if (!CheckSave())
        return;
    frmCheckIn ask(this);
    ask.setFormType(frmCheckIn::NewEntry);
    ask.exec();
    if (ask.Cancelled)
        return;
    const bool book = ask.ItemType() == 1;
    int bookId = 0;
    if (!book && m_shown) {
        // An item goes into the book of the selection.
        bookId = m_shown->isBook ? m_shown->id : m_shown->parentId;
    }
    if (QTreeWidgetItem* node = m_tree->currentItem(); node && node->data(0, IdRole).toInt() == 0)
        bookId = 0;
    try {
        const int id = m_services.store->addEntry(book, bookId);
        if (id == 0) {
            // The book of the selection was deleted elsewhere: the tree is
            // read again without it, as after a drop on it.
            AppMsgBox(QStringLiteral("The library book no longer exists."), vbExclamation);
            reload();
            return;
        }
        m_shown = m_services.store->entry(id);
        reload();
        m_name->setFocus();
        m_name->selectAll();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::deleteEntry()
{
    if (!m_shown)
        return;
    BookEntries children = BookEntries::Delete;
    QTreeWidgetItem* node = m_tree->currentItem();
    // Asked by the entries the book holds now, not by the tree: one filed
    // in it at another workstation since would go without a word.
    bool hasEntries = false;
    try {
        hasEntries = m_shown->isBook && m_services.store->hasEntries(m_shown->id);
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
        return;
    }
    if (hasEntries) {
        const int answer = AppMsgBox(QStringLiteral("This Book contains Library items.  Click 'Yes' to delete the items "
                                                    "also or click 'No' to make them a member of the root Library Book"),
                                     vbYesNoCancel | vbQuestion, QStringLiteral("Delete Library Items?"));
        if (answer == vbCancel)
            return;
        children = answer == vbYes ? BookEntries::Delete : BookEntries::MoveToTop;
    }
    // The entry shown afterwards: the next sibling, else the previous one, else the root.
    int nextId = 0;
    if (node && node->parent()) {
        QTreeWidgetItem* parent = node->parent();
        const int at = parent->indexOfChild(node);
        if (QTreeWidgetItem* sibling = at + 1 < parent->childCount() ? parent->child(at + 1)
                                        : at > 0                      ? parent->child(at - 1)
                                                                      : nullptr)
            nextId = sibling->data(0, IdRole).toInt();
    }
    // The edits of an entry deleted are dropped with it; a refused delete
    // leaves them to be written back when the entry is left.
    const bool edited = m_paneChanged;
    m_paneChanged = false;
    // A deleted entry filed under a project, or a book's entries deleted with
    // it, would otherwise stay listed in the projects' library tabs.
    const bool filed = m_shown->fileId > 0 || (m_shown->isBook && children == BookEntries::Delete);
    try {
        const LibraryResult result = m_services.store->removeEntry(m_shown->id, children);
        const bool deleted = report(result);
        // Deleted at another workstation meanwhile: its node goes too.
        const bool goneBefore =
            !deleted && result.outcome == LibraryOutcome::NotFound && !m_services.store->entry(m_shown->id);
        if (deleted || goneBefore) {
            if (deleted && filed && m_services.projectsChanged)
                m_services.projectsChanged();
            if (deleted && m_services.listsChanged)
                m_services.listsChanged();
            m_shown.reset();
            if (nextId != 0)
                m_shown = m_services.store->entry(nextId);
            reload();
            return;
        }
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
    m_paneChanged = edited;
}

void frmRefLib::addOrGetCopy()
{
    if (!m_shown || m_shown->isBook)
        return;
    if (!CheckSave())
        return;
    try {
        if (!m_shown->hasDocument()) {
            const QString path = m_services.browseForFile ? m_services.browseForFile(this) : QString();
            if (path.isEmpty())
                return;
            WaitCursor wait;
            report(m_services.store->addDocument(m_shown->id, path));
        } else {
            // A copy not taken may be of an entry deleted meanwhile: read again too.
            GetDocCopy(m_services, m_shown->id, m_shown->docTitle, this);
        }
        readShownAgain(m_shown->id);
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::checkOut()
{
    if (!m_shown || !m_shown->hasDocument())
        return;
    // What the pane holds (a project just picked) is written before the
    // entry is read again after the command.
    if (!CheckSave())
        return;
    const QString path =
        m_services.askSaveFileName ? m_services.askSaveFileName(documentFileName(m_shown->docTitle), this) : QString();
    if (path.isEmpty())
        return;
    try {
        {
            WaitCursor wait;
            report(m_services.store->checkOut(m_shown->id, path));
        }
        readShownAgain(m_shown->id);
        checkOutChanged();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::checkIn()
{
    if (!m_shown || !m_shown->hasDocument())
        return;
    if (!CheckSave())
        return;
    frmCheckIn ask(this);
    ask.setFormType(frmCheckIn::CheckIn);
    const int entryId = m_shown->id;
    if (m_refusedCheckIn.entryId == entryId) {
        ask.setComments(m_refusedCheckIn.comments);
        ask.setKeepCheckedOut(m_refusedCheckIn.keep);
    }
    ask.exec();
    if (ask.Cancelled)
        return;
    // Kept until the check-in goes through: the user mends what stopped it
    // (puts the file back, closes the program holding it) and tries again.
    m_refusedCheckIn = {entryId, ask.Comments(), ask.KeepCheckedOut()};
    try {
        bool done = false;
        {
            WaitCursor wait;
            done = report(m_services.store->checkIn(entryId, ask.KeepCheckedOut(), ask.Comments()));
        }
        if (done)
            m_refusedCheckIn = {};
        readShownAgain(entryId);
        checkOutChanged();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::releaseDocument()
{
    if (!m_shown)
        return;
    if (!CheckSave())
        return;
    try {
        const LibraryResult result = m_services.store->release(m_shown->id);
        if (result.outcome == LibraryOutcome::FileInUse)
            AppMsgBox(result.message, vbExclamation, QStringLiteral("File in use"));
        else
            report(result);
        readShownAgain(m_shown->id);
        checkOutChanged();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::showHistory()
{
    if (!m_shown)
        return;
    try {
        LibraryResult result;
        const QList<DocHistoryRow> rows = m_services.store->history(m_shown->id, &result);
        if (!report(result)) {
            if (result.outcome == LibraryOutcome::NotFound)
                readShownAgain(m_shown->id);
            return;
        }
        frmDocumentHistory window(rows, m_shown->docTitle,
                                  [this](int id) { return m_services.store->employeeName(id); }, this);
        window.exec();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::showPermissions()
{
    if (!m_shown)
        return;
    if (!CheckSave())
        return;
    try {
        // The store refuses a user without "Change Permissions" whatever the button showed.
        const std::optional<LibraryEntry> e = m_services.store->entry(m_shown->id);
        if (!e || !e->hasDocument() || !(m_services.store->permissions(*e) & DocPermission::ChangePermissions)) {
            AppMsgBox(!e ? QStringLiteral("This library entry no longer exists.")
                         : QStringLiteral("You do not have permission to change the permissions of this document."),
                      vbExclamation);
            if (!e)
                readShownAgain(m_shown->id);
            return;
        }
        frmCheckIn dialog(this);
        dialog.LoadPermissions(*m_services.store, *e);
        dialog.setFormType(frmCheckIn::Permissions);
        dialog.exec();
        readShownAgain(m_shown->id);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
}

void frmRefLib::showProperties()
{
    if (!m_shown || !m_services.properties)
        return;
    if (!CheckSave())
        return;
    try {
        if (std::unique_ptr<RecSet> row = m_services.store->entryRow(m_shown->id))
            m_services.properties(*row, this);
        else {
            AppMsgBox(QStringLiteral("This library entry no longer exists."), vbExclamation);
            readShownAgain(m_shown->id);
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
}

void frmRefLib::moveDropped(int itemId, int bookId)
{
    if (!CheckSave())
        return;
    try {
        const LibraryResult result = m_services.store->moveItem(itemId, bookId);
        // Moved, or the item or book found deleted at another workstation
        // since the tree was read: the tree shows the library as it stands.
        if (report(result) || result.outcome == LibraryOutcome::NotFound)
            reload();
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void frmRefLib::closeEvent(QCloseEvent* event)
{
    if (!CheckSave()) {
        event->ignore();
        return;
    }
    if (m_services.saveSplitterPlace && !m_splitter->sizes().isEmpty())
        m_services.saveSplitterPlace(m_splitter->sizes().first());
    event->accept();
}

} // namespace tavrell::projects
