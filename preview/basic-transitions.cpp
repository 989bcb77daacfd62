/*
 * Carries out scene changes through transition sources and keeps the output, the combo box and the
 * window's controls in step. TransitionToScene records the studio-mode scenes, may lend the output
 * to the scene's own transition, and starts the run. The engine's stop signals come back as queued
 * slots: TransitionStopped swaps scenes and unlocks the controls, and TransitionFullyStopped gives
 * the output back to the transition chosen in the combo box. The flag overridingTransition joins
 * the two halves, marking that the output is lent out.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn.h>

#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdint>
#include <cstring>

// Transitions and scene changes through them. The combo box owns one reference to each transition in its
// item data; output channel 0 holds the current one.

namespace {

VYNSource TransitionAt(QComboBox *combo, int index)
{
	// An index of -1, as in an empty combo box, gives an invalid variant and so a null source.
	return combo->itemData(index).value<VYNSource>();
}

// The engine's threads only queue the slot; the slots run on the UI thread.
void OnTransitionVideoStop(void *data, calldata_t *)
{
	// The slot is found by its name at run time, so renaming it without changing this string still
	// compiles but the call no longer arrives.
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "TransitionStopped", Qt::QueuedConnection);
}

void OnTransitionStop(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "TransitionFullyStopped", Qt::QueuedConnection);
}

} // namespace

// Needed for every transition that can run: TransitionToScene disables the controls, and without
// these connections no stop signal would enable them again. The connections last until
// ClearTransitions drops them.
void VYNBasic::InitTransition(vyn_source_t *transition)
{
	signal_handler_t *handler = vyn_source_get_signal_handler(transition);
	transitionSignals.emplace_back(handler, "transition_video_stop", OnTransitionVideoStop, this);
	transitionSignals.emplace_back(handler, "transition_stop", OnTransitionStop, this);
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
		// Matched by type id, since the transition's name comes from the display name.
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
	// Clearing moves the current index to -1; the blocker keeps that change from reaching the
	// slots.
	QSignalBlocker block(ui->transitions);
	ui->transitions->clear();
	transitionSignals.clear();
	fadeTransition = nullptr;
	cutTransition = nullptr;
	// With the list gone there is nothing to give the output back to. Left set, the flag would
	// keep the next scene change from using its own transition.
	overridingTransition = false;
}

// Returns the first exact match as a borrowed pointer, kept alive by the combo box's reference. A
// caller that holds on to it must take its own reference, as GetOverrideTransition does.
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
		// Transitions that cannot be configured are skipped, because InitDefaultTransitions makes
		// them anew. The caller owns the returned array.
		if (!transition || !vyn_source_configurable(transition))
			continue;
		VYNData entry = Adopt(vyn_data_create());
		VYNData settings = Adopt(vyn_source_get_settings(transition));
		vyn_data_set_string(entry, "name", vyn_source_get_name(transition));
		vyn_data_set_string(entry, "id", vyn_obj_get_id(transition));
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
		// Reads the same three keys that SaveTransitions writes, so the two must change together.
		VYNSource transition = Adopt(vyn_source_create_private(id, name, settings));
		// A type whose plug-in is missing leaves an invalid object behind.
		if (!transition || vyn_obj_invalid(transition))
			continue;
		InitTransition(transition);
		ui->transitions->addItem(QString::fromUtf8(name), QVariant::fromValue(transition));
		// Each loaded transition becomes the selected one, so the last ends up current. Unless the
		// caller blocks the combo box's signals, each step also puts that transition on the output
		// through SetTransition.
		ui->transitions->setCurrentIndex(ui->transitions->count() - 1);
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
		// The combo box follows when the change came from elsewhere. Unblocked, setting the index
		// would enter SetTransition a second time and send the event twice.
		QSignalBlocker block(ui->transitions);
		ui->transitions->setCurrentIndex(index);
	}

	// A fixed transition sets its own length, so the duration controls are hidden for it. A null
	// transition shows them and disables the remove and properties buttons.
	const bool fixed = transition && vyn_transition_fixed(transition);
	ui->transitionDurationLabel->setVisible(!fixed);
	ui->transitionDuration->setVisible(!fixed);
	ui->transitionRemove->setEnabled(transition && vyn_source_configurable(transition));
	ui->transitionProps->setEnabled(transition && vyn_source_configurable(transition));

	EmitFrontendEvent(VYN_FRONTEND_EVENT_TRANSITION_CHANGED);
}

void VYNBasic::on_transitions_currentIndexChanged(int index)
{
	VYNSource transition = TransitionAt(ui->transitions, index);
	if (transition)
		SetTransition(transition);
}

void VYNBasic::on_transitionDuration_valueChanged(int)
{
	EmitFrontendEvent(VYN_FRONTEND_EVENT_TRANSITION_DURATION_CHANGED);
}

// Swaps the output as SetTransition does, but leaves the combo box, buttons and events alone.
// GetCurrentTransition therefore still names the user's choice while another transition is on the
// output.
void VYNBasic::OverrideTransition(VYNSource transition)
{
	VYNSource current = Adopt(vyn_get_output_source(0));
	if (current == transition)
		return;
	vyn_transition_swap_begin(transition, current);
	vyn_set_output_source(0, transition);
	vyn_transition_swap_end(transition, current);
}

VYNSource VYNBasic::GetOverrideTransition(vyn_source_t *scene)
{
	if (!scene)
		return nullptr;
	VYNData settings = Adopt(vyn_source_get_private_settings(scene));
	const char *name = vyn_data_get_string(settings, "transition");
	if (!name || !*name)
		return nullptr;
	// Null also when the stored name matches nothing in the combo box; the caller then stays with
	// the current transition.
	return VYNSource(FindTransition(name));
}

int VYNBasic::GetOverrideTransitionDuration(vyn_source_t *scene)
{
	if (!scene)
		return 300;
	VYNData settings = Adopt(vyn_source_get_private_settings(scene));
	vyn_data_set_default_int(settings, "transition_duration", 300);
	return int(vyn_data_get_int(settings, "transition_duration"));
}

void VYNBasic::EnableTransitionWidgets(bool enable)
{
	ui->transitions->setEnabled(enable);
	VYNSource current = GetCurrentTransition();
	// Enabling is not enough for the properties button: it comes back only if the chosen
	// transition has something to configure.
	ui->transitionProps->setEnabled(enable && current && vyn_source_configurable(current));

	if (!IsPreviewProgramMode() || !programOptions)
		return;
	QLayout *layout = programOptions->layout();
	for (int i = 0; layout && i < layout->count(); i++) {
		// Layout items without a widget, such as spacers, give null here and are passed over, as
		// are widgets other than push buttons.
		if (auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
			button->setEnabled(enable);
	}
	if (transitionButton)
		transitionButton->setEnabled(enable);
}

// With force the scene is set at once, without a run. A quick transition uses quickDuration and
// ignores the scene's own transition; black fades to nothing or back; manual leaves the progress
// to be driven by hand. A source that is not a scene, or an empty output, changes nothing.
void VYNBasic::TransitionToScene(VYNSource source, bool force, bool quickTransition, int quickDuration, bool black,
				 bool manual)
{
	vyn_scene_t *scene = vyn_scene_from_source(source);
	if (!scene)
		return;
	const bool studio = IsPreviewProgramMode();

	VYNSource transition = Adopt(vyn_get_output_source(0));
	if (!transition)
		return;

	// A request made while a transition is part-way is dropped whole: the program and swap
	// scenes keep what the running transition set.
	if (studio) {
		// Zero means not started and one means finished, so only times strictly between them count
		// as running: at 0.4 the request is dropped.
		const float time = vyn_transition_get_time(transition);
		if (time > 0.0f && time < 1.0f)
			return;
	}

	VYNSource target = source;
	// The duplicate lives until the transition holds it.
	VYNScene duplicate;
	if (studio) {
		// The first call has already set programScene to its target. While tBarActive is set, a
		// repeated call therefore keeps the scene recorded earlier; reading programScene would
		// take the target for the scene being left.
		VYNWeakSource previousProgram = tBarActive ? lastProgramScene : programScene.Weak();
		if (!force && !black) {
			VYNSource previous = GetStrongRef(previousProgram);
			// Sending the program scene again is pointless unless scenes are duplicated: then the
			// program shows a copy, and sending it again brings over the edits made since.
			if (!sceneDuplicationMode && previous == source)
				return;
			// Remembers the scene leaving the program for TransitionStopped. With A on program and
			// B in preview, going to B stores A, and A becomes the preview scene after the run.
			if (swapScenesMode && previous && previous != GetCurrentSceneSource())
				swapScene = previousProgram;
		}
		lastProgramScene = previousProgram;
		programScene = GetWeakRef(source);

		if (sceneDuplicationMode) {
			const auto type = editPropertiesMode ? VYN_SCENE_DUP_PRIVATE_COPY : VYN_SCENE_DUP_PRIVATE_REFS;
			duplicate = Adopt(vyn_scene_duplicate(scene, vyn_source_get_name(source), type));
			// If the duplicate cannot be made, target stays the scene itself and the change still
			// goes ahead.
			if (duplicate)
				target = VYNSource(vyn_scene_get_source(duplicate));
		}

		if (black) {
			if (prevFTBSource)
				blog(LOG_INFO, "User faded from black to scene '%s'",
				     vyn_source_get_name(prevFTBSource));
			else {
				VYNSource active = Adopt(vyn_transition_get_active_source(transition));
				blog(LOG_INFO, "User faded from scene '%s' to black",
				     active ? vyn_source_get_name(active) : "");
			}
		} else if (manual) {
			blog(LOG_INFO, "User started manual transition to scene '%s'", vyn_source_get_name(source));
		} else {
			blog(LOG_INFO, "User switched Program to scene '%s'", vyn_source_get_name(source));
		}
	}

	if (force) {
		// Returns before the fade-to-black memory, the controls and the scene's own transition are
		// touched.
		vyn_transition_set(transition, target);
		// The program label follows at once: no stop signal comes for a forced change.
		if (studio)
			UpdatePreviewProgramLabels();
		EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_CHANGED);
		return;
	}

	int duration = ui->transitionDuration->value();
	// The scene's own transition runs once; quick transitions bring their own.
	if (VYNSource override = GetOverrideTransition(source); override && !overridingTransition && !quickTransition) {
		duration = GetOverrideTransitionDuration(source);
		OverrideTransition(override);
		overridingTransition = true;
		// The run must start on the transition that was just put on the output. A scene with 800
		// stored runs for 800 ms even if the duration box says 300.
		transition = override;
	}

	VYNSource dest;
	// The first press finds prevFTBSource empty, stores the target there and leaves dest null,
	// which fades to black. The second press takes the stored scene as dest, whatever target it
	// was given, and clears the memory. Any change that is not black clears it too.
	if (black) {
		if (prevFTBSource) {
			dest = prevFTBSource;
			prevFTBSource = nullptr;
		} else {
			prevFTBSource = target;
		}
	} else {
		prevFTBSource = nullptr;
		dest = target;
	}

	EnableTransitionWidgets(false);
	const bool started =
	    vyn_transition_start(transition, manual ? VYN_TRANSITION_MODE_MANUAL : VYN_TRANSITION_MODE_AUTO,
				 uint32_t(quickTransition ? quickDuration : duration), dest);
	if (!started) {
		blog(LOG_WARNING, "Transition to scene '%s' was refused", vyn_source_get_name(source));
		// Gives the output back at once if it was lent to the scene's own transition.
		TransitionFullyStopped();
		// No stop signal will come for a run that never began.
		EnableTransitionWidgets(true);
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
	EnableTransitionWidgets(true);
	UpdatePreviewProgramLabels();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_TRANSITION_STOPPED);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	// Cleared after use, so that a later stop without a swap does not change the preview scene
	// again.
	swapScene = nullptr;
}

void VYNBasic::TransitionFullyStopped()
{
	// Ordinary runs send this signal too, but their output already holds the user's choice.
	if (!overridingTransition)
		return;
	OverrideTransition(GetCurrentTransition());
	overridingTransition = false;
}
