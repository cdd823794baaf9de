#include "shell/ui/frmFindFile.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/ChoiceControls.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "foundation/Kinds.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmQuickEntry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavrell::shell {

namespace {

// Twips of the classic layout, at 15 to the pixel.
constexpr int px(int twips) { return twips / 15; }

const QString LookupsSection = QStringLiteral("Lookups");
const QString SystemSection = QStringLiteral("System");
const QString OptionsSection = QStringLiteral("Options");
const QString Options2Section = QStringLiteral("Options2");
constexpr int LoadAllRecordsTag = 14;
constexpr int PauseTag = 6;
constexpr int AccountPrefixTag = 7;
constexpr int RecordIdRole = Qt::UserRole;

int pauseMs(const QVariant& stored)
{
    bool ok = false;
    const double seconds = stored.toString().trimmed().toDouble(&ok);
    // A pause that is no number, or below zero, counts as the default second.
    if (!ok || seconds < 0 || !std::isfinite(seconds))
        return 1000;
    return int(std::lround(std::min(seconds, 60.0) * 1000));
}

} // namespace

frmFindFile::frmFindFile(FindContext context, QWidget* parent) : QDialog(parent), m_ctx(std::move(context))
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(5670), px(4185));

    SSTab1 = new QTabWidget(this);
    auto* findTab = new QWidget;
    txtSearchString = new QLineEdit(findTab);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    lstFound = new QListWidget(findTab);
    lstFound->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFoundMulti = new QListWidget(findTab);
    lstFoundMulti->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frameFilter = new QGroupBox(findTab);
    cmbSearchType = new QComboBox(frameFilter);
    cmbFilter = new QComboBox(frameFilter);
    lblFilter = new QLabel(QStringLiteral("Filter"), frameFilter);
    auto* filterLayout = new QGridLayout(frameFilter);
    filterLayout->addWidget(new QLabel(QStringLiteral("Search By"), frameFilter), 0, 0);
    filterLayout->addWidget(lblFilter, 0, 1);
    filterLayout->addWidget(cmbSearchType, 1, 0);
    filterLayout->addWidget(cmbFilter, 1, 1);
    // The dialog keeps its fixed size: the two boxes share its width evenly, so
    // a long person type does not crowd the search column's entry out of sight.
    filterLayout->setColumnStretch(0, 1);
    filterLayout->setColumnStretch(1, 1);
    for (QComboBox* box : {cmbSearchType, cmbFilter})
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* findLayout = new QVBoxLayout(findTab);
    findLayout->addWidget(txtSearchString);
    findLayout->addWidget(lstFound, 1);
    findLayout->addWidget(lstFoundMulti, 1);
    findLayout->addWidget(frameFilter);
    SSTab1->addTab(findTab, QStringLiteral("&Find"));

    auto* recentTab = new QWidget;
    lstRecent = new QListWidget(recentTab);
    auto* recentLayout = new QVBoxLayout(recentTab);
    recentLayout->addWidget(lstRecent);
    SSTab1->addTab(recentTab, QStringLiteral("&Recent"));

    cmdOK = new QPushButton(this);
    cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdOK->setToolTip(QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdOK->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdNew = new QPushButton(this);
    cmdNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    cmdNew->setToolTip(QStringLiteral("New"));
    cmdNew->hide();
    cmdCard = new QPushButton(this);
    cmdCard->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    cmdCard->setToolTip(QStringLiteral("Business Card"));
    cmdCard->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdOK, cmdCancel})
        buttons->addWidget(b);
    buttons->addSpacing(px(2250 - 840 - 405));
    for (QPushButton* b : {cmdNew, cmdCard})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {cmdOK, cmdCancel, cmdNew, cmdCard})
        b->setFixedSize(px(1050), px(405));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setInterval(100);

    txtSearchString->installEventFilter(this);
    connect(txtSearchString, &QLineEdit::textChanged, this, &frmFindFile::searchTextChanged);
    connect(cmbSearchType, &QComboBox::activated, this, [this] { if (!m_loading) restartTimer(); });
    connect(cmbFilter, &QComboBox::activated, this, [this] { if (!m_loading) restartTimer(); });
    connect(Timer1, &QTimer::timeout, this, &frmFindFile::runSearch);
    connect(Timer2, &QTimer::timeout, this, [this] { hide(); done(bCanceled ? Rejected : Accepted); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        runPendingSearch();
        OkMe(true);
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmFindFile::cancelClicked);
    connect(cmdNew, &QPushButton::clicked, this, &frmFindFile::newClicked);
    connect(cmdCard, &QPushButton::clicked, this, &frmFindFile::cardClicked);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmFindFile::tabChanged);
    for (QListWidget* list : {lstFound, lstFoundMulti, lstRecent}) {
        // Every line is one line of text: the list need not measure each.
        list->setUniformItemSizes(true);
        // A Ctrl+click or Ctrl+Space takes the selection off the current row:
        // OK then has nothing to hand back, where it closed the dialog and
        // nothing opened.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
            if (list == visibleList())
                enableChoice(hasChoice());
        });
        connect(list, &QListWidget::itemClicked, this, [this] { enableChoice(hasChoice()); });
        connect(list, &QListWidget::itemDoubleClicked, this, &frmFindFile::doubleClicked);
    }
}

frmFindFile::~frmFindFile() = default;

void frmFindFile::load()
{
    HourglassOn();
    bCanceled = true;
    m_loading = true;
    lstFound->setVisible(!bMultiSelect);
    lstFoundMulti->setVisible(bMultiSelect);
    cmbSearchType->clear();
    cmbFilter->clear();
    cmdNew->setVisible(bShowNew);

    setWindowTitle(FindSearch::caption(nType, m_ctx.projectTerm));
    // The help window reads the context id the same way as for child windows.
    setProperty("helpContext", FindSearch::helpContext(nType));
    cmbSearchType->addItems(FindSearch::searchByEntries(nType, m_ctx.projectTerm));
    cmdCard->setVisible(nType == RecordKind::Contact);
    if (nType == RecordKind::Contact) {
        LoadChoices(m_ctx.choices, QStringLiteral("persontypes"), false, true, true, cmbFilter, false);
        cmbFilter->insertItem(0, QStringLiteral("All"));
    } else if (nType == RecordKind::Project) {
        cmbFilter->addItem(QStringLiteral("All"));
        cmbFilter->addItems(m_ctx.projectStatuses);
    } else if (nType == RecordKind::BillingAccount) {
        cmbFilter->addItem(QStringLiteral("All"));
        cmbFilter->addItems(FindSearch::billingFilters());
    }
    HideShowFilter(FindSearch::hasFilter(nType));
    fitCriteria();
    // A caller's own search (a lookup field's surname) is not narrowed by
    // the filter the user chose last.
    if (const int tag = FindSearch::filterOptionTag(nType)) {
        const int stored = nSearchBy < 0 ? m_ctx.options.GetOption(tag, SystemSection, 0).toInt() : 0;
        cmbFilter->setCurrentIndex(stored >= 0 && stored < cmbFilter->count() ? stored : 0);
    }
    if (nType == RecordKind::Account) {
        const QString prefix = m_ctx.options.GetOption(AccountPrefixTag, Options2Section, QString()).toString();
        if (!prefix.isEmpty()) {
            m_prefix = prefix;
            m_noChange = true;
            txtSearchString->setText(prefix);
            m_noChange = false;
        }
    }
    const int searchBy = nSearchBy >= 0 ? nSearchBy
                                        : m_ctx.options.GetOption(int(nType) + 1, LookupsSection, 0).toInt();
    cmbSearchType->setCurrentIndex(searchBy >= 0 && searchBy < cmbSearchType->count() ? searchBy : 0);
    m_loading = false;

    Timer1->setInterval(pauseMs(m_ctx.options.GetOption(PauseTag, Options2Section, QStringLiteral("1.0"))));
    m_loadAll = m_ctx.options.GetOption(LoadAllRecordsTag, OptionsSection, 1).toInt() == 1;
    if (!sSearchText.isEmpty()) {
        m_noChange = true;
        txtSearchString->setText(sSearchText);
        m_noChange = false;
    }
    if (m_loadAll || !sSearchText.isEmpty())
        Timer1->start();
    HourglassOff();
}

QListWidget* frmFindFile::activeList() const
{
    return bMultiSelect ? lstFoundMulti : lstFound;
}

QListWidget* frmFindFile::visibleList() const
{
    return SSTab1->currentIndex() == 1 ? lstRecent : activeList();
}

void frmFindFile::HideShowFilter(bool bShow)
{
    lblFilter->setVisible(bShow);
    cmbFilter->setVisible(bShow);
    // Without a filter the search column has the whole width: an empty column
    // would still take its even share and clip "Account Number".
    static_cast<QGridLayout*>(frameFilter->layout())->setColumnStretch(1, bShow ? 1 : 0);
}

void frmFindFile::fitCriteria()
{
    // At the designed width the two boxes showed "Contact's Full N" and
    // "Accounts Recei": "Contact's Last Name" and "Contact's Full Name" read
    // alike and the user could not tell which search runs. Each box keeps room
    // for its longest entry, a person type of many words only up to a bound,
    // and the dialog widens as far as the boxes need.
    constexpr int widestBox = px(3300);
    for (QComboBox* box : {cmbSearchType, cmbFilter}) {
        if (box->isHidden())
            continue;
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setMinimumWidth(std::min(box->sizeHint().width(), widestBox));
    }
    // The layouts learn of the new minimums only when they next run: they run
    // now, inside out, so that the dialog's minimum counts them.
    frameFilter->layout()->activate();
    frameFilter->parentWidget()->layout()->activate();
    layout()->invalidate();
    setFixedSize(std::max(px(5670), layout()->totalMinimumSize().width()), px(4185));
}

void frmFindFile::enableChoice(bool enable)
{
    cmdOK->setEnabled(enable);
    cmdCard->setEnabled(enable);
}

bool frmFindFile::hasChoice() const
{
    const QListWidget* list = visibleList();
    if (list == lstRecent)
        return list->currentRow() >= 0;
    return !list->selectedItems().isEmpty();
}

void frmFindFile::clearFound()
{
    m_found.clear();
    lstFound->clear();
    lstFoundMulti->clear();
}

void frmFindFile::restartTimer()
{
    Timer1->stop();
    Timer1->start();
}

void frmFindFile::searchTextChanged()
{
    if (m_noChange)
        return;
    if (txtSearchString->text().isEmpty()) {
        clearFound();
        Timer1->stop();
        enableChoice(false);
        return;
    }
    restartTimer();
}

void frmFindFile::runSearch()
{
    if (m_loading)
        return;
    Timer1->stop();
    const QString text = txtSearchString->text();
    if (FindSearch::hasQuotationMark(text)) {
        AppMsgBox(FindSearch::quotationMarkMessage(), vbOKOnly);
        txtSearchString->clear();
        return;
    }
    if (!m_loadAll && text.isEmpty())
        return;
    // Disabling the box moves the focus on; only the box takes it back. A
    // keyboard user stepping through the Search By or filter entries with
    // the arrows keeps the box, where the next arrow moved the found list.
    const QWidget* focused = QApplication::focusWidget();
    const bool boxHadFocus = focused == txtSearchString || !focused || !isAncestorOf(focused);
    txtSearchString->setEnabled(false);
    clearFound();
    HourglassOn();
    try {
        const int filter = FindSearch::hasFilter(nType) ? std::max(0, cmbFilter->currentIndex()) : 0;
        m_found = FindSearch::search(m_ctx.db, m_ctx.access, nType, cmbSearchType->currentIndex(), filter,
                                     filter > 0 ? cmbFilter->currentText() : QString(), text);
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        m_found.clear();
    }
    // One insertion for the whole result: the list lays itself out once,
    // not once per row.
    QStringList lines;
    lines.reserve(m_found.size());
    for (const FoundRow& row : m_found)
        lines << row.line();
    activeList()->addItems(lines);
    txtSearchString->setEnabled(true);
    // The search of the dialog's opening (or of the last keys) may end while
    // the user is on the Recent tab: the focus and OK stay the recent list's,
    // where the keys went to the hidden search box and Enter opened the first
    // recent record instead of the one the arrows were meant to reach.
    const bool findTab = SSTab1->currentIndex() == 0;
    if (findTab && boxHadFocus)
        txtSearchString->setFocus();
    if (!m_found.isEmpty())
        SetListIndex(0);
    if (findTab)
        enableChoice(hasChoice());
    HourglassOff();
}

void frmFindFile::runPendingSearch()
{
    // The list on screen is still the one before the last keys: a choice made
    // now is meant for what was typed, so that search runs first.
    if (Timer1->isActive() && SSTab1->currentIndex() == 0)
        runSearch();
}

void frmFindFile::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Timer1->isActive() && SSTab1->currentIndex() == 0) {
        // OK may still be disabled from an empty list before the typing.
        runPendingSearch();
        if (cmdOK->isEnabled())
            OkMe(true);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmFindFile::SetListIndex(int n)
{
    QListWidget* list = activeList();
    if (n < 0 || n >= list->count())
        return;
    if (bMultiSelect)
        list->clearSelection();
    list->setCurrentRow(n, QItemSelectionModel::ClearAndSelect);
}

bool frmFindFile::eventFilter(QObject* watched, QEvent* event)
{
    // Coming into the box the line edit selects what it holds, and the first
    // key typed would replace an account prefix the box starts with: the
    // prefix stays, with the cursor after it.
    if (watched == txtSearchString && event->type() == QEvent::FocusIn && !m_prefix.isEmpty()
        && txtSearchString->text() == m_prefix)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (txtSearchString->text() == m_prefix) {
                    txtSearchString->deselect();
                    txtSearchString->setCursorPosition(int(m_prefix.size()));
                }
            },
            Qt::QueuedConnection);
    if (watched == txtSearchString && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        QListWidget* list = activeList();
        // Where several records may be chosen, Shift with an arrow extends
        // the choice as in the list itself: the list takes the key.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && bMultiSelect
            && keyEvent->modifiers().testFlag(Qt::ShiftModifier)) {
            if (list->count() > 0) {
                QKeyEvent forwarded(QEvent::KeyPress, key, keyEvent->modifiers());
                QApplication::sendEvent(list, &forwarded);
            }
            return true;
        }
        if (key == Qt::Key_Down && list->currentRow() < list->count() - 1) {
            SetListIndex(list->currentRow() + 1);
            return true;
        }
        if (key == Qt::Key_Up && list->currentRow() > 0) {
            SetListIndex(list->currentRow() - 1);
            return true;
        }
        // Over a long list the keyboard user pages from the box as in the
        // list itself; Home and End without Ctrl stay the box's own. The
        // list takes Ctrl+Home and Ctrl+End as Home and End: with Ctrl held
        // its multiple-choice list would move only the current row and leave
        // the chosen one where it was.
        const bool ctrl = keyEvent->modifiers().testFlag(Qt::ControlModifier);
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown
            || ((key == Qt::Key_Home || key == Qt::Key_End) && ctrl)) {
            if (list->count() == 0)
                return true;
            QKeyEvent forwarded(QEvent::KeyPress, key, keyEvent->modifiers() & ~Qt::ControlModifier);
            QApplication::sendEvent(list, &forwarded);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFindFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        txtSearchString->setFocus();
        txtSearchString->setCursorPosition(int(txtSearchString->text().size()));
    }
}

void frmFindFile::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    bCanceled = true;
    QDialog::closeEvent(event);
}

bool frmFindFile::refusedAsGone(const QList<int>& ids, bool recent)
{
    QSet<int> available;
    try {
        available = FindSearch::availableRecords(m_ctx.db, m_ctx.access, nType, ids);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return true;
    }
    const QSet<int> gone = QSet<int>(ids.cbegin(), ids.cend()) - available;
    if (gone.isEmpty())
        return false;
    AppMsgBox(FindSearch::recordUnavailableMessage(), vbOKOnly | vbExclamation, FindSearch::recordUnavailableTitle());
    if (recent) {
        // Left in the session's list, it came back at every Find, to be
        // refused again, and was stored with the list at the session's end.
        for (int id : gone)
            m_ctx.recent.RemoveFromRecent(id, nType);
        dropRecent();
    } else
        dropFound(gone);
    return true;
}

void frmFindFile::dropFound(const QSet<int>& goneIds)
{
    QListWidget* list = activeList();
    for (int row = int(m_found.size()) - 1; row >= 0; --row) {
        if (!goneIds.contains(m_found[row].id))
            continue;
        m_found.removeAt(row);
        delete list->takeItem(row);
    }
    // The row after a refused single choice is no choice of the user's: OK
    // waits for one, so that a second Enter does not take a neighbour.
    if (!bMultiSelect) {
        list->clearSelection();
        list->setCurrentRow(-1);
    }
    enableChoice(hasChoice());
    // OK may have had the focus and be off now: the focus would pass to
    // Cancel, which Enter would then press.
    txtSearchString->setFocus();
}

void frmFindFile::dropRecent()
{
    delete lstRecent->takeItem(lstRecent->currentRow());
    lstRecent->setCurrentRow(-1);
    enableChoice(hasChoice());
    lstRecent->setFocus();
}

bool frmFindFile::OkMe(bool bHide)
{
    const bool recentTab = SSTab1->currentIndex() == 1;
    QListWidget* list = recentTab ? lstRecent : activeList();
    if (list->currentRow() < 0)
        return false;
    if (recentTab) {
        const QListWidgetItem* item = list->currentItem();
        const int id = item->data(RecordIdRole).toInt();
        if (refusedAsGone({id}, true))
            return false;
        nNumSelected = 1;
        m_ids = {id};
        m_names = {item->text()};
    } else {
        if (!hasChoice())
            return false;
        QList<int> ids;
        QStringList names;
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)->isSelected() || row >= m_found.size())
                continue;
            ids.append(m_found[row].id);
            names.append(m_found[row].name);
        }
        // Every caller of a multiple choice keeps what it is handed (a
        // report's items, a list's members, a screen's products): a record
        // gone or hidden since the search is refused as a single one is.
        if (!ids.isEmpty() && (bMultiSelect || bRefuseUnavailable)
            && refusedAsGone(ids, false))
            return false;
        nNumSelected += int(ids.size());
        m_ids += ids;
        m_names += names;
    }
    bCanceled = false;
    // What a caller's search started with is not the user's choice to remember.
    if (nSearchBy < 0 || cmbSearchType->currentIndex() != nSearchBy)
        m_ctx.options.SaveOption(int(nType) + 1, LookupsSection, cmbSearchType->currentIndex());
    if (const int tag = FindSearch::filterOptionTag(nType); tag && (nSearchBy < 0 || cmbFilter->currentIndex() > 0))
        m_ctx.options.SaveOption(tag, SystemSection, std::max(0, cmbFilter->currentIndex()));
    if (!bMultiSelect && !m_ids.isEmpty()) {
        // A found row deleted or hidden at another workstation since the
        // search is handed back for the view to refuse with its message, but
        // a record that will not open is no recent record.
        bool available = recentTab || bRefuseUnavailable;
        if (!available) {
            try {
                available = FindSearch::recordAvailable(m_ctx.db, m_ctx.access, nType, m_ids.first());
            } catch (const DbError&) {
                available = false; // the view reports what it cannot read
            }
        }
        if (available)
            m_ctx.recent.AddToRecent(m_ids.first(), m_names.first(), nType);
    }
    if (bHide) {
        Timer1->stop();
        accept();
    }
    return true;
}

void frmFindFile::doubleClicked(QListWidgetItem* item)
{
    if (Timer1->isActive() && SSTab1->currentIndex() == 0) {
        QListWidget* list = activeList();
        const int row = list->row(item);
        const int clickedId = row >= 0 && row < m_found.size() ? m_found[row].id : 0;
        runPendingSearch();
        // The record clicked is taken when the new list still holds it,
        // otherwise the new list's first row.
        for (int i = 0; i < m_found.size(); ++i)
            if (m_found[i].id == clickedId) {
                SetListIndex(i);
                break;
            }
        if (list->currentRow() < 0)
            return; // nothing matches what was typed: the dialog stays open
    }
    // A recent record since deleted or hidden is refused in a message: the
    // dialog stays, as after Enter or OK, for the user to choose another.
    if (!OkMe(false))
        return;
    setEnabled(false);
    Timer2->start();
}

void frmFindFile::newClicked()
{
    Timer1->stop();
    bCanceled = false;
    bIsNew = true;
    accept();
}

void frmFindFile::cancelClicked()
{
    Timer1->stop();
    bCanceled = true;
    reject();
}

void frmFindFile::cardClicked()
{
    int id = 0;
    if (SSTab1->currentIndex() == 1) {
        if (const QListWidgetItem* item = lstRecent->currentItem())
            id = item->data(RecordIdRole).toInt();
    } else {
        QListWidget* list = activeList();
        for (int row = 0; row < list->count() && row < m_found.size(); ++row)
            if (list->item(row)->isSelected()) {
                id = m_found[row].id;
                break;
            }
    }
    if (id != 0 && m_ctx.showCard)
        m_ctx.showCard(id);
}

void frmFindFile::fillRecent()
{
    if (m_recentFilled)
        return;
    m_recentFilled = true;
    if (!isPickableKind(nType))
        return;
    const auto& entries = m_ctx.recent.list(nType);
    // A record renamed at another workstation is listed under the name it
    // has now; one read for the whole list. One gone or hidden keeps its old
    // name, and choosing it is refused.
    QList<int> ids;
    for (const RecentEntry& e : entries)
        if (e.id != 0 && !e.name.isEmpty())
            ids << e.id;
    QHash<int, QString> current;
    try {
        current = FindSearch::availableRecordNames(m_ctx.db, m_ctx.access, nType, ids);
    } catch (const DbError&) {
        current.clear(); // the stored names are shown; a choice checks the record again
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->id == 0 || it->name.isEmpty())
            continue;
        const QString stored = current.value(it->id);
        auto* item = new QListWidgetItem(stored.isEmpty() ? it->name : stored);
        item->setData(RecordIdRole, it->id);
        lstRecent->insertItem(0, item);
    }
}

void frmFindFile::tabChanged(int index)
{
    if (index == 1) {
        fillRecent();
        if (lstRecent->count() > 0 && lstRecent->currentRow() < 0)
            lstRecent->setCurrentRow(0);
    }
    enableChoice(hasChoice());
}

FindContext sessionFindContext()
{
    FindContext ctx{DBase::Current(), sessionOptions(), sessionRecentLists(), sessionChoices(), recordAccess()};
    ctx.projectTerm = QString::fromLatin1(Vocabulary::ProjectTerm);
    ctx.projectStatuses = Vocabulary::projectStatuses();
    ctx.showCard = [](int id) { ShowBusinessCard(id, true); };
    return ctx;
}

int PickRecord(const FindContext& context, const controls::PickRequest& request, QList<int>& ids, QStringList& names,
               int& count)
{
    QWidget* owner = request.owner;
    // Modal over the main window unless the caller names another owner.
    frmFindFile dialog(context, owner ? owner : QApplication::activeWindow());
    dialog.nType = request.kind;
    dialog.bShowNew = request.showNew;
    dialog.bMultiSelect = request.multiSelect;
    dialog.bAllowCreateNew = request.allowCreateNew;
    dialog.sSearchText = request.searchText;
    dialog.nSearchBy = request.searchBy;
    dialog.bRefuseUnavailable = request.refuseUnavailable;
    dialog.load();
    dialog.exec();
    QCoreApplication::processEvents();
    if (dialog.bCanceled)
        return -1;
    if (!dialog.bIsNew) {
        count = dialog.nNumSelected;
        ids = dialog.GetIDs();
        names = dialog.GetNames();
        return 1;
    }
    if (!request.allowCreateNew)
        return 0;
    // Quick entry starts from what the user was looking for.
    QString name;
    const int id = QuickEntry(context, request.kind, dialog.txtSearchString->text().trimmed(), name,
                              owner ? owner : QApplication::activeWindow());
    if (id == 0)
        return -1;
    count = 1;
    ids = {id};
    names = {name};
    return 1;
}

int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList& names, int& count)
{
    std::optional<FindContext> ctx;
    try {
        ctx.emplace(sessionFindContext());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return -1;
    }
    return PickRecord(*ctx, request, ids, names, count);
}

} // namespace tavrell::shell
