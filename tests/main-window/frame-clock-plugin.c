/* A user plug-in for the program-run test of the engine's clock: once loading has finished it
 * switches to a scene of its own with a 300 ms fade, and once the fade has ended it takes a
 * screenshot. Each step is logged ("frame-clock: ..."). */
#include <vyn.h>
#include <vyn-frontend-api.h>

#include <string.h>

static void use_fade(void)
{
	struct vyn_frontend_source_list transitions = {0};
	vyn_frontend_get_transitions(&transitions);
	for (size_t i = 0; i < transitions.num; i++)
		if (strcmp(vyn_source_get_id(transitions.array[i]), "fade_transition") == 0)
			vyn_frontend_set_current_transition(transitions.array[i]);
	vyn_frontend_source_list_free(&transitions);
	vyn_frontend_set_transition_duration(300);
}

static void switch_scene(void)
{
	vyn_scene_t *scene = vyn_scene_create("Clock Scene");
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "color", 0xFFFF0000);
	vyn_data_set_int(settings, "width", 1920);
	vyn_data_set_int(settings, "height", 1080);
	vyn_source_t *colour = vyn_source_create("color_source", "Clock Colour", settings, NULL);
	vyn_data_release(settings);
	vyn_scene_add(scene, colour);
	vyn_source_release(colour);
	use_fade();
	blog(LOG_INFO, "frame-clock: fading");
	vyn_frontend_set_current_scene(vyn_scene_get_source(scene));
	vyn_scene_release(scene);
}

static void on_event(enum vyn_frontend_event event, void *data)
{
	(void)data;
	switch (event) {
	case VYN_FRONTEND_EVENT_FINISHED_LOADING:
		switch_scene();
		break;
	case VYN_FRONTEND_EVENT_TRANSITION_STOPPED:
		blog(LOG_INFO, "frame-clock: fade ended");
		vyn_frontend_take_screenshot();
		break;
	case VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN:
		blog(LOG_INFO, "frame-clock: screenshot taken");
		break;
	default:
		break;
	}
}

EXPORT bool vyn_module_load(void)
{
	vyn_frontend_add_event_callback(on_event, NULL);
	return true;
}

EXPORT void vyn_module_unload(void)
{
	vyn_frontend_remove_event_callback(on_event, NULL);
}
