/*
 * Small services for the windows: conversion between twips and pixels, selection in list and combo
 * boxes, clean text entry, help contexts and window placement. The centring functions and
 * KeepOnScreen choose a screen, work out the window's size and go through placeWithin, which keeps
 * the frame inside the available area. Focus return and help each go through one program-wide
 * callback, which has to be installed first; until then a request does nothing. Help numbers are
 * kept as widget properties and looked up through the parents.
 */
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tavrell {

namespace {

double dpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// Selects the first row that `match` accepts. A null value or no match falls back to row 0, so
// earlier selections do not linger.
template <typename Box, typename Match>
void selectFirst(Box* box, const QVariant& value, Match match)
{
    int found = 0;
    if (!value.isNull()) {
        for (int i = 0; i < box->count(); ++i)
            if (match(i)) {
                found = i;
                break;
            }
    }
    box->setCurrentRow(found);
}

} // namespace

// An inch has 1440 twips, so at 96 dpi a pixel is 15. Rounding makes the trip back inexact: 100
// twips become 7 pixels, which become 105 twips.
int twipsToPixels(int twips)
{
    return int(std::lround(twips * dpi() / 1440.0));
}

int pixelsToTwips(int pixels)
{
    return int(std::lround(pixels * 1440.0 / dpi()));
}

void SelectAllText(QLineEdit* box)
{
    box->selectAll();
}

void KeepWholeCharacters(QLineEdit* box)
{
    // Once per box: a view may ask again for a box the shared control asked for.
    if (box->property("keepsWholeCharacters").toBool())
        return;
    box->setProperty("keepsWholeCharacters", true);
    // textEdited comes only from the user's editing, not from setText, so the correction below
    // does not call this handler again.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        QString whole;
        whole.reserve(text.size());
        int cursor = box->cursorPosition();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A surrogate pair is one character in two code units; it is copied whole and the
            // index steps over its second half. A half without its partner is left out.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                whole.append(c);
                whole.append(text.at(++i));
            } else if (c.isSurrogate()) {
                if (i < cursor)
                    --cursor;
            } else {
                whole.append(c);
            }
        }
        // Equal length means nothing was dropped. The box is then left alone, since setText would
        // clear its undo history.
        if (whole.size() == text.size())
            return;
        box->setText(whole);
        box->setCursorPosition(cursor);
    });
}

// A null value or one that is not found selects the first entry, not none.
void SelectByItemData(QComboBox* box, const QVariant& value)
{
    const int i = value.isNull() ? -1 : box->findData(value);
    box->setCurrentIndex(i < 0 ? 0 : i);
}

void SelectByText(QComboBox* box, const QVariant& value)
{
    const int i = value.isNull() ? -1 : box->findText(value.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(i < 0 ? 0 : i);
}

void SelectComboText(QComboBox* box, const QString& text)
{
    SelectByText(box, QVariant(text));
}

void SelectByItemData(QListWidget* box, const QVariant& value)
{
    selectFirst(box, value, [&](int i) { return box->item(i)->data(Qt::UserRole) == value; });
}

void SelectByText(QListWidget* box, const QVariant& value)
{
    selectFirst(box, value, [&](int i) { return box->item(i)->text() == value.toString(); });
}

// The text must leave 50 twips to spare. At 96 dpi, 100 pixels measure 1500 twips, so a width of
// 1550 is enough and 1549 is too narrow.
bool TextTooWide(const QString& text, int widthTwips, bool bold)
{
    QFont font = QApplication::font();
    font.setBold(bold);
    const int measured = pixelsToTwips(QFontMetrics(font).horizontalAdvance(text));
    return measured + 50 > widthTwips;
}

void PlaceBottomRight(QWidget* form)
{
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const int margin = twipsToPixels(100);
    const QRect frame = form->frameGeometry();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. On a 1920 by 1080
    // screen at the origin, at 96 dpi, a 300 by 200 frame goes to 1920 - 7 - 300 = 1613 and 1080 -
    // 7 - 200 = 873.
    form->move(area.right() + 1 - margin - frame.width(), area.bottom() + 1 - margin - frame.height());
}

namespace {

std::function<void()>& activeViewFocus()
{
    static std::function<void()> focus;
    return focus;
}

} // namespace

void ReturnFocusToActiveView()
{
    if (activeViewFocus())
        activeViewFocus()();
}

// Replaces the callback before it; an empty function removes it. Whatever the callback captures
// must live as long as it is installed.
void setActiveViewFocus(std::function<void()> focus)
{
    activeViewFocus() = std::move(focus);
}

void setHelpContext(QWidget* widget, int contextId)
{
    widget->setProperty("helpContext", contextId);
}

namespace {
std::function<void(int)>& helpOpener()
{
    static std::function<void(int)> opener;
    return opener;
}
} // namespace

void setHelpOpener(std::function<void(int contextId)> opener)
{
    helpOpener() = std::move(opener);
}

bool helpOpenerInstalled()
{
    return bool(helpOpener());
}

// False tells the caller that no opener is installed and nothing was opened.
bool OpenHelp(int contextId)
{
    if (!helpOpener())
        return false;
    helpOpener()(contextId);
    return true;
}

// The nearest widget with a context wins, so a control without its own takes its container's. An
// unset property reads as 0, which is why 0 cannot serve as a context.
int helpContextOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (const int id = widget->property("helpContext").toInt(); id != 0)
            return id;
    return 0;
}

namespace {

QSize intendedSize(const QWidget* window)
{
    // A window not yet shown nor sized by its owner takes its layout's size.
    return window->isVisible() || window->testAttribute(Qt::WA_Resized) ? window->frameGeometry().size()
                                                                          : window->sizeHint();
}

QScreen* screenOf(const QWidget* window, const QWidget* parent)
{
    if (parent && parent->isVisible() && parent->screen())
        return parent->screen();
    if (window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

void placeWithin(QWidget* window, QRect frame, const QRect& area)
{
    // In an area from 0 to 1919 a frame 300 wide may start at 1620 at most. For a frame wider than
    // the area, std::max lifts the upper bound to the left edge: std::clamp needs ordered bounds,
    // and the window's top left corner stays in reach.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    window->move(frame.topLeft());
}

} // namespace

// A missing or hidden parent leaves the centre of the screen as the target. Near a screen edge the
// window is shifted inwards, so it may end up off the parent's centre.
void CentreOnParent(QWidget* window, const QWidget* parent)
{
    if (!window)
        return;
    QScreen* screen = screenOf(window, parent);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), intendedSize(window));
    QPoint centre = area.center();
    if (parent && parent->isVisible()) {
        // A window within the workspace has its frame in the workspace's terms.
        centre = parent->isWindow() ? parent->frameGeometry().center() : parent->mapToGlobal(parent->rect().center());
    }
    frame.moveCenter(centre);
    placeWithin(window, frame, area);
}

void CentreOnScreen(QWidget* window)
{
    if (!window)
        return;
    // The parent only decides which screen is used, not the position on it.
    QScreen* screen = screenOf(window, window->parentWidget());
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), intendedSize(window));
    frame.moveCenter(area.center());
    placeWithin(window, frame, area);
}

namespace {

// Works once, for the first show. The window owns the filter, so one that is never shown still
// frees it.
class CentreWhenShown : public QObject {
public:
    explicit CentreWhenShown(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the window appears: it never shows over its opener first.
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            CentreOnScreen(window);
            window->removeEventFilter(this);
            // The filter is still running its own event handler, so it cannot be deleted on the
            // spot.
            deleteLater();
        }
        return false;
    }
};

} // namespace

void CentreOnScreenWhenShown(QWidget* window)
{
    if (window)
        new CentreWhenShown(window);
}

// Moves the window only as far as needed; one already inside the available area keeps its
// position.
void KeepOnScreen(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = screenOf(window, nullptr);
    if (!screen)
        return;
    placeWithin(window, QRect(window->pos(), intendedSize(window)), screen->availableGeometry());
}

} // namespace tavrell
