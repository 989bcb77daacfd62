/*
 * Declares the group of rows that edits the combinations of one hotkey. An owner fills it through
 * the constructor, follows KeyChanged, asks HasPendingChanges and commits with SaveBindings. The
 * rows are held in parallel vectors of guarded pointers, which become null if a widget is
 * destroyed first.
 */
#pragma once

#include "source-dialogs/vyn-hotkey-edit.hpp"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <vector>

class QVBoxLayout;
class VYNHotkeyLabel;

// The rows of key combinations of one hotkey, with revert, clear, add and remove per row.
class VYNHotkeyWidget : public QWidget {
	Q_OBJECT

public:
	VYNHotkeyWidget(QWidget *parent, vyn_hotkey_id id, std::string name, VYNBasicSettings *settings,
			const std::vector<vyn_key_combination_t> &combos = {});

	void CollectCombinations(std::vector<vyn_key_combination_t> &combinations) const;
	bool HasPendingChanges() const;
	void SaveBindings();

	vyn_hotkey_id id;
	std::string name;
	// Set only when the user removes a row with a saved combination; edits to existing rows are
	// flagged in the edits themselves.
	bool changed = false;
	QPointer<VYNHotkeyLabel> label;
	std::vector<QPointer<VYNHotkeyEdit>> edits;
	QString toolTip;

protected:
	void enterEvent(QEnterEvent *event) override;
	void leaveEvent(QEvent *event) override;

signals:
	void KeyChanged();
	void SearchKey(vyn_key_combination_t);

private slots:
	void HandleChangedBindings(vyn_hotkey_id id);

private:
	void AddEditsForCombinations(const std::vector<vyn_key_combination_t> &combos);
	void InsertEditRow(vyn_key_combination_t combo, int index = -1);
	void RemoveEditRow(int index, bool userRemoval);
	int IndexOf(const std::vector<QPointer<QPushButton>> &buttons, QPushButton *button) const;

	static void BindingsChanged(void *data, calldata_t *params);

	// Same order and length as edits; the position of a remove button identifies its row.
	std::vector<QPointer<QPushButton>> removeButtons;
	std::vector<QPointer<QPushButton>> revertButtons;
	VYNSignal bindingsChanged;
	// True while SaveBindings loads its own bindings into the engine.
	bool ignoreChangedBindings = false;
	VYNBasicSettings *settings;
	QVBoxLayout *layout;
};
