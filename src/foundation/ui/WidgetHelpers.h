#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace tavrell {

/// Twips (1440 to the inch) and the screen's pixels.
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

/// Selects the whole text; called when a text box gets the focus.
void SelectAllText(QLineEdit* box);

/// Keeps what the user types or pastes into `box` whole characters: a box's
/// maximum length cuts a pasted text at a UTF-16 unit, so an emoji at the
/// limit would leave half a surrogate pair, which neither engine stores.
/// The half is dropped as the text is edited.
void KeepWholeCharacters(QLineEdit* box);

/// Selects the first item whose data equals `value`; the first item when
/// none does or `value` is Null.
void SelectByItemData(QComboBox* box, const QVariant& value);
void SelectByItemData(QListWidget* box, const QVariant& value);
/// The same comparing the item texts exactly.
void SelectByText(QComboBox* box, const QVariant& value);
void SelectByText(QListWidget* box, const QVariant& value);
void SelectComboText(QComboBox* box, const QString& text);

/// True when `text` in the program's font (bold as asked) plus 50 twips is
/// wider than `widthTwips`: grids then show the cell's text as a tooltip.
bool TextTooWide(const QString& text, int widthTwips, bool bold);

/// Moves `form` so that its right and bottom edges are 100 twips from the
/// screen's right and bottom edges.
void PlaceBottomRight(QWidget* form);

/// Gives the focus back to the program's active view, as a dialog does when
/// it closes. The window that holds the views installs how with
/// `setActiveViewFocus`; until then, and in programs without views, nothing happens.
void ReturnFocusToActiveView();
void setActiveViewFocus(std::function<void()> focus);

/// The help context id that F1 opens the help at, kept on a window or control.
void setHelpContext(QWidget* widget, int contextId);
/// The help context id of `widget`, else of the nearest parent that has one; 0 for none.
int helpContextOf(const QWidget* widget);
/// How the program opens its help at a context id (the help window installs
/// it with the F1 key); until then, and in programs without help, nothing.
void setHelpOpener(std::function<void(int contextId)> opener);
bool helpOpenerInstalled();
/// Opens the help at `contextId`; false when no help is installed.
bool OpenHelp(int contextId);

/// Places a top-level window centred over `parent` (a window, or a window
/// within the workspace), or over the screen when the parent is missing or
/// not shown yet, and wholly on that screen.
void CentreOnParent(QWidget* window, const QWidget* parent);
/// Places a top-level window centred on the screen its parent is shown on
/// (its own, without a parent), wherever the parent stands: for the windows
/// that open in the middle of the screen, not over the main window.
void CentreOnScreen(QWidget* window);
/// The same, done when `window` is first shown, once its size is known: for
/// the windows whose place is the middle of the screen whoever opens them
/// (where the user moves one afterwards, it stays).
void CentreOnScreenWhenShown(QWidget* window);
/// Moves a top-level window as little as needed to be wholly on its screen.
void KeepOnScreen(QWidget* window);

} // namespace tavrell
