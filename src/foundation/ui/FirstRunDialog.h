#pragma once

#include "foundation/FirstRun.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrell {

/// Asks the person setting up a new office for the first employee (name,
/// logon, password) and the company (name, telephone, address), and, when
/// the program offers a sample office, whether to start with it or with an
/// empty office.
class FirstRunDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstRunDialog(QWidget* parent = nullptr);

    void preset(const QString& logon, const QString& password);
    FirstRunAnswers answers() const;

    /// Shows the dialog; nullopt when cancelled.
    static std::optional<FirstRunAnswers> ask(QWidget* parent, const QString& logon = {},
                                              const QString& password = {});

    QLineEdit *txtName, *txtLogon, *txtPassword, *txtConfirm, *txtCompany, *txtPhone;
    QLineEdit *txtAddress[3];
    QPushButton *cmdOK, *cmdCancel;
    /// Null when the program offers no sample office.
    QRadioButton *optEmpty = nullptr, *optSample = nullptr;
    QLabel* lblLogonLimit;

private:
    void accept() override;
};

} // namespace tavrell
