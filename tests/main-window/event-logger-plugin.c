/* A user plug-in for the full start-up tests: it logs its load and every front-end event it
 * receives, so that a test sees from the log what plug-ins saw and when. */
#include <vyn.h>
#include <vyn-frontend-api.h>

static void on_event(enum vyn_frontend_event event, void *data)
{
	(void)data;
	blog(LOG_INFO, "event-logger: event %d", (int)event);
}

EXPORT bool vyn_module_load(void)
{
	vyn_frontend_add_event_callback(on_event, NULL);
	blog(LOG_INFO, "event-logger: load");
	return true;
}

EXPORT void vyn_module_unload(void)
{
	vyn_frontend_remove_event_callback(on_event, NULL);
}
