// The chart form of "Control Properties": the "G&raph" page, the chart's
// settings and the titles it derives from the field to chart and the legend
// field, in design form and on the fly (a graph of a running report).
#include "reports/designer/ui/frmRptCtlConfig.h"

#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace tavrell::reports {

namespace {

/// The chart types in list order, each with its code.
struct ChartTypeEntry {
    // Saved as the item data of its row in cmbGraphType, so ChartType() reads the code and not the
    // row number; moving an entry changes only where it is listed.
    ReportChartKind kind;
    const char* name;
};
// The first entry is the one setChartType falls back to for a code it does not find, so "Line" has
// to stay in front.
constexpr ChartTypeEntry ChartTypeEntries[] = {
    {ReportChartKind::Line, "Line"},       {ReportChartKind::HorizontalBar, "Horizontal Bar"},
    {ReportChartKind::FitToCurve, "Fit To Curve"}, {ReportChartKind::Markers, "Markers"},
    {ReportChartKind::Pie, "Pie"},         {ReportChartKind::Area, "Area"},
    {ReportChartKind::Pareto, "Pareto"},   {ReportChartKind::Scatter, "Scatter"},
    {ReportChartKind::HiLow, "Hi-Low"},    {ReportChartKind::Surface, "Surface"},
    {ReportChartKind::Polar, "Polar"},     {ReportChartKind::Cubes, "Cubes"},
    {ReportChartKind::Doughnut, "Doughnut"}, {ReportChartKind::Columns, "Columns"},
};

/// Adds an entry without choosing it: a list that was empty stays without a
/// choice until the caller or the user makes one.
void addUnchosen(QComboBox* list, const QString& text, const QVariant& data = {})
{
    // QComboBox chooses the first entry added to an empty list by itself. Without the blocker the
    // connected handler would run for that choice and again when it is undone below.
    const QSignalBlocker quiet(list);
    // This is -1 for an empty list, and setting it back clears the automatic choice; in a list
    // with a choice the row stays as it was.
    const int chosen = list->currentIndex();
    list->addItem(text, data);
    list->setCurrentIndex(chosen);
}

/// Chooses an entry and runs its handler even when it was chosen already.
template <typename Handler>
void choose(QComboBox* list, int index, Handler handler)
{
    {
        // setCurrentIndex signals only a change, so the signal is muted and the handler is called
        // by hand: going from row 2 to row 5 runs it once, and so does choosing row 5 again.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(index);
    }
    // The index is read back from the list, so the handler gets -1 when the list did not accept
    // the row.
    handler(list->currentIndex());
}

} // namespace

int frmRptCtlConfig::helpTopic(int kind)
{
    switch (kind) {
    case int(ReportControlKind::Label):
        return 250;
    case int(ReportControlKind::DataField):
        return 251;
    case int(ReportControlKind::Picture):
        return 252;
    case int(ReportControlKind::Chart):
        return 253;
    case int(ReportControlKind::Section):
        return 254;
    case int(ReportControlKind::ReportField):
        return 255;
    case int(ReportControlKind::Summary):
        return 256;
    default:
        // Kinds without a case above, SeveralControls (105) among them, get 0, which means no
        // topic.
        return 0;
    }
}

// Must run before the other chart methods, which use these widgets without a null check;
// hasChartField() is the exception. The page is created without a parent, so the caller has to
// place it in one. The type, field and legend lists start empty and are filled later.
QWidget* frmRptCtlConfig::makeGraphPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    cmbGraphType = new QComboBox;
    cmbGraphType->setObjectName(QStringLiteral("cmbGraphType"));
    cmbGraphField = new QComboBox;
    cmbGraphField->setObjectName(QStringLiteral("cmbGraphField"));
    cmbFieldMap = new QComboBox;
    cmbFieldMap->setObjectName(QStringLiteral("cmbFieldMap"));
    cmbLegendField = new QComboBox;
    cmbLegendField->setObjectName(QStringLiteral("cmbLegendField"));
    lblFieldMap = new QLabel(QStringLiteral("Select Legend Field from:"));
    lblLegendField = new QLabel(QStringLiteral("Legend Field:"));
    grid->addWidget(new QLabel(QStringLiteral("Graph Type:")), 0, 0);
    grid->addWidget(cmbGraphType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Field to Chart:")), 1, 0);
    grid->addWidget(cmbGraphField, 1, 1);
    grid->addWidget(lblFieldMap, 2, 0);
    grid->addWidget(cmbFieldMap, 2, 1);
    grid->addWidget(lblLegendField, 3, 0);
    grid->addWidget(cmbLegendField, 3, 1);
    // Besides telling the user, this label carries state: while it is shown, firstGraphDisplay
    // leaves the field to chart unchosen.
    lblNoChartField = new QLabel;
    lblNoChartField->setTextFormat(Qt::PlainText);
    lblNoChartField->setObjectName(QStringLiteral("lblNoChartField"));
    lblNoChartField->setWordWrap(true);
    lblNoChartField->hide();
    grid->addWidget(lblNoChartField, 4, 0, 1, 2);
    chkDescriptions = new QCheckBox(QStringLiteral("Show Descriptions"));
    chk3D = new QCheckBox(QStringLiteral("3D"));
    chkLegend = new QCheckBox(QStringLiteral("Legend"));
    chkHGrid = new QCheckBox(QStringLiteral("Horizontal Grid"));
    chkVGrid = new QCheckBox(QStringLiteral("Vertical Grid"));
    chk3D->setChecked(true);
    chkLegend->setChecked(true);
    auto* boxes = new QGridLayout;
    boxes->addWidget(chk3D, 0, 0);
    boxes->addWidget(chkLegend, 0, 1);
    boxes->addWidget(chkDescriptions, 0, 2);
    boxes->addWidget(chkHGrid, 1, 0);
    boxes->addWidget(chkVGrid, 1, 1);
    grid->addLayout(boxes, 5, 0, 1, 2);
    lblDivisor = new QLabel(QStringLiteral("Values in:"));
    cmbDivisor = new QComboBox;
    cmbDivisor->setObjectName(QStringLiteral("cmbDivisor"));
    // Each row carries its divisor as item data, so ChartDivisor() returns the number without
    // reading the text.
    cmbDivisor->addItem(QStringLiteral("Units"), 1);
    for (const qint32 divisor : {1000, 1000000})
        cmbDivisor->addItem(chartDivisorTitle(divisor), divisor);
    lblDivisor->setBuddy(cmbDivisor);
    grid->addWidget(lblDivisor, 6, 0);
    grid->addWidget(cmbDivisor, 6, 1);
    // Each offered field can be drawn beside the field to chart, one point a
    // line of the legend field each.
    lblSeries = new QLabel(QStringLiteral("Further Series:"));
    lstSeries = new QListWidget;
    lstSeries->setObjectName(QStringLiteral("lstSeries"));
    lblSeries->setBuddy(lstSeries);
    grid->addWidget(lblSeries, 7, 0, Qt::AlignTop);
    grid->addWidget(lstSeries, 7, 1);
    grid->setRowStretch(8, 1);
    // The three handlers build on each other: a new table refills the legend list, and both the
    // field to chart and the legend field update m_titles.
    connect(cmbGraphField, &QComboBox::currentIndexChanged, this, &frmRptCtlConfig::graphFieldChosen);
    connect(cmbFieldMap, &QComboBox::currentIndexChanged, this, &frmRptCtlConfig::legendTableChosen);
    connect(cmbLegendField, &QComboBox::currentIndexChanged, this, &frmRptCtlConfig::legendFieldChosen);
    return page;
}

void frmRptCtlConfig::setChartForm()
{
    {
        const QSignalBlocker quiet(cmbGraphType);
        cmbGraphType->clear();
        for (const ChartTypeEntry& entry : ChartTypeEntries)
            cmbGraphType->addItem(QString::fromLatin1(entry.name), code(entry.kind));
    }
    // Has to follow the filling of the list, since the type is found by its code there. A type set
    // before this method runs is lost, so the caller's own type comes afterwards.
    setChartType(code(ReportChartKind::Pie));
    // Only the two colours (the border one as the chart's primary colour)
    // and the size belong to a chart.
    for (QWidget* w : {static_cast<QWidget*>(lblAlign), static_cast<QWidget*>(cmbAlign),
                       static_cast<QWidget*>(cmdFont), static_cast<QWidget*>(chkShadow), frmBorderStyle})
        w->setEnabled(false);
    lblColor[1]->setText(QStringLiteral("Primary:"));
    // Applies the flag again, so the size boxes match it whether it was set before or after the
    // chart form.
    setGraphConfigure(m_graphConfigure);
}

// Row i of cmbGraphField belongs to m_chartFieldData[i]: the combo box holds the text and the
// section, the string list the expression. Both grow together here, and sorting or inserting in
// just one of them would bind the chart to the wrong control.
void frmRptCtlConfig::AddChartField(const QString& sData, const QString& sDesc, int nContainerIndex)
{
    if (!design::offeredAsChartField(sDesc))
        return;
    m_chartFieldData.append(sData);
    addUnchosen(cmbGraphField, sDesc, nContainerIndex);
    auto* item = new QListWidgetItem(sDesc, lstSeries);
    item->setData(Qt::UserRole, sData);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once it has a check state, so the unticked state is set
    // explicitly.
    item->setCheckState(Qt::Unchecked);
}

void frmRptCtlConfig::setChartDivisor(qint32 divisor)
{
    // Zero and negative divisors become 1 and therefore choose "Units".
    divisor = std::max(1, divisor);
    int at = cmbDivisor->findData(divisor);
    // With the three standard rows, a stored 500 is not found, is added as row 3 and chosen; a
    // second call with 500 finds that row and adds nothing.
    if (at < 0) {
        cmbDivisor->addItem(chartDivisorTitle(divisor), divisor);
        at = cmbDivisor->count() - 1;
    }
    cmbDivisor->setCurrentIndex(at);
}

qint32 frmRptCtlConfig::ChartDivisor() const
{
    return cmbDivisor->currentIndex() >= 0 ? cmbDivisor->currentData().toInt() : 1;
}

// Only ticks rows and never clears one, so the ticks of repeated calls add up. Rows are matched by
// expression, not by label, and an expression listed twice ends up on one row.
void frmRptCtlConfig::setChartSeries(const QList<ReportChartSeries>& series)
{
    for (const ReportChartSeries& s : series) {
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < lstSeries->count() && !found; ++i)
            if (lstSeries->item(i)->data(Qt::UserRole).toString() == s.Data)
                found = lstSeries->item(i);
        if (!found) {
            // The row text later serves as the series label, so a series stored without a label
            // shows and returns its expression instead.
            found = new QListWidgetItem(s.Label.isEmpty() ? s.Data : s.Label, lstSeries);
            found->setData(Qt::UserRole, s.Data);
            found->setFlags(found->flags() | Qt::ItemIsUserCheckable);
        }
        found->setCheckState(Qt::Checked);
    }
}

// The result follows the order of the list, not the order given to setChartSeries, and takes its
// labels from the rows: a series stored as "Old" whose expression is now offered as "New" comes
// back as "New".
QList<ReportChartSeries> frmRptCtlConfig::ChartSeries() const
{
    QList<ReportChartSeries> series;
    for (int i = 0; i < lstSeries->count(); ++i) {
        const QListWidgetItem* item = lstSeries->item(i);
        // Compared by expression because setChartSeries can tick the charted field's row after
        // graphFieldChosen has cleared it.
        const QString data = item->data(Qt::UserRole).toString();
        // The field to chart is the first series already.
        if (item->checkState() == Qt::Checked && data != m_chartData)
            series.append({data, item->text()});
    }
    return series;
}

QString frmRptCtlConfig::SeriesLabel() const
{
    // Asks ChartSeries() instead of counting ticks, so a tick on the charted field alone does not
    // call for a label.
    return ChartSeries().isEmpty() ? QString() : m_chartDesc;
}

// The field maps should be added first: the entry texts are built here from the descriptions known
// at this moment and are not updated later.
void frmRptCtlConfig::AddLegendFields(catalog::RptContainer* rptData)
{
    // Set before the null check, so passing null drops the earlier table; legendField() then
    // returns an empty text for entries that are still listed.
    m_legendData = rptData;
    if (!rptData)
        return;
    for (int column = 0; column < rptData->FieldCount(); ++column) {
        const QString name = rptData->fields(column);
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0)
            continue;
        const QString alias = name.left(dot);
        if (alias.compare(QLatin1String("reportfields"), Qt::CaseInsensitive) == 0)
            continue;
        const catalog::FieldMap* map = describingMap(alias);
        const QString text = describe(alias, name.mid(dot + 1)) + QStringLiteral(" - ") + (map ? map->TableDesc : alias);
        // The first column with a given text wins, and later ones with the same text get no entry.
        if (cmbLegendField->findText(text) >= 0)
            continue;
        // The column number is stored because skipped columns shift the rows: if column 0 is
        // unqualified, columns 1 and 2 become rows 0 and 1.
        addUnchosen(cmbLegendField, text, column);
    }
}

void frmRptCtlConfig::setOnTheFlyGraph(bool onTheFly)
{
    // Decides how legend entries are read: as column numbers of the running report when set,
    // otherwise as field descriptions of the chosen table. It therefore has to be set before a
    // legend field is chosen.
    m_onTheFly = onTheFly;
    cmbFieldMap->setVisible(!onTheFly);
    lblFieldMap->setVisible(!onTheFly);
    // A graph of a running report draws one series as it stands.
    for (QWidget* w : {static_cast<QWidget*>(lblDivisor), static_cast<QWidget*>(cmbDivisor),
                       static_cast<QWidget*>(lblSeries), static_cast<QWidget*>(lstSeries)})
        w->setVisible(!onTheFly);
}

void frmRptCtlConfig::setGraphConfigure(bool configure)
{
    m_graphConfigure = configure;
    for (QLineEdit* box : txtProperties)
        box->setEnabled(!configure);
}

void frmRptCtlConfig::setChartType(int code)
{
    // Before setChartForm has filled the list nothing can be chosen, and ChartType() then returns
    // 0.
    const int at = cmbGraphType->findData(code);
    cmbGraphType->setCurrentIndex(at >= 0 ? at : (cmbGraphType->count() > 0 ? 0 : -1));
}

int frmRptCtlConfig::ChartType() const
{
    return cmbGraphType->currentIndex() >= 0 ? cmbGraphType->currentData().toInt() : 0;
}

void frmRptCtlConfig::setThreeD(bool on) { chk3D->setChecked(on); }
bool frmRptCtlConfig::ThreeD() const { return chk3D->isChecked(); }
void frmRptCtlConfig::setLegend(bool on) { chkLegend->setChecked(on); }
bool frmRptCtlConfig::Legend() const { return chkLegend->isChecked(); }
void frmRptCtlConfig::setDescriptions(bool on) { chkDescriptions->setChecked(on); }
bool frmRptCtlConfig::Descriptions() const { return chkDescriptions->isChecked(); }
void frmRptCtlConfig::setHGrid(bool on) { chkHGrid->setChecked(on); }
bool frmRptCtlConfig::HGrid() const { return chkHGrid->isChecked(); }
void frmRptCtlConfig::setVGrid(bool on) { chkVGrid->setChecked(on); }
bool frmRptCtlConfig::VGrid() const { return chkVGrid->isChecked(); }

int frmRptCtlConfig::CompanionControlSection() const
{
    // Also -1 while a stored field that is not offered is being kept, since no row stands for it.
    return cmbGraphField->currentIndex() >= 0 ? cmbGraphField->currentData().toInt() : -1;
}

QString frmRptCtlConfig::Title(int index) const
{
    return index >= 0 && index < int(m_titles.size()) ? m_titles[size_t(index)] : QString();
}

// The caller's maps come before the session's, so a map handed to the dialog decides the
// description when both know the alias. The pointer is borrowed, and callers treat null as an
// unknown alias.
const catalog::FieldMap* frmRptCtlConfig::describingMap(const QString& alias) const
{
    for (const auto& map : m_maps)
        if (map->TableAlias().compare(alias, Qt::CaseInsensitive) == 0)
            return map.get();
    return sessionReportFieldMaps().map(alias);
}

QString frmRptCtlConfig::describe(const QString& alias, const QString& field) const
{
    const catalog::FieldMap* map = describingMap(alias);
    return map ? map->FieldDesc(field) : QString();
}

// Reads m_chartData, so the stored expression has to be set before the description.
void frmRptCtlConfig::setChartDataDesc(const QString& dataDesc)
{
    const design::ExpressionChoice stored = design::readExpression(ReportControlKind::Chart, m_chartData, dataDesc);
    // Only the description is cleared; m_chartData stays, and firstGraphDisplay can still look for
    // it among the offered fields.
    if (stored.description.isEmpty()) {
        // A chart without a field: nothing is chosen until the dialog shows.
        m_chartDesc.clear();
        const QSignalBlocker quiet(cmbGraphField);
        cmbGraphField->setCurrentIndex(-1);
        return;
    }
    m_chartDesc = stored.description;
    // The charted control by its stored expression first, so a description
    // renamed since keeps the binding; then by the description.
    int at = m_chartData.isEmpty() ? -1 : int(m_chartFieldData.indexOf(m_chartData));
    if (at < 0)
        at = cmbGraphField->findText(m_chartDesc, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Expression and description are both left as stored, so the chart's binding survives. Showing
    // the label also stops firstGraphDisplay from replacing the field with the first one offered.
    if (at < 0) {
        if (cmbGraphField->count() > 0)
            lblNoChartField->setText(QStringLiteral("The charted field \"%1\" is not offered here; it is kept unless "
                                                    "you choose another field to chart.")
                                         .arg(m_chartDesc));
        else
            lblNoChartField->setText(QStringLiteral("There is no summary or numeric field to chart; the chart keeps "
                                                    "its field \"%1\".")
                                         .arg(m_chartDesc));
        lblNoChartField->show();
        return;
    }
    // The handler takes over the text of the row: a chart stored as "Old" whose expression is
    // offered as "New" continues as "New".
    choose(cmbGraphField, at, [this](int i) { graphFieldChosen(i); });
}

void frmRptCtlConfig::graphFieldChosen(int index)
{
    // An index of -1 means that nothing is chosen; the last field and its titles then stay as they
    // are.
    if (index < 0 || index >= m_chartFieldData.size())
        return;
    m_chartDesc = cmbGraphField->itemText(index);
    m_chartData = m_chartFieldData[index];
    lblNoChartField->hide();
    // The field to chart is the first series: it cannot be a further one.
    for (int i = 0; i < lstSeries->count(); ++i) {
        QListWidgetItem* item = lstSeries->item(i);
        const bool charted = item->data(Qt::UserRole).toString() == m_chartData;
        // Disabling the row keeps the user from ticking it. When another field is charted the row
        // is enabled again but stays unticked, so a series that was charted for a while has to be
        // ticked anew.
        item->setFlags(charted ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
        if (charted)
            item->setCheckState(Qt::Unchecked);
    }
    design::chartFieldTitles(m_titles, m_chartDesc, m_chartData,
                             [this](const QString& alias, const QString& field) { return describe(alias, field); });
    // A summary has no legend field, and ChartGroup() returns an empty text for it. The legend
    // lists are only disabled, so their choice is back in use once a numeric field is charted.
    const bool legend = !design::isSummaryChartField(m_chartDesc);
    for (QWidget* w : {static_cast<QWidget*>(cmbLegendField), static_cast<QWidget*>(lblLegendField),
                       static_cast<QWidget*>(cmbFieldMap), static_cast<QWidget*>(lblFieldMap)})
        w->setEnabled(legend);
    // A legend field chosen before the field to chart now joins its title.
    if (legend && cmbLegendField->currentIndex() >= 0)
        legendFieldChosen(cmbLegendField->currentIndex());
}

void frmRptCtlConfig::legendTableChosen(int index)
{
    // On the fly the legend list holds report columns, which must not be replaced by a table's
    // fields. Otherwise row i of cmbFieldMap has to stand for m_maps[i].
    if (m_onTheFly || index < 0 || index >= int(m_maps.size()))
        return;
    const catalog::FieldMap& map = *m_maps[size_t(index)];
    {
        const QSignalBlocker quiet(cmbLegendField);
        cmbLegendField->clear();
        // Fields are numbered from 1 to ItemCount() here, unlike the rows of the list.
        for (int f = 1; f <= map.ItemCount(); ++f) {
            const auto field = map.GetField(f);
            // User-defined fields are listed only for the table given to setUDFTable, compared
            // with case. The entries carry no data; legendField() finds the field name again from
            // the description.
            if (field && !(field->IsUDF && map.TableAlias() != m_udfTable))
                cmbLegendField->addItem(field->FieldDesc);
        }
        // Takes back the choice QComboBox made when the first field was added.
        cmbLegendField->setCurrentIndex(-1);
    }
    if (cmbLegendField->count() == 0) {
        cmbLegendField->setEnabled(false);
        return;
    }
    // A newly chosen table starts on its first field; setChartGroup relies on this order and
    // chooses the stored field afterwards.
    choose(cmbLegendField, 0, [this](int i) { legendFieldChosen(i); });
}

QString frmRptCtlConfig::legendField() const
{
    const int entry = cmbLegendField->currentIndex();
    if (entry < 0)
        return {};
    if (m_onTheFly) {
        const int column = cmbLegendField->itemData(entry).toInt();
        // The table is not owned and may be null, so the stored column is checked again on each
        // read.
        if (!m_legendData || column < 0 || column >= m_legendData->FieldCount())
            return {};
        QString field;
        QString alias;
        // SplitTableField hands back the field first and the alias second; the result puts them
        // together as "alias.field".
        SplitTableField(m_legendData->fields(column), field, alias);
        return alias + u'.' + field;
    }
    const int table = cmbFieldMap->currentIndex();
    if (table < 0 || table >= int(m_maps.size()))
        return {};
    const catalog::FieldMap& map = *m_maps[size_t(table)];
    return map.TableAlias() + u'.' + map.FieldName(cmbLegendField->itemText(entry));
}

void frmRptCtlConfig::legendFieldChosen(int index)
{
    if (index < 0)
        return;
    QString description = cmbLegendField->itemText(index);
    // On the fly the entry text also names the table, as in "Amount - Orders", while the title
    // needs only "Amount". The description is therefore looked up again from the column.
    if (m_onTheFly) {
        QString field;
        QString alias;
        // legendField() reads the current row, not the index passed in, so the entry must already
        // be chosen when this handler runs; choose() sees to that.
        SplitTableField(legendField(), field, alias);
        description = describe(alias, field);
    }
    design::legendFieldTitles(m_titles, m_chartDesc, description);
}

QString frmRptCtlConfig::ChartGroup() const
{
    return design::isSummaryChartField(m_chartDesc) ? QString() : legendField();
}

void frmRptCtlConfig::setChartGroup(const QString& group)
{
    // An empty group leaves the lists alone, and firstGraphDisplay makes the first choice later.
    if (group.isEmpty())
        return;
    QString field;
    QString alias;
    SplitTableField(group, field, alias);
    if (m_onTheFly) {
        // The running report's column of that name; else the first entry.
        const int column = m_legendData ? m_legendData->columnIndex(group) : -1;
        // Looked up by column number, not by row. A column that got no entry gives -1, which
        // becomes row 0 below.
        const int at = column >= 0 ? cmbLegendField->findData(column) : -1;
        if (cmbLegendField->count() > 0)
            choose(cmbLegendField, std::max(0, at), [this](int i) { legendFieldChosen(i); });
        return;
    }
    const catalog::FieldMap* map = describingMap(alias);
    // The map may come from the session and have no row in the list; the -1 then turns into the
    // first table.
    const int table = map ? cmbFieldMap->findText(map->TableDesc, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (cmbFieldMap->count() > 0)
        choose(cmbFieldMap, std::max(0, table), [this](int i) { legendTableChosen(i); });
    // Searched only after the table was chosen, because that refills the legend list. The titles
    // are first derived from the table's first field and then again from the stored one, which
    // therefore prevails.
    const int entry = cmbLegendField->findText(describe(alias, field), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (cmbLegendField->count() > 0)
        choose(cmbLegendField, std::max(0, entry), [this](int i) { legendFieldChosen(i); });
}

// Fills in only what is still unchosen, so settings made by the caller stay. The legend comes
// before the field to chart because graphFieldChosen then adds the chosen legend field to the
// titles.
void frmRptCtlConfig::firstGraphDisplay()
{
    if (!m_onTheFly && cmbFieldMap->count() > 0 && cmbFieldMap->currentIndex() < 0)
        choose(cmbFieldMap, 0, [this](int i) { legendTableChosen(i); });
    if (m_onTheFly && cmbLegendField->count() > 0 && cmbLegendField->currentIndex() < 0)
        choose(cmbLegendField, 0, [this](int i) { legendFieldChosen(i); });
    // A visible label here means that setChartDataDesc is keeping a stored field. Visibility is
    // asked relative to the dialog, so the answer does not depend on the dialog itself being
    // shown.
    if (cmbGraphField->currentIndex() >= 0 || lblNoChartField->isVisibleTo(this))
        return;
    if (cmbGraphField->count() == 0) {
        lblNoChartField->setText(QStringLiteral("There is no summary or numeric field to chart yet."));
        lblNoChartField->show();
        return;
    }
    // A graph handed only its data field opens on that field.
    const int at = m_chartData.isEmpty() ? -1 : int(m_chartFieldData.indexOf(m_chartData));
    // An expression that is empty or not offered gives -1, which becomes row 0, the first field
    // offered.
    choose(cmbGraphField, std::max(0, at), [this](int i) { graphFieldChosen(i); });
}

} // namespace tavrell::reports
