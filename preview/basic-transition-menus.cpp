/*
 * Builds the popup menus that choose transitions and applies what is picked in them. The scene
 * menu writes a name and a duration into the scene's private settings, which the scene change
 * reads later; the item menus act on the scene item directly. Handlers look up the current scene,
 * item or selection when they fire, not when the menu is built. A change of an item's transition
 * is bracketed by two JSON snapshots, which become its undo and redo states; duration edits and
 * scene settings are written without an undo entry.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <util/base.h>
#include <vyn.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QWidgetAction>

#include <cstring>
#include <string>

// A scene's own transition, and the show and hide transitions of scene items.

namespace {

// GetOverrideTransitionDuration writes out the same 300, so the two must change together;
// otherwise the menu would show another time than the one a scene without a stored duration runs
// with.
constexpr int DefaultOverrideDuration = 300;

QSpinBox *NewDurationBox(QWidget *parent, int value)
{
	auto *duration = new QSpinBox(parent);
	// The range comes before the value because QSpinBox clamps setValue to it: under Qt's default
	// maximum of 99, a value of 300 would end as 99. A stored 20 shows as 50. Callers connect
	// valueChanged after this returns, so filling the box writes nothing back.
	duration->setMinimum(50);
	duration->setMaximum(20000);
	duration->setSingleStep(50);
	duration->setSuffix(QStringLiteral(" ms"));
	duration->setValue(value);
	return duration;
}

void AddWidgetEntry(QMenu *menu, QWidget *widget)
{
	// The action takes ownership of the widget and the menu owns the action, so both go with the
	// menu.
	auto *action = new QWidgetAction(menu);
	action->setDefaultWidget(widget);
	menu->addAction(action);
}

std::string SavedTransition(vyn_sceneitem_t *item, bool visible)
{
	VYNData saved = Adopt(vyn_sceneitem_transition_save(item, visible));
	// The text belongs to the saved data, so it is copied into the returned string before that
	// data is released. No data gives an empty string.
	const char *json = saved ? vyn_data_get_json(saved) : nullptr;
	return json ? json : "";
}

// Undo and redo of a show or hide transition change: the item is found again by its scene's UUID
// and its id, and does nothing once either is gone.
void LoadItemTransition(const std::string &sceneUuid, int64_t itemId, bool visible, const std::string &json)
{
	VYNSource sceneSource = Adopt(vyn_get_source_by_uuid(sceneUuid.c_str()));
	vyn_scene_t *scene = vyn_scene_from_source(sceneSource);
	if (!scene)
		return;
	vyn_sceneitem_t *item = vyn_scene_find_sceneitem_by_id(scene, itemId);
	if (!item)
		return;
	VYNData data = Adopt(vyn_data_create_from_json(json.c_str()));
	// Loads straight into the item and registers nothing, so running an undo or redo does not add
	// another undo entry.
	vyn_sceneitem_transition_load(item, data, visible);
}

} // namespace

// The menu is made without a parent, so the caller owns it. Entries carry their index in the
// transitions combo box, with -1 for none, and are only valid while the combo box keeps its order.
QMenu *VYNBasic::CreatePerSceneTransitionMenu()
{
	VYNSource scene = GetCurrentSceneSource();
	auto *menu = new QMenu(LocaleText("TransitionOverride"));

	std::string stored;
	int storedDuration = DefaultOverrideDuration;
	if (scene) {
		VYNData settings = Adopt(vyn_source_get_private_settings(scene));
		vyn_data_set_default_int(settings, "transition_duration", DefaultOverrideDuration);
		const char *name = vyn_data_get_string(settings, "transition");
		// Copied because the settings are released at the end of this block, while the entries are
		// compared with the name further down.
		stored = name ? name : "";
		storedDuration = int(vyn_data_get_int(settings, "transition_duration"));
	}

	QSpinBox *duration = NewDurationBox(menu, storedDuration);
	connect(duration, &QSpinBox::valueChanged, this, [this](int value) {
		VYNSource current = GetCurrentSceneSource();
		if (!current)
			return;
		VYNData settings = Adopt(vyn_source_get_private_settings(current));
		vyn_data_set_int(settings, "transition_duration", value);
	});

	// Each entry's connection keeps its own copy of this lambda, so it must not capture locals by
	// reference. addEntry below may, since it only runs while the menu is being built.
	auto choose = [this](QAction *action) {
		VYNSource current = GetCurrentSceneSource();
		if (!current)
			return;
		const int index = action->property("transition_index").toInt();
		VYNData settings = Adopt(vyn_source_get_private_settings(current));
		if (index < 0) {
			// An empty name is how no override is stored; GetOverrideTransition treats it as such.
			vyn_data_set_string(settings, "transition", "");
			return;
		}
		// The index becomes a name here, so the stored choice does not depend on the combo box's
		// later order. If no transition has that name any more, FindTransition returns null and
		// the scene changes with the ordinary one.
		VYNSource transition = ui->transitions->itemData(index).value<VYNSource>();
		if (transition)
			vyn_data_set_string(settings, "transition", vyn_source_get_name(transition));
	};

	auto addEntry = [&](int index, const std::string &name) {
		QAction *action = menu->addAction(name.empty() ? LocaleText("None") : QString::fromStdString(name));
		action->setProperty("transition_index", index);
		action->setCheckable(true);
		// None has an empty name, so it is ticked when nothing is stored. A stored name that is no
		// longer in the combo box leaves every entry unticked.
		action->setChecked(name == stored);
		connect(action, &QAction::triggered, this, [choose, action]() { choose(action); });
	};

	addEntry(-1, "");
	for (int i = 0; i < ui->transitions->count(); i++) {
		VYNSource transition = ui->transitions->itemData(i).value<VYNSource>();
		if (transition)
			addEntry(i, vyn_source_get_name(transition));
	}

	menu->addSeparator();
	AddWidgetEntry(menu, duration);
	return menu;
}

// Lists the engine's transition types rather than the combo box's transitions, because choosing
// one creates a new private transition for the item. As above, the caller owns the menu.
QMenu *VYNBasic::CreateVisibilityTransitionMenu(bool visible)
{
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *transition = item ? vyn_sceneitem_get_transition(item, visible) : nullptr;
	const char *currentId = transition ? vyn_source_get_id(transition) : nullptr;

	auto *menu = new QMenu(LocaleText(visible ? "ShowTransition" : "HideTransition"));

	// An item without a duration of its own shows the main window's. It is only shown here;
	// SetVisibilityTransition stores the same fallback when it creates a transition.
	int durationValue = item ? int(vyn_sceneitem_get_transition_duration(item, visible)) : 0;
	if (durationValue <= 0)
		durationValue = GetTransitionDuration();
	QSpinBox *duration = NewDurationBox(menu, durationValue);
	connect(duration, &QSpinBox::valueChanged, this, [this, visible](int value) {
		VYNSceneItem current = GetCurrentSceneItem();
		if (current)
			vyn_sceneitem_set_transition_duration(current, visible, uint32_t(value));
	});

	auto addEntry = [&](const QString &text, const std::string &id, bool checked) {
		QAction *action = menu->addAction(text);
		action->setProperty("transition_id", QString::fromStdString(id));
		action->setCheckable(true);
		action->setChecked(checked);
		action->setEnabled(bool(item));
		connect(action, &QAction::triggered, this,
			[this, action, visible]() { SetVisibilityTransition(visible, action); });
	};

	addEntry(LocaleText("None"), "", !transition);
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_transition_types(i, &id); i++) {
		const char *name = vyn_source_get_display_name(id);
		// A type without a display name is listed under its id. The tick compares types, not
		// objects.
		addEntry(QString::fromUtf8(name ? name : id), id, currentId && strcmp(currentId, id) == 0);
	}

	menu->addSeparator();
	AddWidgetEntry(menu, duration);

	if (transition && vyn_source_configurable(transition)) {
		menu->addSeparator();
		QAction *props = menu->addAction(LocaleText("Properties"));
		if (visible)
			connect(props, &QAction::triggered, this, &VYNBasic::ShowTransitionProperties);
		else
			connect(props, &QAction::triggered, this, &VYNBasic::HideTransitionProperties);
	}

	menu->addSeparator();
	QAction *copy = menu->addAction(LocaleText("Copy"));
	copy->setEnabled(transition != nullptr);
	connect(copy, &QAction::triggered, this, [this, visible]() {
		VYNSceneItem current = GetCurrentSceneItem();
		vyn_source_t *chosen = current ? vyn_sceneitem_get_transition(current, visible) : nullptr;
		if (chosen)
			copiedTransition = GetWeakRef(chosen);
	});

	QAction *paste = menu->addAction(LocaleText("Paste"));
	// Enabled once, as the menu is built. The handler asks for a strong reference again, because
	// the weak one may have expired while the menu was open.
	paste->setEnabled(bool(GetStrongRef(copiedTransition)));
	connect(paste, &QAction::triggered, this, [this, visible]() {
		VYNSource copied = GetStrongRef(copiedTransition);
		if (!copied)
			return;
		for (const VYNSceneItem &selected : GetAllSelectedSourceItems())
			PasteShowHideTransition(selected, visible, copied);
	});
	return menu;
}

std::vector<VYNSceneItem> VYNBasic::GetAllSelectedSourceItems()
{
	std::vector<VYNSceneItem> items;
	SourceTreeModel *stm = ui->sources->GetStm();
	// The view gives row numbers, which the model turns into items; a row without an item is left
	// out.
	for (const QModelIndex &index : ui->sources->selectionModel()->selectedIndexes()) {
		VYNSceneItem item = stm->Get(index.row());
		if (item)
			items.push_back(item);
	}
	return items;
}

// One loader serves both directions: it gets the snapshot before for undo and the one after for
// redo. Equal snapshots, as when None is picked on an item that has none, add nothing.
void VYNBasic::AddVisibilityTransitionUndo(vyn_sceneitem_t *item, bool visible, const std::string &before,
					   const std::string &after)
{
	if (before == after)
		return;
	vyn_scene_t *scene = vyn_sceneitem_get_scene(item);
	const char *uuid = scene ? vyn_source_get_uuid(vyn_scene_get_source(scene)) : nullptr;
	if (!uuid)
		return;
	// The closure outlives this call, so it holds its own copy of the UUID and the item's id,
	// never the item pointer.
	const std::string sceneUuid = uuid;
	const int64_t itemId = vyn_sceneitem_get_id(item);
	auto load = [sceneUuid, itemId, visible](const std::string &json) {
		LoadItemTransition(sceneUuid, itemId, visible, json);
	};
	const QString name = QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item)));
	undo_s.add_action(LocaleText(visible ? "Undo.ShowTransition" : "Undo.HideTransition").arg(name), load, load,
			  before, after, false);
}

void VYNBasic::SetVisibilityTransition(bool visible, QAction *entry)
{
	VYNSceneItem item = GetCurrentSceneItem();
	if (!item || !entry)
		return;
	const std::string id = entry->property("transition_id").toString().toStdString();
	const std::string before = SavedTransition(item, visible);

	if (!id.empty()) {
		vyn_source_t *transition = vyn_sceneitem_get_transition(item, visible);
		// Picking the type the item already has keeps the existing transition and its settings,
		// and goes on to its properties.
		if (!transition || strcmp(vyn_source_get_id(transition), id.c_str()) != 0) {
			const QString name = QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item))) +
					     " " + LocaleText(visible ? "ShowTransition" : "HideTransition");
			VYNSource created =
			    Adopt(vyn_source_create_private(id.c_str(), name.toUtf8().constData(), nullptr));
			if (!created) {
				blog(LOG_WARNING, "Could not create a transition of type '%s'", id.c_str());
				return;
			}
			vyn_sceneitem_set_transition(item, visible, created);
			// Only a missing duration is filled in, so a time already set survives a change of
			// type.
			if (int(vyn_sceneitem_get_transition_duration(item, visible)) <= 0)
				vyn_sceneitem_set_transition_duration(item, visible, uint32_t(GetTransitionDuration()));
			// The raw pointer is used after created goes out of scope, so it relies on the item
			// holding the transition it was just given.
			transition = created;
		}
		if (vyn_source_configurable(transition))
			CreatePropertiesWindow(transition);
	} else {
		vyn_sceneitem_set_transition(item, visible, nullptr);
	}

	AddVisibilityTransitionUndo(item, visible, before, SavedTransition(item, visible));
}

void VYNBasic::PasteShowHideTransition(vyn_sceneitem_t *item, bool visible, vyn_source_t *transition)
{
	if (!item || !transition)
		return;
	const std::string before = SavedTransition(item, visible);
	// Every item gets its own duplicate, so pasting onto three selected items makes three separate
	// transitions and three undo entries.
	VYNSource copy = Adopt(vyn_source_duplicate(transition, vyn_source_get_name(transition), true));
	if (!copy)
		return;
	vyn_sceneitem_set_transition(item, visible, copy);
	AddVisibilityTransitionUndo(item, visible, before, SavedTransition(item, visible));
}

void VYNBasic::ShowTransitionProperties()
{
	// Looked up when the entry is triggered, so the item may have lost its transition since the
	// menu was built; nothing opens then.
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *transition = item ? vyn_sceneitem_get_transition(item, true) : nullptr;
	if (transition)
		CreatePropertiesWindow(transition);
}

void VYNBasic::HideTransitionProperties()
{
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *transition = item ? vyn_sceneitem_get_transition(item, false) : nullptr;
	if (transition)
		CreatePropertiesWindow(transition);
}
