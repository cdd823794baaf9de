#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QWidget;

namespace tavrell::vornick {

/// The progress window of the long operations of the database management
/// utility: a small window without a close box, centred, with an icon and
/// one line saying what is being done (`lblDone`). It does not block: the
/// operation runs on, and the program's window stays usable.
class frmConvert : public QDialog {
    Q_OBJECT
public:
    explicit frmConvert(QWidget* parent = nullptr);
    QLabel* lblDone() const { return m_lblDone; }
    /// The bar of an operation that counts its steps; hidden until used.
    QProgressBar* bar() const { return m_bar; }

protected:
    /// Only HideProgressWindow closes it: the operation it tells of goes on.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_lblDone = nullptr;
    QProgressBar* m_bar = nullptr;
};

/// Makes the progress window if needed and shows it over `owner` without
/// waiting.
void ShowProgressWindow(QWidget* owner = nullptr);
/// Sets the progress window's text; nothing when it is not shown.
void SetProgressText(const QString& text);
/// Shows `percent` (0 to 100) on the progress window's bar.
void SetProgressValue(int percent);
/// Hides the progress window and destroys it.
void HideProgressWindow();
/// The progress window while it is shown, else null.
frmConvert* progressWindow();

} // namespace tavrell::vornick
