#pragma once

#include "catalog/RptContainer.h"
#include "reports/model/ReportFont.h"
#include "reports/model/ReportKinds.h"

#include <QDialog>
#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavrell {
class DBase;
class Session;
}
namespace tavrell::catalog {
class FieldMap;
}
namespace tavrell::controls {
class LUText;
}

namespace tavrell::reports {

class ReportDef;

/// A line font of portfolio reports with its colour.
struct LineFont {
    ReportFont font;
    qint32 colour = 0;
};

/// "Report Properties": a report's title, description, author, comments,
/// owner and type (the type only while the report is new), its three sort
/// levels over the field groups, and for portfolio and managerial reports
/// how positions are shown and the fonts and colours of the what-if,
/// market-price and non-street lines.
///
/// Fill it in the order `setTitle`, `setOwnerID`, the texts, `setIsNew`,
/// `setReportGroup`, `setReportType`, the `AddSortMap`s, the `SetSortField`s,
/// the line fonts and `setPortfolioDisplay`; show it; read it back only when
/// `Cancel()` is false. A stored type its group does not list is kept unless
/// the user chooses another.
class frmReportProps : public QDialog {
    Q_OBJECT
public:
    frmReportProps(DBase& db, const Session& session, QWidget* parent = nullptr);
    ~frmReportProps() override;

    void setTitle(const QString& title);
    QString Title() const { return m_title; }
    void setDescription(const QString& text);
    QString Description() const;
    void setComments(const QString& text);
    QString Comments() const;
    void setAuthor(const QString& text);
    QString Author() const;
    void setIsNew(bool isNew);
    bool IsNew() const { return m_isNew; }
    /// The owner: an employee, or 0 ("All") for a report of the office.
    /// Without right 74 the owner is always the office.
    void setOwnerID(qint32 id);
    qint32 OwnerID() const;
    void setReportGroup(ReportGroupKind group);
    ReportGroupKind ReportGroup() const { return m_group; }
    void setReportType(ReportKind type);
    ReportKind ReportType() const;
    void AddSortMap(std::shared_ptr<const catalog::FieldMap> map);
    catalog::SortDescriptor GetSortField(int level) const;
    void SetSortField(int level, const catalog::SortDescriptor& descriptor);
    void setPortfolioDisplay(PortfolioDisplayKind display);
    PortfolioDisplayKind PortfolioDisplay() const;
    /// The what-if (0), non-street (1) and current price (2) line.
    void setLineFont(int line, const LineFont& font);
    LineFont lineFont(int line) const { return m_lines[size_t(line)]; }

    bool Cancel() const { return m_cancel; }

    /// The font dialog of a line's "f" button; tests answer it.
    std::function<std::optional<LineFont>(const LineFont&, QWidget*)> chooseLineFont;

    static constexpr int WhatIfLine = 0;
    static constexpr int NonStreetLine = 1;
    static constexpr int CurrentPriceLine = 2;
    static constexpr int HelpContext = 1135;

    QTabWidget* tabProps = nullptr;
    QLineEdit* txtTitle = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QPlainTextEdit* txtComments = nullptr;
    controls::LUText* txtEmployee = nullptr;
    QComboBox* cmbSubType = nullptr;
    QGroupBox* frmSort[3] = {};
    QComboBox* cmbSortField[3] = {};
    QRadioButton* optAscending[3] = {};
    QRadioButton* optDescending[3] = {};
    QComboBox* cmbFieldMap = nullptr;
    QRadioButton* optAggregates = nullptr;
    QRadioButton* optTaxLots = nullptr;
    QRadioButton* optTotalsOnly = nullptr;
    QPushButton* cmdLineFont[3] = {};
    QLabel* lblLineFont[3] = {};
    QPushButton* cmdOkay = nullptr;
    QPushButton* cmdCancel = nullptr;

    enum Tab { ReportTab, SortingTab, PortfolioTab };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fieldGroupChosen(int index);
    void fitSortFields(const catalog::FieldMap& map);
    void sortFieldChosen(int level, int index);
    void EnableSortLevel(int level, bool enable);
    void pickLineFont(int line);
    void paintLine(int line);
    void accept() override;

    const Session& m_session;
    QString m_title;
    bool m_isNew = false;
    ReportGroupKind m_group = ReportGroupKind::Internal;
    std::optional<ReportKind> m_keptType;  ///< a stored type the list does not hold
    bool m_typeChosen = false;
    std::vector<std::shared_ptr<const catalog::FieldMap>> m_sortMaps;
    std::array<catalog::SortDescriptor, 3> m_sortLevels;
    std::array<LineFont, 3> m_lines;
    int m_widestSortField = 0;  ///< pixels of the longest field a sort level offers
    bool m_firstActivation = true;
    bool m_cancel = true;
};

/// The report properties of a definition (the designer's Properties
/// command, a new report and the first save): fills the dialog from the
/// definition and the field maps its type offers, and on OK writes every
/// property back. `run` shows the dialog (tests answer it). True when
/// accepted; a cancelled dialog leaves the definition as it was.
bool EditReportProperties(ReportDef& definition, bool isNew, DBase& db, const Session& session,
                          const std::vector<std::shared_ptr<const catalog::FieldMap>>& sortMaps, QWidget* parent,
                          const std::function<void(frmReportProps&)>& run = {});

} // namespace tavrell::reports
