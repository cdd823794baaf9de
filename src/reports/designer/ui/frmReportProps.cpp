/*
 * Lets the user edit a report's properties on tabs and writes them back to the report definition
 * only after OK. EditReportProperties drives it: it fills the dialog through the setters, runs it,
 * and copies the values out if it was not cancelled. The setters depend on each other's state, so
 * the group goes in before the type, the field maps before the sort levels, and the type before
 * the display. Each sort entry carries the 1-based number of its field map, which lets a level
 * keep a field of a group that is no longer shown. accept turns the chosen entries back into sort
 * descriptors.
 */
#include "reports/designer/ui/frmReportProps.h"

#include "catalog/FieldMap.h"
#include "controls/ui/LUText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportText.h"
#include "reports/model/ReportTypeCatalogue.h"
#include "reports/model/ui/PickColor.h"
#include "reports/model/ui/PickReportFont.h"
#include "reports/window/SelectReportsRules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrell::reports {

namespace {

// First entry of each sort list, at index 0 and without item data, so its map number reads as 0.
// fieldGroupChosen also compares against this text to tell an empty level from one that holds a
// field.
const QString NoSortField = QStringLiteral("(none)");

/// Codes of the portfolio reports that show no aggregates by product.
bool withoutAggregates(int type)
{
    for (int c : {4, 6, 52, 54, 58, 59, 67})
        if (c == type)
            return true;
    return false;
}

// The default of chooseLineFont. Cancelling the font dialog gives nullopt and the caller keeps the
// line as it was.
std::optional<LineFont> askLineFont(const LineFont& start, QWidget* parent)
{
    const std::optional<ReportFont> chosen = PickReportFont(start.font, 8, parent);
    if (!chosen)
        return std::nullopt;
    LineFont result;
    result.font = *chosen;
    // The font dialog has no colour of its own: the colour dialog follows.
    const qint32 colour = PickColor(start.colour, parent);
    // A negative answer from the colour dialog keeps the starting colour, while the newly chosen
    // font still counts.
    result.colour = colour >= 0 ? colour : start.colour;
    return result;
}

QPlainTextEdit* textBox()
{
    auto* box = new QPlainTextEdit;
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field instead of typing a tab character into the text.
    box->setTabChangesFocus(true);
    box->setMaximumHeight(70);
    return box;
}

/// A multi-line box that takes at most `most` characters.
void limitText(QPlainTextEdit* box, int most)
{
    // Runs after every edit, so a paste is cut as well as typing: with a limit of 255, a text of
    // 260 keeps its first 255 and the cursor goes to the end. The blocker keeps the replacement
    // from calling this handler again.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, most] {
        const QString text = box->toPlainText();
        if (text.size() > most) {
            const QSignalBlocker quiet(box);
            box->setPlainText(text.left(most));
            box->moveCursor(QTextCursor::End);
        }
    });
}

} // namespace

// Keeps a reference to the session, which must outlive the dialog because the owner methods read
// the rights from it later. The tabs are added in the order of the Tab enum, since setTabVisible
// addresses them by those values.
frmReportProps::frmReportProps(DBase& db, const Session& session, QWidget* parent)
    : QDialog(parent), chooseLineFont(askLineFont), m_session(session)
{
    setObjectName(QStringLiteral("frmReportProps"));
    setWindowTitle(QStringLiteral("Report Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setProperty("helpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);
    tabProps = new QTabWidget;
    layout->addWidget(tabProps);

    // Report.
    auto* report = new QWidget;
    auto* form = new QFormLayout(report);
    txtTitle = new QLineEdit;
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setMaxLength(200);
    txtDescription = textBox();
    limitText(txtDescription, 255);
    txtAuthor = new QLineEdit;
    txtAuthor->setMaxLength(80);
    txtComments = textBox();
    limitText(txtComments, 255);
    txtEmployee = new controls::LUText(db);
    txtEmployee->setObjectName(QStringLiteral("txtEmployee"));
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    cmbSubType = new QComboBox;
    cmbSubType->setObjectName(QStringLiteral("cmbSubType"));
    form->addRow(QStringLiteral("Title:"), txtTitle);
    form->addRow(QStringLiteral("Description:"), txtDescription);
    form->addRow(QStringLiteral("Author:"), txtAuthor);
    form->addRow(QStringLiteral("Comments:"), txtComments);
    form->addRow(QStringLiteral("&Employee:"), txtEmployee);
    form->addRow(QStringLiteral("Type:"), cmbSubType);
    tabProps->addTab(report, QStringLiteral("&Report"));
    // activated comes only from the user, not from setCurrentIndex, so filling the dialog does not
    // count as choosing a type. It also comes when the user picks the entry already shown, which
    // then replaces a kept type.
    connect(cmbSubType, &QComboBox::activated, this, [this] { m_typeChosen = true; });

    // Sorting.
    auto* sorting = new QWidget;
    auto* sortLayout = new QVBoxLayout(sorting);
    const char* frames[] = {"Sort by", "Then by", "Then by"};
    for (int level = 0; level < 3; ++level) {
        frmSort[level] = new QGroupBox(QString::fromLatin1(frames[level]));
        // Each level has its own group box as parent of its two radio buttons, so a direction
        // chosen in one level does not uncheck that of another.
        auto* row = new QHBoxLayout(frmSort[level]);
        cmbSortField[level] = new QComboBox;
        cmbSortField[level]->setObjectName(QStringLiteral("cmbSortField%1").arg(level));
        cmbSortField[level]->addItem(NoSortField);
        optAscending[level] = new QRadioButton(QStringLiteral("Ascending"));
        optDescending[level] = new QRadioButton(QStringLiteral("Descending"));
        optAscending[level]->setChecked(true);
        row->addWidget(cmbSortField[level], 1);
        row->addWidget(optAscending[level]);
        row->addWidget(optDescending[level]);
        sortLayout->addWidget(frmSort[level]);
        // currentIndexChanged also follows changes made by code, so a field set through
        // SetSortField opens the next level just as a user's choice does.
        connect(cmbSortField[level], &QComboBox::currentIndexChanged, this,
                [this, level](int index) { sortFieldChosen(level, index); });
    }
    cmbFieldMap = new QComboBox;
    cmbFieldMap->setObjectName(QStringLiteral("cmbFieldMap"));
    sortLayout->addWidget(new QLabel(QStringLiteral("Field Groups:")));
    sortLayout->addWidget(cmbFieldMap);
    connect(cmbFieldMap, &QComboBox::currentIndexChanged, this, &frmReportProps::fieldGroupChosen);
    tabProps->addTab(sorting, QStringLiteral("&Sorting"));
    EnableSortLevel(0, true);
    EnableSortLevel(1, false);
    EnableSortLevel(2, false);

    // Portfolio.
    auto* portfolio = new QWidget;
    auto* portfolioLayout = new QVBoxLayout(portfolio);
    auto* display = new QGroupBox(QStringLiteral("Display"));
    auto* displayLayout = new QVBoxLayout(display);
    optAggregates = new QRadioButton(QStringLiteral("Aggregates by Product"));
    optTaxLots = new QRadioButton(QStringLiteral("Tax Lots"));
    optTotalsOnly = new QRadioButton(QStringLiteral("Totals Only"));
    optAggregates->setChecked(true);
    for (QRadioButton* option : {optAggregates, optTaxLots, optTotalsOnly})
        displayLayout->addWidget(option);
    portfolioLayout->addWidget(display);
    auto* fonts = new QGroupBox(QStringLiteral("Fonts"));
    auto* fontGrid = new QGridLayout(fonts);
    const char* lines[] = {"What If Line", "Non-Street Name Line", "Current Market Price Line"};
    for (int line = 0; line < 3; ++line) {
        cmdLineFont[line] = new QPushButton(QStringLiteral("f"));
        QFont f = cmdLineFont[line]->font();
        f.setBold(true);
        f.setItalic(true);
        cmdLineFont[line]->setFont(f);
        cmdLineFont[line]->setFixedWidth(28);
        lblLineFont[line] = new QLabel(QString::fromLatin1(lines[line]));
        fontGrid->addWidget(cmdLineFont[line], line, 0);
        fontGrid->addWidget(lblLineFont[line], line, 1);
        connect(cmdLineFont[line], &QPushButton::clicked, this, [this, line] { pickLineFont(line); });
    }
    portfolioLayout->addWidget(fonts);
    portfolioLayout->addStretch(1);
    tabProps->addTab(portfolio, QStringLiteral("&Portfolio"));
    // Hidden until setReportGroup finds a group that has these options.
    tabProps->setTabVisible(PortfolioTab, false);

    auto* buttons = new QDialogButtonBox;
    cmdOkay = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmReportProps::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Made the default only once it stands in the dialog: a default set
    // before is not the dialog's own, and the first button to take the focus
    // (a line font's, hidden but for portfolio reports) took over Enter.
    cmdOkay->setDefault(true);

    // The owner: "All" (the office) only for a user who may make global
    // reports; a user who may make no personal report makes only those.
    const ReportMaintenanceRights rights = ReportMaintenanceRights::of(session.rights);
    // The condition groups as (no personal right, or global right): personal without global gives
    // 0, every other combination gives 1.
    txtEmployee->setIncludeAll(!rights.personal || rights.global ? 1 : 0);
    txtEmployee->LoadEmployeeCombo();
    if (!rights.personal) {
        txtEmployee->setId(0);
        txtEmployee->setEnabled(false);
    }
}

frmReportProps::~frmReportProps() = default;

// Title() returns m_title, which follows the edit box only in accept. The other texts are read
// straight from their boxes.
void frmReportProps::setTitle(const QString& title)
{
    m_title = title;
    txtTitle->setText(title);
}

void frmReportProps::setDescription(const QString& text) { txtDescription->setPlainText(text); }
QString frmReportProps::Description() const { return txtDescription->toPlainText(); }
void frmReportProps::setComments(const QString& text) { txtComments->setPlainText(text); }
QString frmReportProps::Comments() const { return txtComments->toPlainText(); }
void frmReportProps::setAuthor(const QString& text) { txtAuthor->setText(text); }
QString frmReportProps::Author() const { return txtAuthor->text(); }

// Must run before setReportGroup and setReportType, which both read m_isNew. A new report has no
// Sorting tab; passing false does not bring back a tab already hidden.
void frmReportProps::setIsNew(bool isNew)
{
    m_isNew = isNew;
    if (isNew)
        tabProps->setTabVisible(SortingTab, false);
}

void frmReportProps::setOwnerID(qint32 id)
{
    const ReportMaintenanceRights rights = ReportMaintenanceRights::of(m_session.rights);
    // Without the personal right the id given is ignored and the owner stays 0, matching the
    // disabled box set up in the constructor.
    txtEmployee->setId(rights.personal ? id : 0);
}

qint32 frmReportProps::OwnerID() const
{
    const ReportMaintenanceRights rights = ReportMaintenanceRights::of(m_session.rights);
    // Without the right to make global reports the office is never the owner.
    const qint32 id = txtEmployee->id();
    // Example: user 12 with the personal but not the global right and a box at 0 gives 12. Without
    // the personal right, 0 is returned as it stands.
    if (id == 0 && rights.personal && !rights.global)
        return m_session.userId();
    return id;
}

// Fills the type list, so it must come before setReportType, which searches that list. Each
// entry's data is the type's code.
void frmReportProps::setReportGroup(ReportGroupKind group)
{
    m_group = group;
    {
        const QSignalBlocker quiet(cmbSubType);
        cmbSubType->clear();
        for (const ReportTypeEntry& entry : reportTypesOf(group))
            cmbSubType->addItem(entry.name, code(entry.kind));
        // A group without types leaves the list at -1, and ReportType then answers with code 0.
        cmbSubType->setCurrentIndex(cmbSubType->count() > 0 ? 0 : -1);
    }
    tabProps->setTabVisible(PortfolioTab, group == ReportGroupKind::Portfolio || group == ReportGroupKind::Managerial);
    cmbSubType->setEnabled(m_isNew);
}

// Selects the type and applies its display limits. Example: an existing report has a type its
// group does not list; the list shows its first entry, but m_keptType holds the stored type and
// ReportType returns that.
void frmReportProps::setReportType(ReportKind type)
{
    const int at = cmbSubType->findData(code(type));
    cmbSubType->setCurrentIndex(at >= 0 ? at : (cmbSubType->count() > 0 ? 0 : -1));
    // A stored type the group does not list stays the report's type unless
    // the user chooses another (a new report takes the list's).
    m_keptType = at < 0 && !m_isNew ? std::optional<ReportKind>(type) : std::nullopt;
    // Cleared before ReportType is called below, because an earlier choice by the user would
    // otherwise hide the kept type and the limits would be taken from the list's entry.
    m_typeChosen = false;
    const int shown = code(ReportType());
    if (m_group == ReportGroupKind::Portfolio && withoutAggregates(shown))
        optAggregates->setEnabled(false);
    if (m_group == ReportGroupKind::Managerial)
        for (QRadioButton* option : {optAggregates, optTaxLots, optTotalsOnly})
            option->setEnabled(false);
}

ReportKind frmReportProps::ReportType() const
{
    if (m_keptType && !m_typeChosen)
        return *m_keptType;
    return ReportKind{cmbSubType->currentIndex() >= 0 ? cmbSubType->currentData().toInt() : 0};
}

// A null map is ignored. The dialog shares ownership of the others, and their position in
// m_sortMaps plus one is the number stored in the sort entries, so the order must not change
// afterwards.
void frmReportProps::AddSortMap(std::shared_ptr<const catalog::FieldMap> map)
{
    if (!map)
        return;
    // Stored before the list entry is added: the first entry in an empty combo box becomes current
    // at once, and fieldGroupChosen then already reads m_sortMaps.
    m_sortMaps.push_back(std::move(map));
    cmbFieldMap->addItem(m_sortMaps.back()->TableDesc, int(m_sortMaps.size()));
    // The map added last is the group shown, and selecting it refills the three sort lists.
    cmbFieldMap->setCurrentIndex(cmbFieldMap->count() - 1);
    fitSortFields(*m_sortMaps.back());
}

void frmReportProps::fitSortFields(const catalog::FieldMap& map)
{
    // A level's list was as wide as the entries of the group shown when the
    // dialog opened (often the last, of few short fields), so a field of
    // another group read cut: "Account Date Opened" and "Account Date Closed"
    // both as "Account Date (". Each list keeps room for the longest field of
    // every group, up to a bound, and the dialog widens as far as they need.
    const QFontMetrics metrics = cmbSortField[0]->fontMetrics();
    // Field numbers start at 1. The maximum is kept across calls, so a later map with short fields
    // does not narrow the lists again.
    for (int f = 1; f <= map.ItemCount(); ++f)
        if (const auto field = map.GetField(f))
            m_widestSortField = std::max(m_widestSortField, metrics.horizontalAdvance(field->FieldDesc));
    // Example: with an average character width of 7 pixels the bound is 280, so a field 310 pixels
    // wide gets 280.
    const int widest = std::min(m_widestSortField, 40 * metrics.averageCharWidth());
    for (QComboBox* list : cmbSortField) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QSize room(widest, metrics.height());
        // The style adds the frame and the arrow to the text width; the bare text width would
        // still cut the entry.
        list->setMinimumWidth(list->style()->sizeFromContents(QStyle::CT_ComboBox, &option, room, list).width());
    }
}

// Refills the sort lists with the fields of the chosen group without losing what each level holds.
// Example: level 0 holds a field of map 1 and the user picks map 2; the list becomes "(none)", the
// old field with data 1, then the fields of map 2 with data 2, and the old field stays selected.
void frmReportProps::fieldGroupChosen(int index)
{
    if (index < 0 || index >= int(m_sortMaps.size()))
        return;
    const catalog::FieldMap& chosen = *m_sortMaps[size_t(index)];
    for (int level = 0; level < 3; ++level) {
        QComboBox* list = cmbSortField[level];
        const int current = list->currentIndex();
        const QString text = current >= 0 ? list->itemText(current) : QString();
        const bool remembered = !text.isEmpty() && text != NoSortField;
        // Number of the map the current entry came from. Maps are compared by table alias, so a
        // field is carried over as foreign only when the aliases differ.
        const int from = remembered ? list->itemData(current).toInt() : 0;
        const bool otherMap = remembered && from >= 1 && from <= int(m_sortMaps.size())
                              && m_sortMaps[size_t(from - 1)]->TableAlias() != chosen.TableAlias();
        // Clearing the list would otherwise reach sortFieldChosen with no selection, which closes
        // the later levels and drops their fields before this loop has read them.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItem(NoSortField);
        if (otherMap)
            list->addItem(text, from);
        for (int f = 1; f <= chosen.ItemCount(); ++f)
            if (const auto field = chosen.GetField(f))
                list->addItem(field->FieldDesc, index + 1);
        int select = 0;
        if (otherMap) {
            select = 1;
        } else if (remembered) {
            // The field belongs to the chosen table, so it is found again by its description. If
            // it is not there, the level falls back to "(none)".
            for (int i = 1; i < list->count() && select == 0; ++i)
                if (list->itemText(i) == text)
                    select = i;
        }
        list->setCurrentIndex(select);
    }
}

// Opens the next level once this one has a field, and closes all later ones when it has none. An
// index of -1 counts as none. The third level has no next one to open.
void frmReportProps::sortFieldChosen(int level, int index)
{
    if (index > 0) {
        if (level < 2)
            EnableSortLevel(level + 1, true);
        return;
    }
    // "(none)": no later level keeps a field.
    for (int later = level + 1; later < 3; ++later)
        EnableSortLevel(later, false);
}

// Closing a level first sets it to "(none)", so accept finds no field in it. That change calls
// sortFieldChosen in turn, which closes the levels after it.
void frmReportProps::EnableSortLevel(int level, bool enable)
{
    if (!enable)
        cmbSortField[level]->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(frmSort[level]), static_cast<QWidget*>(cmbSortField[level]),
                       static_cast<QWidget*>(optAscending[level]), static_cast<QWidget*>(optDescending[level])})
        w->setEnabled(enable);
}

// Returns the stored descriptor, not the current list: until accept runs, this is what
// SetSortField put in.
catalog::SortDescriptor frmReportProps::GetSortField(int level) const
{
    return m_sortLevels[size_t(level)];
}

// Needs the field maps to be added first, since it looks the field up in them. The descriptor is
// stored even when no entry matches, and showEvent relies on that.
void frmReportProps::SetSortField(int level, const catalog::SortDescriptor& descriptor)
{
    if (level < 0 || level > 2)
        return;
    m_sortLevels[size_t(level)] = descriptor;
    QString field;
    QString alias;
    SplitTableField(descriptor.SortField, field, alias);
    QComboBox* list = cmbSortField[level];
    const int group = cmbFieldMap->currentIndex();
    if (!descriptor.SortField.isEmpty()) {
        if (group >= 0 && group < int(m_sortMaps.size()) && m_sortMaps[size_t(group)]->TableAlias() == alias) {
            // The shown group's fields are already in the list, so the entry is only selected.
            // Index 0 is "(none)", hence the test for at least 1.
            const int at = list->findText(m_sortMaps[size_t(group)]->FieldDesc(field));
            if (at >= 1)
                list->setCurrentIndex(at);
        } else {
            for (size_t m = 0; m < m_sortMaps.size(); ++m) {
                if (m_sortMaps[m]->TableAlias() != alias)
                    continue;
                // A field its group no longer has (a user-defined field
                // deleted since) keeps "(none)", as in the group shown: an
                // entry without a field could not be confirmed.
                if (!m_sortMaps[m]->GetField(field))
                    break;
                // A field of a group not shown goes in right after "(none)" with its own map
                // number, the same place and data fieldGroupChosen gives it.
                list->insertItem(1, m_sortMaps[m]->FieldDesc(field), int(m + 1));
                list->setCurrentIndex(1);
                break;
            }
        }
    }
    (descriptor.SortDirection ? optAscending[level] : optDescending[level])->setChecked(true);
}

// Call it after setReportType, which may have disabled the aggregates option; in a portfolio
// report the choice then falls to tax lots.
void frmReportProps::setPortfolioDisplay(PortfolioDisplayKind display)
{
    switch (display) {
    case PortfolioDisplayKind::AggregatesByProduct:
        (optAggregates->isEnabled() || m_group == ReportGroupKind::Managerial ? optAggregates : optTaxLots)
            ->setChecked(true);
        break;
    case PortfolioDisplayKind::TaxLots:
        optTaxLots->setChecked(true);
        break;
    case PortfolioDisplayKind::TotalsOnly:
        optTotalsOnly->setChecked(true);
        break;
    }
}

PortfolioDisplayKind frmReportProps::PortfolioDisplay() const
{
    // Example: in a new portfolio report aggregates is checked and the user picks type 52; accept
    // disables the option through setReportType, and the result here is TaxLots.
    if (optAggregates->isChecked())
        return optAggregates->isEnabled() ? PortfolioDisplayKind::AggregatesByProduct : PortfolioDisplayKind::TaxLots;
    if (optTaxLots->isChecked())
        return PortfolioDisplayKind::TaxLots;
    return PortfolioDisplayKind::TotalsOnly;
}

// The line must be 0 to 2; it is used as an index without a check.
void frmReportProps::setLineFont(int line, const LineFont& font)
{
    m_lines[size_t(line)] = font;
    paintLine(line);
}

void frmReportProps::paintLine(int line)
{
    const LineFont& l = m_lines[size_t(line)];
    lblLineFont[line]->setFont(l.font.toQFont());
    // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255,
    // shown as #0080ff.
    const qint32 c = l.colour;
    lblLineFont[line]->setStyleSheet(
        QStringLiteral("color: %1").arg(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name()));
}

void frmReportProps::pickLineFont(int line)
{
    // The choice is stored at once, before OK, so lineFont may be used only when Cancel() is
    // false.
    if (const std::optional<LineFont> chosen = chooseLineFont(m_lines[size_t(line)], this))
        m_lines[size_t(line)] = *chosen;
    paintLine(line);
}

void frmReportProps::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The setup below runs on the first show only; a later show must not close levels or move the
    // focus again.
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    // A later level is open only while the one before it holds a field.
    EnableSortLevel(1, cmbSortField[0]->currentIndex() > 0 || !m_sortLevels[0].SortField.isEmpty());
    // The stored descriptor counts beside the list: a level whose field no longer exists shows
    // "(none)", yet the level after it stays open and keeps its field.
    EnableSortLevel(2, cmbSortField[1]->currentIndex() > 0 || !m_sortLevels[1].SortField.isEmpty());
    // Decided at the first show, when the setters have already supplied the type.
    const int type = code(ReportType());
    if (type == 54 || type == 67)
        tabProps->setTabVisible(SortingTab, false);
    txtTitle->setFocus();
    txtTitle->selectAll();
}

void frmReportProps::accept()
{
    m_title = txtTitle->text();
    // The display rule of the type chosen holds before the display is read.
    const ReportKind type = ReportType();
    // setReportType is called for its display limits but also resets the choice flag and the kept
    // type. Both are saved and put back so that ReportType gives the same answer after OK as
    // before.
    const bool chosen = m_typeChosen;
    const std::optional<ReportKind> kept = m_keptType;
    setReportType(type);
    m_typeChosen = chosen;
    if (kept && !chosen)
        m_keptType = kept;
    for (int level = 0; level < 3; ++level) {
        catalog::SortDescriptor& d = m_sortLevels[size_t(level)];
        QComboBox* list = cmbSortField[level];
        const int entry = list->currentIndex();
        // "(none)" yields map 0, so the level's field is emptied and its type set to -1, while its
        // direction stays. A dialog given no maps empties all three levels this way.
        const int map = entry >= 1 ? list->itemData(entry).toInt() : 0;
        if (map < 1 || map > int(m_sortMaps.size())) {
            d.SortField.clear();
            d.SortType = -1;
            continue;
        }
        // The map comes from the entry's own number, not from the group shown, so levels may sort
        // by fields of different groups.
        const catalog::FieldMap& m = *m_sortMaps[size_t(map - 1)];
        const QString name = m.FieldName(list->itemText(entry));
        // Alias and field name joined by a dot, for example alias A and field Opened give
        // "A.Opened". SetSortField takes the two apart again when the dialog is next filled.
        d.SortField = m.TableAlias() + u'.' + name;
        d.SortDirection = optAscending[level]->isChecked();
        d.SortType = m.FieldType(name);
    }
    // m_cancel starts as true and is cleared only here, so Cancel, Escape and closing the window
    // all count as cancelled.
    m_cancel = false;
    QDialog::accept();
}

bool EditReportProperties(ReportDef& def, bool isNew, DBase& db, const Session& session,
                          const std::vector<std::shared_ptr<const catalog::FieldMap>>& sortMaps, QWidget* parent,
                          const std::function<void(frmReportProps&)>& run)
{
    frmReportProps dialog(db, session, parent);
    dialog.setTitle(def.Name());
    // The owner stays the report's while the user may store over it; else
    // the copy the user stores is the user's own.
    const ReportMaintenanceRights rights = ReportMaintenanceRights::of(session.rights);
    dialog.setOwnerID(isNew || rights.canChange(def.ownerId()) ? def.ownerId() : session.userId());
    dialog.setDescription(def.Description);
    dialog.setAuthor(def.Author);
    dialog.setComments(def.Comments);
    dialog.setIsNew(isNew);
    dialog.setReportGroup(def.ReportGroup());
    dialog.setReportType(def.ReportType());
    for (const auto& map : sortMaps)
        dialog.AddSortMap(map);
    // Takes at most three levels; with fewer, the remaining ones stay at "(none)".
    for (int level = 0; level < def.SortFields.size() && level < 3; ++level)
        dialog.SetSortField(level, def.SortFields[level]);
    // The lines are addressed by their constants because the definition's fields and the dialog's
    // rows stand in a different order.
    dialog.setLineFont(frmReportProps::WhatIfLine, {def.WhatIfFont, def.WhatIfColor});
    dialog.setLineFont(frmReportProps::CurrentPriceLine, {def.CurrentPriceFont, def.CurrentPriceColor});
    dialog.setLineFont(frmReportProps::NonStreetLine, {def.NonStreetFont, def.NonStreetColor});
    dialog.setPortfolioDisplay(def.PortfolioDisplay);
    if (run)
        run(dialog);
    else
        dialog.exec();
    // Leaves before the first write, so a cancelled dialog changes nothing in the definition.
    if (dialog.Cancel())
        return false;
    def.setName(dialog.Title());
    def.Description = dialog.Description();
    def.Author = dialog.Author();
    def.Comments = dialog.Comments();
    // The type is set only when it differs, so a kept type outside the group's list is not written
    // again.
    if (dialog.ReportType() != def.ReportType())
        def.setReportType(dialog.ReportType());
    def.setUserID(QString::number(dialog.OwnerID()));
    // Three descriptors are stored after OK even if some are empty, so a descriptor's position
    // remains its sort level.
    def.SortFields.clear();
    for (int level = 0; level < 3; ++level)
        def.SortFields.append(dialog.GetSortField(level));
    const LineFont whatIf = dialog.lineFont(frmReportProps::WhatIfLine);
    const LineFont price = dialog.lineFont(frmReportProps::CurrentPriceLine);
    const LineFont nonStreet = dialog.lineFont(frmReportProps::NonStreetLine);
    def.WhatIfFont = whatIf.font;
    def.WhatIfColor = whatIf.colour;
    def.CurrentPriceFont = price.font;
    def.CurrentPriceColor = price.colour;
    def.NonStreetFont = nonStreet.font;
    def.NonStreetColor = nonStreet.colour;
    def.PortfolioDisplay = dialog.PortfolioDisplay();
    return true;
}

} // namespace tavrell::reports
