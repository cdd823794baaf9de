#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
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
    /// The Cancel button of an operation that can be stopped; hidden until offered.
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    /// Only HideProgressWindow closes it: the operation it tells of goes on.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_lblDone = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

/// Makes the progress window if needed and shows it over `owner` without
/// waiting.
void ShowProgressWindow(QWidget* owner = nullptr);
/// Sets the progress window's text; nothing when it is not shown.
void SetProgressText(const QString& text);
/// Shows `percent` (0 to 100) on the progress window's bar.
void SetProgressValue(int percent);
/// Offers a Cancel button on the progress window that calls `cancel`
/// (once; the button is then disabled while the operation winds down).
void ShowProgressCancel(std::function<void()> cancel);
/// Hides the progress window and destroys it.
void HideProgressWindow();
/// The progress window while it is shown, else null.
frmConvert* progressWindow();

} // namespace tavrell::vornick
