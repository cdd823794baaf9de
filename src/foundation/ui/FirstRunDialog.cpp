#include "foundation/ui/FirstRunDialog.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Logon.h"
#include "foundation/PasswordHash.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrell {

FirstRunDialog::FirstRunDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Office"));
    setHelpContext(this, NewOfficeHelpContext);
    auto* form = new QFormLayout;
    const auto field = [&](const QString& caption, int maxLength) {
        auto* e = new QLineEdit(this);
        if (maxLength > 0) {
            e->setMaxLength(maxLength);
            KeepWholeCharacters(e);
        }
        if (caption.isEmpty()) {
            form->addRow(QString(), e);
            return e;
        }
        // A label is as wide as its letters advance, and draws its text
        // clipped to that; the last letter's ink may reach past it and be
        // cut ("Telephon"): a little room after it.
        auto* label = new QLabel(caption, this);
        label->setBuddy(e);
        label->setMinimumWidth(label->sizeHint().width() + std::max(2, label->fontMetrics().averageCharWidth() / 2));
        form->addRow(label, e);
        return e;
    };
    txtName = field(QStringLiteral("&Your name"), 50);
    // Logon and passwords are checked when the form is accepted, not cut
    // while typed or preset: a cut password would not be the one the user
    // thinks they chose.
    txtLogon = field(QStringLiteral("&Logon"), 0);
    lblLogonLimit = new QLabel(QStringLiteral("At most %1 characters.").arg(logonWidth()), this);
    form->addRow(QString(), lblLogonLimit);
    txtPassword = field(QStringLiteral("&Password"), 0);
    txtPassword->setEchoMode(QLineEdit::Password);
    // Alt+C and Alt+O are Cancel's and OK's: a caption sharing one made the
    // key only move the focus between the two.
    txtConfirm = field(QStringLiteral("Con&firm password"), 0);
    txtConfirm->setEchoMode(QLineEdit::Password);
    txtCompany = field(QStringLiteral("Co&mpany"), 255);
    txtPhone = field(QStringLiteral("&Telephone"), 50);
    for (int i = 0; i < 3; ++i)
        txtAddress[i] = field(i == 0 ? QStringLiteral("&Address") : QString(), 255);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This office database is new. Enter the first employee, who "
                                                "will administer the office, and your company."),
                                 this));
    layout->itemAt(0)->widget()->setProperty("wordWrap", true);
    layout->addLayout(form);
    if (const FirstRunChoice* sample = sampleOfficeChoice()) {
        optEmpty = new QRadioButton(QStringLiteral("Start with an &empty office"), this);
        optSample = new QRadioButton(sample->caption, this);
        optEmpty->setChecked(true);
        layout->addWidget(optEmpty);
        layout->addWidget(optSample);
    }

    // Made after the choice of office, so that Tab reaches it before OK and
    // Cancel, in the order the dialog shows them.
    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void FirstRunDialog::preset(const QString& logon, const QString& password)
{
    txtLogon->setText(logon);
    txtPassword->setText(password);
    txtConfirm->setText(password);
}

FirstRunAnswers FirstRunDialog::answers() const
{
    FirstRunAnswers a;
    a.Name = txtName->text().trimmed();
    a.Logon = txtLogon->text().trimmed();
    a.Password = txtPassword->text();
    a.Company = txtCompany->text().trimmed();
    a.CompanyPhone = txtPhone->text().trimmed();
    a.CompanyAddress1 = txtAddress[0]->text().trimmed();
    a.CompanyAddress2 = txtAddress[1]->text().trimmed();
    a.CompanyAddress3 = txtAddress[2]->text().trimmed();
    a.sampleOffice = optSample && optSample->isChecked();
    return a;
}

void FirstRunDialog::accept()
{
    const FirstRunAnswers a = answers();
    QLineEdit* wrong = nullptr;
    QString text;
    if (a.Name.isEmpty()) {
        wrong = txtName;
        text = QStringLiteral("Please enter your name.");
    } else if (a.Logon.isEmpty() || a.Logon.contains(u'\'') || a.Logon.contains(u'"')) {
        wrong = txtLogon;
        text = QStringLiteral("Please enter a logon without quotes.");
    } else if (a.Logon.size() > logonWidth()) {
        wrong = txtLogon;
        text = QStringLiteral("The logon can have at most %1 characters.").arg(logonWidth());
    } else if (a.Password.size() < PasswordHash::MinLength) {
        // The first employee administers the office: no empty or short
        // password where the administration would set none.
        wrong = txtPassword;
        text = QStringLiteral("The password must have at least %1 characters.").arg(PasswordHash::MinLength);
    } else if (a.Password.size() > PasswordHash::MaxLength) {
        wrong = txtPassword;
        text = QStringLiteral("The password can have at most %1 characters.").arg(PasswordHash::MaxLength);
    } else if (a.Password != txtConfirm->text()) {
        wrong = txtConfirm;
        text = QStringLiteral("The two passwords differ.");
    }
    if (wrong) {
        AppMsgBox(text, vbOKOnly, windowTitle());
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    QDialog::accept();
}

std::optional<FirstRunAnswers> FirstRunDialog::ask(QWidget* parent, const QString& logon, const QString& password)
{
    FirstRunDialog dialog(parent);
    dialog.preset(logon, password);
    // At the first start the main window is not shown yet: the screen's centre.
    CentreOnParent(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answers();
}

} // namespace tavrell
