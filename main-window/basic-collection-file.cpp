#include "main-window/vyn-basic.hpp"

// Stubs, replaced by the real collection writer and reader.
void VYNBasic::Save(const char *) {}
void VYNBasic::Load(const char *) {}
void VYNBasic::LoadData(vyn_data_t *data, const char *)
{
	vyn_data_release(data);
}
vyn_data_array_t *VYNBasic::SaveSceneListOrder()
{
	return vyn_data_array_create();
}
vyn_data_array_t *VYNBasic::SaveProjectors()
{
	return vyn_data_array_create();
}
void VYNBasic::LoadSceneListOrder(vyn_data_array_t *) {}
void VYNBasic::LoadSavedProjectors(vyn_data_array_t *) {}
void VYNBasic::LogScenes() {}
void VYNBasic::ShowMissingFiles(vyn_missing_files_t *files)
{
	vyn_missing_files_destroy(files);
}
