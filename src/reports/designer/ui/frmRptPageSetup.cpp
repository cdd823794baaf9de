/*
 * Builds the Page Setup dialog and carries values between its widgets and the caller. The setters
 * fill the widgets before the dialog runs. Afterwards PaperSize and PaperOrientation read the
 * widgets directly, while margins() returns m_margins, which accept() replaces only when
 * design::readMargins finds no invalid box. Box indexes 0 to 3 mean top, bottom, left and right in
 * the labels, in Text1 and in the texts passed to that check, so the order must stay the same in
 * each. m_cancel starts true and turns false only after a successful OK.
 */
#include "reports/designer/ui/frmRptPageSetup.h"

#include "foundation/AppMsgBox.h"
#include "reports/model/PaperSizes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrell::reports {

namespace {

/// A sheet of paper with lines of text, upright or turned.
QPixmap orientationPicture(bool landscape)
{
    // Either sheet fits the 48-pixel square, so the label keeps its size when the picture changes.
    // Centred, the upright sheet starts at (7, 2) and the turned one at (2, 7).
    const QSize size = landscape ? QSize(44, 34) : QSize(34, 44);
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QRect sheet(QPoint((48 - size.width()) / 2, (48 - size.height()) / 2), size);
    p.fillRect(sheet, Qt::white);
    p.setPen(Qt::black);
    // An outline drawn with a one-pixel pen extends one pixel past the rectangle's width and
    // height, so the rectangle is shrunk to keep the border on the sheet.
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    p.setPen(Qt::gray);
    // Upright, y runs from 8 to 38 and gives seven lines; turned, it runs from 13 to 33 and gives
    // five.
    for (int y = sheet.top() + 6; y < sheet.bottom() - 4; y += 5)
        p.drawLine(sheet.left() + 5, y, sheet.right() - 5, y);
    return picture;
}

} // namespace

frmRptPageSetup::frmRptPageSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRptPageSetup"));
    setWindowTitle(QStringLiteral("Page Setup"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setProperty("helpContext", HelpContext);
    auto* layout = new QGridLayout(this);

    auto* margins = new QGroupBox(QStringLiteral("Margins"));
    auto* marginForm = new QFormLayout(margins);
    const char* labels[] = {"Top (in):", "Bottom (in):", "Left (in):", "Right (in):"};
    for (int box = 0; box < 4; ++box) {
        Text1[box] = new QLineEdit;
        Text1[box]->setObjectName(QStringLiteral("Text1_%1").arg(box));
        marginForm->addRow(QString::fromLatin1(labels[box]), Text1[box]);
    }
    layout->addWidget(margins, 0, 0, 2, 1);

    auto* paper = new QGroupBox(QStringLiteral("Paper"));
    auto* paperForm = new QFormLayout(paper);
    cmbPaperSize = new QComboBox;
    cmbPaperSize->setObjectName(QStringLiteral("cmbPaperSize"));
    cmbPaperSize->addItems(paperSizeNames());
    paperForm->addRow(QStringLiteral("Size"), cmbPaperSize);
    layout->addWidget(paper, 0, 1);

    auto* orientation = new QGroupBox(QStringLiteral("Orientation"));
    auto* orientationGrid = new QGridLayout(orientation);
    imgOrientation = new QLabel;
    imgOrientation->setObjectName(QStringLiteral("imgOrientation"));
    optPortrait = new QRadioButton(QStringLiteral("Portrait"));
    optLandscape = new QRadioButton(QStringLiteral("Landscape"));
    optPortrait->setChecked(true);
    orientationGrid->addWidget(imgOrientation, 0, 0, 2, 1);
    orientationGrid->addWidget(optPortrait, 0, 1);
    orientationGrid->addWidget(optLandscape, 1, 1);
    layout->addWidget(orientation, 1, 1);
    // The two buttons share a parent and exclude each other, so choosing either one toggles
    // optPortrait and a single connection covers both.
    connect(optPortrait, &QRadioButton::toggled, this, &frmRptPageSetup::showOrientation);
    // optPortrait was checked before the connection existed, so the first picture has to be drawn
    // here.
    showOrientation();

    auto* buttons = new QDialogButtonBox;
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmRptPageSetup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);
}

void frmRptPageSetup::setMargins(const design::Margins& margins)
{
    m_margins = margins;
    for (int box = 0; box < 4; ++box)
        Text1[box]->setText(design::marginText(margins[size_t(box)]));
}

void frmRptPageSetup::setPaperSize(int code)
{
    // The list position is the paper code itself. A code past the end or below 0 clears the
    // selection instead of picking a wrong paper.
    cmbPaperSize->setCurrentIndex(code >= 0 && code < cmbPaperSize->count() ? code : -1);
}

int frmRptPageSetup::PaperSize() const
{
    return cmbPaperSize->currentIndex();
}

void frmRptPageSetup::setPaperOrientation(int orientation)
{
    (orientation == 2 ? optLandscape : optPortrait)->setChecked(true);
}

int frmRptPageSetup::PaperOrientation() const
{
    return optLandscape->isChecked() ? 2 : 1;
}

void frmRptPageSetup::showOrientation()
{
    imgOrientation->setPixmap(orientationPicture(optLandscape->isChecked()));
    imgOrientation->setProperty("landscape", optLandscape->isChecked());
}

void frmRptPageSetup::accept()
{
    std::array<QString, 4> texts;
    for (int box = 0; box < 4; ++box)
        texts[size_t(box)] = Text1[box]->text();
    // The margins are judged against the chosen page, so orientation and paper go along. With
    // nothing selected PaperSize() is -1, which is passed as 0, "Default".
    const design::MarginEntry entry = design::readMargins(texts, PaperOrientation(), std::max(0, PaperSize()));
    if (entry.invalidBox >= 0) {
        AppMsgBox(QStringLiteral("Invalid margin value"), vbOKOnly);
        Text1[entry.invalidBox]->setFocus();
        Text1[entry.invalidBox]->selectAll();
        return;
    }
    // Both members are set before QDialog::accept() closes the dialog, so the caller finds them
    // ready when it resumes.
    m_margins = entry.margins;
    m_cancel = false;
    QDialog::accept();
}

} // namespace tavrell::reports
