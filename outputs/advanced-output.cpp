#include "outputs/advanced-output.hpp"

AdvancedOutput::AdvancedOutput(VYNBasic *main) : BasicOutputHandler(main) {}

// No engine output can be made yet: nothing starts, nothing is active.
bool AdvancedOutput::PrepareStreaming(vyn_service_t *)
{
	return false;
}

bool AdvancedOutput::StartStreaming(vyn_service_t *)
{
	return false;
}

bool AdvancedOutput::StartRecording()
{
	return false;
}

void AdvancedOutput::StopStreaming(bool) {}

void AdvancedOutput::StopRecording(bool) {}

bool AdvancedOutput::StreamingActive() const
{
	return false;
}

bool AdvancedOutput::RecordingActive() const
{
	return false;
}

void AdvancedOutput::Update() {}

void AdvancedOutput::ConnectEncoders() {}

BasicOutputHandler *CreateAdvancedOutputHandler(VYNBasic *main)
{
	return new AdvancedOutput(main);
}
