/* A plug-in module for the module-loading tests, built in three variants: one that loads,
 * one whose load fails and one without the load entry point. Each step is logged so that a
 * test sees the order in which the engine called it. */
#include <vyn.h>

static vyn_module_t *self;

EXPORT void vyn_module_set_pointer(vyn_module_t *module)
{
	self = module;
}

#ifndef TEST_PLUGIN_noentry
EXPORT bool vyn_module_load(void)
{
	char *file = vyn_module_file(self, "plugin-data.txt");
	blog(LOG_INFO, "test-plugin: load %s data=%s file=%s", vyn_get_module_name(self),
	     vyn_get_module_data_path(self), file ? "found" : "missing");
	bfree(file);
#ifdef TEST_PLUGIN_fails
	return false;
#else
	return true;
#endif
}
#endif

EXPORT void vyn_module_post_load(void)
{
	blog(LOG_INFO, "test-plugin: post_load %s", vyn_get_module_name(self));
}

EXPORT void vyn_module_unload(void)
{
	blog(LOG_INFO, "test-plugin: unload %s", vyn_get_module_name(self));
}
