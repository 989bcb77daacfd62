/*
 * Routes a window's mouse and key events either to the engine's hotkeys or back to the window. A
 * filter function returns true once an event is dealt with and false to let the window have it.
 * Whether hotkeys work while the application is active is asked anew for the events that depend on
 * it, through a shared source guarded by a mutex.
 */
#include "shortcut-filter.hpp"

#include "shell/vyn-event-filter.hpp"

#include <vyn.h>

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include <bit>
#include <mutex>

namespace {

std::mutex focusSourceMutex;
std::function<bool()> focusSource;

// The source is copied under the lock but called after it is released, so it may itself call
// SetShortcutFilterFocusSource without deadlock.
bool HotkeysWhileActive()
{
	std::function<bool()> source;
	{
		std::lock_guard lock(focusSourceMutex);
		source = focusSource;
	}
	return source ? source() : true;
}

bool FilterMouseEvent(QMouseEvent *event)
{
	const Qt::MouseButton button = event->button();
	if (!HotkeysWhileActive() && button != Qt::LeftButton)
		return true;

	const bool pressed = event->type() == QEvent::MouseButtonPress;

	// The window handles these itself.
	if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::NoButton || button == Qt::AllButtons)
		return false;

	vyn_key_combination_t hotkey = {0, VYN_KEY_NONE};
	const auto value = uint32_t(button);
	// Qt gives each button one bit, and the bit's position is the offset from VYN_KEY_MOUSE1: the
	// middle button is 4, so n is 2; the last extra button is bit 26. Other values keep
	// VYN_KEY_NONE.
	if (std::has_single_bit(value)) {
		const int n = std::countr_zero(value);
		if (n >= 2 && n <= 26)
			hotkey.key = uint32_t(VYN_KEY_MOUSE1 + n);
	}
	hotkey.modifiers = TranslateQtModifiers(uint32_t(event->modifiers().toInt()));
	vyn_hotkey_inject_event(hotkey, pressed);
	return true;
}

bool FilterKeyEvent(QObject *watched, QKeyEvent *event)
{
	const int key = event->key();
	// These three pass the first check even with hotkeys off, so that a dialog still receives
	// them; for other cases the switch below asks again.
	const bool dialogKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
	if (!dialogKey && !HotkeysWhileActive())
		return true;

	bool pressed = event->type() == QEvent::KeyPress;
	vyn_key_combination_t hotkey = {0, VYN_KEY_NONE};

	switch (key) {
	case Qt::Key_Shift:
	case Qt::Key_Control:
	case Qt::Key_Meta:
	case Qt::Key_Alt:
		break; // only the modifiers
	case Qt::Key_Escape:
	case Qt::Key_Return:
	case Qt::Key_Enter:
		// Dialogs close and accept on these themselves.
		if (pressed && qobject_cast<QDialog *>(watched))
			return false;
		if (!HotkeysWhileActive())
			return true;
		hotkey.key = uint32_t(vyn_key_from_virtual_key(int(event->nativeVirtualKey())));
		break;
	case Qt::Key_CapsLock:
		// Switching it off arrives as a release; both are presses of the key.
		hotkey.key = uint32_t(VYN_KEY_CAPSLOCK);
		pressed = true;
		break;
	default:
		hotkey.key = uint32_t(vyn_key_from_virtual_key(int(event->nativeVirtualKey())));
		break;
	}

	// Repeats are consumed without being injected, so a held key reaches the engine as one press.
	if (event->isAutoRepeat())
		return true;

	hotkey.modifiers = TranslateQtModifiers(uint32_t(event->modifiers().toInt()));
	vyn_hotkey_inject_event(hotkey, pressed);
	return true;
}

} // namespace

uint32_t TranslateQtModifiers(uint32_t qtModifiers)
{
	uint32_t modifiers = 0;
	if (qtModifiers & Qt::ShiftModifier)
		modifiers |= VYN_MOD_SHIFT;
	if (qtModifiers & Qt::AltModifier)
		modifiers |= VYN_MOD_ALT;
	// Meta is the Super (logo) key, which the engine keeps as its command modifier.
	if (qtModifiers & Qt::ControlModifier)
		modifiers |= VYN_MOD_CONTROL;
	if (qtModifiers & Qt::MetaModifier)
		modifiers |= VYN_MOD_COMMAND;
	return modifiers;
}

VYNEventFilter *CreateShortcutFilter()
{
	// The filter captures nothing, so a focus source installed later also applies to filters
	// already created.
	return new VYNEventFilter([](QObject *watched, QEvent *event) {
		switch (event->type()) {
		case QEvent::MouseButtonPress:
		case QEvent::MouseButtonRelease:
			return FilterMouseEvent(static_cast<QMouseEvent *>(event));
		case QEvent::KeyPress:
		case QEvent::KeyRelease:
			return FilterKeyEvent(watched, static_cast<QKeyEvent *>(event));
		default:
			return false;
		}
	});
}

void SetShortcutFilterFocusSource(std::function<bool()> hotkeysWhileActive)
{
	// An empty function brings back the default, where presses are taken.
	std::lock_guard lock(focusSourceMutex);
	focusSource = std::move(hotkeysWhileActive);
}
