#include "frontend-api/vyn-studio-api.hpp"

// Window handles, configuration, screenshots and undo.

void *VYNStudioAPI::vyn_frontend_get_main_window()
{
	return nullptr;
}

void *VYNStudioAPI::vyn_frontend_get_main_window_handle()
{
	return nullptr;
}

void *VYNStudioAPI::vyn_frontend_get_system_tray()
{
	return nullptr;
}

config_t *VYNStudioAPI::vyn_frontend_get_profile_config()
{
	return nullptr;
}

config_t *VYNStudioAPI::vyn_frontend_get_global_config()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_take_screenshot() {}

void VYNStudioAPI::vyn_frontend_take_source_screenshot(vyn_source_t *) {}

bool VYNStudioAPI::vyn_frontend_is_theme_dark()
{
	return false;
}

char *VYNStudioAPI::vyn_frontend_get_last_screenshot()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_add_undo_redo_action(const char *, const vyn_frontend_undo_redo_cb,
						     const vyn_frontend_undo_redo_cb, const char *, const char *, bool)
{
}
