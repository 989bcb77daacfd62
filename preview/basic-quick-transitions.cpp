/*
 * Keeps the list of quick transitions, shows them as buttons in the studio-mode panel, and runs,
 * edits, saves and loads them. The records live in quickTransitions, and quickTransitionIndex
 * finds them by id. Buttons, menu entries and hotkeys carry just that id, so a late event for a
 * removed record finds nothing and is dropped. Clicks and hotkey presses both end in
 * TriggerQuickTransition. A record must exist before its button is made, because the button code
 * looks it up.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "shell/menu-button.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn.h>

#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QSpinBox>
#include <QWidgetAction>

#include <cstdint>
#include <string>

// Quick transitions: presets of a transition and a duration that send the preview to program.

namespace {

void QuickTransitionHotkey(void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed)
{
	if (!pressed)
		return;
	// The data is the id, not the record: a press may arrive after the record is gone.
	const int id = int(reinterpret_cast<intptr_t>(data));
	// The queued call runs later on the window's own thread, whichever thread reports the hotkey.
	// The slot is found by name and argument type at run time, so renaming it breaks the hotkey
	// without a compile error.
	VYNBasic *main = VYNBasic::Get();
	if (main)
		QMetaObject::invokeMethod(main, "TriggerQuickTransition", Qt::QueuedConnection, Q_ARG(int, id));
}

QString HotkeyDescription(const QString &text)
{
	return LocaleText("QuickTransitions.HotkeyName").arg(text);
}

// A widget of the options panel that belongs to a quick transition.
bool IsQuickTransitionWidget(QWidget *widget)
{
	// A property that was not set reads as 0, which is why no record may have id 0.
	return widget && widget->property("id").toInt() != 0;
}

} // namespace

QString VYNBasic::GetQuickTransitionText(const QuickTransition &qt) const
{
	return qt.Text();
}

// The index stores the record's address, so quickTransitions has to be a container that leaves its
// elements in place while others come and go. The id must be unused, or the index would lose the
// older record.
QuickTransition &VYNBasic::AppendQuickTransition(vyn_source_t *source, int duration, int id, bool fadeToBlack)
{
	QuickTransition &qt = quickTransitions.emplace_back(source, duration, id, fadeToBlack);
	quickTransitionIndex[id] = &qt;
	return qt;
}

void VYNBasic::AddQuickTransitionHotkey(QuickTransition *qt)
{
	const std::string name = "VYNBasic.QuickTransition." + std::to_string(qt->id);
	const QString description = HotkeyDescription(GetQuickTransitionText(*qt));
	qt->hotkey = vyn_hotkey_register_frontend(name.c_str(), description.toUtf8().constData(), QuickTransitionHotkey,
						  reinterpret_cast<void *>(intptr_t(qt->id)));
}

void VYNBasic::CreateDefaultQuickTransitions()
{
	// Hotkeys come with the next load of the collection.
	AppendQuickTransition(cutTransition, 300, quickTransitionIdCounter++, false);
	AppendQuickTransition(fadeTransition, 300, quickTransitionIdCounter++, false);
	AppendQuickTransition(fadeTransition, 300, quickTransitionIdCounter++, true);
}

void VYNBasic::ClearQuickTransitions()
{
	for (QuickTransition &qt : quickTransitions)
		vyn_hotkey_unregister(qt.hotkey);
	quickTransitions.clear();
	quickTransitionIndex.clear();
	ClearQuickTransitionWidgets();
}

QuickTransition *VYNBasic::GetQuickTransition(int id)
{
	auto it = quickTransitionIndex.find(id);
	return it == quickTransitionIndex.end() ? nullptr : it->second;
}

// Sends the preview scene to program with the record's own transition, duration and fade flag; an
// unknown id or a call outside studio mode does nothing.
void VYNBasic::TriggerQuickTransition(int id)
{
	QuickTransition *qt = GetQuickTransition(id);
	if (!qt || !IsPreviewProgramMode())
		return;
	VYNSource scene = GetCurrentSceneSource();
	// The quick transition runs once; the chosen one is put back when the run fully stops.
	if (GetCurrentTransition() != qt->source) {
		OverrideTransition(qt->source);
		overridingTransition = true;
	}
	TransitionToScene(scene, false, true, qt->duration, qt->fadeToBlack, false);
}

void VYNBasic::AddQuickTransitionButton(int id)
{
	QuickTransition *qt = GetQuickTransition(id);
	if (!qt || !programOptions)
		return;
	delete qt->button.data();

	auto *button = new MenuButton(programOptions);
	button->setProperty("id", id);
	button->setText(GetQuickTransitionText(*qt));
	button->setMenu(CreateTransitionMenu(button, qt));
	connect(button, &QPushButton::clicked, this, &VYNBasic::QuickTransitionClicked);
	qt->button = button;

	// The buttons stand in list order right before the T-bar.
	auto *layout = static_cast<QVBoxLayout *>(programOptions->layout());
	// CreateProgramOptions puts a stretch and two rows at 0 to 2 and the T-bar at 3. With two
	// buttons in place the loop passes 3 and 4 and stops at the T-bar at 5; the new button goes in
	// there and pushes the bar to 6.
	int index = 3;
	while (index < layout->count() && layout->itemAt(index)->widget() &&
	       layout->itemAt(index)->widget()->property("id").isValid())
		index++;
	layout->insertWidget(index, button);
}

void VYNBasic::QuickTransitionClicked()
{
	TriggerQuickTransition(sender()->property("id").toInt());
}

void VYNBasic::RefreshQuickTransitions()
{
	if (!IsPreviewProgramMode())
		return;
	// Each pass deletes one old button and appends its replacement after the rest, so A B C turns
	// into B C A, then C A B, and ends as A B C again.
	for (QuickTransition &qt : quickTransitions)
		AddQuickTransitionButton(qt.id);
}

void VYNBasic::ClearQuickTransitionWidgets()
{
	if (!IsPreviewProgramMode() || !programOptions)
		return;
	QLayout *layout = programOptions->layout();
	// The index stays put after a deletion, because the following item moves into the freed
	// position.
	for (int i = 0; i < layout->count();) {
		QWidget *widget = layout->itemAt(i)->widget();
		if (IsQuickTransitionWidget(widget))
			delete widget;
		else
			i++;
	}
}

// With a record the menu edits that record; with null its entries create a new one, and there is
// no Remove entry.
QMenu *VYNBasic::CreateTransitionMenu(QWidget *parent, QuickTransition *qt)
{
	auto *menu = new QMenu(parent);

	if (qt) {
		QAction *remove = menu->addAction(LocaleText("Remove"));
		remove->setProperty("id", qt->id);
		connect(remove, &QAction::triggered, this, &VYNBasic::QuickTransitionRemoveClicked);
		menu->addSeparator();
	}

	auto *duration = new QSpinBox(menu);
	duration->setMinimum(50);
	duration->setMaximum(20000);
	duration->setSingleStep(50);
	duration->setSuffix(QStringLiteral(" ms"));
	// The range is set before the value, since a spin box stops at 99 by default and would cut 300
	// down. The slot is connected afterwards, so filling in the value does not count as an edit.
	duration->setValue(qt ? qt->duration : 300);
	if (qt) {
		duration->setProperty("id", qt->id);
		connect(duration, &QSpinBox::valueChanged, this, &VYNBasic::QuickTransitionChangeDuration);
	}

	auto mark = [&](QAction *action) {
		if (qt) {
			action->setProperty("id", qt->id);
			connect(action, &QAction::triggered, this, &VYNBasic::QuickTransitionChange);
		} else {
			// The entry carries the spin box itself, so AddQuickTransition reads the duration as
			// it stands when the entry is chosen.
			action->setProperty("duration", QVariant::fromValue<QWidget *>(duration));
			connect(action, &QAction::triggered, this, &VYNBasic::AddQuickTransition);
		}
	};

	QAction *black = menu->addAction(LocaleText("FadeToBlack"));
	black->setProperty("fadeToBlack", true);
	mark(black);

	for (int row = 0; row < ui->transitions->count(); row++) {
		VYNSource transition = ui->transitions->itemData(row).value<VYNSource>();
		if (!transition)
			continue;
		QAction *action = menu->addAction(QString::fromUtf8(vyn_source_get_name(transition)));
		// This is a row number, not a transition, so the menu holds good only while the list keeps
		// its order. The transition list code rebuilds the buttons after a change.
		action->setProperty("transition_index", row);
		mark(action);
	}

	menu->addSeparator();
	auto *durationAction = new QWidgetAction(menu);
	durationAction->setDefaultWidget(duration);
	menu->addAction(durationAction);
	return menu;
}

void VYNBasic::QuickTransitionRemoveClicked()
{
	const int id = sender()->property("id").toInt();
	QuickTransition *qt = GetQuickTransition(id);
	if (!qt)
		return;
	// The button's own menu is what asked: it goes once the menu is done with.
	if (qt->button)
		qt->button->deleteLater();
	// qt points into the list, so whatever needs the record comes before its removal in the last
	// step.
	vyn_hotkey_unregister(qt->hotkey);
	quickTransitionIndex.erase(id);
	quickTransitions.remove_if([qt](const QuickTransition &entry) { return &entry == qt; });
}

void VYNBasic::QuickTransitionChangeDuration(int value)
{
	QuickTransition *qt = GetQuickTransition(sender()->property("id").toInt());
	if (!qt)
		return;
	qt->duration = value;
	if (qt->button)
		qt->button->setText(GetQuickTransitionText(*qt));
}

// The transition an entry of a quick-transition menu names, or null.
static VYNSource ChosenTransition(QObject *sender, QComboBox *transitions, vyn_source_t *fade)
{
	if (sender->property("fadeToBlack").toBool())
		return VYNSource(fade);
	const QVariant row = sender->property("transition_index");
	if (!row.isValid())
		return nullptr;
	return transitions->itemData(row.toInt()).value<VYNSource>();
}

void VYNBasic::QuickTransitionChange()
{
	QObject *from = sender();
	QuickTransition *qt = GetQuickTransition(from->property("id").toInt());
	if (!qt)
		return;
	VYNSource transition = ChosenTransition(from, ui->transitions, fadeTransition);
	if (!transition)
		return;
	qt->source = transition;
	// Entries for listed transitions lack this property and read as false, so choosing one also
	// ends an earlier fade to black.
	qt->fadeToBlack = from->property("fadeToBlack").toBool();
	if (qt->button)
		qt->button->setText(GetQuickTransitionText(*qt));
}

void VYNBasic::AddQuickTransition()
{
	QObject *from = sender();
	VYNSource transition = ChosenTransition(from, ui->transitions, fadeTransition);
	if (!transition)
		return;
	auto *duration = qobject_cast<QSpinBox *>(from->property("duration").value<QWidget *>());
	const int id = quickTransitionIdCounter++;
	QuickTransition &qt = AppendQuickTransition(transition, duration ? duration->value() : 300, id,
						    from->property("fadeToBlack").toBool());
	AddQuickTransitionButton(id);
	AddQuickTransitionHotkey(&qt);
}

// The transition is stored by name, and the array is handed to the caller unreleased.
vyn_data_array_t *VYNBasic::SaveQuickTransitions()
{
	vyn_data_array_t *array = vyn_data_array_create();
	for (const QuickTransition &qt : quickTransitions) {
		VYNData entry = Adopt(vyn_data_create());
		VYNDataArray hotkeys = Adopt(vyn_hotkey_save(qt.hotkey));
		vyn_data_set_string(entry, "name", vyn_source_get_name(qt.source));
		vyn_data_set_int(entry, "duration", qt.duration);
		vyn_data_set_array(entry, "hotkeys", hotkeys);
		vyn_data_set_int(entry, "id", qt.id);
		vyn_data_set_bool(entry, "fade_to_black", qt.fadeToBlack);
		vyn_data_array_push_back(array, entry);
	}
	return array;
}

// Makes records and hotkeys but no buttons, which RefreshQuickTransitions adds. The transitions
// must be listed beforehand, as they are found by name. A saved entry whose id is already taken is
// skipped.
void VYNBasic::LoadQuickTransitions(vyn_data_array_t *array)
{
	quickTransitionIdCounter = 1;
	const size_t count = vyn_data_array_count(array);
	for (size_t i = 0; i < count; i++) {
		VYNData entry = Adopt(vyn_data_array_item(array, i));
		VYNDataArray hotkeys = Adopt(vyn_data_get_array(entry, "hotkeys"));
		const char *name = vyn_data_get_string(entry, "name");
		const int duration = int(vyn_data_get_int(entry, "duration"));
		const int id = int(vyn_data_get_int(entry, "id"));
		const bool fadeToBlack = vyn_data_get_bool(entry, "fade_to_black");
		vyn_source_t *transition = FindTransition(name);
		// Id 0 is never handed out, and a record may only name a listed transition.
		if (id == 0 || !transition || GetQuickTransition(id))
			continue;
		QuickTransition &qt = AppendQuickTransition(transition, duration, id, fadeToBlack);
		// Keeps the counter above the loaded ids: 1, 4 and 2 move it to 2, then to 5, and leave it
		// at 5 for the next new record.
		if (id >= quickTransitionIdCounter)
			quickTransitionIdCounter = id + 1;
		AddQuickTransitionHotkey(&qt);
		vyn_hotkey_load(qt.hotkey, hotkeys);
	}
}
