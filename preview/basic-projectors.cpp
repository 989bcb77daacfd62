#include "main-window/vyn-basic.hpp"

#include "preview/vyn-projector.hpp"

// Stub bodies; replaced by the projector handling.

void VYNBasic::AddProjectorMenuMonitors(QMenu *, QObject *, const char *) {}

VYNProjector *VYNBasic::OpenProjector(vyn_source_t *, int, int)
{
	return nullptr;
}

void VYNBasic::OpenSavedProjector(SavedProjectorInfo *) {}

void VYNBasic::UpdateMultiviewProjectorMenu() {}

void VYNBasic::OpenMultiviewProjector() {}

void VYNBasic::DeleteProjector(VYNProjector *) {}
