/*
 * Lets the user edit one report control, or several at once, in a tabbed dialog whose visible
 * pages depend on the kind that is set. The lists are filled first with AddMap, AddGrouping and
 * AddMathField; then come setControlType, setData and last setDataDesc, each of which relies on
 * what the earlier calls left. A stored expression is split into widget states and members such as
 * m_text, m_field and m_kept. On OK, accept checks the sizes, and Data and DataDesc put the
 * expression together again from those states through choice.
 */
#include "reports/designer/ui/frmRptCtlConfig.h"

#include "foundation/ui/FileDialogs.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "foundation/AppMsgBox.h"
#include "foundation/FieldFormat.h"
#include "foundation/ui/WidgetHelpers.h"
#include "reports/model/ReportText.h"
#include "reports/model/ui/PickColor.h"
#include "reports/model/ui/PickReportFont.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::reports {

namespace {

using design::ExpressionChoice;

// Sizes are held in twips and typed in inches; 2.5 in is 3600 twips.
constexpr qint32 TwipsPerInch = 1440;
// Both ends of the range count, so 100 in still passes as a measurement. At 144000 twips it stays
// far inside a qint32.
constexpr qint32 MostInches = 100;
const QString InvalidMeasurement = QStringLiteral("Invalid measurement");

// The kind travels as a plain int because it may also be SeveralControls, which setControlType
// takes beside the ReportControlKind values.
bool isKind(int kind, ReportControlKind k)
{
    return kind == int(k);
}

// Two decimals lose precision: 1000 twips is 0.694 in and shows as 0.69. The exact size therefore
// stays in m_sizes and is not read back from this text unless the user edits it.
QString inchesText(qint32 twips)
{
    return QString::number(TwipsToInches(twips), 'f', 2);
}

// An empty result means that no font was chosen; fontClicked then leaves m_font and its changed
// flag alone.
std::optional<ReportFont> askFont(const ReportFont& start, QWidget* parent)
{
    return PickReportFont(start, 10, parent);
}

// Cancelling the file dialog gives an empty string, which chooseFile takes as no change.
QString askPictureFile(const QString& current, QWidget* parent)
{
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QString(), FileDialogStartPath(current),
                                     QStringLiteral("Picture Files (*.bmp *.ico *.jpg *.gif *.wmf *.emf *.png);;"
                                                    "All Files (*.*)"));
    RememberFileDialogFolder(chosen);
    return chosen;
}

} // namespace

// Builds the pages for all kinds at once, so the setters can fill their widgets before the dialog
// shows. The three pickers are held as callables, and the click handlers go through those members.
// Both size limits start at 144000 twips, the same 100 in that measurementError allows, until
// setSizeLimits narrows them to the page.
frmRptCtlConfig::frmRptCtlConfig(QWidget* parent)
    : QDialog(parent),
      chooseFont(askFont),
      choosePictureFile(askPictureFile),
      pickColor([](qint32 colour, QWidget* w) { return PickColor(colour, w); }),
      m_sizeLimits{MostInches * TwipsPerInch, MostInches * TwipsPerInch}
{
    setObjectName(QStringLiteral("frmRptCtlConfig"));
    setWindowTitle(QStringLiteral("Control Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    // setControlType shows and hides pages by tab index, so the order of the addTab calls below
    // has to match the page constants such as DataPage and PropertiesPage. A page put in between
    // would shift those after it.
    tabProperties = new QTabWidget(this);
    tabProperties->setObjectName(QStringLiteral("tabProperties"));
    layout->addWidget(tabProperties);

    // Data.
    auto* data = new QWidget;
    auto* dataGrid = new QGridLayout(data);
    dataGrid->addWidget(new QLabel(QStringLiteral("Field Groups:")), 0, 0);
    dataGrid->addWidget(new QLabel(QStringLiteral("Fields:")), 0, 1);
    lbxTable = new QListWidget;
    lbxTable->setObjectName(QStringLiteral("lbxTable"));
    lbxFields = new QListWidget;
    lbxFields->setObjectName(QStringLiteral("lbxFields"));
    dataGrid->addWidget(lbxTable, 1, 0);
    dataGrid->addWidget(lbxFields, 1, 1);
    lblKept = new QLabel;
    // The notice repeats a stored field's names; as plain text, a name with angle brackets is not
    // read as markup.
    lblKept->setTextFormat(Qt::PlainText);
    lblKept->setWordWrap(true);
    lblKept->hide();
    dataGrid->addWidget(lblKept, 2, 0, 1, 2);
    chkKeepTogether = new QCheckBox(QStringLiteral("Keep Group Together"));
    chkKeepTogether->hide();
    dataGrid->addWidget(chkKeepTogether, 3, 0, 1, 2);
    chkNewPage = new QCheckBox(QStringLiteral("Start Each Group on a New &Page"));
    chkNewPage->setObjectName(QStringLiteral("chkNewPage"));
    chkNewPage->hide();
    dataGrid->addWidget(chkNewPage, 4, 0, 1, 2);
    tabProperties->addTab(data, QStringLiteral("&Data"));

    // Calculation.
    auto* calc = new QWidget;
    auto* calcGrid = new QGridLayout(calc);
    optSum = new QRadioButton(QStringLiteral("&Sum"));
    optPercentage = new QRadioButton(QStringLiteral("P&ercentage"));
    optGrandTotal = new QRadioButton(QStringLiteral("&Grand Total"));
    optSubTotal = new QRadioButton(QStringLiteral("Sub &Total for:"));
    cmbSubTotalGroup = new QComboBox;
    optPercentItem = new QRadioButton(QStringLiteral("% of Gr&and Total per Item"));
    optPercentGroup = new QRadioButton(QStringLiteral("% of Grand Total per Gro&up:"));
    cmbPercentageGroup = new QComboBox;
    optCount = new QRadioButton(QStringLiteral("C&ount"));
    optCount->setObjectName(QStringLiteral("optCount"));
    optPercentWithin = new QRadioButton(QStringLiteral("% of the Group's Total per &Line:"));
    optPercentWithin->setObjectName(QStringLiteral("optPercentWithin"));
    cmbShareGroup = new QComboBox;
    cmbShareGroup->setObjectName(QStringLiteral("cmbShareGroup"));
    // Radio buttons under one parent exclude each other by default. The three groups make them
    // three separate choices: the kind of summary, the range of a sum or count, and the range of a
    // percentage. Without them, choosing Percentage would clear the choice between grand total and
    // subtotal.
    auto* kindGroup = new QButtonGroup(calc);
    kindGroup->addButton(optSum);
    kindGroup->addButton(optCount);
    kindGroup->addButton(optPercentage);
    auto* sumGroup = new QButtonGroup(calc);
    sumGroup->addButton(optGrandTotal);
    sumGroup->addButton(optSubTotal);
    auto* percentGroup = new QButtonGroup(calc);
    percentGroup->addButton(optPercentItem);
    percentGroup->addButton(optPercentGroup);
    percentGroup->addButton(optPercentWithin);
    // Sum and Count share their choice of the whole report or a group.
    calcGrid->addWidget(optSum, 0, 0);
    calcGrid->addWidget(optCount, 1, 0);
    calcGrid->addWidget(optGrandTotal, 2, 1);
    calcGrid->addWidget(optSubTotal, 3, 1);
    calcGrid->addWidget(cmbSubTotalGroup, 3, 2);
    calcGrid->addWidget(optPercentage, 4, 0);
    calcGrid->addWidget(optPercentItem, 5, 1);
    calcGrid->addWidget(optPercentGroup, 6, 1);
    calcGrid->addWidget(cmbPercentageGroup, 6, 2);
    calcGrid->addWidget(optPercentWithin, 7, 1);
    calcGrid->addWidget(cmbShareGroup, 7, 2);
    // The starting choices are made before toggled is connected, so updateSummaryOptions first
    // runs at the end of the constructor.
    optSum->setChecked(true);
    optGrandTotal->setChecked(true);
    optPercentItem->setChecked(true);
    for (QRadioButton* option : {optSum, optCount, optPercentage, optGrandTotal, optSubTotal, optPercentItem,
                                 optPercentGroup, optPercentWithin})
        connect(option, &QRadioButton::toggled, this, [this] { updateSummaryOptions(); });
    tabProperties->addTab(calc, QStringLiteral("&Calculation"));

    // Text.
    auto* text = new QWidget;
    auto* textLayout = new QVBoxLayout(text);
    textLayout->addWidget(new QLabel(QStringLiteral("Enter Label Text:")));
    rtfData = new QPlainTextEdit;
    rtfData->setObjectName(QStringLiteral("rtfData"));
    // A report prints no tab stops; Tab goes on to the buttons, Enter starts a new line.
    rtfData->setTabChangesFocus(true);
    textLayout->addWidget(rtfData);
    // The editor parts lines with a bare \n while m_text holds \r\n, so "A\nB" is kept as
    // "A\r\nB". The handler also runs when code sets the text, which setData has to allow for.
    connect(rtfData, &QPlainTextEdit::textChanged, this, [this] {
        m_text = rtfData->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    });
    tabProperties->addTab(text, QStringLiteral("Te&xt"));

    // Picture.
    auto* picture = new QWidget;
    auto* pictureGrid = new QGridLayout(picture);
    pictureGrid->addWidget(new QLabel(QStringLiteral("File:")), 0, 0);
    txtImageFile = new QLineEdit;
    txtImageFile->setObjectName(QStringLiteral("txtImageFile"));
    // Typing is shut out so that a new path comes from chooseFile, which tests that the picture
    // can be read.
    txtImageFile->setReadOnly(true);
    cmdPath = new QPushButton(QStringLiteral("..."));
    pictureGrid->addWidget(txtImageFile, 0, 1);
    pictureGrid->addWidget(cmdPath, 0, 2);
    pictureGrid->addWidget(new QLabel(QStringLiteral("Image:")), 1, 0);
    picImage = new QLabel;
    picImage->setFrameShape(QFrame::Box);
    picImage->setMinimumSize(120, 80);
    pictureGrid->addWidget(picImage, 2, 0, 1, 3);
    connect(cmdPath, &QPushButton::clicked, this, &frmRptCtlConfig::chooseFile);
    tabProperties->addTab(picture, QStringLiteral("P&icture"));
    tabProperties->addTab(makeGraphPage(), QStringLiteral("G&raph"));

    // Mathematical operation.
    auto* mathPage = new QWidget;
    auto* mathGrid = new QGridLayout(mathPage);
    cmbOperationField1 = new QComboBox;
    cmbOperationField2 = new QComboBox;
    cmbOperator = new QComboBox;
    cmbOperator->addItems({QStringLiteral("+ (add)"), QStringLiteral("- (subtract)"), QStringLiteral("* (multiply)"),
                           QStringLiteral("/ (divide)")});
    // With no operator selected, showEvent can tell that none was stored and takes the first one
    // then.
    cmbOperator->setCurrentIndex(-1);
    chkAsPercent = new QCheckBox(QStringLiteral("As Percentage"));
    chkAsPercent->setEnabled(false);
    mathGrid->addWidget(new QLabel(QStringLiteral("First Operation Field:")), 0, 0);
    mathGrid->addWidget(cmbOperationField1, 0, 1, 1, 2);
    mathGrid->addWidget(new QLabel(QStringLiteral("Operation:")), 1, 0);
    mathGrid->addWidget(cmbOperator, 1, 1);
    mathGrid->addWidget(chkAsPercent, 1, 2);
    mathGrid->addWidget(new QLabel(QStringLiteral("Second Operation Field:")), 2, 0);
    mathGrid->addWidget(cmbOperationField2, 2, 1, 1, 2);
    connect(cmbOperator, &QComboBox::currentIndexChanged, this, &frmRptCtlConfig::operatorChosen);
    tabProperties->addTab(mathPage, QStringLiteral("&Mathematical Operation"));

    // Properties.
    auto* props = new QWidget;
    auto* propsLayout = new QHBoxLayout(props);
    auto* size = new QGroupBox;
    auto* sizeForm = new QFormLayout(size);
    // Box 0 is the height and box 1 the width; m_sizes, m_sizeEdited and m_sizeLimits use the same
    // index.
    for (int box = 0; box < 2; ++box) {
        txtProperties[box] = new QLineEdit;
        txtProperties[box]->setAlignment(Qt::AlignCenter);
        // textEdited fires for typing but not for setText, so a size put in by setControlHeight or
        // setControlWidth does not count as edited.
        connect(txtProperties[box], &QLineEdit::textEdited, this, [this, box] { sizeEdited(box); });
    }
    txtProperties[0]->setObjectName(QStringLiteral("txtHeight"));
    txtProperties[1]->setObjectName(QStringLiteral("txtWidth"));
    sizeForm->addRow(QStringLiteral("Height (in):"), txtProperties[0]);
    sizeForm->addRow(QStringLiteral("Width (in):"), txtProperties[1]);
    cmbAlign = new QComboBox;
    cmbAlign->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    cmbAlign->setCurrentIndex(-1);
    lblAlign = new QLabel(QStringLiteral("Align:"));
    sizeForm->addRow(lblAlign, cmbAlign);
    cmdFont = new QPushButton(QStringLiteral("&Font"));
    sizeForm->addRow(cmdFont);
    connect(cmdFont, &QPushButton::clicked, this, &frmRptCtlConfig::fontClicked);
    propsLayout->addWidget(size);

    auto* borders = new QGroupBox(QStringLiteral("Border Style"));
    frmBorderStyle = borders;
    auto* bordersForm = new QFormLayout(borders);
    // This order fixes the side numbers that setBorder and Border take: 0 top, 1 bottom, 2 left, 3
    // right.
    const char* sides[] = {"Top:", "Bottom:", "Left:", "Right:"};
    for (int side = 0; side < 4; ++side) {
        cmbStyle[side] = new QComboBox;
        cmbStyle[side]->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Dashed"),
                                  QStringLiteral("Dotted")});
        // Until setBorder is called for a side, Border returns -1 for it, which is distinct from 0
        // for "None".
        cmbStyle[side]->setCurrentIndex(-1);
        bordersForm->addRow(QString::fromLatin1(sides[side]), cmbStyle[side]);
    }
    chkShadow = new QCheckBox(QStringLiteral("&Shadow"));
    // The flag follows each change of the box's state, whether it comes from a click or from
    // setShadow.
    connect(chkShadow, &QCheckBox::toggled, this, [this] { m_shadowChanged = true; });
    bordersForm->addRow(chkShadow);
    propsLayout->addWidget(borders);

    auto* colours = new QGroupBox(QStringLiteral("Colors"));
    auto* coloursGrid = new QGridLayout(colours);
    const char* colourLabels[] = {"Background:", "Border:"};
    // Index 0 is the background and 1 the border, as in paintSwatch and chooseColour.
    for (int which = 0; which < 2; ++which) {
        lblColor[which] = new QLabel(QString::fromLatin1(colourLabels[which]));
        coloursGrid->addWidget(lblColor[which], which, 0);
        picColor[which] = new QLabel;
        picColor[which]->setFixedSize(24, 16);
        picColor[which]->setFrameShape(QFrame::Box);
        picColor[which]->setAutoFillBackground(true);
        coloursGrid->addWidget(picColor[which], which, 1);
        cmdColor[which] = new QPushButton(QStringLiteral("..."));
        coloursGrid->addWidget(cmdColor[which], which, 2);
        connect(cmdColor[which], &QPushButton::clicked, this, [this, which] { chooseColour(which); });
        paintSwatch(which);
    }
    propsLayout->addWidget(colours);
    tabProperties->addTab(props, QStringLiteral("&Properties"));

    auto* buttons = new QDialogButtonBox;
    cmdOkay = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Made the default only once it stands in the dialog: a default set
    // before is not the dialog's own, and the first button to take the focus
    // (the picture page's "...", hidden for most kinds) took over Enter.
    cmdOkay->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmRptCtlConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(lbxTable, &QListWidget::currentRowChanged, this, &frmRptCtlConfig::tableChosen);
    connect(lbxFields, &QListWidget::currentRowChanged, this, &frmRptCtlConfig::fieldChosen);
    connect(lbxFields, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    updateSummaryOptions();
}

frmRptCtlConfig::~frmRptCtlConfig() = default;

// ---- the lists -----------------------------------------------------------------------------------

void frmRptCtlConfig::AddMap(std::shared_ptr<const catalog::FieldMap> map)
{
    if (!map)
        return;
    // The description goes into both lists and the map into m_maps in the same call, so row i of
    // lbxTable stands for m_maps[i] until fillTableList takes rows out. A null map is left out of
    // all three.
    lbxTable->addItem(map->TableDesc);
    {
        // The legend table is chosen when the chart form first shows.
        const QSignalBlocker quiet(cmbFieldMap);
        cmbFieldMap->addItem(map->TableDesc);
        cmbFieldMap->setCurrentIndex(-1);
    }
    m_maps.push_back(std::move(map));
}

// The three combo boxes and m_groupings grow together, so one index means the same grouping in all
// of them; choice() relies on that. The first grouping also makes the per-group options available,
// hence the update.
void frmRptCtlConfig::AddGrouping(const QString& sDesc, const QString& sData)
{
    m_groupings.append({sDesc, sData});
    cmbSubTotalGroup->addItem(sDesc);
    cmbPercentageGroup->addItem(sDesc);
    cmbShareGroup->addItem(sDesc);
    updateSummaryOptions();
}

// Finds the index of a stored summary's grouping, trying the closest match first: description and
// data, then the description alone, then the data alone. It returns -1 only when nothing matches
// and there is no grouping data to keep. Otherwise an unmatched grouping is appended and its new
// index returned, so the call can lengthen the combo boxes.
int frmRptCtlConfig::storedGrouping(const design::ExpressionChoice& stored)
{
    const auto find = [this](auto matches) {
        for (qsizetype i = 0; i < m_groupings.size(); ++i)
            if (matches(m_groupings[i]))
                return int(i);
        return -1;
    };
    const auto sameData = [&stored](const QPair<QString, QString>& g) {
        return g.second.compare(stored.groupingData, Qt::CaseInsensitive) == 0;
    };
    // Two groupings may share a description. With ("Item", "A") and ("Item", "B") on offer, a
    // stored ("Item", "b") gives 1 here, since data is compared without case; the description
    // alone would give 0.
    int at = find([&](const QPair<QString, QString>& g) { return g.first == stored.groupingDesc && sameData(g); });
    if (at < 0)
        at = find([&stored](const QPair<QString, QString>& g) { return g.first == stored.groupingDesc; });
    if (at < 0 && !stored.groupingData.isEmpty())
        at = find(sameData);
    if (at >= 0 || stored.groupingData.isEmpty())
        return at;
    // A summary of a group the report no longer has (its sections deleted)
    // keeps its grouping: falling back to another group's field would
    // regroup it on an OK meant only for its font, and without any group
    // left it would store an empty grouping.
    AddGrouping(stored.groupingDesc, stored.groupingData);
    return int(m_groupings.size()) - 1;
}

// Operands have to be added before setControlType, which enables OK for a MathResult only if the
// first box has entries.
void frmRptCtlConfig::AddMathField(const QString& sDesc)
{
    cmbOperationField1->addItem(sDesc);
    cmbOperationField2->addItem(sDesc);
}

// The pointer belongs to m_maps and stays good while that list holds the map. If two maps share a
// description, the first added is returned.
const catalog::FieldMap* frmRptCtlConfig::groupByDesc(const QString& desc) const
{
    for (const auto& map : m_maps)
        if (map->TableDesc == desc)
            return map.get();
    return nullptr;
}

const catalog::FieldMap* frmRptCtlConfig::groupByAlias(const QString& alias) const
{
    for (const auto& map : m_maps)
        if (map->TableAlias() == alias)
            return map.get();
    return nullptr;
}

// While a stored field is kept, m_group may name the table that was selected while looking for it,
// so the stored alias is used instead. Otherwise the alias comes from the chosen group, and the
// group's own text stands in if no map has that description.
QString frmRptCtlConfig::currentAlias() const
{
    if (m_kept)
        return m_alias;
    const catalog::FieldMap* map = groupByDesc(m_group);
    return map ? map->TableAlias() : m_group;
}

// Needs the maps to be added already and the rows still in step with m_maps, so it runs from
// setControlType.
void frmRptCtlConfig::fillTableList()
{
    // A summary offers only the groups that have a number to add up; the
    // others stay among the field groups for look-ups.
    if (!isKind(m_kind, ReportControlKind::Summary))
        return;
    // Going from the last row to the first keeps the remaining indexes valid: taking out row 2
    // does not move rows 0 and 1, which are still to be tested.
    for (int i = int(m_maps.size()) - 1; i >= 0; --i) {
        bool numeric = false;
        // Fields in a map are numbered from 1 to ItemCount. The loop stops at the first numeric
        // one, since one is enough to keep the group.
        for (int f = 1; f <= m_maps[i]->ItemCount() && !numeric; ++f)
            if (const auto field = m_maps[i]->GetField(f))
                numeric = IsNumericFieldType(field->DataType());
        if (!numeric)
            delete lbxTable->takeItem(i);
    }
}

// Refills the field list for the chosen group. For a user's choice it goes on to select the first
// field, which leads to fieldChosen and so binds the control; while a stored choice is being
// loaded that step is left to selectStoredField.
void frmRptCtlConfig::tableChosen(int row)
{
    // Emptying the list may move its current row; with signals blocked, fieldChosen does not take
    // that for a choice.
    lbxFields->blockSignals(true);
    lbxFields->clear();
    lbxFields->blockSignals(false);
    if (row < 0)
        return;
    m_group = lbxTable->item(row)->text();
    const catalog::FieldMap* map = groupByDesc(m_group);
    if (map) {
        const bool summary = isKind(m_kind, ReportControlKind::Summary);
        for (int f = 1; f <= map->ItemCount(); ++f) {
            const auto field = map->GetField(f);
            // A field marked IsUDF is listed only under the group whose alias is m_udfTable.
            if (!field || (field->IsUDF && map->TableAlias() != m_udfTable))
                continue;
            // The same numeric test as in fillTableList: a summary cannot be bound to a field that
            // does not add up.
            if (summary && !IsNumericFieldType(field->DataType()))
                continue;
            lbxFields->addItem(field->FieldDesc);
        }
    }
    lbxFields->setEnabled(lbxFields->count() > 0);
    if (!m_loading && lbxFields->count() > 0)
        lbxFields->setCurrentRow(0);
}

// Turns the selected row into the binding that choice() hands out. A real choice also ends the
// keeping of a stored field, so the notice goes and OK becomes available.
void frmRptCtlConfig::fieldChosen(int row)
{
    if (row < 0)
        return;
    const catalog::FieldMap* map = groupByDesc(m_group);
    if (!map)
        return;
    // Of two fields with the same description the first is the one chosen.
    m_desc = lbxFields->item(row)->text();
    // The list holds descriptions only, so the name is looked up from the description and the type
    // from the name.
    m_field = map->FieldName(m_desc);
    m_fieldType = map->FieldType(m_field);
    m_kept = false;
    lblKept->hide();
    cmdOkay->setEnabled(true);
}

// Selects the stored field in the lists, or keeps it aside with keepStored if its group or the
// field itself is not offered. A ReportField with a single map uses that map whatever alias was
// stored; otherwise the alias decides.
void frmRptCtlConfig::selectStoredField(const ExpressionChoice& stored)
{
    const catalog::FieldMap* map = isKind(m_kind, ReportControlKind::ReportField) && m_maps.size() == 1
                                       ? m_maps.front().get()
                                       : groupByAlias(stored.alias);
    // A map can be known and still have no row, because fillTableList takes out groups without a
    // numeric field; that also ends in keepStored.
    const int tableRow = map ? [&] {
        const auto found = lbxTable->findItems(map->TableDesc, Qt::MatchExactly);
        return found.isEmpty() ? -1 : lbxTable->row(found.first());
    }()
                             : -1;
    if (tableRow < 0) {
        keepStored(stored);
        return;
    }
    // While m_loading is set, tableChosen fills the fields without selecting the first. Otherwise
    // that field would stand highlighted even when the stored one is not in the list and is kept.
    m_loading = true;
    lbxTable->setCurrentRow(tableRow);
    m_loading = false;
    // The field by its stored name first, so a description renamed in the
    // catalogue keeps the binding; then by the stored description.
    int fieldRow = -1;
    for (int i = 0; i < lbxFields->count() && fieldRow < 0; ++i)
        if (map->FieldName(lbxFields->item(i)->text()) == stored.field)
            fieldRow = i;
    for (int i = 0; i < lbxFields->count() && fieldRow < 0; ++i)
        if (lbxFields->item(i)->text() == stored.description)
            fieldRow = i;
    if (fieldRow < 0) {
        keepStored(stored);
        return;
    }
    lbxFields->setCurrentRow(fieldRow);
    // setCurrentRow sends no signal if the row is already current, so the binding is taken over
    // directly. A second run after the signal sets the same values.
    fieldChosen(fieldRow);
}

// Holds on to a binding that the lists cannot show, so that OK writes it back unchanged. It lasts
// until fieldChosen runs for another field, and OK is enabled because there is something to store.
void frmRptCtlConfig::keepStored(const ExpressionChoice& stored)
{
    m_kept = true;
    m_alias = stored.alias;
    m_field = stored.field;
    m_desc = stored.description;
    lblKept->setText(QStringLiteral("The stored field \"%1\" (%2) is not offered here; it is kept unless you choose "
                                    "another field.")
                         .arg(stored.description, stored.alias.isEmpty() ? stored.field : stored.alias + u'.' + stored.field));
    lblKept->show();
    cmdOkay->setEnabled(true);
}

// ---- kind and texts ------------------------------------------------------------------------------

void frmRptCtlConfig::setControlType(int kind)
{
    // Has to run before setData and setDataDesc: both read m_kind, and for the field kinds OK is
    // disabled here and enabled again only when a field is chosen or kept. Called afterwards, it
    // would disable OK over a binding already loaded. A kind without a case leaves the page list
    // empty, so every tab is hidden.
    m_kind = kind;
    QList<int> pages;
    QString caption = QStringLiteral("Control Properties");
    switch (kind) {
    case int(ReportControlKind::Label):
        pages = {TextPage, PropertiesPage};
        rtfData->setPlainText(m_text);
        break;
    case int(ReportControlKind::Picture):
        caption = QStringLiteral("Image Properties");
        pages = {PicturePage, PropertiesPage};
        cmbAlign->setEnabled(false);
        cmdFont->setEnabled(false);
        cmdColor[0]->setEnabled(false);
        break;
    case int(ReportControlKind::DataField):
    case int(ReportControlKind::ReportField):
        caption = QStringLiteral("Field Properties");
        pages = {DataPage, PropertiesPage};
        // Nothing to bind until a field is chosen (or a stored one kept).
        cmdOkay->setEnabled(false);
        break;
    case int(ReportControlKind::Section):
        caption = QStringLiteral("Section Properties");
        pages = {DataPage};
        chkKeepTogether->show();
        chkNewPage->show();
        cmdOkay->setEnabled(false);
        break;
    case int(ReportControlKind::Summary):
        pages = {DataPage, CalculationPage, PropertiesPage};
        cmdOkay->setEnabled(false);
        fillTableList();
        break;
    case int(ReportControlKind::MathResult):
        pages = {MathPage, PropertiesPage};
        // Starts from white, so a background handed in through setControlBackColor has to come
        // after this call to last.
        setControlBackColor(0xFFFFFF);
        // Without operands in its section there is nothing to calculate.
        cmdOkay->setEnabled(cmbOperationField1->count() > 0);
        break;
    case int(ReportControlKind::Chart):
        caption = QStringLiteral("Chart Properties");
        pages = {GraphPage, PropertiesPage};
        setChartForm();
        break;
    case SeveralControls:
        pages = {PropertiesPage};
        setControlBackColor(0xFFFFFF);
        break;
    default:
        break;
    }
    setWindowTitle(caption);
    // A hidden page is disabled too: Ctrl+Tab turns to any enabled page, and
    // another kind's page (the picture's "...") would edit this control.
    for (int page = 0; page < tabProperties->count(); ++page) {
        tabProperties->setTabVisible(page, pages.contains(page));
        tabProperties->setTabEnabled(page, pages.contains(page));
    }
    if (!pages.isEmpty())
        tabProperties->setCurrentIndex(pages.first());
}

void frmRptCtlConfig::setData(const QString& data)
{
    // A chart keeps its data in m_chartData, apart from m_text, and needs no readExpression.
    if (m_kind == int(ReportControlKind::Chart)) {
        // A chart without a field keeps the one it had.
        if (!data.isEmpty())
            m_chartData = data;
        return;
    }
    const ExpressionChoice choice = design::readExpression(ReportControlKind(m_kind), data, {});
    switch (m_kind) {
    case int(ReportControlKind::Label):
        m_text = data;
        // The editor is given bare line feeds, and the text is selected so that typing replaces
        // it.
        rtfData->setPlainText(QString(data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        rtfData->selectAll();
        // Filling the editor ran the textChanged handler, which rewrites m_text with \r\n
        // throughout. A stored text with a bare \n would come back altered on an untouched OK, so
        // the exact data is put back.
        m_text = data;
        break;
    case int(ReportControlKind::Picture):
        // If the file cannot be read, the preview is blank but m_text keeps the path, so OK stores
        // the same name again.
        m_text = choice.text;
        txtImageFile->setText(m_text);
        showPicture(m_text);
        break;
    case int(ReportControlKind::MathResult): {
        // Nothing stored yet: the boxes stay as they are, and showEvent selects a first entry
        // where there is none.
        if (data.isEmpty())
            break;
        const ExpressionChoice math = design::readExpression(ReportControlKind::MathResult, data, data);
        // An operand that is not offered falls back to the first one.
        cmbOperationField1->setCurrentIndex(std::max(0, cmbOperationField1->findText(math.first)));
        cmbOperationField2->setCurrentIndex(std::max(0, cmbOperationField2->findText(math.second)));
        int op = -1;
        // Looks for the entry containing the operator's sign: "-" is found in "- (subtract)" at
        // index 1. An empty operator has to be shut out, as every text contains the empty string
        // and "+" would be chosen.
        for (int i = 0; i < cmbOperator->count() && op < 0 && !math.op.isEmpty(); ++i)
            if (cmbOperator->itemText(i).contains(math.op))
                op = i;
        // Index 3 makes operatorChosen enable the percentage box, whose stored state is then set.
        cmbOperator->setCurrentIndex(op);
        chkAsPercent->setChecked(math.asPercent);
        break;
    }
    default:
        m_text = data;  // read with the description (setDataDesc)
        break;
    }
}

// Second half of loading: reads m_text, left there by setData, together with the description.
// Label, picture and math controls were loaded in full by setData and return early.
void frmRptCtlConfig::setDataDesc(const QString& dataDesc)
{
    const ReportControlKind kind = ReportControlKind(m_kind);
    if (kind == ReportControlKind::Chart) {
        setChartDataDesc(dataDesc);
        return;
    }
    if (kind != ReportControlKind::DataField && kind != ReportControlKind::Section && kind != ReportControlKind::Summary
        && kind != ReportControlKind::ReportField)
        return;
    const ExpressionChoice stored = design::readExpression(kind, m_text, dataDesc);
    if (kind == ReportControlKind::Summary) {
        // Unchecking a button does nothing while it is the checked one of an exclusive group; the
        // button that gets true is what clears the others. For a count, optSum ignores its false
        // and goes off when optCount goes on.
        optSum->setChecked(!stored.percent && !stored.count);
        optCount->setChecked(stored.count);
        optPercentage->setChecked(stored.percent);
        (stored.percent ? (stored.withinGroup ? optPercentWithin : optPercentGroup) : optSubTotal)
            ->setChecked(stored.perGroup);
        (stored.percent ? optPercentItem : optGrandTotal)->setChecked(!stored.perGroup);
        QComboBox* groupings = stored.percent ? (stored.withinGroup ? cmbShareGroup : cmbPercentageGroup) : cmbSubTotalGroup;
        // Has to come before the test for entries, because storedGrouping may add the first one.
        const int grouping = stored.perGroup ? storedGrouping(stored) : -1;
        if (groupings->count() > 0) {
            cmbSubTotalGroup->setCurrentIndex(0);
            cmbPercentageGroup->setCurrentIndex(0);
            cmbShareGroup->setCurrentIndex(0);
            // The boxes of the other modes start at the first group. A result of -1 becomes 0, so
            // an entry is selected here too.
            groupings->setCurrentIndex(std::max(0, grouping));
        }
        updateSummaryOptions();
    }
    // No field yet: the first offered field is chosen when the dialog shows.
    if (stored.field.isEmpty())
        return;
    selectStoredField(stored);
}

// The signs are in the order of the entries in cmbOperator, so the two lists have to change
// together. With nothing selected the result is empty.
QString frmRptCtlConfig::GetOperator() const
{
    static const char* ops[] = {"+", "-", "*", "/"};
    const int i = cmbOperator->currentIndex();
    return i >= 0 && i < 4 ? QString::fromLatin1(ops[i]) : QString();
}

// Gathers the state of all pages whatever the kind is, and buildExpression is handed the kind
// along with it. The reverse of what setData and setDataDesc do.
design::ExpressionChoice frmRptCtlConfig::choice() const
{
    ExpressionChoice c;
    c.alias = currentAlias();
    c.field = m_field;
    c.description = m_desc;
    c.text = m_text;
    c.percent = optPercentage->isChecked();
    c.count = optCount->isChecked();
    c.withinGroup = c.percent && optPercentWithin->isChecked();
    // Percentage and total ranges are separate button groups, and each keeps its checked button
    // while disabled. Asking c.percent first makes only the active group count: with Sum chosen, a
    // checked optPercentWithin has no effect.
    c.perGroup = c.percent ? optPercentGroup->isChecked() || c.withinGroup : optSubTotal->isChecked();
    const int g = (c.percent ? (c.withinGroup ? cmbShareGroup : cmbPercentageGroup) : cmbSubTotalGroup)->currentIndex();
    // Any of the three boxes gives an index into m_groupings. Without groups it is -1, and the
    // grouping stays empty.
    if (g >= 0 && g < m_groupings.size()) {
        c.groupingDesc = m_groupings[g].first;
        c.groupingData = m_groupings[g].second;
    }
    c.first = cmbOperationField1->currentText();
    c.second = cmbOperationField2->currentText();
    c.op = GetOperator();
    c.asPercent = chkAsPercent->isChecked();
    return c;
}

// SeveralControls is no ReportControlKind, so it is answered before the cast, with an empty
// string.
QString frmRptCtlConfig::Data() const
{
    if (m_kind == int(ReportControlKind::Chart))
        return m_chartData;
    return m_kind == SeveralControls ? QString() : design::buildExpression(ReportControlKind(m_kind), choice()).data;
}

QString frmRptCtlConfig::DataDesc() const
{
    // The chart's description still goes through buildExpression, while its data is returned as it
    // stands.
    if (m_kind == int(ReportControlKind::Chart))
        return design::buildExpression(ReportControlKind::Chart, {.description = m_chartDesc}).dataDesc;
    return m_kind == SeveralControls ? QString() : design::buildExpression(ReportControlKind(m_kind), choice()).dataDesc;
}

// Only enables and disables, never changes what is checked, so a choice survives switching between
// Sum and Percentage. With no groupings and Sum chosen, just the grand total can be picked.
void frmRptCtlConfig::updateSummaryOptions()
{
    const bool groups = !m_groupings.isEmpty();
    const bool sum = optSum->isChecked() || optCount->isChecked();
    const bool percent = optPercentage->isChecked();
    optGrandTotal->setEnabled(sum);
    optSubTotal->setEnabled(groups && sum);
    cmbSubTotalGroup->setEnabled(groups && sum && optSubTotal->isChecked());
    optPercentItem->setEnabled(percent);
    optPercentGroup->setEnabled(groups && percent);
    optPercentWithin->setEnabled(groups && percent);
    cmbPercentageGroup->setEnabled(groups && percent && optPercentGroup->isChecked());
    cmbShareGroup->setEnabled(groups && percent && optPercentWithin->isChecked());
}

// Index 3 is "/ (divide)", the one operation whose result may be shown as a percentage. The tick
// is cleared for the others, since choice() reads it even when the box is disabled.
void frmRptCtlConfig::operatorChosen(int index)
{
    const bool divide = index == 3;
    if (!divide)
        chkAsPercent->setChecked(false);
    chkAsPercent->setEnabled(divide);
}

// ---- picture, colours, font ----------------------------------------------------------------------

// The stored name of a picture may be a pipe or a device (written by another
// workstation or typed): only a file is read, as the report itself does, or
// the dialog never opened.
static QImage readPictureFile(const QString& path)
{
    return path.isEmpty() || !QFileInfo(path).isFile() ? QImage() : QImageReader(path).read();
}

// Without an image the preview is emptied, so the picture of an earlier path does not stay on
// show.
bool frmRptCtlConfig::showPicture(const QString& path)
{
    const QImage image = readPictureFile(path);
    picImage->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    return !image.isNull();
}

void frmRptCtlConfig::chooseFile()
{
    const QString path = choosePictureFile(txtImageFile->text(), this);
    if (path.isEmpty())
        return;
    // A file that is no picture is refused: the control keeps its picture.
    if (readPictureFile(path).isNull()) {
        AppMsgBox(QStringLiteral("The file \"%1\" is not a picture that can be shown.").arg(path), vbOKOnly);
        return;
    }
    m_text = path;
    txtImageFile->setText(path);
    showPicture(path);
}

// The colour holds red in its lowest byte, then green, then blue: 0xFF8000 is red 0, green 128,
// blue 255.
void frmRptCtlConfig::paintSwatch(int which)
{
    const qint32 c = which == 0 ? m_backColor : m_borderColor;
    QPalette p = picColor[which]->palette();
    p.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    picColor[which]->setPalette(p);
}

// Sets the colour without m_backColorChanged; that flag marks a choice made in chooseColour. The
// same goes for the border.
void frmRptCtlConfig::setControlBackColor(qint32 colour)
{
    m_backColor = colour;
    paintSwatch(0);
}

void frmRptCtlConfig::setBorderColor(qint32 colour)
{
    m_borderColor = colour;
    paintSwatch(1);
}

void frmRptCtlConfig::chooseColour(int which)
{
    const qint32 chosen = pickColor(which == 0 ? m_backColor : m_borderColor, this);
    // A negative value means that nothing was picked; 0 is black and has to pass.
    if (chosen < 0)
        return;
    if (which == 0) {
        setControlBackColor(chosen);
        m_backColorChanged = true;
    } else {
        setBorderColor(chosen);
        m_borderColorChanged = true;
    }
}

void frmRptCtlConfig::fontClicked()
{
    // Several controls start from the plain font every time, whatever they use.
    const ReportFont start = m_kind == SeveralControls ? ReportFont{QStringLiteral("Times New Roman"), 10} : m_font;
    // The changed flag is set for any font chosen, even the one the control already had.
    if (const std::optional<ReportFont> chosen = chooseFont(start, this)) {
        m_font = *chosen;
        m_fontChanged = true;
    }
}

// ---- look ----------------------------------------------------------------------------------------

void frmRptCtlConfig::setControlHeight(qint32 twips)
{
    // Keeps the exact size beside its rounded text and clears the edited mark, so ControlHeight
    // returns this value until the user types.
    m_sizes[0] = twips;
    m_sizeEdited[0] = false;
    txtProperties[0]->setText(inchesText(twips));
}

void frmRptCtlConfig::setControlWidth(qint32 twips)
{
    m_sizes[1] = twips;
    m_sizeEdited[1] = false;
    txtProperties[1]->setText(inchesText(twips));
}

void frmRptCtlConfig::setSizeLimits(qint32 maxHeight, qint32 maxWidth)
{
    m_sizeLimits[0] = maxHeight;
    m_sizeLimits[1] = maxWidth;
}

// Gives -1 for a blank box. Any text that is no number would convert to 0 here, so
// measurementError has to be asked before an edited size is used, as accept() does.
static qint32 dialogSizeTwips(const QLineEdit* box, qint32 handedIn, bool edited)
{
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return -1;
    // A size the user left alone comes back exactly, not rounded to the
    // hundredth of an inch it is shown in.
    if (!edited && handedIn >= 0)
        return handedIn;
    return InchesToTwips(text.toDouble());
}

qint32 frmRptCtlConfig::ControlHeight() const
{
    return dialogSizeTwips(txtProperties[0], m_sizes[0], m_sizeEdited[0]);
}

qint32 frmRptCtlConfig::ControlWidth() const
{
    return dialogSizeTwips(txtProperties[1], m_sizes[1], m_sizeEdited[1]);
}

// Returns an empty string if the box can be accepted. A disabled box always passes, as the user
// could not correct it.
QString frmRptCtlConfig::measurementError(int box) const
{
    const QLineEdit* edit = txtProperties[box];
    if (!edit->isEnabled())
        return {};
    const QString text = edit->text().trimmed();
    // A blank size is allowed for several controls, where ControlHeight and ControlWidth then
    // report -1; a single control needs a size.
    if (text.isEmpty())
        return m_kind == SeveralControls ? QString() : InvalidMeasurement;
    // A size handed in and left alone passes even beyond the limits, so other properties of an
    // oversized control can still be changed.
    if (!m_sizeEdited[box] && m_sizes[box] >= 0)
        return {};
    bool ok = false;
    const double inches = text.toDouble(&ok);
    // The number reader takes "nan" as a number that fails every comparison;
    // only a value inside the range is a measurement.
    if (!ok || !(inches >= 0 && inches <= MostInches))
        return InvalidMeasurement;
    // With a limit of 15840 twips, 12 in makes 17280 and is refused with "at most 11.00 in.". The
    // range test above comes first, so only a finite number of at most 100 in is converted.
    if (InchesToTwips(inches) > m_sizeLimits[box])
        return InvalidMeasurement + QStringLiteral(": the page takes at most %1 in.").arg(inchesText(m_sizeLimits[box]));
    return {};
}

// Runs at every keystroke. The edited mark has to be set before measurementError is asked, or the
// handed-in size would be accepted in place of the typed one.
void frmRptCtlConfig::sizeEdited(int box)
{
    m_sizeEdited[box] = true;
    const QString text = txtProperties[box]->text().trimmed();
    // A blank box or a lone point is the start of typing, as in ".5", and brings no message yet;
    // accept() still checks what is left there.
    if (text.isEmpty() || text == QLatin1String("."))
        return;
    const QString error = measurementError(box);
    if (!error.isEmpty()) {
        AppMsgBox(error, vbOKOnly);
        txtProperties[box]->setFocus();
    }
}

// Any number outside 0 to 2 leaves the box without a selection, and Alignment then returns -1.
void frmRptCtlConfig::setAlignment(int alignment)
{
    cmbAlign->setCurrentIndex(alignment >= 0 && alignment < 3 ? alignment : -1);
}

int frmRptCtlConfig::Alignment() const
{
    return cmbAlign->currentIndex();
}

// An unknown style becomes 0, "None", unlike an unknown alignment, which clears its box. The side
// is not checked and has to be 0 to 3.
void frmRptCtlConfig::setBorder(int side, int style)
{
    cmbStyle[side]->setCurrentIndex(style >= 0 && style < 4 ? style : 0);
}

int frmRptCtlConfig::Border(int side) const
{
    return cmbStyle[side]->currentIndex();
}

void frmRptCtlConfig::setShadow(bool shadow)
{
    chkShadow->setChecked(shadow);
}

bool frmRptCtlConfig::Shadow() const
{
    return chkShadow->isChecked();
}

void frmRptCtlConfig::setKeepTogether(bool keep)
{
    chkKeepTogether->setChecked(keep);
}

bool frmRptCtlConfig::KeepTogether() const
{
    return chkKeepTogether->isChecked();
}

void frmRptCtlConfig::setNewPage(bool newPage)
{
    chkNewPage->setChecked(newPage);
}

bool frmRptCtlConfig::NewPage() const
{
    return chkNewPage->isChecked();
}

// ---- showing and closing -------------------------------------------------------------------------

void frmRptCtlConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The steps below run once, so showing the dialog again does not move the focus or touch the
    // selections.
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    // A kind whose topic is 0 gets no help context.
    if (const int topic = helpTopic(m_kind))
        setHelpContext(this, topic);
    switch (m_kind) {
    case int(ReportControlKind::Label):
        rtfData->setFocus();
        break;
    case int(ReportControlKind::Picture):
        cmdPath->setFocus();
        break;
    case int(ReportControlKind::DataField):
    case int(ReportControlKind::Section):
    case int(ReportControlKind::Summary):
    case int(ReportControlKind::ReportField):
        // With nothing stored the first group is selected, and tableChosen goes on to its first
        // field, which enables OK. A kept field has to be left out, since that chain would replace
        // it.
        if (lbxTable->count() > 0 && lbxTable->currentRow() < 0 && !m_kept)
            lbxTable->setCurrentRow(0);
        // A focused list takes its first entry as current, which would
        // replace a stored field that is kept.
        if (lbxFields->count() > 0 && !m_kept)
            lbxFields->setFocus();
        // The stored choice was made while the lists were hidden, when a list
        // does not scroll to its current entry.
        for (QListWidget* list : {lbxTable, lbxFields})
            if (QListWidgetItem* current = list->currentItem())
                list->scrollToItem(current);
        break;
    case int(ReportControlKind::Chart):
        firstGraphDisplay();
        break;
    case int(ReportControlKind::MathResult):
        // Fills only boxes without a selection, so a stored operator stays; one never set becomes
        // "+".
        for (QComboBox* list : {cmbOperationField1, cmbOperator, cmbOperationField2})
            if (list->count() > 0 && list->currentIndex() < 0)
                list->setCurrentIndex(0);
        break;
    default:
        break;
    }
}

void frmRptCtlConfig::accept()
{
    // A double click in the field list calls this directly, past the button, so the disabled state
    // has to be tested here as well.
    if (!cmdOkay->isEnabled())
        return;
    // Kinds without the Properties page, such as a section, have no size to check. The first bad
    // box gets the focus and the dialog stays open.
    for (int box = 0; box < 2 && tabProperties->isTabVisible(PropertiesPage); ++box) {
        const QString error = measurementError(box);
        if (!error.isEmpty()) {
            txtProperties[box]->setFocus();
            AppMsgBox(error, vbOKOnly);
            return;
        }
    }
    // Cleared only after both sizes have passed, so a refused OK leaves m_cancel as it was.
    m_cancel = false;
    QDialog::accept();
}

} // namespace tavrell::reports
