/*
 * Runs one typed SQL statement against an office file and shows its rows or the change it makes.
 * execute() checks the text and starts a trial run that does not commit; runStatement() does the
 * database work in a background thread and hands the outcome to showOutcome() in the window's
 * thread. For a change, showOutcome() asks the user and on Yes calls runStatement() again, this
 * time to commit, with the trial's row count as the number expected. One BackgroundWork serves
 * both runs, and busy() keeps a second statement from starting meanwhile.
 */
#include "vornick/ui/frmSQLStatement.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/PlainTip.h"
#include "vornick/SqlStatement.h"
#include "vornick/ui/BackgroundWork.h"
#include "vornick/ui/ButtonKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace tavrell::vornick {

namespace {

const QString kErrorTitle = QStringLiteral("Error Executing Statement");

/// Opens the office in the calling thread; throws OfficeFileError.
void openOffice(DBase& db, const QString& path)
{
    QString error;
    if (!db.openOffice(ConnectionSettings::sqlite(path), &error))
        throw OfficeFileError(error);
}

/// A value as its cell shows it: on one line, its line breaks as spaces.
QString oneLine(QString value)
{
    // The pair goes first: a CR LF becomes one space, where replacing the two characters singly
    // would leave two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\n', u' ');
    value.replace(u'\r', u' ');
    return value;
}

/// A number of rows in words: "1 row", "3 rows".
QString rowsText(int rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

} // namespace

frmSQLStatement::frmSQLStatement(QString DataBasePath, QWidget* parent)
    : QDialog(parent), m_dataBasePath(std::move(DataBasePath))
{
    setObjectName(QStringLiteral("frmSQLStatement"));
    setWindowTitle(QStringLiteral("Execute SQL Statement"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_work = new BackgroundWork(this);
    enterPressesFocusedButton(this);

    m_txtSQLStatement = new QPlainTextEdit;
    m_txtSQLStatement->setObjectName(QStringLiteral("txtSQLStatement"));
    m_txtSQLStatement->setMinimumSize(520, 120);
    m_cmdExecute = new QPushButton(QStringLiteral("&Execute"));
    m_cmdExecute->setObjectName(QStringLiteral("cmdExecute"));
    m_cmdExecute->setAutoDefault(false);
    connect(m_cmdExecute, &QPushButton::clicked, this, &frmSQLStatement::execute);
    auto* cmdCancel = new QPushButton(QStringLiteral("&Close"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSQLStatement::reject);

    m_lblResult = new QLabel;
    m_lblResult->setObjectName(QStringLiteral("lblResult"));
    m_grid = new QTableWidget;
    m_grid->setObjectName(QStringLiteral("grdResult"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per cell, cut with an ellipsis, as in the program's other
    // grids; a cell that is cut shows its whole value as its tool tip.
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // Tool tip events of an item view arrive at its viewport, so the filter sits there and not on
    // the grid.
    m_grid->viewport()->installEventFilter(this);
    m_grid->setVisible(false);
    m_grid->setMinimumHeight(200);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdExecute);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_txtSQLStatement, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lblResult);
    layout->addWidget(m_grid, 1);
}

frmSQLStatement::~frmSQLStatement() = default;

bool frmSQLStatement::busy() const
{
    return m_work->running();
}

void frmSQLStatement::reject()
{
    // A statement under way is stopped and undone with its transaction.
    m_work->stop();
    QDialog::reject();
}

void frmSQLStatement::execute()
{
    if (busy())
        return;
    // The grid and the line below the statement belong to the statement run
    // before: left standing, they would read as this one's outcome beside
    // its error or its question.
    m_grid->setVisible(false);
    m_lblResult->clear();
    QString statement;
    try {
        // Throws when the text cannot be taken as one statement; an empty result is told apart
        // below.
        statement = SqlStatement::single(m_txtSQLStatement->toPlainText());
    } catch (const OfficeFileError& e) {
        AppMsgBox(e.text(), vbOKOnly, kErrorTitle);
        return;
    }
    if (statement.isEmpty()) {
        AppMsgBox(QStringLiteral("Please enter a valid SQL statement"), vbOKOnly, QStringLiteral("No SQL statement"));
        return;
    }
    // The first run is a trial without commit, so there is no agreed row count to pass; -1 stands
    // in its place.
    runStatement(statement, false, -1);
}

void frmSQLStatement::runStatement(const QString& statement, bool commit, int expectedAffected)
{
    // Written by the worker and read by the finishing callback after the work has ended; shared
    // ownership keeps it alive for both.
    auto outcome = std::make_shared<StatementOutcome>();
    m_cmdExecute->setEnabled(false);
    m_work->start(
        [path = m_dataBasePath, statement, commit, expectedAffected, outcome](const ArchiveProgress& report) {
            // Opened, used and closed within the worker thread, so that no connection crosses
            // threads.
            DBase db;
            openOffice(db, path);
            try {
                // Closing the window stops the statement where it is.
                *outcome = SqlStatement::run(db, statement, commit, expectedAffected, [&report] { return report(0); });
            } catch (const DbError& e) {
                db.CloseDB();
                // Database errors get a hint to check the SQL, while other exceptions pass on
                // unchanged; the office is closed on both paths.
                throw OfficeFileError(e.text() + QStringLiteral("\nPlease check the SQL and try again"));
            } catch (...) {
                db.CloseDB();
                throw;
            }
            db.CloseDB();
        },
        [this, statement, commit, outcome](const QString& error) {
            m_cmdExecute->setEnabled(true);
            if (!error.isEmpty())
                AppMsgBox(error, vbOKOnly, kErrorTitle);
            else
                showOutcome(statement, commit, *outcome);
            // A change the user keeps emits this twice: after the trial, when showOutcome has
            // already started the second run, and after the committed run.
            emit statementFinished();
        });
}

// Answers tool tip requests over the grid itself: a cell whose text is cut or altered shows its
// full value, and any other spot hides the tip.
bool frmSQLStatement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_grid->viewport() || event->type() != QEvent::ToolTip)
        return QDialog::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QTableWidgetItem* item = m_grid->itemAt(help->pos());

    QString tip;
    if (item) {
        const QString whole = item->data(Qt::UserRole).toString();
        // The width left for text is the cell's less a margin on both sides: with a focus margin
        // of 2, a cell of 100 pixels has 100 - 2 * 3 = 94.
        const int room = m_grid->visualItemRect(item).width()
            - 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
        // The stored value differs from the cell's text when oneLine replaced line breaks, so such
        // a value gets a tip even when it fits.
        if (whole != item->text() || m_grid->fontMetrics().horizontalAdvance(item->text()) > room)
            tip = whole;
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), plainToolTip(tip), m_grid->viewport());
    }
    return true;
}

void frmSQLStatement::showOutcome(const QString& statement, bool committed, const StatementOutcome& outcome)
{
    if (outcome.query) {
        m_grid->clear();
        m_grid->setColumnCount(int(outcome.columns.size()));
        m_grid->setHorizontalHeaderLabels(outcome.columns);
        m_grid->setRowCount(int(outcome.rows.size()));
        for (int r = 0; r < outcome.rows.size(); ++r) {
            for (int c = 0; c < outcome.rows[r].size(); ++c) {
                auto* item = new QTableWidgetItem(oneLine(outcome.rows[r][c]));
                // The untouched value is kept beside the one-line text, for eventFilter to show.
                item->setData(Qt::UserRole, outcome.rows[r][c]);
                m_grid->setItem(r, c, item);
            }
        }
        m_grid->setVisible(true);
        // When more rows exist than are shown, the text names the limit; otherwise the count is
        // exact.
        m_lblResult->setText(outcome.more ? QStringLiteral("The first %1 rows.").arg(SqlStatement::ShownRows)
                                          : rowsText(int(outcome.rows.size())) + u'.');
        return;
    }
    m_grid->setVisible(false);
    if (committed) {
        m_lblResult->setText(outcome.structure ? QStringLiteral("The database's structure was changed (%1).").arg(outcome.kind)
                                               : rowsText(outcome.affected) + QStringLiteral(" changed."));
        return;
    }
    // Asked with no transaction open: the statement ran and was undone, and
    // runs again only when the user keeps its change. A change of structure
    // (a table dropped, renamed or altered) touches no row, so is never said
    // as "changes 0 rows".
    const QString question =
        outcome.structure
        ? QStringLiteral("This statement changes the database's structure: %1%2.  Do you wish to keep the change?")
              .arg(outcome.kind,
                   outcome.table.isEmpty() ? QString() : QStringLiteral(" of the table %1").arg(outcome.table))
        : QStringLiteral("This statement changes %1.  Do you wish to keep the change?").arg(rowsText(outcome.affected));
    // No is the default button, so Enter pressed without reading keeps the database as it was.
    if (AppMsgBox(question, vbYesNo | (outcome.structure ? vbExclamation : vbQuestion) | vbDefaultButton2)
        != vbYes) {
        m_lblResult->setText(QStringLiteral("Nothing was changed."));
        return;
    }
    // The count the user agreed to goes along, so that a run touching a different number can be
    // told apart: after a trial of 3 rows, 3 is expected.
    runStatement(statement, true, outcome.affected);
}

void ShowSqlStatementWindow(const QString& path, QWidget* owner)
{
    frmSQLStatement window(path, owner);
    window.exec();
    HourglassOff();
}

} // namespace tavrell::vornick
