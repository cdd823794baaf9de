// The contact view's panels below the header: their creation on first need,
// the buttons acting on them, the related-files list, and the folder and
// snapshot presentations.

#include "contacts/ui/ContactPicture.h"
#include "contacts/ui/Contacts.h"
#include "contacts/ui/PanelHost.h"
#include "recordview/ui/GridTab.h"
#include "recordview/ui/UserFieldsTab.h"
#include "contacts/ui/SnapshotLayout.h"
#include "controls/ui/CaptionKeys.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/EmailItem.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/FlexGrid.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/RecordViewParts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QtMath>
#include <functional>
#include <QVBoxLayout>

namespace tavrell::contacts {

namespace GridColumnType = controls::GridColumnType;
using controls::GridSortKind;

namespace {

constexpr int PanelsHelpContext = 157;
/// Twips a pixel: the snapshot geometry is reckoned in twips of the view.
constexpr int TwipsPerPixel = 15;
/// Where the snapshot area begins in the view's twips (the header is above).
constexpr int SnapshotAreaTop = 1410;
// Given to the commitments list as its batch size when `ExpandWindow` opens window 5 to the full
// area.
constexpr int ExpandedCommitmentsBatch = 35;
/// "Defaults" values: 0 shows the picture beside the comments; 0 is the snapshot presentation.
constexpr int PictureOption = 13;
constexpr int PresentationOption = 14;
const QString DefaultsSection = QStringLiteral("Defaults");

// Roles of the related-files items.
constexpr int RowIndexRole = Qt::UserRole;

// The values index `m_buttonBusy`, where `runButton` finds the flag that belongs to the clicked
// button, so they must stay distinct and within that array.
enum Button { NewButton = 0, AttachButton = 1, EditButton = 2, RemoveButton = 3, SelectReportsButton = 4 };

/// The snapshot windows' titles; the second names the financial term's fields.
const char* const windowTitles[] = {"&Personal User Fields", nullptr, "Related Files", "Co&mments", "&History",
                                    "Commitm&ents"};
/// The folder panel of each snapshot window.
constexpr int windowPanel[] = {Contacts::PersonalPanel, Contacts::FinancialPanel, Contacts::FilesPanel,
                               Contacts::FilesPanel, Contacts::HistoryPanel, Contacts::CommitmentsPanel};

// The callers draw in coordinates from 0 to 16 on a transparent pixmap, with a pen 1.5 wide in the
// accent colour already set. `draw` runs before the return, so a lambda passed here may capture by
// reference.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SharedImages::accentColour(), 1.5));
    draw(p);
    return QIcon(pix);
}

QIcon manageIcon()
{
    return drawnIcon([](QPainter& p) {
        for (int y : {4, 8, 12})
            p.drawLine(QPointF(3, y), QPointF(13, y));
    });
}

QIcon photoIcon()
{
    return drawnIcon([](QPainter& p) {
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawEllipse(QPointF(8, 9), 2.5, 2.5);
        p.drawLine(QPointF(5, 4.5), QPointF(6.5, 2.5));
        p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(11, 4.5));
    });
}

// The icon shows what the next click will do. With `compress` a small square inside the frame
// stands for going back to the normal size; otherwise a line below the top edge, like a title bar,
// stands for filling the area.
QIcon expandIcon(bool compress)
{
    return drawnIcon([compress](QPainter& p) {
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        if (compress)
            p.drawRect(QRectF(5.5, 5.5, 5, 5));
        else
            p.drawLine(QPointF(1.5, 4.5), QPointF(14.5, 4.5));
    });
}

/// The contact's history: type, day, employee, attachment and text, newest
/// first, read in batches of 25.
void setUpHistoryGrid(controls::genGrid& grid)
{
    grid.InitGrid({.stamps = ChangeKind::ContactHistory, .table = QStringLiteral("history"), .ownerColumn = QStringLiteral("client_id"), .canNew = true, .canEdit = true, .canDelete = true, .useExtra = true, .extraCaption = QStringLiteral("&Open Attachment"), .sortColumn = 2, .preSort = true, .batches = true, .batchSize = 25});
    // The column settings in this function count from 0 in the order of these calls: id 0, type 1,
    // theday 2, userid 3, attach 4, thetext 5, id again 6. So `sortColumn` 2 is "When",
    // `CondensedCol` 4 is the attachment, and the tip and multi-line column 5 is the text.
    // Inserting or moving a column means changing those numbers too.
    grid.AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                 .sort = GridSortKind::Number});
    grid.AddCol({.header = QStringLiteral("Type"), .column = QStringLiteral("type"), .width = 450,
                 .type = GridColumnType::ActivityIcon, .sort = GridSortKind::RowData});
    grid.AddCol({.header = QStringLiteral("When"), .column = QStringLiteral("theday"), .width = 975,
                 .type = GridColumnType::Date, .sort = GridSortKind::Date});
    grid.AddCol({.header = QStringLiteral("Who"), .column = QStringLiteral("userid"), .width = 975,
                 .type = GridColumnType::Employee});
    grid.AddCol({.header = QStringLiteral("Attachment"), .column = QStringLiteral("attach"),
                 .width = 2500, .type = GridColumnType::FileName, .extra = true});
    grid.AddCol({.header = QString::fromLatin1(Vocabulary::ProjectTerm) + QStringLiteral("/What"),
                 .column = QStringLiteral("thetext"), .width = 100000,
                 .type = GridColumnType::HistoryText});
    grid.AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                 .sort = GridSortKind::Number});
    grid.setAddedSortColumns(QStringLiteral("thetime"));
    grid.TextTipColumn = 5;
    grid.MultiLineCol = 5;
    grid.CondensedCol = 4;
    grid.setExtra2Caption(QStringLiteral("E&mail Text"));
    grid.setExtra3Caption(QStringLiteral("Ema&il Attachment"));
}

// These buttons take no focus, so a click on one leaves the keyboard in the panel the user was
// working in.
QToolButton* windowButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(11, 11));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

/// The snapshot's area: it lays its windows out by hand, so it tells the
/// view's layout the least it needs.
class SnapshotArea : public QWidget {
public:
    // The minimum is a function, not a stored size, because it changes with the presentation, the
    // fonts and the panels made so far. A layout keeps the size hints it has read, so whoever
    // changes one of these must call `updateGeometry`, as `SwitchView`, `ExpandWindow` and
    // `EndExpand` do.
    SnapshotArea(QWidget* parent, std::function<QSize()> minimum) : QWidget(parent), m_minimum(std::move(minimum)) {}
    QSize minimumSizeHint() const override { return m_minimum(); }

private:
    std::function<QSize()> m_minimum;
};

QRect toPixels(const QRect& twips)
{
    // A null rectangle means that the control has no place, and it stays null for the callers that
    // test it. Otherwise the top is taken from the start of the snapshot area and everything is
    // divided by 15, dropping fractions: left 330, top 1710, width 3010, height 1500 become 22,
    // 20, 200 and 100 pixels.
    if (twips.isNull())
        return {};
    return QRect(twips.left() / TwipsPerPixel, (twips.top() - SnapshotAreaTop) / TwipsPerPixel,
                 std::max(0, twips.width() / TwipsPerPixel), std::max(0, twips.height() / TwipsPerPixel));
}

} // namespace

// ---- building ------------------------------------------------------------------------------

void Contacts::buildPanels()
{
    m_folder = new QWidget(this);
    auto* folderLayout = new QVBoxLayout(m_folder);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(4);
    tabContacts = new QTabWidget(m_folder);
    m_pages = std::make_unique<recordview::TypedRecordTabs<Panel>>(tabContacts, this);
    // Read when the tabs ask for it, so they get the contact shown at that moment and not the one
    // shown when the panels were built.
    m_pages->tabs().shownRecord = [this] { return m_client.ID; };
    m_pages->tabs().showError = [](const DbError& e) { AppMsgBox(e.text(), vbOKOnly); };
    // Panel 0: the related files, the comments and the picture.
    auto* files = new QWidget(tabContacts);
    m_filesLayout = new QHBoxLayout(files);
    lstFiles = new QTreeWidget(files);
    lstFiles->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Relation"), QStringLiteral("Title")});
    lstFiles->setRootIsDecorated(false);
    lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    lstFiles->setMouseTracking(true);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    m_commentsBox = new QVBoxLayout;
    auto* commentsLabel = new QLabel(QStringLiteral("Co&mments"), files);
    txtComments = new QPlainTextEdit(files);
    // Tab goes on to the next window, as from the address: the box held it.
    txtComments->setTabChangesFocus(true);
    commentsLabel->setBuddy(txtComments);
    connect(txtComments, &QPlainTextEdit::textChanged, this, &Contacts::commentsEdited);
    m_commentsBox->addWidget(commentsLabel);
    m_commentsBox->addWidget(txtComments);
    picImage = new ContactPicture(files);
    picImage->setPixmap(ContactPicture::silhouette());
    picImage->setCursor(Qt::PointingHandCursor);
    picImage->setToolTip(QStringLiteral("Click to choose a picture"));
    picImage->installEventFilter(this);
    // This first call comes before `m_panelPages[FilesPanel]` is set, which is why
    // `layoutFilesPage` falls back on the list's present parent.
    layoutFilesPage();
    m_panelPages[FilesPanel] = files;
    // The files and the history shown again are read again: another
    // workstation may have changed them meanwhile (the commitments follow the
    // schedule stamp, which reaches every workstation).
    using recordview::RecordTabs;
    m_pages->add(FilesPanel, files, QStringLiteral(" &Accounts && Comments"), panelContent(FilesPanel),
                 RecordTabs::Reshow::RebindWhenChosen);

    // The other panels are made when first shown.
    for (int panel : {int(HistoryPanel), int(PersonalPanel), int(FinancialPanel)}) {
        // The page gets its layout now although it is still empty: the commitments maker and
        // `placeInFolder` add their content through `page->layout()` and need it to be there.
        auto* page = new QWidget(tabContacts);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_panelPages[size_t(panel)] = page;
    }
    m_pages->add(HistoryPanel, m_panelPages[HistoryPanel], QStringLiteral("&History"), panelContent(HistoryPanel),
                 RecordTabs::Reshow::RebindWhenChosen);
    // The commitments belong to the schedule: offered only when the program
    // keeps one, and seen only by users with the planner right.
    if (m_services.makeCommitments) {
        // The page exists only inside this branch, so `m_panelPages[CommitmentsPanel]` stays null
        // in a program without a schedule, and code that uses it has to test it first, as
        // `ShowInfo` and `placeInFolder` do.
        auto* page = new QWidget(tabContacts);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_panelPages[CommitmentsPanel] = page;
        m_pages->add(CommitmentsPanel, page, QStringLiteral(" Commitm&ents"), panelContent(CommitmentsPanel));
        tabContacts->setTabVisible(m_pages->indexOf(CommitmentsPanel), m_services.hasRight(Right::PlannerAndScheduling));
    }
    m_pages->add(PersonalPanel, m_panelPages[PersonalPanel], QStringLiteral("&Personal"), panelContent(PersonalPanel));
    m_pages->add(FinancialPanel, m_panelPages[FinancialPanel],
                 QStringLiteral("&") + QString::fromLatin1(Vocabulary::FinancialTerm), panelContent(FinancialPanel));
    // `DoButtons` uses the buttons that `buildButtons` creates a few lines below, so the callback
    // is set after the pages are added and no tab may be changed between here and that call.
    m_pages->onChanging([this](std::optional<Panel>, Panel) {
        if (!m_snapShot)
            DoButtons();
    });
    folderLayout->addWidget(tabContacts, 1);
    buildButtons();
    folderLayout->addLayout(m_buttonRow);
    // The view's own layout must already be a `QVBoxLayout` when the panels are built. The folder
    // and, from `buildSnapshot`, the snapshot area are both added to it with stretch 1;
    // `SwitchView` shows one and hides the other, so the visible one gets the room.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_folder, 1);

    mnPopup = new QMenu(this);
    mnGoto = mnPopup->addAction(QStringLiteral("&Go To"));
    // Going through the button keeps the menu on the same path as a click, with its busy flag. It
    // works in the snapshot too, where the button sits in the hidden folder: `click` needs the
    // button enabled, not visible, and `CheckFilesStatus` keeps its state up to date there.
    connect(mnGoto, &QAction::triggered, this, [this] {
        if (cmdEdit->isEnabled())
            cmdEdit->click();
    });
    mnEditRelation = mnPopup->addAction(QStringLiteral("&Edit..."));
    connect(mnEditRelation, &QAction::triggered, this, [this] {
        // The selection is read again at the moment of the click, and the same conditions as in
        // `CheckFilesStatus` are tested: exactly one row, no heading, and a relation to another
        // contact. The id passed on is that of the relation.
        const QList<RelatedFileRow> selected = selectedFiles();
        if (selected.size() == 1 && !selected[0].heading && selected[0].kind == RelatedKind::Contact)
            EditRelatedContact(false, selected[0].id);
    });
    mnLine = mnPopup->addSeparator();
    mnNewPopup = mnPopup->addMenu(QStringLiteral("&New"));
    // Four items, captioned and shown by the user's rights (`fillNewPopup`);
    // each item's tag is its command key.
    for (int i = 0; i < 4; ++i)
        mnNewPopup->addAction(QString())->setVisible(false);
    connect(mnNewPopup, &QMenu::triggered, this, [this](QAction* a) { tbClick(a->data().toString()); });
    fillNewPopup();
    connect(lstFiles, &QTreeWidget::itemSelectionChanged, this, &Contacts::filesSelectionChanged);
    connect(lstFiles, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (cmdEdit->isEnabled())
            GotoFile();
    });
    // For a scrolling widget the requested position is given in viewport coordinates, so it is
    // mapped from the viewport; mapping from the list itself would shift the menu by the frame and
    // the header.
    connect(lstFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnPopup->popup(lstFiles->viewport()->mapToGlobal(at)); });
    lstFiles->viewport()->installEventFilter(this);

    buildSnapshot();
}

void Contacts::buildButtons()
{
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(6);
    cmdNew = new QPushButton(QStringLiteral("New"), m_folder);
    cmdEdit = new QPushButton(QStringLiteral("Edit"), m_folder);
    cmdRemove = new QPushButton(QStringLiteral("Delete"), m_folder);
    cmdSelectReports = new QPushButton(QStringLiteral(".."), m_folder);
    cmdSelectReports->setToolTip(QStringLiteral("Select Reports"));
    cmdSelectReports->setMaximumWidth(cmdSelectReports->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    cmdAttach = new QPushButton(QStringLiteral("Open Attachment"), m_folder);
    cmdAttach->setEnabled(false);
    // This order is relied on by `placeInFolder`, which puts Remove and Select Reports back at
    // positions 2 and 3, after New and Edit and before Open Attachment.
    for (QPushButton* b : {cmdNew, cmdEdit, cmdRemove, cmdSelectReports, cmdAttach}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_buttonRow->addWidget(b);
    }
    m_buttonRow->addStretch(1);
    cmdEdit->setEnabled(false);
    cmdRemove->setEnabled(false);
    // The outer function picks the button's busy flag and the inner one is the command itself;
    // what the command does depends on the panel and the presentation at the time of the click.
    connect(cmdNew, &QPushButton::clicked, this, [this] { runButton(NewButton, [this] { newClicked(); }); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { runButton(EditButton, [this] { editClicked(); }); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { runButton(RemoveButton, [this] { removeClicked(); }); });
    connect(cmdAttach, &QPushButton::clicked, this, [this] { runButton(AttachButton, [this] { attachClicked(); }); });
    connect(cmdSelectReports, &QPushButton::clicked, this,
            [this] { runButton(SelectReportsButton, [this] { GotoReports(true); }); });
}

void Contacts::buildSnapshot()
{
    // The area is built hidden and holds only titles and buttons at first. The panels' contents
    // move in when `placeInSnapshot` runs, which is also when the titles get their buddies, as
    // some of those contents do not exist yet.
    m_snapshot = new SnapshotArea(this, [this] { return snapshotMinimum(); });
    m_snapshot->setObjectName(QStringLiteral("snapshot"));
    m_snapshot->hide();
    m_snapshot->installEventFilter(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_snapshot, 1);
    // The index `i` is the window number used throughout: it is the same in `windowTitles`,
    // `windowContent`, `ExpandWindow` and `EndExpand`. It differs from the `Panel` values, which
    // is why `windowPanel` exists. Window 3, the comments, has no menu, so its first button
    // toggles the picture instead.
    for (int i = 0; i < WindowCount; ++i) {
        auto* title = new QLabel(windowTitles[i] ? QString::fromLatin1(windowTitles[i])
                                                 : QStringLiteral("&%1 User Fields").arg(QLatin1String(Vocabulary::FinancialTerm)),
                                 m_snapshot);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        lblWindow[size_t(i)] = title;
        QToolButton* action = windowButton(m_snapshot);
        action->setIcon(i == 3 ? photoIcon() : manageIcon());
        action->setToolTip(i == 3 ? QStringLiteral("Show or hide the picture") : QStringLiteral("Commands"));
        cmdAction[size_t(i)] = action;
        QToolButton* expand = windowButton(m_snapshot);
        expand->setIcon(expandIcon(false));
        expand->setToolTip(QStringLiteral("Expand window for full view."));
        cmdExpand[size_t(i)] = expand;
        connect(action, &QToolButton::clicked, this, [this, i] { actionClicked(i); });
        connect(expand, &QToolButton::clicked, this, [this, i] { expandClicked(i); });
    }
    // The shortcut reacts only while the focus is inside the snapshot area, and it is enabled only
    // while a window is expanded. Left enabled, it would take Escape away from other uses, such as
    // closing an editor in a grid.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_snapshot);
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (m_expandedWindow >= 0)
            EndExpand(m_expandedWindow);
    });
}

void Contacts::layoutFilesPage()
{
    // Empties the page's row and fills it again: the list, the comments and,
    // when shown, the picture sharing the comments' width.
    while (m_filesLayout->count() > 0)
        m_filesLayout->takeAt(0);
    // Coming back from the snapshot the list is still a child of that area, so it is moved to the
    // page first. Changing a widget's parent hides it, hence the `show` at the end.
    lstFiles->setParent(m_panelPages[FilesPanel] ? m_panelPages[FilesPanel] : lstFiles->parentWidget());
    // The stretches give the list 3 parts of 7 while the picture is visible and 3 of 5 when it is
    // hidden, since a hidden widget takes no room in a layout.
    m_filesLayout->addWidget(lstFiles, 3);
    m_filesLayout->addLayout(m_commentsBox, 2);
    m_filesLayout->addWidget(picImage, 2);
    picImage->setVisible(m_showPicture);
    lstFiles->show();
}

void Contacts::CheckLoad(std::optional<Panel> panel)
{
    // Without an argument the panel of the current tab is meant. Until a panel has been made its
    // pointer (`ContactHistory1`, `Tasks1`, `UDF1`, `UDF2`) is null, which is why the other
    // methods test these pointers before use.
    m_pages->make(panel.value_or(Panel(currentPanel())));
}

recordview::UserFieldsTab* Contacts::userFieldsTab(Panel panel) const
{
    // Null both when the panel has no content and when its content is not a user fields tab, so
    // callers can ask for a panel that was not made yet.
    auto* host = m_pages->content<PanelHost>(panel);
    return host ? dynamic_cast<recordview::UserFieldsTab*>(host->panel()) : nullptr;
}

std::unique_ptr<recordview::TabPage> Contacts::panelContent(Panel panel)
{
    // Made inside its tab page; the snapshot presentation moves it to its window.
    const auto snapshot = [this]() -> QWidget* { return m_snapShot ? m_snapshot : nullptr; };
    const auto placed = [this](QWidget*) {
        if (m_snapShot)
            layoutSnapshot();
    };
    switch (panel) {
    case FilesPanel:
        // This tab wraps the list that `buildPanels` has already created. Its Delete leads to the
        // reports because on this page the Remove button is captioned "Reports"; nothing is
        // deleted here. New opens the menu just under the button, and does nothing when the menu
        // has no visible entry in `mnPopup`.
        return std::make_unique<FilesTab>(
            lstFiles, [this](int id) { LoadFiles(id); }, [this] { CheckFilesStatus(); },
            [this](recordview::TabButton button) {
                if (button == recordview::TabButton::New) {
                    if (mnNewPopup->menuAction()->isVisible())
                        mnNewPopup->popup(cmdNew->mapToGlobal(QPoint(0, cmdNew->height())));
                } else if (button == recordview::TabButton::Edit) {
                    GotoFile();
                } else if (button == recordview::TabButton::Delete) {
                    GotoReports(false);
                }
            });
    case HistoryPanel:
        return std::make_unique<PanelHost>(
            std::make_unique<recordview::GridTab>(
                m_services.db, m_services.stamps,
                recordview::GridTabSetUp{
                    .name = QStringLiteral("ContactHistory1"),
                    .setUp = setUpHistoryGrid,
                    .helpContext = PanelsHelpContext,
                    .access = [this] { return m_services.hasRight(right(ContactRight::History)); },
                    // The grid only ever shows the rows of the contact this view loaded,
                    // and every load here has passed the user's visibility already; the
                    // owner test again on each row would cost a scan of the contacts.
                    .visibility = []() -> std::optional<Visibility> { return Visibility::everyone(); },
                    .made =
                        [this](controls::genGrid& grid) {
                            // From here on the rest of the view can reach the grid; before this it
                            // is null and the methods that would refresh, condense or clear it
                            // skip it.
                            ContactHistory1 = &grid;
                            // A grid starts in full view; only the snapshot condenses it.
                            if (m_snapShot)
                                grid.setCondensed(true);
                            connect(&grid, &controls::genGrid::Valid, this, &Contacts::historyValid);
                            // Email Attachment, like Open Attachment, is offered for an entry
                            // with an attachment; for one without it only said "File not found".
                            connect(&grid, &controls::genGrid::Valid, &grid,
                                    [g = &grid](bool, bool, bool extraValid) { g->setExtra3Enabled(extraValid); });
                            connect(&grid, &controls::genGrid::Changed, this, &Contacts::historyChanged);
                            // Remind adds a commitment whether or not the entry is kept.
                            connect(&grid, &controls::genGrid::EditCancelled, this, &Contacts::historyChanged);
                            connect(&grid, &controls::genGrid::Extra2, this,
                                    [this](RecSet* rs) { mailHistoryItem(rs, false); });
                            connect(&grid, &controls::genGrid::Extra3, this,
                                    [this](RecSet* rs) { mailHistoryItem(rs, true); });
                        },
                    .withoutRecord = recordview::GridTabSetUp::NoRecord::Keep}),
            snapshot, placed);
    case CommitmentsPanel:
        return std::make_unique<PanelHost>(
            std::make_unique<CommitmentsTab>(
                [this](QWidget* page) -> ContactCommitments* {
                    // The view owns the list through `Tasks1` and hands the tab a plain pointer.
                    // The maker must be present: the panel is added only when it is, so this code
                    // is not reached through a tab without it.
                    Tasks1 = m_services.makeCommitments(page);
                    Tasks1->widget()->setObjectName(QStringLiteral("Tasks1"));
                    Tasks1->setHelpContextIDKelv(PanelsHelpContext);
                    // A grid starts in full view; only the snapshot condenses it.
                    if (m_snapShot)
                        Tasks1->setCondensed(true);
                    // The counterpart of `Contacts::historyChanged`: work in the commitments
                    // refreshes the history and the other way round. The history is left alone
                    // while it is not bound to a record.
                    Tasks1->historyChanged = [this] {
                        if (ContactHistory1 && m_pages->bound(HistoryPanel))
                            ContactHistory1->CheckStatus();
                    };
                    // The panel's caption names the next commitment's day: it follows the list.
                    Tasks1->commitmentsChanged = [this] { ShowInfo(); };
                    // New, Edit and Delete are shared by the tabs, so a report from this list may
                    // set them only while its own tab is in front. In the snapshot they do not
                    // belong to it at all, as Edit there carries the state of the files' Go To.
                    Tasks1->validChanged = [this](bool access, bool selected) {
                        if (m_snapShot || currentPanel() != CommitmentsPanel)
                            return;
                        cmdNew->setEnabled(access);
                        EnableEm(selected);
                    };
                    page->layout()->addWidget(Tasks1->widget());
                    return Tasks1.get();
                },
                [this] { return m_services.hasRight(Right::PlannerAndScheduling); }),
            snapshot, [this, placed](QWidget* list) {
                list->setVisible(m_services.hasRight(Right::PlannerAndScheduling) && (!m_snapShot || m_expandedWindow < 0));
                placed(list);
            });
    case PersonalPanel:
    case FinancialPanel: {
        const bool personal = panel == PersonalPanel;
        // The two user field panels differ in their name, their table and the pointer they fill;
        // everything else is shared. Both grids are connected to the same slots, which tell them
        // apart by `sender()`.
        return std::make_unique<PanelHost>(
            std::make_unique<recordview::UserFieldsTab>(
                m_services.udfMaster, m_services.db, m_services.session,
                recordview::UserFieldsTabSetUp{
                    .name = personal ? QStringLiteral("UDF1") : QStringLiteral("UDF2"),
                    .table = personal ? QStringLiteral("clntudf") : QStringLiteral("clntudf2"),
                    .access = [this] { return m_services.hasRight(right(ContactRight::UserFields)); },
                    // The fields shown are those of the contact's user.
                    .owner = [this](int) -> std::optional<int> { return m_client.UserID; },
                    .storedOwner = [this](int) { return m_loaded.record.UserID; },
                    .made =
                        [this, personal](controls::UDF& grid) {
                            grid.setCurrentUserId(m_client.UserID);
                            // A grid starts in full view; only the snapshot condenses it.
                            if (m_snapShot)
                                grid.setCondensed(true);
                            connect(&grid, &controls::UDF::Valid, this, &Contacts::userFieldsValid);
                            connect(&grid, &controls::UDF::Changed, this, &Contacts::userFieldsChanged);
                            // A value edited here reaches the contact's other
                            // windows as a changed definition does: their panels
                            // read the values again when next activated.
                            connect(&grid, &controls::UDF::ValueSaved, this,
                                    [this] { m_stampUdf.stampOwnChange(); });
                            (personal ? UDF1 : UDF2) = &grid;
                        },
                    .clearWithoutRecord = false}),
            snapshot, placed);
    }
    }
    return nullptr;
}

// ---- filling ----------------------------------------------------------------------------------

void Contacts::LoadExtras(int id, bool tabClick)
{
    // The snapshot shows every panel at once.
    m_pages->tabs().setShowAll(m_snapShot);
    if (tabClick)
        m_pages->tabs().refresh();
    else
        m_pages->tabs().showRecord(id);
}

void Contacts::LoadFiles(int id)
{
    // Clearing the list and selecting an entry would each run `filesSelectionChanged`, and with it
    // `CheckFilesStatus`, while the items and `m_files` do not match yet. The signals are held
    // back, and the status is worked out once at the end.
    const QSignalBlocker blocker(lstFiles);
    lstFiles->clear();
    m_files = LoadRelatedFiles(m_services.db, m_services.access, m_services.choices, id,
                               QString::fromLatin1(Vocabulary::ProjectTerm));
    for (int i = 0; i < m_files.size(); ++i) {
        const RelatedFileRow& row = m_files[i];
        auto* item = new QTreeWidgetItem(lstFiles, {row.name, row.relation, row.title});
        // The item carries its position in `m_files`, and `selectedFiles` uses it to get back to
        // the row. The two must be filled together; changing `m_files` alone would make items
        // point to other rows.
        item->setData(0, RowIndexRole, i);
        if (row.heading) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            item->setIcon(0, SharedImages::listKindIcon(int(row.kind)));
            // Spanning works only for an item that already belongs to a tree, which the
            // constructor above has seen to by taking the list as parent.
            item->setFirstColumnSpanned(true);
        }
    }
    // With more than a heading and one entry, the first entry starts selected.
    if (lstFiles->topLevelItemCount() > 2)
        lstFiles->topLevelItem(1)->setSelected(true);
    CompressFiles(lstFiles->isHeaderHidden()); // the columns fit what is listed now
    CheckFilesStatus();
}

void Contacts::ClearPanels()
{
    // Panels that were never made are skipped. After the contents are emptied the tabs are unbound
    // as well, so that they do not count the cleared panels as still holding a record, and the
    // status call then disables the files' commands for the empty selection.
    lstFiles->clear();
    m_files.clear();
    if (ContactHistory1)
        ContactHistory1->Clear();
    if (Tasks1)
        Tasks1->Clear();
    if (UDF1)
        UDF1->Clear();
    if (UDF2)
        UDF2->Clear();
    m_pages->tabs().unbindAll();
    CheckFilesStatus();
}

void Contacts::ShowInfo()
{
    // Both texts stay empty without a contact, in the snapshot, and when a date is not valid, and
    // the captions are then plain. `SwitchView` calls this after changing `m_snapShot`, so dates
    // written into the titles while the folder was shown are taken out again.
    QString last;
    QString next;
    // The snapshot titles have no room for the dates.
    if (m_client.ID != 0 && !m_snapShot) {
        try {
            const ContactDates dates = LoadContactDates(m_services.db, m_client.ID);
            if (dates.lastHistory.isValid())
                last = u' ' + QLocale().toString(dates.lastHistory, QLocale::ShortFormat);
            if (dates.nextCommitment.isValid())
                next = u' ' + QLocale().toString(dates.nextCommitment, QLocale::ShortFormat);
        } catch (const DbError&) {
            // The captions are a hint; a failed read leaves them plain.
        }
    }
    // The tab is looked up by its page, not by the panel number: tabs stand in the order in which
    // they were added, and Commitments may be missing, which shifts the ones after it.
    tabContacts->setTabText(tabContacts->indexOf(m_panelPages[HistoryPanel]), QStringLiteral("&History") + last);
    if (m_panelPages[CommitmentsPanel])
        tabContacts->setTabText(tabContacts->indexOf(m_panelPages[CommitmentsPanel]), QStringLiteral(" Commitm&ents") + next);
    lblWindow[4]->setText(QStringLiteral("&History") + last);
    lblWindow[5]->setText(QStringLiteral("Commitm&ents") + next);
}

// ---- the tabs and the buttons -------------------------------------------------------------------

int Contacts::currentPanel() const
{
    // Pages are compared instead of tab positions, so the result does not depend on the order of
    // the tabs or on a missing Commitments tab. If no page matches, the files panel is returned.
    QWidget* page = tabContacts->currentWidget();
    for (int panel = 0; panel < PanelCount; ++panel)
        if (m_panelPages[size_t(panel)] == page)
            return panel;
    return FilesPanel;
}

void Contacts::setCurrentPanel(int panel)
{
    // A panel without a page, such as Commitments in a program without a schedule, is ignored and
    // the current tab stays as it is.
    if (panel >= 0 && panel < PanelCount && m_panelPages[size_t(panel)])
        tabContacts->setCurrentWidget(m_panelPages[size_t(panel)]);
}

void Contacts::DoButtons()
{
    // The snapshot windows have buttons of their own.
    if (m_snapShot)
        return;
    // The same buttons serve the five panels, so the captions, tips and visibility that a previous
    // panel may have changed are first set back, and the switch then sets what differs.
    const QStyle* s = style();
    cmdAttach->hide();
    cmdNew->setText(QStringLiteral("New"));
    cmdNew->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    cmdRemove->setToolTip({});
    cmdSelectReports->hide();
    switch (currentPanel()) {
    case FilesPanel:
        cmdNew->setToolTip(QStringLiteral("New account, project or billing account"));
        cmdEdit->setText(QStringLiteral("Go To"));
        cmdEdit->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
        cmdEdit->setToolTip(QStringLiteral("Open the selected file"));
        cmdRemove->setText(QStringLiteral("Reports"));
        cmdRemove->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
        cmdRemove->setToolTip(QStringLiteral("Show Default Reports"));
        // The report buttons only where the program can run the reports.
        cmdRemove->setVisible(reportsOffered());
        cmdSelectReports->setVisible(selectionOffered());
        break;
    case HistoryPanel:
        // The history uses the same captions as the commitments and adds Open Attachment, which
        // was hidden above; the fall-through avoids repeating them.
        cmdAttach->show();
        [[fallthrough]];
    case CommitmentsPanel:
        cmdNew->setToolTip(currentPanel() == HistoryPanel ? QStringLiteral("New history entry") : QStringLiteral("New commitment"));
        cmdEdit->setText(QStringLiteral("Edit"));
        cmdEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
        cmdEdit->setToolTip({});
        cmdRemove->setText(QStringLiteral("Delete"));
        cmdRemove->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
        break;
    default:
        cmdNew->setText(QStringLiteral("New Field"));
        cmdNew->setToolTip(QStringLiteral("New user field"));
        cmdEdit->setText(QStringLiteral("Properties"));
        cmdEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
        cmdEdit->setToolTip(QStringLiteral("Properties of the user field"));
        cmdRemove->setText(QStringLiteral("Remove"));
        cmdRemove->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
        break;
    }
    cmdNew->show();
    cmdEdit->show();
    if (currentPanel() != FilesPanel)
        cmdRemove->show();
    // What a panel reports of its selection arrives with its Valid event;
    // until then nothing is selected.
    const int panel = currentPanel();
    if (panel == FilesPanel) {
        // The files list is filled already, so its buttons can be set from the selection at once,
        // without waiting for an event.
        cmdNew->setEnabled(mnNewPopup->menuAction()->isVisible());
        CheckFilesStatus();
    } else {
        EnableEm(false);
        cmdAttach->setEnabled(false);
    }
}

void Contacts::EnableEm(bool valid)
{
    cmdEdit->setEnabled(valid);
    // In the snapshot presentation Remove is the files' reports button.
    if (!m_snapShot)
        cmdRemove->setEnabled(valid);
}

void Contacts::runButton(int button, const std::function<void()>& command)
{
    // The flag for this one button is handed on with the command, so one button's running command
    // is not confused with another's.
    shell::RunButtonCommand(m_buttonBusy[size_t(button)], command);
}

void Contacts::newClicked()
{
    // The click goes to the tab in front, and that tab decides what New means: a menu for the
    // files, an entry for a grid, a field for the user fields.
    m_pages->tabs().click(recordview::TabButton::New);
}

void Contacts::editClicked()
{
    // In the snapshot presentation Edit is the files' Go To.
    if (m_snapShot)
        GotoFile();
    else
        m_pages->tabs().click(recordview::TabButton::Edit);
}

void Contacts::removeClicked()
{
    // In the snapshot presentation Remove is the files' reports button.
    if (m_snapShot)
        GotoReports(false);
    else
        m_pages->tabs().click(recordview::TabButton::Delete);
}

void Contacts::attachClicked()
{
    m_pages->tabs().click(recordview::TabButton::Extra);
}

// ---- the panels' events -------------------------------------------------------------------------

void Contacts::historyValid(bool hasAccess, bool valid, bool extraValid)
{
    // The history may report its state while another tab is in front, since its rows can be
    // refreshed from the commitments. Applying that would enable Edit and Delete for a selection
    // the user does not see.
    if (m_snapShot || currentPanel() != HistoryPanel)
        return;
    EnableEm(valid);
    cmdNew->setEnabled(hasAccess);
    cmdAttach->setEnabled(extraValid);
}

void Contacts::historyChanged()
{
    // A history entry made from a commitment may change the commitments.
    if (Tasks1 && m_pages->bound(CommitmentsPanel))
        Tasks1->CheckStatus();
    ShowInfo();
}

void Contacts::mailHistoryItem(RecSet* rs, bool attach)
{
    // Serves both mail commands of the history grid: with `attach` false the entry's text is
    // passed with an empty file name, with true the name from its `attach` column goes along.
    // Without a record nothing happens.
    if (!rs)
        return;
    EmailItem(rs->Cols(QStringLiteral("thetext")).toString(), attach,
              attach ? rs->Cols(QStringLiteral("attach")).toString() : QString());
}

void Contacts::userFieldsValid(bool valid, bool mine)
{
    // `sender()` gives the grid only while the slot runs for a signal, so this method must not be
    // called directly. A report counts when it comes from the grid of the tab in front; `mine`
    // decides whether new fields may be added.
    const QObject* grid = sender();
    const int panel = currentPanel();
    if (m_snapShot || (grid == UDF1 && panel != PersonalPanel) || (grid == UDF2 && panel != FinancialPanel))
        return;
    EnableEm(valid);
    cmdNew->setEnabled(mine);
}

void Contacts::userFieldsChanged()
{
    // A definition changed: both maps of the dictionary and every window
    // showing contact user fields must learn of it.
    if (m_services.userFieldsChanged)
        m_services.userFieldsChanged();
    m_stampUdf.stampOwnChange();
    // The other grid of this view shows the same definitions' other set only;
    // it rereads its structure when next filled.
    if (recordview::UserFieldsTab* other = userFieldsTab(sender() == UDF1 ? FinancialPanel : PersonalPanel))
        other->definitionsChanged();
}

// ---- the related files --------------------------------------------------------------------------

QList<RelatedFileRow> Contacts::selectedFiles() const
{
    // The rows come in the order of the list, not in the order in which they were selected, and
    // include selected headings, so callers test `heading` themselves. An index outside `m_files`
    // is passed over.
    QList<RelatedFileRow> rows;
    for (int i = 0; i < lstFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstFiles->topLevelItem(i);
        const int index = item->data(0, RowIndexRole).toInt();
        if (item->isSelected() && index >= 0 && index < m_files.size())
            rows << m_files[index];
    }
    return rows;
}

void Contacts::filesSelectionChanged()
{
    if (m_snapShot || currentPanel() == FilesPanel)
        CheckFilesStatus();
}

void Contacts::CheckFilesStatus()
{
    const RelatedSelection selection = relatedSelection(selectedFiles());
    const bool filesShown = m_snapShot || currentPanel() == FilesPanel;
    // This comes first because in the folder `EnableEm` also sets Remove from `canGoTo`. On this
    // page Remove is the Reports button, and the lines further down give it its proper state from
    // `canReport`; in the other order that state would be overwritten.
    if (filesShown)
        EnableEm(selection.canGoTo());
    mnGoto->setEnabled(selection.canGoTo());
    // Only a relation to another contact is edited here; files open in their own views.
    const QList<RelatedFileRow> selected = selectedFiles();
    mnEditRelation->setVisible(bool(m_services.editContactRelation) && selected.size() == 1 && !selected[0].heading
                               && selected[0].kind == RelatedKind::Contact);
    // The report buttons act on the files in both presentations.
    if (filesShown) {
        cmdRemove->setEnabled(selection.canReport());
        cmdSelectReports->setEnabled(selection.canReport());
    }
    if (selection.kind == int(RelatedKind::Account))
        cmdRemove->setToolTip(QStringLiteral("Show Default Reports (portfolio)"));
    else if (filesShown)
        cmdRemove->setToolTip(QStringLiteral("Show Default Reports"));
}

void Contacts::GotoFile()
{
    // Exactly one entry that is not a heading can be opened; any other selection ends here without
    // a message, which also covers a double click on a heading.
    const QList<RelatedFileRow> selected = selectedFiles();
    if (selected.size() != 1 || selected[0].heading)
        return;
    const RelatedFileRow& row = selected[0];
    switch (row.kind) {
    case RelatedKind::BillingAccount:
    case RelatedKind::Account:
    case RelatedKind::Project: {
        const ViewKind kind = row.kind == RelatedKind::BillingAccount ? ViewKind::Billing
                              : row.kind == RelatedKind::Account      ? ViewKind::Accounts
                                                                      : ViewKind::Projects;
        if (m_services.openWindow)
            m_services.openWindow({.kind = kind, .goToId = row.id});
        break;
    }
    case RelatedKind::Contact: {
        int contact = 0;
        bool gone = false;
        try {
            // For a related contact `row.id` is the id of the relation in `relpple`, not that of
            // the contact, so the contact has to be looked up first. Passing `row.id` to
            // `FindContact` would open some other contact.
            contact = RelatedContactId(m_services.db, m_services.access, row.id);
            // The related contact deleted in another window (or at another
            // workstation) takes its relations with it: Go To did nothing,
            // and the entry stayed listed.
            if (contact == 0)
                gone = m_services.db.scalar(QStringLiteral("SELECT COUNT(*) FROM relpple WHERE id = ?"), {row.id})
                           .toInt()
                       == 0;
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
            return;
        }
        // Three outcomes: a contact was found and is shown; none was found and the relation has
        // been deleted, which `relationGone` deals with; or none was found although the relation
        // is still there, and then nothing happens.
        if (contact != 0)
            FindContact(contact, false, true, false);
        else if (gone)
            relationGone();
        break;
    }
    }
}

void Contacts::GotoReports(bool select)
{
    const QList<RelatedFileRow> selected = selectedFiles();
    // The rule that enables the button is tested again, because the command can also be reached
    // through the tab's Delete.
    if (!relatedSelection(selected).canReport())
        return;
    if (!m_services.fileReports) {
        AppMsgBox(QStringLiteral("Reports of related files are not available in this program."), vbOKOnly | vbInformation);
        return;
    }
    if (select) {
        // The names and ids are filled side by side, so position n in both lists is the same file.
        // Headings are left out here, while `fileReports` below receives the selection with its
        // headings.
        QStringList names;
        QList<int> ids;
        for (const RelatedFileRow& row : selected)
            if (!row.heading) {
                names << row.name;
                ids << row.id;
            }
        m_commands->setReportItems(names, ids);
    }
    m_services.fileReports(selected, select, this);
}

void Contacts::CompressFiles(bool compress)
{
    lstFiles->setHeaderHidden(compress);
    QHeaderView* header = lstFiles->header();
    header->setStretchLastSection(true);
    const int width = std::max(0, lstFiles->viewport()->width());
    // Compressed columns take a share of the list's width, full ones a fixed width: 1850 / 15 =
    // 123 and 950 / 15 = 63 pixels. In a compressed list 410 pixels wide the shares are 143 and
    // 61.
    const int shares[] = {compress ? int(width * 0.35) : 1850 / TwipsPerPixel,
                          compress ? int(width * 0.15) : 950 / TwipsPerPixel};
    // A name or relation ("Joint Owner", "Unspecified") wider than its share
    // takes what it needs, up to a third of the list, so it is not cut.
    for (int column = 0; column < 2; ++column)
        header->resizeSection(column, std::max(shares[column],
                                               std::min(static_cast<const QAbstractItemView*>(lstFiles)->sizeHintForColumn(column), width / 3)));
}

// ---- the presentations --------------------------------------------------------------------------

QWidget* Contacts::windowContent(int window) const
{
    // Maps a window number to the widget shown in it. Windows 2 and 3 exist once the panels are
    // built; the others are null until their panel is made, so callers test the result.
    switch (window) {
    case 0: return UDF1;
    case 1: return UDF2;
    case 2: return lstFiles;
    case 3: return txtComments;
    case 4: return ContactHistory1;
    case 5: return Tasks1 ? Tasks1->widget() : nullptr;
    default: return nullptr;
    }
}

bool Contacts::windowOffered(int window) const
{
    // Commitments is the one window that can be withheld. It takes both a program with a schedule
    // and a user with the planner right.
    return window != 5 || (m_services.makeCommitments && m_services.hasRight(Right::PlannerAndScheduling));
}

void Contacts::setPanelsCondensed(bool condensed)
{
    if (UDF1)
        UDF1->setCondensed(condensed);
    if (UDF2)
        UDF2->setCondensed(condensed);
    if (ContactHistory1)
        ContactHistory1->setCondensed(condensed);
    if (Tasks1)
        Tasks1->setCondensed(condensed);
}

void Contacts::placeInSnapshot()
{
    // The snapshot shows the panels side by side, so they are made here without waiting for their
    // tabs to be chosen. Their contents must exist before the loop below can move them.
    for (const Panel panel : {FilesPanel, HistoryPanel, CommitmentsPanel, PersonalPanel, FinancialPanel})
        m_pages->make(panel);
    for (int window = 0; window < WindowCount; ++window)
        if (QWidget* content = windowContent(window)) {
            // Changing the parent takes the widget out of its page's layout and hides it.
            // `SwitchView` calls `ShowAll` afterwards to make the contents visible again, and
            // `layoutSnapshot` to place them.
            content->setParent(m_snapshot);
            lblWindow[size_t(window)]->setBuddy(content);
        }
    picImage->setParent(m_snapshot);
    cmdRemove->setParent(m_snapshot);
    cmdSelectReports->setParent(m_snapshot);
    setPanelsCondensed(true);
    // Each content follows its window's title in the keyboard order; a
    // grid's rows take the keys for it, the grid itself takes none.
    QWidget* previous = nullptr;
    // The boxes are chained in window order, each after the last one found. A window without a box
    // is left out, and the chain then joins its neighbours.
    for (int window = 0; window < WindowCount; ++window)
        if (QWidget* box = controls::keyboardBoxOf(windowContent(window))) {
            if (previous)
                setTabOrder(previous, box);
            previous = box;
        }
}

void Contacts::placeInFolder()
{
    for (int panel : {int(HistoryPanel), int(CommitmentsPanel), int(PersonalPanel), int(FinancialPanel)}) {
        // Translates a panel to its window: 4 for the history, 5 for the commitments, and the
        // panel's number less 3 for the user fields. The last case needs Personal and Financial to
        // be numbered 3 and 4, so that they give windows 0 and 1; renumbering the enumeration
        // would break it.
        QWidget* content = windowContent(panel == HistoryPanel ? 4 : panel == CommitmentsPanel ? 5 : panel - 3);
        if (content && m_panelPages[size_t(panel)]) {
            content->setParent(m_panelPages[size_t(panel)]);
            m_panelPages[size_t(panel)]->layout()->addWidget(content);
            content->show();
        }
    }
    if (Tasks1)
        Tasks1->widget()->setVisible(m_services.hasRight(Right::PlannerAndScheduling));
    txtComments->setParent(m_panelPages[FilesPanel]);
    m_commentsBox->addWidget(txtComments);
    txtComments->show();
    picImage->setParent(m_panelPages[FilesPanel]);
    layoutFilesPage();
    cmdRemove->setParent(m_folder);
    cmdSelectReports->setParent(m_folder);
    // With the two buttons gone the row began with New, Edit and Open Attachment, so inserting at
    // 2 and then at 3 restores the order of `buildButtons`. The parent change has hidden them, and
    // `DoButtons` shows the ones that apply.
    m_buttonRow->insertWidget(2, cmdRemove);
    m_buttonRow->insertWidget(3, cmdSelectReports);
    setPanelsCondensed(false);
}

void Contacts::SwitchView(bool snap, bool startUp)
{
    // An expanded window is put back first, while `m_snapShot` is still true. Otherwise the icon,
    // the Escape shortcut and the expanded window's number would survive into the next
    // presentation.
    if (m_expandedWindow >= 0)
        EndExpand(m_expandedWindow);
    // Asking for the presentation already in force moves nothing. `startUp` overrides this, so
    // that the first call does the full set-up, and at the end it also keeps `presentationChanged`
    // from being emitted.
    if (snap == m_snapShot && !startUp) {
        showPresentationState();
        return;
    }
    // Set before the panels are made or moved, since the functions from `panelContent` read this
    // flag to choose the place and the condensed form.
    m_snapShot = snap;
    if (snap) {
        placeInSnapshot();
        cmdRemove->setText(QStringLiteral("Reports"));
        cmdRemove->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        cmdRemove->setToolTip(QStringLiteral("Show Default Reports"));
        for (QPushButton* b : {cmdRemove, cmdSelectReports}) {
            b->setVisible(reportsOffered());
            b->raise();
        }
        if (!startUp && m_client.ID == 0)
            EnableHasContact(false);
    } else {
        placeInFolder();
        // The panels are unbound here so that `LoadExtras` further down shows the record in them
        // afresh. The tab change is made with signals blocked, so it triggers no work of its own,
        // and `DoButtons` is called explicitly for the files page.
        m_pages->tabs().unbindAll();
        const QSignalBlocker blocker(tabContacts);
        setCurrentPanel(FilesPanel);
    }
    m_folder->setVisible(!snap);
    m_snapshot->setVisible(snap);
    for (int window = 0; window < WindowCount; ++window) {
        const bool shown = snap && windowOffered(window);
        lblWindow[size_t(window)]->setVisible(shown);
        cmdAction[size_t(window)]->setVisible(shown);
        cmdExpand[size_t(window)]->setVisible(shown);
    }
    if (snap) {
        ShowAll(true, -1);
        m_snapshot->updateGeometry();
        layoutSnapshot();
    } else {
        DoButtons();
    }
    CompressFiles(snap);
    ShowInfo();
    LoadExtras(m_client.ID, false);
    CheckFilesStatus();
    showPresentationState();
    if (!startUp)
        emit presentationChanged(snap);
}

void Contacts::ShowAll(bool show, int skip)
{
    // `skip` names the window that is left untouched; -1 matches none. The picture goes with
    // window 3 and the report buttons with window 2, so they are left alone together with their
    // window.
    for (int window = 0; window < WindowCount; ++window) {
        if (window == skip)
            continue;
        const bool shown = show && windowOffered(window);
        lblWindow[size_t(window)]->setVisible(shown);
        cmdAction[size_t(window)]->setVisible(shown);
        cmdExpand[size_t(window)]->setVisible(shown);
        if (QWidget* content = windowContent(window))
            content->setVisible(shown);
    }
    if (skip != 3)
        picImage->setVisible(show && m_showPicture);
    if (skip != 2) {
        cmdRemove->setVisible(show && reportsOffered());
        cmdSelectReports->setVisible(show && selectionOffered());
    }
}

void Contacts::ExpandWindow(int window)
{
    if (!m_snapShot || window < 0 || window >= WindowCount || !windowOffered(window))
        return;
    // Set before `ShowAll` and `layoutSnapshot`, as the placement and the picture's visibility
    // depend on which window is expanded. The number stays until `EndExpand` puts it back to -1.
    m_expandedWindow = window;
    QToolButton* expand = cmdExpand[size_t(window)];
    expand->setIcon(expandIcon(true));
    expand->setToolTip(QStringLiteral("Return to normal window view."));
    m_escape->setEnabled(true);
    ShowAll(false, window);
    QWidget* content = windowContent(window);
    switch (window) {
    case 0:
        if (UDF1)
            UDF1->setCondensed(false);
        break;
    case 1:
        if (UDF2)
            UDF2->setCondensed(false);
        break;
    case 4:
        if (ContactHistory1)
            ContactHistory1->setCondensed(false);
        break;
    case 5:
        if (Tasks1) {
            Tasks1->setBatchSize(ExpandedCommitmentsBatch);
            Tasks1->setCondensed(false);
        }
        break;
    case 2: CompressFiles(false); break;
    case 3: picImage->setVisible(m_showPicture); break;
    default: break;
    }
    if (content) {
        content->show();
        // The window that had the focus may just have been hidden. Moving the focus into the
        // expanded one also keeps it inside the snapshot area, where the Escape shortcut works.
        content->setFocus();
    }
    m_snapshot->updateGeometry();
    layoutSnapshot();
    if (window == 2)
        CompressFiles(false);
    CheckFilesStatus();
}

void Contacts::EndExpand(int window)
{
    if (window < 0 || window >= WindowCount)
        return;
    QToolButton* expand = cmdExpand[size_t(window)];
    expand->setIcon(expandIcon(false));
    expand->setToolTip(QStringLiteral("Expand window for full view."));
    m_escape->setEnabled(false);
    if (window == 4 && ContactHistory1)
        ContactHistory1->setCondensed(true);
    else if (window == 5 && Tasks1)
        Tasks1->setCondensed(true);
    else if (window == 0 && UDF1)
        UDF1->setCondensed(true);
    else if (window == 1 && UDF2)
        UDF2->setCondensed(true);
    // Cleared before the calls below: `layoutSnapshot` would otherwise place only the window being
    // closed and leave the others where they were.
    m_expandedWindow = -1;
    ShowAll(true, -1);
    m_snapshot->updateGeometry();
    layoutSnapshot();
    if (window == 2)
        CompressFiles(true);
    CheckFilesStatus();
}

void Contacts::setShowPicture(bool show)
{
    m_showPicture = show;
    if (m_snapShot) {
        // The picture belongs to the comments, so while another window is expanded it stays
        // hidden. The choice is still kept and takes effect when that window is closed.
        picImage->setVisible(show && (m_expandedWindow < 0 || m_expandedWindow == 3));
        layoutSnapshot();
    } else {
        picImage->setVisible(show);
    }
}

void Contacts::actionClicked(int window)
{
    switch (window) {
    case 0:
        if (UDF1)
            UDF1->ShowMenu();
        break;
    case 1:
        if (UDF2)
            UDF2->ShowMenu();
        break;
    case 2: {
        QToolButton* button = cmdAction[2];
        mnPopup->popup(button->mapToGlobal(QPoint(0, button->height())));
        break;
    }
    case 3: setShowPicture(!m_showPicture); break;
    case 4:
        if (ContactHistory1)
            ContactHistory1->ShowMenu();
        break;
    case 5:
        if (Tasks1)
            Tasks1->ShowMenu();
        break;
    default: break;
    }
}

void Contacts::expandClicked(int window)
{
    // While a window is expanded the click closes that one, whatever `window` says, so two windows
    // cannot be expanded at once.
    if (m_expandedWindow < 0)
        ExpandWindow(window);
    else
        EndExpand(m_expandedWindow);
}

/// The snapshot's controls in pixels of its area, as `layoutSnapshot` places them.
struct SnapshotPlacement {
    // A null rectangle in these arrays means "not placed": `placeSnapshot` leaves the other
    // windows null while one is expanded, and `layoutSnapshot` does not move a control whose
    // rectangle is null.
    std::array<QRect, SnapshotGeometry::WindowCount> titles;
    std::array<QRect, SnapshotGeometry::WindowCount> actions;
    std::array<QRect, SnapshotGeometry::WindowCount> expands;
    std::array<QRect, SnapshotGeometry::WindowCount> contents;
    QRect picture;
    QRect reports;
    QRect selectReports;
};

namespace {

/// The height a window's content needs for its header, when shown, and two
/// rows (two lines of text for the comments), with its frame.
int twoRowsHeight(QWidget* content)
{
    auto* view = qobject_cast<QAbstractItemView*>(content);
    if (!view)
        view = content->findChild<QAbstractItemView*>();
    // The comments have no rows or header, so two lines of text are reckoned with the frame and
    // the document margin on both sides. With a line of 17, a frame of 1 and a margin of 4 that
    // gives 2 + 34 + 8 = 44 pixels.
    if (auto* text = qobject_cast<QPlainTextEdit*>(content))
        return 2 * text->frameWidth() + 2 * text->fontMetrics().lineSpacing()
               + 2 * qCeil(text->document()->documentMargin());
    if (!view)
        return 2 * content->fontMetrics().lineSpacing();
    int header = 0;
    int row = 0;
    if (auto* table = qobject_cast<QTableView*>(view)) {
        if (!table->horizontalHeader()->isHidden())
            header = table->horizontalHeader()->sizeHint().height();
        row = table->verticalHeader()->defaultSectionSize();
    } else if (auto* tree = qobject_cast<QTreeView*>(view)) {
        if (!tree->isHeaderHidden())
            header = tree->header()->sizeHint().height();
        const int icon = view->iconSize().isValid() ? view->iconSize().height()
                                                    : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        // Example for a list with font height 15, icons of 16, a frame of 1 and a header of 24: a
        // row is 16 + 4 = 20, and the result is 2 + 24 + 40 = 66 pixels. With the header hidden it
        // is 42.
        row = std::max(view->fontMetrics().height(), icon) + 4;
    } else {
        row = view->fontMetrics().height() + 4;
    }
    // When there are rows, the first one is measured too, since its real height can be more than
    // the reckoned one; an empty list keeps the reckoned height.
    if (view->model() && view->model()->rowCount(view->rootIndex()) > 0)
        row = std::max(row, view->sizeHintForRow(0));
    // What foot a grid keeps free below its rows.
    int foot = 0;
    if (auto* records = qobject_cast<controls::genGrid*>(content))
        foot = records->footRoom();
    else if (auto* fields = qobject_cast<controls::UDF*>(content))
        foot = fields->gridUDF()->footRoom();
    return 2 * view->frameWidth() + header + 2 * row + foot;
}

} // namespace

SnapshotPlacement Contacts::placeSnapshot(QSize area, int expanded) const
{
    // The geometry is reckoned for the whole view, header included, so the header's twips are
    // added to the height: an area of 800 by 600 pixels becomes 12000 by 1410 + 9000 = 10410
    // twips. `toPixels` takes the 1410 off again.
    const QSize view(area.width() * TwipsPerPixel, SnapshotAreaTop + area.height() * TwipsPerPixel);
    const bool planner = windowOffered(5);
    const SnapshotGeometry g = fitSnapshot(expanded >= 0 ? expandedGeometry(view, expanded, m_showPicture)
                                                                 : snapshotGeometry(view, planner, m_showPicture),
                                           view);
    SnapshotPlacement p;
    // The report buttons share the files' title line; its twips are too low
    // for a button's text in most fonts, so they take the height and width
    // the font needs, keeping their right edges, and the files' list begins
    // below them.
    p.reports = toPixels(g.reports);
    p.selectReports = toPixels(g.selectReports);
    if (!p.reports.isNull() && !p.selectReports.isNull()) {
        const int height = std::max(p.reports.height(), cmdRemove->fontMetrics().height() + 8);
        const int selectWidth = std::max(p.selectReports.width(),
                                         cmdSelectReports->fontMetrics().horizontalAdvance(QStringLiteral("..")) + 14);
        // `right()` is the last pixel inside, hence the + 1. A button at 300 that is 16 wide ends
        // at 315; widened to 24 it starts at 292 and still ends at 315. The Reports button then
        // ends 4 pixels before it, so with a width of 70 it starts at 218.
        p.selectReports = QRect(p.selectReports.right() + 1 - selectWidth, p.selectReports.top(), selectWidth, height);
        const int reportsWidth = std::max(p.reports.width(), cmdRemove->sizeHint().width());
        p.reports = QRect(p.selectReports.left() - 4 - reportsWidth, p.reports.top(), reportsWidth, height);
    }
    for (int window = 0; window < WindowCount; ++window) {
        const auto i = size_t(window);
        if (expanded >= 0 && window != expanded)
            continue;
        // A title takes the room up to its first button, and its window
        // begins below it, whatever the font makes of the twips.
        QRect title = toPixels(g.titles[i]);
        p.actions[i] = toPixels(g.actions[i]);
        p.expands[i] = toPixels(g.expands[i]);
        int firstButton = p.actions[i].isNull() ? -1 : p.actions[i].left();
        if (window == 2 && !p.reports.isNull()) {
            if (reportsOffered())
                firstButton = p.reports.left();
            else if (selectionOffered())
                firstButton = p.selectReports.left();
        }
        // The title stops 4 pixels before the first button on its line, and its width does not go
        // below 0 in a narrow area. A title from 10 with a button at 150 becomes 136 wide.
        if (!title.isNull() && firstButton >= 0)
            title.setWidth(std::max(0, firstButton - title.left() - 4));
        p.titles[i] = title;
        if (windowContent(window) && !g.windows[i].isNull()) {
            QRect content = toPixels(g.windows[i]);
            int below = title.isNull() ? content.top() : title.bottom() + 1;
            if (window == 2 && !p.reports.isNull() && reportsOffered())
                below = std::max(below, p.reports.bottom() + 2);
            if (content.top() < below && window != 3)
                content.setTop(std::min(below, content.bottom() + 1));
            p.contents[i] = content;
        }
    }
    p.picture = toPixels(g.picture);
    return p;
}

QSize Contacts::snapshotMinimum() const
{
    if (!m_snapShot)
        return {0, 0};
    // The windows' twips grow with the area, their columns with its width
    // and their rows with its height, so each side is sought on its own:
    // the narrowest area whose captions clear their buttons, the lowest
    // whose windows show two rows.
    const auto captionsFit = [this](int width) {
        // The height of 1000 is a mere filler, since only the widths are compared here, and
        // `rowsFit` does the same with the width. Both use -1 for no expanded window, so the
        // minimum is that of the normal view even while a window is expanded.
        const SnapshotPlacement p = placeSnapshot(QSize(width, 1000), -1);
        for (int window = 0; window < WindowCount; ++window)
            if (windowOffered(window) && p.titles[size_t(window)].width() < lblWindow[size_t(window)]->sizeHint().width())
                return false;
        return true;
    };
    // A window that is not offered or has no content keeps the need 0 and is passed over in the
    // test below. The needs are measured once, outside the search, because they do not depend on
    // the height being tried.
    std::array<int, WindowCount> needs{};
    for (int window = 0; window < WindowCount; ++window)
        if (QWidget* content = windowContent(window); content && windowOffered(window))
            needs[size_t(window)] = twoRowsHeight(content);
    const auto rowsFit = [this, &needs](int height) {
        const SnapshotPlacement p = placeSnapshot(QSize(1000, height), -1);
        for (int window = 0; window < WindowCount; ++window)
            if (needs[size_t(window)] > 0 && p.contents[size_t(window)].height() < needs[size_t(window)])
                return false;
        return true;
    };
    const auto smallest = [](int most, const std::function<bool(int)>& fits) {
        // Halving search for the smallest size that fits. `high` fits throughout, and sizes below
        // `low` do not, which holds as long as a larger size never fits worse than a smaller one.
        // From 4000 about 12 trials are enough, each a whole placement. If even `most` does not
        // fit, `most` is returned.
        int low = 0;
        int high = most;
        if (!fits(high))
            return high;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (fits(middle))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    return {smallest(4000, captionsFit), smallest(4000, rowsFit)};
}

void Contacts::layoutSnapshot()
{
    if (!m_snapShot)
        return;
    // The placement is worked out without touching a widget, so `snapshotMinimum` can use the same
    // function to try sizes; this method then applies the result to the controls.
    const SnapshotPlacement p = placeSnapshot(m_snapshot->size(), m_expandedWindow);
    for (int window = 0; window < WindowCount; ++window) {
        const auto i = size_t(window);
        if (m_expandedWindow >= 0 && window != m_expandedWindow)
            continue;
        if (!p.titles[i].isNull())
            lblWindow[i]->setGeometry(p.titles[i]);
        if (!p.actions[i].isNull())
            cmdAction[i]->setGeometry(p.actions[i]);
        if (!p.expands[i].isNull())
            cmdExpand[i]->setGeometry(p.expands[i]);
        if (QWidget* content = windowContent(window); content && !p.contents[i].isNull())
            content->setGeometry(p.contents[i]);
        // Titles and buttons are raised above the contents, which may have been moved into the
        // area or shown later and would otherwise cover them where they overlap.
        lblWindow[i]->raise();
        cmdAction[i]->raise();
        cmdExpand[i]->raise();
    }
    if (!p.picture.isNull())
        picImage->setGeometry(p.picture);
    picImage->setVisible(m_showPicture && (m_expandedWindow < 0 || m_expandedWindow == 3));
    if (!p.reports.isNull()) {
        cmdRemove->setGeometry(p.reports);
        cmdSelectReports->setGeometry(p.selectReports);
        cmdRemove->raise();
        cmdSelectReports->raise();
    }
    // The list's columns depend on its width, so they are set again after the new geometry: as
    // shares in the normal view, at full width when the files are the expanded window.
    if (m_expandedWindow < 0 || m_expandedWindow == 2)
        CompressFiles(m_expandedWindow < 0);
}

void Contacts::restorePresentation()
{
    // A user who never chose starts in the snapshot presentation, with the picture.
    m_showPicture = !m_services.options || m_services.options->GetOption(PictureOption, DefaultsSection, 0).toInt() == 0;
    if (!m_services.options || m_services.options->GetOption(PresentationOption, DefaultsSection, 0).toInt() == 0)
        SwitchView(true, true);
    else
        setShowPicture(m_showPicture);
    // In the snapshot this returns at once; it matters for the folder, where no `SwitchView` has
    // run to set the buttons.
    DoButtons();
}

void Contacts::storePresentation()
{
    if (!m_services.options)
        return;
    try {
        // Both values are stored inverted, 0 for the snapshot and 0 for a visible picture,
        // matching the tests in `restorePresentation`. A folder view with the picture is stored as
        // 1 and 0. The two must be changed together with those tests.
        m_services.options->SaveOptions(DefaultsSection, {{PresentationOption, m_snapShot ? 0 : 1},
                                                          {PictureOption, m_showPicture ? 0 : 1}});
    } catch (const DbError&) {
        // A choice that could not be kept leaves the stored one; the view closes anyway.
    }
}

} // namespace tavrell::contacts
