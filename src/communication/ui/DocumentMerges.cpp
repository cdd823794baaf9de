/*
 * Runs word-processor commands inside the program: a command name is looked up, its records are
 * gathered into a MergeSource, a template is chosen and merged, and the result is offered for
 * opening. The command object and the command server work on the same environment and merge state
 * that the views' merges use, so record ids set through one are seen by the other.
 * CommunicationError and DbError raised during a merge are turned into message boxes here, and
 * callers see an empty result. The hooks for choosing a template, refreshing views and finding the
 * documents folder are public members that the owner may set after construction.
 */
#include "foundation/ui/FileDialogs.h"
#include "communication/ui/DocumentMerges.h"

#include "communication/CommunicationError.h"
#include "communication/DefaultTemplates.h"
#include "communication/ExchangeFile.h"
#include "communication/MergeCorrespondence.h"
#include "communication/WordProcessorCommand.h"
#include "communication/ui/MergeServer.h"
#include "communication/ui/frmMergeFields.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace tavrell::communication {

namespace {

const QString ErrorTitle = QStringLiteral("Word Processing Error");

// Cancelling the dialog gives an empty string, which RunWPCommand takes as the end of the command.
QString chooseWithDialog(QWidget* owner, const QString& proposed)
{
    const QString chosen = QFileDialog::getOpenFileName(
        owner, QStringLiteral("Open Document"), FileDialogStartPath(proposed),
        QStringLiteral("Documents (*.docx *.odt *.rtf);;Word Documents (*.docx);;"
                       "OpenDocument Texts (*.odt);;Rich Text (*.rtf);;All files (*)"));
    RememberFileDialogFolder(chosen);
    return chosen;
}

/// Opens a document the program has just written, or says why it cannot and
/// where the document is.
void openWritten(const QString& path, const QString& title)
{
    // Asked before opening, so that the user gets the document's path and a hint to install a word
    // processor; the file stays on disk either way.
    if (!urlOpener().hasProgramFor(path)) {
        AppMsgBox(QStringLiteral("No program on this computer is registered to open %1 documents, so it could not be "
                                 "opened. Install a word processor, then open the document:\r\r%2")
                      .arg(QFileInfo(path).suffix().toUpper(), QDir::toNativeSeparators(path)),
                  vbExclamation, title);
        return;
    }
    OpenDocument(path);
}

} // namespace

frmMergeFields* DocumentMerges::mergeFieldsWindow() const
{
    return m_fields;
}

// m_commands is built from the members m_env and m_state, not from the parameter, which has been
// moved from by then. The class declares both ahead of m_commands, so they are initialised first;
// keep that order.
DocumentMerges::DocumentMerges(MergeEnvironment env, std::function<TemplateFormat()> format, QString templatesFolder,
                               QObject* parent)
    : QObject(parent),
      m_env(std::move(env)),
      m_format(std::move(format)),
      m_templates(std::move(templatesFolder)),
      m_commands(m_env, m_state)
{
    chooseTemplate = chooseWithDialog;
    // The public hook is looked up when a merge reports, not now, so it may be set, replaced or
    // left empty after construction.
    m_commands.correspondenceChanged = [this] {
        if (correspondenceChanged)
            correspondenceChanged();
    };
}

DocumentMerges::~DocumentMerges()
{
    // The window may have been destroyed already by the widget that owns it. The QPointer is null
    // in that case, so it is not deleted twice.
    if (m_fields)
        delete m_fields.data();
}

bool DocumentMerges::startServer()
{
    // The server object is made once and kept even when listening fails, so a later call tries
    // again with the same object.
    if (!m_server)
        m_server = new MergeServer(m_commands, this);
    if (m_server->listen(m_env.folder.path()))
        return true;
    AppMsgBox(QStringLiteral("The merge command server could not be started.  %1\n\nMerges started here still run; "
                             "templates and programs that send their commands to the program cannot reach it.")
                  .arg(m_server->errorText()),
              vbExclamation, ErrorTitle);
    return false;
}

// placeDefaultTemplate can raise a CommunicationError, which passes through here to the caller;
// RunWPCommand catches it and falls back to a bare path.
QString DocumentMerges::defaultTemplatePath(MergeLayout layout) const
{
    return placeDefaultTemplate(m_templates, layout, m_format());
}

void DocumentMerges::NewWordDocument()
{
    try {
        const TemplateFormat format = m_format();
        // The user's own document: in the documents folder, where the user
        // finds it again, when there is one to write into.
        const QString documents = documentsFolder ? documentsFolder() : QString();
        // An empty path or one that is no writable directory sends the new document to the session
        // folder instead. Both branches ask for a fresh file name, so an earlier document is not
        // overwritten.
        const QFileInfo folder(documents);
        const QString path = !documents.isEmpty() && folder.isDir() && folder.isWritable()
                                 ? freshFileIn(documents, QStringLiteral("Document"), formatSuffix(format))
                                 : m_env.folder.freshFile(QStringLiteral("Document"), formatSuffix(format));
        writePrivateFile(path, defaultTemplate(MergeLayout::Document, format));
        openWritten(path, QStringLiteral("New Document"));
    } catch (const CommunicationError& e) {
        AppMsgBox(e.text(), vbExclamation, ErrorTitle);
    }
}

QString DocumentMerges::RunWPCommand(const QString& command, qint32 id, int kind, const QString& path,
                                     const QString& status, QWidget* owner)
{
    // Cleared before any early return, so that a cancellation of the previous command is not
    // reported for this one.
    m_cancelled = false;
    const std::optional<WordProcessorCommand> wp = findWordProcessorCommand(command);
    if (!wp)
        return {};
    // Handled ahead of the merging commands because it needs no records, status or template path;
    // it shows its own errors and gives no result.
    if (wp->name == QLatin1String("NewWordDocument")) {
        NewWordDocument();
        return {};
    }
    if (!wp->merges)
        return {};
    MergeSource source;
    source.kind = RecordKind(kind);
    if (wp->list) {
        source.listId = id;
        // Statuses are read for list commands alone. Text that cannot be parsed ends the command
        // before the database is asked anything.
        if (!parseStatuses(status, source.statuses)) {
            AppMsgBox(QStringLiteral("The member statuses \"%1\" are not statuses of a list.").arg(status), vbExclamation,
                      ErrorTitle);
            return {};
        }
    } else {
        // An id of -1 stands for the ids held in the shared merge state; any other value, say 42,
        // merges that one record.
        source.ids = id == -1 ? m_state.mergeIds() : QList<qint32>{id};
    }
    QString templatePath = path;
    try {
        // A list with nobody to merge, or of records no merge reads (a
        // product list), is said before a template is asked for: chosen
        // first, it was chosen for nothing.
        if (!IsMergeableKind(source.kind))
            throw CommunicationError(UnmergeableKindText());
        if (source.isList() && CountListMembers(m_env.db, m_env.dictionary, m_env.visibility, source) == 0)
            throw CommunicationError(NoListMembersText());
        // A list's letter is always chosen; the others start from the path given.
        if (templatePath.isEmpty() || (wp->list && wp->layout == MergeLayout::Document)) {
            QString proposed;
            try {
                proposed = defaultTemplatePath(wp->layout);
            } catch (const CommunicationError& e) {
                // The shipped template could not be placed (its folder
                // read-only, say): the user's own templates are still to be
                // chosen, so the choice opens after the reason.
                AppMsgBox(e.text(), vbExclamation, ErrorTitle);
                // This path is just a starting point for the dialog: the file may not exist, as
                // placing it has just failed.
                proposed = QDir(m_templates).filePath(defaultTemplateName(wp->layout, m_format()));
            }
            // The caller may have turned the wait cursor on: the choice is
            // the user's to make, not the program's work.
            HourglassOff();
            templatePath = chooseTemplate(owner, proposed);
        }
        if (templatePath.isEmpty())
            return {};
        TemplateMerge templ = TemplateMerge::load(templatePath);
        // The bar runs from 0 to 1000 whatever the record count, and appears when the work is
        // expected to exceed half a second. Automatic closing and resetting are off, so it stays
        // until close() below.
        QProgressDialog progress(QStringLiteral("Merging..."), QStringLiteral("Cancel"), 0, 1000, owner);
        progress.setWindowTitle(QStringLiteral("Merge"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        const MergeOutcome outcome = MergeTemplate(
            m_env, templ, QFileInfo(templatePath).completeBaseName(), wp->layout, source, true,
            [&](qint64 done, qint64 total) {
                // Progress is scaled in 64 bits and capped: 250 of 2000 gives 125, while 2000 of
                // 2000 gives 1000 and is held at 999 until MergeTemplate returns. A total of zero
                // shows 0 instead of dividing by it.
                progress.setValue(total > 0 ? int(std::min<qint64>(done * 1000 / total, 999)) : 0);
                // The merge runs on this thread, so events are pumped here for the Cancel button
                // to react. The callback's false result then tells MergeTemplate to stop.
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            });
        progress.close();
        if (outcome.stopped) {
            m_cancelled = progress.wasCanceled();
            return {};
        }
        // The views are refreshed before the messages below, so they show the new history rows
        // even while a message box waits. A merge that wrote no history leaves them alone.
        if (!outcome.historyIds.isEmpty() && correspondenceChanged)
            correspondenceChanged();
        QStringList unfilled;
        if (!outcome.unknownFields.isEmpty())
            unfilled << QStringLiteral("The template names fields that are not in the field catalogue; they were left "
                                       "as written: ")
                            + outcome.unknownFields.join(QStringLiteral(", ")) + u'.';
        if (!outcome.otherKindFields.isEmpty())
            unfilled << QStringLiteral("The template names fields of other records than those merged, which this merge "
                                       "does not fill; they were left as written: ")
                            + outcome.otherKindFields.join(QStringLiteral(", ")) + u'.';
        // Unfilled fields are reported but do not undo the merge; both reasons, if present, share
        // one box.
        if (!unfilled.isEmpty())
            AppMsgBox(unfilled.join(QStringLiteral("\r\r")), vbInformation, QStringLiteral("Merge"));
        // The merged document lies in the program's private folder: say where.
        if (AppMsgBox(QStringLiteral("The merged document of %1 record(s) is saved as:\r\r%2\r\rDo you want to open it now?")
                          .arg(outcome.records)
                          .arg(QDir::toNativeSeparators(outcome.path)),
                      vbYesNo | vbQuestion, QStringLiteral("Merge"))
            == vbYes)
            openWritten(outcome.path, QStringLiteral("Merge"));
        // The result depends on the command: a list merge gives the document's path, a record
        // merge the ids of the history rows it wrote, joined into one string. Answering No to
        // opening does not change it.
        return wp->list ? outcome.path : joinIds(outcome.historyIds);
    } catch (const CommunicationError& e) {
        AppMsgBox(e.text(), vbExclamation, ErrorTitle);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation, ErrorTitle);
    }
    return {};
}

void DocumentMerges::showMergeFields(QWidget* owner)
{
    // An open window is reused with its contents and first owner; a later caller's owner matters
    // only when a new window has to be made.
    if (!m_fields)
        m_fields = new frmMergeFields(MergeFieldGroups(m_env.dictionary, m_env.hasRight), owner);
    m_fields->show();
    m_fields->raise();
    m_fields->activateWindow();
}

void DocumentMerges::userFieldsChanged(const QString&)
{
    // The whole catalogue is rebuilt whichever table changed. With no window there is nothing to
    // do, since the next one reads the catalogue when it is made.
    if (m_fields)
        m_fields->setCatalogues(MergeFieldGroups(m_env.dictionary, m_env.hasRight));
}

} // namespace tavrell::communication
