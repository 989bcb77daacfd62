/*
 * Turns the mouse and key data of an interaction window into Qt events for a page. One word of
 * flags carries both the keyboard modifiers and the held mouse buttons, and two helpers each pick
 * out their part of it. Nothing is delivered here: each builder returns a new event that the
 * caller owns.
 */
#include "browser-source-input.hpp"

#include <unordered_map>

namespace {

// The interaction window sends Qt's Control as the command key and Qt's Meta as control.
Qt::KeyboardModifiers Modifiers(uint32_t flags)
{
	Qt::KeyboardModifiers mods;
	if (flags & INTERACT_SHIFT_KEY)
		mods |= Qt::ShiftModifier;
	if (flags & INTERACT_COMMAND_KEY)
		mods |= Qt::ControlModifier;
	if (flags & INTERACT_ALT_KEY)
		mods |= Qt::AltModifier;
	if (flags & INTERACT_CONTROL_KEY)
		mods |= Qt::MetaModifier;
	if (flags & INTERACT_IS_KEY_PAD)
		mods |= Qt::KeypadModifier;
	return mods;
}

Qt::MouseButtons Buttons(uint32_t flags)
{
	Qt::MouseButtons buttons;
	if (flags & INTERACT_MOUSE_LEFT)
		buttons |= Qt::LeftButton;
	if (flags & INTERACT_MOUSE_MIDDLE)
		buttons |= Qt::MiddleButton;
	if (flags & INTERACT_MOUSE_RIGHT)
		buttons |= Qt::RightButton;
	return buttons;
}

// X key symbols of the keys that type no text.
Qt::Key KeyOfSymbol(uint32_t symbol)
{
	// Letters, digits and other symbols missing here give Key_unknown, which sends PageKey to the
	// typed text instead. Left and right variants of a modifier share one Qt key.
	static const std::unordered_map<uint32_t, Qt::Key> keys = {
	    {0xff08, Qt::Key_Backspace}, {0xff09, Qt::Key_Tab},      {0xff0d, Qt::Key_Return},
	    {0xff1b, Qt::Key_Escape},    {0xff50, Qt::Key_Home},     {0xff51, Qt::Key_Left},
	    {0xff52, Qt::Key_Up},        {0xff53, Qt::Key_Right},    {0xff54, Qt::Key_Down},
	    {0xff55, Qt::Key_PageUp},    {0xff56, Qt::Key_PageDown}, {0xff57, Qt::Key_End},
	    {0xff63, Qt::Key_Insert},    {0xff8d, Qt::Key_Enter},    {0xffff, Qt::Key_Delete},
	    {0xffe1, Qt::Key_Shift},     {0xffe2, Qt::Key_Shift},    {0xffe3, Qt::Key_Control},
	    {0xffe4, Qt::Key_Control},   {0xffe9, Qt::Key_Alt},      {0xffea, Qt::Key_Alt},
	    {0x0020, Qt::Key_Space},
	};
	auto it = keys.find(symbol);
	return it == keys.end() ? Qt::Key_unknown : it->second;
}

} // namespace

std::unique_ptr<QMouseEvent> PageMouseClick(const vyn_mouse_event &event, int32_t type, bool up, uint32_t clicks)
{
	// A type that is neither right nor middle counts as the left button.
	const Qt::MouseButton button = type == MOUSE_RIGHT    ? Qt::RightButton
				       : type == MOUSE_MIDDLE ? Qt::MiddleButton
							      : Qt::LeftButton;
	Qt::MouseButtons held = Buttons(event.modifiers);
	// Qt expects the held buttons to include the one just pressed and to leave out the one just
	// released. A left press without button flags therefore holds Left, and a left release drops
	// Left even if its flag is still set.
	held = up ? held & ~button : held | button;
	// A release stays a release whatever the click count; only a press with a count of 2 or more
	// becomes a double click.
	const QEvent::Type kind = up           ? QEvent::MouseButtonRelease
				  : clicks > 1 ? QEvent::MouseButtonDblClick
					       : QEvent::MouseButtonPress;
	const QPointF at(event.x, event.y);
	return std::make_unique<QMouseEvent>(kind, at, at, button, held, Modifiers(event.modifiers));
}

std::unique_ptr<QMouseEvent> PageMouseMove(const vyn_mouse_event &event)
{
	const QPointF at(event.x, event.y);
	// A move has no button of its own, so held buttons go only into the button set, which is what
	// lets a page see a drag.
	return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Buttons(event.modifiers),
					     Modifiers(event.modifiers));
}

std::unique_ptr<QWheelEvent> PageMouseWheel(const vyn_mouse_event &event, int xDelta, int yDelta)
{
	const QPointF at(event.x, event.y);
	// The pixel delta is left empty and the deltas go in as angle deltas, which Qt counts in
	// eighths of a degree.
	return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(xDelta, yDelta), Buttons(event.modifiers),
					     Modifiers(event.modifiers), Qt::NoScrollPhase, false);
}

std::unique_ptr<QKeyEvent> PageKey(const QString &text, uint32_t modifiers, uint32_t nativeModifiers, uint32_t scancode,
				   uint32_t vkey, bool up)
{
	int key = KeyOfSymbol(vkey);
	// The symbol table wins; text is consulted only when it is a single UTF-16 unit. A typed "a"
	// is not in the table, so it is raised to "A", whose code 0x41 is Qt::Key_A. Longer text
	// leaves the key unknown but is still carried by the event.
	if (key == Qt::Key_unknown && text.size() == 1) {
		const QChar c = text.at(0);
		key = c == u'\r' || c == u'\n' ? Qt::Key_Return
		      : c == u'\t'             ? Qt::Key_Tab
		      : c == u'\b'             ? Qt::Key_Backspace
		      : c == u'\x1b'           ? Qt::Key_Escape
		      : c.isPrint()            ? int(c.toUpper().unicode())
					       : int(Qt::Key_unknown);
	}
	// Keys that type nothing a page would see as text carry no text.
	const QString typed =
	    key == Qt::Key_Backspace || key == Qt::Key_Escape || key == Qt::Key_Delete ? QString() : text;
	// The native codes are passed on as they came, beside the translated key and modifiers.
	return std::make_unique<QKeyEvent>(up ? QEvent::KeyRelease : QEvent::KeyPress, key, Modifiers(modifiers),
					   scancode, vkey, nativeModifiers, typed);
}
