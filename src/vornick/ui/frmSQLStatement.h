#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tavrell::vornick {

class BackgroundWork;
struct StatementOutcome;

/// The window "Execute SQL Statement": one statement typed by the user, run
/// against the office `DataBasePath` names, in a transaction of its own. A
/// query shows its first rows in a grid; a change says how many rows it
/// touched and lands only when the user keeps it (it is run again then, and
/// undone when the database changed meanwhile). The office is opened for
/// each statement and closed again; the work runs in a thread of its own.
class frmSQLStatement : public QDialog {
    Q_OBJECT
public:
    explicit frmSQLStatement(QString DataBasePath, QWidget* parent = nullptr);
    ~frmSQLStatement() override;

    const QString& DataBasePath() const { return m_dataBasePath; }
    bool busy() const;

signals:
    /// A statement has ended and what it did was shown.
    void statementFinished();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void execute();
    /// Runs the statement in the background; `commit` with the rows the
    /// user agreed to change.
    void runStatement(const QString& statement, bool commit, int expectedAffected);
    void showOutcome(const QString& statement, bool committed, const StatementOutcome& outcome);

    QString m_dataBasePath;
    QPlainTextEdit* m_txtSQLStatement = nullptr;
    QPushButton* m_cmdExecute = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_lblResult = nullptr;
    BackgroundWork* m_work = nullptr;
};

/// Shows the statement window for the office at `path` modally and destroys
/// it when it closes.
void ShowSqlStatementWindow(const QString& path, QWidget* owner = nullptr);

} // namespace tavrell::vornick
