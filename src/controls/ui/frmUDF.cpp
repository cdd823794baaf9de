/*
 * Runs a wizard over the one field definition held in the master's buffer. LoadForm copies the
 * buffer into the widgets, the chosen type decides whether a second step follows, and finish
 * checks the entries and copies them back. The buffer keeps its old contents until the last check
 * has passed, and the duplicate-name check relies on that, since it compares with the old name and
 * key. For a new field finish also leaves a free column in sNextAvailableCol, which the caller
 * reads along with bCanceled once the dialog has closed.
 */
#include "controls/ui/frmUDF.h"

#include "controls/UDFMaster.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrell::controls {

namespace {

// Either kind of quote counts, anywhere in the text. An empty text has none, so unused choice
// boxes pass.
bool hasQuote(const QString& text)
{
    return text.contains(u'"') || text.contains(u'\'');
}

// Entering the box selects its whole text.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The selection waits for the event loop: a click delivers its mouse press after the
        // focus, and that press would place the cursor and drop a selection made at once. With the
        // box as the timer's context, nothing runs if the box is destroyed first.
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        // The box still has to handle the event itself.
        return false;
    }
};

// The label has no parent yet; the page whose layout takes it in becomes its owner.
QLabel* wrapped(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmUDF::frmUDF(UDFMaster& master, DBase& db, const Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_master(master), m_db(db), m_session(session)
{
    setWindowTitle(QStringLiteral("Configure User Defined Field"));
    auto* selectAll = new SelectAllOnFocus(this);

    m_pages = new QStackedWidget(this);
    // Page 1: description, type, class, order.
    auto* page1 = new QWidget;
    auto* form = new QFormLayout;
    m_description = new QLineEdit;
    m_description->setMaxLength(80);
    m_description->installEventFilter(selectAll);
    m_type = new QComboBox;
    // The position in this list is stored as the field's Type, so the order must not change:
    // Single Choice is 5 and Multiple Choice 6, the numbers hasNextPage tests.
    m_type->addItems({QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("Currency"),
                      QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Single Choice"),
                      QStringLiteral("Multiple Choice"), QStringLiteral("Yes/No"), QStringLiteral("File")});
    m_class = new QComboBox;
    // The position is stored here too: "C - Personal" is 2, the class the personal queries in
    // CheckAvailability ask for.
    m_class->addItems({QStringLiteral("A - Global Read Only"), QStringLiteral("B - Global (Default)"),
                       QStringLiteral("C - Personal")});
    m_order = new QLineEdit(QStringLiteral("1"));
    // Only mirrors the spin control; finish stores the spin control's value, not this text.
    m_order->setReadOnly(true);
    m_spin = new QSpinBox;
    // A single position until the caller sets the range through spinOrder.
    m_spin->setRange(1, 1);
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(m_order);
    orderRow->addWidget(m_spin);
    m_orderLabel = new QLabel(QStringLiteral("Order in List"));
    form->addRow(QStringLiteral("Description"), m_description);
    form->addRow(QStringLiteral("Type"), m_type);
    form->addRow(QStringLiteral("Class"), m_class);
    form->addRow(m_orderLabel, orderRow);
    auto* v1 = new QVBoxLayout(page1);
    v1->addWidget(wrapped(QStringLiteral("You can use user defined fields to customize your application.  Below, enter a "
                                         "description for the field and select what type of information you wish to record.")));
    v1->addLayout(form);
    m_pages->addWidget(page1);

    // Page 2: decimals.
    auto* page2 = new QWidget;
    auto* v2 = new QVBoxLayout(page2);
    v2->addWidget(wrapped(QStringLiteral("For numeric and currency fields you can specify the number of decimals you "
                                         "would like to use.  ")));
    m_decimals = new QComboBox;
    // Item and index are the same number, so the index can be stored as the number of decimals.
    for (int d = 0; d <= 6; ++d)
        m_decimals->addItem(QString::number(d));
    auto* f2 = new QFormLayout;
    f2->addRow(QStringLiteral("Number of decimals"), m_decimals);
    v2->addLayout(f2);
    v2->addStretch();
    m_pages->addWidget(page2);

    // Page 3: 24 choices, three columns of eight.
    auto* page3 = new QWidget;
    auto* v3 = new QVBoxLayout(page3);
    v3->addWidget(wrapped(QStringLiteral("Please specify the choices to be offered.")));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 24; ++i) {
        auto* box = new QLineEdit;
        box->setMaxLength(60);
        box->installEventFilter(selectAll);
        // Fills downwards: with everything counted from 0, choice 10 goes to row 2 (10 % 8) of
        // column 1 (10 / 8).
        grid->addWidget(box, i % 8, i / 8);
        m_choices << box;
    }
    v3->addLayout(grid);
    m_pages->addWidget(page3);

    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_previous = new QPushButton(QStringLiteral("&Previous"));
    m_next = new QPushButton(QStringLiteral("&Next"));
    m_finish = new QPushButton(QStringLiteral("&Finish"));
    m_finish->setDefault(true);
    // All three stay disabled until typeChosen sets them for a type, which LoadForm sees to.
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    m_finish->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_cancel, m_previous, m_next, m_finish}) {
        // An auto-default button becomes the default when it gets the focus; without this, Enter
        // would no longer belong to Finish.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_finish->setDefault(true);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    main->addLayout(buttons);

    // Connected only now: filling the list already selects its first entry, and typeChosen needs
    // the buttons to exist.
    connect(m_type, &QComboBox::currentIndexChanged, this, &frmUDF::typeChosen);
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) { m_order->setText(QString::number(v)); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        bCanceled = true;
        reject();
    });
    connect(m_next, &QPushButton::clicked, this, &frmUDF::nextPage);
    connect(m_previous, &QPushButton::clicked, this, &frmUDF::previousPage);
    connect(m_finish, &QPushButton::clicked, this, &frmUDF::finish);
}

void frmUDF::LoadForm()
{
    HourglassOn();
    const UdfDefinition& b = m_master.UdfBuffer();
    m_description->setText(b.Descrpn);
    // Keeps a stored number inside the list: 12 would show as 8, a negative one as 0.
    m_type->setCurrentIndex(std::clamp(b.Type, 0, 8));
    // Called directly because the combo box signals only a change: type 0 on a fresh form changes
    // nothing and would leave Finish disabled.
    typeChosen();
    m_decimals->setCurrentIndex(std::clamp(b.Decimals, 0, 6));
    m_class->setCurrentIndex(std::clamp(b.Class, 0, 2));
    bCanceled = true;
    // An existing field keeps its column, and columns are reserved by class, so neither type nor
    // class may change. finish looks for a free column only for a new field.
    m_type->setEnabled(!bEdit);
    m_class->setEnabled(!bEdit);
    for (int i = 0; i < 24; ++i)
        m_choices[i]->setText(b.Choices[i]);
    m_pages->setCurrentIndex(0);
    HourglassOff();
}

// Accepting, rejecting and closing the window all end here. The base class goes first, so that the
// dialog is hidden before the focus moves.
void frmUDF::done(int result)
{
    QDialog::done(result);
    ReturnFocusToActiveView();
}

void frmUDF::setOrderVisible(bool visible)
{
    m_orderLabel->setVisible(visible);
    m_order->setVisible(visible);
    m_spin->setVisible(visible);
}

int frmUDF::currentPage() const
{
    return m_pages->currentIndex();
}

// Only these types need a further page: decimals for a number, the list of choices for the two
// choice types. The others finish from page 1.
bool frmUDF::hasNextPage() const
{
    const int t = m_type->currentIndex();
    return t == FieldType::Number || t == 5 || t == 6;
}

// Puts the buttons in their page 1 state, so it fits only while that page is shown; the type box
// is found nowhere else. Finish and Next exclude each other here, which makes the user see the
// second page before finishing.
void frmUDF::typeChosen()
{
    const bool more = hasNextPage();
    m_finish->setEnabled(!more);
    m_next->setEnabled(more);
    m_previous->setEnabled(false);
}

void frmUDF::nextPage()
{
    if (!hasNextPage())
        return;
    m_finish->setEnabled(true);
    m_previous->setEnabled(true);
    m_next->setEnabled(false);
    // Next is disabled under the user's key: the focus goes to what the page
    // asks, not on along the buttons of the foot.
    if (m_type->currentIndex() == FieldType::Number) {
        m_pages->setCurrentIndex(1);
        m_decimals->setFocus();
    } else {
        m_pages->setCurrentIndex(2);
        m_choices.front()->setFocus();
    }
}

// Does nothing for a type without a second page; finish relies on this when it calls here without
// checking the page.
void frmUDF::previousPage()
{
    if (!hasNextPage())
        return;
    m_finish->setEnabled(false);
    m_previous->setEnabled(false);
    m_next->setEnabled(true);
    m_pages->setCurrentIndex(0);
    m_type->setFocus();
}

// Leaves the first free column, in the order of Col, in sNextAvailableCol. Rows with userid 0 and
// a blank description stand for the columns on offer; those that are no slot column of this parent
// are passed over.
bool frmUDF::CheckAvailability()
{
    HourglassOn();
    const int cls = m_class->currentIndex();
    sNextAvailableCol.clear();
    if (cls != int(UdfClass::Personal)) {
        auto rs = m_db.OpenRecordset(
            QStringLiteral("SELECT Col FROM udfs WHERE Parent = ? AND COALESCE(Descrpn, '') = '' AND Class = ? AND userid = 0 ORDER BY Col"),
            {sParent, cls});
        for (; !rs->eof() && sNextAvailableCol.isEmpty(); rs->MoveNext())
            if (m_master.isSlotColumn(sParent, rs->Cols(QStringLiteral("Col")).toString()))
                sNextAvailableCol = rs->Cols(QStringLiteral("Col")).toString();
    } else {
        // A personal column is shared out per user: the row with userid 0 stays blank, and the
        // column counts as taken only if this user has a row of their own for it. Two users can
        // therefore hold the same column.
        auto rs = m_db.OpenRecordset(
            QStringLiteral("SELECT Col FROM udfs WHERE Parent = ? AND COALESCE(Descrpn, '') = '' AND Class = 2 AND userid = 0 ORDER BY Col"),
            {sParent});
        for (; !rs->eof() && sNextAvailableCol.isEmpty(); rs->MoveNext()) {
            const QString col = rs->Cols(QStringLiteral("Col")).toString();
            if (!m_master.isSlotColumn(sParent, col))
                continue;
            const int taken = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND Col = ? "
                                                         "AND Class = 2 AND userid = ?"),
                                          {sParent, col, m_session.userId()})
                                  .toInt();
            if (taken == 0)
                sNextAvailableCol = col;
        }
    }
    HourglassOff();
    if (!sNextAvailableCol.isEmpty())
        return false;
    AppMsgBox(QStringLiteral("All available user defined fields of class '%1' have been used.  You can change udf "
                             "classes through the Administration program from your Start Menu.")
                  .arg(m_class->currentText()),
              vbOKOnly);
    return true;
}

bool frmUDF::nameTaken(const QString& description) const
{
    // A field is known by its name wherever a user names it: a merge field
    // or an export's heading, a list condition or a Find column picked by
    // it. Two fields of one name would leave the first one found to answer
    // for both.
    if (!bEdit)
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM udfs WHERE Descrpn = ?"), {description}).toInt() > 0;
    // A field changed under its own name is let be, even where an older
    // office gave another field that name too.
    const UdfDefinition& edited = m_master.UdfBuffer();
    if (description == edited.Descrpn)
        return false;
    // The field's own row is left out by its old key, so this must run before finish overwrites
    // the buffer.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM udfs WHERE Descrpn = ? "
                                      "AND NOT (Parent = ? AND Col = ? AND userid = ?)"),
                       {description, sParent, edited.Col, edited.UserId})
               .toInt()
           > 0;
}

void frmUDF::finish()
{
    const int cls = m_class->currentIndex();
    // The right depends on the class chosen, so it is looked up on each attempt, before anything
    // else is checked.
    const Right right = udfClassRight(cls);
    if (!m_session.Rights(right)) {
        m_session.rights.ShowNoAccess(right);
        return;
    }
    const QString description = m_description->text().trimmed();
    m_description->setText(description);
    if (description.isEmpty()) {
        AppMsgBox(QStringLiteral("You must enter a description."), vbOKOnly);
        return;
    }
    if (hasQuote(description)) {
        AppMsgBox(QStringLiteral("You cannot use apostrophes or quotations in the User Defined Field name."), vbOKOnly);
        return;
    }
    // All 24 boxes are checked whatever the type, because all 24 are stored below.
    for (QLineEdit* c : m_choices) {
        if (hasQuote(c->text())) {
            AppMsgBox(QStringLiteral("You cannot use apostrophes or quotations in a choice."), vbOKOnly);
            return;
        }
    }
    // Finish is a button's handler: a database error is shown here.
    try {
        if (!bEdit && CheckAvailability()) {
            // Next is disabled on the second page, so this leads back to page 1, where another
            // class can be chosen.
            if (!m_next->isEnabled())
                previousPage();
            return;
        }
        if (nameTaken(description)) {
            AppMsgBox(QStringLiteral("You cannot have two user defined fields with the same name, including across "
                                     "different user defined field categories.  Enter a different name a press "
                                     "Finish when done"),
                      vbExclamation);
            return;
        }
    } catch (const DbError& e) {
        // An error thrown inside CheckAvailability skips the call there that ends the hourglass.
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation);
        return;
    }
    // Nothing below can refuse any more, so the buffer changes as a whole or not at all.
    UdfDefinition& b = m_master.UdfBuffer();
    b.Descrpn = description;
    b.Type = m_type->currentIndex();
    b.Decimals = m_decimals->currentIndex();
    b.Class = cls;
    b.Order = m_spin->value();
    // Only a personal field belongs to a user; the other classes are stored under 0, the userid
    // their free columns are searched by.
    b.UserId = cls == int(UdfClass::Personal) ? m_session.userId() : 0;
    for (int i = 0; i < 24; ++i)
        b.Choices[i] = m_choices[i]->text();
    bCanceled = false;
    accept();
}

} // namespace tavrell::controls
