#include "frontend-api/vyn-studio-api.hpp"

// Scenes, transitions and studio mode: answered once the main window's scene handling exists.

void VYNStudioAPI::vyn_frontend_get_scenes(struct vyn_frontend_source_list *) {}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_scene()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_set_current_scene(vyn_source_t *) {}

void VYNStudioAPI::vyn_frontend_get_transitions(struct vyn_frontend_source_list *) {}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_transition()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_set_current_transition(vyn_source_t *) {}

int VYNStudioAPI::vyn_frontend_get_transition_duration()
{
	return 0;
}

void VYNStudioAPI::vyn_frontend_set_transition_duration(int) {}

void VYNStudioAPI::vyn_frontend_release_tbar() {}

int VYNStudioAPI::vyn_frontend_get_tbar_position()
{
	return 0;
}

void VYNStudioAPI::vyn_frontend_set_tbar_position(int) {}

bool VYNStudioAPI::vyn_frontend_preview_program_mode_active()
{
	return false;
}

void VYNStudioAPI::vyn_frontend_set_preview_program_mode(bool) {}

void VYNStudioAPI::vyn_frontend_preview_program_trigger_transition() {}

bool VYNStudioAPI::vyn_frontend_preview_enabled()
{
	return false;
}

void VYNStudioAPI::vyn_frontend_set_preview_enabled(bool) {}

vyn_source_t *VYNStudioAPI::vyn_frontend_get_current_preview_scene()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_set_current_preview_scene(vyn_source_t *) {}
