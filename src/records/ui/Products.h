#pragma once

#include "records/ProductStore.h"
#include "records/ui/ShownNumbers.h"
#include "recordview/RecordSession.h"
#include "recordview/StampWatcher.h"
#include "recordview/ui/RecordCommands.h"
#include "foundation/ui/CodeListBox.h"
#include "recordview/ui/RecordTabs.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/RecordViewServices.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavrell::controls {
class UDF;
class genGrid;
class vText;
}
namespace tavrell::recordview {
struct CodeColumn;
}
namespace tavrell::records {

/// What the product view works with, so that tests can hand it their own.
struct ProductsServices : shell::RecordViewServices {
    /// Lets the user pick a product: 1 chosen (`id` set), 0 New, -1 cancelled.
    shell::RecordPicker pickProduct;
    /// The captions of the two rating boxes as the office's set-up names them
    /// now, read when the view is made and when the set-up changed; "Rating 1"
    /// and "Rating 2" without it.
    std::function<QStringList()> ratingTitles;
    /// The program's side of the shared record commands (lists, scripts,
    /// reports); the view adds its own.
    recordview::RecordCommandHooks commands;
};

/// The tabs of the products view, in the order they stand; the number is the
/// one a script's "Change Folder" step stores (0 "Product", 1 "Type
/// Specific", 2 "Target Fields", 3 "Price History", 4 "Split History").
enum class ProductTab : int {
    Product = 0,       ///< the product's general fields
    TypeSpecific = 1,  ///< the fields of its type; hidden for a type without any
    UserFields = 2,    ///< the product's row of `produdf`
    PriceHistory = 3,  ///< rows of the price history
    SplitHistory = 4,  ///< rows of the split history
};

/// The product view: one product of `products` at a time, a header of its
/// identifying fields and codes, and five tabs: the general data, the fields
/// of its security class, its user fields, its price history and its split
/// history (the last three made when first shown). Every edit goes into the
/// fields and the changed flag; only `tbSave` writes, through `SaveProduct`
/// with the change check. A split added, edited or deleted in its tab is
/// stored with the product's split flag and lots at once.
class Products : public QWidget, public recordview::CommandedRecordView, private recordview::RecordForm {
    Q_OBJECT
public:
    explicit Products(ProductsServices services, QWidget* parent = nullptr);
    ~Products() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void tbActivate() override;

    // RecordView
    void Resetlists() override;
    /// Captions the two rating boxes as the set-up names them now.
    void showRatingTitles();
    void tbProperties() override;

    /// Switches what needs a saved product: its last three tabs and the commands on it.
    void EnableHasProduct(bool bEnable);
    /// The tab shown; the product's general tab when none is.
    ProductTab currentTab() const;
    /// Shows tab `tab`, as the user choosing it (when it is not hidden).
    void showTab(ProductTab tab);
    /// The page of tab `tab` in `tabProducts`.
    QWidget* tabPage(ProductTab tab) const;
    /// Locks the fields the user's rights do not let change.
    void HandleAccess();
    /// Closes the product's cursor as the view goes.
    void EndMe();

    /// Loads product `lID` (0: asks with the Find dialog).
    shell::FindOutcome FindProduct(int lID, bool bInLoad, bool bShowNew, bool bForceNew);
    /// Clears the view for a new product, unless refused (no right, or the changes were not settled).
    recordview::NewOutcome newProduct() { return m_session.newRecord(); }
    /// Saves when changed, asking first with `bAsk`; false keeps the user on the product.
    bool SaveProduct(bool bAsk) { return m_session.saveCommand(bAsk); }
    /// Shows the frames of the type's security class.
    void SwitchProdType(int nType);
    /// Shows product `id` in the tabs (every tab is read again when next
    /// shown, the shown one at once); with `tabClick` the shown grid is read
    /// again and the user fields look at their change stamp.
    void LoadExtras(int id, bool tabClick);

    int ProductID = 0;
    const ProductFields& fields() const { return m_product.fields; }
    QString caption() const { return m_caption; }

    // Controls, for the tests.
    QLineEdit* txtSymbol = nullptr;
    QLineEdit* txtUpdSymbol = nullptr;
    QLineEdit* txtCusip = nullptr;
    controls::vText* txtExpDate = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLineEdit* txtTitle2 = nullptr;
    QLineEdit* txtTitle3 = nullptr;
    CodeListBox* cmbType = nullptr;
    QComboBox* cmbAssetClass = nullptr;
    CodeListBox* cmbInvObj = nullptr;
    CodeListBox* cmbIndCode = nullptr;
    QTabWidget* tabProducts = nullptr;
    QComboBox* cmbFrequency = nullptr;
    controls::vText* txtAmount = nullptr;
    QLineEdit* txtYield = nullptr;
    controls::vText* txtPayOn = nullptr;
    controls::vText* txtCurrentDividend = nullptr;
    controls::vText* txtUnitPrice = nullptr;
    controls::vText* txtFactor = nullptr;
    QLineEdit* txtNembra = nullptr;
    controls::vText* txtAsOf = nullptr;
    QCheckBox* chkAutomatic = nullptr;
    std::array<CodeListBox*, 2> cmbRating{};
    std::array<QLabel*, 2> lblRate{};
    std::array<controls::vText*, 2> txtRatingDate{};
    QPlainTextEdit* txtNotes = nullptr;
    QGroupBox* frameStock = nullptr;
    QGroupBox* frameBond = nullptr;
    QGroupBox* frameTax = nullptr;
    QGroupBox* frameOptions = nullptr;
    QGroupBox* frameFund = nullptr;
    QGroupBox* frameMortgage = nullptr;
    controls::vText *txtStockBeta = nullptr, *txtStockExDate = nullptr, *txtStockMarketCap = nullptr,
                    *txtStockPE = nullptr;
    controls::vText *txtBondIssuePrice = nullptr, *txtBondRedValue = nullptr, *txtBondIssueDate = nullptr,
                    *txtBondCallPrice = nullptr, *txtBondCallDate = nullptr, *txtBondParCallDate = nullptr;
    QCheckBox* chkBondPreRefunded = nullptr;
    QCheckBox *chkTEFederal = nullptr, *chkTEState = nullptr, *chkTELocal = nullptr;
    QLineEdit *txtTEStateName = nullptr, *txtTELocalName = nullptr;
    controls::vText* txtOptStrikePrice = nullptr;
    QRadioButton *optCall = nullptr, *optPut = nullptr;
    QLineEdit* txtOptStockName = nullptr;
    controls::vText *txtOptStockPrice = nullptr, *txtOptShares = nullptr;
    controls::vText *txtMTEquity = nullptr, *txtMTFixed = nullptr, *txtMTCash = nullptr, *txtMTDirect = nullptr,
                    *txtMTOther = nullptr;
    controls::vText *txtMBIssueDate = nullptr, *txtMBAveLife = nullptr, *txtMBProjMaturity = nullptr;
    QLineEdit *txtMBPoolNumber = nullptr, *txtMBPSAType = nullptr, *txtMBCollateral = nullptr;
    QPushButton *cmdAdd = nullptr, *cmdEdit = nullptr, *cmdDelete = nullptr;
    controls::UDF* UDF1 = nullptr;
    controls::genGrid* PriceHistory1 = nullptr;
    controls::genGrid* SplitHistory1 = nullptr;

signals:
    void captionChanged(const QString& caption);

private:
    void buildHeader(class QVBoxLayout* layout);
    void buildGeneralTab();
    void buildTypeTab();
    void fillCodeLists();
    /// The five code-list boxes.
    std::array<CodeListBox*, 5> codeListBoxes() const;
    /// The code-list boxes with the columns and loaded fields they show.
    QList<recordview::CodeColumn> codeColumns();
    /// `everyFrame`: the type frames the type does not show are filled too (a new product).
    void showFields(const ProductFields& f, bool everyFrame = false);
    ProductFields collectFields() const;
    void markChanged();
    /// "Edit Choices..." of a code-list box: the editor, then every box refilled.
    void editCodeList(const QString& caption, const QString& tag);
    void recompute();
    void setCaption(const QString& text);
    void tabChosen(ProductTab tab);
    /// The content of tab `tab`, made when first shown; null for the header's tabs.
    std::unique_ptr<recordview::TabPage> tabContent(ProductTab tab);
    void splitHistoryChanged();
    /// The product view's menu, toolbar, list type, report group and steps.
    recordview::RecordCommandLayout productCommandLayout() const;
    recordview::StepOutcome runStep(const shell::AutoStep& step);
    QString productCaption() const;

    // RecordForm
    bool loadRecord(int id) override;
    bool mayStartNew() override;
    void startNew() override;
    /// A symbol, every price and amount one the row can hold, and the
    /// rights for every field changed.
    bool checkFields() override;
    /// Shows why a price or amount typed cannot be stored; false when all fit.
    bool refuseNumberTooLarge();
    recordview::FormSave saveRecord() override;
    int savedId() const override { return m_product.id; }
    void recordWritten(bool firstSave) override;
    bool mayDelete() override;
    recordview::DeleteQuestion deleteQuestion() const override;
    recordview::DeleteOutcome removeRecord() override;
    QString recordName() const override { return m_product.fields.symbol; }
    QString recordTitle() const override;
    void showCaption() override;

    ProductsServices m_services;
    LoadedProduct m_product;
    /// The fields as the boxes showed them after the last load or save.
    ProductFields m_shownFields;
    /// The number boxes' stored values: a box left as shown saves its column unrounded.
    ShownNumbers m_numbers;
    recordview::RecordSession m_session;
    recordview::StampWatcher m_setupStamp;
    std::unique_ptr<recordview::TypedRecordTabs<ProductTab>> m_pages;
    QString m_caption;
};

} // namespace tavrell::records
