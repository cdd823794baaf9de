/*
 * Puts a sample office among the first-run choices and builds it once it is chosen.
 * registerSampleOffice stores a function that calls FillSampleOffice later with the new database.
 * That call fills the tables first and then moves the dates to today, both under one progress
 * window.
 */
#include "setup/ui/SampleOfficeChoice.h"

#include "foundation/FirstRun.h"

#include <QApplication>
#include <QProgressDialog>

namespace tavrell::setup {

void FillSampleOffice(DBase& db, const SampleShape& shape, QWidget* parent)
{
    QProgressDialog window(QStringLiteral("Preparing the sample office..."), QString(), 0, 1, parent);
    window.setWindowTitle(QStringLiteral("Sample Office"));
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumDuration(0);
    // A value reaching the maximum would otherwise reset and close the window while the date shift
    // is still to run.
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setValue(0);
    SampleOffice office;
    office.progress = [&window](const QString& area, int done, int areas) {
        window.setMaximum(areas);
        window.setValue(done);
        window.setLabelText(QStringLiteral("Preparing the sample office: %1...").arg(area));
        // Only painting: the first run waits for the office, the user's input with it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const QDate today = QDate::currentDate();
    office.historyOnShift = today > sampleDate();
    office.fill(db, shape);
    window.setLabelText(QStringLiteral("Moving the sample office's dates to today..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ShiftSampleDates(db, today);
}

void registerSampleOffice(const SampleShape& shape)
{
    // The shape is captured by value, as the choice runs after this call has returned.
    setSampleOfficeChoice(FirstRunChoice{QStringLiteral("Start with a &sample office"), [shape](DBase& db) {
                                             FillSampleOffice(db, shape, QApplication::activeWindow());
                                         }});
}

} // namespace tavrell::setup
