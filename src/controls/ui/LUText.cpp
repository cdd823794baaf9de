#include "controls/ui/LUText.h"
#include "foundation/Twips.h"

#include "controls/RecordTexts.h"
#include "controls/RecordLookups.h"
#include "controls/RecordPicker.h"
#include "controls/RecordResolver.h"
#include "controls/ui/CaptionKeys.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/AutoCapitalize.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace tavrell::controls {

namespace {
constexpr int LookupButtonWidth = 225 / TwipsPerPixel;
constexpr int Gap = 1; // 10 twips
} // namespace

LUText::LUText(DBase& db, QWidget* parent)
    : QWidget(parent), m_db(db), m_text(new QLineEdit(this)), m_combo(new QComboBox(this)),
      m_button(new QToolButton(this))
{
    m_text->setObjectName(QStringLiteral("txtField"));
    m_combo->setObjectName(QStringLiteral("cmbField"));
    m_button->setObjectName(QStringLiteral("cmdSelect"));
    m_button->setText(QStringLiteral(".."));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_combo->setEditable(false);
    // One line high, as a typed field is: beside a taller neighbour (a frame
    // of options spanning its rows) a layout stretched the box to twice a
    // line, its ".." with it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_text->installEventFilter(this);
    // The field hands a focus it is given (by a host after a refusal, by its
    // caption's key) to the box shown; the bare field has nothing to type
    // into. No focus proxy: setting one moves the field in the focus chain,
    // out of the Tab order its host set.
    installEventFilter(this);
    installCaptionKeys();
    connect(m_text, &QLineEdit::textChanged, this, [this] {
        emit Change();
        if (m_hasFocus)
            m_typed = true;
    });
    connect(m_button, &QToolButton::clicked, this, &LUText::pick);
    connect(m_combo, &QComboBox::activated, this, &LUText::selectEntry);
    DoButton();
}

void LUText::setLookuptype(LookupKind type)
{
    m_type = type;
    m_text->clear();
    m_forceCombo = type == LookupKind::Employee;
    DoButton();
    if (type == LookupKind::Employee)
        LoadEmployeeCombo();
}

void LUText::setForceCombo(bool force)
{
    m_forceCombo = force;
    DoButton();
}

void LUText::setId(int id)
{
    m_id = id;
    showRecord(id);
}

void LUText::showRecord(int id)
{
    switch (m_type) {
    case LookupKind::Contact:
        m_text->setText(GetContactName(m_db, lookupScope().visibility, id, &bClient));
        break;
    case LookupKind::Project:
    case LookupKind::Account:
    case LookupKind::BillingAccount:
        if (m_forceCombo) {
            const int at = m_combo->findData(id);
            m_combo->setCurrentIndex(at >= 0 ? at : 0);
            m_combo->setEnabled(m_combo->count() > 0);
        } else {
            m_text->setText(GetFileAccNum(m_db, lookupScope().visibility, id));
        }
        break;
    case LookupKind::Product:
        m_text->setText(ProductInfoText(m_db, id, &nProductType));
        break;
    case LookupKind::Employee:
        if (id > 0 && m_combo->findData(id) < 0) {
            // A user the box does not hold (deleted since the record was
            // given to him) is shown as no one, never as the first user: the
            // record keeps him until another is chosen.
            m_combo->setCurrentIndex(-1);
            m_id = id;
            emit Changed(m_id);
        } else {
            selectEntry(GetEmployeeIndex(id));
        }
        break;
    default:
        break;
    }
    // A name wider than the box shows from its start, not its end.
    if (!m_text->hasFocus())
        m_text->setCursorPosition(0);
}

bool LUText::Enabled() const
{
    return m_text->isEnabled();
}

void LUText::setEnabled(bool enabled)
{
    m_text->setEnabled(enabled);
    m_button->setEnabled(enabled);
    m_combo->setEnabled(enabled);
}

bool LUText::Locked() const
{
    return m_text->isReadOnly();
}

void LUText::setLocked(bool locked)
{
    m_text->setReadOnly(locked);
    m_button->setEnabled(!locked);
    m_combo->setEnabled(!locked);
}

QVariantMap LUText::designSettings() const
{
    return {{QStringLiteral("Schedule"), m_schedule},      {QStringLiteral("IncludeNone"), m_includeNone},
            {QStringLiteral("IncludeAll"), m_includeAll},  {QStringLiteral("nLookupType"), int(m_type)},
            {QStringLiteral("Text"), m_text->text()},      {QStringLiteral("Enabled"), Enabled()},
            {QStringLiteral("Locked"), Locked()}};
}

void LUText::applyDesignSettings(const QVariantMap& s)
{
    const int type = s.value(QStringLiteral("nLookupType"), 0).toInt();
    m_type = type >= 0 && type <= int(LookupKind::Employee) ? LookupKind(type) : LookupKind::Contact;
    m_schedule = s.value(QStringLiteral("Schedule"), 0).toInt();
    m_includeNone = s.value(QStringLiteral("IncludeNone"), 0).toInt();
    m_includeAll = s.value(QStringLiteral("IncludeAll"), 0).toInt();
    setLocked(s.value(QStringLiteral("Locked"), false).toBool());
    setEnabled(s.value(QStringLiteral("Enabled"), true).toBool());
    if (m_type == LookupKind::Employee)
        m_forceCombo = true;
    DoButton();
    if (m_type == LookupKind::Employee)
        LoadEmployeeCombo();
}

void LUText::LoadEmployeeCombo()
{
    m_combo->clear();
    const EmployeeEntries entries = BuildEmployeeEntries(lookupScope(), m_includeAll, m_includeNone, m_schedule);
    for (int i = 0; i < entries.texts.size(); ++i)
        m_combo->addItem(entries.texts[i], entries.ids[i]);
    // The scope's users were read at logon.
    if (const std::optional<QSet<int>> now = usersNow(m_db))
        dropGoneUsers(*m_combo, *now);
    if (entries.defaultIndex >= 0)
        selectEntry(std::min(entries.defaultIndex, m_combo->count() - 1));
}

void LUText::KeepEmployees(const QSet<int>& userIds)
{
    if (m_type != LookupKind::Employee)
        return;
    // Only a user the box shows was chosen in it; a stored one it never held
    // stays the record's, shown as no one.
    if (dropGoneUsers(*m_combo, userIds)) {
        const QString none = QStringLiteral("[None]");
        selectEntry(std::max(0, m_combo->findText(none)));
    }
}

bool dropGoneUsers(QComboBox& combo, const QSet<int>& userIds)
{
    const int current = combo.currentIndex();
    bool currentGoes = false;
    for (int i = combo.count() - 1; i >= 0; --i) {
        const int user = combo.itemData(i).toInt();
        if (user > 0 && !userIds.contains(user)) {
            currentGoes = currentGoes || i == current;
            combo.removeItem(i);
        }
    }
    return currentGoes;
}

int LUText::GetEmployeeIndex(int userId) const
{
    const int at = m_combo->findData(userId);
    return at >= 0 ? at : 0;
}

void LUText::selectEntry(int index)
{
    if (index < 0 || index >= m_combo->count())
        return;
    m_combo->setCurrentIndex(index);
    m_id = m_combo->itemData(index).toInt();
    emit Changed(m_id);
}

QString LUText::theName() const
{
    return m_type == LookupKind::Employee ? QString() : m_text->text();
}

void LUText::CapNameVText()
{
    AutoCapitalize(*m_text);
}

void LUText::CapNameLUText()
{
    m_text->setText(m_text->text().toUpper());
    m_text->setCursorPosition(static_cast<int>(m_text->text().size()));
}

void LUText::DoButton()
{
    const int w = width();
    const int h = height();
    m_text->setVisible(!m_forceCombo);
    m_button->setVisible(!m_forceCombo);
    m_combo->setVisible(m_forceCombo);
    if (m_forceCombo) {
        m_combo->setGeometry(0, 0, w, h);
    } else {
        const int textWidth = std::max(0, w - LookupButtonWidth - Gap);
        m_text->setGeometry(0, 0, textWidth, h);
        m_button->setGeometry(textWidth + Gap, 0, LookupButtonWidth, h);
    }
}

void LUText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    DoButton();
}

QSize LUText::sizeHint() const
{
    return m_forceCombo ? m_combo->sizeHint() : QSize(m_text->sizeHint().width() + LookupButtonWidth, m_text->sizeHint().height());
}

void LUText::setMinimumCharacters(int count)
{
    setMinimumWidth(minimumSizeHint().width() + m_text->fontMetrics().averageCharWidth() * count);
}

QSize LUText::minimumSizeHint() const
{
    // The children are placed by hand, so no layout gives the field a minimum:
    // a narrow window would squeeze the name and its button out of sight.
    if (m_forceCombo)
        return m_combo->minimumSizeHint();
    const QSize text = m_text->minimumSizeHint();
    return {text.width() + Gap + LookupButtonWidth, text.height()};
}

int LUText::LookForName()
{
    // Symbols are stored in capitals and without blanks around them.
    if (m_type == LookupKind::Product)
        m_text->setText(m_text->text().trimmed().toUpper());
    const QString text = m_text->text();
    int found = 0;
    bool several = false;
    HourglassOn();
    try {
        if (m_type != LookupKind::Employee)
            found = ResolveRecordName(m_db, recordKindOf(m_type), text, lookupScope(), &several);
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(QStringLiteral("The name could not be looked up.\n\n") + QString::fromUtf8(e.what()), vbExclamation);
        return 0;
    }
    HourglassOff();
    if (found != 0) {
        if (m_type == LookupKind::Product)
            ProductInfoText(m_db, found, &nProductType);
        // A contact found by its surname alone shows its whole name.
        if (m_type == LookupKind::Contact && text.compare(GetContactName(m_db, lookupScope().visibility, found),
                                                          Qt::CaseInsensitive) != 0)
            showRecord(found);
        return found;
    }
    if (several) {
        if (RecordPicker* picker = recordPicker())
            return pickAmongSurnames(*picker, typedSurname(text));
    }
    switch (m_type) {
    case LookupKind::Contact:
    case LookupKind::Product: {
        const QString question = m_type == LookupKind::Contact
            ? QStringLiteral("Contact name not found.  Would you like to add this contact to your database?")
            : QStringLiteral("Product not found.  Would you like to add this product to your database?");
        if (AppMsgBox(question, vbYesNo) == vbYes) {
            RecordPicker* picker = recordPicker();
            QString entered;
            const int created = picker ? picker->QuickEntry(recordKindOf(m_type), text, entered) : 0;
            if (created != 0) {
                // The field names the record made, not the few letters typed.
                showRecord(created);
                return created;
            }
        }
        // Answered No, or the entry cancelled: the field is emptied, and the
        // user is brought back to see it so before the form goes on with none.
        m_text->clear();
        m_refused = true;
        return 0;
    }
    case LookupKind::Project:
        AppMsgBox(QStringLiteral("Unknown ") + QLatin1String(Vocabulary::ProjectTerm) + QStringLiteral(" name/number."));
        m_text->clear();
        m_refused = true;
        return 0;
    case LookupKind::Account:
    case LookupKind::BillingAccount:
        AppMsgBox(QStringLiteral("Unknown account name/number."));
        m_text->clear();
        m_refused = true;
        return 0;
    default:
        return 0;
    }
}

int LUText::pickAmongSurnames(RecordPicker& picker, const QString& surname)
{
    // Several contacts bear the surname typed: rather than say none is
    // there, the Find dialog lists them (by last name, whatever the user
    // searched by before) for the user to pick one, or make a new contact.
    QList<int> ids;
    QStringList names;
    if (picker.PickRecord({.kind = RecordKind::Contact, .showNew = true, .allowCreateNew = true,
                           .searchText = surname, .searchBy = 0, .refuseUnavailable = true},
                          ids, names)
            != 1
        || ids.isEmpty()) {
        m_text->clear();
        return 0;
    }
    m_text->setText(names.value(0));
    return ids.first();
}

void LUText::left()
{
    m_hasFocus = false;
    resolveTyped();
}

bool LUText::resolveTyped()
{
    if (!m_typed)
        return false;
    m_refused = false;
    m_id = m_text->text().trimmed().isEmpty() ? 0 : LookForName();
    emit Changed(m_id);
    m_typed = false;
    // A name or number nothing answers to is refused in a box, after which
    // the focus went on to a field the box had left unmarked: the user is
    // brought back to the field that needs another entry.
    if (m_refused && m_text->isVisible() && m_text->isEnabled()) {
        // Where no window manager hands the window back after the box, the
        // field would hold the focus unmarked.
        if (!m_text->window()->isActiveWindow())
            m_text->window()->activateWindow();
        m_text->setFocus(Qt::OtherFocusReason);
    }
    m_refused = false;
    return true;
}

void LUText::pick()
{
    if (!m_text->isEnabled() || m_text->isReadOnly())
        return;
    RecordPicker* picker = recordPicker();
    if (!picker)
        return;
    QList<int> ids;
    QStringList names;
    const bool offerNew = m_type == LookupKind::Contact || m_type == LookupKind::Product;
    // What the user typed is where the search starts.
    const QString typed = m_typed ? m_text->text().trimmed() : QString();
    // The field keeps what it is handed, and the record saved with it would
    // name a record gone since the dialog's search: the dialog refuses that.
    if (picker->PickRecord({.kind = recordKindOf(m_type), .showNew = offerNew, .allowCreateNew = offerNew,
                            .searchText = typed, .refuseUnavailable = true},
                           ids, names)
            != 1
        || ids.isEmpty())
        return;
    m_text->setText(names.value(0));
    m_typed = false;
    m_id = ids.first();
    if (m_type == LookupKind::Product)
        ProductInfoText(m_db, m_id, &nProductType);
    emit Changed(m_id);
}

bool LUText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::FocusIn) {
        QWidget* box = m_forceCombo ? static_cast<QWidget*>(m_combo) : m_text;
        if (box->isEnabled())
            box->setFocus(static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    if (watched == m_text) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_text->selectAll();
            m_hasFocus = true;
            m_typed = false;
            break;
        case QEvent::FocusOut:
            left();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::ControlModifier)) {
                pick();
                return true;
            }
            // Enter reaches a dialog's default button with the field never
            // left: the name typed is looked up first, so the button acts on
            // the record it names; one that names none stops the key here.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_typed) {
                const bool named = !m_text->text().trimmed().isEmpty();
                resolveTyped();
                if (named && m_id == 0)
                    return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::controls
