#include "shell/ui/frmQuickEntry.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "controls/RecordLookups.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/AutoCapitalize.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/RecordAccess.h"
#include "shell/SessionDefaults.h"
#include "shell/TextParsing.h"
#include "shell/ui/frmFindFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::shell {

frmQuickEntry::frmQuickEntry(const FindContext& context, const SessionDefaults& defaults, QWidget* parent)
    : QDialog(parent), m_ctx(context), m_defaults(defaults)
{
    // In the middle of the screen, not over the dialog it was asked from.
    CentreOnScreenWhenShown(this);
    m_contactFrame = new QWidget(this);
    txtName = new QLineEdit(m_contactFrame);
    txtCompany = new QLineEdit(m_contactFrame);
    cmbPersonTypes = new QComboBox(m_contactFrame);
    auto* contact = new QFormLayout(m_contactFrame);
    contact->addRow(QStringLiteral("Name"), txtName);
    contact->addRow(QStringLiteral("Company"), txtCompany);
    contact->addRow(QStringLiteral("Type"), cmbPersonTypes);

    m_productFrame = new QWidget(this);
    txtSymbol = new QLineEdit(m_productFrame);
    cmbProductTypes = new QComboBox(m_productFrame);
    cmbAssetClass = new QComboBox(m_productFrame);
    auto* product = new QFormLayout(m_productFrame);
    product->addRow(QStringLiteral("Symbol"), txtSymbol);
    product->addRow(QStringLiteral("Type"), cmbProductTypes);
    product->addRow(QStringLiteral("Asset Class"), cmbAssetClass);

    // The captions with their access keys, Alt+O and Alt+C (the box's
    // standard buttons carry none).
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_contactFrame);
    layout->addWidget(m_productFrame);
    layout->addWidget(buttons);

    connect(txtName, &QLineEdit::textChanged, this, [this] { AutoCapitalize(*txtName); });
    connect(txtCompany, &QLineEdit::textChanged, this, [this] { AutoCapitalize(*txtCompany); });
    connect(txtSymbol, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != text.toUpper()) {
            txtSymbol->setText(text.toUpper());
            txtSymbol->setCursorPosition(int(txtSymbol->text().size()));
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &frmQuickEntry::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void frmQuickEntry::load()
{
    m_contactFrame->setVisible(nType == RecordKind::Contact);
    m_productFrame->setVisible(nType == RecordKind::Product);
    if (nType == RecordKind::Contact) {
        setWindowTitle(QStringLiteral("Quick Contact Entry"));
        txtName->setText(sDefault);
        LoadChoices(m_ctx.choices, QStringLiteral("persontypes"), false, true, true, cmbPersonTypes, false);
        const int match = cmbPersonTypes->findText(m_defaults.PersonType, Qt::MatchExactly);
        cmbPersonTypes->setCurrentIndex(std::max(0, match));
    } else if (nType == RecordKind::Product) {
        setWindowTitle(QStringLiteral("Quick Product Entry"));
        txtSymbol->setText(sDefault);
        LoadChoices(m_ctx.choices, QStringLiteral("prodtypes"), false, true, true, cmbProductTypes, false);
        cmbProductTypes->setCurrentIndex(0);
        cmbAssetClass->clear();
        cmbAssetClass->addItems(Vocabulary::assetClassNames());
        cmbAssetClass->setCurrentIndex(0);
    }
}

QString frmQuickEntry::typedName() const
{
    // Without the blanks around it, as the symbol: the lookups find a contact
    // by its name, and "Pat Doe" typed there never found "Pat Doe " (a lookup
    // passes on what was typed in it, blanks and all), so the contact was
    // offered for adding again and again.
    return txtName->text().trimmed();
}

int frmQuickEntry::addContact()
{
    NameRec name;
    ParsePersonName(typedName(), name);
    DBase::Transaction tx(m_ctx.db);
    auto rs = m_ctx.db.OpenRecordset(QStringLiteral("SELECT * FROM clients WHERE id = -1"));
    rs->AddNew();
    rs->setCols(QStringLiteral("Name"), typedName());
    rs->setCols(QStringLiteral("Salute"), name.Salute);
    rs->setCols(QStringLiteral("FirstNme"), name.FirstNme);
    rs->setCols(QStringLiteral("Middle"), name.Middle);
    rs->setCols(QStringLiteral("Surname"), name.Surname);
    rs->setCols(QStringLiteral("Suffix"), name.Suffix);
    rs->setCols(QStringLiteral("Dear"), name.dear);
    rs->setCols(QStringLiteral("PersType"), cmbPersonTypes->currentIndex() >= 0 ? cmbPersonTypes->currentText() : QString());
    rs->setCols(QStringLiteral("Field1"), txtCompany->text());
    rs->setCols(QStringLiteral("Addr_Use"), m_defaults.AddressToUse);
    rs->setCols(QStringLiteral("Phone1"), m_defaults.PhoneLabel1);
    rs->setCols(QStringLiteral("Phone2"), m_defaults.PhoneLabel2);
    rs->setCols(QStringLiteral("Phone3"), m_defaults.PhoneLabel3);
    rs->setCols(QStringLiteral("Phone4"), m_defaults.PhoneLabel4);
    rs->setCols(QStringLiteral("userid"), m_ctx.access.userId());
    rs->Update();
    const int newId = int(rs->newKey());
    rs->CloseRS();
    AddRowWithID(m_ctx.db, newId, QStringLiteral("clntudf"));
    AddRowWithID(m_ctx.db, newId, QStringLiteral("clntudf2"));
    tx.commit();
    return newId;
}

QString frmQuickEntry::typedSymbol() const
{
    // Stored without the blanks around it, as the product view stores it:
    // the symbol is how the other products and the lookups find it.
    return txtSymbol->text().trimmed().toUpper();
}

int frmQuickEntry::addProduct()
{
    DBase::Transaction tx(m_ctx.db);
    auto rs = m_ctx.db.OpenRecordset(QStringLiteral("SELECT * FROM products WHERE id = -1"));
    rs->AddNew();
    rs->setCols(QStringLiteral("symbol"), typedSymbol());
    rs->setCols(QStringLiteral("prod_cat_asset"), std::max(0, cmbAssetClass->currentIndex()));
    rs->setCols(QStringLiteral("prod_cat_sectype"), comboItemData(cmbProductTypes));
    // Every lot is valued at factor times quantity times price. Left empty,
    // the factor showed as 0 in the product view, which stored that 0 with
    // the first price typed there: the product was then worth nothing. A new
    // product of the product view starts at 1 too.
    rs->setCols(QStringLiteral("factor"), 1.0);
    rs->setCols(QStringLiteral("UserID"), m_ctx.access.userId());
    rs->Update();
    const int newId = int(rs->newKey());
    rs->CloseRS();
    AddRowWithID(m_ctx.db, newId, QStringLiteral("produdf"));
    tx.commit();
    return newId;
}

void frmQuickEntry::ok()
{
    // A name or symbol of blanks alone names nothing: the views refuse it
    // too, and a product found by its symbol could never be told apart.
    if (nType == RecordKind::Contact && typedName().isEmpty()) {
        AppMsgBox(QStringLiteral("You must enter a name."), vbOKOnly);
        return;
    }
    if (nType == RecordKind::Contact) {
        // The name's parts have columns of their own, shorter than the name:
        // a part too long is refused in words, not by the write naming its column.
        NameRec name;
        ParsePersonName(typedName(), name);
        if (const std::optional<NamePartTooLong> tooLong = namePartTooLong(name)) {
            AppMsgBox(namePartTooLongText(*tooLong), vbOKOnly | vbExclamation);
            txtName->setFocus();
            return;
        }
        // Said in words too, as the name's parts are: the write refused it
        // naming the column.
        if (const std::optional<NamePartTooLong> tooLong = columnTextTooLong(
                QStringLiteral("clients"), QStringLiteral("Field1"), QStringLiteral("company"), txtCompany->text())) {
            AppMsgBox(namePartTooLongText(*tooLong), vbOKOnly | vbExclamation);
            txtCompany->setFocus();
            return;
        }
    }
    if (nType == RecordKind::Product && typedSymbol().isEmpty()) {
        AppMsgBox(QStringLiteral("You must enter a symbol."), vbOKOnly);
        return;
    }
    if (nType == RecordKind::Product) {
        if (const std::optional<NamePartTooLong> tooLong = columnTextTooLong(
                QStringLiteral("products"), QStringLiteral("symbol"), QStringLiteral("symbol"), typedSymbol())) {
            AppMsgBox(namePartTooLongText(*tooLong), vbOKOnly | vbExclamation);
            txtSymbol->setFocus();
            return;
        }
        try {
            if (controls::ProductWithSymbol(m_ctx.db, typedSymbol()) != 0) {
                AppMsgBox(controls::symbolInUseMessage(typedSymbol()), vbOKOnly);
                return;
            }
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
            return;
        }
    }
    if (nType == RecordKind::Contact || nType == RecordKind::Product) {
        HourglassOn();
        try {
            id = nType == RecordKind::Contact ? addContact() : addProduct();
            sName = nType == RecordKind::Contact ? typedName() : typedSymbol();
        } catch (const DbError& e) {
            HourglassOff();
            id = 0;
            AppMsgBox(e.text(), vbOKOnly);
            return;
        }
        HourglassOff();
    }
    accept();
}

int QuickEntry(const FindContext& context, RecordKind kind, const QString& sDefault, QString& sName, QWidget* owner)
{
    frmQuickEntry form(context, sessionDefaults(), owner);
    form.nType = kind;
    form.sDefault = sDefault;
    form.load();
    form.exec();
    sName = form.sName;
    return form.id;
}

} // namespace tavrell::shell
