#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/slider-ignore-click.hpp"
#include "ui_VYNBasic.h"

#include <util/bmem.h>
#include <vyn.h>

#include <QThread>

#include <algorithm>

// Scenes, transitions and studio mode.

namespace {

bool OnUiThreadNow(QObject *target)
{
	return QThread::currentThread() == target->thread();
}

// Runs at once on the UI thread, else waits for the UI thread to run it.
Qt::ConnectionType DirectOrBlocking(QObject *target)
{
	return OnUiThreadNow(target) ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
}

// Takes over one reference. The storage grows by doubling, and is never smaller than the count.
void Append(vyn_frontend_source_list *list, vyn_source_t *source)
{
	const size_t count = list->num + 1;
	if (count > list->capacity) {
		const size_t capacity = std::max(list->capacity ? list->capacity * 2 : count, count);
		auto *array = static_cast<vyn_source_t **>(bmalloc(capacity * sizeof(*list->array)));
		if (list->num)
			std::copy(list->array, list->array + list->num, array);
		bfree(list->array);
		list->array = array;
		list->capacity = capacity;
	}
	list->array[list->num++] = source;
}

// Widgets are only read on the UI thread; other threads wait for the answer.
template <typename Fn> void OnUiThread(QObject *target, Fn fn)
{
	QMetaObject::invokeMethod(target, fn, DirectOrBlocking(target));
}

// Switches run at once on the UI thread and are handed to it from anywhere else.
template <typename Fn> void HandToUiThread(QObject *target, Fn fn)
{
	QMetaObject::invokeMethod(target, fn, Qt::AutoConnection);
}

} // namespace

void VYNStudioAPI::vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources)
{
	if (!main || !sources)
		return;
	OnUiThread(main, [this, sources] {
		for (const VYNScene &scene : main->ListedScenes()) {
			vyn_source_t *source = vyn_source_get_ref(vyn_scene_get_source(scene));
			if (source)
				Append(sources, source);
		}
	});
}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_scene()
{
	if (!main)
		return nullptr;
	if (main->IsPreviewProgramMode()) {
		// The scene itself, not the duplicate that may be on the output.
		VYNSource program;
		OnUiThread(main, [this, &program] { program = main->GetProgramSource(); });
		return program.Detach();
	}
	return main->GetCurrentSceneSource().Detach();
}

void VYNStudioAPI::vyn_frontend_set_current_scene(vyn_source_t *scene)
{
	if (!main)
		return;
	// Held for the call; the caller keeps its own reference.
	VYNSource source(scene);
	if (main->IsPreviewProgramMode())
		QMetaObject::invokeMethod(main, "TransitionToScene", DirectOrBlocking(main), Q_ARG(VYNSource, source));
	else
		QMetaObject::invokeMethod(main, "SetCurrentScene", DirectOrBlocking(main), Q_ARG(VYNSource, source),
					  Q_ARG(bool, false));
}

void VYNStudioAPI::vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources)
{
	if (!main || !sources)
		return;
	OnUiThread(main, [this, sources] {
		// Items without a transition (separators, placeholders) are skipped.
		for (const VYNSource &transition : main->ListedTransitions()) {
			if (vyn_source_t *source = vyn_source_get_ref(transition))
				Append(sources, source);
		}
	});
}

// The selection in the transitions list, which stays when a plug-in clears the output's
// transition.
vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_transition()
{
	VYNSource current;
	if (main)
		OnUiThread(main, [this, &current] { current = main->GetCurrentTransition(); });
	return current.Detach();
}

void VYNStudioAPI::vyn_frontend_set_current_transition(vyn_source_t *transition)
{
	if (main)
		QMetaObject::invokeMethod(main, "SetTransition", Q_ARG(VYNSource, VYNSource(transition)));
}

int VYNStudioAPI::vyn_frontend_get_transition_duration()
{
	int duration = 0;
	if (main)
		OnUiThread(main, [this, &duration] { duration = main->GetTransitionDuration(); });
	return duration;
}

void VYNStudioAPI::vyn_frontend_set_transition_duration(int duration)
{
	if (main)
		QMetaObject::invokeMethod(main, [main = main, duration] { main->SetTransitionDuration(duration); });
}

void VYNStudioAPI::vyn_frontend_release_tbar()
{
	if (main)
		QMetaObject::invokeMethod(main, "TBarReleased");
}

int VYNStudioAPI::vyn_frontend_get_tbar_position()
{
	int position = 0;
	if (main)
		OnUiThread(main, [this, &position] { position = main->TBarPosition(); });
	return position;
}

void VYNStudioAPI::vyn_frontend_set_tbar_position(int position)
{
	if (main)
		QMetaObject::invokeMethod(main, "TBarChanged", Q_ARG(int, position));
}

bool VYNStudioAPI::vyn_frontend_preview_program_mode_active()
{
	return main && main->IsPreviewProgramMode();
}

void VYNStudioAPI::vyn_frontend_set_preview_program_mode(bool enable)
{
	if (main)
		HandToUiThread(main, [window = main, enable] { window->SetPreviewProgramMode(enable); });
}

void VYNStudioAPI::vyn_frontend_preview_program_trigger_transition()
{
	if (main)
		QMetaObject::invokeMethod(main, "TransitionClicked");
}

bool VYNStudioAPI::vyn_frontend_preview_enabled()
{
	bool enabled = false;
	if (main)
		OnUiThread(main, [this, &enabled] { enabled = main->PreviewDisplayOn(); });
	return enabled;
}

// Recorded in the flag as the window's own toggles do, so that the query answers what shows.
void VYNStudioAPI::vyn_frontend_set_preview_enabled(bool enable)
{
	if (!main)
		return;
	HandToUiThread(main, [window = main, enable] {
		if (window->PreviewDisplayOn() != enable)
			window->SetPreviewDisplayShown(enable);
	});
}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_preview_scene()
{
	if (!main || !main->IsPreviewProgramMode())
		return nullptr;
	return main->GetCurrentSceneSource().Detach();
}

void VYNStudioAPI::vyn_frontend_set_current_preview_scene(vyn_source_t *scene)
{
	if (main && main->IsPreviewProgramMode())
		QMetaObject::invokeMethod(main, "SetCurrentScene", Q_ARG(VYNSource, VYNSource(scene)),
					  Q_ARG(bool, false));
}
