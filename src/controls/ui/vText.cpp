#include "controls/ui/vText.h"

#include "controls/FieldEntry.h"
#include "controls/ui/CaptionKeys.h"
#include "controls/ui/FieldPickers.h"
#include "controls/ui/frmDate.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DateMath.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/SortKey.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace tavrell::controls {

namespace {

// 225 twips at 15 twips to the pixel.
constexpr int ButtonWidth = 15;
constexpr int ButtonGap = 1;
// QLineEdit's own default maximum, which stands for "no limit"; 0 stands for it here.
constexpr int NoLengthLimit = 32767;

bool isDateType(int type)
{
    return type == FieldType::Date || type == FieldType::PriceDate;
}

QString plainLimit(double limit)
{
    const auto d = DecimalNumber::fromVariant(limit);
    return d ? d->toPlain() : QString::number(limit);
}

} // namespace

vText::vText(QWidget* parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_button(new QToolButton(this))
{
    m_field->setObjectName(QStringLiteral("txtField"));
    m_button->setObjectName(QStringLiteral("imgSelect"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_field->installEventFilter(this);
    setFocusProxy(m_field);
    installCaptionKeys();
    connect(m_field, &QLineEdit::textChanged, this, &vText::Changed);
    // A box's length cuts a paste at a UTF-16 unit: half an emoji at the
    // limit would be refused at the save as a character nobody sees.
    KeepWholeCharacters(m_field);
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_dropped.clear(); });
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        if (wholeValueWidth() > 0)
            updateGeometry();
    });
    connect(m_button, &QToolButton::clicked, this, &vText::OpenPicker);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(sizeHint());
    DoButton();
}

vText::~vText() = default;

void vText::setTexttype(int type)
{
    m_type = type;
    DoButton();
    Check();
    // A text the new type's check empties was typed for another type.
    m_dropped.clear();
    updateGeometry();
}

int vText::MaxLength() const
{
    return m_field->maxLength() == NoLengthLimit ? 0 : m_field->maxLength();
}

void vText::setMaxLength(int length)
{
    m_field->setMaxLength(length > 0 ? length : NoLengthLimit);
}

QSize vText::sizeHint() const
{
    const QSize field = m_field->sizeHint();
    return {field.width() + (hasButton() ? ButtonWidth + ButtonGap : 0), field.height()};
}

QSize vText::minimumSizeHint() const
{
    QSize field = m_field->minimumSizeHint();
    // The line edit's own minimum holds one character; the rest is its frame and margins.
    if (const int whole = wholeValueWidth(); whole > 0)
        field.setWidth(std::max(field.width(), whole + field.width() - m_field->fontMetrics().maxWidth()));
    return {field.width() + (hasButton() ? ButtonWidth + ButtonGap : 0), field.height()};
}

int vText::wholeValueWidth() const
{
    // A narrow window squeezes a box to its minimum, and a date or an amount cut
    // to its last characters reads as another value ("3.30" of 24,978.30, "2026"
    // of a date): these keep room for all of theirs. Never for more than the
    // widest value the box can hold (a date of the widest month, the largest
    // amount, negative): room for all of a longer text (an amount typed as
    // "1e200" and shown as its two hundred digits, a line typed into a date box
    // or shown again as not read) stretched the window past the screen, its
    // buttons out of reach; such a text scrolls in its box.
    const QFontMetrics metrics = m_field->fontMetrics();
    int widest = 0;
    if (isDateType(m_type)) {
        for (int month = 1; month <= 12; ++month)
            widest = std::max(widest, metrics.horizontalAdvance(FormatShortDate(QDate(2000, month, 28))));
        return widest;
    }
    if (m_type != FieldType::Currency)
        return 0;
    widest = metrics.horizontalAdvance(FormatFieldValue(u'-' + Currency::largest().toString(), FieldType::Currency,
                                                        AmountDecimals(m_decimals), true));
    return std::min(metrics.horizontalAdvance(m_field->text()), widest);
}

bool vText::hasButton() const
{
    switch (m_type) {
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::SingleChoice:
    case FieldType::MultipleChoice:
    case FieldType::YesNo:
    case FieldType::File:
    case FieldType::PriceDate:
        return true;
    default:
        return false;
    }
}

void vText::DoButton()
{
    const int w = width();
    const int h = height();
    if (hasButton()) {
        const int fieldWidth = std::max(w - ButtonWidth - ButtonGap, 0);
        m_field->setGeometry(0, 0, fieldWidth, h);
        m_button->setGeometry(fieldWidth + ButtonGap, 0, ButtonWidth, h);
        m_button->setVisible(true);
    } else {
        m_button->setVisible(false);
        m_field->setGeometry(0, 0, w, h);
    }
}

void vText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    DoButton();
}

void vText::Check()
{
    const QString text = m_field->text();
    switch (m_type) {
    case FieldType::Number:
        checkNumber();
        break;
    case FieldType::Currency:
        m_field->setText(FormatFieldValue(text, FieldType::Currency, AmountDecimals(m_decimals), true));
        break;
    case FieldType::Date:
    case FieldType::PriceDate:
    case FieldType::Time:
        m_field->setText(normalizedDateOrTime(text));
        break;
    case FieldType::YesNo:
        // A user field's empty value is no answer: shown as "No" it was
        // written as one by a mere visit, and a "Yes" could not be emptied.
        if (!(bIsUDFEntry && text.trimmed().isEmpty()))
            m_field->setText(NormalizeYesNoEntry(text));
        break;
    default:
        break;
    }
    if ((isDateType(m_type) || m_type == FieldType::Time) && m_field->text().isEmpty() && !text.trimmed().isEmpty())
        m_dropped = text;
}

QString vText::normalizedDateOrTime(const QString& text) const
{
    if (m_type == FieldType::Time)
        return m_wildcards ? NormalizeTimePattern(text) : NormalizeTimeEntry(text);
    return m_wildcards ? NormalizeDatePattern(text) : NormalizeDateEntry(text, QDate::currentDate());
}

bool vText::restoreDropped()
{
    if (!isDateType(m_type) && m_type != FieldType::Time)
        return false;
    const QString shown = m_field->text();
    // Shown again before, or not yet left: an OK pressed again, or by Enter
    // from inside the box, meets the entry still unread, never an empty box.
    if (!shown.trimmed().isEmpty())
        return normalizedDateOrTime(shown).isEmpty();
    if (m_dropped.trimmed().isEmpty())
        return false;
    m_field->setText(m_dropped);
    return true;
}

QString vText::unreadText(const QString& name) const
{
    const bool time = m_type == FieldType::Time;
    return QStringLiteral("\"%1\" is not a %2. Enter it as, for example, %3, or leave it empty.")
        .arg(name, time ? QStringLiteral("time") : QStringLiteral("date"),
             time ? FormatMediumTime(QTime(14, 30)) : FormatShortDate(QDate::currentDate()));
}

bool refuseUnreadEntry(const QList<NamedBox>& boxes)
{
    for (const NamedBox& named : boxes) {
        if (!named.box->restoreDropped())
            continue;
        AppMsgBox(named.box->unreadText(named.name), vbOKOnly | vbExclamation);
        named.box->setFocus();
        return true;
    }
    return false;
}

void vText::checkNumber()
{
    const QString formatted = FormatFieldValue(m_field->text(), FieldType::Number, m_decimals, true);
    m_field->setText(formatted);
    const auto value = DecimalNumber::parse(formatted);
    if (!value || (m_high == 0 && m_low == 0))
        return;
    // Compared in double precision: a single-precision copy lets values just
    // past a large limit through (16777217 reads as 16777216).
    const double v = value->toDouble();
    if (v >= m_low && v <= m_high) {
        m_lastAccepted = value->toPlain();
        return;
    }
    AppMsgBox(QStringLiteral("Number must be between ") + plainLimit(m_low) + QStringLiteral(" and ")
                  + plainLimit(m_high) + u'.',
              vbExclamation | vbOKOnly, QStringLiteral("Notice"));
    m_field->setText(m_lastAccepted);
}

QVariant vText::text() const
{
    const QString text = m_field->text();
    const QString trimmed = text.trimmed();
    switch (m_type) {
    case FieldType::Number:
        if (trimmed.isEmpty() || !DecimalNumber::parse(trimmed))
            return 0;
        return trimmed;
    case FieldType::Currency: {
        if (text.isEmpty())
            return 0;
        QString result = text;
        if (m_wildcards) {
            QString probe = text;
            if (!CheckWildcardValue(probe, FieldType::Currency))
                result.clear();
        } else if (const auto d = DecimalNumber::parse(text)) {
            result = d->toPlain();
        }
        if (!DecimalNumber::parse(result))
            return 0;
        return result;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::PriceDate: {
        if (text.isEmpty())
            return QVariant();
        if (m_wildcards)
            return text;
        const auto dt = m_type == FieldType::Time ? ReadTimeEntry(text) : ReadDateTimeText(text);
        return dt ? QVariant(*dt) : QVariant();
    }
    default:
        return trimmed;
    }
}

void vText::setText(const QVariant& value)
{
    const bool moment = value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate
                        || value.typeId() == QMetaType::QTime;
    if (value.isNull() || !value.isValid())
        m_field->setText(QString());
    else if (m_type == FieldType::Time && moment)
        // Its time of day: written whole, a moment at midnight reads as a
        // date alone, which is no time.
        m_field->setText(FormatFieldValue(value, FieldType::Time));
    else
        m_field->setText(VariantText(value).trimmed());
    Check();
    // Only what the user typed is shown again.
    m_dropped.clear();
}

QString vText::displayText() const
{
    return m_field->text();
}

bool vText::Enabled() const
{
    return m_field->isEnabled();
}

void vText::setFieldEnabled(bool enabled)
{
    m_field->setEnabled(enabled);
    m_button->setEnabled(enabled);
}

int vText::Alignment() const
{
    const Qt::Alignment a = m_field->alignment();
    if (a & Qt::AlignRight)
        return 1;
    if (a & Qt::AlignHCenter)
        return 2;
    return 0;
}

void vText::setAlignment(int alignment)
{
    const Qt::Alignment horizontal = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    m_field->setAlignment(horizontal | Qt::AlignVCenter);
}

bool vText::Locked() const
{
    return m_field->isReadOnly();
}

void vText::setLocked(bool locked)
{
    m_field->setReadOnly(locked);
    m_button->setEnabled(!locked);
}

void vText::ClearSelections()
{
    m_choices.clear();
    m_choiceCount = 0;
}

void vText::AddSelection(const QString& selection)
{
    m_choices.append(selection);
    m_choiceCount = static_cast<int>(m_choices.size());
}

void vText::CapNameVText()
{
    const QString text = m_field->text();
    const QString capitalised = AutoCapitalizeText(text, m_field->cursorPosition());
    if (capitalised != text) {
        m_field->setText(capitalised);
        m_field->setCursorPosition(static_cast<int>(capitalised.size()));
    }
}

bool vText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return handleKey(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            // After the mouse press that gave the focus, so the click does not undo it.
            QTimer::singleShot(0, m_field, [field = m_field] {
                if (field->hasFocus())
                    field->selectAll();
            });
            break;
        case QEvent::FocusOut: {
            // Another window taking the focus (the picker's own dialog, a
            // switch to another program) is not the user leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Check();
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool vText::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_Down) {
            OpenPicker();
            return true;
        }
        return false; // copy, paste and the like stay the text box's own
    }
    if (!bIsUDFEntry && (key == Qt::Key_Down || key == Qt::Key_Up)
        && (isDateType(m_type) || m_type == FieldType::Time)) {
        stepDateOrTime(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    int code = key;
    emit KeyDown(code);
    return code == 0;
}

bool vText::stepDateOrTime(int direction)
{
    const auto dt = m_type == FieldType::Time ? ReadTimeEntry(m_field->text()) : ReadDateTimeText(m_field->text());
    if (!dt)
        return false;
    if (isDateType(m_type)) {
        // Past the first or last day the field would show a date it refuses
        // when read back: the key leaves the day as it is.
        const QDate day = dt->date().addDays(direction);
        if (day >= FirstFieldDay() && day <= LastFieldDay())
            m_field->setText(FormatFieldValue(day, FieldType::Date));
    } else {
        // QTime steps by an int of seconds, which an interval of more than
        // 35,791,394 minutes overflows; only its time of day moves the clock.
        const int seconds = int(qint64(60) * SlotMinutes() * direction % (24 * 3600));
        m_field->setText(FormatFieldValue(dt->time().addSecs(seconds), FieldType::Time));
    }
    return true;
}

void vText::OpenPicker()
{
    switch (m_type) {
    case FieldType::Date:
    case FieldType::PriceDate:
        pickDate();
        break;
    case FieldType::Time:
        pickTime();
        break;
    case FieldType::SingleChoice:
    case FieldType::MultipleChoice:
        pickChoices();
        break;
    case FieldType::YesNo:
        pickYesNo();
        break;
    case FieldType::File:
        pickFile();
        break;
    default:
        return;
    }
    m_field->setFocus();
}

void vText::pickDate()
{
    frmDate dialog(this);
    dialog.bIsDate = true;
    dialog.vDate = m_field->text();
    dialog.ReSetDate();
    dialog.exec();
    if (const auto dt = ReadDateTime(dialog.vDate))
        m_field->setText(FormatShortDate(dt->date()));
}

void vText::pickTime()
{
    frmDate dialog(this);
    dialog.bIsDate = false;
    if (const auto dt = ReadTimeEntry(m_field->text()))
        dialog.vTime = *dt;
    dialog.ResetTime();
    dialog.exec();
    if (const auto dt = ReadDateTime(dialog.vTime))
        m_field->setText(FormatMediumTime(dt->time()));
}

void vText::pickChoices()
{
    FieldPickers* pickers = fieldPickers();
    if (!pickers)
        return;
    const auto chosen = pickers->pickChoices(this, selections(), m_field->text(),
                                             m_type == FieldType::SingleChoice);
    if (chosen)
        m_field->setText(*chosen);
}

void vText::pickYesNo()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnMyPopup"));
    QAction* yes = menu.addAction(QStringLiteral("Yes"));
    QAction* no = menu.addAction(QStringLiteral("No"));
    yes->setCheckable(true);
    no->setCheckable(true);
    const QString upper = m_field->text().toUpper();
    if (upper == u"YES")
        yes->setChecked(true);
    else if (upper == u"NO")
        no->setChecked(true);
    QAction* chosen = menu.exec(mapToGlobal(m_button->geometry().topLeft()));
    if (chosen)
        m_field->setText(chosen->text());
}

void vText::pickFile()
{
    FieldPickers* pickers = fieldPickers();
    if (!pickers)
        return;
    if (m_field->text().trimmed().isEmpty())
        m_field->setText(pickers->browseForFile(this));
    else
        pickers->openDocument(this, m_field->text().trimmed());
}

} // namespace tavrell::controls
