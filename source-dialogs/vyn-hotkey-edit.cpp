/*
 * Turns key presses and extra mouse buttons on a focused read-only line into one combination and
 * shows its text. The event handlers build a combination and hand it to HandleNewKey, while
 * ResetKey and ClearKey set key directly. All three write key and changed before they emit
 * KeyChanged, so a slot that reads the edit sees the new state. The engine's layout signal only
 * redraws the text and leaves the stored codes alone.
 */
#include "source-dialogs/vyn-hotkey-edit.hpp"

#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"

#include <util/dstr.h>
#include <vyn.h>

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {

// The virtual key code of Caps Lock, which reports none of its own on press and release.
constexpr int capsLockVirtualKey = 57;

// AutoConnection runs the slot at once on the widget's own thread and queues it from another one.
// The slot is looked up by name, so ReloadKeyLayout has to stay invokable.
void LayoutChanged(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNHotkeyEdit *>(data), "ReloadKeyLayout", Qt::AutoConnection);
}

vyn_key_combination_t CombinationOf(QKeyEvent *event, bool capsLock)
{
	vyn_key_combination_t combo = {};
	combo.modifiers = TranslateQtModifiers(uint32_t(event->modifiers()));
	if (capsLock) {
		combo.key = uint32_t(vyn_key_from_virtual_key(capsLockVirtualKey));
		return combo;
	}
	// A modifier key counts only through the modifiers field; its own code is not stored as the
	// key.
	switch (event->key()) {
	case Qt::Key_Shift:
	case Qt::Key_Control:
	case Qt::Key_Meta:
	case Qt::Key_Alt:
		combo.key = VYN_KEY_NONE;
		break;
	default:
		combo.key = uint32_t(vyn_key_from_virtual_key(int(event->nativeVirtualKey())));
		break;
	}
	return combo;
}

} // namespace

VYNHotkeyEdit::VYNHotkeyEdit(QWidget *parent) : VYNHotkeyEdit(parent, vyn_key_combination_t{}, nullptr) {}

VYNHotkeyEdit::VYNHotkeyEdit(QWidget *parent, vyn_key_combination_t original, VYNBasicSettings *settings)
    : QLineEdit(parent), original(original), settings(settings)
{
	setReadOnly(true);
	setAttribute(Qt::WA_InputMethodEnabled, false);
	setAttribute(Qt::WA_MacShowFocusRect, true);
	InitSignalHandler();
	ResetKey();
}

void VYNHotkeyEdit::InitSignalHandler()
{
	layoutChanged = VYNSignal(vyn_get_signal_handler(), "hotkey_layout_change", LayoutChanged, this);
}

int VYNHotkeyEdit::MouseButtonKey(Qt::MouseButton button)
{
	const auto flag = uint32_t(button);
	if (button == Qt::NoButton || button == Qt::LeftButton || button == Qt::RightButton || button == Qt::AllButtons)
		return 0;
	// The extra buttons are single bits: Qt::MiddleButton is 0x4, so n is 2 and the result is
	// 0x1B1 + 2 = 0x1B3.
	for (int n = 2; n <= 26; n++)
		if (flag == (1u << n))
			return 0x1B1 + n;
	return 0;
}

void VYNHotkeyEdit::mousePressEvent(QMouseEvent *event)
{
	if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
		// A click only focuses the line; its text is not for selecting.
		setFocus(Qt::MouseFocusReason);
		return;
	}
	vyn_key_combination_t combo = {};
	combo.key = uint32_t(MouseButtonKey(event->button()));
	combo.modifiers = TranslateQtModifiers(uint32_t(event->modifiers()));
	HandleNewKey(combo);
}

void VYNHotkeyEdit::keyPressEvent(QKeyEvent *event)
{
	if (event->isAutoRepeat())
		return;
	HandleNewKey(CombinationOf(event, event->key() == Qt::Key_CapsLock));
}

// Caps Lock is taken on release too. If press and release give the same combination, HandleNewKey
// drops the second.
void VYNHotkeyEdit::keyReleaseEvent(QKeyEvent *event)
{
	if (event->isAutoRepeat() || event->key() != Qt::Key_CapsLock)
		return;
	HandleNewKey(CombinationOf(event, true));
}

QVariant VYNHotkeyEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
	if (query == Qt::ImEnabled)
		return false;
	return QLineEdit::inputMethodQuery(query);
}

// Repeats and empty combinations are dropped, so emptying the line takes ClearKey. Typing the
// original combination again still leaves changed set.
void VYNHotkeyEdit::HandleNewKey(vyn_key_combination_t newCombo)
{
	if (newCombo == key || IsEmptyCombination(newCombo))
		return;
	key = newCombo;
	changed = true;
	emit KeyChanged(key);
	ShowKeyText();
}

void VYNHotkeyEdit::ShowKeyText()
{
	struct dstr text = {};
	vyn_key_combination_to_str(key, &text);
	setText(QString::fromUtf8(text.array ? text.array : ""));
	dstr_free(&text);
}

void VYNHotkeyEdit::ReloadKeyLayout()
{
	ShowKeyText();
}

void VYNHotkeyEdit::ResetKey()
{
	key = original;
	changed = false;
	emit KeyChanged(key);
	ShowKeyText();
}

void VYNHotkeyEdit::ClearKey()
{
	key = {};
	changed = true;
	emit KeyChanged(key);
	ShowKeyText();
}

// The action starts hidden and reads key when it is clicked, not when it is created. Without
// settings its icon is empty.
void VYNHotkeyEdit::CreateDuplicateAction()
{
	const QIcon icon = settings ? settings->style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon();
	auto *action = new QAction(icon, LocaleText("Basic.Settings.Hotkeys.DuplicateWarning"), this);
	action->setVisible(false);
	connect(action, &QAction::triggered, this, [this]() { emit SearchKey(key); });
	addAction(action, QLineEdit::TrailingPosition);
	dupeIcon = action;
}

// Call this after changing hasDuplicate. The icon is created on the first duplicate and afterwards
// only shown or hidden.
void VYNHotkeyEdit::RefreshDuplicateWarning()
{
	if (!dupeIcon) {
		if (!hasDuplicate)
			return;
		CreateDuplicateAction();
	}
	if (dupeIcon->isVisible() != hasDuplicate) {
		dupeIcon->setVisible(hasDuplicate);
		update();
	}
}
