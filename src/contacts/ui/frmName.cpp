/*
 * Lets the user edit a contact's name in its separate parts and keeps the result in the widgets
 * until the caller reads it. The caller loads the boxes through `setParts`, which also settles
 * whether the person-only rows show, and later collects them through `parts`. In between,
 * switching the type hides or shows rows, and leaving the surname fills an empty salutation. OK
 * shortens the title and the suffix before it clears `bCanceled`, so `parts` gives the final texts
 * only once the dialog has ended that way.
 */
#include "contacts/ui/frmName.h"

#include "controls/ui/ShownText.h"
#include "foundation/StorableText.h"
#include "foundation/ui/AutoCapitalize.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell::contacts {

namespace {

// The longest texts typed into the boxes.
constexpr int FirstLength = 60;
constexpr int MiddleLength = 20;
constexpr int LastLength = 30;
constexpr int DearLength = 80;

// Adding items to an empty combo selects the first of them, so the index goes back to -1
// afterwards and the box opens blank instead of on "Mr." or "Jr.". `NoInsert` keeps a typed text
// from joining the list when Enter is pressed.
QComboBox* freeTextCombo(const QStringList& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    return box;
}

} // namespace

frmName::frmName(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Name"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* typeLabel = new QLabel(QStringLiteral("This Contact is a"), this);
    optPerson = new QRadioButton(QStringLiteral("&Person"), this);
    optOther = new QRadioButton(QStringLiteral("&Other"), this);
    optPerson->setChecked(true);

    auto* frame = new QGroupBox(QStringLiteral("Name Details"), this);
    txtTitle = freeTextCombo({QStringLiteral("Mr."), QStringLiteral("Mrs."), QStringLiteral("Ms."), QStringLiteral("Dr."),
                              QStringLiteral("Miss"), QStringLiteral("Prof."), QStringLiteral("Mr. & Mrs.")},
                             frame);
    txtFirst = new QLineEdit(frame);
    txtFirst->setMaxLength(FirstLength);
    txtMiddle = new QLineEdit(frame);
    txtMiddle->setMaxLength(MiddleLength);
    txtLast = new QLineEdit(frame);
    txtLast->setMaxLength(LastLength);
    txtSuffix = freeTextCombo({QStringLiteral("Jr."), QStringLiteral("Sr."), QStringLiteral("I"), QStringLiteral("II"),
                               QStringLiteral("III")},
                              frame);
    txtDear = new QLineEdit(frame);
    txtDear->setMaxLength(DearLength);

    auto* grid = new QGridLayout(frame);
    // Label and field of a person-only row both go into `m_personOnly`, so `typeChosen` hides them
    // as a pair. The last name and the salutation stay out of it because they serve both types.
    const auto row = [&](int r, const QString& caption, QWidget* field, bool personOnly) {
        auto* label = new QLabel(caption, frame);
        label->setBuddy(field);
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
        if (personOnly)
            m_personOnly << label << field;
        return label;
    };
    row(0, QStringLiteral("Title"), txtTitle, true);
    row(1, QStringLiteral("First"), txtFirst, true);
    row(2, QStringLiteral("Middle"), txtMiddle, true);
    lblLast = row(3, QStringLiteral("Last"), txtLast, false);
    row(4, QStringLiteral("Suffix"), txtSuffix, true);
    row(5, QStringLiteral("Salutation"), txtDear, false);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    auto* layout = new QVBoxLayout(this);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(optPerson);
    typeRow->addWidget(optOther);
    typeRow->addStretch();
    layout->addLayout(typeRow);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    setMinimumWidth(twipsToPixels(3870));
    // The fixed-size constraint makes the window follow its layout, so it shrinks and grows as
    // `typeChosen` hides and shows rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // `textChanged` also fires for texts set by code, so a salutation proposed by `lastLeft`
    // passes through the capitalization just as typed text does.
    for (QLineEdit* box : {txtFirst, txtMiddle, txtLast, txtDear})
        connect(box, &QLineEdit::textChanged, this, [box] { AutoCapitalize(*box); });
    // The two radio buttons exclude each other, so a switch in either direction toggles
    // `optPerson` and one connection is enough.
    connect(optPerson, &QRadioButton::toggled, this, &frmName::typeChosen);
    txtLast->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &frmName::accepted);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        bCanceled = true;
        reject();
    });
}

void frmName::setParts(const NameParts& parts)
{
    (parts.person ? optPerson : optOther)->setChecked(true);
    // `toggled` stays silent when the checked button does not change, as when a person is loaded
    // into a new dialog, which already starts on Person. The direct call sets the rows and the
    // caption in that case too.
    typeChosen();
    txtTitle->setEditText(parts.title);
    // A part stored longer than its box takes typed (a surname the typed
    // full name gave) opens whole, so OK does not cut it.
    controls::showText(txtFirst, parts.first, FirstLength);
    controls::showText(txtMiddle, parts.middle, MiddleLength);
    controls::showText(txtLast, parts.last, LastLength);
    txtSuffix->setEditText(parts.suffix);
    controls::showText(txtDear, parts.dear, DearLength);
}

// Hidden boxes are read like visible ones: after a switch to Other, a first name typed earlier is
// still returned, and only `person` tells that it does not apply.
NameParts frmName::parts() const
{
    NameParts parts;
    parts.person = optPerson->isChecked();
    parts.title = txtTitle->currentText();
    parts.first = txtFirst->text();
    parts.middle = txtMiddle->text();
    parts.last = txtLast->text();
    parts.suffix = txtSuffix->currentText();
    parts.dear = txtDear->text();
    return parts;
}

void frmName::typeChosen()
{
    const bool person = optPerson->isChecked();
    // The texts of the hidden fields stay, so switching back shows them again.
    for (QWidget* w : m_personOnly)
        w->setVisible(person);
    // The same box holds a person's surname or the whole name of anything else, so only its
    // caption changes.
    lblLast->setText(person ? QStringLiteral("Last") : QStringLiteral("Name"));
}

void frmName::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer puts the focus after the showing has been handled, so this choice is the one
    // that lasts. With Other chosen the title is hidden, and the name box is the first one to
    // fill.
    QTimer::singleShot(0, this, [this] {
        if (txtTitle->isVisible())
            txtTitle->setFocus();
        else
            txtLast->setFocus();
    });
}

bool frmName::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still goes on to the box, which needs it for its own handling
    // of lost focus.
    if (watched == txtLast && event->type() == QEvent::FocusOut)
        lastLeft();
    return QDialog::eventFilter(watched, event);
}

void frmName::lastLeft()
{
    // A salutation the user has is never replaced.
    if (!txtDear->text().isEmpty())
        return;
    // First name and surname can run past the salutation's length; the box
    // alone would cut through a character and half of it be stored.
    QString proposal = proposedSalutation(txtTitle->currentText(), txtFirst->text(), txtLast->text());
    // Sixty typed characters of first name and thirty of surname already make 90 against the 80
    // allowed, so the cut comes before the text reaches the box.
    StorableText::cutToSize(proposal, DearLength);
    txtDear->setText(proposal);
}

void frmName::accepted()
{
    // Cut at a whole character: half an emoji would be stored as it is.
    for (const auto& [box, size] : {std::pair{txtTitle, NameParts::TitleLength}, std::pair{txtSuffix, NameParts::SuffixLength}}) {
        // These two combos get no length limit when they are built, so the limit is applied here.
        // `currentText` returns a copy, which is why a shortened text has to be written back for
        // `parts` to see it.
        QString text = box->currentText();
        if (StorableText::cutToSize(text, size))
            box->setEditText(text);
    }
    bCanceled = false;
    accept();
}

} // namespace tavrell::contacts
