/*
 * Wraps the report canvas in a modal window with a menu, a toolbar and a caption, all built from
 * two static tables. A menu action is the centre of each command: toolbar buttons trigger it, and
 * it calls the canvas's run or, for Close, closeCommand. State flows the other way through the
 * canvas's signals, which enable or tick the menu actions, set the caption and record a save. The
 * build order matters: the canvas must exist before the menus, which ask what it offers, and the
 * menus before the toolbar, which looks up their actions. Leaving the window goes through the
 * canvas's tbClose, which can refuse.
 */
#include "reports/designer/ui/frmReportDesign.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrell::reports {

namespace {

// A twip is 1/1440 inch, so 15 twips make one pixel at 96 dpi. The division drops the remainder:
// 8500 twips give 566 pixels.
constexpr int windowPixels(int twips) { return twips / 15; }

/// One menu item: its menu path, caption, name, shortcut and command.
struct MenuItem {
    // Also the key under which buildMenus finds the menu again, so rows of one menu must spell it
    // identically, ampersand included.
    const char* menu;     ///< "&Report", "&Controls", "&Sections"
    const char* submenu;  ///< "&Add", "Ali&gn", "&Size" or null
    const char* text;     ///< null: a separator
    const char* name;
    // Valid in the design window only, where Ctrl+C and Ctrl+X therefore do not mean copy and cut.
    const char* shortcut;
    // For a separator, the command that must be offered for the line to appear; it runs nothing.
    DesignCommand command;
};

// Rows appear in this order. A command may have just one row with a caption, since buildMenus
// stores one action per command; separator rows may repeat it.
constexpr MenuItem menuItems[] = {
    {"&Report", nullptr, "&Properties", "mnReportProperties", nullptr, DesignCommand::ReportProperties},
    {"&Report", nullptr, "&Page Setup", "mnPageSetup", nullptr, DesignCommand::PageSetup},
    {"&Report", nullptr, nullptr, nullptr, nullptr, DesignCommand::Close},
    {"&Report", nullptr, "&Save", "mnSaveReport", "Ctrl+S", DesignCommand::Save},
    {"&Report", nullptr, "Save &As", "mnSaveAs", nullptr, DesignCommand::SaveAs},
    {"&Report", nullptr, "&Export to Text...", "mnExportText", nullptr, DesignCommand::ExportText},
    {"&Report", nullptr, nullptr, nullptr, nullptr, DesignCommand::Close},
    {"&Report", nullptr, "&Close", "mnClose", nullptr, DesignCommand::Close},
    {"&Controls", "&Add", "&Text", "mnAddText", "Ctrl+T", DesignCommand::AddText},
    {"&Controls", "&Add", "&Data", "mnAddData", "Ctrl+D", DesignCommand::AddData},
    {"&Controls", "&Add", "&Picture", "mnAddLogo", "Ctrl+P", DesignCommand::AddPicture},
    {"&Controls", "&Add", "&Line", "mnAddLine", "Ctrl+L", DesignCommand::AddLine},
    {"&Controls", "&Add", "&Chart", "mnAddChart", "Ctrl+C", DesignCommand::AddChart},
    {"&Controls", "&Add", "&Summary", "mnAddSummary", "Ctrl+M", DesignCommand::AddSummary},
    {"&Controls", "&Add", "&Mathematical Operation", "mnAddMathResult", "Ctrl+O", DesignCommand::AddMathResult},
    {"&Controls", "&Add", "&Report Field", "mnAddReportField", "Ctrl+F", DesignCommand::AddReportField},
    {"&Controls", nullptr, "&Delete", "mnDeleteControls", "Ctrl+X", DesignCommand::DeleteControls},
    {"&Controls", nullptr, nullptr, nullptr, nullptr, DesignCommand::AlignLeft},
    {"&Controls", "Ali&gn", "&Lefts", "mnAlignLeft", nullptr, DesignCommand::AlignLeft},
    {"&Controls", "Ali&gn", "&Centers", "mnAlignCenter", nullptr, DesignCommand::AlignCenter},
    {"&Controls", "Ali&gn", "&Rights", "mnAlignRight", nullptr, DesignCommand::AlignRight},
    {"&Controls", "Ali&gn", nullptr, nullptr, nullptr, DesignCommand::AlignTop},
    {"&Controls", "Ali&gn", "&Tops", "mnAlignTop", nullptr, DesignCommand::AlignTop},
    {"&Controls", "Ali&gn", "&Middles", "mnAlignMiddle", nullptr, DesignCommand::AlignMiddle},
    {"&Controls", "Ali&gn", "&Bottoms", "mnAlignBottom", nullptr, DesignCommand::AlignBottom},
    {"&Controls", "&Size", "&Height", "mnSizeHeight", nullptr, DesignCommand::SizeHeight},
    {"&Controls", "&Size", "&Width", "mnSizeWidth", nullptr, DesignCommand::SizeWidth},
    {"&Controls", "&Size", "&Both", "mnSizeBoth", nullptr, DesignCommand::SizeBoth},
    {"&Controls", nullptr, nullptr, nullptr, nullptr, DesignCommand::ControlProperties},
    {"&Controls", nullptr, "&Properties", "mnProperties", nullptr, DesignCommand::ControlProperties},
    {"&Sections", nullptr, "&Add Section", "mnAddSection", nullptr, DesignCommand::AddSection},
    {"&Sections", nullptr, "&Delete Section", "mnDeleteSection", nullptr, DesignCommand::DeleteSection},
    {"&Sections", nullptr, nullptr, nullptr, nullptr, DesignCommand::SectionField},
    {"&Sections", nullptr, "Grouping &Field", "mnSectionField", nullptr, DesignCommand::SectionField},
    {"&Sections", nullptr, "Section &Color", "mnSectionColor", nullptr, DesignCommand::SectionColor},
    {"&Sections", nullptr, "&Auto Shrink", "mnSectionCanShrink", nullptr, DesignCommand::SectionCanShrink},
    {"&Sections", nullptr, "Print Only &With Data", "mnSectionOnlyWithData", nullptr, DesignCommand::SectionOnlyWithData},
};

/// One toolbar button: its key, tooltip and command; a null key is a separator.
struct ToolButton {
    // Ties the button to its picture in commandIcon and to its command in toolbarClick, so a
    // renamed key must be changed in commandIcon too.
    const char* key;
    const char* tooltip;
    DesignCommand command;
};

// A button appears only if its command also has a menu item, so a command added here needs a row
// in menuItems as well.
constexpr ToolButton toolButtons[] = {
    {"Save", "Save Report", DesignCommand::Save},
    {nullptr, nullptr, DesignCommand::Save},
    {"Text", "Add Text Field", DesignCommand::AddText},
    {"Data", "Add Database Field", DesignCommand::AddData},
    {"Picture", "Add Picture", DesignCommand::AddPicture},
    {"line", "Add Line", DesignCommand::AddLine},
    {"Chart", "Add Chart", DesignCommand::AddChart},
    {"Summary", "Add Summary Field", DesignCommand::AddSummary},
    {"AddSection", "Add Section", DesignCommand::AddSection},
    {"ReportField", "Add Report Field", DesignCommand::AddReportField},
    {nullptr, nullptr, DesignCommand::DeleteControls},
    {"Delete", "Delete Selected", DesignCommand::DeleteControls},
    {"Properties", "Control Properties", DesignCommand::ControlProperties},
    {nullptr, nullptr, DesignCommand::AlignLeft},
    {"Left", "Align Lefts", DesignCommand::AlignLeft},
    {"Center", "Align Centers", DesignCommand::AlignCenter},
    {"Right", "Align Rights", DesignCommand::AlignRight},
    {"Top", "Align Tops", DesignCommand::AlignTop},
    {"Middle", "Align Middles", DesignCommand::AlignMiddle},
    {"Bottom", "Align Bottoms", DesignCommand::AlignBottom},
    {nullptr, nullptr, DesignCommand::SizeHeight},
    {"Height", "Make Same Height", DesignCommand::SizeHeight},
    {"Width", "Make Same Width", DesignCommand::SizeWidth},
    {"Both", "Make Same Height and Width", DesignCommand::SizeBoth},
};

/// The toolbar's picture of a command, drawn on a 16-pixel square: the
/// designer ships no image files of its own.
QIcon commandIcon(const QString& key)
{
    // A key that matches no branch below yields a fully transparent icon, not an error. Save never
    // gets here, as buildToolbar takes its picture from the style.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0x20, 0x20, 0x20);
    const QColor blue(0x30, 0x60, 0xC0);
    p.setPen(ink);
    // Draws the align pictures: two blocks and the guide they line up on. For Center, the blocks
    // start at 2 and 5 with widths 12 and 6, so both have their middle at x = 8, where the guide
    // runs.
    const auto bars = [&](QRect a, QRect b, QLine guide) {
        p.fillRect(a, blue);
        p.fillRect(b, blue);
        p.setPen(QPen(ink, 1));
        p.drawLine(guide);
    };
    if (key == u"Text") {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(14);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
    } else if (key == u"Data") {
        p.drawRect(1, 3, 13, 9);
        p.fillRect(3, 6, 9, 3, blue);
    } else if (key == u"Picture") {
        p.drawRect(1, 2, 13, 11);
        QPainterPath hill;
        hill.moveTo(2, 13);
        hill.lineTo(6, 7);
        hill.lineTo(9, 10);
        hill.lineTo(11, 8);
        hill.lineTo(14, 13);
        p.fillPath(hill, QColor(0x40, 0x90, 0x40));
        p.fillRect(10, 4, 2, 2, QColor(0xE0, 0xB0, 0x20));
    } else if (key == u"line") {
        p.setPen(QPen(ink, 2));
        p.drawLine(1, 8, 14, 8);
    } else if (key == u"Chart") {
        p.drawLine(1, 14, 14, 14);
        // The three bars share one base line: 8 + 6, 3 + 11 and 6 + 8 all end at y = 14.
        p.fillRect(3, 8, 2, 6, blue);
        p.fillRect(7, 3, 2, 11, QColor(0xC0, 0x30, 0x30));
        p.fillRect(11, 6, 2, 8, QColor(0x30, 0x90, 0x30));
    } else if (key == u"Summary") {
        QFont f = p.font();
        f.setPixelSize(15);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(0x03A3)));
    } else if (key == u"AddSection") {
        p.drawRect(1, 1, 13, 4);
        p.drawRect(1, 7, 13, 4);
        p.setPen(QPen(blue, 2));
        p.drawLine(11, 10, 11, 15);
        p.drawLine(8, 13, 14, 13);
    } else if (key == u"ReportField") {
        p.drawRect(2, 1, 11, 14);
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(2, 1, 12, 14), Qt::AlignCenter, QStringLiteral("#"));
    } else if (key == u"Delete") {
        // The only picture drawn with smoothing, as its diagonal strokes would look jagged without
        // it.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
    } else if (key == u"Left") {
        bars({3, 3, 10, 3}, {3, 10, 6, 3}, {1, 1, 1, 14});
    } else if (key == u"Center") {
        bars({2, 3, 12, 3}, {5, 10, 6, 3}, {8, 1, 8, 14});
    } else if (key == u"Right") {
        bars({3, 3, 10, 3}, {7, 10, 6, 3}, {14, 1, 14, 14});
    } else if (key == u"Top") {
        bars({3, 3, 3, 10}, {10, 3, 3, 6}, {1, 1, 14, 1});
    } else if (key == u"Middle") {
        bars({3, 2, 3, 12}, {10, 5, 3, 6}, {1, 8, 14, 8});
    } else if (key == u"Bottom") {
        bars({3, 3, 3, 10}, {10, 7, 3, 6}, {1, 14, 14, 14});
    } else if (key == u"Height") {
        p.fillRect(2, 2, 4, 12, blue);
        p.fillRect(10, 2, 4, 12, blue);
    } else if (key == u"Width") {
        p.fillRect(2, 2, 12, 4, blue);
        p.fillRect(2, 10, 12, 4, blue);
    } else if (key == u"Both") {
        p.fillRect(2, 2, 5, 5, blue);
        p.fillRect(9, 9, 5, 5, blue);
    }
    return QIcon(pixmap);
}

} // namespace

frmReportDesign::frmReportDesign(DesignServices services, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportDesign"));
    setWindowTitle(QStringLiteral("Custom Report Design"));
    // With CustomizeWindowHint the window gets only the hints listed, so it has no minimise
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setProperty("helpContext", HelpContext);
    ReportDesign1 = new ReportDesign(std::move(services), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(Toolbar1);
    // The stretch factor gives the canvas all height the toolbar does not need.
    layout->addWidget(ReportDesign1, 1);
    buildMenus();
    buildToolbar();
    // A starting size of 566 by 363 pixels; placeOnScreen may enlarge it just before the first
    // show.
    resize(windowPixels(8500), windowPixels(5450));

    // The canvas's events, as enabled and checked states and the caption.
    ReportDesign& canvas = *ReportDesign1;
    // Connected after the menus and toolbar are built, so each handler finds its actions. A
    // command the canvas does not offer has no action and is passed over.
    connect(&canvas, &ReportDesign::PropertiesEnabled, this,
            [this](bool b) { enableCommands({DesignCommand::ControlProperties}, b); });
    connect(&canvas, &ReportDesign::SaveEnabled, this, [this](bool b) { enableCommands({DesignCommand::Save}, b); });
    connect(&canvas, &ReportDesign::DeleteEnabled, this,
            [this](bool b) { enableCommands({DesignCommand::DeleteControls}, b); });
    connect(&canvas, &ReportDesign::SectionCommandsEnabled, this,
            [this](bool b) { enableCommands({DesignCommand::SectionField, DesignCommand::DeleteSection}, b); });
    connect(&canvas, &ReportDesign::AddSectionEnabled, this,
            [this](bool b) { enableCommands({DesignCommand::AddSection}, b); });
    connect(&canvas, &ReportDesign::ChartsAllowed, this, [this](bool b) { enableCommands({DesignCommand::AddChart}, b); });
    connect(&canvas, &ReportDesign::OnlyWithDataState, this, [this](bool checked) {
        // setChecked emits toggled but not triggered, so showing the canvas's state here does not
        // run the command again.
        if (QAction* only = item(DesignCommand::SectionOnlyWithData))
            only->setChecked(checked);
    });
    connect(&canvas, &ReportDesign::AutoShrinkState, this, [this](bool enable, bool checked) {
        // The tick shows only when both flags are set: enable false with checked true leaves the
        // item unticked.
        if (QAction* shrink = item(DesignCommand::SectionCanShrink))
            shrink->setChecked(enable && checked);
    });
    connect(&canvas, &ReportDesign::ArrangeEnabled, this, [this](bool b) {
        enableCommands({DesignCommand::AlignLeft, DesignCommand::AlignCenter, DesignCommand::AlignRight,
                    DesignCommand::AlignTop, DesignCommand::AlignMiddle, DesignCommand::AlignBottom,
                    DesignCommand::SizeHeight, DesignCommand::SizeWidth, DesignCommand::SizeBoth},
                   b);
        // The submenus are greyed along with their items. They are found by the object names given
        // in buildMenus, so the names must stay the same in both places.
        for (QMenu* menu : findChildren<QMenu*>())
            if (menu->objectName() == QLatin1String("mnAlignControls") || menu->objectName() == QLatin1String("mnSizeControls"))
                menu->setEnabled(b);
    });
    // Set on a save and not cleared again in this code; the window's opener reads it after exec.
    connect(&canvas, &ReportDesign::ReportSaved, this, [this] { Saved = true; });
    connect(&canvas, &ReportDesign::ReportNameChanged, this,
            [this](const QString& name) { setWindowTitle(QStringLiteral("Report Design - ") + name); });
}

frmReportDesign::~frmReportDesign() = default;

void frmReportDesign::buildMenus()
{
    // Keyed by menu caption, or by menu and submenu captions joined with a slash, such as
    // "&Controls/&Add", so rows with the same captions share one menu.
    QHash<QString, QMenu*> menus;
    const auto menuOf = [&](const char* path, const char* sub) -> QMenu* {
        QMenu*& top = menus[QString::fromLatin1(path)];
        if (!top)
            top = menuBar->addMenu(QString::fromLatin1(path));
        if (!sub)
            return top;
        QMenu*& child = menus[QString::fromLatin1(path) + u'/' + QString::fromLatin1(sub)];
        if (!child) {
            child = top->addMenu(QString::fromLatin1(sub));
            const QString text = QString::fromLatin1(sub);
            // Any submenu other than Add and Size gets the align name, so a fourth submenu needs a
            // case of its own here.
            child->setObjectName(text == QLatin1String("&Add")    ? QStringLiteral("mnAddControls")
                                 : text == QLatin1String("&Size") ? QStringLiteral("mnSizeControls")
                                                                  : QStringLiteral("mnAlignControls"));
        }
        return child;
    };
    for (const MenuItem& entry : menuItems) {
        // A separator stands only before an item the canvas offers.
        if (!ReportDesign1->offers(entry.command))
            continue;
        // Fetched only after the offer check, so a menu or submenu whose commands are all missing
        // is never created.
        QMenu* menu = menuOf(entry.menu, entry.submenu);
        if (!entry.text) {
            // Keeps a separator from becoming the first entry when the items above it were not
            // offered.
            if (!menu->isEmpty())
                menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setObjectName(QString::fromLatin1(entry.name));
        if (entry.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        const DesignCommand command = entry.command;
        // Qt flips the tick before it emits triggered, so runCommand already reads the new state.
        if (command == DesignCommand::SectionCanShrink || command == DesignCommand::SectionOnlyWithData)
            action->setCheckable(true);
        // Close must also end the dialog, which the canvas's run does not do from here, so it has
        // its own slot.
        if (command == DesignCommand::Close)
            connect(action, &QAction::triggered, this, &frmReportDesign::closeCommand);
        else
            connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        m_items.insert(command, action);
    }
}

void frmReportDesign::buildToolbar()
{
    // A separator is held back until the next button is really added. Groups that are not offered
    // therefore leave no leading, doubled or trailing line: without the align buttons, the
    // separators before Left and Height merge into one.
    bool pendingSeparator = false;
    for (const ToolButton& entry : toolButtons) {
        if (!entry.key) {
            pendingSeparator = !Toolbar1->actions().isEmpty();
            continue;
        }
        QAction* menuItem = item(entry.command);
        if (!menuItem)
            continue;
        if (pendingSeparator)
            Toolbar1->addSeparator();
        pendingSeparator = false;
        QAction* button = Toolbar1->addAction(QString::fromLatin1(entry.tooltip));
        button->setToolTip(QString::fromLatin1(entry.tooltip));
        button->setObjectName(QString::fromLatin1(entry.key));
        button->setIcon(entry.command == DesignCommand::Save ? style()->standardIcon(QStyle::SP_DialogSaveButton)
                                                             : commandIcon(QString::fromLatin1(entry.key)));
        // The canvas's signals are connected only later, so the button copies the menu item's
        // present state.
        button->setEnabled(menuItem->isEnabled());
        const QString key = QString::fromLatin1(entry.key);
        connect(button, &QAction::triggered, this, [this, key] { toolbarClick(key); });
        // Both maps are filled together under the same key; enableCommands relies on this when it
        // looks up a button by a key from m_keys.
        m_buttons.insert(key, button);
        m_keys.insert(key, entry.command);
    }
    // A canvas that offers none of the toolbar's commands gets no empty strip above it.
    Toolbar1->setVisible(!Toolbar1->actions().isEmpty());
}

void frmReportDesign::toolbarClick(const QString& key)
{
    // "Line" and "line" both add a line.
    const QString found = key == QLatin1String("Line") ? QStringLiteral("line") : key;
    const auto it = m_keys.constFind(found);
    if (it == m_keys.constEnd())
        return;
    // Goes through the menu action instead of calling the canvas, so a click and a menu choice
    // take the same path. An unknown key or a disabled item does nothing.
    QAction* menuItem = item(*it);
    if (menuItem && menuItem->isEnabled())
        menuItem->trigger();
}

void frmReportDesign::enableCommands(std::initializer_list<DesignCommand> commands, bool enabled)
{
    for (DesignCommand command : commands) {
        if (QAction* menuItem = item(command))
            menuItem->setEnabled(enabled);
        // The map runs from key to command, so it is searched by value; this also reaches every
        // button if several share one command.
        for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it)
            if (*it == command)
                m_buttons.value(it.key())->setEnabled(enabled);
    }
}

void frmReportDesign::runCommand(DesignCommand command)
{
    QAction* action = item(command);
    // The second argument is the new tick of a checkable item; for the others isChecked is false.
    ReportDesign1->run(command, action && action->isChecked());
}

void frmReportDesign::closeCommand()
{
    // A false answer from tbClose keeps the window open. done is called rather than reject,
    // because the override of reject would ask the canvas a second time.
    if (ReportDesign1->tbClose())
        done(QDialog::Accepted);
}

void frmReportDesign::showEvent(QShowEvent* event)
{
    // Placed once, when the canvas holds its report and knows its page width.
    if (!m_placed) {
        // Later shows skip the placement, so a window the user has moved or resized stays as it
        // was.
        m_placed = true;
        placeOnScreen();
    }
    QDialog::showEvent(event);
    // The keyboard starts on the canvas, so the Delete key works on a control
    // added by its shortcut; the window's other widgets are its bars.
    ReportDesign1->setFocus(Qt::ActiveWindowFocusReason);
}

void frmReportDesign::placeOnScreen()
{
    // The top-level window of the parent, so that the design window opens on the same screen even
    // if the parent is a nested widget.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the first show the layout may not have been applied yet; without this the widths read
    // below could be stale.
    if (layout())
        layout()->activate();
    // Room for the title bar and the border, which are not known before the first show.
    constexpr int FrameAllowance = 40;
    // Width the window needs beyond the canvas; the max keeps a wider canvas from making it
    // negative.
    const int besideCanvas = std::max(0, width() - ReportDesign1->width());
    // Wide enough to show the page, and never narrower than the present window.
    const int wantedWidth = std::max(width(), ReportDesign1->widthShowingPage() + besideCanvas);
    const int wantedHeight = std::max(height(), available.height() * 3 / 4);
    // Limits the size so the frame still fits. On an available area of 1920 by 1040, the wanted
    // height is at least 780, and the limits are 1910 by 1000.
    const QSize size(std::min(wantedWidth, available.width() - FrameAllowance / 4),
                     std::min(wantedHeight, available.height() - FrameAllowance));
    resize(size);
    // The estimated outer frame, 10 pixels wider and 40 higher than the contents, used only to
    // find the position.
    QRect placed(QPoint(), size + QSize(FrameAllowance / 4, FrameAllowance));
    placed.moveCenter(owner ? owner->frameGeometry().center() : available.center());
    // QRect's right() is left + width - 1, hence the + 1. With 1920 pixels available from 0 and a
    // frame 800 wide, the last left edge is 1120. The max keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    const int lastLeft = std::max(available.left(), available.right() + 1 - placed.width());
    const int lastTop = std::max(available.top(), available.bottom() + 1 - placed.height());
    placed.moveLeft(std::clamp(placed.left(), available.left(), lastLeft));
    placed.moveTop(std::clamp(placed.top(), available.top(), lastTop));
    // For a top-level window, move sets the corner of the frame while resize sets the contents, so
    // the corner comes from the frame rectangle.
    move(placed.topLeft());
}

// QDialog answers a close event by calling reject and ignores the event if the dialog is still
// visible afterwards. Not calling the base version is therefore enough to keep the window open
// when the canvas refuses.
void frmReportDesign::reject()
{
    // Escape and the title-bar close ask the canvas like Close does.
    if (ReportDesign1->tbClose())
        QDialog::reject();
}

} // namespace tavrell::reports
