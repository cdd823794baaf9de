#include "shell/ui/frmBusinessCard.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/PlainTip.h"
#include "shell/RecordAccess.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tavrell::shell {

namespace {
std::function<void(const QString&, const QString&)> g_dialer;
std::function<void(const QString&, int, const QString&)> g_mailer;
}

void frmBusinessCard::setMailer(std::function<void(const QString&, int, const QString&)> mailer)
{
    g_mailer = std::move(mailer);
}

void frmBusinessCard::setDialer(std::function<void(const QString&, const QString&)> dialer)
{
    g_dialer = std::move(dialer);
}

frmBusinessCard::frmBusinessCard(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    lblName = new QLabel(this);
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblPersonType = new QLabel(this);
    lblCompany = new QLabel(this);
    lblAddress = new QLabel(this);
    // The card has no frame of its own to close it by: the mouse has this.
    lblClose = new QLabel(QStringLiteral(" X"), this);
    lblClose->setFont(bold);
    lblClose->setToolTip(QStringLiteral("Close"));
    lblClose->setCursor(Qt::PointingHandCursor);
    lblClose->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    // The name's line holds the X at its right and as wide a blank at its
    // left, so the name stands in the card's middle and never under the X.
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(0);
    top->setColumnMinimumWidth(0, lblClose->sizeHint().width());
    top->setColumnStretch(1, 1);
    top->addWidget(lblName, 0, 1);
    top->addWidget(lblClose, 0, 2, Qt::AlignRight | Qt::AlignTop);
    layout->addLayout(top);
    // The lines are the contact's fields as stored, which any user who may
    // edit the contact wrote: shown as text, never read as markup. The
    // lines above the phones stand in the card's middle, as printed.
    for (QLabel* l : {lblName, lblPersonType, lblCompany, lblAddress}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignHCenter);
        if (l != lblName)
            layout->addWidget(l);
    }
    for (QLabel*& l : lblPhone) {
        l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    }
    mnPopup = new QMenu(this);
    for (size_t k = 0; k < mnMenu.size(); ++k) {
        mnMenu[k] = mnPopup->addAction(QString());
        connect(mnMenu[k], &QAction::triggered, this, [this, k] { menuChosen(int(k)); });
    }
    cmdCall = new QPushButton(QStringLiteral("Call/Email..."), this);
    cmdDone = new QPushButton(QStringLiteral("&Done"), this);
    cmdDone->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCall);
    buttons->addWidget(cmdDone);
    layout->addLayout(buttons);
    connect(cmdDone, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdCall, &QPushButton::clicked, this,
            [this] { mnPopup->popup(cmdCall->mapToGlobal(QPoint(0, cmdCall->height()))); });
}

void frmBusinessCard::fill(const BusinessCardData& card, bool hideCall)
{
    ClientID = card.ClientID;
    sSalute = card.sSalute;
    m_name = card.name;
    m_entries = card.entries;
    lblName->setText(card.name);
    lblAddress->setText(card.address);
    lblPersonType->setText(card.personType);
    lblCompany->setText(card.company);
    if (card.hasEntries()) {
        for (size_t k = 0; k < mnMenu.size(); ++k) {
            mnMenu[k]->setText(plainMenuText(card.entries[k]));
            mnMenu[k]->setVisible(!card.entries[k].isEmpty());
        }
    } else {
        cmdCall->setEnabled(false);
    }
    for (size_t j = 0; j < lblPhone.size(); ++j)
        lblPhone[j]->setText(card.phoneLines[j]);
    if (hideCall)
        cmdCall->hide();
    fitToScreen();
}

void frmBusinessCard::fitToScreen()
{
    // A line as long as its fields hold (a 255-character street or e-mail
    // address) made the card wider than the screen, its Done button off it.
    // Such a line is shortened with an ellipsis; its tooltip holds it whole
    // (the Call/Email menu keeps the whole address).
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QMargins margins = layout()->contentsMargins();
    const int widest = shown->availableGeometry().width() * 3 / 4 - margins.left() - margins.right();
    QList<QLabel*> lines{lblName, lblPersonType, lblCompany, lblAddress};
    for (QLabel* l : lblPhone)
        lines << l;
    for (QLabel* l : lines) {
        const QString whole = l->text();
        QStringList parts = whole.split(u'\n');
        bool shortened = false;
        for (QString& part : parts) {
            if (l->fontMetrics().horizontalAdvance(part) <= widest)
                continue;
            part = l->fontMetrics().elidedText(part, Qt::ElideRight, widest);
            shortened = true;
        }
        if (!shortened)
            continue;
        l->setText(parts.join(u'\n'));
        l->setToolTip(plainToolTip(whole));
    }
}

bool frmBusinessCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblClose && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmBusinessCard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HourglassOff();
}

void frmBusinessCard::menuChosen(int index)
{
    const QString caption = m_entries[size_t(index)];
    const qsizetype sep = caption.indexOf(QStringLiteral(": "));
    const QString value = sep < 0 ? caption : caption.mid(sep + 2);
    if (caption.contains(QStringLiteral("E-mail")) && g_mailer) {
        g_mailer(value, ClientID, sSalute);
    } else if (caption.contains(QStringLiteral("E-mail"))) {
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(value);
        QDesktopServices::openUrl(mail);
    } else if (g_dialer) {
        g_dialer(m_name, value);
    } else {
        QUrl tel;
        tel.setScheme(QStringLiteral("tel"));
        tel.setPath(value);
        QDesktopServices::openUrl(tel);
    }
    accept();
}

void ShowBusinessCard(DBase& db, int contactId, bool hideCall, QWidget* owner)
{
    HourglassOn();
    std::optional<BusinessCardData> card;
    try {
        card = ReadBusinessCard(db, recordAccess().visibility(), contactId);
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    if (!card) {
        HourglassOff();
        AppMsgBox(contactNotFoundMessage(), vbOKOnly);
        return;
    }
    frmBusinessCard form(owner);
    form.fill(*card, hideCall);
    form.exec();
}

void ShowBusinessCard(int contactId, bool hideCall, QWidget* owner)
{
    ShowBusinessCard(DBase::Current(), contactId, hideCall, owner);
}

} // namespace tavrell::shell
