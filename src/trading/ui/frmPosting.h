#pragma once

#include "foundation/CodeLists.h"
#include "shell/ChangeCheck.h"
#include "trading/CashOfTrade.h"
#include "trading/PostingEntry.h"
#include "trading/Transaction.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class ChoiceCache;
class DBase;
class RecSet;
}
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::controls {
class LUText;
class vText;
}

namespace tavrell {
class TypedEntries;
}

namespace tavrell::trading {

inline constexpr int PostingHelpContext = 216;

/// The posting dialog: where the user enters one transaction of an
/// investment account. Three modes: a new trade ("Post Trade", written into
/// the row the caller began on its cursor over `trans`), the edit of a
/// stored trade ("Edit Transaction", the cursor on that row) and a what-if
/// trade ("Post What-If"), which is handed back in `trTrans` and never
/// written.
///
/// The fields follow the product's security type and the transaction type
/// (PostingEntry.h has the rules); one of quantity, price and net value is
/// solved from the other two. "&Post" saves and stays open for the next
/// trade; "&P&ost && Close" saves and closes. Saving checks the entries,
/// the user's rights to post to the account, and stores through the posting
/// engine (a bond's accrued interest in the same transaction) or, for an
/// edit, through EditTheTradeChecked. Refusals are shown and keep the dialog
/// open with its entries.
///
/// After the show call returns the caller reads `bCanceled` (false once a
/// trade went to the engine or a what-if was accepted) and `trTrans`.
/// The controls are public for the tests, by the names the dialog carries.
class frmPosting : public QDialog {
    Q_OBJECT
public:
    enum Mode { Edit = 0, New = 1, WhatIf = 2 };

    /// `choices` gives the product types (the session's in the program) and must outlive the dialog.
    frmPosting(DBase& db, const shell::RecordAccess& access, const ChoiceCache& choices, QWidget* parent = nullptr);
    ~frmPosting() override;

    /// Opens on the current row of `rs`: nNew 1 a new trade on a row begun
    /// with its account, 0 the edit of the stored row (put in edit). Shows
    /// the dialog modally; any other nNew shows nothing.
    void ShowForm(RecSet& rs, int nNew);
    /// With nNew 2 opens a what-if trade on a copy of `trade` (its account,
    /// or the accounts given to SetAccountIds); with any other nNew nothing is shown.
    void ShowFormTwo(const Transaction& trade, int nNew);
    /// The accounts a what-if trade may choose from; call before ShowFormTwo.
    void SetAccountIds(const QStringList& numbers, const QList<qint32>& ids);
    /// Solves the chosen amount from the two others. False, after saying so,
    /// when the solved figure would be larger than the office can hold.
    bool CalcAmount();

    /// ShowForm and ShowFormTwo without the modal loop: false when nothing
    /// would be shown. The tests drive the dialog after these.
    bool load(RecSet& rs, int nNew);
    bool loadWhatIf(const Transaction& trade, int nNew);

    /// The accounts of the what-if list and of every save.
    const QList<qint32>& accountIds() const { return m_acctIds; }
    Mode mode() const { return m_mode; }

    bool bCanceled = true;
    /// Set when an edit's save found the trade changed or deleted by another
    /// user and stored nothing: the list it came from is out of date.
    bool bChangedElsewhere = false;
    Transaction trTrans;
    /// In the what-if mode, takes the trade as built before the dialog
    /// accepts it; false, after saying why, keeps the dialog open with its
    /// entries. Null: every what-if that passes the dialog's own checks is accepted.
    std::function<bool(Transaction& trade)> whatIfAccepted;

    QLabel* lblAccount;
    controls::LUText* txtAccount;
    QComboBox* cmbAccount;
    QComboBox* cmbTransaction;
    QLabel* lblProduct;
    controls::LUText* txtProduct;
    controls::vText* txtDate;
    QGroupBox* frameAmount;
    QRadioButton* optQuantity;
    QRadioButton* optPrice;
    QRadioButton* optNetValue;
    controls::vText* txtQuantity;
    controls::vText* txtPrice;
    controls::vText* txtNetValue;
    controls::vText* txtCommission;
    controls::vText* txtFees;
    controls::vText* txtSECFees;
    QLabel* lblCarryPrice;
    controls::vText* txtCarryPrice;
    QLabel* lblCarryDate;
    controls::vText* txtCarryDate;
    QGroupBox* frameLots;
    QRadioButton* rbtnFifo;
    QRadioButton* rbtnLifo;
    QRadioButton* rbtnSelect;
    QTreeWidget* ListView1;
    QLabel* lblMortgageFactor;
    controls::vText* txtMortgageFactor;
    QLabel* lblAccInterest;
    controls::vText* txtAccInterest;
    QLabel* lblYTM;
    controls::vText* txtYTM;
    QLabel* lblYTC;
    controls::vText* txtYTC;
    QPushButton* cmdPost;
    QPushButton* cmdPostandClose;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillFromTrade();
    void selectType(TransType type);
    TransType chosenType() const;
    void typeChosen();
    void productChanged();
    void readProductType(qint32 productId);
    void SetSecurityFields();
    void SetTransTypeFields();
    void applyLayout();
    PostingLayout layout() const;
    void ListOpenLots();
    void fallBackToFifo();
    void lotChoiceClicked();
    void lotDoubleClicked(QTreeWidgetItem* item);
    void amountOptionChosen();
    void boxLeft(controls::vText* box);
    /// The boxes as exact values; `typed` keeps the first box that does not
    /// read as a value of its kind.
    PostingEntries entries(TypedEntries& typed) const;
    PostingEntries entries() const;
    /// Tells that a figure worked out from the entries is too large to hold.
    void sayTooLarge(AmountSolve solved);
    controls::vText* boxOf(const QString& caption) const;
    void showEntries(const PostingEntries& e);
    void postAndClose();
    void postAndStay();
    void closeWithoutSaving();
    /// Checks, builds and saves; true when nothing was saved and the dialog stays.
    bool ValidateAndPost();
    void ShowPostingResult(PostingResult result);
    void focusField(PostingField field);
    void rememberAccount(qint32 id);

    DBase& m_db;
    const shell::RecordAccess& m_access;
    const ChoiceCache& m_choices;
    CashDebtIds m_ids;
    RecSet* m_rs = nullptr;
    Mode m_mode = New;
    bool m_calculating = false;
    bool m_loading = false;
    bool m_dateTyped = false; ///< the trade date was typed since its lots were listed
    Transaction m_stored;
    shell::RecordSnapshot m_snapshot;
    int m_productTypeCode = 0;
    SecurityType m_productType = SecurityType::None;
    QStringList m_acctNumbers;
    QList<qint32> m_acctIds;
};

/// The Tools command "Post": a new trade of account `accountId` (0: none
/// chosen yet) on a cursor of its own. True when a trade went to the
/// posting engine; the change of accounts is stamped then.
bool PostNewTransaction(DBase& db, const shell::RecordAccess& access, qint32 accountId, QWidget* parent = nullptr,
                        const ChoiceCache& choices = sessionChoices());

} // namespace tavrell::trading
