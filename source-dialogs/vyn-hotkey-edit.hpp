/*
 * Declares the line edit for one combination, along with the comparison and emptiness tests that
 * the widget holding the rows also uses. The field original is what a revert goes back to and key
 * is the current entry; they can differ until the owner saves and copies key over original.
 */
#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn-hotkeys.h>

#include <QLineEdit>
#include <QPointer>

class QAction;
class VYNBasicSettings;

Q_DECLARE_METATYPE(vyn_key_combination_t)

inline bool operator==(const vyn_key_combination_t &a, const vyn_key_combination_t &b)
{
	return a.modifiers == b.modifiers && a.key == b.key;
}

inline bool operator!=(const vyn_key_combination_t &a, const vyn_key_combination_t &b)
{
	return !(a == b);
}

inline bool IsEmptyCombination(const vyn_key_combination_t &c)
{
	return c.modifiers == 0 && c.key == VYN_KEY_NONE;
}

// A read-only line that captures one key combination (keys, modifiers, extra mouse buttons).
class VYNHotkeyEdit : public QLineEdit {
	Q_OBJECT

public:
	explicit VYNHotkeyEdit(QWidget *parent);
	VYNHotkeyEdit(QWidget *parent, vyn_key_combination_t original, VYNBasicSettings *settings);

	vyn_key_combination_t original = {};
	vyn_key_combination_t key = {};
	VYNBasicSettings *settings = nullptr;
	// Set by a new entry or a clear, dropped by ResetKey; VYNHotkeyWidget also drops it on saving.
	bool changed = false;
	// Reaches the icon only through RefreshDuplicateWarning.
	bool hasDuplicate = false;

	void RefreshDuplicateWarning();

	// The engine key code of a mouse button, 0 for none and for the buttons kept for clicking.
	static int MouseButtonKey(Qt::MouseButton button);

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;
	void keyReleaseEvent(QKeyEvent *event) override;
	QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
	void KeyChanged(vyn_key_combination_t);
	void SearchKey(vyn_key_combination_t);

public slots:
	void HandleNewKey(vyn_key_combination_t newCombo);
	void ReloadKeyLayout();
	void ResetKey();
	void ClearKey();

private:
	void InitSignalHandler();
	void CreateDuplicateAction();
	void ShowKeyText();

	VYNSignal layoutChanged;
	// Null until a first duplicate has to be shown.
	QPointer<QAction> dupeIcon;
};
