#include "main-window/vyn-basic.hpp"

// Stubs, replaced by the service object.
vyn_service_t *VYNBasic::GetService()
{
	if (!service)
		service = Adopt(vyn_service_create("rtmp_common", nullptr, nullptr, nullptr));
	return service;
}

void VYNBasic::SetService(vyn_service_t *newService)
{
	if (newService)
		service = newService;
}

void VYNBasic::SaveService() {}

bool VYNBasic::LoadService()
{
	return false;
}

bool VYNBasic::InitService()
{
	GetService();
	return bool(service);
}
