#pragma once

#include "outputs/basic-output-handler.hpp"

// An output handler without encoders that never streams or records: it only holds the outputs
// a test puts into it.
class IdleOutputHandler : public BasicOutputHandler {
public:
	using BasicOutputHandler::BasicOutputHandler;
	bool PrepareStreaming(vyn_service_t *) override { return false; }
	bool StartStreaming(vyn_service_t *) override { return false; }
	bool StartRecording() override { return false; }
	void StopStreaming(bool) override {}
	void StopRecording(bool) override {}
	bool StreamingActive() const override { return false; }
	bool RecordingActive() const override { return false; }
	void Update() override {}
	void ConnectEncoders() override {}
};
