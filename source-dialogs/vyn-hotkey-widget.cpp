/*
 * Keeps one row per key combination of a hotkey and moves the combinations between these rows and
 * the engine. Edits stay in the rows until SaveBindings writes them in one atomic update. In the
 * other direction, the engine's signal leads through BindingsChanged to HandleChangedBindings,
 * which replaces the rows with the engine's current bindings. The vectors edits, removeButtons and
 * revertButtons and the items of the layout share one index per row, so a row has to enter and
 * leave all four together.
 */
#include "source-dialogs/vyn-hotkey-widget.hpp"

#include "shell/locale-text.hpp"
#include "source-dialogs/vyn-hotkey-label.hpp"

#include <vyn.h>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

VYNHotkeyWidget::VYNHotkeyWidget(QWidget *parent, vyn_hotkey_id id, std::string name, VYNBasicSettings *settings,
				 const std::vector<vyn_key_combination_t> &combos)
    : QWidget(parent), id(id), name(std::move(name)), settings(settings), layout(new QVBoxLayout(this))
{
	// A queued call can carry the id only if its type is registered under the name that Q_ARG
	// uses. The static makes this happen once.
	static const int registered = qRegisterMetaType<vyn_hotkey_id>("vyn_hotkey_id");
	Q_UNUSED(registered);

	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	bindingsChanged = VYNSignal(vyn_get_signal_handler(), "hotkey_bindings_changed", BindingsChanged, this);
	AddEditsForCombinations(combos);
}

// Also known as BindingsChangedCallback.
void VYNHotkeyWidget::BindingsChanged(void *data, calldata_t *params)
{
	auto *hotkey = static_cast<vyn_hotkey_t *>(calldata_get_data(params, "key"));
	if (!hotkey)
		return;
	// The id is passed and not the pointer, because a queued call runs after this callback has
	// returned.
	QMetaObject::invokeMethod(static_cast<VYNHotkeyWidget *>(data), "HandleChangedBindings", Qt::AutoConnection,
				  Q_ARG(vyn_hotkey_id, vyn_hotkey_get_id(hotkey)));
}

// A hotkey without combinations still gets one empty row, so there is a line to type into.
void VYNHotkeyWidget::AddEditsForCombinations(const std::vector<vyn_key_combination_t> &combos)
{
	if (combos.empty())
		InsertEditRow(vyn_key_combination_t{});
	for (const vyn_key_combination_t &combo : combos)
		InsertEditRow(combo);
}

int VYNHotkeyWidget::IndexOf(const std::vector<QPointer<QPushButton>> &buttons, QPushButton *button) const
{
	for (size_t i = 0; i < buttons.size(); i++)
		if (buttons[i] == button)
			return int(i);
	return -1;
}

// An index below 0 or past the last row appends; any other index puts the row in front of the one
// now there.
void VYNHotkeyWidget::InsertEditRow(vyn_key_combination_t combo, int index)
{
	auto *edit = new VYNHotkeyEdit(this, combo, settings);
	edit->setToolTip(toolTip);

	auto makeButton = [this](const char *theme, const char *tip, bool enabled) {
		auto *button = new QPushButton(this);
		button->setProperty("themeID", theme);
		button->setToolTip(LocaleText(tip));
		button->setEnabled(enabled);
		return button;
	};
	// The edit emitted its first KeyChanged inside its constructor, before the connections below
	// exist, so the buttons get their starting state here. Revert is off because key still equals
	// original.
	QPushButton *revert = makeButton("revertIcon", "Revert", false);
	QPushButton *clear = makeButton("clearIconSmall", "Clear", !IsEmptyCombination(combo));
	QPushButton *add = makeButton("addIconSmall", "Add", true);
	QPushButton *remove = makeButton("removeIconSmall", "Remove", !edits.empty());

	connect(edit, &VYNHotkeyEdit::KeyChanged, this, [=](vyn_key_combination_t newCombo) {
		clear->setEnabled(!IsEmptyCombination(newCombo));
		revert->setEnabled(newCombo != edit->original);
	});
	connect(revert, &QPushButton::clicked, edit, &VYNHotkeyEdit::ResetKey);
	connect(clear, &QPushButton::clicked, edit, &VYNHotkeyEdit::ClearKey);
	QPointer<QPushButton> removeGuard(remove);
	// The position is looked up at click time, as earlier insertions and removals shift the rows.
	// With three rows, Add on row 1 inserts at 2, and Add on row 2 gives 3, which appends.
	connect(add, &QPushButton::clicked, this, [this, removeGuard]() {
		InsertEditRow(vyn_key_combination_t{}, IndexOf(removeButtons, removeGuard) + 1);
	});
	connect(remove, &QPushButton::clicked, this,
		[this, removeGuard]() { RemoveEditRow(IndexOf(removeButtons, removeGuard), true); });
	connect(edit, &VYNHotkeyEdit::KeyChanged, this, [this](vyn_key_combination_t) { emit KeyChanged(); });
	connect(edit, &VYNHotkeyEdit::SearchKey, this, &VYNHotkeyWidget::SearchKey);

	auto *row = new QHBoxLayout;
	row->setContentsMargins(0, 2, 0, 2);
	row->addWidget(edit);
	row->addWidget(revert);
	row->addWidget(clear);
	row->addWidget(add);
	row->addWidget(remove);

	// The new button is not in the vector yet, so a size of 1 means that a second row is being
	// added and the first one may now be removed.
	if (removeButtons.size() == 1 && removeButtons.front())
		removeButtons.front()->setEnabled(true);

	if (index < 0 || size_t(index) >= edits.size()) {
		revertButtons.emplace_back(revert);
		removeButtons.emplace_back(remove);
		edits.emplace_back(edit);
		layout->addLayout(row);
	} else {
		revertButtons.emplace(revertButtons.begin() + index, revert);
		removeButtons.emplace(removeButtons.begin() + index, remove);
		edits.emplace(edits.begin() + index, edit);
		layout->insertLayout(index, row);
	}
}

void VYNHotkeyWidget::RemoveEditRow(int index, bool userRemoval)
{
	if (index < 0 || size_t(index) >= edits.size())
		return;
	// Removing a row that held a saved combination is a change to save. A row that started empty
	// leaves nothing behind, even if something was typed into it.
	if (userRemoval && edits[size_t(index)] && !IsEmptyCombination(edits[size_t(index)]->original))
		changed = true;

	revertButtons.erase(revertButtons.begin() + index);
	removeButtons.erase(removeButtons.begin() + index);
	edits.erase(edits.begin() + index);

	// takeAt hands over ownership, and deleting a layout item does not delete its widget. Each
	// child's widget is therefore released separately; the item itself is the row layout.
	if (QLayoutItem *item = layout->takeAt(index)) {
		if (QLayout *row = item->layout()) {
			while (QLayoutItem *child = row->takeAt(0)) {
				// Later: the click that removes the row is still being delivered to its button.
				if (QWidget *w = child->widget())
					w->deleteLater();
				delete child;
			}
		}
		delete item;
	}

	// The last row cannot be removed by the user, only cleared.
	if (removeButtons.size() == 1 && removeButtons.front())
		removeButtons.front()->setEnabled(false);
	emit KeyChanged();
}

void VYNHotkeyWidget::CollectCombinations(std::vector<vyn_key_combination_t> &combinations) const
{
	combinations.clear();
	for (const QPointer<VYNHotkeyEdit> &edit : edits)
		if (edit && !IsEmptyCombination(edit->key))
			combinations.push_back(edit->key);
}

// A removed row has no edit left to ask, so removals are remembered in the widget's own flag.
bool VYNHotkeyWidget::HasPendingChanges() const
{
	if (changed)
		return true;
	for (const QPointer<VYNHotkeyEdit> &edit : edits)
		if (edit && edit->changed)
			return true;
	return false;
}

// The current entries become the new originals, so a later revert goes back to what was saved
// here. Empty rows stay on screen but are not written.
void VYNHotkeyWidget::SaveBindings()
{
	std::vector<vyn_key_combination_t> combinations;
	CollectCombinations(combinations);
	for (const QPointer<VYNHotkeyEdit> &edit : edits) {
		if (!edit)
			continue;
		edit->original = edit->key;
		edit->changed = false;
	}
	changed = false;
	for (const QPointer<QPushButton> &revert : revertButtons)
		if (revert)
			revert->setEnabled(false);

	struct Write {
		VYNHotkeyWidget *widget;
		std::vector<vyn_key_combination_t> *combinations;
	} write{this, &combinations};
	// The callback gets the addresses of locals, so it has to run before this method returns.
	vyn_hotkey_update_atomic(
	    [](void *data) {
		    auto *w = static_cast<Write *>(data);
		    // The flag is up only during the load, so a change signal delivered directly within it
		    // does not rebuild the rows.
		    w->widget->ignoreChangedBindings = true;
		    vyn_hotkey_load_bindings(w->widget->id, w->combinations->data(), w->combinations->size());
		    w->widget->ignoreChangedBindings = false;
	    },
	    &write);
}

// Reacts to changes made elsewhere. The subscription covers all hotkeys, hence the id check.
// Unsaved entries in the rows are lost, since the rows are rebuilt from the engine.
void VYNHotkeyWidget::HandleChangedBindings(vyn_hotkey_id changedId)
{
	if (ignoreChangedBindings || changedId != id)
		return;

	struct Collect {
		vyn_hotkey_id id;
		std::vector<vyn_key_combination_t> combos;
	} collect{id, {}};
	vyn_enum_hotkey_bindings(
	    [](void *data, size_t, vyn_hotkey_binding_t *binding) {
		    auto *c = static_cast<Collect *>(data);
		    if (vyn_hotkey_binding_get_hotkey_id(binding) == c->id)
			    c->combos.push_back(vyn_hotkey_binding_get_key_combination(binding));
		    return true;
	    },
	    &collect);

	// Backwards, so that the remaining indexes stay valid: three rows go as 2, 1, 0. Passing false
	// keeps these removals from counting as user changes.
	for (int i = int(edits.size()) - 1; i >= 0; i--)
		RemoveEditRow(i, false);
	AddEditsForCombinations(collect.combos);
}

void VYNHotkeyWidget::enterEvent(QEnterEvent *event)
{
	if (!label)
		return;
	event->accept();
	label->HighlightPair(true);
}

void VYNHotkeyWidget::leaveEvent(QEvent *event)
{
	if (!label)
		return;
	event->accept();
	label->HighlightPair(false);
}
