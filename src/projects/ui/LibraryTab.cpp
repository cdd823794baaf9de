/*
 * Shows the library documents filed under a project in a grid and lets the user mail one or check
 * it out. Selecting a row looks up the user's permission bits and enables the commands to match; a
 * command then looks the entry up again, since the grid's row may be out of date. The dialogs, the
 * mail program and the library store come in through the services, and a command whose services
 * are missing stays disabled.
 */
#include "projects/ui/LibraryTab.h"

#include "controls/GridColumn.h"
#include "controls/ui/genGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "projects/LibraryStore.h"

#include <QPointer>

namespace tavrell::projects {

namespace {

/// The library documents filed under a record: no rows added, edited or
/// deleted here; Get Copy, mailing and checking out a document.
void setUpLibraryGrid(controls::genGrid& grid)
{
    using controls::GridColumnType::RichText;
    // Column numbers such as `sortColumn` here and `TextTipColumn` below follow the order of the
    // AddCol calls, so inserting or moving a column means adjusting both.
    grid.InitGrid({.stamps = ChangeKind::Projects,
                   .table = QStringLiteral("reflib"),
                   .ownerColumn = QStringLiteral("FileID"),
                   .useExtra = true,
                   .extraCaption = QStringLiteral("&Get Copy"),
                   .sortColumn = 1,
                   .sortAscending = true});
    // The selected key is used as a DocID by selectedDocumentBits, and entryOf reads the same
    // column from the row. It therefore has to stay in the grid, though its width is 0.
    grid.setIDField(QStringLiteral("DocID"));
    grid.AddCol({.column = QStringLiteral("DocID"), .width = 0, .type = controls::GridColumnType::Number,
                 .sort = controls::GridSortKind::Number});
    grid.AddCol({.header = QStringLiteral("Title"), .column = QStringLiteral("Title"), .width = 3000});
    grid.AddCol({.header = QStringLiteral("Document Name"), .column = QStringLiteral("DocTitle"), .width = 3000});
    grid.AddCol({.header = QStringLiteral("Description/Comments"), .column = QStringLiteral("script"), .width = 100000,
                 .type = RichText});
    grid.setExtra2Caption(QStringLiteral("Ema&il Document"));
    grid.setExtra3Caption(QStringLiteral("Check &Out Document"));
    // Both stay off until selectionValid has seen the permissions of a selected document.
    grid.setExtra2Enabled(false);
    grid.setExtra3Enabled(false);
    grid.TextTipColumn = 3;
}

// Puts the grid's set-up in place before the base class receives it, replacing one the caller may
// have set.
recordview::GridTabSetUp withLibraryGrid(recordview::GridTabSetUp setUp)
{
    setUp.setUp = setUpLibraryGrid;
    return setUp;
}

} // namespace

LibraryTab::LibraryTab(DBase& db, ChangeStamps& stamps, recordview::GridTabSetUp setUp, LibraryTabServices services)
    : GridTab(db, stamps, withLibraryGrid(std::move(setUp))), m_services(std::move(services))
{
}

// The base class goes first because it makes the grid the signals are connected to. With the grid
// as context, the connections end when it is destroyed.
void LibraryTab::make(QWidget* page)
{
    GridTab::make(page);
    controls::genGrid* g = grid();
    QObject::connect(g, &controls::genGrid::Extra2, g, [this](RecSet* rs) { mailDocument(rs); });
    QObject::connect(g, &controls::genGrid::Extra3, g, [this](RecSet* rs) { checkOut(rs); });
}

// 0 means nothing is allowed, which also covers no grid, no library and an entry that is gone.
// With View and CheckOut granted on a document someone holds, View alone remains. A DbError passes
// to the caller.
int LibraryTab::selectedDocumentBits() const
{
    if (!grid() || !m_services.library)
        return 0;
    const int docId = grid()->selectedKey().toInt();
    const std::optional<LibraryEntry> entry = m_services.library->entryOfDocument(docId);
    if (!entry)
        return 0;
    int bits = m_services.library->permissions(*entry);
    // A document someone holds is not offered for check-out.
    if (entry->checkedOut())
        bits &= ~DocPermission::CheckOut;
    return bits;
}

void LibraryTab::selectionValid(bool valid)
{
    if (!grid())
        return;
    // The commands follow the user's bits on the selected document; the
    // store checks them again when one runs.
    int bits = 0;
    // A database error while merely moving through the rows turns the commands off instead of
    // raising a message.
    try {
        bits = valid ? selectedDocumentBits() : 0;
    } catch (const DbError&) {
        bits = 0;
    }
    // The services are tested before canMailAttachment is called, as calling an empty function
    // would throw.
    const bool mail = m_services.mailAttachment && m_services.canMailAttachment && m_services.canMailAttachment()
                      && m_services.mailFolder;
    if (m_services.offered)
        m_services.offered(valid && (bits & DocPermission::View), valid);
    grid()->setExtra2Enabled(valid && mail && (bits & DocPermission::View));
    grid()->setExtra3Enabled(valid && (bits & DocPermission::CheckOut) && bool(m_services.askSaveFileName));
}

std::optional<LibraryEntry> LibraryTab::entryOf(RecSet* rs) const
{
    if (!rs || !m_services.library)
        return std::nullopt;
    return m_services.library->entryOfDocument(rs->Cols(QStringLiteral("DocID")).toInt());
}

void LibraryTab::entryGone()
{
    // A command on it did nothing at all, without a word.
    AppMsgBox(QStringLiteral("This library entry no longer exists."), vbExclamation);
    // Read again once the grid's own command has ended, so the row goes.
    if (QPointer<controls::genGrid> g = grid())
        QMetaObject::invokeMethod(
            g,
            [g] {
                // The grid may have been destroyed between queueing and running this call; the
                // QPointer is then null.
                if (g)
                    g->ReFill(true);
            },
            Qt::QueuedConnection);
}

void LibraryTab::mailDocument(RecSet* rs)
{
    if (!rs || !m_services.library || !m_services.mailAttachment || !m_services.mailFolder)
        return;
    try {
        const std::optional<LibraryEntry> entry = entryOf(rs);
        if (!entry) {
            entryGone();
            return;
        }
        LibraryResult result;
        QString path;
        {
            // The inner block restores the cursor before a message or the mail program appears.
            WaitCursor wait;
            path = m_services.library->tempCopy(entry->id, m_services.mailFolder(), &result);
        }
        if (path.isEmpty()) {
            AppMsgBox(result.message, vbExclamation);
            return;
        }
        // A mail program that never started sent no copy: the document's
        // history would otherwise say it was mailed.
        if (!m_services.mailAttachment(entry->title, path))
            return;
        // The history is kept by document id, while tempCopy and checkOut take the id of the
        // library entry; the two aren't interchangeable.
        m_services.library->LogDocHistory(entry->docId, QString::fromLatin1(DocAction::EmailedCopy), -1, {}, path, {},
                                          m_services.library->computerName());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
}

void LibraryTab::checkOut(RecSet* rs)
{
    if (!rs || !m_services.library || !m_services.askSaveFileName)
        return;
    try {
        const std::optional<LibraryEntry> entry = entryOf(rs);
        if (!entry) {
            entryGone();
            return;
        }
        const QString path = m_services.askSaveFileName(documentFileName(entry->docTitle), grid());
        // An empty path means no file was chosen, so the command ends without a message and
        // nothing is checked out.
        if (path.isEmpty())
            return;
        LibraryResult result;
        {
            WaitCursor wait;
            result = m_services.library->checkOut(entry->id, path);
        }
        if (!result.ok())
            AppMsgBox(result.message, vbExclamation);
        // The selection hasn't changed, but the document's state may have: once it is checked out,
        // selectedDocumentBits drops CheckOut and the button goes off. This runs after a failed
        // attempt too, as someone else may hold the document by now.
        selectionValid(grid()->selectedRow() >= 0);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
}

} // namespace tavrell::projects
