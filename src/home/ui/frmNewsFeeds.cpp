/*
 * Manages the user's news subscriptions in a modal dialog: a list of feeds, an address box and a
 * number of items. ShowForm() fills the list through load(), and choosing an entry makes
 * selectEntry() read that feed from the store into the boxes. A save takes two steps: save()
 * checks the boxes and starts fetching the feed, and feedRead() runs when the fetch ends and
 * writes to the store only if the feed gave a title and a link. Between the two, setReading()
 * locks the controls, and closing the dialog drops the fetch.
 */
#include "home/ui/frmNewsFeeds.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Twips.h"
#include "foundation/ui/WidgetHelpers.h"
#include "home/RSSReader.h"
#include "shell/Reported.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrell::home {

namespace {

/// Runs a store operation; a refusal is told. False when it was refused.
bool stored(const std::function<void()>& work)
{
    return shell::RunReported(work, vbOKOnly);
}

} // namespace

// The network manager is kept by reference and must outlive the dialog. Nothing is read from the
// store here; that is left to load().
frmNewsFeeds::frmNewsFeeds(NewsFeedStore store, QNetworkAccessManager& network, QWidget* parent, FetchLimits limits)
    : QDialog(parent), m_store(std::move(store)), m_network(network), m_limits(limits)
{
    setObjectName(QStringLiteral("frmNewsFeeds"));
    setWindowTitle(QStringLiteral("Subscribed News Feeds"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lstFeeds = new QListWidget(this);
    lstFeeds->setObjectName(QStringLiteral("lstFeeds"));
    lstFeeds->setFixedSize(pixelsFromTwips(3375), pixelsFromTwips(2400));
    lblURL = new QLabel(QStringLiteral("Web Address:"), this);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    txtURL = new QLineEdit(this);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    lblURL->setBuddy(txtURL);
    lblNumber = new QLabel(QStringLiteral("Number of Items to show on Home:"), this);
    lblNumber->setObjectName(QStringLiteral("lblNumber"));
    txtNumber = new QLineEdit(this);
    txtNumber->setObjectName(QStringLiteral("txtNumber"));
    // Room for three digits and a margin of 12 pixels in the font in use, but not less than the
    // fixed minimum.
    txtNumber->setFixedWidth(std::max(pixelsFromTwips(375), txtNumber->fontMetrics().horizontalAdvance(u'0') * 3 + 12));
    lblNumber->setBuddy(txtNumber);
    // Until a subscription is selected the box offers the number a new feed gets, so a first
    // Save needs only an address.
    txtNumber->setText(QString::number(NewsFeedLimits::DefaultItemsShown));

    // The up-down control: two small arrows that step the number within its range.
    UpDown1 = new QWidget(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    auto* arrows = new QVBoxLayout(UpDown1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    const int arrowHeight = std::max(8, txtNumber->sizeHint().height() / 2);
    // The value of each step is copied into its lambda, since the list being looped over is gone
    // by the time an arrow is clicked. Holding an arrow down repeats the click, and without a
    // focus policy the arrows leave the focus where it was.
    for (const auto& [name, type, by] : {std::tuple{"up", Qt::UpArrow, 1}, std::tuple{"down", Qt::DownArrow, -1}}) {
        auto* arrow = new QToolButton(UpDown1);
        arrow->setObjectName(QString::fromLatin1(name));
        arrow->setArrowType(type);
        arrow->setFixedSize(16, arrowHeight);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, step = by] { stepNumber(step); });
    }

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdRemove = new QPushButton(QStringLiteral("&Remove"), this);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Neither Close nor Remove takes over the Enter key when it has the focus; Save stays the
    // default.
    cmdClose->setAutoDefault(false);
    cmdRemove->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstFeeds);
    layout->addWidget(lblURL);
    layout->addWidget(txtURL);
    layout->addWidget(lblNumber);
    auto* number = new QHBoxLayout;
    number->setSpacing(0);
    number->addWidget(txtNumber);
    number->addWidget(UpDown1);
    number->addStretch();
    layout->addLayout(number);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdRemove);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(lstFeeds, &QListWidget::currentRowChanged, this, [this] { selectEntry(); });
    connect(cmdSave, &QPushButton::clicked, this, &frmNewsFeeds::save);
    connect(cmdRemove, &QPushButton::clicked, this, &frmNewsFeeds::remove);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // No entry is selected yet; selectEntry() switches it on.
    cmdRemove->setEnabled(false);
}

frmNewsFeeds::~frmNewsFeeds()
{
    // A read still under way ends with the dialog, without a word.
    if (isReading()) {
        // Deleted at once and not later, so its finished signal can no longer reach feedRead().
        // HourglassOff() answers the HourglassOn() of setReading(true).
        delete m_reader;
        HourglassOff();
    }
}

// Close, Escape and the window's close box all arrive here. A running fetch is dropped first and
// the controls are unlocked, so the dialog is not left locked if it is shown again.
void frmNewsFeeds::reject()
{
    if (isReading()) {
        delete m_reader;
        setReading(false);
    }
    QDialog::reject();
}

bool frmNewsFeeds::load()
{
    QList<NewsSubscription> feeds;
    // The feeds are read before the list is cleared, so a refused read leaves the old entries
    // standing.
    if (!stored([&] { feeds = m_store.feeds(); }))
        return false;
    lstFeeds->clear();
    for (const NewsSubscription& feed : std::as_const(feeds)) {
        auto* entry = new QListWidgetItem(feed.title, lstFeeds);
        entry->setData(Qt::UserRole, feed.id);
    }
    // Making the first row current runs selectEntry(), which fills the boxes. With no feeds the
    // boxes keep what they had.
    if (lstFeeds->count() > 0)
        lstFeeds->setCurrentRow(0);
    return true;
}

void frmNewsFeeds::ShowForm()
{
    if (!load())
        return;
    CentreOnParent(this, parentWidget());
    exec();
}

// Gives the row of the subscription with this id, or -1 when it is not listed.
int frmNewsFeeds::entryOf(int id) const
{
    for (int i = 0; i < lstFeeds->count(); ++i)
        if (lstFeeds->item(i)->data(Qt::UserRole).toInt() == id)
            return i;
    return -1;
}

void frmNewsFeeds::selectEntry()
{
    const QListWidgetItem* entry = lstFeeds->currentItem();
    if (!entry) {
        cmdRemove->setEnabled(false);
        return;
    }
    // The entry holds only the id. Address and number are read from the store at each selection,
    // so a change made elsewhere shows up here.
    const int id = entry->data(Qt::UserRole).toInt();
    QList<NewsSubscription> feeds;
    if (!stored([&] { feeds = m_store.feeds(); }))
        return;
    for (const NewsSubscription& feed : std::as_const(feeds))
        if (feed.id == id) {
            txtURL->setText(feed.url);
            txtNumber->setText(QString::number(feed.numberToShow));
            cmdRemove->setEnabled(!isReading());
            return;
        }
    // Removed meanwhile at another workstation: its entry goes, so the boxes
    // never show the subscription selected before under this one's entry
    // (a Save would have changed that one).
    {
        // Taking the entry out and clearing the current row would each send currentRowChanged and
        // call selectEntry() again in the middle of this cleanup.
        const QSignalBlocker quiet(lstFeeds);
        delete lstFeeds->takeItem(lstFeeds->row(entry));
        lstFeeds->setCurrentRow(-1);
        lstFeeds->clearSelection();
    }
    txtURL->clear();
    txtNumber->setText(QString::number(NewsFeedLimits::DefaultItemsShown));
    cmdRemove->setEnabled(false);
}

// Text that is not a whole number becomes 0 for either arrow. Otherwise the step stops at the ends
// of the range: 5 goes up to 6, and 0 stays 0 on the way down.
void frmNewsFeeds::stepNumber(int by)
{
    bool ok = false;
    const int now = txtNumber->text().trimmed().toInt(&ok);
    txtNumber->setText(QString::number(std::clamp(ok ? now + by : 0, 0, NewsFeedLimits::MaxItemsShown)));
}

// Must be called in pairs, as the wait cursor is switched on by one call and off by the other.
// Remove comes back only if an entry is current.
void frmNewsFeeds::setReading(bool reading)
{
    cmdSave->setEnabled(!reading);
    cmdRemove->setEnabled(!reading && lstFeeds->currentItem());
    lstFeeds->setEnabled(!reading);
    txtURL->setReadOnly(reading);
    txtNumber->setReadOnly(reading);
    if (reading)
        HourglassOn();
    else
        HourglassOff();
}

void frmNewsFeeds::save()
{
    if (isReading())
        return;
    const QString url = txtURL->text().trimmed();
    if (url.isEmpty()) {
        AppMsgBox(QStringLiteral("Type the web address of a news feed."), vbOKOnly);
        txtURL->setFocus();
        return;
    }
    if (url.size() > NewsFeedLimits::TextLength) {
        AppMsgBox(QStringLiteral("A web address can be at most %1 characters long.").arg(NewsFeedLimits::TextLength), vbOKOnly);
        txtURL->setFocus();
        return;
    }
    bool whole = false;
    // An empty box, "3.5" or a number too large for an int all fail here and get the same message
    // as one out of range.
    const int number = txtNumber->text().trimmed().toInt(&whole);
    if (!whole || number < 0 || number > NewsFeedLimits::MaxItemsShown) {
        AppMsgBox(QStringLiteral("The number of items to show must be a whole number from 0 to %1.")
                      .arg(NewsFeedLimits::MaxItemsShown),
                  vbOKOnly);
        txtNumber->setFocus();
        txtNumber->selectAll();
        return;
    }
    // The controls are locked before the fetch starts. Address and number travel on with the
    // signal as they were checked here, so feedRead() does not look at the boxes again.
    setReading(true);
    m_reader = ReadNewsFeed(m_network, url, this, m_limits);
    connect(m_reader, &RSSReader::finished, this, [this, url, number] { feedRead(url, number); });
}

// Ends the fetch that save() started. The saved signal is sent on every way out, also when the
// feed was refused or not stored, so it tells that the attempt is over and not that it succeeded.
void frmNewsFeeds::feedRead(const QString& url, int numberToShow)
{
    RSSReader* reader = m_reader;
    m_reader.clear();
    // The reader is the sender of the signal being handled, so it is deleted only after control
    // returns to the event loop; its title and link can still be read below.
    reader->deleteLater();
    setReading(false);
    const QString title = reader->title();
    if (title.isEmpty() || reader->link().isEmpty()) {
        AppMsgBox(QStringLiteral("Unable to read news feed."), vbOKOnly);
        emit saved();
        return;
    }
    if (title.size() > NewsFeedLimits::TextLength) {
        AppMsgBox(QStringLiteral("The title of this news feed is longer than %1 characters, so it cannot be kept.")
                      .arg(NewsFeedLimits::TextLength),
                  vbOKOnly);
        emit saved();
        return;
    }
    const int selected = lstFeeds->currentRow();
    NewsSubscription feed{.title = title, .url = url, .numberToShow = numberToShow, .order = selected};
    stored([&] {
        DBase::Transaction tx(m_store.db());
        // The address decides, not the selected entry: a known address has its subscription
        // updated, an unknown one is added. The list is changed only after the commit, so a
        // failure in the store leaves it as it was.
        if (const std::optional<NewsSubscription> known = m_store.find(url)) {
            feed.id = known->id;
            m_store.update(feed);
            tx.commit();
            // The entry of the subscription that was saved takes the feed's title;
            // one added meanwhile at another workstation has none yet and is listed
            // at the end, as a new one.
            if (QListWidgetItem* entry = lstFeeds->item(entryOf(feed.id))) {
                entry->setText(title);
            } else {
                auto* added = new QListWidgetItem(title, lstFeeds);
                added->setData(Qt::UserRole, feed.id);
            }
            return;
        }
        feed.id = m_store.add(feed);
        tx.commit();
        // Listed at the end, as saved; the next opening lists by title.
        auto* entry = new QListWidgetItem(title, lstFeeds);
        entry->setData(Qt::UserRole, feed.id);
    });
    emit saved();
}

void frmNewsFeeds::remove()
{
    if (isReading())
        return;
    const QListWidgetItem* entry = lstFeeds->currentItem();
    if (!entry)
        return;
    const int id = entry->data(Qt::UserRole).toInt();
    // The entry leaves the list only once the store has removed the subscription.
    if (!stored([&] { m_store.remove(id); }))
        return;
    // takeItem() hands the entry over to the caller, so it must be deleted here.
    delete lstFeeds->takeItem(lstFeeds->row(entry));
    lstFeeds->setCurrentRow(-1);
    lstFeeds->clearSelection();
    cmdRemove->setEnabled(false);
}

} // namespace tavrell::home
