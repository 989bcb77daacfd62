#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/slider-ignore-click.hpp"
#include "ui_VYNBasic.h"

#include <util/bmem.h>
#include <vyn.h>

#include <QThread>

// Scenes, transitions and studio mode.

namespace {

// Runs at once on the UI thread, else waits for the UI thread to run it.
Qt::ConnectionType DirectOrBlocking(QObject *target)
{
	return QThread::currentThread() == target->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
}

// Takes over one reference.
void Append(vyn_frontend_source_list *list, vyn_source_t *source)
{
	if (list->num == list->capacity) {
		list->capacity = list->capacity ? list->capacity * 2 : 8;
		list->array =
		    static_cast<vyn_source_t **>(brealloc(list->array, list->capacity * sizeof(*list->array)));
	}
	list->array[list->num++] = source;
}

// Runs on the UI thread, where the lists live; other threads wait for it.
template <typename Fn> void OnUiThread(QObject *target, Fn fn)
{
	QMetaObject::invokeMethod(target, fn, DirectOrBlocking(target));
}

} // namespace

void VYNStudioAPI::vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources)
{
	if (!main || !sources)
		return;
	OnUiThread(main, [this, sources] {
		for (int row = 0; row < main->ui->scenes->count(); row++) {
			VYNScene scene = main->ui->scenes->item(row)->data(Qt::UserRole).value<VYNScene>();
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
	if (main->studioModeOn.load()) {
		// The scene itself, not the duplicate that may be on the output.
		VYNSource program;
		OnUiThread(main, [this, &program] { program = GetStrongRef(main->programScene); });
		return program.Detach();
	}
	return main->GetCurrentSceneSource().Detach();
}

void VYNStudioAPI::vyn_frontend_set_current_scene(vyn_source_t *scene)
{
	if (!main)
		return;
	VYNSource source(scene);
	if (main->studioModeOn.load())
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
		for (int i = 0; i < main->ui->transitions->count(); i++) {
			VYNSource transition = main->ui->transitions->itemData(i).value<VYNSource>();
			if (transition)
				Append(sources, transition.Detach());
		}
	});
}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_transition()
{
	return vyn_get_output_source(0);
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
		OnUiThread(main, [this, &duration] { duration = main->ui->transitionDuration->value(); });
	return duration;
}

void VYNStudioAPI::vyn_frontend_set_transition_duration(int duration)
{
	if (main)
		QMetaObject::invokeMethod(main->ui->transitionDuration, "setValue", Q_ARG(int, duration));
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
		OnUiThread(main, [this, &position] { position = main->tBar ? main->tBar->value() : 0; });
	return position;
}

void VYNStudioAPI::vyn_frontend_set_tbar_position(int position)
{
	if (main)
		QMetaObject::invokeMethod(main, "TBarChanged", Q_ARG(int, position));
}

bool VYNStudioAPI::vyn_frontend_preview_program_mode_active()
{
	return main && main->studioModeOn.load();
}

void VYNStudioAPI::vyn_frontend_set_preview_program_mode(bool enable)
{
	if (main)
		QMetaObject::invokeMethod(main, "SetPreviewProgramMode", Q_ARG(bool, enable));
}

void VYNStudioAPI::vyn_frontend_preview_program_trigger_transition()
{
	if (main)
		QMetaObject::invokeMethod(main, "TransitionClicked");
}

bool VYNStudioAPI::vyn_frontend_preview_enabled()
{
	return main && main->previewDisplayOn;
}

void VYNStudioAPI::vyn_frontend_set_preview_enabled(bool enable)
{
	if (main && main->previewDisplayOn != enable)
		QMetaObject::invokeMethod(main, "EnablePreviewDisplay", Q_ARG(bool, enable));
}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_preview_scene()
{
	if (!main || !main->studioModeOn.load())
		return nullptr;
	return main->GetCurrentSceneSource().Detach();
}

void VYNStudioAPI::vyn_frontend_set_current_preview_scene(vyn_source_t *scene)
{
	if (main && main->studioModeOn.load())
		QMetaObject::invokeMethod(main, "SetCurrentScene", Q_ARG(VYNSource, VYNSource(scene)),
					  Q_ARG(bool, false));
}
