#include "frontend-api/vyn-studio-api.hpp"

// Scene collections, profiles and saving.

void VYNStudioAPI::vyn_frontend_get_scene_collections(std::vector<std::string> &) {}

char *VYNStudioAPI::vyn_frontend_get_current_scene_collection()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_set_current_scene_collection(const char *) {}

bool VYNStudioAPI::vyn_frontend_add_scene_collection(const char *)
{
	return false;
}

void VYNStudioAPI::vyn_frontend_get_profiles(std::vector<std::string> &) {}

char *VYNStudioAPI::vyn_frontend_get_current_profile()
{
	return nullptr;
}

char *VYNStudioAPI::vyn_frontend_get_current_profile_path()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_set_current_profile(const char *) {}

void VYNStudioAPI::vyn_frontend_create_profile(const char *) {}

void VYNStudioAPI::vyn_frontend_duplicate_profile(const char *) {}

void VYNStudioAPI::vyn_frontend_delete_profile(const char *) {}

void VYNStudioAPI::vyn_frontend_save() {}

void VYNStudioAPI::vyn_frontend_defer_save_begin() {}

void VYNStudioAPI::vyn_frontend_defer_save_end() {}
