#include "frontend-api/vyn-studio-api.hpp"

// Docks, menus, projectors and the source dialogs.

void *VYNStudioAPI::vyn_frontend_add_tools_menu_qaction(const char *)
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_add_tools_menu_item(const char *, vyn_frontend_cb, void *) {}

void *VYNStudioAPI::vyn_frontend_add_dock(void *)
{
	return nullptr;
}

bool VYNStudioAPI::vyn_frontend_add_dock_by_id(const char *, const char *, void *)
{
	return false;
}

void VYNStudioAPI::vyn_frontend_remove_dock(const char *) {}

bool VYNStudioAPI::vyn_frontend_add_custom_qdock(const char *, void *)
{
	return false;
}

void VYNStudioAPI::vyn_frontend_open_projector(const char *, int, const char *, const char *) {}

void VYNStudioAPI::vyn_frontend_open_source_properties(vyn_source_t *) {}

void VYNStudioAPI::vyn_frontend_open_source_filters(vyn_source_t *) {}

void VYNStudioAPI::vyn_frontend_open_source_interaction(vyn_source_t *) {}

void VYNStudioAPI::vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *) {}
