#include "main-window/vyn-basic.hpp"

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
