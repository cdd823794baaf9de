#pragma once

#include "recordview/ui/GridTab.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrell {
class RecSet;
}
namespace tavrell::projects {

class LibraryStore;
struct LibraryEntry;

/// What the library tab works with.
struct LibraryTabServices {
    std::shared_ptr<LibraryStore> library;
    /// Whether a document can be mailed as an attachment here ("mailto:"
    /// links cannot carry one).
    std::function<bool()> canMailAttachment;
    /// Mails `path` as an attachment with `text` as the message; false when
    /// no mail program took it (the user was told).
    std::function<bool(const QString& text, const QString& path)> mailAttachment;
    /// A folder only this user may read, for the copies of mailed documents.
    std::function<QString()> mailFolder;
    /// The Save As dialog of a check-out, proposing a name; empty when cancelled.
    std::function<QString(const QString& proposed, QWidget* owner)> askSaveFileName;
    /// The buttons below follow the selected document: Get Copy and Properties.
    std::function<void(bool getCopy, bool properties)> offered;
};

/// The library tab: the library documents filed under the record shown
/// (`reflib` by `FileID`, keyed by `DocID`), no rows added, edited or
/// deleted here; Get Copy, "Ema&il Document" and "Check &Out Document",
/// each offered by the user's permission bits on the selected document
/// (check-out only while nobody holds it) and checked again by the store.
class LibraryTab : public recordview::GridTab {
public:
    /// `setUp` names the grid and gives its help, right, visibility and
    /// the view's connections; the grid's layout is the library's own.
    LibraryTab(DBase& db, ChangeStamps& stamps, recordview::GridTabSetUp setUp, LibraryTabServices services);

    /// The grid's selection changed (its Valid event): offers what the
    /// selected document's bits allow.
    void selectionValid(bool valid);

    void make(QWidget* page) override;

private:
    /// The current user's bits on the selected document; 0 for none.
    int selectedDocumentBits() const;
    /// The visible library entry of the grid row's document.
    std::optional<LibraryEntry> entryOf(RecSet* rs) const;
    /// The selected row's entry was deleted elsewhere since the grid was filled.
    void entryGone();
    void mailDocument(RecSet* rs);
    void checkOut(RecSet* rs);

    LibraryTabServices m_services;
};

} // namespace tavrell::projects
