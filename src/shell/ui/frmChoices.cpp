/*
 * Maintains one code list, the rows of table choices that share a tag, or in select-only mode just
 * lets the user pick an entry from it. ShowForm compares the session's copy in m_cache with the
 * stored rows, rereads it when they differ, fills the list and runs the dialog modally. askEntry
 * collects a name and perhaps a second value; addEntry, editEntry and deleteEntry then check the
 * user's right and the refusals, write to the database and touch the list only afterwards. Each
 * list item carries its entry's code under Qt::UserRole, which ties it to its row. m_changed makes
 * reject reload the copy and announce the change on closing.
 */
#include "shell/ui/frmChoices.h"

#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/CodeListEdits.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "foundation/Session.h"
#include "foundation/RecSet.h"
#include "foundation/Twips.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace tavrell::shell {

namespace {

constexpr int PickerListWidth = 3750 / TwipsPerPixel;

// The name of an entry whose text ends in its category or code: the part
// before the first "(", as the entry dialog shows it.
QString nameOf(const QString& text, const CodeListEntryRule& rule)
{
    // Without a suffix rule a "(" belongs to the name itself and must stay.
    if (!rule.suffix)
        return text;
    // "Preferred (B)" has its "(" at position 10, so the ten characters before it are taken and
    // the trailing blank trimmed, leaving "Preferred".
    const qsizetype open = text.indexOf(u'(');
    return open < 0 ? text : text.left(open).trimmed();
}

// Whether the session's copy of a list holds the entries stored now.
bool cachedAsStored(DBase& db, const ChoiceList& cached)
{
    using Entry = std::tuple<int, QString, qint32>;
    // Both sides are gathered as (code, text, map) triples, so an entry added, deleted, renamed or
    // given another second value makes them differ. A DbError from the query is left to the
    // caller.
    QList<Entry> held;
    for (int i = 0; i < cached.count(); ++i)
        if (cached.codes.value(i) != 0)  // "Unspecified" has no row
            held.append({cached.codes.value(i), cached.texts.value(i), cached.maps.value(i)});
    QList<Entry> stored;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT tag, Descrpn, idx, Map FROM choices WHERE tag = ?"), {cached.tag});
    for (; !rs->eof(); rs->MoveNext())
        if (rs->Cols(QStringLiteral("tag")).toString() == cached.tag)  // the column ignores letter case
            stored.append({rs->Cols(QStringLiteral("idx")).toInt(), rs->Cols(QStringLiteral("Descrpn")).toString(),
                           rs->Cols(QStringLiteral("Map")).toInt()});
    // The query names no order and the cached copy may have its own, so both are sorted before
    // they are compared entry by entry.
    std::sort(held.begin(), held.end());
    std::sort(stored.begin(), stored.end());
    return held == stored;
}

} // namespace

frmChoices::frmChoices(DBase& db, ChoiceCache& cache, QWidget* parent) : QDialog(parent), m_db(db), m_cache(cache)
{
    setObjectName(QStringLiteral("frmChoices"));
    setHelpContext(this, CodeListsHelpContext);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lstCodes = new QListWidget(this);
    lstCodes->setObjectName(QStringLiteral("lstCodes"));
    cmdAdd = new QPushButton(QStringLiteral("&New"), this);
    cmdEdit = new QPushButton(QStringLiteral("&Edit"), this);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    // With auto-default off, Enter does not press whichever button has the focus. ShowForm makes
    // OK the default in select-only mode.
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdOK, cmdClose})
        b->setAutoDefault(false);
    cmdOK->hide();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstCodes, 1);
    layout->addLayout(buttons);
    resize(380, 300);

    connect(cmdAdd, &QPushButton::clicked, this, &frmChoices::newClicked);
    connect(cmdEdit, &QPushButton::clicked, this, &frmChoices::editClicked);
    connect(cmdDelete, &QPushButton::clicked, this, &frmChoices::deleteEntry);
    connect(cmdOK, &QPushButton::clicked, this, &frmChoices::confirm);
    // Escape and the title bar's close button reach reject as well, so its reload covers each of
    // these ways out.
    connect(cmdClose, &QPushButton::clicked, this, &frmChoices::reject);
    connect(lstCodes, &QListWidget::itemDoubleClicked, this, &frmChoices::doubleClicked);
    connect(lstCodes, &QListWidget::itemSelectionChanged, this, &frmChoices::enableButtons);
}

void frmChoices::fillList()
{
    // Fills from the session's copy, not from the database: after a write the copy has to be
    // reloaded first, or the old entries come back.
    LoadChoices(m_cache, m_category, false, true, false, lstCodes, false);
}

// Set DefaultIndex before the call when an entry should be preselected. After it, bOKd tells OK
// from Cancel; it also stays false when the list could not be read, in which case the dialog is
// never shown.
void frmChoices::ShowForm(const QString& caption, const QString& category, bool selectOnly)
{
    HourglassOn();
    m_selectOnly = selectOnly;
    bOKd = false;
    if (selectOnly) {
        cmdOK->show();
        cmdOK->setDefault(true);
        cmdClose->setText(QStringLiteral("Cancel"));
        for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete})
            b->hide();
        lstCodes->setMinimumWidth(PickerListWidth);
    }
    setWindowTitle(caption);
    m_category = category;
    try {
        // The list as stored now: another workstation may have added, renamed
        // or deleted entries since this session read it, and a type added
        // twice or a delete by a former name would follow from the old copy.
        // Read again, the program's boxes follow when the editor closes.
        if (!cachedAsStored(m_db, m_cache.LoadChoices(category))) {
            // The reload must come before fillList and GetMaxChoiceIdx below, which both work from
            // this copy.
            m_cache.LoadChoices(category, true);
            m_changed = true;
        }
        fillList();
        // The code proposed for the next new entry: one above the highest in use, so 8 after 7,
        // and 1 for an empty list.
        m_nextCode = m_cache.GetMaxChoiceIdx(category).value_or(0) + 1;
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    lstCodes->clearSelection();
    // Clearing the selection leaves the current item in place, so that is reset too; the editor
    // opens with nothing chosen and Edit and Delete disabled.
    lstCodes->setCurrentRow(-1);
    if (selectOnly && lstCodes->count() > 0) {
        // DefaultIndex is an entry's code, not a row number. A negative value skips the search,
        // and a code that is not in the list finds nothing; both leave the first row chosen.
        int row = 0;
        for (int r = 0; r < lstCodes->count() && DefaultIndex >= 0; ++r)
            if (lstCodes->item(r)->data(Qt::UserRole).toInt() == DefaultIndex)
                row = r;
        lstCodes->setCurrentRow(row);
    }
    enableButtons();
    HourglassOff();
    exec();
}

std::optional<int> frmChoices::selectedCode() const
{
    const QListWidgetItem* item = lstCodes->currentItem();
    // An item can be current without being selected, so both are asked before its code counts as
    // the user's choice.
    if (!item || !item->isSelected())
        return std::nullopt;
    return item->data(Qt::UserRole).toInt();
}

void frmChoices::enableButtons()
{
    const bool selected = lstCodes->currentItem() && lstCodes->currentItem()->isSelected();
    cmdEdit->setEnabled(selected);
    cmdDelete->setEnabled(selected);
}

// Shows the refusal itself, so callers just return false. It also refuses while no record access
// has been set up.
bool frmChoices::allowed()
{
    if (hasRecordAccess() && recordAccess().hasRight(Right::ModifySetupConfiguration))
        return true;
    ShowNoAccess(Right::ModifySetupConfiguration);
    return false;
}

// Runs the entry dialog and returns the text to store, suffix included, with the second value as a
// number; nullopt when the user cancels. Nothing is checked against other entries or written here.
std::optional<frmChoices::Entry> frmChoices::askEntry(const QString& title, const QString& name, int map)
{
    const CodeListEntryRule rule = codeListEntryRule(m_category);
    controls::frmSelect entry(this);
    entry.bListEntry = true;
    entry.setWindowTitle(title);
    entry.txtStartDate->setTexttype(0);
    // The name takes what the stored text keeps, the suffix's room left; a
    // name stored longer (an older office) opens whole.
    int suffixRoom = 0;
    if (rule.suffix) {
        qsizetype longest = rule.second == CodeListEntryRule::Second::Code ? 5 : 0;  // a code's digits
        for (const QString& choice : rule.choices)
            longest = std::max(longest, choice.size());
        // For a five-digit code this comes to 5 + 3 = 8 characters: with a text limit of 50, the
        // name may then take 42. A longer stored name raises the field's limit to its own length.
        suffixRoom = int(longest) + 3;  // " (" and ")"
    }
    entry.txtStartDate->setMaxLength(std::max(choiceTextLimit(m_category) - suffixRoom, int(name.size())));
    entry.txtStartDate->setText(name);
    entry.txtEndDate->hide();
    entry.Label1[0]->setText(QStringLiteral("Name:  "));
    switch (rule.second) {
    case CodeListEntryRule::Second::None:
        entry.Label1[1]->hide();
        break;
    case CodeListEntryRule::Second::Choice:
        entry.Label1[1]->setText(rule.label);
        entry.cmbType->addItems(rule.choices);
        // An entry stored without a choice (an older office) shows none and
        // keeps none unless one is picked: the first preselected, a new name
        // alone made a product type without a base type a common stock.
        entry.cmbType->setCurrentIndex(map >= 1 && map <= rule.choices.size() ? map - 1 : -1);
        entry.cmbType->show();
        break;
    case CodeListEntryRule::Second::Code:
        // frmSelect checks a field labelled "Code" for five digits.
        entry.Label1[1]->setText(QStringLiteral("Code"));
        entry.txtEndDate->setTexttype(0);
        entry.txtEndDate->setMaxLength(5);
        // Map 42 is shown as "00042"; 0 means no code and leaves the field blank.
        entry.txtEndDate->setText(map > 0 ? QStringLiteral("%1").arg(map, 5, 10, QLatin1Char('0')) : QString());
        entry.txtEndDate->show();
        break;
    }
    entry.exec();
    if (entry.bCanceled)
        return std::nullopt;
    // The map stays 0 for a list whose entries have no second value.
    Entry result{entry.txtStartDate->displayText().trimmed(), 0};
    QString added;
    if (rule.second == CodeListEntryRule::Second::Choice) {
        // Maps count choices from 1 and the box counts from 0, so map 2 was shown at index 1 and
        // comes back as 2. With no choice picked, index -1 comes back as 0.
        result.map = entry.cmbType->currentIndex() + 1;
        added = entry.cmbType->currentText();
    } else if (rule.second == CodeListEntryRule::Second::Code) {
        // The suffix takes the digits as typed, while the map takes their number: "00042" is kept
        // in the text but stored as map 42. A blank field gives 0 and no suffix.
        added = entry.txtEndDate->displayText().trimmed();
        result.map = added.toInt();
    }
    // "Growth" with choice "B" becomes "Growth (B)", the form nameOf takes apart when the entry is
    // edited again.
    if (rule.suffix && !added.isEmpty())
        result.text += QStringLiteral(" (") + added + u')';
    return result;
}

void frmChoices::newClicked()
{
    if (m_selectOnly)
        return;
    // A new entry starts at the first choice ("Common Stock", "A").
    const int firstChoice = codeListEntryRule(m_category).second == CodeListEntryRule::Second::Choice ? 1 : 0;
    // The window's title, the caption given to ShowForm, supplies the noun for the entry dialog's
    // title.
    if (const auto entry = askEntry(QStringLiteral("New ") + choiceSingular(windowTitle()), QString(), firstChoice))
        addEntry(entry->text, entry->map);
}

void frmChoices::editClicked()
{
    QListWidgetItem* item = lstCodes->currentItem();
    if (!item || m_selectOnly)
        return;
    const CodeListEntryRule rule = codeListEntryRule(m_category);
    int map = 0;
    if (rule.second != CodeListEntryRule::Second::None) {
        // The list's items hold only code and text, so the second value is looked up in the
        // session's copy, where codes and maps run in parallel. A code not found there counts as
        // 0.
        const ChoiceList& list = m_cache.LoadChoices(m_category);
        const qsizetype at = list.codes.indexOf(item->data(Qt::UserRole).toInt());
        map = at >= 0 ? list.maps.value(at) : 0;
    }
    if (const auto entry = askEntry(QStringLiteral("Edit ") + choiceSingular(windowTitle()),
                                    nameOf(item->text().trimmed(), rule), map))
        editEntry(entry->text, entry->map);
}

void frmChoices::doubleClicked()
{
    if (m_selectOnly)
        confirm();
    else
        editClicked();
}

void frmChoices::confirm()
{
    if (!m_selectOnly)
        return;
    bOKd = true;
    accept();
}

// Follows each successful write. The change is marked and announced for all lists, but only those
// whose rule asks for it are reread at once. A refill may replace the list's items, so callers
// must not use an item pointer after this call.
void frmChoices::written()
{
    m_changed = true;
    SetDataChanged(ChangeKind::Setup);
    const CodeListEntryRule rule = codeListEntryRule(m_category);
    if (!rule.reloadAfterWrite && !rule.refillAfterWrite)
        return;
    try {
        m_cache.LoadChoices(m_category, true);
        if (rule.refillAfterWrite) {
            fillList();
            if (lstCodes->count() > 0)
                lstCodes->setCurrentRow(0);
        }
    } catch (const DbError& e) {
        // The entry is already stored by now, so a failed reread is reported without undoing
        // anything.
        AppMsgBox(e.text(), vbOKOnly);
    }
}

// Returns true when the text was refused, after telling the user why. `self` is the entry being
// renamed, left out so that it does not clash with itself; null for a new entry.
bool frmChoices::refusedBeside(const QString& text, const QListWidgetItem* self)
{
    QStringList others;
    for (int r = 0; r < lstCodes->count(); ++r)
        if (lstCodes->item(r) != self)
            others << lstCodes->item(r)->text();
    // And the entries stored now: another workstation may have added one
    // since this list was read.
    try {
        // Code 0 has no row, so for a new entry the query leaves nothing out. An entry renamed
        // elsewhere counts under both names: the old one from the list, the new one from the
        // table.
        const int selfCode = self ? self->data(Qt::UserRole).toInt() : 0;
        auto rs = m_db.OpenRecordset(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = ? AND idx <> ?"),
                                     {m_category, selfCode});
        for (; !rs->eof(); rs->MoveNext())
            others << rs->Cols(QStringLiteral("Descrpn")).toString();
    } catch (const DbError&) {
        // Unreadable now: the write that follows says why.
    }
    const QString refusal = choiceEntryRefusal(m_category, text, others);
    if (refusal.isEmpty())
        return false;
    AppMsgBox(refusal, vbOKOnly, {}, CodeListsHelpContext);
    return true;
}

bool frmChoices::addEntry(const QString& text, int map)
{
    if (m_selectOnly || !allowed())
        return false;
    if (!choiceTextAllowed(text)) {
        AppMsgBox(QStringLiteral("You cannot use quotations."), vbOKOnly, {}, CodeListsHelpContext);
        return false;
    }
    if (refusedBeside(text, nullptr))
        return false;
    int code = 0;
    try {
        code = AddChoice(m_db, m_category, m_nextCode, text, map);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    auto* item = new QListWidgetItem(text, lstCodes);
    item->setData(Qt::UserRole, code);
    // Counts on from the code AddChoice returned, not the one proposed to it, so the two may
    // differ without the next entry reusing a code.
    m_nextCode = code + 1;
    lstCodes->setCurrentItem(item);
    written();
    enableButtons();
    return true;
}

bool frmChoices::editEntry(const QString& text, int map)
{
    QListWidgetItem* item = lstCodes->currentItem();
    if (!item || m_selectOnly || !allowed())
        return false;
    if (!choiceTextAllowed(text)) {
        AppMsgBox(QStringLiteral("You cannot use quotations."), vbOKOnly, {}, CodeListsHelpContext);
        return false;
    }
    if (refusedBeside(text, item))
        return false;
    // The item still shows the old name here, which this check needs; it takes the new text only
    // once the rename is stored.
    if (const QString refusal = choiceRenameRefusal(m_category, item->text().trimmed(), text); !refusal.isEmpty()) {
        AppMsgBox(refusal, vbOKOnly, {}, CodeListsHelpContext);
        return false;
    }
    bool renamed = false;
    try {
        renamed = RenameChoice(m_db, m_category, item->data(Qt::UserRole).toInt(), text, map);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    if (!renamed) {
        // Deleted at another workstation since the list was read: the new
        // name was stored nowhere, and the entry leaves the list.
        AppMsgBox(QStringLiteral("%1 has been deleted by another user.  Nothing was saved.").arg(item->text().trimmed()),
                  vbOKOnly, {}, CodeListsHelpContext);
        // takeItem hands the item over to the caller, so it must be deleted here. The message
        // above reads its text and therefore comes first.
        delete lstCodes->takeItem(lstCodes->row(item));
        // Nothing was written, but the session's copy still holds the deleted entry; this makes
        // reject reload it.
        m_changed = true;
        lstCodes->setCurrentRow(-1);
        enableButtons();
        return false;
    }
    item->setText(text);
    written();
    return true;
}

bool frmChoices::deleteEntry()
{
    QListWidgetItem* item = lstCodes->currentItem();
    if (!item || m_selectOnly || !allowed())
        return false;
    const QString text = item->text().trimmed();
    const QString refusal = choiceDeleteRefusal(m_category, text);
    if (!refusal.isEmpty()) {
        AppMsgBox(refusal, vbOKOnly, {}, CodeListsHelpContext);
        return false;
    }
    // Entries of this one list are deleted without a question; the right and the refusal above
    // still apply.
    if (m_category != QLatin1String("projsubtypes")) {
        const QString question = QStringLiteral("Are you sure you want to delete this ") + choiceSingular(windowTitle())
                                 + QStringLiteral("?  ") + choiceDeleteWarning(m_category);
        if (AppMsgBox(question, vbYesNo, {}, CodeListsHelpContext) != vbYes)
            return false;
    }
    try {
        // Lives only inside the try block, so it is gone before an error message is shown.
        WaitCursor wait;
        DeleteChoice(m_db, m_category, item->data(Qt::UserRole).toInt(), text);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    delete lstCodes->takeItem(lstCodes->row(item));
    written();
    if (lstCodes->count() > 0)
        lstCodes->setCurrentRow(0);
    // When the last entry has gone there is no current item, and this turns Edit and Delete off.
    enableButtons();
    return true;
}

void frmChoices::reject()
{
    if (m_changed) {
        try {
            // The copy is reloaded before the change is announced, so whoever reacts finds the new
            // entries. If the reload fails, the announcement is skipped and the dialog still
            // closes.
            m_cache.LoadChoices(m_category, true);
            codeListChanged(m_category);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
        }
    }
    QDialog::reject();
}

} // namespace tavrell::shell
