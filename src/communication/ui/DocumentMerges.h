#pragma once

#include "communication/DocumentMerge.h"
#include "communication/MergeCommands.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tavrell::communication {

class MergeServer;
class frmMergeFields;

/// The session's document link: the word-processor commands the views run
/// (`RunWPCommand`), merged by the program itself from a template into a
/// document of the session folder that the user's word processor then
/// opens; the merge state; the command server; the "Merge Fields" window.
class DocumentMerges : public QObject {
    Q_OBJECT
public:
    /// `format` gives the user's template set; the shipped templates are
    /// placed in `templatesFolder`.
    DocumentMerges(MergeEnvironment env, std::function<TemplateFormat()> format, QString templatesFolder,
                   QObject* parent = nullptr);
    ~DocumentMerges() override;

    /// The program merges itself: always available.
    bool WPAvailable() const { return true; }
    /// Runs a word-processor command (see `shell::DocumentLink`); dialogs
    /// and messages are owned by `owner`. Any other command name does nothing.
    /// A list merge answers the merged document's path, empty when none was
    /// made (cancelled or failed).
    QString RunWPCommand(const QString& command, qint32 id, int kind, const QString& path, const QString& status,
                         QWidget* owner);
    /// Whether the user cancelled the last RunWPCommand's "Merging..."
    /// progress, so that a caller running a merge per record stops its run.
    bool lastMergeCancelled() const { return m_cancelled; }

    /// "NewWordDocument": a new letter from the shipped template, written
    /// into the user's documents folder (the session folder when there is
    /// none to write into) and opened; says why when no program opens it.
    void NewWordDocument();
    /// Opens the "Merge Fields" window (one, modeless).
    void showMergeFields(QWidget* owner);
    /// User-field definitions changed: an open "Merge Fields" window lists them again.
    void userFieldsChanged(const QString& table);

    MergeState& state() { return m_state; }
    MergeCommands& commands() { return m_commands; }
    const MergeEnvironment& environment() const { return m_env; }
    /// Starts the command server; when it cannot listen the user is told
    /// why (the program's own merges still run) and the result is false.
    bool startServer();
    MergeServer* server() const { return m_server; }
    frmMergeFields* mergeFieldsWindow() const;
    /// The shipped template of `layout` in the user's set (placed when missing).
    QString defaultTemplatePath(MergeLayout layout) const;

    /// Lets the user choose the template ("Open Document"), starting at
    /// `proposed`; empty when cancelled. Tests replace it.
    std::function<QString(QWidget* owner, const QString& proposed)> chooseTemplate;
    /// After merged correspondence was written: the active contact view refreshes.
    std::function<void()> correspondenceChanged;
    /// The user's documents folder, where a new document goes.
    std::function<QString()> documentsFolder;

private:
    MergeEnvironment m_env;
    std::function<TemplateFormat()> m_format;
    QString m_templates;
    MergeState m_state;
    MergeCommands m_commands;
    MergeServer* m_server = nullptr;
    QPointer<frmMergeFields> m_fields;
    bool m_cancelled = false;
};

} // namespace tavrell::communication
