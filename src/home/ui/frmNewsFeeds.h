#pragma once

#include "home/NewsFeedStore.h"
#include "home/RSSReader.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;
class QToolButton;

namespace tavrell::home {

/// "Subscribed News Feeds": the logged-on user's news-feed subscriptions,
/// listed by title, to add, change and remove. Save reads the typed address
/// as a feed first and stores the feed's own title ("Unable to read news
/// feed." when it gives none); an address the user has already (letter case
/// aside) is that subscription changed, never a second one. Every change is
/// written at once; Close only closes.
class frmNewsFeeds : public QDialog {
    Q_OBJECT
public:
    frmNewsFeeds(NewsFeedStore store, QNetworkAccessManager& network, QWidget* parent = nullptr, FetchLimits limits = {});
    ~frmNewsFeeds() override;

    /// Lists the subscriptions, selects the first and shows the dialog
    /// modally until it is closed. A store that cannot be read is told and
    /// the dialog is not shown.
    void ShowForm();
    /// Lists the subscriptions and selects the first, without showing.
    bool load();

    /// Starts the save of the typed subscription; while the feed is read the
    /// dialog's commands wait (`isReading`).
    void save();
    /// Removes the selected subscription at once, without asking.
    void remove();
    bool isReading() const { return m_reader != nullptr; }

    QListWidget* lstFeeds = nullptr;
    QLabel* lblURL = nullptr;
    QLineEdit* txtURL = nullptr;
    QLabel* lblNumber = nullptr;
    QLineEdit* txtNumber = nullptr;
    QWidget* UpDown1 = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdClose = nullptr;

    /// Close (also Escape): a read still under way ends without a word.
    void reject() override;

signals:
    /// A save ended, written or not.
    void saved();

private:
    void selectEntry();
    void stepNumber(int by);
    void feedRead(const QString& url, int numberToShow);
    void setReading(bool reading);
    /// The entry whose item data is `id`; -1 when none.
    int entryOf(int id) const;

    NewsFeedStore m_store;
    QNetworkAccessManager& m_network;
    FetchLimits m_limits;
    QPointer<RSSReader> m_reader;
};

} // namespace tavrell::home
