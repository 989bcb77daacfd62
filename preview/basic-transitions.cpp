#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn.h>

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdint>
#include <cstring>
#include <string>

// Transitions and quick transitions. The combo box owns one reference to each transition in its
// item data; output channel 0 holds the current one.

namespace {

VYNSource TransitionAt(QComboBox *combo, int index)
{
	return combo->itemData(index).value<VYNSource>();
}

void OnTransitionStop(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "TransitionStopped", Qt::QueuedConnection);
}

void OnTransitionVideoStop(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "TransitionFullyStopped", Qt::QueuedConnection);
}

void QuickTransitionHotkey(void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed)
{
	if (!pressed)
		return;
	// The data is the id, not the entry: a press may arrive after the entry is gone.
	const int id = int(reinterpret_cast<intptr_t>(data));
	VYNBasic *main = VYNBasic::Get();
	if (main)
		QMetaObject::invokeMethod(main, "TriggerQuickTransition", Qt::QueuedConnection, Q_ARG(int, id));
}

QString QuickTransitionDescription(const QuickTransition &qt)
{
	QString name = QString::fromUtf8(vyn_source_get_name(qt.source));
	if (qt.fadeToBlack)
		name = LocaleText("FadeToBlack");
	return LocaleText("QuickTransitions.HotkeyName").arg(name, QString::number(qt.duration));
}

} // namespace

void VYNBasic::InitTransition(vyn_source_t *transition)
{
	signal_handler_t *handler = vyn_source_get_signal_handler(transition);
	transitionSignals.emplace_back(handler, "transition_stop", OnTransitionStop, this);
	transitionSignals.emplace_back(handler, "transition_video_stop", OnTransitionVideoStop, this);
}

void VYNBasic::InitDefaultTransitions()
{
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_transition_types(i, &id); i++) {
		// Configurable types are made by the user; the rest exist exactly once.
		if (vyn_is_source_configurable(id))
			continue;
		const char *name = vyn_source_get_display_name(id);
		VYNSource transition = Adopt(vyn_source_create_private(id, name ? name : id, nullptr));
		if (!transition)
			continue;
		InitTransition(transition);
		if (strcmp(id, "fade_transition") == 0)
			fadeTransition = transition;
		else if (strcmp(id, "cut_transition") == 0)
			cutTransition = transition;
		ui->transitions->addItem(QString::fromUtf8(vyn_source_get_name(transition)),
					 QVariant::fromValue(transition));
	}
}

void VYNBasic::ClearTransitions()
{
	QSignalBlocker block(ui->transitions);
	ui->transitions->clear();
	transitionSignals.clear();
	fadeTransition = nullptr;
	cutTransition = nullptr;
}

vyn_source_t *VYNBasic::FindTransition(const char *name)
{
	if (!name)
		return nullptr;
	for (int i = 0; i < ui->transitions->count(); i++) {
		VYNSource transition = TransitionAt(ui->transitions, i);
		if (transition && strcmp(vyn_source_get_name(transition), name) == 0)
			return transition;
	}
	return nullptr;
}

VYNSource VYNBasic::GetCurrentTransition() const
{
	return TransitionAt(ui->transitions, ui->transitions->currentIndex());
}

vyn_data_array_t *VYNBasic::SaveTransitions()
{
	vyn_data_array_t *transitions = vyn_data_array_create();
	for (int i = 0; i < ui->transitions->count(); i++) {
		VYNSource transition = TransitionAt(ui->transitions, i);
		if (!transition || !vyn_source_configurable(transition))
			continue;
		VYNData entry = Adopt(vyn_data_create());
		VYNData settings = Adopt(vyn_source_get_settings(transition));
		vyn_data_set_string(entry, "name", vyn_source_get_name(transition));
		vyn_data_set_string(entry, "id", vyn_source_get_unversioned_id(transition));
		vyn_data_set_obj(entry, "settings", settings);
		vyn_data_array_push_back(transitions, entry);
	}
	return transitions;
}

void VYNBasic::LoadTransitions(vyn_data_array_t *transitions, vyn_load_source_cb cb, void *private_data)
{
	const size_t count = vyn_data_array_count(transitions);
	for (size_t i = 0; i < count; i++) {
		VYNData entry = Adopt(vyn_data_array_item(transitions, i));
		const char *name = vyn_data_get_string(entry, "name");
		const char *id = vyn_data_get_string(entry, "id");
		VYNData settings = Adopt(vyn_data_get_obj(entry, "settings"));
		VYNSource transition = Adopt(vyn_source_create_private(id, name, settings));
		if (!transition || vyn_source_removed(transition)) {
			blog(LOG_WARNING, "Failed to load transition '%s' (%s)", name, id);
			continue;
		}
		InitTransition(transition);
		ui->transitions->addItem(QString::fromUtf8(name), QVariant::fromValue(transition));
		if (cb)
			cb(private_data, transition);
	}
}

void VYNBasic::SetTransition(VYNSource transition)
{
	VYNSource current = Adopt(vyn_get_output_source(0));
	if (current != transition) {
		// The new transition takes over what the old one shows, without a visible jump.
		if (current && transition)
			vyn_transition_swap_begin(transition, current);
		vyn_set_output_source(0, transition);
		if (current && transition)
			vyn_transition_swap_end(transition, current);
	}

	const int index = ui->transitions->findData(QVariant::fromValue(transition));
	if (index >= 0 && index != ui->transitions->currentIndex()) {
		QSignalBlocker block(ui->transitions);
		ui->transitions->setCurrentIndex(index);
	}

	const bool fixed = transition && vyn_transition_fixed(transition);
	ui->transitionDurationLabel->setVisible(!fixed);
	ui->transitionDuration->setVisible(!fixed);
	ui->transitionRemove->setEnabled(transition && vyn_source_configurable(transition));
	ui->transitionProps->setEnabled(transition && vyn_source_configurable(transition));

	if (frontendApi)
		frontendApi->on_event(VYN_FRONTEND_EVENT_TRANSITION_CHANGED);
}

void VYNBasic::on_transitions_currentIndexChanged(int index)
{
	VYNSource transition = TransitionAt(ui->transitions, index);
	if (transition)
		SetTransition(transition);
}

void VYNBasic::on_transitionDuration_valueChanged(int)
{
	if (frontendApi)
		frontendApi->on_event(VYN_FRONTEND_EVENT_TRANSITION_DURATION_CHANGED);
}

void VYNBasic::TransitionToScene(VYNSource source, bool force, bool quickTransition, int quickDuration, bool black,
				 bool manual)
{
	vyn_scene_t *scene = vyn_scene_from_source(source);
	if (!scene)
		return;

	VYNSource transition = Adopt(vyn_get_output_source(0));
	if (!transition)
		return;

	if (IsPreviewProgramMode()) {
		lastProgramScene = programScene;
		programScene = GetWeakRef(source);
		if (!force && !black && swapScenesMode && !quickTransition) {
			VYNSource previous = GetStrongRef(lastProgramScene);
			if (previous && previous != source)
				swapScene = lastProgramScene;
		}
	}

	if (force) {
		vyn_transition_set(transition, source);
		if (frontendApi)
			frontendApi->on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
		return;
	}

	const int duration = quickTransition ? quickDuration : ui->transitionDuration->value();
	// Fading to black ends on no source; the next fade from black starts from none.
	vyn_source_t *dest = black ? nullptr : source.Get();
	const bool started = vyn_transition_start(
	    transition, manual ? VYN_TRANSITION_MODE_MANUAL : VYN_TRANSITION_MODE_AUTO, uint32_t(duration), dest);
	if (!started) {
		blog(LOG_WARNING, "Transition to scene '%s' was refused", vyn_source_get_name(source));
		TransitionFullyStopped();
	}
}

void VYNBasic::TransitionClicked()
{
	if (!IsPreviewProgramMode())
		return;
	TransitionToScene(GetCurrentSceneSource());
}

void VYNBasic::TransitionStopped()
{
	if (swapScenesMode) {
		VYNSource scene = GetStrongRef(swapScene);
		if (scene)
			SetCurrentScene(scene);
	}
	swapScene = nullptr;
	if (VYNSource chosen = overridingTransition) {
		overridingTransition = nullptr;
		SetTransition(chosen);
	}
	if (frontendApi) {
		frontendApi->on_event(VYN_FRONTEND_EVENT_TRANSITION_STOPPED);
		frontendApi->on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	}
}

void VYNBasic::TransitionFullyStopped() {}

// Quick transitions.

QuickTransition &VYNBasic::AddQuickTransition(vyn_source_t *source, int duration, bool fadeToBlack, int id)
{
	if (id <= 0)
		id = quickTransitionIdCounter;
	quickTransitionIdCounter = std::max(quickTransitionIdCounter, id + 1);
	QuickTransition &qt = quickTransitions.emplace_back(source, duration, id, fadeToBlack);
	const std::string name = "QuickTransition." + std::to_string(id);
	qt.hotkey = vyn_hotkey_register_frontend(name.c_str(), QuickTransitionDescription(qt).toUtf8().constData(),
						 QuickTransitionHotkey, reinterpret_cast<void *>(intptr_t(id)));
	return qt;
}

void VYNBasic::CreateDefaultQuickTransitions()
{
	AddQuickTransition(cutTransition, 300, false);
	AddQuickTransition(fadeTransition, 300, false);
	AddQuickTransition(fadeTransition, 300, true);
}

void VYNBasic::ClearQuickTransitions()
{
	for (QuickTransition &qt : quickTransitions) {
		vyn_hotkey_unregister(qt.hotkey);
		delete qt.button.data();
	}
	quickTransitions.clear();
	quickTransitionIdCounter = 1;
}

QuickTransition *VYNBasic::GetQuickTransition(int id)
{
	for (QuickTransition &qt : quickTransitions) {
		if (qt.id == id)
			return &qt;
	}
	return nullptr;
}

void VYNBasic::TriggerQuickTransition(int id)
{
	QuickTransition *qt = GetQuickTransition(id);
	if (!qt || !IsPreviewProgramMode())
		return;
	VYNSource transition = qt->source;
	VYNSource current = Adopt(vyn_get_output_source(0));
	// The quick transition runs once; the chosen transition stays current afterwards.
	if (transition && transition != current) {
		vyn_transition_swap_begin(transition, current);
		vyn_set_output_source(0, transition);
		vyn_transition_swap_end(transition, current);
		overridingTransition = current;
	}
	TransitionToScene(GetCurrentSceneSource(), false, true, qt->duration, qt->fadeToBlack);
}

void VYNBasic::RefreshQuickTransitions()
{
	if (!IsPreviewProgramMode() || !quickTransitionsPanel)
		return;
	for (QuickTransition &qt : quickTransitions) {
		delete qt.button.data();
		auto *button = new QPushButton(QuickTransitionDescription(qt), quickTransitionsPanel);
		button->setProperty("id", qt.id);
		const int id = qt.id;
		connect(button, &QPushButton::clicked, this, [this, id] { TriggerQuickTransition(id); });
		quickTransitionsPanel->layout()->addWidget(button);
		qt.button = button;
	}
}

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

void VYNBasic::LoadQuickTransitions(vyn_data_array_t *array)
{
	ClearQuickTransitions();
	const size_t count = vyn_data_array_count(array);
	for (size_t i = 0; i < count; i++) {
		VYNData entry = Adopt(vyn_data_array_item(array, i));
		VYNDataArray hotkeys = Adopt(vyn_data_get_array(entry, "hotkeys"));
		const char *name = vyn_data_get_string(entry, "name");
		vyn_source_t *transition = FindTransition(name);
		if (!transition) {
			blog(LOG_WARNING, "Quick transition '%s' names no transition", name);
			continue;
		}
		QuickTransition &qt =
		    AddQuickTransition(transition, int(vyn_data_get_int(entry, "duration")),
				       vyn_data_get_bool(entry, "fade_to_black"), int(vyn_data_get_int(entry, "id")));
		vyn_hotkey_load(qt.hotkey, hotkeys);
	}
	RefreshQuickTransitions();
}
