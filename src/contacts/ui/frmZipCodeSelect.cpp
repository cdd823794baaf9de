/*
 * Shows the zip codes matching a condition, read in batches as the user scrolls, and hands one
 * back through the public result fields. `m_list` holds the rows and `lstZipCode` their entries in
 * the same order, so adding, deleting and rereading must change both alike. A side panel adds or
 * edits a row, and while it is open the buttons beside the list are disabled. `Init_ZipList` has
 * to run before `InitForAdding`, because it clears the flag that makes a saved new row the
 * dialog's choice and closes it.
 */
#include "contacts/ui/frmZipCodeSelect.h"

#include "controls/ui/ShownText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/TextParsing.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell::contacts {

namespace {

// How near the end the top entry may come before the next batch is read.
constexpr int ReadAheadEntries = 40;

// With auto-default off, a button does not become the default by taking the focus, so Enter
// follows the default that `setPanel` assigns.
QPushButton* button(const QString& caption, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmZipCodeSelect::frmZipCodeSelect(DBase& db, QWidget* parent) : QDialog(parent), m_db(db), m_list(db)
{
    setWindowTitle(QStringLiteral("Select A Zip Code"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* left = new QGroupBox(QStringLiteral("Select a Zip Code"), this);
    lstZipCode = new QListWidget(left);
    lstZipCode->setSelectionMode(QAbstractItemView::SingleSelection);
    lstZipCode->setUniformItemSizes(true);
    cmdOK = button(QStringLiteral("OK"), QStringLiteral("Accept the selection in the list box."), left);
    cmdCancel = button(QStringLiteral("Cancel"), QString(), left);
    auto* edits = new QGroupBox(left);
    cmdAdd = button(QStringLiteral("&Add"), QStringLiteral("Add a new zip code to the database."), edits);
    cmdEdit = button(QStringLiteral("&Edit"), QStringLiteral("Edit an item from the list."), edits);
    cmdDelete = button(QStringLiteral("&Delete"), QStringLiteral("Delete an item from the list."), edits);
    auto* editRow = new QHBoxLayout(edits);
    editRow->addWidget(cmdAdd);
    editRow->addWidget(cmdEdit);
    editRow->addWidget(cmdDelete);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(lstZipCode, 1);
    auto* choose = new QHBoxLayout;
    choose->addWidget(cmdOK);
    choose->addWidget(cmdCancel);
    leftLayout->addLayout(choose);
    leftLayout->addWidget(edits);
    left->setFixedWidth(twipsToPixels(4980) - 24);

    fraPanel = new QGroupBox(QStringLiteral("Add/Edit Zip Code"), this);
    txtFillZip = new QLineEdit(fraPanel);
    txtFillZip->setMaxLength(ZipLength);
    txtFillCity = new QLineEdit(fraPanel);
    txtFillState = new QLineEdit(fraPanel);
    txtFillCountry = new QLineEdit(fraPanel);
    for (QLineEdit* box : {txtFillCity, txtFillState, txtFillCountry})
        box->setMaxLength(PlaceLength);
    cmdPanelOK = button(QStringLiteral("OK"), QStringLiteral("Save the addition/changes to the database."), fraPanel);
    cmdPanelCancel = button(QStringLiteral("Cancel"), QStringLiteral("Cancel any and all changes."), fraPanel);
    auto* panel = new QGridLayout(fraPanel);
    const QStringList captions{QStringLiteral("&Zip/Postal Code:"), QStringLiteral("&City:"), QStringLiteral("&State"),
                               QStringLiteral("Cou&ntry")};
    const QList<QLineEdit*> boxes{txtFillZip, txtFillCity, txtFillState, txtFillCountry};
    // Each caption sits on the even row above its box: the country, i = 3, takes rows 6 and 7. Row
    // 8 then stretches and row 9 holds the buttons, so a fifth box would need those three numbers
    // moved.
    for (int i = 0; i < boxes.size(); ++i) {
        auto* label = new QLabel(captions[i], fraPanel);
        label->setBuddy(boxes[i]);
        panel->addWidget(label, i * 2, 0, 1, 2);
        panel->addWidget(boxes[i], i * 2 + 1, 0, 1, 2);
    }
    panel->setRowStretch(8, 1);
    panel->addWidget(cmdPanelOK, 9, 0);
    panel->addWidget(cmdPanelCancel, 9, 1);
    fraPanel->setFixedWidth(twipsToPixels(8780 - 4980) - 12);
    fraPanel->hide();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left);
    layout->addWidget(fraPanel);
    // The window follows its layout, so it widens when `setPanel` shows the panel and narrows
    // again when it hides it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    lstZipCode->setMinimumHeight(260);

    connect(cmdOK, &QPushButton::clicked, this, &frmZipCodeSelect::choose);
    connect(lstZipCode, &QListWidget::itemDoubleClicked, this, &frmZipCodeSelect::choose);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdAdd, &QPushButton::clicked, this, &frmZipCodeSelect::addRow);
    connect(cmdEdit, &QPushButton::clicked, this, &frmZipCodeSelect::editRow);
    connect(cmdDelete, &QPushButton::clicked, this, &frmZipCodeSelect::deleteRow);
    connect(cmdPanelOK, &QPushButton::clicked, this, &frmZipCodeSelect::savePanel);
    connect(cmdPanelCancel, &QPushButton::clicked, this, [this] { setPanel(PanelMode::None); });
    connect(lstZipCode->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmZipCodeSelect::scrolled);
}

// Returns how many rows have been read so far, which can be fewer than all that match, since
// scrolling reads more. A failed query shows its reason and returns 0, the same as no match.
int frmZipCodeSelect::Init_ZipList(const ZipCondition& seed)
{
    WaitCursor wait;
    bCancel = true;
    m_adding = false;
    m_scrolling = false;
    setPanel(PanelMode::None);
    lstZipCode->clear();
    try {
        m_list.open(seed);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return 0;
    }
    showRows(0);
    // A single match is taken as the choice at once: the result fields are filled and `bCancel` is
    // false before the dialog has been shown at all.
    if (m_list.rows().size() == 1)
        takeChoice(m_list.rows().first());
    return int(m_list.rows().size());
}

// Fills the panel's boxes ahead of time without opening it. `m_adding` then makes `addRow` keep
// these texts and `savePanel` close the dialog on the saved row.
void frmZipCodeSelect::InitForAdding(const QString& city, const QString& state, const QString& zip,
                                     const QString& country)
{
    // An address's city, state and country hold more than a zip code's row:
    // a longer one opens whole, for the save to refuse in words, never cut
    // to the box's limit and handed back to the address so.
    controls::showText(txtFillZip, zip.trimmed(), ZipLength);
    controls::showText(txtFillCity, city.trimmed(), PlaceLength);
    controls::showText(txtFillState, state.trimmed(), PlaceLength);
    controls::showText(txtFillCountry, country.trimmed(), PlaceLength);
    m_adding = true;
}

bool frmZipCodeSelect::panelOpen() const
{
    return m_panel != PanelMode::None;
}

void frmZipCodeSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again for the same window, for instance after it was minimized, and the
    // add panel must not be reopened by them.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    HourglassOff();
    // An empty list has nothing to choose: the user came to add.
    if (lstZipCode->count() == 0)
        QTimer::singleShot(0, this, &frmZipCodeSelect::addRow);
}

// Appends the entries from row `from` on, so the caller passes 0 after clearing the box, or the
// earlier row count after reading a batch. The record id stored with each entry identifies its row
// even when deletions have shifted the positions.
void frmZipCodeSelect::showRows(int from)
{
    const QList<ZipRow>& rows = m_list.rows();
    for (int i = from; i < rows.size(); ++i) {
        auto* item = new QListWidgetItem(zipEntryText(rows[i]), lstZipCode);
        item->setData(Qt::UserRole, rows[i].id);
    }
}

// The entry under the point just inside the corner is the topmost visible one; an empty list gives
// 0.
int frmZipCodeSelect::topIndex() const
{
    const QModelIndex top = lstZipCode->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

// An index outside the list is ignored, so callers may pass 0 for an empty list.
void frmZipCodeSelect::setTopIndex(int index)
{
    if (index >= 0 && index < lstZipCode->count())
        lstZipCode->scrollToItem(lstZipCode->item(index), QAbstractItemView::PositionAtTop);
}

void frmZipCodeSelect::scrolled()
{
    // Adding entries and restoring the top position move the scroll bar, which would call this
    // again from within `readMore`.
    if (m_scrolling)
        return;
    m_scrolling = true;
    // With 100 entries listed, the next batch is read once the entry at index 60 reaches the top.
    // With 40 or fewer, any scrolling is enough.
    if (!m_list.complete() && topIndex() >= lstZipCode->count() - ReadAheadEntries)
        readMore();
    m_scrolling = false;
}

void frmZipCodeSelect::readMore()
{
    // Both numbers are taken before the read: `before` is then the index of the first new row, and
    // `top` the entry the user was looking at.
    const int top = topIndex();
    const int before = int(m_list.rows().size());
    try {
        // Declared inside the `try`, the wait cursor object is already destroyed when the handler
        // shows its message.
        WaitCursor wait;
        m_list.readBatch();
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Error in Scrolling - ") + e.text(), vbOKOnly);
        return;
    }
    showRows(before);
    setTopIndex(top);
}

// Returns 0 when nothing is selected, which the callers treat as no choice.
int frmZipCodeSelect::selectedId() const
{
    const QList<QListWidgetItem*> selected = lstZipCode->selectedItems();
    return selected.size() == 1 ? selected.first()->data(Qt::UserRole).toInt() : 0;
}

// The one place that sets `bCancel` to false, so the result fields are filled whenever it says a
// choice was made.
void frmZipCodeSelect::takeChoice(const ZipRow& row)
{
    szZipCode = row.zip;
    szCity = row.city;
    szState = row.state;
    szCountry = row.country;
    bCancel = false;
}

// False means the read failed and the user has been told. True with an empty `row` means the read
// worked but the record is gone, which each caller answers in its own way.
bool frmZipCodeSelect::readStored(int id, std::optional<ZipRow>& row)
{
    try {
        row = ZipRowById(m_db, id);
        return true;
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Error editing zip code.\n") + e.text(), vbOKOnly);
        return false;
    }
}

// Rereads the selected record, so the caller gets the values as stored now and not as they were
// when listed. A record that is gone leaves the dialog open for another choice.
void frmZipCodeSelect::choose()
{
    const int id = selectedId();
    if (id == 0) {
        if (AppMsgBox(QStringLiteral("You have not selected a Zip code.\n\nDo you still want to exit?"), vbYesNo)
            == vbYes)
            reject();
        return;
    }
    std::optional<ZipRow> row;
    if (!readStored(id, row))
        return;
    if (!row) {
        // Deleted at another workstation since it was listed.
        AppMsgBox(QStringLiteral("An item in the list MUST be selected first."), vbOKOnly);
        const int index = m_list.indexOf(id);
        if (index >= 0) {
            m_list.removeAt(index);
            // `takeItem` gives up the list's ownership of the entry, so it has to be deleted here.
            // The same index serves both lists because they run in parallel.
            delete lstZipCode->takeItem(index);
        }
        return;
    }
    takeChoice(*row);
    accept();
}

// While adding for an address the boxes are not cleared, so a cancelled panel reopens with the
// texts it last held.
void frmZipCodeSelect::addRow()
{
    if (!m_adding) {
        for (QLineEdit* box : {txtFillZip, txtFillCity, txtFillState, txtFillCountry})
            box->clear();
    }
    setPanel(PanelMode::Add);
}

void frmZipCodeSelect::editRow()
{
    const int id = selectedId();
    if (id == 0) {
        AppMsgBox(QStringLiteral("An item in the list MUST be selected first."), vbOKOnly);
        return;
    }
    std::optional<ZipRow> row;
    if (!readStored(id, row))
        return;
    if (!row) {
        AppMsgBox(QStringLiteral("An error has occurred trying to save what was changed.\n\nSelect \"Cancel\", reselect "
                                 "the item and the \"Edit\" Button."),
                  vbOKOnly);
        return;
    }
    // Only the buttons are disabled while the panel is open, so the selection in the list can
    // still move. The id is kept apart from it, and the save writes the record that was opened.
    m_editedId = id;
    controls::showText(txtFillZip, row->zip, ZipLength);
    controls::showText(txtFillCity, row->city, PlaceLength);
    controls::showText(txtFillState, row->state, PlaceLength);
    controls::showText(txtFillCountry, row->country, PlaceLength);
    setPanel(PanelMode::Edit);
}

// The database comes first: if the deletion fails, the entry stays listed, and only a successful
// one removes it from both lists.
void frmZipCodeSelect::deleteRow()
{
    const int id = selectedId();
    if (id == 0) {
        AppMsgBox(QStringLiteral("An item in the list MUST be selected first."), vbOKOnly);
        return;
    }
    if (AppMsgBox(QStringLiteral("Are you sure you want to Delete the selected item?"), vbYesNo,
                  QStringLiteral("Delete"))
        != vbYes)
        return;
    try {
        DeleteZipCode(m_db, id);
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("An error occurred while deleting the selected item\n") + e.text(), vbOKOnly);
        return;
    }
    const int index = m_list.indexOf(id);
    if (index >= 0) {
        m_list.removeAt(index);
        delete lstZipCode->takeItem(index);
    }
}

// The id is that of the last record opened for editing, so an addition has to replace it before
// saving.
ZipRow frmZipCodeSelect::panelValues() const
{
    return {m_editedId, txtFillZip->text(), txtFillCity->text(), txtFillState->text(), txtFillCountry->text()};
}

// Returns true when a value was refused, and the caller must then stop. It reports the first one
// too long and puts the focus there. Spaces at the ends do not count, a value exactly at its limit
// passes, and a character outside the basic plane, such as an emoji, counts as two.
bool frmZipCodeSelect::refuseTooLong()
{
    const struct {
        const char* part;
        QLineEdit* box;
        int limit;
    } values[] = {{"zip code", txtFillZip, ZipLength},
                  {"city", txtFillCity, PlaceLength},
                  {"state", txtFillState, PlaceLength},
                  {"country", txtFillCountry, PlaceLength}};
    for (const auto& v : values) {
        const QString text = v.box->text().trimmed();
        if (text.size() <= v.limit)
            continue;
        AppMsgBox(shell::namePartTooLongText({QString::fromLatin1(v.part), text, v.limit}), vbOKOnly | vbExclamation,
                  QStringLiteral("Notice"));
        v.box->setFocus();
        return true;
    }
    return false;
}

// Saves what the panel holds and closes it only on success; a refused value, a declined question
// or a database error leaves it open with the typed texts. An empty zip code closes it without
// saving, even when other boxes were changed.
void frmZipCodeSelect::savePanel()
{
    WaitCursor wait;
    if (txtFillZip->text().isEmpty()) {
        setPanel(PanelMode::None);
        return;
    }
    // Written, a value longer than its column would be cut or refused by the
    // engine in its own words.
    if (refuseTooLong())
        return;
    try {
        if (m_panel == PanelMode::Add) {
            const QString zip = txtFillZip->text();
            // The same zip code may be stored more than once, so an existing row leads to a
            // question and not a refusal.
            if (const std::optional<ZipRow> existing = FirstRowWithZip(m_db, zip)) {
                const QString question = zip + QStringLiteral(" exists in the database as: \"") + existing->city
                                         + QStringLiteral(", ") + existing->state
                                         + QStringLiteral("\".\n\nDo you still want to save this one?");
                if (AppMsgBox(question, vbYesNo) != vbYes)
                    return;
            }
            ZipRow values = panelValues();
            // `panelValues` still carries the id of an earlier edit, which must not go along with
            // a new row.
            values.id = 0;
            const ZipRow saved = AddZipCode(m_db, values);
            // When adding for an address, the new row is itself the answer: it becomes the choice
            // and the dialog ends without refreshing the list.
            if (m_adding) {
                takeChoice(saved);
                setPanel(PanelMode::None);
                accept();
                return;
            }
            if (!m_list.condition().isEmpty()) {
                const int listed = int(m_list.rows().size());
                // A separate list reads one row first, so `m_list` and the entries on screen are
                // replaced only when the condition still finds something.
                ZipCodeList again(m_db);
                if (again.open(m_list.condition(), 1) > 0) {
                    // Asks for one row more than was listed, to leave room for the new one: 120
                    // listed rows are reread as 121. An empty list starts with a normal batch.
                    m_list.open(m_list.condition(), listed == 0 ? ZipCodeList::BatchSize : listed + 1);
                    lstZipCode->clear();
                    showRows(0);
                    setTopIndex(0);
                }
            }
        } else if (m_panel == PanelMode::Edit) {
            if (!UpdateZipCode(m_db, panelValues())) {
                AppMsgBox(QStringLiteral("An error has occurred trying to save what was changed.\n\nSelect \"Cancel\", "
                                         "reselect the item and the \"Edit\" Button."),
                          vbOKOnly);
                return;
            }
            // Taken before the box is cleared, since an empty box would report 0.
            const int top = topIndex();
            const int index = m_list.indexOf(m_editedId);
            if (index >= 0)
                m_list.replaceAt(index, {m_editedId, txtFillZip->text().trimmed(), txtFillCity->text().trimmed(),
                                         txtFillState->text().trimmed(), txtFillCountry->text().trimmed()});
            // One entry more than before when there are more rows.
            m_list.readBatch(1);
            lstZipCode->clear();
            showRows(0);
            const int count = lstZipCode->count();
            // Returns to the earlier top entry if the list still reaches that far. Otherwise it
            // goes to the tenth entry from the end, or to the start of a short list: 30 entries
            // give index 20, 11 give 1 and 8 give 0.
            setTopIndex(count > top ? top : (count < 11 ? 0 : count - 10));
        }
    } catch (const DbError& e) {
        // `m_panel` changes only after a successful save, so here it still tells which action
        // failed.
        if (m_panel == PanelMode::Add)
            AppMsgBox(QStringLiteral("Error adding new zip code. ") + e.text(), vbOKOnly);
        else
            AppMsgBox(QStringLiteral("Error editing zip code.\n") + e.text(), vbOKOnly);
        return;
    }
    setPanel(PanelMode::None);
}

// All switching of the panel goes through here, so `m_panel`, its visibility, the buttons and the
// default button stay in step. With the list's OK and Cancel disabled, the panel has to be saved
// or cancelled before either can be used.
void frmZipCodeSelect::setPanel(PanelMode mode)
{
    m_panel = mode;
    const bool open = mode != PanelMode::None;
    fraPanel->setVisible(open);
    for (QPushButton* b : {cmdOK, cmdCancel, cmdAdd, cmdEdit, cmdDelete})
        b->setEnabled(!open);
    // Enter saves the panel while it is open, else takes the selected entry.
    cmdPanelOK->setDefault(open);
    cmdOK->setDefault(!open);
    if (open)
        txtFillZip->setFocus();
}

} // namespace tavrell::contacts
