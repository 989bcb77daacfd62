#include "main-window/vyn-basic.hpp"

// Stub bodies; replaced by the transition handling.

void VYNBasic::InitDefaultTransitions() {}

vyn_source_t *VYNBasic::FindTransition(const char *)
{
	return nullptr;
}

VYNSource VYNBasic::GetCurrentTransition() const
{
	return VYNSource();
}

vyn_data_array_t *VYNBasic::SaveTransitions()
{
	return vyn_data_array_create();
}

void VYNBasic::LoadTransitions(vyn_data_array_t *, vyn_load_source_cb, void *) {}

void VYNBasic::ClearTransitions() {}

void VYNBasic::InitTransition(vyn_source_t *) {}

void VYNBasic::CreateDefaultQuickTransitions() {}

void VYNBasic::ClearQuickTransitions() {}

void VYNBasic::RefreshQuickTransitions() {}

vyn_data_array_t *VYNBasic::SaveQuickTransitions()
{
	return vyn_data_array_create();
}

void VYNBasic::LoadQuickTransitions(vyn_data_array_t *) {}

QuickTransition *VYNBasic::GetQuickTransition(int)
{
	return nullptr;
}

void VYNBasic::SetTransition(VYNSource) {}

void VYNBasic::TransitionToScene(VYNSource, bool, bool, int, bool, bool) {}

void VYNBasic::TransitionClicked() {}

void VYNBasic::TransitionStopped() {}

void VYNBasic::TransitionFullyStopped() {}
