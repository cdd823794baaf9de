/*
 * Edits target percentages for one user's investment objectives at four levels, working on a model
 * held in memory by m_setup. Choosing an objective loads its model and fills one list per level;
 * the edit, add and remove handlers change m_setup first and then refill the list from it, so a
 * row's position in a list doubles as the item's index in the model. m_loadedRow ties that model
 * to the objective it came from and stays -1 until a load succeeds. Changing objective, OK and
 * Cancel pass through SaveMe, which decides whether they may go on.
 */
#include "analysis/ui/frmModelSetup.h"

#include "analysis/ModelComparison.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/TypedEntries.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::analysis {

using trading::ModelLevel;

namespace {

// Both arrays are indexed by the ModelLevel value, as are lstTargets and cmdEdit, so a level added
// or moved in the enum must be carried into their order too.
const char* const LevelCaptions[trading::ModelLevelCount] = {"Asset Class", "Product Type", "Industry Code", "Product"};
const char* const TabCaptions[trading::ModelLevelCount] = {"&Asset Class", "&Product Type", "&Industry Code",
                                                           "Prod&uct"};

// Uses the same conversion as the field in editTarget, so the list and the edit box show a target
// with the same two decimals.
QString percentText(double target)
{
    return targetPercent(target).toString(2) + QStringLiteral(" %");
}

} // namespace

// Builds the widgets first, then m_setup, then the objective list; the first model is loaded by
// selecting row 0 at the very end, when the target lists it fills exist.
frmModelSetup::frmModelSetup(ModelSetupServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmModelSetup"));
    CentreOnScreenWhenShown(this);
    setWindowTitle(QStringLiteral("Portfolio Model Setup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* objectiveLabel = new QLabel(QStringLiteral("&Investment Objective"), this);
    lstInvObj = new QListWidget(this);
    lstInvObj->setObjectName(QStringLiteral("lstInvObj"));
    objectiveLabel->setBuddy(lstInvObj);
    left->addWidget(objectiveLabel);
    left->addWidget(lstInvObj);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Model Targets"), this));
    tabModel = new QTabWidget(this);
    tabModel->setObjectName(QStringLiteral("tabModel"));
    for (int k = 0; k < trading::ModelLevelCount; ++k) {
        auto* page = new QWidget(tabModel);
        auto* pageLayout = new QVBoxLayout(page);
        auto* list = new QTreeWidget(page);
        list->setObjectName(QStringLiteral("lstTargets%1").arg(k));
        list->setRootIsDecorated(false);
        list->setColumnCount(2);
        list->setHeaderLabels({QString::fromLatin1(LevelCaptions[k]), QStringLiteral("Target %")});
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        lstTargets[size_t(k)] = list;
        pageLayout->addWidget(list);
        auto* buttons = new QHBoxLayout;
        auto* edit = new QPushButton(QStringLiteral("&Edit %"), page);
        edit->setObjectName(QStringLiteral("cmdEdit%1").arg(k));
        cmdEdit[size_t(k)] = edit;
        buttons->addWidget(edit);
        // The connects after the loop need this branch to have run: cmdAdd and cmdRemove get their
        // only value here.
        if (k == int(ModelLevel::Product)) {
            cmdAdd = new QPushButton(QStringLiteral("Add Product"), page);
            cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
            cmdRemove = new QPushButton(QStringLiteral("Remove"), page);
            cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
            buttons->addWidget(cmdAdd);
            buttons->addWidget(cmdRemove);
        }
        buttons->addStretch();
        pageLayout->addLayout(buttons);
        tabModel->addTab(page, QString::fromLatin1(TabCaptions[k]));
        // k is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(edit, &QPushButton::clicked, this, [this, k] { editTarget(k); });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, k] { editTarget(k); });
    }
    // The sectors' targets are kept and saved, but not offered.
    tabModel->setTabVisible(int(ModelLevel::IndustrySector), false);
    right->addWidget(tabModel);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    closing->addWidget(cmdOK);
    closing->addWidget(cmdCancel);
    right->addLayout(closing);
    layout->addLayout(right, 2);
    resize(680, 460);

    connect(cmdAdd, &QPushButton::clicked, this, &frmModelSetup::addProduct);
    connect(cmdRemove, &QPushButton::clicked, this, &frmModelSetup::removeProduct);
    connect(cmdOK, &QPushButton::clicked, this, &frmModelSetup::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &frmModelSetup::cancel);

    // The caller must supply db and choices, since both are dereferenced here. pickProduct may
    // stay empty; addProduct then does nothing.
    m_setup = std::make_unique<ModelSetup>(*m_services.db, m_services.userId, *m_services.choices);
    const QList<ChoiceItem> objectives =
        m_services.choices->controlItems(QStringLiteral("invobj"), true, false, false);
    for (const ChoiceItem& objective : objectives) {
        auto* item = new QListWidgetItem(objective.text, lstInvObj);
        // The objective's own number travels with the item; chooseObjective hands it to load,
        // while the row serves only to find the item again.
        item->setData(Qt::UserRole, objective.itemData);
    }
    m_hasObjectives = lstInvObj->count() > 0;
    if (!m_hasObjectives) {
        AppMsgBox(QStringLiteral("You have not defined any investment objectives.  Add investment objectives from the "
                                 "Tools | Setup | System Setup menu."),
                  vbOKOnly);
        // A reject() at this point would come before exec() and could not end it, so the flag
        // leaves the closing to showEvent. m_loadedRow is still -1, which keeps the edit and add
        // handlers from touching a model.
        m_closing = true;
        return;
    }
    // Connected after the list is filled and before row 0 is selected, because that selection is
    // what loads the first model.
    connect(lstInvObj, &QListWidget::currentRowChanged, this, &frmModelSetup::chooseObjective);
    lstInvObj->setCurrentRow(0);
}

frmModelSetup::~frmModelSetup() = default;

void frmModelSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer puts reject() off until the event loop runs, when the dialog has finished
    // being shown and exec() can be ended by it.
    if (m_closing)
        QTimer::singleShot(0, this, &QDialog::reject);
}

void frmModelSetup::keyPressEvent(QKeyEvent* event)
{
    // Esc is Cancel, with its question; the close box leaves without saving.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning after this keeps the key from QDialog, whose own handling of Esc calls
        // reject() and would close the box before SaveMe could ask.
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Swaps the model in memory for the one of the chosen row. With row 0 loaded and changed, clicking
// row 2 asks about row 0; Yes and No both go on to load row 2, and only a database error while
// saving puts the selection back on row 0. Row -1 means that the list has no current item.
void frmModelSetup::chooseObjective(int row)
{
    if (row < 0 || row == m_loadedRow)
        return;
    // The model left behind is saved first when the user wants it.
    if (m_loadedRow >= 0 && !SaveMe(true)) {
        // Signals are held back so that restoring the selection does not start another change of
        // objective.
        const QSignalBlocker blocker(lstInvObj);
        lstInvObj->setCurrentRow(m_loadedRow);
        return;
    }
    WaitCursor wait;
    try {
        m_setup->load(lstInvObj->item(row)->data(Qt::UserRole).toInt());
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("The model could not be read: ") + e.text(), vbExclamation);
        return;
    }
    m_loadedRow = row;
    for (int k = 0; k < trading::ModelLevelCount; ++k)
        fillTargetList(ModelLevel(k));
}

// Rebuilds one level's list from the model. Rows are added in model order and must stay unsorted,
// because the handlers pass a row's position back to m_setup as the item's index.
void frmModelSetup::fillTargetList(ModelLevel level)
{
    QTreeWidget* list = lstTargets[size_t(level)];
    // Read before clear(), which also drops the current item. With nothing selected the -1 becomes
    // 0, the first row.
    const int kept = std::max(0, selectedIndex(int(level)));
    list->clear();
    const QList<trading::ModelItem>& items = m_setup->model().level(level);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* row = new QTreeWidgetItem(list, {items[i].name, percentText(items[i].target)});
        row->setData(0, Qt::UserRole, items[i].key);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Item 0 is "Unspecified", the remainder that editTarget and removeProduct refuse to
        // touch; bold sets it apart.
        if (i == 0) {
            QFont bold = row->font(0);
            bold.setBold(true);
            row->setFont(0, bold);
            row->setFont(1, bold);
        }
    }
    // Keeps the selection in place, or on the last row when the list got shorter: with row 4 of
    // five removed, min(4, 3) selects row 3.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(std::min(kept, list->topLevelItemCount() - 1)));
}

// Gives the position of the current row, which is also its index in the model, or -1 when nothing
// is selected.
int frmModelSetup::selectedIndex(int level) const
{
    QTreeWidget* list = lstTargets[size_t(level)];
    return list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
}

// Asks for a new target in a frmSelect box and writes it to the model from within the box's own
// accept check, so a refused value never closes the box. The change stays in memory until SaveMe.
void frmModelSetup::editTarget(int level)
{
    const int index = selectedIndex(level);
    // "Unspecified" is what the others leave: it is never edited.
    if (index < 1 || m_loadedRow < 0)
        return;
    const ModelLevel l = ModelLevel(level);
    // Serves the wording of the refusal; the range check itself is made by setTarget.
    const Currency limit = m_setup->upperLimit(l, index);
    const double current = m_setup->model().level(l).at(index).target;

    controls::frmSelect input(this);
    input.setWindowTitle(QStringLiteral("Select Model Target"));
    input.NoVerifyData = true;
    // The box has a start and an end field; one number is wanted here, so the second label and
    // field are hidden and the first is turned into a number field.
    input.Label1[0]->setText(QStringLiteral("Target %"));
    input.Label1[1]->hide();
    input.txtEndDate->hide();
    input.txtStartDate->setTexttype(FieldType::Number);
    input.txtStartDate->setNumberDecimals(2);
    input.txtStartDate->setText(targetPercent(current).toString(2));
    // A target refused is said while the box is still open, with what was
    // typed and the focus in it, so that the user corrects it there. The
    // field itself holds no range: its own check would put back the last
    // value it took in place of the one typed.
    input.acceptCheck = [&] {
        // The captures by reference hold because exec() returns before the locals of editTarget go
        // out of scope.
        TypedEntries typed;
        const Currency wanted = typed.amount(QStringLiteral("Target %"), input.txtStartDate->displayText());
        // Stays empty when the target was taken. Unreadable text is tested first, so setTarget
        // sees only an amount that could be read, rounded to two decimals before its range is
        // checked: 12.344 is tested and stored as 12.34.
        QString refusal;
        if (const auto& refused = typed.refusal())
            refusal = refused->text;
        else if (m_setup->setTarget(l, index, wanted.rounded(2)) == ModelEdit::OutOfRange)
            refusal = QStringLiteral("Number must be between 0 and ") + limit.toString(2) + u'.';
        if (refusal.isEmpty())
            return true;
        AppMsgBox(refusal, vbExclamation);
        input.txtStartDate->setFocus();
        input.txtStartDate->field()->selectAll();
        return false;
    };
    input.exec();
    if (input.bCanceled)
        return;
    // The model already holds the new target here. The whole list is refilled, not just the edited
    // row, because the "Unspecified" remainder moves with it.
    fillTargetList(l);
}

void frmModelSetup::addProduct()
{
    if (m_loadedRow < 0 || !m_services.pickProduct)
        return;
    const std::optional<std::pair<qint32, QString>> picked = m_services.pickProduct();
    if (!picked)
        return;
    // Set only after the picker has closed, so the user does not choose a product under a wait
    // cursor.
    WaitCursor wait;
    const int index = m_setup->addProduct(picked->first, picked->second);
    fillTargetList(ModelLevel::Product);
    QTreeWidget* list = lstTargets[size_t(ModelLevel::Product)];
    // fillTargetList keeps the old selection, so the row of the picked product is selected
    // afterwards, by the index addProduct gave back.
    list->setCurrentItem(list->topLevelItem(index));
}

void frmModelSetup::removeProduct()
{
    // Below 1 covers both no selection and "Unspecified". Before a model is loaded the list is
    // empty, so this test also stands in for one on m_loadedRow.
    const int index = selectedIndex(int(ModelLevel::Product));
    if (index < 1)
        return;
    if (m_setup->removeProduct(index) == ModelEdit::Done)
        fillTargetList(ModelLevel::Product);
}

// The result tells the caller whether it may go on, not whether anything was written: it is true
// as well for an unchanged model, for an answer of No and for an objective that has vanished. Only
// a database error gives false, which keeps the edits on screen for another try.
bool frmModelSetup::SaveMe(bool ask)
{
    if (!m_setup->changed() || m_loadedRow < 0)
        return true;
    if (ask) {
        // Taken from m_loadedRow and not from the current row, which has already moved to the new
        // objective when chooseObjective calls this.
        const QString objective = lstInvObj->item(m_loadedRow)->text();
        if (AppMsgBox(QStringLiteral("The current model has changed.  Do you wish to save changes to the targets for ")
                          + objective + u'?',
                      vbQuestion | vbYesNo)
            != vbYes)
            return true;
    }
    bool saved = false;
    try {
        // Scoped to the try block so that the normal cursor is back before either message box
        // opens.
        WaitCursor wait;
        saved = m_setup->save();
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("The model could not be saved: ") + e.text(), vbExclamation);
        return false;
    }
    // Deleted at another workstation: there is nothing left to save the targets to.
    if (!saved)
        AppMsgBox(QStringLiteral("The model could not be saved: the investment objective ")
                      + lstInvObj->item(m_loadedRow)->text() + QStringLiteral(" no longer exists."),
                  vbExclamation);
    // Going on is right here, since saving again could not succeed; a false would hold the user on
    // this objective.
    return true;
}

void frmModelSetup::ok()
{
    if (SaveMe(false))
        accept();
}

// Yes saves and No drops the edits, and both close with the Rejected result; after a failed save
// the dialog stays open.
void frmModelSetup::cancel()
{
    if (SaveMe(true))
        reject();
}

void showModelSetup(ModelSetupServices services, QWidget* parent)
{
    frmModelSetup dialog(std::move(services), parent);
    // The constructor has already told the user when there are no objectives, so the dialog is
    // then not shown at all.
    if (dialog.hasObjectives())
        dialog.exec();
}

} // namespace tavrell::analysis
