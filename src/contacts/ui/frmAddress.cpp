/*
 * Runs a dialog that edits three addresses on three tabs and can complete a place from what is
 * typed. The caller loads the boxes before showing; the first show event ends loading, and from
 * then on text changes count as the user's. Every box reports through textChanged, which also
 * fires when code sets the text, so loading, Fill and typing take the same path. The default
 * button moves between OK and Fill as the zip changes, which decides what Enter does.
 */
#include "contacts/ui/frmAddress.h"

#include "contacts/ContactStore.h"
#include "contacts/ZipCodes.h"
#include "contacts/ui/frmZipCodeSelect.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "controls/ui/ShownText.h"
#include "foundation/ui/AutoCapitalize.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tavrell::contacts {

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// Keys for AddressLineWidth, which gives the length limit of each box; the labels have their own
// captions.
const QString AddressLine = QStringLiteral("Address");
const QString AptLine = QStringLiteral("Apt");
const QString CityLine = QStringLiteral("City");
const QString StateLine = QStringLiteral("State");
const QString ZipLine = QStringLiteral("Zip");
const QString CountryLine = QStringLiteral("Country");

} // namespace

frmAddress::frmAddress(DBase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Address"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    SSTab1 = new QTabWidget(this);
    // The captions, the tabs array and the AddressKind values share one index, so their order must
    // agree.
    const QStringList tabCaptions{QStringLiteral("&Home"), QStringLiteral("Office"), QStringLiteral("Other")};
    for (int i = 0; i < AddressKindCount; ++i) {
        auto* page = new QWidget(SSTab1);
        Tab& t = tabs[size_t(i)];
        t.txtAddress = new QLineEdit(page);
        t.txtApt = new QLineEdit(page);
        t.txtCity = new QLineEdit(page);
        t.txtState = new QLineEdit(page);
        t.txtZip = new QLineEdit(page);
        t.txtCountry = new QLineEdit(page);
        t.txtZip->setMaximumWidth(120);
        const std::pair<QLineEdit*, const QString*> lines[] = {{t.txtAddress, &AddressLine}, {t.txtApt, &AptLine},
                                                               {t.txtCity, &CityLine},       {t.txtState, &StateLine},
                                                               {t.txtZip, &ZipLine},         {t.txtCountry, &CountryLine}};
        for (const auto& [box, line] : lines) {
            // A width of 0 or less sets no limit; passing 0 on would leave a box that accepts no
            // text.
            if (const int width = AddressLineWidth(*line); width > 0)
                box->setMaxLength(width);
        }
        auto* grid = new QGridLayout(page);
        const QList<QPair<QString, QLineEdit*>> rows{
            {QStringLiteral("Address&1:"), t.txtAddress}, {QStringLiteral("Address&2:"), t.txtApt},
            {QStringLiteral("&City:"), t.txtCity},        {QStringLiteral("&State/Province:"), t.txtState},
            {QStringLiteral("&Zip/Postal Code:"), t.txtZip}, {QStringLiteral("Cou&ntry:"), t.txtCountry}};
        for (int r = 0; r < rows.size(); ++r) {
            auto* label = new QLabel(rows[r].first, page);
            label->setBuddy(rows[r].second);
            grid->addWidget(label, r, 0);
            grid->addWidget(rows[r].second, r, 1, Qt::AlignLeft);
            if (rows[r].second != t.txtZip)
                rows[r].second->setMinimumWidth(280);
            QLineEdit* box = rows[r].second;
            // The zip box goes to zipChanged instead of being capitalized. The flag and the tab
            // index are captured by value because the loop variables are gone when the signal
            // fires.
            connect(box, &QLineEdit::textChanged, this, [this, box, zip = box == t.txtZip, i] {
                if (zip)
                    zipChanged(i);
                else
                    AutoCapitalize(*box);
                fieldChanged();
            });
        }
        grid->setRowStretch(rows.size(), 1);
        SSTab1->addTab(page, tabCaptions[i]);
    }

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdFill = new QPushButton(QStringLiteral("&Fill"), this);
    cmdFill->setToolTip(QStringLiteral("Fill City, State, Zip and Country based on what is already entered."));
    // With autoDefault on, a button that gets the focus would become the default and upset the
    // switching between OK and Fill.
    for (QPushButton* b : {cmdOK, cmdCancel, cmdFill})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdFill);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SSTab1, &QTabWidget::currentChanged, this, &frmAddress::tabChosen);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddress::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddress::reject);
    connect(cmdFill, &QPushButton::clicked, this, &frmAddress::fill);
}

// Meant to run before the first showing: afterwards, a box whose text changes here sets
// bAddressChanged as if the user had typed. A zip loaded here also makes Fill the default, which
// showEvent undoes.
void frmAddress::setAddress(AddressKind kind, const ContactAddress& address)
{
    const Tab& t = tabs[size_t(kind)];
    // A line stored longer than its column keeps (an older office) is shown whole.
    controls::showText(t.txtAddress, address.Address, AddressLineWidth(AddressLine));
    controls::showText(t.txtApt, address.Apt, AddressLineWidth(AptLine));
    controls::showText(t.txtCity, address.City, AddressLineWidth(CityLine));
    controls::showText(t.txtState, address.State, AddressLineWidth(StateLine));
    controls::showText(t.txtZip, address.Zip, AddressLineWidth(ZipLine));
    controls::showText(t.txtCountry, address.Country, AddressLineWidth(CountryLine));
}

ContactAddress frmAddress::address(AddressKind kind) const
{
    const Tab& t = tabs[size_t(kind)];
    // Filled by position, so this order must follow the members of ContactAddress.
    return {t.txtAddress->text(), t.txtApt->text(), t.txtCity->text(),
            t.txtState->text(),   t.txtZip->text(), t.txtCountry->text()};
}

// Read-only boxes can still be read and copied from. The disabled Fill button also serves as the
// lock flag that fill and zipChanged test.
void frmAddress::setLocked(bool locked)
{
    for (const Tab& t : tabs)
        for (QLineEdit* box : {t.txtAddress, t.txtApt, t.txtCity, t.txtState, t.txtZip, t.txtCountry})
            box->setReadOnly(locked);
    cmdFill->setEnabled(!locked);
}

void frmAddress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HourglassOff();
    // What the caller put in before showing is no change of the user's.
    m_loading = false;
    cmdOK->setDefault(true);
    cmdFill->setDefault(false);
    // The clamp keeps a tab number set by the caller in range: 7 opens the last tab, -1 the first.
    SSTab1->setCurrentIndex(std::clamp(nActiveTab, 0, AddressKindCount - 1));
    // Deferred until the event loop runs again, when the showing is over. It is needed because
    // tabChosen does not run when the wanted tab is already current.
    QTimer::singleShot(0, this, &frmAddress::focusFirstLine);
}

void frmAddress::focusFirstLine()
{
    tabs[size_t(SSTab1->currentIndex())].txtAddress->setFocus();
}

void frmAddress::tabChosen(int index)
{
    // Qt reports -1 when there is no current tab, which would be no valid index into tabs.
    if (index < 0)
        return;
    nActiveTab = index;
    if (!m_loading)
        focusFirstLine();
}

void frmAddress::fieldChanged()
{
    if (!m_loading)
        bAddressChanged = true;
}

// Only moves the default button. A first digit in the zip makes Enter press Fill, and clearing the
// box gives Enter back to OK. While the dialog is locked, Fill is disabled and the default stays
// where it is.
void frmAddress::zipChanged(int tab)
{
    if (!tabs[size_t(tab)].txtZip->text().isEmpty()) {
        if (cmdFill->isEnabled()) {
            // Enter now fills the place in from the zip.
            cmdFill->setDefault(true);
            cmdOK->setDefault(false);
        }
    } else {
        cmdOK->setDefault(true);
        cmdFill->setDefault(false);
    }
}

// Searches for an exact match first and takes a single hit at once; otherwise the zip-code dialog
// works from a prefix search. Having no hit in either search leads to the offer to add the place.
// The boxes stay as they are on an error, a No or a cancel.
void frmAddress::fill()
{
    // Being public, this can be called without the button, so the lock is tested here too.
    if (!cmdFill->isEnabled())
        return;
    const Tab& t = tabs[size_t(SSTab1->currentIndex())];
    const QString zip = t.txtZip->text();
    const QString city = t.txtCity->text();
    const QString state = t.txtState->text();
    const ZipCondition exact = BuildZipCondition(m_db.dialect(), zip, city, state, false);
    if (exact.isEmpty()) {
        AppMsgBox(QStringLiteral("Either the City, State/Province, or Zip/Postal Code need at the least, partial text "
                                 "entered so as to build a list."),
                  vbOKOnly);
        return;
    }
    QList<ZipRow> rows;
    try {
        HourglassOn();
        // Two rows are enough to tell a single match from several.
        rows = FindZipRows(m_db, exact, 2);
        HourglassOff();
    } catch (const DbError& e) {
        // The hourglass must go off on this path too, before the message waits for an answer.
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    if (rows.size() == 1) {
        // The zip stays as typed, also when the search was by city or state.
        takePlace(zip, rows.first().city, rows.first().state, rows.first().country);
        return;
    }
    const ZipCondition prefix = BuildZipCondition(m_db.dialect(), zip, city, state, true);
    frmZipCodeSelect dialog(m_db, this);
    const int listed = dialog.Init_ZipList(prefix);
    if (rows.isEmpty() && listed == 0) {
        QString question;
        // The kind tells which typed value the search used, so the question names that one only.
        switch (exact.kind) {
        case ZipMatchKind::Zip: question = quoted(zip) + QStringLiteral(" does not exist."); break;
        case ZipMatchKind::State: question = quoted(state) + QStringLiteral(" does not exist."); break;
        case ZipMatchKind::City: question = quoted(city) + QStringLiteral(" does not exist."); break;
        case ZipMatchKind::CityState:
            question = quoted(city) + QStringLiteral(" and ") + quoted(state) + QStringLiteral(" do not exist.");
            break;
        }
        question += exact.kind == ZipMatchKind::CityState ? QStringLiteral("\n\nDo you want to add them?")
                                                          : QStringLiteral("\n\nDo you want to add it?");
        const int answer = AppMsgBox(question, vbYesNo);
        dialog.InitForAdding(city, state, zip, t.txtCountry->text());
        if (answer != vbYes)
            return;
        dialog.exec();
    } else if (!rows.isEmpty() || listed >= 2) {
        // A lone prefix match without an exact one reaches neither exec: the dialog is not shown,
        // and its bCancel and place fields are read as Init_ZipList left them.
        dialog.exec();
    }
    if (dialog.bCancel)
        return;
    takePlace(dialog.szZipCode, dialog.szCity, dialog.szState, dialog.szCountry);
    focusFirstLine();
}

// Setting the texts fires textChanged, so a filled-in place counts as a change by the user.
void frmAddress::takePlace(const QString& zip, const QString& city, const QString& state, const QString& country)
{
    const Tab& t = tabs[size_t(SSTab1->currentIndex())];
    t.txtZip->setText(zip);
    t.txtCity->setText(city);
    t.txtState->setText(state);
    t.txtCountry->setText(country);
    // Must follow the setText calls, since a new zip makes Fill the default again through
    // zipChanged. After this, Enter confirms instead of repeating the search.
    cmdOK->setDefault(true);
    cmdFill->setDefault(false);
}

// Also reached from reject when the user chooses to save. It leaves bAddressChanged alone, so the
// caller can still tell an OK without edits.
void frmAddress::confirm()
{
    bCanceled = false;
    nActiveTab = SSTab1->currentIndex();
    accept();
}

// Runs for Cancel and Escape, and from QDialog::closeEvent for the close box. Yes to the question
// ends the dialog as OK would; No drops the change flag and cancels.
void frmAddress::reject()
{
    if (!m_closing && bAddressChanged
        && AppMsgBox(QStringLiteral("All Changes will be lost.\n\nSave the Changes?"), vbYesNo, QStringLiteral("Cancel"))
               == vbYes) {
        confirm();
        return;
    }
    // On the close box the flag keeps its value, so there bCanceled alone tells the caller to
    // discard the edits.
    if (!m_closing)
        bAddressChanged = false;
    bCanceled = true;
    QDialog::reject();
}

void frmAddress::closeEvent(QCloseEvent* event)
{
    // The close box asks nothing: the caller sees a cancel.
    m_closing = true;
    bCanceled = true;
    // QDialog::closeEvent calls the overridden reject on a visible dialog, and m_closing keeps
    // that call from asking. It is lowered afterwards so that Cancel asks again if the dialog is
    // shown once more.
    QDialog::closeEvent(event);
    m_closing = false;
}

} // namespace tavrell::contacts
