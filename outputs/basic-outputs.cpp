#include "main-window/vyn-basic.hpp"

// Stub bodies; replaced by the output controls.

void VYNBasic::ResetOutputs() {}

void VYNBasic::CreateVirtualCamButtons() {}

void VYNBasic::OnDeactivate() {}

void VYNBasic::OnActivate(bool) {}

bool VYNBasic::OutputPathValid()
{
	return true;
}

bool VYNBasic::Active() const
{
	return outputHandler && outputHandler->Active();
}

void VYNBasic::StartStreaming() {}

void VYNBasic::StopStreaming() {}

void VYNBasic::ForceStopStreaming() {}

void VYNBasic::StartRecording() {}

void VYNBasic::StopRecording() {}

void VYNBasic::PauseRecording() {}

void VYNBasic::UnpauseRecording() {}

void VYNBasic::StartReplayBuffer() {}

void VYNBasic::StopReplayBuffer() {}

void VYNBasic::StartVirtualCam() {}

void VYNBasic::StopVirtualCam() {}

void VYNBasic::CheckDiskSpaceRemaining() {}
