#include "outputs/basic-output-handler.hpp"

std::atomic<bool> streamingActiveFlag{false};
std::atomic<bool> recordingActiveFlag{false};
std::atomic<bool> recordingPausedFlag{false};
std::atomic<bool> replayBufferActiveFlag{false};
std::atomic<bool> virtualCamActiveFlag{false};

BasicOutputHandler::BasicOutputHandler(VYNBasic *main) : main(main) {}

BasicOutputHandler::~BasicOutputHandler() = default;

// The virtual camera is unavailable until the engine offers its output.
bool BasicOutputHandler::StartVirtualCam()
{
	return false;
}

void BasicOutputHandler::StopVirtualCam() {}

bool BasicOutputHandler::VirtualCamActive() const
{
	return false;
}

void BasicOutputHandler::UpdateVirtualCamOutputSource() {}

void BasicOutputHandler::DestroyVirtualCamView() {}

void BasicOutputHandler::ReleaseVirtualCamScene() {}
