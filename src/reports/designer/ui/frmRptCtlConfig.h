#pragma once

#include "reports/designer/ControlExpressions.h"
#include "reports/model/ReportControl.h"
#include "reports/model/ReportFont.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ReportTypeMaps.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavrell::catalog {
class FieldMap;
class RptContainer;
}

namespace tavrell::reports {

/// "Control Properties": what the canvas does not edit itself. The data
/// behind one control (a field, a summary, the operands of a math result, a
/// label's text, a picture's file), the look of one or several controls
/// (size, alignment, borders, shadow, colours, font) and a group section's
/// grouping field.
///
/// A caller fills the lists (`AddMap`, `AddGrouping`, `AddMathField`), sets
/// `setControlType`, then `setData` and `setDataDesc`, then the look; runs
/// the dialog; and reads the results only when `Cancel()` is false. `Data`
/// and `DataDesc` are built from the choices when read (see
/// design::buildExpression).
///
/// A stored field is found again by its name in the group of its alias,
/// then by its description; when the lists offer neither, the stored texts
/// are kept (and the Data page says so) until the user chooses another field.
/// A size the user did not edit comes back exactly as it was handed in.
///
/// A chart (kind 4) has the "G&raph" page instead: its type, the field to
/// chart (the summaries and numeric fields handed in with `AddChartField`,
/// never a percentage), the legend field and its table, the five check boxes,
/// and the four titles derived from the choices. On the fly (`OnTheFlyGraph`,
/// the report window's graphs) the legend fields are the running report's
/// columns (`AddLegendFields`) and no table list is shown.
class frmRptCtlConfig : public QDialog, public ReportFieldPicker {
    Q_OBJECT
public:
    /// The kind value for several controls edited together.
    static constexpr int SeveralControls = 105;

    explicit frmRptCtlConfig(QWidget* parent = nullptr);
    ~frmRptCtlConfig() override;

    void AddMap(std::shared_ptr<const catalog::FieldMap> map) override;
    void AddGrouping(const QString& sDesc, const QString& sData);
    void AddMathField(const QString& sDesc);
    /// The table alias whose user-defined fields are offered; none when empty.
    void setUDFTable(const QString& alias) { m_udfTable = alias; }

    void setControlType(int kind);
    int controlType() const { return m_kind; }
    void setData(const QString& data);
    void setDataDesc(const QString& dataDesc);
    QString Data() const;
    QString DataDesc() const;
    /// "+", "-", "*" or "/"; empty when no operator is chosen.
    QString GetOperator() const;

    /// Sizes in twips; -1 when the box is empty.
    void setControlHeight(qint32 twips);
    void setControlWidth(qint32 twips);
    qint32 ControlHeight() const;
    qint32 ControlWidth() const;
    /// The largest height and width the page takes, twips; a larger entry is refused.
    void setSizeLimits(qint32 maxHeight, qint32 maxWidth);
    /// 0 left, 1 right, 2 centre; -1 when none is chosen.
    void setAlignment(int alignment);
    int Alignment() const;
    /// Border styles of the sides top, bottom, left, right (0 None ... 3 Dotted); -1 none chosen.
    void setBorder(int side, int style);
    int Border(int side) const;
    void setShadow(bool shadow);
    bool Shadow() const;
    void setKeepTogether(bool keep);
    bool KeepTogether() const;
    /// A group section: each group after the first starts on a new page.
    void setNewPage(bool newPage);
    bool NewPage() const;
    void setControlBackColor(qint32 colour);
    qint32 ControlBackColor() const { return m_backColor > 0 ? m_backColor : 0; }
    void setBorderColor(qint32 colour);
    qint32 BorderColor() const { return m_borderColor > 0 ? m_borderColor : 0; }
    void setFontColor(qint32 colour) { m_fontColor = colour; }
    qint32 FontColor() const { return m_fontColor; }
    void setControlFont(const ReportFont& font) { m_font = font; }
    ReportFont ControlFont() const { return m_font; }

    // The chart form.
    /// Offers one control as a field to chart; a percentage is not offered.
    void AddChartField(const QString& sData, const QString& sDesc, int nContainerIndex);
    /// The legend fields of a graph of a running report: its columns, each
    /// "field - table" once, without report fields and unqualified columns.
    /// The table is kept (not owned) while the dialog lives.
    void AddLegendFields(catalog::RptContainer* rptData);
    void setOnTheFlyGraph(bool onTheFly);
    bool OnTheFlyGraph() const { return m_onTheFly; }
    /// Height and width of a report window's graph cannot be edited.
    void setGraphConfigure(bool configure);
    bool GraphConfigure() const { return m_graphConfigure; }
    /// The chart type; a code outside 1 to 14 chooses "Line".
    void setChartType(int code);
    int ChartType() const;
    void setThreeD(bool on);
    bool ThreeD() const;
    void setLegend(bool on);
    bool Legend() const;
    void setDescriptions(bool on);
    bool Descriptions() const;
    void setHGrid(bool on);
    bool HGrid() const;
    void setVGrid(bool on);
    bool VGrid() const;
    /// The legend field, "alias.field"; empty for a summary.
    void setChartGroup(const QString& group);
    QString ChartGroup() const;
    /// The section of the chosen field to chart; -1 when none is chosen.
    int CompanionControlSection() const;
    /// Whether a field to chart is chosen (a canvas without summaries or
    /// numeric fields offers none: the chart then keeps its field).
    bool hasChartField() const { return cmbGraphField && cmbGraphField->currentIndex() >= 0; }
    /// The derived titles: 0 left, 1 right, 2 top, 3 bottom.
    QString Title(int index) const;
    /// What the chart's values are divided by ("Values in:"); a stored
    /// divisor the list does not name is offered as it stands.
    void setChartDivisor(qint32 divisor);
    qint32 ChartDivisor() const;
    /// The further series ("Further Series:", the offered fields ticked);
    /// a stored series that is not offered stays ticked under its name.
    void setChartSeries(const QList<ReportChartSeries>& series);
    QList<ReportChartSeries> ChartSeries() const;
    /// The charted field's name in the legend when there are further series.
    QString SeriesLabel() const;

    bool Cancel() const { return m_cancel; }
    bool FontChanged() const { return m_fontChanged; }
    bool BorderColorChanged() const { return m_borderColorChanged; }
    bool BackColorChanged() const { return m_backColorChanged; }
    bool ShadowChanged() const { return m_shadowChanged; }
    /// True while a stored field the lists do not offer is kept.
    bool storedFieldKept() const { return m_kept; }

    // The dialogs the buttons open; replaceable so that tests answer them.
    std::function<std::optional<ReportFont>(const ReportFont&, QWidget*)> chooseFont;
    std::function<QString(const QString& current, QWidget*)> choosePictureFile;
    std::function<qint32(qint32 colour, QWidget*)> pickColor;

    // The widgets, for the window's tests.
    QTabWidget* tabProperties = nullptr;
    QListWidget* lbxTable = nullptr;
    QListWidget* lbxFields = nullptr;
    QCheckBox* chkKeepTogether = nullptr;
    QCheckBox* chkNewPage = nullptr;
    QLabel* lblKept = nullptr;
    QRadioButton* optSum = nullptr;
    QRadioButton* optPercentage = nullptr;
    QRadioButton* optGrandTotal = nullptr;
    QRadioButton* optSubTotal = nullptr;
    QComboBox* cmbSubTotalGroup = nullptr;
    QRadioButton* optPercentItem = nullptr;
    QRadioButton* optPercentGroup = nullptr;
    QRadioButton* optCount = nullptr;
    QRadioButton* optPercentWithin = nullptr;
    QComboBox* cmbShareGroup = nullptr;
    QComboBox* cmbPercentageGroup = nullptr;
    QPlainTextEdit* rtfData = nullptr;
    QLineEdit* txtImageFile = nullptr;
    QPushButton* cmdPath = nullptr;
    QLabel* picImage = nullptr;
    QComboBox* cmbOperationField1 = nullptr;
    QComboBox* cmbOperator = nullptr;
    QCheckBox* chkAsPercent = nullptr;
    QComboBox* cmbOperationField2 = nullptr;
    QLineEdit* txtProperties[2] = {};
    QComboBox* cmbAlign = nullptr;
    QPushButton* cmdFont = nullptr;
    QComboBox* cmbStyle[4] = {};
    QCheckBox* chkShadow = nullptr;
    QComboBox* cmbGraphType = nullptr;
    QComboBox* cmbGraphField = nullptr;
    QLabel* lblLegendField = nullptr;
    QComboBox* cmbLegendField = nullptr;
    QLabel* lblFieldMap = nullptr;
    QComboBox* cmbFieldMap = nullptr;
    QCheckBox* chkDescriptions = nullptr;
    QCheckBox* chk3D = nullptr;
    QCheckBox* chkLegend = nullptr;
    QCheckBox* chkHGrid = nullptr;
    QCheckBox* chkVGrid = nullptr;
    QLabel* lblNoChartField = nullptr;
    QLabel* lblDivisor = nullptr;
    QComboBox* cmbDivisor = nullptr;
    QLabel* lblSeries = nullptr;
    QListWidget* lstSeries = nullptr;
    QLabel* lblAlign = nullptr;
    QWidget* frmBorderStyle = nullptr;
    QLabel* lblColor[2] = {};
    QLabel* picColor[2] = {};
    QPushButton* cmdColor[2] = {};
    QPushButton* cmdOkay = nullptr;
    QPushButton* cmdCancel = nullptr;

    enum Page { DataPage, CalculationPage, TextPage, PicturePage, GraphPage, MathPage, PropertiesPage };

    /// The help topics of the kinds (none for a math result or several controls).
    static int helpTopic(int kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    const catalog::FieldMap* groupByDesc(const QString& desc) const;
    const catalog::FieldMap* groupByAlias(const QString& alias) const;
    QString currentAlias() const;
    design::ExpressionChoice choice() const;
    void fillTableList();
    void tableChosen(int row);
    void fieldChosen(int row);
    void selectStoredField(const design::ExpressionChoice& stored);
    /// The stored summary's grouping among the offered ones, added when
    /// none is it; -1 when the stored text names no grouping.
    int storedGrouping(const design::ExpressionChoice& stored);
    void keepStored(const design::ExpressionChoice& stored);
    void updateSummaryOptions();
    void operatorChosen(int index);
    void chooseFile();
    bool showPicture(const QString& path);
    void chooseColour(int which);
    void paintSwatch(int which);
    void fontClicked();
    void sizeEdited(int box);
    /// Empty when the box holds a valid measurement, else the message.
    QString measurementError(int box) const;
    void accept() override;
    // The chart form.
    QWidget* makeGraphPage();
    void setChartForm();
    void graphFieldChosen(int index);
    void legendTableChosen(int index);
    void legendFieldChosen(int index);
    QString legendField() const;
    QString describe(const QString& alias, const QString& field) const;
    const catalog::FieldMap* describingMap(const QString& alias) const;
    void firstGraphDisplay();
    void setChartDataDesc(const QString& dataDesc);

    std::vector<std::shared_ptr<const catalog::FieldMap>> m_maps;
    QList<QPair<QString, QString>> m_groupings;
    QString m_udfTable;
    int m_kind = -1;
    QString m_group;       ///< the chosen group's description, or a stored alias
    QString m_alias;       ///< a kept stored alias
    QString m_field;
    QString m_desc;
    QString m_text;
    int m_fieldType = 0;
    bool m_kept = false;
    qint32 m_sizes[2] = {-1, -1};
    bool m_sizeEdited[2] = {false, false};
    qint32 m_sizeLimits[2];
    qint32 m_backColor = 0;
    qint32 m_borderColor = 0;
    qint32 m_fontColor = 0;
    ReportFont m_font;
    bool m_cancel = true;
    bool m_fontChanged = false;
    bool m_borderColorChanged = false;
    bool m_backColorChanged = false;
    bool m_shadowChanged = false;
    bool m_firstActivation = true;
    bool m_loading = false;
    // The chart form.
    QStringList m_chartFieldData;
    QString m_chartDesc;
    QString m_chartData;
    design::ChartTitles m_titles;
    bool m_onTheFly = false;
    bool m_graphConfigure = false;
    catalog::RptContainer* m_legendData = nullptr;
};

} // namespace tavrell::reports
