#include "main-window/vyn-basic.hpp"

// Stub bodies; replaced by scene switching and studio mode.

void VYNBasic::SetCurrentScene(vyn_scene_t *scene, bool force)
{
	SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), force);
}

void VYNBasic::SetCurrentScene(VYNSource, bool) {}

void VYNBasic::SetPreviewProgramMode(bool) {}

void VYNBasic::UpdatePreviewProgramLabels() {}

void VYNBasic::ResizeProgram(uint32_t, uint32_t) {}
