#include "outputs/simple-output.hpp"

SimpleOutput::SimpleOutput(VYNBasic *main) : BasicOutputHandler(main) {}

// No engine output can be made yet: nothing starts, nothing is active.
bool SimpleOutput::PrepareStreaming(vyn_service_t *)
{
	return false;
}

bool SimpleOutput::StartStreaming(vyn_service_t *)
{
	return false;
}

bool SimpleOutput::StartRecording()
{
	return false;
}

void SimpleOutput::StopStreaming(bool) {}

void SimpleOutput::StopRecording(bool) {}

bool SimpleOutput::StreamingActive() const
{
	return false;
}

bool SimpleOutput::RecordingActive() const
{
	return false;
}

void SimpleOutput::Update() {}

void SimpleOutput::ConnectEncoders() {}

BasicOutputHandler *CreateSimpleOutputHandler(VYNBasic *main)
{
	return new SimpleOutput(main);
}
